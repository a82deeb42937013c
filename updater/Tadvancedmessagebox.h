#pragma once

#include "CAddTaskBar.h"
#include "TBitBtn.h"

#include <QDialog>
#include <QStyle>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace Nimbrel {

// A message box as a form: the message in a read-only, scrollable field under a
// standard icon, one to three answer buttons chosen by a Windows message-box
// style (button set in bits 0-3, icon in bits 4-7), captions of the caller's
// own, and a button that copies the message. ShowModal() gives the pressed
// button's Windows answer (1 OK ... 7 No).
class TAdvancedMessageBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAdvancedMessageBox(QWidget *owner = nullptr);
    ~TAdvancedMessageBox() override;

    int ShowModal() { return exec(); }

    // The steps of every activation, in this order: icon, buttons, captions, layout, focus.
    void FormActivate(QObject *sender);
    void DrawBoxIcon(unsigned style);
    void SetupButtons(unsigned style);
    void ApplyButtonCaptions();
    void FormResize(QObject *sender);
    void CopyBtnClick(QObject *sender);

    QWidget *Panel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QWidget *IconPanel = nullptr;
    QPlainTextEdit *MessageMemo = nullptr;
    QLabel *IconImage = nullptr;
    QWidget *ButtonsPanel = nullptr;
    QWidget *OkPanel = nullptr;
    QWidget *CancelPanel = nullptr;
    QWidget *ThirdPanel = nullptr;
    TBitBtn *OkBtn = nullptr;
    TBitBtn *CancelBtn = nullptr;
    TBitBtn *ThirdBtn = nullptr;
    TBitBtn *CopyBtn = nullptr;

    // The form's event handlers; declared before taskBar, which empties them
    // when it is destroyed.
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;

    CAddTaskBar taskBar;
    unsigned boxType = 0;
    // Captions of the caller's own; empty keeps the standard one.
    QString okCaption;
    QString cancelCaption;
    QString thirdCaption;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void autoSizeButtonsPanel();
};

// The kinds SetupButtons gives the three buttons for a style's button set.
// bkCustom for OkBtn: left as it is; for the other two: their panel is hidden.
struct TBoxButtons {
    TBitBtn::TBitBtnKind ok;
    TBitBtn::TBitBtnKind cancel;
    TBitBtn::TBitBtnKind third;
};
TBoxButtons BoxButtonsFor(unsigned style);

// The message box form the program's entry point created (never shown); null before and after.
extern TAdvancedMessageBox *AdvancedMessageBox;

// The standard icon for a style's icon bits; the application icon for any
// value the message box does not list.
QStyle::StandardPixmap BoxIconFor(unsigned style);

// Left edge that centres a group of `width` in `clientWidth`, the division
// truncating toward zero (also when the group is the wider).
inline int CentredLeft(int clientWidth, int width)
{
    return (clientWidth - width) / 2;
}

} // namespace Nimbrel
