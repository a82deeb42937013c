// Stand-in for a program whose windows get closed from outside (a spreadsheet
// program with an open dialog). It runs on a real X display.
//
// Options:
//   --log=PATH        where to write what happened (else WINDOWPROG_LOG)
//   --dialog          also a modal dialog owned by the main window
//   --orphan-dialog   also an application-modal dialog without a parent
//   --hidden          only windows that are never or no longer shown
//   --minimised       a main window in the state a window manager leaves a
//                     minimised one: unmapped, WM_STATE IconicState
//   --title=TEXT      the main window's title
// Lines written: "ready main=<id> dialog=<id>" once the windows are up (ids in
// decimal, 0 for none), then "close main" or "close dialog" for each close
// request a window received.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

QByteArray logPath;

void record(const QByteArray &line)
{
    if (logPath.isEmpty())
        return;
    const QByteArray text = line + '\n';
    const int fd = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, text.constData(), size_t(text.size()));
        ::close(fd);
    }
}

class MainWindow : public QWidget
{
public:
    MainWindow() { new QLabel(QStringLiteral("main"), this); resize(320, 200); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        record("close main");
        QWidget::closeEvent(event);
    }
};

class Dialog : public QDialog
{
public:
    explicit Dialog(QWidget *parent) : QDialog(parent)
    {
        new QLabel(QStringLiteral("dialog"), this);
        resize(200, 100);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        record("close dialog");
        QDialog::closeEvent(event);
    }
};

// Done on our own connection; Qt leaves WM_STATE to the window manager.
void markMinimised(WId window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 8, "WM_STATE"), nullptr);
    if (atom) {
        const uint32_t state[2] = {3, 0}; // IconicState, no icon window
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom->atom, atom->atom, 32, 2, state);
        std::free(atom);
        // A round trip, so the property is set before we say we are ready.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    logPath = qgetenv("WINDOWPROG_LOG");
    bool dialog = false;
    bool orphanDialog = false;
    bool hidden = false;
    bool minimised = false;
    QString title = QStringLiteral("windowprog");
    const QStringList args = app.arguments().mid(1);
    for (const QString &a : args) {
        if (a.startsWith(QLatin1String("--log=")))
            logPath = QFile::encodeName(a.mid(6));
        else if (a == QLatin1String("--dialog"))
            dialog = true;
        else if (a == QLatin1String("--orphan-dialog"))
            orphanDialog = true;
        else if (a == QLatin1String("--hidden"))
            hidden = true;
        else if (a == QLatin1String("--minimised"))
            minimised = true;
        else if (a.startsWith(QLatin1String("--title=")))
            title = a.mid(8);
    }

    MainWindow main;
    main.setWindowTitle(title);
    std::unique_ptr<Dialog> modal;
    if (minimised) {
        markMinimised(main.winId());
        app.setQuitOnLastWindowClosed(false);
    } else if (hidden) {
        // One window that was never mapped, one that was shown and withdrawn again.
        (void)main.winId();
        auto *withdrawn = new Dialog(&main);
        withdrawn->show();
        withdrawn->hide();
        app.setQuitOnLastWindowClosed(false);
    } else {
        main.show();
        if (dialog || orphanDialog) {
            modal = std::make_unique<Dialog>(dialog ? &main : nullptr);
            modal->setWindowTitle(QStringLiteral("dialog"));
            modal->setModal(true);
            modal->show();
        }
    }
    const WId mainId = main.winId();
    QTimer::singleShot(0, [&] {
        record("ready main=" + QByteArray::number(quint64(mainId)) +
               " dialog=" + QByteArray::number(quint64(modal ? modal->winId() : 0)));
    });
    // Never outlive a test that forgot to end it.
    QTimer::singleShot(10 * 60 * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
