// A pick in level 0 of a three-level selector whose levels hold 50 choices
// each: the whole response per click, from the mouse release until the event
// loop is idle again (levels below refilled, settings re-applied, laid out,
// the replaced choices deleted, everything painted). Goal: under 16 ms.

#include "controls/Cradioboxunit.h"
#include "controls/Radiobox.h"
#include "controls/Radioselect.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int CHOICES = 50;

QStringList structureText()
{
    QStringList text{QStringLiteral("<attr>"), QStringLiteral("<lv0 bcpt=\"区分\" bos=0>"),
                     QStringLiteral("<lv1 bcpt=\"種類\" bos=0>"), QStringLiteral("<lv2 bcpt=\"寸法\" bos=0>"),
                     QStringLiteral("</attr>")};
    for (int a = 0; a < CHOICES; ++a) {
        text << QStringLiteral("<rg0 cap=\"区分 %1\">").arg(a);
        for (int b = 0; b < CHOICES; ++b) {
            text << QStringLiteral("<rg1 cap=\"種類 %1-%2\">").arg(a).arg(b);
            for (int c = 0; c < CHOICES; ++c)
                text << QStringLiteral("<rg2 cap=\"寸法 %1\">").arg(c) << QStringLiteral("<val a=%1/>").arg(c)
                     << QStringLiteral("</rg2>");
            text << QStringLiteral("</rg1>");
        }
        text << QStringLiteral("</rg0>");
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3 * CHOICES;

    QWidget window;
    auto *host = new QWidget(&window);
    auto *select = new Quillet::TRadioSelect(host);
    QElapsedTimer timer;
    timer.start();
    select->setItems(structureText());
    const double buildMs = timer.nsecsElapsed() / 1e6;
    window.resize(select->size() + QSize(20, 20));
    host->resize(window.size());
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "the window did not become active; clicks still count\n");

    Quillet::TRadioBox *level0 = select->getItem(0)->radioBox;
    // A lower position that exists under every parent, so each pick refills
    // both levels below with 50 choices.
    select->setItemIndex(QStringLiteral("0,7,9"));

    // Each click runs from the event loop; the next one starts once the loop
    // has handled everything the click left behind.
    std::vector<double> clicks;
    int done = 0;
    std::function<void()> step = [&] {
        if (done > 0)
            clicks.push_back(timer.nsecsElapsed() / 1e6);
        if (done == rounds) {
            app.quit();
            return;
        }
        ++done;
        bool found = false;
        QRadioButton *button = level0->getItem(done % CHOICES, found).radioBtn;
        timer.restart();
        QTest::mouseClick(button, Qt::LeftButton);
        QTimer::singleShot(0, step);
    };
    QTimer::singleShot(0, step);
    app.exec();

    if (select->itemIndexText != QStringLiteral("%1,7,9").arg(rounds % CHOICES)) {
        std::fprintf(stderr, "unexpected selection %s\n", qPrintable(select->itemIndexText));
        return 1;
    }
    std::sort(clicks.begin(), clicks.end());
    double sum = 0;
    for (double ms : clicks)
        sum += ms;
    std::printf("selector with 3 levels of %d choices (%d nodes), built in %.1f ms\n", CHOICES,
                CHOICES + CHOICES * CHOICES + CHOICES * CHOICES * CHOICES, buildMs);
    std::printf("click on level 0 until the event loop is idle, %d clicks: mean %.2f ms, median %.2f ms, "
                "worst %.2f ms; goal under 16 ms\n",
                rounds, sum / clicks.size(), clicks[clicks.size() / 2], clicks.back());
    std::printf("widgets left in the selector: %lld\n", qlonglong(select->findChildren<QWidget *>().size()));
    return 0;
}
