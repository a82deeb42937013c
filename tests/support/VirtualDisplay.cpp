#include "VirtualDisplay.h"

#include "TestSupport.h"

#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

void VirtualDisplay::dieWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

bool VirtualDisplay::start()
{
    m_savedDisplay = qgetenv("DISPLAY");
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_skipReason = QStringLiteral("Xvfb is not installed (package xvfb)");
        return false;
    }
    dieWithTest(m_xvfb);
    // -displayfd lets the server pick a free display number and report it when it accepts clients.
    // -noreset: a server resets when its last client leaves, and a client that
    // connects meanwhile (a program a test starts) is turned away.
    m_xvfb.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("800x600x24")});
    if (!m_xvfb.waitForStarted(5000)) {
        m_skipReason = QStringLiteral("Xvfb did not start: ") + m_xvfb.errorString();
        return false;
    }
    QByteArray number;
    waitFor([&] {
        number += m_xvfb.readAllStandardOutput();
        return number.contains('\n') || m_xvfb.state() != QProcess::Running;
    }, 10000);
    number = number.trimmed();
    if (number.isEmpty()) {
        m_skipReason = QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        m_xvfb.kill();
        m_xvfb.waitForFinished();
        return false;
    }
    m_display = u':' + QString::fromLatin1(number);
    qputenv("DISPLAY", m_display.toLatin1());
    m_started = true;
    return true;
}

void VirtualDisplay::stop()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.kill();
        m_xvfb.waitForFinished();
    }
    if (!m_started)
        return;
    m_started = false;
    if (m_savedDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", m_savedDisplay);
}

} // namespace testsupport
