// A pick in level 0 of a three-level selector, with 50 and with 500 choices
// on every level: a real mouse click on a level-0 choice, timed until the
// click's whole response is done (levels below refilled, settings re-applied,
// laid out, replaced controls deleted, the window painted). Prints the median
// of many clicks per size and how the time grows from 50 to 500 choices, as
// BENCH rows. The two sizes are shown in windows of one size and clicked in
// turn. Then a selector with one level of 20,000 and of 40,000 choices is
// built and taken down, and the same levels are loaded into a shown window:
// the build, the first paint, the first pick and a later pick, with how each
// grows from 20,000 to 40,000 choices and how the first pick compares with a
// later one. Runs without arguments; an argument scales the number of clicks
// and rounds.

#include "controls/Cradioboxunit.h"
#include "controls/Radiobox.h"
#include "controls/Radioselect.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Level-1 position every pick keeps, and the level-2 position under it.
constexpr int KEPT1 = 7;
constexpr int KEPT2 = 9;

// `choices` top nodes, each with `choices` children, of which the one at
// KEPT1 has `choices` children: whichever top node is picked, all three
// levels show `choices` choices.
QStringList structureText(int choices)
{
    QStringList text{QStringLiteral("<attr>"), QStringLiteral("<lv0 bcpt=\"区分\" bos=0>"),
                     QStringLiteral("<lv1 bcpt=\"種類\" bos=0>"), QStringLiteral("<lv2 bcpt=\"寸法\" bos=0>"),
                     QStringLiteral("</attr>")};
    for (int a = 0; a < choices; ++a) {
        text << QStringLiteral("<rg0 cap=\"区分 %1\">").arg(a);
        for (int b = 0; b < choices; ++b) {
            text << QStringLiteral("<rg1 cap=\"種類 %1-%2\">").arg(a).arg(b);
            if (b == KEPT1) {
                for (int c = 0; c < choices; ++c)
                    text << QStringLiteral("<rg2 cap=\"寸法 %1\">").arg(c) << QStringLiteral("<val a=%1/>").arg(c)
                         << QStringLiteral("</rg2>");
            }
            text << QStringLiteral("</rg1>");
        }
        text << QStringLiteral("</rg0>");
    }
    return text;
}

// Everything a click leaves for the event loop, done now: posted events,
// deferred deletions and the painting of what became dirty.
void finishResponse(QWidget &window)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QEvent paint(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &paint);
}

// A window with one selector of `choices` choices on every level.
struct Setup {
    int choices = 0;
    QWidget window;
    QWidget *host = nullptr;
    Quillet::TRadioSelect *select = nullptr;
    double buildMs = 0;
    std::vector<double> times;
    int picked = 0;

    explicit Setup(int choiceCount)
        : choices(choiceCount)
    {
        host = new QWidget(&window);
        select = new Quillet::TRadioSelect(host);
        QElapsedTimer timer;
        timer.start();
        select->setItems(structureText(choices));
        buildMs = timer.nsecsElapsed() / 1e6;
    }

    void show(const QSize &size)
    {
        window.resize(size);
        host->resize(size);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the window was not exposed; clicks still count\n");
        select->setItemIndex(QStringLiteral("0,%1,%2").arg(KEPT1).arg(KEPT2));
        QTest::qWait(20);
    }

    // Click number `i` on level 0: spread over the whole level, a different
    // top node each time.
    bool click(int i)
    {
        Quillet::TRadioBox *level0 = select->getItem(0)->radioBox;
        picked = (i * 7919) % choices;
        if (picked == level0->itemIndex)
            picked = (picked + 1) % choices;
        bool found = false;
        QRadioButton *button = level0->getItem(picked, found).radioBtn;
        if (!found)
            return false;
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(button, Qt::LeftButton);
        finishResponse(window);
        times.push_back(timer.nsecsElapsed() / 1e6);
        // Settle outside the timed part.
        QCoreApplication::processEvents();
        return true;
    }

