// The history combo box's file: saving and loading 1,000 entries (codes,
// Japanese names and numbers, as users type them). The yardstick does the
// least the same job needs with Qt alone, side by side in the same folder:
// save is the entries' texts joined by CR LF, UTF-8, written through QSaveFile
// (to a temporary file, flushed to disk, renamed over the old one); load is
// the file read, decoded, split into lines and put into a bare editable combo
// box. Rounds alternate which goes first; medians. Runs without arguments; an
// argument scales the number of rounds.

#include "controls/Tcomboboxhistory.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Entries = 1000;
constexpr double SaveGoal = 1.5;
constexpr double LoadGoal = 1.5;

QStringList makeEntries()
{
    static const char *const names[] = {"東京都千代田区", "大阪府", "ボルト M8", "鋼管 25A", "見積 第2版", "札幌市"};
    QStringList entries;
    for (int i = 0; i < Entries; ++i)
        entries << QStringLiteral("A-%1 %2 %3.5").arg(i, 4, 10, QLatin1Char('0')).arg(QString::fromUtf8(names[i % 6])).arg(i * 37 % 1000);
    return entries;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QStringList textsOf(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

void bareSave(const QComboBox &box, const QString &path)
{
    QString text;
    for (const QString &entry : textsOf(box))
        text += entry + QLatin1String("\r\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void bareLoad(QComboBox &box, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1String("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    box.clear();
    box.addItems(lines);
}

void row(const char *name, double ms, double bareMs, double goal)
{
    const double ratio = ms / bareMs;
    std::printf("BENCH %s | %.2f ms vs %.2f ms | goal <=%.2f | ratio %.2f | %s\n", name, ms, bareMs, goal, ratio,
                ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double scale = argc > 1 ? std::max(0.1, atof(argv[1])) : 1.0;
    const int rounds = std::max(5, int(21 * scale)) | 1;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString folder = dir.path();
    const QString bareFile = dir.filePath(QStringLiteral("bare.txt"));
    const QStringList entries = makeEntries();

    TComboBoxHistory history;
    for (const QString &entry : entries) {
        history.setEditText(entry);
        history.registHistory();
    }
    QComboBox bare;
    bare.setEditable(true);
    bare.setInsertPolicy(QComboBox::NoInsert);
    bare.addItems(history.entries());

    std::vector<double> save, bareSaves, load, bareLoads;
    for (int round = 0; round < rounds; ++round) {
        const auto ours = [&] {
            save.push_back(timeMs([&] { history.saveToFile(QStringLiteral("history.txt"), folder); }));
            load.push_back(timeMs([&] { history.loadFromFile(QStringLiteral("history.txt"), folder); }));
        };
        const auto yardstick = [&] {
            bareSaves.push_back(timeMs([&] { bareSave(bare, bareFile); }));
            bareLoads.push_back(timeMs([&] { bareLoad(bare, bareFile); }));
        };
        if (round % 2) {
            yardstick();
            ours();
        } else {
            ours();
            yardstick();
        }
    }
    if (history.entries() != textsOf(bare) || history.count() != Entries) {
        std::fprintf(stderr, "the history did not read back its %d entries\n", Entries);
        return 1;
    }

    const double s = median(save), bs = median(bareSaves), l = median(load), bl = median(bareLoads);
    std::printf("history of %d entries, %lld bytes, medians of %d rounds\n", Entries,
                static_cast<long long>(QFile(dir.filePath(QStringLiteral("history.txt"))).size()), rounds);
    std::printf("  save: history combo %.2f ms, QSaveFile %.2f ms\n", s, bs);
    std::printf("  load: history combo %.2f ms, read and addItems %.2f ms\n", l, bl);
    row("history save 1000 entries", s, bs, SaveGoal);
    row("history load 1000 entries", l, bl, LoadGoal);
    return 0;
}
