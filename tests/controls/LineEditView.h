#pragma once

#include <QImage>
#include <QLineEdit>
#include <QRect>

namespace lineeditview {

// True when a left-aligned line edit shows its text from the start: its
// inside looks like that of an edit wide enough for the whole text, side by
// side in the same window (so the same font, palette and colour group).
inline bool showsTextFromStart(QLineEdit *edit)
{
    QLineEdit wide(edit->parentWidget());
    wide.setReadOnly(edit->isReadOnly());
    wide.setFrame(edit->hasFrame());
    wide.setFont(edit->font());
    wide.resize(edit->width() * 4, edit->height());
    wide.setText(edit->text());
    wide.hide();
    const QRect inside(3, 3, edit->width() - 6, edit->height() - 6);
    return edit->grab().toImage().copy(inside) == wide.grab().toImage().copy(inside);
}

} // namespace lineeditview
