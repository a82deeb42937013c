// Runs a test in a PID namespace of its own, with its own /proc and /tmp: the
// test then sees, finds and stops only the processes it started itself, not
// those of another test run or of a person's session on the same machine, and
// the per-user lock files the programs fall back to in /tmp are its own too.
//
//   pidns <test program> [arguments...]
//
// Where no namespace can be made (not root, no user namespaces), the test runs
// as it is; it then sees the whole machine and skips what needs its own view.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
volatile pid_t child = 0;

void forward(int sig)
{
    if (child > 0)
        ::kill(child, sig);
}

int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

void forwardTerminationSignals()
{
    struct sigaction action {};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        ::sigaction(sig, &action, nullptr);
}

// Waits for `pid`, reaping every other child on the way: as the namespace's
// first process this one inherits whatever the test's programs leave behind.
int waitReaping(pid_t pid)
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::wait(&status);
        if (ended == pid)
            return exitCodeOf(status);
        if (ended < 0 && errno != EINTR)
            return 1;
    }
}

[[noreturn]] void runTest(char **argv)
{
    ::execv(argv[0], argv);
    std::fprintf(stderr, "pidns: cannot start %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: pidns <program> [arguments...]\n");
        return 2;
    }
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        std::fprintf(stderr, "pidns: no PID namespace of its own (%s); the test sees every process\n", std::strerror(errno));
        runTest(argv + 1);
    }

    forwardTerminationSignals();
    child = ::fork();
    if (child < 0) {
        std::perror("pidns: fork");
        return 1;
    }
    if (child == 0) {
        // The namespace's first process: it goes when the runner goes, and
        // every process of the namespace with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        child = 0;
        // A /proc of this namespace, seen by nobody outside it.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            std::fprintf(stderr, "pidns: cannot mount a /proc of its own (%s)\n", std::strerror(errno));
        else if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
            std::fprintf(stderr, "pidns: cannot mount a /tmp of its own (%s)\n", std::strerror(errno));
        child = ::fork();
        if (child < 0) {
            std::perror("pidns: fork");
            return 1;
        }
        if (child == 0)
            runTest(argv + 1);
        return waitReaping(child);
    }
    return waitReaping(child);
}