    // The median click, once the last click is seen to have landed; -1 when not.
    double median()
    {
        const QString expected = QStringLiteral("%1,%2,%3").arg(picked).arg(KEPT1).arg(KEPT2);
        if (select->itemIndexText != expected) {
            std::fprintf(stderr, "3x%d: unexpected selection %s, expected %s\n", choices, qPrintable(select->itemIndexText),
                         qPrintable(expected));
            return -1;
        }
        std::sort(times.begin(), times.end());
        const double result = times[times.size() / 2];
        std::printf("selector 3 levels x %d choices: built in %.0f ms; %d clicks on level 0, median %.2f ms, worst %.2f ms\n",
                    choices, buildMs, int(times.size()), result, times.back());
        return result;
    }
};

// A selector with one level of `choices` choices (towns, postal codes): the
// milliseconds its structure text takes to build the level, and, once it is
// shown, to take it down (its window closed, or the level replaced) until
// every control of the level is gone.
struct LongLevel {
    double builtMs = 0;
    double takenDownMs = 0;
};

LongLevel longLevel(int choices)
{
    QStringList text{QStringLiteral("<attr>"), QStringLiteral("<lv0 bcpt=\"町名\" bos=0>"), QStringLiteral("</attr>")};
    for (int i = 0; i < choices; ++i)
        text << QStringLiteral("<rg0 cap=\"町 %1\">").arg(i) << QStringLiteral("</rg0>");
    LongLevel result;
    QWidget window;
    auto *select = new Quillet::TRadioSelect(&window);
    QElapsedTimer timer;
    timer.start();
    select->setItems(text);
    result.builtMs = timer.nsecsElapsed() / 1e6;
    window.resize(400, 400);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not exposed; the teardown still counts\n");
    QCoreApplication::processEvents();
    timer.restart();
    delete select;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    result.takenDownMs = timer.nsecsElapsed() / 1e6;
    std::printf("selector 1 level x %d choices: built in %.0f ms, taken down in %.0f ms\n", choices, result.builtMs,
                result.takenDownMs);
    return result;
}

// One level of `choices` choices (towns, postal codes) loaded into a
// selector on a window already on the screen, as an application loads a long
// data file into its form: the milliseconds the build takes, then the first
// paint of the window, the first pick (a real click on a choice in sight,
// timed like the clicks above) and the median of the later picks.
struct ShownLevel {
    double builtMs = 0;
    double paintedMs = 0;
    double firstPickMs = 0;
    double laterPickMs = 0;
};

// Level 0 of a selector, clicked at a choice; the milliseconds until the
// click's whole response is done, or -1 when the pick did not land.
double timedPick(QWidget &window, Quillet::TRadioSelect *select, int choice)
{
    bool found = false;
    QRadioButton *button = select->getItem(0)->radioBox->getItem(choice, found).radioBtn;
    if (!found)
        return -1;
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(button, Qt::LeftButton);
    finishResponse(window);
    const double ms = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    return select->itemIndexText == QString::number(choice) ? ms : -1;
}

bool shownLongLevel(int choices, int laterPicks, ShownLevel &result)
{
    QStringList text{QStringLiteral("<attr>"), QStringLiteral("<lv0 bcpt=\"町名\" bos=0>"), QStringLiteral("</attr>")};
    for (int i = 0; i < choices; ++i)
        text << QStringLiteral("<rg0 cap=\"町 %1\">").arg(i) << QStringLiteral("</rg0>");
    QWidget window;
    window.resize(400, 400);
    // On a panel of the window, as on a form; the window keeps its size.
    auto *host = new QWidget(&window);
    host->resize(window.size());
    auto *select = new Quillet::TRadioSelect(host);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not exposed; the times still count\n");
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    select->setItems(text);
    result.builtMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    finishResponse(window);
    result.paintedMs = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();

    // Choices in sight of the window, a different one each time.
    result.firstPickMs = timedPick(window, select, 5);
    std::vector<double> later;
    for (int i = 0; i < laterPicks; ++i)
        later.push_back(timedPick(window, select, i % 2 ? 5 : 9));
    if (result.firstPickMs < 0 || std::any_of(later.begin(), later.end(), [](double ms) { return ms < 0; })) {
        std::fprintf(stderr, "1x%d shown: a pick did not land (%s)\n", choices, qPrintable(select->itemIndexText));
        return false;
    }
    std::sort(later.begin(), later.end());
    result.laterPickMs = later[later.size() / 2];
    return true;
}

