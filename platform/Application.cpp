#include "Application.h"

#include "Exception.h"
#include "MessageBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>

namespace platform {

namespace {
const QEvent::Type TerminateEvent = QEvent::Type(QEvent::User + 0x51);
QPointer<Application> g_instance;
} // namespace

Application::Application(QObject *parent)
    : QObject(parent)
{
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
