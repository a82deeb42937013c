/*
 * Builds a fixed-size modeless wait dialog whose only output is CancelFlag, which the cancel
 * button sets. The close box and Escape are both ignored, so the dialog never closes itself.
 */
#include "Twaitfindlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace Nimbrel {

// main points this at its own stack dialog and sets it back to null before returning.
TWaitFinDlg *WaitFinDlg = nullptr;

TWaitFinDlg::TWaitFinDlg(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WaitFinDlg"));
    setWindowTitle(QStringLiteral("更新"));
    setFixedSize(310, 73);

    Label1 = new QLabel(QStringLiteral("お知らせの確認の終了をまっています。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont labelFont(QStringLiteral("Meiryo UI"));
    labelFont.setPixelSize(13);
    Label1->setFont(labelFont);
    Label1->setGeometry(16, 12, 278, 17);

    BtnCancel = new QPushButton(QStringLiteral("更新中止 （キャンセル）"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(80, 38, 150, 25);
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, &TWaitFinDlg::BtnCancelClick);

    // Centers the dialog on the primary screen's free area, and is skipped when there is no
    // screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TWaitFinDlg::BtnCancelClick()
{
    // The dialog stays open; what happens next is left to whatever code reads the flag.
    CancelFlag = true;
}

void TWaitFinDlg::closeEvent(QCloseEvent *event)
{
    // No close box: the window manager's close does not end the wait.
    event->ignore();
}

// Left empty so QDialog::reject does not hide the dialog.
void TWaitFinDlg::reject()
{
    // Escape does not close it either.
}

} // namespace Nimbrel
