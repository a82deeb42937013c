#pragma once

#include "CAddTaskBar.h"
#include "TBitBtn.h"

#include <QDialog>
#include <QStyle>

class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace Nimbrel {

class TAdvancedMessageBox;

// One control of the message-box form, used like a pointer to it. The form
// makes all of its controls the first time any of them is used or the form is
// shown: filling them measures text, which loads the font database, and the
// program makes this form at start-up without showing it.
template <class T>
class TFormPart
{
public:
    explicit TFormPart(TAdvancedMessageBox *form)
        : m_form(form)
    {
    }
    // A copy is of the control itself, so the form is made first.
    TFormPart(const TFormPart &other)
        : m_form(other.m_form)
        , m_part(other.get())
    {
    }
    TFormPart &operator=(const TFormPart &) = delete;

    T *get() const;
    operator T *() const { return get(); }
    T *operator->() const { return get(); }

private:
    friend class TAdvancedMessageBox;
    TAdvancedMessageBox *m_form;
    T *m_part = nullptr;
};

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

    // Makes the form's controls unless they exist (the first use of one
    // and the first showing do this).
    void ensureControls();

    TFormPart<QWidget> Panel1{this};
    TFormPart<QGroupBox> GroupBox1{this};
    TFormPart<QWidget> IconPanel{this};
    TFormPart<QPlainTextEdit> MessageMemo{this};
    TFormPart<QLabel> IconImage{this};
    TFormPart<QWidget> ButtonsPanel{this};
    TFormPart<QWidget> OkPanel{this};
    TFormPart<QWidget> CancelPanel{this};
    TFormPart<QWidget> ThirdPanel{this};
    TFormPart<TBitBtn> OkBtn{this};
    TFormPart<TBitBtn> CancelBtn{this};
    TFormPart<TBitBtn> ThirdBtn{this};
    TFormPart<TBitBtn> CopyBtn{this};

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

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void autoSizeButtonsPanel();

    bool m_controlsMade = false;
};

template <class T>
T *TFormPart<T>::get() const
{
    m_form->ensureControls();
    return m_part;
}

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