void row(const char *name, double figure, const char *unit, const char *goalText, double goal)
{
    const double ratio = figure / goal;
    std::printf("BENCH %s | %.2f%s | goal %s | ratio %.2f | %s\n", name, figure, unit, goalText, ratio,
                ratio <= 1.0 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double scale = argc > 1 ? std::max(0.05, atof(argv[1])) : 1.0;

    const int clicks = std::max(5, int(60 * scale));

    // Both in windows of one size, the larger selector's, clicked in turn:
    // the same area to paint, and a slower spell of the machine on both.
    Setup small(50);
    Setup large(500);
    const QSize size = small.select->size().expandedTo(large.select->size()) + QSize(20, 20);
    small.show(size);
    large.show(size);
    for (int i = 1; i <= clicks; ++i) {
        if (!small.click(i) || !large.click(i))
            return 1;
    }
    const double smallMs = small.median();
    const double largeMs = large.median();
    if (smallMs < 0 || largeMs < 0)
        return 1;
    std::fflush(stdout);
    row("selector click 3x50", smallMs, " ms", "< 8 ms", 8.0);
    row("selector click 3x500", largeMs, " ms", "< 60 ms", 60.0);
    row("selector click growth 3x500/3x50", largeMs / smallMs, "x", "<= 10x (linear)", 10.0);
    // Twice the choices, twice the time: a level built or taken down in time
    // growing faster than its choices takes minutes for a long data file.
    const LongLevel level20k = longLevel(20000);
    const LongLevel level40k = longLevel(40000);
    row("selector 1x20000 built", level20k.builtMs, " ms", "< 3000 ms", 3000.0);
    row("selector build growth 1x40000/1x20000", level40k.builtMs / level20k.builtMs, "x", "<= 2.5x (linear)", 2.5);
    row("selector 1x20000 taken down", level20k.takenDownMs, " ms", "< 1000 ms", 1000.0);

    // Into a shown window, both sizes in turn, round by round; medians.
    const int rounds = std::max(1, int(3 * scale));
    const int laterPicks = std::max(3, int(5 * scale));
    std::vector<ShownLevel> shown20k, shown40k;
    for (int round = 0; round < rounds; ++round) {
        for (auto [choices, into] : {std::pair{20000, &shown20k}, std::pair{40000, &shown40k}}) {
            ShownLevel level;
            if (!shownLongLevel(choices, laterPicks, level))
                return 1;
            into->push_back(level);
        }
    }
    const auto median = [](const std::vector<ShownLevel> &levels, double ShownLevel::*field) {
        std::vector<double> values;
        for (const ShownLevel &level : levels)
            values.push_back(level.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    struct Measure {
        const char *name;
        double ShownLevel::*field;
    };
    const Measure measures[] = {{"built", &ShownLevel::builtMs},
                                {"first paint", &ShownLevel::paintedMs},
                                {"first pick", &ShownLevel::firstPickMs},
                                {"later pick", &ShownLevel::laterPickMs}};
    for (const auto &[choices, levels] : {std::pair{20000, &shown20k}, std::pair{40000, &shown40k}}) {
        std::printf("selector 1 level x %d choices in a shown window, medians of %d rounds:", choices, rounds);
        for (const Measure &measure : measures)
            std::printf(" %s %.0f ms%s", measure.name, median(*levels, measure.field),
                        measure.field == &ShownLevel::laterPickMs ? "\n" : ",");
    }
    std::fflush(stdout);
    for (const Measure &measure : measures) {
        const std::string name = std::string("selector shown ") + measure.name + " growth 1x40000/1x20000";
        row(name.c_str(), median(shown40k, measure.field) / median(shown20k, measure.field), "x", "<= 2.5x (linear)",
            2.5);
    }
    for (const auto &[choices, levels] : {std::pair{20000, &shown20k}, std::pair{40000, &shown40k}}) {
        const std::string name = "selector shown 1x" + std::to_string(choices) + " first pick/later pick";
        row(name.c_str(), median(*levels, &ShownLevel::firstPickMs) / median(*levels, &ShownLevel::laterPickMs), "x",
            "<= 1.5x", 1.5);
    }

    return 0;
}
