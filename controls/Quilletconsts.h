#pragma once

#include <QColor>
#include <QFont>
#include <QString>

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
