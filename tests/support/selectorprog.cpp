// Shows a cascading selector with one level of <choices> choices in a laid-out
// window on a real X display, the way an application loads a long data file
// (towns, postal codes) into a window already on the screen, and reports on
// standard output:
//   "level <count> whole" once the level is built and the window has painted
//   it, when every choice is shown inside its box (else "level <count> cut at
//   <index>");
//   "hit <index>" for the choice whose caption a hit test at the centre of the
//   last caption finds (-1 for none), which is then clicked;
//   "shown <window id> <x> <y> <rx> <ry>" with the centres of the second
//   choice's caption and radio button in window coordinates, for a person's
//   click and to see it checked (window id in decimal);
//   "picked <selection>" with the selector's position list after every pick.
// Argument: <choices>.
#include "controls/Cradioboxunit.h"
#include "controls/Radiobox.h"
#include "controls/Radioselect.h"

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QStringList structureText(int choices)
{
    QStringList text{QStringLiteral("<attr>"), QStringLiteral("<lv0 bcpt=\"町名\" bos=0>"), QStringLiteral("</attr>")};
    text.reserve(2 * choices + 3);
    for (int i = 0; i < choices; ++i)
        text << QStringLiteral("<rg0 cap=\"町 %1\">").arg(i) << QStringLiteral("</rg0>");
    return text;
}

// The first choice not shown whole inside its box (its controls visible and
// within the box, the box within the selector); -1 when all are.
int firstChoiceCut(Quillet::TRadioSelect *select, Quillet::TRadioBox *box)
{
    if (!select->rect().contains(box->geometry()))
        return 0;
    for (int i = 0; i < box->getCount(); ++i) {
        bool found = false;
        const Quillet::ST_RadioBtnInf item = box->getItem(i, found);
        if (!found)
            return i;
        for (QWidget *control : {static_cast<QWidget *>(item.radioBtn), static_cast<QWidget *>(item.captionLabel)}) {
            const QRect inBox(control->mapTo(box, QPoint(0, 0)), control->size());
            if (!control->isVisible() || !box->rect().contains(inBox))
                return i;
        }
    }
    return -1;
}

// Passes on the paint of `watched` that follows the window's resize.
class PaintWatch : public QObject
{
public:
    std::function<void()> onPaint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && onPaint)
            onPaint();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int choices = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    if (choices < 2) {
        say(QStringLiteral("usage: selectorprog <choices>"));
        return 2;
    }

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("町名を選んでください")));
    auto *select = new Quillet::TRadioSelect;
    layout->addWidget(select);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 30000)) {
        say(QStringLiteral("not exposed"));
        return 1;
    }
    QObject::connect(select, &Quillet::TRadioSelect::clicked, [select] { say(u"picked "_qs + select->itemIndexText); });

    // Loaded into the window on the screen: its layout grows the window
    // around the level, and the window paints it at that size.
    const QSize before = window.size();
    select->setItems(structureText(choices));
    Quillet::TRadioBox *box = select->getItem(0)->radioBox;
    PaintWatch watch;
    bool painted = false;
    watch.onPaint = [&] {
        if (painted || window.size() == before)
            return;
        painted = true;
        // Once this paint, children and all, is done.
        QTimer::singleShot(0, [&] {
            const int cut = firstChoiceCut(select, box);
            say(cut < 0 ? u"level %1 whole"_qs.arg(box->getCount()) : u"level %1 cut at %2"_qs.arg(box->getCount()).arg(cut));

            // A hit test at the last caption, as a click there would make.
            bool found = false;
            const QLabel *last = box->getItem(box->getCount() - 1, found).captionLabel;
            const QPoint centre = last->mapTo(select, last->rect().center());
            QWidget *hit = select->childAt(centre);
            say(u"hit %1"_qs.arg(hit ? Quillet::TRadioBox::tagOf(hit) : -1));
            if (hit)
                QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(select, centre));

            const Quillet::ST_RadioBtnInf second = box->getItem(1, found);
            const QPoint caption = second.captionLabel->mapTo(&window, second.captionLabel->rect().center());
            const QPoint radio = second.radioBtn->mapTo(&window, second.radioBtn->rect().center());
            say(u"shown %1 %2 %3 %4 %5"_qs.arg(window.winId()).arg(caption.x()).arg(caption.y()).arg(radio.x()).arg(radio.y()));
        });
    };
    box->installEventFilter(&watch);
    return app.exec();
}
