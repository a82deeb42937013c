#include "Application.h"

#include "Exception.h"
#include "FileOps.h"
#include "MessageBox.h"
#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <algorithm>

#include <sys/stat.h>
#include <xcb/xcb.h>

namespace platform {

namespace {
const QEvent::Type TerminateEvent = QEvent::Type(QEvent::User + 0x51);
QPointer<Application> g_instance;

// The command line as prepare() found it.
struct StartedCommandLine {
    bool captured = false;
    QString program; // argv[0] made absolute; empty when it holds no folder
    QStringList arguments;
};

StartedCommandLine &startedCommandLine()
{
    static StartedCommandLine line;
    return line;
}

// The start folder as the shell names it: $PWD while it is that folder (it
// keeps linked folders), else the kernel's resolved one.
QString logicalCurrentDir()
{
    const QByteArray pwd = qgetenv("PWD");
    struct stat named {};
    struct stat here {};
    if (pwd.startsWith('/') && ::stat(pwd.constData(), &named) == 0 && ::stat(".", &here) == 0
        && named.st_dev == here.st_dev && named.st_ino == here.st_ino)
        return decodePath(pwd);
    return currentDirectory();
}

// argv[0] made absolute without resolving links; empty for a bare name (a
// program found through PATH).
QString startedPath(const char *argv0)
{
    // The path's bytes kept: a folder name that is no UTF-8 still names its folder.
    const QString path = argv0 ? decodePath(argv0) : QString();
    if (!path.contains(u'/'))
        return QString();
    return QDir::cleanPath(path.startsWith(u'/') ? path : logicalCurrentDir() + u'/' + path);
}

// A platform asked for by the environment, which Qt obeys.
bool platformChosen()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

bool x11DisplayReachable()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reachable = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return reachable;
}
} // namespace

void Application::prepare(int &argc, char **argv)
{
    StartedCommandLine &line = startedCommandLine();
    line.captured = true;
    line.program = startedPath(argc > 0 ? argv[0] : nullptr);
    line.arguments.clear();
    for (int i = 1; i < argc; ++i)
        line.arguments << decodePath(argv[i]);
    // Qt would act on its own options (an unknown -platform aborts the
    // program, -reverse mirrors its boxes); for both programs they are plain
    // arguments, kept above, so Qt sees the program name alone.
    argc = std::min(argc, 1);

    // Without a display Qt's X11 platform aborts the program before it has done
    // anything; a Wayland session is still tried first.
    if (!platformChosen() && !x11DisplayReachable())
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "offscreen" : "wayland;offscreen");
    setConsoleBoxesWithoutScreen(true);
}

Application::Application(QObject *parent)
    : QObject(parent)
{
    // Qt's own texts (the boxes' Yes, No, Cancel, ...) in the desktop's
    // language, as the system's boxes show them under the program's texts.
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    const StartedCommandLine &line = startedCommandLine();
    if (line.captured) {
        // The started path, unless it does not name the file that runs.
        QString running = ownExecutablePath();
        if (running.isEmpty())
            running = QCoreApplication::applicationFilePath();
        const bool sameFile = isSameFile(line.program, running);
        m_exeName = sameFile ? line.program : running;
        m_params = line.arguments;
        return;
    }
    m_exeName = QCoreApplication::applicationFilePath();
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    m_params = args;
}

Application *Application::instance()
{
    if (!g_instance)
        g_instance = new Application(QCoreApplication::instance());
    return g_instance;
}

QString Application::paramStr(int index) const
{
    if (index == 0)
        return m_exeName;
    return m_params.value(index - 1);
}

QString Application::title() const
{
    if (!m_title.isEmpty())
        return m_title;
    return QFileInfo(m_exeName).completeBaseName();
}

void Application::terminate()
{
    m_requested = true;
    QCoreApplication::postEvent(this, new QEvent(TerminateEvent));
}

bool Application::event(QEvent *event)
{
    if (event->type() == TerminateEvent) {
        if (m_requested) {
            m_terminated = true;
            if (m_loop)
                m_loop->quit();
        }
        return true;
    }
    return QObject::event(event);
}

void Application::processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(this, TerminateEvent);
}

void Application::run()
{
    processMessages();
    if (m_terminated)
        return;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

int Application::messageBox(const QString &text, const QString &caption, unsigned flags)
{
    const int answer = messageBoxService().show(nullptr, text, caption, flags);
    // A modal box runs its own message loop, which takes a pending termination.
    QCoreApplication::sendPostedEvents(this, TerminateEvent);
    return answer;
}

void Application::showException(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    messageBox(own ? own->message() : QString(), title(), mb::MB_OK | mb::MB_ICONSTOP);
}

void Application::showException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        showException(e);
    } catch (...) {
        showException(Exception(QString()));
    }
}

void Application::reset()
{
    m_requested = false;
    m_terminated = false;
    QCoreApplication::removePostedEvents(this, TerminateEvent);
}

} // namespace platform
