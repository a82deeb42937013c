#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>

class QEventLoop;

namespace platform {

// The program's application object, modelled on a Windows GUI application:
// a termination request is a posted message. It never stops the code that made
// it; terminated() turns true only when messages are next processed (by
// processMessages(), a modal box or dialog, or the message loop).
class Application : public QObject
{
    Q_OBJECT
public:
    // The process-wide object; created on first use (a QApplication must exist).
    static Application *instance();

    // A program's first step in main(), before its QApplication is made from
    // the same argc and argv: keeps the command line as the process received
    // it, then leaves Qt the program name alone (argc becomes at most 1), so
    // that Qt acts on none of its own options (-platform X, -reverse, -style X,
    // ...), which count as the program's arguments. It takes the program's
    // file name from the path it was started by (linked folders kept), and
    // without a reachable display runs the program on the offscreen platform.
    // Whenever the program then has no screen, its message boxes go to standard
    // error and are answered as declined.
    static void prepare(int &argc, char **argv);

    // File name of the running executable, absolute, as it was started (see
    // prepare()). Tests may put it elsewhere so that the folder derived from it
    // is a temporary installation.
    QString exeName() const { return m_exeName; }
    void setExeName(const QString &exeName) { m_exeName = exeName; }

    // Command-line arguments without the program name.
    int paramCount() const { return int(m_params.size()); }
    // 0 is the executable's name, 1.. the arguments; out of range gives "".
    QString paramStr(int index) const;
    void setParams(const QStringList &params) { m_params = params; }

    // Caption of the exception display; the executable's base name by default.
    QString title() const;
    void setTitle(const QString &title) { m_title = title; }

    bool mainFormOnTaskBar() const { return m_mainFormOnTaskBar; }
    void setMainFormOnTaskBar(bool on) { m_mainFormOnTaskBar = on; }
    bool showMainForm() const { return m_showMainForm; }
    void setShowMainForm(bool show) { m_showMainForm = show; }

    void terminate();
    bool terminated() const { return m_terminated; }
    bool terminateRequested() const { return m_requested; }
    void processMessages();
    // The message loop: returns once a termination request has been processed.
    void run();

    // Message box owned by no window, through the installed box service.
    int messageBox(const QString &text, const QString &caption, unsigned flags);
    // Error box with the exception's message (empty for foreign exceptions) and the title.
    void showException(const std::exception &error);
    void showException(std::exception_ptr error);

    // Forgets any termination; lets one test process run several "programs".
    void reset();

protected:
    bool event(QEvent *event) override;

private:
    explicit Application(QObject *parent);

    QString m_exeName;
    QStringList m_params;
    QString m_title;
    bool m_mainFormOnTaskBar = false;
    bool m_showMainForm = true;
    bool m_requested = false;
    bool m_terminated = false;
    QEventLoop *m_loop = nullptr;
};

} // namespace platform
