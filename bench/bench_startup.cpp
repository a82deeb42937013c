// Start-up of the update checker: its whole "nothing newer" run, from process
// start until nimbrel.exe has ended (two fetches, then the hand-over to the
// launcher run copy), over HTTP and over HTTPS, against the yardstick
// minimalbox: a minimal Qt Widgets program that makes the same two fetches
// with the same trust settings and ends. Both run in one session, alternating,
// offscreen, against local servers that answer at once; the HTTP and HTTPS
// runs alternate round by round, so a slower spell of the machine falls on
// both. Medians of wall time and CPU time (user + system of the child) and the
// median peak resident size are compared.
#include <tests/support/TestCa.h>
#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int Rounds = 21;

struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMiB = 0;
    int exitCode = -1;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs `program` with `args` in `folder` and waits for it alone (not for what
// it started): wall time, its own CPU time and peak memory.
Run runOnce(const QString &program, const QStringList &args, const QString &folder, const QProcessEnvironment &env)
{
    std::vector<QByteArray> argStore{QFile::encodeName(program)};
    for (const QString &a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStore;
    for (const QString &e : env.toStringList())
        envStore.push_back(e.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(folder);
    // Its output would only mix into the table.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    Run run;
    const double start = nowMs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
        if (devNull >= 0)
            ::dup2(devNull, STDOUT_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (devNull >= 0)
        ::close(devNull);
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wallMs = nowMs() - start;
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMiB = 0;
};

Figures medians(const std::vector<Run> &runs)
{
    std::vector<double> wall, cpu, peak;
    for (const Run &r : runs) {
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
        peak.push_back(r.peakMiB);
    }
    return {median(wall), median(cpu), median(peak)};
}

void benchRow(const char *name, const QString &figure, double goal, double ratio)
{
    std::printf("BENCH %s | %s | goal <=%.2f | ratio %.2f | %s\n", name, qPrintable(figure), goal, ratio,
                ratio <= goal ? "met" : "MISSED");
}

// One protocol: a product installation of version 9.0 whose server publishes
// 9.0 as well, with a flag version that makes nothing mandatory.
class Scenario
{
public:
    Scenario(const QString &binDir, testsupport::TestServer &server)
        : m_binDir(binDir)
        , m_server(server)
    {
    }

    bool prepare(QString &error)
    {
        if (!m_inst.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = m_server.url(QStringLiteral("/"));
        const QByteArray published = "[version]\r\nname=Pellion 2\r\nver=9.0\r\ntarget_exe=Pellion2.exe\r\ninstaller_exe=Setup\r\nrootpath="
            + root.toUtf8() + "\r\nexepath=p/\r\n";
        m_server.serve("/p/version.ini", published);
        m_server.serve("/dif/product/FLAG_VERSION_FILE", "9.0\r\n");
        m_inst.writeVersionIni(QStringLiteral("version.ini"),
                               {QStringLiteral("name=Pellion 2"), QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe"),
                                QStringLiteral("installer_exe=Setup"), QStringLiteral("rootpath=") + root, QStringLiteral("exepath=p/")});
        m_inst.installFake(m_inst.binDir() + QStringLiteral("Pellion2.exe"));
        m_inst.installFake(m_inst.appDir() + QStringLiteral("zorvik_verup.exe"));
        for (const QString &program : {QStringLiteral("nimbrel.exe"), QStringLiteral("halvern.exe")}) {
            if (!QFile::copy(m_binDir + program, m_inst.appDir() + program)) {
                error = QStringLiteral("cannot copy ") + m_binDir + program;
                return false;
            }
        }
        m_urls = QStringList{m_server.url(QStringLiteral("/p/version.ini")), m_server.url(QStringLiteral("/dif/product/FLAG_VERSION_FILE"))};

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_inst.root());
        m_env.insert(QStringLiteral("FAKEPROG_LOG"), m_inst.log());
        // A good run shows no box; one recorded here is a fault of the set-up.
        m_env.insert(QStringLiteral("NIMBREL_BOX_RECORD"), m_inst.root() + QStringLiteral("boxes.txt"));
        m_env.remove(QStringLiteral("NIMBREL_CA_FILE"));
        m_env.remove(QStringLiteral("NIMBREL_START_RECORD"));
        return true;
    }

    void trust(const QString &caFile) { m_env.insert(QStringLiteral("NIMBREL_CA_FILE"), caFile); }

    // One run of each, checked: the update checker hands over to the
    // launcher, logs nothing and shows no box; the yardstick fetches both.
    bool check(QString &error)
    {
        QProcessEnvironment env = m_env;
        const QString starts = m_inst.root() + QStringLiteral("starts.txt");
        env.insert(QStringLiteral("NIMBREL_START_RECORD"), starts);
        const int requestsBefore = m_server.requestCount(QStringLiteral("/p/version.ini"));
        const Run checker = runOnce(m_inst.appDir() + QStringLiteral("nimbrel.exe"), {}, m_inst.appDir(), env);
        m_inst.waitUntilNothingRuns();
        const QString log = m_inst.appDir() + QStringLiteral("nimbrel_errorlog.txt");
        if (checker.exitCode != 0 || QFileInfo::exists(log) || QFileInfo::exists(m_inst.root() + QStringLiteral("boxes.txt"))
            || m_server.requestCount(QStringLiteral("/p/version.ini")) != requestsBefore + 1
            || !testsupport::readFile(starts).startsWith(QFile::encodeName(m_inst.appDir() + QStringLiteral("halvern_org.exe")))) {
            error = QStringLiteral("the update checker's run was not a clean \"nothing newer\" run: exit %1, log:\n%2\nboxes:\n%3\nstarts:\n%4")
                        .arg(checker.exitCode)
                        .arg(QString::fromUtf8(testsupport::readFile(log)),
                             QString::fromUtf8(testsupport::readFile(m_inst.root() + QStringLiteral("boxes.txt"))),
                             QString::fromUtf8(testsupport::readFile(starts)));
            return false;
        }
        const Run yardstick = runOnce(m_binDir + QStringLiteral("minimalbox"), m_urls, m_inst.appDir(), m_env);
        if (yardstick.exitCode != 0) {
            error = QStringLiteral("minimalbox failed (exit %1)").arg(yardstick.exitCode);
            return false;
        }
        return true;
    }

    // One run of each; which goes first alternates with `round`.
    void measure(int round, std::vector<Run> &checker, std::vector<Run> &yardstick)
    {
        if (round % 2)
            yardstick.push_back(runOnce(m_binDir + QStringLiteral("minimalbox"), m_urls, m_inst.appDir(), m_env));
        checker.push_back(runOnce(m_inst.appDir() + QStringLiteral("nimbrel.exe"), {}, m_inst.appDir(), m_env));
        // The launcher run copy and what it starts end before the next run.
        m_inst.waitUntilNothingRuns();
        if (round % 2 == 0)
            yardstick.push_back(runOnce(m_binDir + QStringLiteral("minimalbox"), m_urls, m_inst.appDir(), m_env));
    }

private:
    QString m_binDir;
    testsupport::TestServer &m_server;
    testsupport::Installation m_inst;
    QStringList m_urls;
    QProcessEnvironment m_env;
};

void printFigures(const char *what, const Figures &checker, const Figures &yardstick)
{
    std::printf("  %-6s update checker  wall %7.1f ms  cpu %7.1f ms  peak %6.1f MiB\n", what, checker.wallMs, checker.cpuMs,
                checker.peakMiB);
    std::printf("  %-6s minimalbox      wall %7.1f ms  cpu %7.1f ms  peak %6.1f MiB\n", what, yardstick.wallMs, yardstick.cpuMs,
                yardstick.peakMiB);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The built programs lie beside this one; the test helpers in tests/bin.
    const QString binDir = QCoreApplication::applicationDirPath() + u'/';
    qputenv("NIMBREL_BIN_DIR", QFile::encodeName(QCoreApplication::applicationDirPath()));
    qputenv("NIMBREL_TEST_BIN_DIR", QFile::encodeName(QDir::cleanPath(binDir + QStringLiteral("../tests/bin"))));
    for (const QString &needed : {binDir + QStringLiteral("nimbrel.exe"), binDir + QStringLiteral("halvern.exe"),
                                  binDir + QStringLiteral("minimalbox"), testsupport::fakeProgramPath()}) {
        if (!QFileInfo(needed).isExecutable()) {
            std::fprintf(stderr, "bench_startup: %s is missing (cmake --build --preset default --target bench_startup)\n",
                         qPrintable(QDir::cleanPath(needed)));
            return 1;
        }
    }

    QTemporaryDir caDir;
    testsupport::TestCa ca(caDir.path());
    testsupport::TestServer http;
    testsupport::TestServer https(ca);
    // cpp-httplib writes an answer's head and body apart; over TLS they leave
    // as two small segments, and Nagle's rule holds the body back until the
    // client acknowledges the head, which it delays by about 40 ms. A real
    // server answers at once, so these send without waiting.
    http.server().set_tcp_nodelay(true);
    https.server().set_tcp_nodelay(true);
    if (!ca.isValid() || !http.start() || !https.start()) {
        std::fprintf(stderr, "bench_startup: set-up failed: %s%s%s\n", qPrintable(ca.error()), qPrintable(http.error()),
                     qPrintable(https.error()));
        return 1;
    }
    Scenario plain(binDir, http);
    Scenario secure(binDir, https);
    QString error;
    const bool ready = plain.prepare(error) && secure.prepare(error);
    secure.trust(ca.caFile());
    if (!ready || !plain.check(error) || !secure.check(error)) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(error));
        return 1;
    }

    std::vector<Run> httpChecker, httpYardstick, httpsChecker, httpsYardstick;
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2) {
            secure.measure(round, httpsChecker, httpsYardstick);
            plain.measure(round, httpChecker, httpYardstick);
        } else {
            plain.measure(round, httpChecker, httpYardstick);
            secure.measure(round, httpsChecker, httpsYardstick);
        }
    }
    const Figures hc = medians(httpChecker), hy = medians(httpYardstick);
    const Figures sc = medians(httpsChecker), sy = medians(httpsYardstick);

    std::printf("whole \"nothing newer\" run until nimbrel.exe ends, against minimalbox (same two fetches), medians of %d\n", Rounds);
    printFigures("HTTP", hc, hy);
    printFigures("HTTPS", sc, sy);
    benchRow("startup HTTPS wall", QStringLiteral("%1 ms vs %2 ms").arg(sc.wallMs, 0, 'f', 1).arg(sy.wallMs, 0, 'f', 1), 1.20,
             sc.wallMs / sy.wallMs);
    benchRow("startup HTTP wall", QStringLiteral("%1 ms vs %2 ms").arg(hc.wallMs, 0, 'f', 1).arg(hy.wallMs, 0, 'f', 1), 1.15,
             hc.wallMs / hy.wallMs);
    benchRow("startup HTTP CPU", QStringLiteral("%1 ms vs %2 ms").arg(hc.cpuMs, 0, 'f', 1).arg(hy.cpuMs, 0, 'f', 1), 1.15,
             hc.cpuMs / hy.cpuMs);
    benchRow("startup peak memory", QStringLiteral("%1 MiB vs %2 MiB").arg(sc.peakMiB, 0, 'f', 1).arg(sy.peakMiB, 0, 'f', 1), 1.10,
             sc.peakMiB / sy.peakMiB);
    return 0;
}
