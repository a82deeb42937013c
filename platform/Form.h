#pragma once

#include <QDialog>

class QFrame;

namespace platform {

// A dialog that behaves like a form of the old GUI framework: FormShow runs
// just before each showing, and Escape answers nothing (no button of ours is
// a cancel button).
class Form : public QDialog
{
    Q_OBJECT
public:
    explicit Form(QWidget *owner, Qt::WindowFlags flags);

    // A panel with the framework's default raised one-pixel bevel. Children
    // aligned to it sit inside the bevel; a layout on it leaves the bevel out.
    static QFrame *newPanel(const QString &name, QWidget *parent);

protected:
    virtual void FormShow() {}
    // Centres the form on the primary screen's work area.
    void centreOnWorkArea();

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace platform
