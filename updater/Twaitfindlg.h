#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace Nimbrel {

// "Waiting for the notice viewer to end" dialog, shown modeless while the
// update checker polls for the viewer. It has no close box: the only way out
// is the cancel button, which only raises CancelFlag for the polling loop.
class TWaitFinDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TWaitFinDlg(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QPushButton *BtnCancel = nullptr;
    bool CancelFlag = false;

public Q_SLOTS:
    void BtnCancelClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};

// The wait dialog the program's entry point created (never shown); null before and after.
extern TWaitFinDlg *WaitFinDlg;

} // namespace Nimbrel
