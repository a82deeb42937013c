// Start-up of the update checker: time from process start to its first
// question, in a run against a local update server with recorded boxes,
// against the minimal Qt Widgets program minimalbox, which starts and records
// one box the same way. Both in one run, alternating; the best times are
// compared (the least disturbed by other work on the machine), medians shown.
#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Rounds = 21;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from starting `program` until it has recorded its first box;
// the program is then stopped. A negative value: no box within 30 s.
double timeToFirstBox(const QString &program, const QString &folder, const QProcessEnvironment &env, const QString &record)
{
    QFile::remove(record);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    double ms = -1;
    while (timer.elapsed() < 30000) {
        if (QFileInfo(record).size() > 0) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        QThread::usleep(500);
    }
    process.kill();
    process.waitForFinished();
    return ms;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString checker = testsupport::binDir() + QStringLiteral("nimbrel.exe");
    const QString minimal = QCoreApplication::applicationDirPath() + QStringLiteral("/minimalbox");
    if (!QFile::exists(checker) || !QFile::exists(minimal)) {
        std::fprintf(stderr, "build nimbrel and minimalbox first\n");
        return 1;
    }

    testsupport::TestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(server.error()));
        return 1;
    }
    // A product 9.0 installation; the server publishes 9.1, not mandatory.
    testsupport::Installation inst;
    const QString root = server.url(QStringLiteral("/"));
    inst.writeVersionIni(QStringLiteral("version.ini"), {QStringLiteral("name=Pellion 2"), QStringLiteral("ver=9.0"),
                                                         QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup"),
                                                         QStringLiteral("rootpath=") + root, QStringLiteral("exepath=p/")});
    server.serve("/p/version.ini", "[version]\r\nname=Pellion 2\r\nver=9.1\r\ntarget_exe=Pellion2.exe\r\ninstaller_exe=Setup\r\nrootpath="
                                       + root.toUtf8() + "\r\nexepath=p/\r\n");
    server.serve("/dif/product/FLAG_VERSION_FILE", "9.0\r\n");
    inst.installFake(inst.binDir() + QStringLiteral("Pellion2.exe"));
    QFile::copy(checker, inst.appDir() + QStringLiteral("nimbrel.exe"));
    QFile::copy(minimal, inst.appDir() + QStringLiteral("minimalbox"));

    const QString record = inst.root() + QStringLiteral("boxes.txt");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), inst.root());
    env.insert(QStringLiteral("NIMBREL_BOX_RECORD"), record);
    // No: nothing is downloaded or started once the question is asked.
    env.insert(QStringLiteral("NIMBREL_BOX_ANSWERS"), QStringLiteral("7"));

    std::vector<double> checkerTimes;
    std::vector<double> minimalTimes;
    for (int round = 0; round < Rounds; ++round) {
        const double c = timeToFirstBox(inst.appDir() + QStringLiteral("nimbrel.exe"), inst.appDir(), env, record);
        const double m = timeToFirstBox(inst.appDir() + QStringLiteral("minimalbox"), inst.appDir(), env, record);
        if (c < 0 || m < 0) {
            std::fprintf(stderr, "no box recorded (round %d)\n", round);
            return 1;
        }
        checkerTimes.push_back(c);
        minimalTimes.push_back(m);
    }
    const double c = *std::min_element(checkerTimes.begin(), checkerTimes.end());
    const double m = *std::min_element(minimalTimes.begin(), minimalTimes.end());
    std::printf("process start to first question, %d runs each (offscreen, recorded boxes)\n", Rounds);
    std::printf("                                                  best     median\n");
    std::printf("  minimal Qt Widgets program, one box:           %7.1f ms %7.1f ms\n", m, median(minimalTimes));
    std::printf("  update checker, two fetches then the question: %7.1f ms %7.1f ms\n", c, median(checkerTimes));
    std::printf("  ratio update checker / minimal (best): %.2f (goal <= 1.50)\n", c / m);
    return 0;
}
