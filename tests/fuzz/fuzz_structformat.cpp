// Feeds arbitrary structure texts to the reader: it must never crash, hang or
// leak, whatever the lines hold, and its answers must stay consistent.

#include "controls/Cstructformatmanager.h"
#include "controls/Ctreenodeitem.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdint>
#include <cstdlib>

namespace {

// Syntax errors open a box; answer it at once and keep nothing.
class SilentBoxes : public platform::MessageBoxService
{
public:
    int show(QWidget *, const QString &, const QString &, unsigned flags) override
    {
        ++shown;
        return defaultAnswer(flags);
    }
    int shown = 0;
};

QApplication *app = nullptr;
QTreeWidget *view = nullptr;
SilentBoxes *boxes = nullptr;

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

QStringList linesOf(const uint8_t *data, size_t size)
{
    // The first byte picks the decoding: raw UTF-16 reaches code units (lone
    // surrogates, controls) that valid UTF-8 cannot.
    QString text;
    if (size > 0 && (data[0] & 1))
        text = QString(reinterpret_cast<const QChar *>(data + 1), qsizetype((size - 1) / 2));
    else if (size > 0)
        text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n');
}

void checkRead(CStructFormatManager &manager, const QStringList &text)
{
    int badLine = 0;
    const bool valid = CStructFormatManager::checkSyntax(text, badLine);
    const int before = boxes->shown;
    require(manager.readFormat(text) == valid);
    require(boxes->shown == before + (valid ? 0 : 1));
    if (!valid) {
        require(badLine >= 1 && badLine <= text.size());
        return;
    }

    int nodes = 0;
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        require(CTreeNodeItem::fromNode(*it) != nullptr);
        ++nodes;
    }
    require(manager.getCombiCount() <= nodes);
    int listed = 0;
    for (manager.beginCombiList(); !manager.isEndCombiList(); manager.nextCombiList()) {
        require(!manager.getCombiList().isEmpty());
        ++listed;
    }
    require(listed == manager.getCombiCount());
    // Levels are single digits, so the records are exactly those of 0 to 9.
    int levels = 0;
    for (int level = 0; level < 10; ++level)
        levels += manager.getLevelAttr(level) ? 1 : 0;
    require(levels == manager.getLevelCount());
}

} // namespace

// fontconfig, loaded with the offscreen platform, keeps its caches to the end
// of the process; that is its memory, not the reader's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = new QApplication(*argc, *argv);
    view = new QTreeWidget;
    boxes = new SilentBoxes;
    platform::setMessageBoxService(boxes);
    // Fonts and the platform plugin set themselves up on first use and keep
    // that memory; do it here so that it is not taken for a leak of an input.
    (void)view->fontMetrics().height();
    CStructFormatManager warmUp(view);
    warmUp.readFormat({QStringLiteral("<rg0 cap=\"A\">"), QStringLiteral("</rg0>")});
    warmUp.readFormat({QStringLiteral("bad")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList text = linesOf(data, size);
    CStructFormatManager manager(view);
    checkRead(manager, text);
    // A second read over the first: replaces or keeps what the first left.
    checkRead(manager, text.mid(text.size() / 2));
    return 0;
}
