// Stand-in for a program whose windows get closed from outside (a spreadsheet
// program with an open dialog). It runs on a real X display.
//
// Options:
//   --log=PATH        where to write what happened (else WINDOWPROG_LOG)
//   --dialog          also a modal dialog owned by the main window
//   --orphan-dialog   also an application-modal dialog without a parent
//   --hidden          only windows that are never or no longer shown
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    logPath = qgetenv("WINDOWPROG_LOG");
    bool dialog = false;
    bool orphanDialog = false;
    bool hidden = false;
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
        else if (a.startsWith(QLatin1String("--title=")))
            title = a.mid(8);
    }

    MainWindow main;
    main.setWindowTitle(title);
    std::unique_ptr<Dialog> modal;
    if (hidden) {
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
