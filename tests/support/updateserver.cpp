// A local update server for the demo: serves the files of one folder over HTTP
// on 127.0.0.1, on a free port, until it is stopped.
//
//   updateserver FOLDER [LOG]
//
// Prints "port N" on standard output once it listens. Each request it answers
// appends one line to LOG, before the answer is sent: method, path and status
// ("GET /p/version.ini 200").
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void appendLine(const std::string &file, const std::string &line)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FOLDER [LOG]\n", argv[0]);
        return 2;
    }
    // SIGTERM and SIGINT are taken by sigwait below, in every thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    if (!server.set_mount_point("/", argv[1])) {
        std::fprintf(stderr, "%s: no such folder\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        const std::string log = argv[2];
        // Logged before the answer goes out (a logger runs after): the client
        // cannot act on an answer, and log what it does, ahead of its request.
        server.set_post_routing_handler([log](const httplib::Request &request, httplib::Response &response) {
            appendLine(log, request.method + ' ' + request.path + ' ' + std::to_string(response.status) + '\n');
        });
    }
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port < 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::thread listener([&server] { server.listen_after_bind(); });
    std::printf("port %d\n", port);
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    listener.join();
    return 0;
}
