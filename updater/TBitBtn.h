#pragma once

#include <QPushButton>

namespace Nimbrel {

// A push button of a kind: the kind gives it the platform's standard caption,
// glyph and modal result. A click with a modal result ends the dialog the button
// sits in with that result; a Cancel button is also pressed by Escape. Enter
// presses the button that has the focus, and no other.
class TBitBtn : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(TBitBtnKind Kind READ kind WRITE setKind)
    Q_PROPERTY(int ModalResult READ modalResult WRITE setModalResult)
    Q_PROPERTY(bool Cancel READ cancel WRITE setCancel)
public:
    enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkAbort, bkRetry, bkIgnore, bkYes, bkNo };
    Q_ENUM(TBitBtnKind)

    explicit TBitBtn(QWidget *parent = nullptr);

    TBitBtnKind kind() const { return m_kind; }
    // Any kind but bkCustom resets caption, glyph, modal result and Cancel.
    void setKind(TBitBtnKind kind);
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }
    bool cancel() const { return m_cancel; }
    void setCancel(bool cancel) { m_cancel = cancel; }

    // The answer of a kind, as the Windows message box numbers it (0 for bkCustom).
    static int standardModalResult(TBitBtnKind kind);
    static QString standardCaption(TBitBtnKind kind);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onClicked();

    TBitBtnKind m_kind = bkCustom;
    int m_modalResult = 0;
    bool m_cancel = false;
};

} // namespace Nimbrel
