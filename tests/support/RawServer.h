#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// A TCP server on 127.0.0.1 that hands each connection, after the request
// head, to a handler writing raw bytes: for answers an HTTP library will not
// send (a body cut short, a reset connection, a server that stops talking).
class RawServer
{
public:
    enum class End { Close, Reset };
    using Handler = std::function<End(int socket, const QByteArray &requestHead)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer &) = delete;
    RawServer &operator=(const RawServer &) = delete;

    bool isListening() const { return m_listen >= 0; }
    int port() const { return m_port; }
    QString url(const QString &path) const;

    // Makes connecting slow: for `ms` nothing is accepted and the queue of
    // waiting connections is kept full, so a client's connection attempt is
    // dropped and only its retry, a second or more later, gets through.
    // Call before the client connects.
    bool holdConnections(int ms);

    static bool sendAll(int socket, const QByteArray &bytes);
    // Waits until the client's side holds everything sent on `socket` (it has
    // acknowledged it): a reset then cannot take any of it away.
    static bool waitUntilReceived(int socket, int ms = 30000);
    // For stalling handlers: waits until the server is being destroyed or `ms` passed.
    bool waitForRelease(int ms);

private:
    void acceptLoop();

    Handler m_handler;
    int m_listen = -1;
    int m_port = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<std::int64_t> m_acceptFromMs{0}; // steady clock, in ms
    int m_queueFiller = -1;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread m_acceptThread;
    std::vector<std::thread> m_connections;
};

} // namespace testsupport
