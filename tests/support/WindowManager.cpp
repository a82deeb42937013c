/*
 * Starts openbox as a child process on the X display and waits until it has taken the display
 * over. start() checks that openbox is installed, that DISPLAY is set and that the temporary
 * folder m_home exists. It then points HOME and the XDG folders into m_home and starts openbox.
 * Next it polls managerAnnounced(), which opens a fresh connection on each call, until the root
 * carries the check property or the process ends. Each failure sets m_skipReason and returns
 * false, and the destructor kills a still-running openbox and waits for it.
 */
#include "WindowManager.h"

#include "TestSupport.h"
#include "VirtualDisplay.h"

#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace testsupport {

namespace {

// Whether a window manager has announced itself on the display (EWMH: the
// root's _NET_SUPPORTING_WM_CHECK names its window). A manager sets it after
// it has taken the display over.
bool managerAnnounced()
{
    // xcb_connect returns a connection object even when it fails, so the error check below
    // decides. The unique_ptr disconnects on every return path.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const auto disconnect = [](xcb_connection_t *connection) { xcb_disconnect(connection); };
    const std::unique_ptr<xcb_connection_t, decltype(disconnect)> owner(c, disconnect);
    if (xcb_connection_has_error(c))
        return false;
    const char *name = "_NET_SUPPORTING_WM_CHECK";
    // With only_if_exists set, an atom no client has created comes back as XCB_ATOM_NONE. No
    // manager can then have set the property, so this returns false without creating the atom.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t check = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false;
    // Only the first screen's root is examined.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t *property =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // The value must be exactly one 32-bit window (4 bytes) and not XCB_NONE. A missing property,
    // or one of another type, has a value length of 0.
    const bool announced = property && xcb_get_property_value_length(property) == 4
                           && *static_cast<const xcb_window_t *>(xcb_get_property_value(property)) != XCB_NONE;
    std::free(property);
    return announced;
}

} // namespace

WindowManager::~WindowManager()
{
    // The process is killed rather than waited on, so destruction does not hang on a manager that
    // keeps running.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool WindowManager::start()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_skipReason = QStringLiteral("no window manager: openbox is not installed (package openbox)");
        return false;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        m_skipReason = QStringLiteral("no X display for the window manager");
        return false;
    }
    if (!m_home.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder for the window manager: ") + m_home.errorString();
        return false;
    }
    // The distribution's settings (/etc/xdg), none of a person's; its cache
    // and data go to the temporary folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    m_process.setProcessEnvironment(env);
    // Merged channels let the readAll() below put openbox's error output into the skip reason.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    VirtualDisplay::dieWithTest(m_process);
    m_process.start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(10000)) {
        m_skipReason = QStringLiteral("openbox did not start: ") + m_process.errorString();
        return false;
    }
    // The predicate also stops when openbox exits, so a crashed manager does not cost the full 30
    // s. The second state check separates that case from a real announcement.
    if (!waitFor([this] { return managerAnnounced() || m_process.state() == QProcess::NotRunning; }, 30000)
        || m_process.state() == QProcess::NotRunning) {
        m_skipReason = QStringLiteral("openbox did not take the display over: ") + QString::fromLocal8Bit(m_process.readAll());
        return false;
    }
    return true;
}

} // namespace testsupport
