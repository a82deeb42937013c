/*
 * Maps each button kind to a message-box answer number, a standard dialog button and a style glyph
 * through one table function, info(). setKind applies that row to caption, icon, modal result and
 * the Cancel flag, and standardCaption takes its text from a throwaway QDialogButtonBox. A click
 * with a nonzero modal result ends the surrounding QDialog with that result. Enter, with no
 * modifier or only the keypad one, clicks the focused button itself.
 */
#include "TBitBtn.h"

#include <platform/MessageBox.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QStyle>

namespace Nimbrel {

namespace {

struct KindInfo {
    int result;
    QDialogButtonBox::StandardButton button;
    QStyle::StandardPixmap glyph;
};

// bkCustom and any value outside the enum give result 0, NoButton and SP_CustomBase; onClicked
// reads the 0 as "do not close".
KindInfo info(TBitBtn::TBitBtnKind kind)
{
    namespace mb = platform::mb;
    switch (kind) {
    case TBitBtn::bkOK:
        return {mb::IDOK, QDialogButtonBox::Ok, QStyle::SP_DialogOkButton};
    case TBitBtn::bkCancel:
        return {mb::IDCANCEL, QDialogButtonBox::Cancel, QStyle::SP_DialogCancelButton};
    case TBitBtn::bkAbort:
        return {mb::IDABORT, QDialogButtonBox::Abort, QStyle::SP_DialogAbortButton};
    case TBitBtn::bkRetry:
        return {mb::IDRETRY, QDialogButtonBox::Retry, QStyle::SP_DialogRetryButton};
    case TBitBtn::bkIgnore:
        return {mb::IDIGNORE, QDialogButtonBox::Ignore, QStyle::SP_DialogIgnoreButton};
    case TBitBtn::bkYes:
        return {mb::IDYES, QDialogButtonBox::Yes, QStyle::SP_DialogYesButton};
    case TBitBtn::bkNo:
        return {mb::IDNO, QDialogButtonBox::No, QStyle::SP_DialogNoButton};
    case TBitBtn::bkCustom:
        break;
    }
    return {0, QDialogButtonBox::NoButton, QStyle::SP_CustomBase};
}

} // namespace

TBitBtn::TBitBtn(QWidget *parent)
    : QPushButton(parent)
{
    // Enter belongs to whatever has the focus, as on the form this comes from.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TBitBtn::onClicked);
}

void TBitBtn::setKind(TBitBtnKind kind)
{
    m_kind = kind;
    // bkCustom leaves caption, icon, modal result and Cancel as they were, so settings made by
    // hand survive.
    if (kind == bkCustom)
        return;
    const KindInfo k = info(kind);
    setText(standardCaption(kind));
    setIcon(style()->standardIcon(k.glyph, nullptr, this));
    m_modalResult = k.result;
    // Only Cancel and No count as cancel, which is the flag the message box's Escape handling
    // looks for.
    m_cancel = kind == bkCancel || kind == bkNo;
}

void TBitBtn::keyPressEvent(QKeyEvent *event)
{
    // Not being auto-default, a QPushButton would let Enter pass to the dialog.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Masking out KeypadModifier lets the keypad's Enter count; Shift+Enter or Ctrl+Enter go on to
    // the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

int TBitBtn::standardModalResult(TBitBtnKind kind)
{
    return info(kind).result;
}

QString TBitBtn::standardCaption(TBitBtnKind kind)
{
    const KindInfo k = info(kind);
    if (k.button == QDialogButtonBox::NoButton)
        return QString();
    // The button box knows the platform's texts, translated where Qt is.
    QDialogButtonBox box;
    // The box owns the added button and deletes it with itself, after its text has been returned
    // by value.
    return box.addButton(k.button)->text();
}

void TBitBtn::onClicked()
{
    // A button without a result, such as the message box's Copy button, keeps its dialog open.
    if (m_modalResult == 0)
        return;
    // window() is the top-level widget; when that is no QDialog, the click ends nothing.
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->done(m_modalResult);
}

} // namespace Nimbrel
