#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringView>

// Layout constants shared by every control of the library, in pixels.
namespace Quillet {

inline constexpr int RADIO_BUTTON_SIZE = 15;
inline constexpr int VERTICAL_SPACE = 5;
inline constexpr int HORIZONTAL_SPACE = 5;
inline constexpr int INTERVAL = 3;
inline constexpr int CAPTION_MARGIN = 4;
inline constexpr int UNIT_MARGIN = 4;
inline constexpr int BLOCK_SPACE = 1;
inline constexpr int VALUE_EDIT_WIDTH = 70;
// The size a platform panel starts with: that of an empty radio box.
inline constexpr QSize PANEL_SIZE(185, 41);

// The library's default font: "ＭＳ Ｐゴシック" size 9, black. Where that family
// is not installed Qt substitutes a Japanese gothic face.
inline const QString DEFAULT_FONT_NAME = QStringLiteral("ＭＳ Ｐゴシック");
inline constexpr int DEFAULT_FONT_SIZE = 9;
inline const QColor DEFAULT_FONT_COLOR = QColor(Qt::black);

inline QFont defaultFont()
{
    QFont font(DEFAULT_FONT_NAME);
    font.setPointSize(DEFAULT_FONT_SIZE);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace Quillet

// Texts of the structure text read by CStructFormatManager. Every tag test is
// "<" followed by a keyword (or "</" and the keyword); nothing here is
// localised, since the structure texts are written against these exact bytes.
// Each unit that includes this header gets its own copy, built when the unit
// is initialised.
namespace Quillet::StructText {

const QString TAG_OPEN = QStringLiteral("<");
const QString TAG_CLOSE = QStringLiteral(">");
const QString SLASH = QStringLiteral("/");
const QString BLANK = QStringLiteral(" ");
const QString EQUAL = QStringLiteral("=");
const QString QUOTE = QStringLiteral("\"");
const QString COMMENT = QStringLiteral(";");
const QString COMMA = QStringLiteral(",");
const QString CRLF = QStringLiteral("\r\n");

// Node block and node lines.
const QString RG = QStringLiteral("rg");
const QString CAP = QStringLiteral("cap");
const QString UAB = QStringLiteral("uab");
const QString INPIDX = QStringLiteral("inpidx");
const QString INPDEF = QStringLiteral("inpdef");
const QString TNID = QStringLiteral("tnid");
const QString VAL = QStringLiteral("val");
const QString DRTINP = QStringLiteral("drtinp");
const QString INPUNIT = QStringLiteral("inpunit");
const QString INPALIGN = QStringLiteral("inpalign");
const QString INPSTYLE = QStringLiteral("inpstyle");

// Level block.
const QString ATTR = QStringLiteral("attr");
const QString LV = QStringLiteral("lv");
const QString BDT = QStringLiteral("bdt");
const QString BCPT = QStringLiteral("bcpt");
const QString BOS = QStringLiteral("bos");
const QString BAT = QStringLiteral("bat");

// Common block.
const QString COMM = QStringLiteral("comm");
const QString COMCP = QStringLiteral("comcp");
const QString COMVL = QStringLiteral("comvl");
const QString MCWM = QStringLiteral("mcwm");

// Node-id block.
const QString TNCLST = QStringLiteral("tnclst");

// Where an unquoted attribute value starting at `from` ends: its first
// character is always taken, then up to the next ">", " " or "/".
inline qsizetype unquotedValueEnd(QStringView line, qsizetype from)
{
    if (from >= line.size())
        return from;
    qsizetype i = from + 1;
    while (i < line.size()) {
        const char16_t c = line.at(i).unicode();
        if (c == u'>' || c == u' ' || c == u'/')
            break;
        ++i;
    }
    return i;
}

} // namespace Quillet::StructText
