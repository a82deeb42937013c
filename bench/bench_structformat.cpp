// Reads generated structure texts of growing size and lists their paths.
// Reading must stay linear in the number of lines: the time per node printed
// for each size should stay flat. Each read is set against its floor, the same
// tree built as bare tree-view items from captions known beforehand (no text
// read, no records); the ratio of the two should stay at 2 or below.

#include "controls/Cstructformatmanager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Top-level nodes with 4 children of 4 grandchildren each (21 nodes per
// block), every leaf with a value line, every second child a direct input.
QStringList wideText(int nodes, int &made)
{
    QStringList text{QStringLiteral("<attr>"), QStringLiteral("<lv0 bdt=1 bcpt=\"Kind\">"),
                     QStringLiteral("<lv1 bcpt=\"Size\" bos=0>"), QStringLiteral("<lv2 bcpt=\"Grade\">"),
                     QStringLiteral("</attr>"), QStringLiteral("<comm>"), QStringLiteral("<comvl mcwm=1>"),
                     QStringLiteral("</comm>")};
    made = 0;
    for (int top = 0; made < nodes; ++top) {
        text << QStringLiteral("<rg0 cap=\"Top %1\" uab=3 inpidx=1 inpdef=\"10\">").arg(top);
        ++made;
        for (int c = 0; c < 4 && made < nodes; ++c) {
            text << QStringLiteral("  <rg1 cap=\"Child %1\">").arg(c);
            ++made;
            if (c % 2)
                text << QStringLiteral("  <drtinp inpunit=\"mm\" inpalign=1 inpstyle=2>");
            for (int g = 0; g < 4 && made < nodes; ++g) {
                text << QStringLiteral("    <rg2 cap=\"Grade %1\">").arg(g)
                     << QStringLiteral("    <val a=%1 b=x c=%2/>").arg(top).arg(g) << QStringLiteral("    </rg2>");
                ++made;
            }
            text << QStringLiteral("  </rg1>");
        }
        text << QStringLiteral("</rg0>");
    }
    return text;
}

// One chain as deep as the text is long. A chain has one path, so the time
// is the reader's own; a leaf beside every link would make the path list
// itself grow with the square of the depth.
QStringList deepText(int nodes, int &made)
{
    QStringList text{QStringLiteral("<rg0 cap=\"root\">")};
    for (made = 1; made < nodes; ++made)
        text << QStringLiteral("<rg1 cap=\"link\">");
    for (int i = 1; i < nodes; ++i)
        text << QStringLiteral("</rg1>");
    text << QStringLiteral("</rg0>");
    return text;
}

struct Timing {
    double readMs = 1e300;
    double listMs = 1e300;
    double bareMs = 1e300;
    int paths = 0;
    // Heap bytes held by the read tree (records, nodes, the reader's own
    // lists) and by the same tree as bare items.
    double readBytes = 0;
    double bareBytes = 0;
};

double heapInUse()
{
    return double(mallinfo2().uordblks);
}

// A tree as (depth, caption) in the tree's own order.
struct ShapeNode {
    int depth;
    QString caption;
};

QList<ShapeNode> treeShape(const QTreeWidget &view)
{
    QList<ShapeNode> shape;
    std::vector<std::pair<QTreeWidgetItem *, int>> stack;
    for (int i = view.topLevelItemCount() - 1; i >= 0; --i)
        stack.emplace_back(view.topLevelItem(i), 0);
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        shape.append({depth, node->text(0)});
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack.emplace_back(node->child(i), depth + 1);
    }
    return shape;
}

// The shape of the tree a text reads into.
QList<ShapeNode> treeShapeOf(const QStringList &text)
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    manager.readFormat(text);
    return treeShape(view);
}

// The floor: the same nodes as bare items, each top node filled while
// detached and then added, as the reader adds them.
double buildBare(QTreeWidget &view, const QList<ShapeNode> &shape, double *bytes)
{
    // Emptied outside the timing, the way a manager's destruction empties it.
    { CStructFormatManager cleaner(&view); }
    const double heapBefore = heapInUse();
    QElapsedTimer timer;
    timer.start();
    std::vector<QTreeWidgetItem *> open;
    QTreeWidgetItem *top = nullptr;
    for (const ShapeNode &node : shape) {
        open.resize(node.depth);
        QTreeWidgetItem *item;
        if (node.depth == 0) {
            if (top)
                view.addTopLevelItem(top);
            item = top = new QTreeWidgetItem(QStringList{node.caption});
        } else {
            item = new QTreeWidgetItem(open.back(), QStringList{node.caption});
        }
        open.push_back(item);
    }
    if (top)
        view.addTopLevelItem(top);
    const double ms = timer.nsecsElapsed() / 1e6;
    *bytes = heapInUse() - heapBefore;
    { CStructFormatManager cleaner(&view); }
    return ms;
}

