#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// A private X server (Xvfb) for tests that need real windows of other programs.
// It picks a free display number itself, sets DISPLAY for this process while it
// runs, and dies with the test even when the test crashes.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // False, with skipReason() set, when no X server could be had here.
    bool start();
    void stop();
    QString display() const { return m_display; } // ":N"
    QString skipReason() const { return m_skipReason; }

    // Makes `process` die when this test process dies.
    static void dieWithTest(QProcess &process);

private:
    QProcess m_xvfb;
    QString m_display;
    QString m_skipReason;
    QByteArray m_savedDisplay;
    bool m_started = false;
};

} // namespace testsupport
