// Runs a program in a PID namespace of its own, with its own /proc and /tmp:
// the program then sees, finds and stops only the processes it started
// itself, not those of another test run or of a person's session on the same
// machine, and the per-user lock files the programs fall back to in /tmp are
// its own too.
//
//   pidns [--keep <folder>]... [--wait-all] <program> [arguments...]
//
// Folders the program works in stay visible even where they lie under /tmp:
// its working folder, its own folder, $TMPDIR and each --keep folder are
// mounted back into the private /tmp at their own paths. Everything else of
// the machine's /tmp stays hidden. /tmp itself is never kept.
//
// The namespace ends when the program ends, and every process in it with it;
// with --wait-all it ends when the last of its processes has ended (a program
// that hands over to others), and the exit code is still the program's.
//
// Where no namespace can be made (not root, no user namespaces), the program
// runs as it is; it then sees the whole machine and skips what needs its own view.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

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
// first process this one inherits whatever the program leaves behind. With
// `all`, goes on until no child is left.
int waitReaping(pid_t pid, bool all)
{
    int code = 1;
    for (;;) {
        int status = 0;
        const pid_t ended = ::wait(&status);
        if (ended == pid) {
            code = exitCodeOf(status);
            if (!all)
                return code;
        }
        if (ended < 0 && errno != EINTR)
            return code;
    }
}

[[noreturn]] void runProgram(char **argv)
{
    ::execv(argv[0], argv);
    std::fprintf(stderr, "pidns: cannot start %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

std::string realPath(const char *path)
{
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

bool isUnder(const std::string &path, const std::string &folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// A folder under /tmp to mount back into the private one: its path, and a
// handle opened while the machine's /tmp is still in sight.
struct Kept {
    std::string path;
    int fd = -1;
};

// The folders under /tmp among `folders`, outermost only (a folder inside a
// kept one comes with it), each opened.
std::vector<Kept> openKept(std::vector<std::string> folders)
{
    std::vector<std::string> paths;
    for (const std::string &folder : folders) {
        const std::string path = realPath(folder.c_str());
        if (isUnder(path, "/tmp"))
            paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Kept> kept;
    for (const std::string &path : paths) {
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const Kept &outer) { return path == outer.path || isUnder(path, outer.path); }))
            continue;
        const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            std::fprintf(stderr, "pidns: cannot keep %s: %s\n", path.c_str(), std::strerror(errno));
        else
            kept.push_back({path, fd});
    }
    return kept;
}

// Makes `path` and the folders above it, in the private /tmp.
void makeFolders(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

// A /tmp of the namespace's own, with the kept folders mounted back.
void mountPrivateTmp(const std::vector<Kept> &kept)
{
    if (::mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        std::fprintf(stderr, "pidns: cannot mount a /tmp of its own (%s)\n", std::strerror(errno));
        return;
    }
    for (const Kept &folder : kept) {
        makeFolders(folder.path);
        const std::string source = "/proc/self/fd/" + std::to_string(folder.fd);
        if (::mount(source.c_str(), folder.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            std::fprintf(stderr, "pidns: cannot keep %s: %s\n", folder.path.c_str(), std::strerror(errno));
        ::close(folder.fd);
    }
}
} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> keep;
    bool waitAll = false;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--keep") == 0 && first + 1 < argc)
            keep.push_back(argv[++first]);
        else if (std::strcmp(argv[first], "--wait-all") == 0)
            waitAll = true;
        else
            break;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: pidns [--keep <folder>]... [--wait-all] <program> [arguments...]\n");
        return 2;
    }
    char **program = argv + first;

    const std::string workingFolder = realPath(".");
    if (!workingFolder.empty())
        keep.push_back(workingFolder);
    const std::string programPath = realPath(program[0]);
    if (!programPath.empty())
        keep.push_back(programPath.substr(0, programPath.rfind('/')));
    if (const char *tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir)
        keep.push_back(tmpdir);

    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) {
        std::fprintf(stderr, "pidns: no PID namespace of its own (%s); the program sees every process\n", std::strerror(errno));
        runProgram(program);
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
        const std::vector<Kept> kept = openKept(keep);
        // A /proc of this namespace, seen by nobody outside it.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            std::fprintf(stderr, "pidns: cannot mount a /proc of its own (%s)\n", std::strerror(errno));
        else
            mountPrivateTmp(kept);
        // Back into the working folder by its path: the one left behind lies
        // under the machine's /tmp, out of sight now.
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0)
            std::fprintf(stderr, "pidns: cannot enter %s: %s\n", workingFolder.c_str(), std::strerror(errno));
        child = ::fork();
        if (child < 0) {
            std::perror("pidns: fork");
            return 1;
        }
        if (child == 0)
            runProgram(program);
        return waitReaping(child, waitAll);
    }
    return waitReaping(child, false);
}
