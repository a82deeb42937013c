/*
 * Form's dialog behaviour: showEvent calls FormShow on each show the program asks for, and Escape
 * without modifiers is consumed before QDialog sees it; newPanel and centreOnWorkArea are layout
 * helpers.
 */
#include "Form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

namespace platform {

Form::Form(QWidget *owner, Qt::WindowFlags flags)
    : QDialog(owner, flags)
{
}

QFrame *Form::newPanel(const QString &name, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

void Form::centreOnWorkArea()
{
    // Without a primary screen the form stays where it is; otherwise its centre is put on the work
    // area's centre.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window system's own show (restoring a minimised window) is no new showing.
    if (!event->spontaneous())
        FormShow();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Every other key, and Escape with a modifier, goes on to QDialog's own handling.
    QDialog::keyPressEvent(event);
}

} // namespace platform
