#include "RawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

RawServer::RawServer(Handler handler)
    : m_handler(std::move(handler))
{
    // Non-blocking: the accept loop takes a connection under its lock and must
    // not wait there for one that went away after poll saw it.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

namespace {
std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

RawServer::~RawServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_released.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    for (std::thread &connection : m_connections)
        connection.join();
    if (m_queueFiller >= 0)
        ::close(m_queueFiller);
    if (m_listen >= 0)
        ::close(m_listen);
}

bool RawServer::holdConnections(int ms)
{
    if (m_listen < 0 || m_queueFiller >= 0)
        return false;
    {
        // Under the accept loop's lock: once this returns, the loop takes no
        // connection before the time is up, not even the one made below,
        // which it could otherwise take while it polls.
        const std::lock_guard lock(m_mutex);
        m_acceptFromMs = steadyMs() + ms;
    }
    // A backlog of 0 queues one connection; ours fills it.
    if (::listen(m_listen, 0) != 0)
        return false;
    m_queueFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(m_port));
    return m_queueFiller >= 0 && ::connect(m_queueFiller, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

QString RawServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

bool RawServer::sendAll(int socket, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool RawServer::waitUntilReceived(int socket, int ms)
{
    // The send queue holds what the peer has not acknowledged yet.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int unacknowledged = 0;
        if (::ioctl(socket, SIOCOUTQ, &unacknowledged) != 0)
            return false;
        if (unacknowledged == 0)
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool RawServer::waitForRelease(int ms)
{
    std::unique_lock lock(m_mutex);
    return m_released.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void RawServer::acceptLoop()
{
    while (!m_stop) {
        if (steadyMs() < m_acceptFromMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        pollfd pfd{m_listen, POLLIN, 0};
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        int socket = -1;
        {
            // A hold set while the loop polled counts too.
            const std::lock_guard lock(m_mutex);
            if (steadyMs() < m_acceptFromMs)
                continue;
            socket = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (socket < 0)
            continue;
        m_connections.emplace_back([this, socket] {
            QByteArray head;
            char buffer[4096];
            while (!head.contains("\r\n\r\n") && !m_stop) {
                pollfd p{socket, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, n);
            }
            const End end = head.contains("\r\n\r\n") ? m_handler(socket, head) : End::Close;
            if (end == End::Reset) {
                // A zero linger time makes close() send RST instead of FIN.
                linger hard{1, 0};
                ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            } else {
                ::shutdown(socket, SHUT_WR);
            }
            ::close(socket);
        });
    }
}

} // namespace testsupport