Timing measure(QTreeWidget &view, const QStringList &text, int rounds)
{
    Timing best;
    for (int r = 0; r < rounds; ++r) {
        CStructFormatManager manager(&view);
        const double heapBefore = heapInUse();
        QElapsedTimer timer;
        timer.start();
        if (!manager.readFormat(text)) {
            std::fprintf(stderr, "generated text failed the syntax check\n");
            std::exit(1);
        }
        const double read = timer.nsecsElapsed() / 1e6;
        best.readBytes = heapInUse() - heapBefore;
        timer.restart();
        QStringList paths;
        for (manager.beginCombiList(); !manager.isEndCombiList(); manager.nextCombiList())
            paths << manager.getCombiList();
        const double list = timer.nsecsElapsed() / 1e6;
        best.readMs = std::min(best.readMs, read);
        best.listMs = std::min(best.listMs, list);
        best.paths = int(paths.size());
        const QList<ShapeNode> shape = treeShape(view);
        best.bareMs = std::min(best.bareMs, buildBare(view, shape, &best.bareBytes));
    }
    return best;
}

struct Row {
    QString name;
    double figure;
    double floor;
};
QList<Row> timeRows;
QList<Row> memoryRows;

void run(const char *shape, QStringList (*generate)(int, int &), QTreeWidget &view)
{
    std::printf("%-5s %9s %9s %9s %11s %11s %13s %11s %7s %10s %10s\n", "shape", "nodes", "lines", "paths", "read ms",
                "list ms", "read us/node", "bare ms", "ratio", "read B/nd", "bare B/nd");
    for (int nodes : {1000, 10000, 100000, 1000000}) {
        int made = 0;
        const QStringList text = generate(nodes, made);
        // Small trees take so little time that many rounds are needed for a
        // best time that is not just the machine's noise.
        const int rounds = nodes >= 1000000 ? 3 : nodes >= 100000 ? 7 : nodes >= 10000 ? 51 : 401;
        const Timing t = measure(view, text, rounds);
        std::printf("%-5s %9d %9lld %9d %11.2f %11.2f %13.3f %11.2f %7.2f %10.0f %10.0f\n", shape, made,
                    qlonglong(text.size()), t.paths, t.readMs, t.listMs, t.readMs * 1000.0 / made, t.bareMs,
                    t.readMs / t.bareMs, t.readBytes / made, t.bareBytes / made);
        const QString size = nodes >= 1000000 ? QStringLiteral("1M") : QStringLiteral("%1k").arg(nodes / 1000);
        timeRows.append({QStringLiteral("structure reader vs bare items, %1 %2 nodes").arg(QLatin1String(shape), size),
                         t.readMs, t.bareMs});
        memoryRows.append({QStringLiteral("structure reader memory per node vs bare items, %1 %2 nodes")
                               .arg(QLatin1String(shape), size),
                           t.readBytes / made, t.bareBytes / made});
    }
}

void printBench(const Row &row, const char *unit, double goal)
{
    const double ratio = row.figure / row.floor;
    std::printf("BENCH %s | %.2f %s vs %.2f %s | goal <= %.1fx | ratio %.2f | %s\n", qPrintable(row.name), row.figure,
                unit, row.floor, unit, goal, ratio, ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTreeWidget view;

    // "repeat wide|deep <nodes> <reads>": one text read over and over, each
    // read followed by its floor, for a profiler.
    if (argc == 5 && qstrcmp(argv[1], "repeat") == 0) {
        int made = 0;
        const QStringList text = qstrcmp(argv[2], "deep") == 0 ? deepText(std::atoi(argv[3]), made)
                                                              : wideText(std::atoi(argv[3]), made);
        const int reads = std::atoi(argv[4]);
        // As measured below: a fresh manager over an empty view each time,
        // its clearing left out of the time.
        qint64 nsecs = 0;
        qint64 best = std::numeric_limits<qint64>::max();
        double bareMs = 0, bestBareMs = 1e300, bytes = 0;
        const QList<ShapeNode> shape = treeShapeOf(text);
        for (int r = 0; r < reads; ++r) {
            {
                CStructFormatManager manager(&view);
                QElapsedTimer timer;
                timer.start();
                manager.readFormat(text);
                const qint64 one = timer.nsecsElapsed();
                nsecs += one;
                best = std::min(best, one);
            }
            const double bare = buildBare(view, shape, &bytes);
            bareMs += bare;
            bestBareMs = std::min(bestBareMs, bare);
        }
        std::printf("%d reads of %d nodes: %.3f ms per read, best %.3f ms; floor %.3f ms, best %.3f ms\n", reads,
                    made, nsecs / 1e6 / reads, best / 1e6, bareMs / reads, bestBareMs);
        return 0;
    }

    // The headline figure: 10,000 nodes read and listed.
    int made = 0;
    const QStringList text = wideText(10000, made);
    const Timing t = measure(view, text, 15);
    std::printf("10,000 nodes (%lld lines): read %.2f ms, %.3f us per node; %d paths listed in %.2f ms\n",
                qlonglong(text.size()), t.readMs, t.readMs * 1000.0 / made, t.paths, t.listMs);
    std::printf("floor, the same tree as bare tree-view items: %.2f ms; reader / floor = %.2f (goal 2 or less)\n\n",
                t.bareMs, t.readMs / t.bareMs);

    run("wide", wideText, view);
    run("deep", deepText, view);
    std::printf("\n");
    for (const Row &row : timeRows)
        printBench(row, "ms", 2.0);
    for (const Row &row : memoryRows)
        printBench(row, "B", 1.5);
    return 0;
}
