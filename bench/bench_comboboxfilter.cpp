// The filter combo box's pop-up on a long list: 10,000 lines of 20 columns,
// once with few values repeated down each column and once with every value
// distinct. Timed from a real left click on a combo box that was never opened
// until the click's whole response is done (lines copied into the pop-up,
// column lists rebuilt and measured, pop-up laid out and painted): the first
// open of each of several fresh combo boxes, median. Beside it the yardstick:
// the same lines and the same column lists (computed beforehand) put into a
// bare list and eight bare combo boxes, each value measured once, and shown,
// alternating with the measured runs. The goals are times a user
// waits after the click; the yardstick shows what any pop-up would need. Runs without arguments; an
// argument scales the number of rounds.

#include "controls/Form_comboboxfilter.h"
#include "controls/Tcomboboxfilter.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Lines = 10000;
constexpr int Columns = 20;
// Pop-up column combos: the first eight columns get one.
constexpr int ColumnCombos = 8;

// Codes and names as a price list has them. Repeated: each column holds
// 1,000 values, each on 10 lines. Distinct: every value occurs once in its
// column.
QStringList makeLines(bool distinct)
{
    static const char *const words[] = {"ボルト", "ナット", "座金", "鋼管", "継手", "フランジ", "バルブ", "ガスケット"};
    QStringList lines;
    lines.reserve(Lines);
    for (int i = 0; i < Lines; ++i) {
        QStringList columns;
        for (int j = 0; j < Columns; ++j) {
            const int value = distinct ? i : (i * (j + 3) + j) % 1000;
            if (j % 3 == 1)
                columns << QStringLiteral("%1%2-%3").arg(QString::fromUtf8(words[(value + j) % 8])).arg(j).arg(value);
            else
                columns << QStringLiteral("C%1x%2").arg(j).arg(value, 4, 10, QLatin1Char('0'));
        }
        lines << columns.join(QLatin1Char(' '));
    }
    return lines;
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One first open: a fresh combo box holding the lines, a left click on its
// arrow, timed until the shown pop-up has painted. Returns -1 when the
// pop-up did not show what it should.
double openOnce(const QStringList &lines, const QList<QStringList> &expected)
{
    QWidget window;
    window.setGeometry(40, 40, 460, 120);
    auto *combo = new TComboBoxFilter(&window);
    combo->setGeometry(20, 20, 220, 24);
    combo->addItems(lines);
    combo->setCurrentIndex(-1);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not exposed; the clicks still count\n");
    QCoreApplication::processEvents();

    // The arrow: the text field belongs to the line edit.
    const int right = combo->lineEdit() ? combo->lineEdit()->geometry().right() : combo->width() / 2;
    const QPoint arrow((right + combo->width()) / 2, combo->height() / 2);
    TFormComboBoxFilter *form = combo->filterForm();
    QElapsedTimer timer;
    timer.start();
    QTest::mousePress(combo, Qt::LeftButton, {}, arrow);
    finishResponse(*form);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QTest::mouseRelease(combo, Qt::LeftButton, {}, arrow);

    bool ok = form->isVisible() && form->ListBoxFilter->count() == lines.size();
    for (int j = 0; ok && j < ColumnCombos; ++j)
        ok = form->getComboBox(j)->count() == expected.at(j).size()
            && form->getComboBox(j)->itemText(expected.at(j).size() - 1) == expected.at(j).last();
    combo->closeUp();
    return ok ? ms : -1;
}

// The yardstick: the least the pop-up has to do. The same lines in a bare
// list and the same column values (known beforehand) in eight bare combo
// boxes, each value's width measured once, shown and painted.
double bareOnce(const QStringList &lines, const QList<QStringList> &values)
{
    QWidget popup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto *list = new QListWidget(&popup);
    list->setUniformItemSizes(true);
    list->setGeometry(0, 0, 460, 218);
    QList<QComboBox *> combos;
    for (int j = 0; j < ColumnCombos; ++j) {
        combos << new QComboBox(&popup);
        combos.last()->setGeometry(j * 57, 218, 57, 21);
    }
    popup.resize(460, 281);
    QElapsedTimer timer;
    timer.start();
    list->addItems(lines);
    for (int j = 0; j < ColumnCombos; ++j) {
        combos[j]->addItems(values.at(j));
        combos[j]->setCurrentIndex(-1);
        const QFontMetrics metrics = combos[j]->fontMetrics();
        int width = combos[j]->width();
        for (const QString &text : values.at(j))
            width = std::max(width, metrics.horizontalAdvance(text) + 50);
        combos[j]->resize(width, combos[j]->height());
    }
    popup.show();
    finishResponse(popup);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return list->count() == lines.size() ? ms : -1;
}

struct Figures {
    double openMs = 0;
    double bareMs = 0;
};

bool measure(const char *what, bool distinct, int rounds, Figures &figures)
{
    const QStringList lines = makeLines(distinct);
    const QList<QStringList> values = Form_comboboxfilter::columnValues(lines, ColumnCombos);
    std::vector<double> open, bare;
    for (int round = 0; round < rounds; ++round) {
        const double o = openOnce(lines, values);
        const double b = bareOnce(lines, values);
        if (o < 0 || b < 0) {
            std::fprintf(stderr, "%s: the pop-up did not list what it should\n", what);
            return false;
        }
        open.push_back(o);
        bare.push_back(b);
    }
    figures = {median(open), median(bare)};
    qsizetype distinctValues = 0;
    for (const QStringList &column : values)
        distinctValues += column.size();
    std::printf("filter pop-up, %d lines x %d columns, %s (%lld values in the %d column combos): first open median %.1f ms "
                "(best %.1f), yardstick %.1f ms, %d rounds\n",
                Lines, Columns, what, static_cast<long long>(distinctValues), ColumnCombos, figures.openMs,
                *std::min_element(open.begin(), open.end()), figures.bareMs, rounds);
    return true;
}

void row(const char *name, double ms, double bareMs, double goalMs)
{
    const double ratio = ms / goalMs;
    std::printf("BENCH %s | %.1f ms (yardstick %.1f ms) | goal < %.0f ms | ratio %.2f | %s\n", name, ms, bareMs,
                goalMs, ratio, ratio <= 1.0 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double scale = argc > 1 ? std::max(0.1, atof(argv[1])) : 1.0;
    const int rounds = std::max(3, int(9 * scale)) | 1;

    Figures repeated, distinct;
    if (!measure("repeated values", false, rounds, repeated) || !measure("all values distinct", true, rounds, distinct))
        return 1;
    std::fflush(stdout);
    row("filter pop-up first open 10k x 20 repeated", repeated.openMs, repeated.bareMs, 100.0);
    row("filter pop-up first open 10k x 20 distinct", distinct.openMs, distinct.bareMs, 500.0);
    return 0;
}
