#include "Windows.h"

#include <QHash>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

constexpr quint32 kIconicState = 3; // WM_STATE value, ICCCM 4.1.3.1

// xcb hands out replies allocated with malloc.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

// One short-lived connection per call: the callers poll rarely, and a fresh
// connection never carries stale state from a display that went away.
class Connection
{
public:
    Connection()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        int screenNumber = 0;
        std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screenNumber));
        // xcb_connect never returns null; a failed one must still be disconnected.
        if (xcb_connection_has_error(connection.get()))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
        for (int i = 0; i < screenNumber && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem == 0)
            return;
        root = it.data->root;
        m_connection = std::move(connection);

        const char *names[] = {"_NET_WM_PID",     "_NET_WM_NAME",   "UTF8_STRING",       "WM_PROTOCOLS",
                               "WM_DELETE_WINDOW", "WM_STATE",       "_NET_ACTIVE_WINDOW"};
        xcb_atom_t *targets[] = {&netWmPid,       &netWmName, &utf8String,     &wmProtocols,
                                 &wmDeleteWindow, &wmState,   &netActiveWindow};
        xcb_intern_atom_cookie_t cookies[std::size(names)];
        for (size_t i = 0; i < std::size(names); ++i)
            cookies[i] = xcb_intern_atom(get(), 0, uint16_t(std::strlen(names[i])), names[i]);
        for (size_t i = 0; i < std::size(names); ++i) {
            Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(get(), cookies[i], nullptr));
            *targets[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
    }

    explicit operator bool() const { return m_connection != nullptr; }
    xcb_connection_t *get() const { return m_connection.get(); }

    // Raw bytes of a property, with its format; empty when missing or of another type.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, int *format = nullptr) const
    {
        if (name == XCB_ATOM_NONE)
            return {};
        const xcb_get_property_cookie_t cookie = xcb_get_property(get(), 0, window, name, type, 0, 4096);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(get(), cookie, nullptr));
        if (!reply || reply->type != type)
            return {};
        if (format)
            *format = reply->format;
        const int length = xcb_get_property_value_length(reply.get());
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    }

    quint32 cardinal(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        int format = 0;
        const QByteArray value = property(window, name, type, &format);
        if (format != 32 || value.size() < 4)
            return 0;
        quint32 result = 0;
        std::memcpy(&result, value.constData(), sizeof result);
        return result;
    }

    QList<xcb_window_t> children(xcb_window_t window) const
    {
        Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(get(), xcb_query_tree(get(), window), nullptr));
        if (!reply)
            return {};
        const xcb_window_t *list = xcb_query_tree_children(reply.get());
        return QList<xcb_window_t>(list, list + xcb_query_tree_children_length(reply.get()));
    }

    bool viewable(xcb_window_t window) const
    {
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(get(), xcb_get_window_attributes(get(), window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Minimised by a window manager: unmapped, but as visible as a minimised
    // window counts on Windows.
    bool iconic(xcb_window_t window) const
    {
        return wmState != XCB_ATOM_NONE && cardinal(window, wmState, wmState) == kIconicState;
    }

    // A program's own window carries _NET_WM_PID or, under a window manager, WM_STATE.
    bool isClient(xcb_window_t window) const
    {
        return !property(window, netWmPid, XCB_ATOM_CARDINAL).isEmpty() ||
               !property(window, wmState, wmState).isEmpty();
    }

    // The program's window inside a window manager's frame, or 0.
    xcb_window_t clientIn(xcb_window_t frame, int depth) const
    {
        if (depth == 0)
            return 0;
        const QList<xcb_window_t> list = children(frame);
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (isClient(*it))
                return *it;
            if (const xcb_window_t inner = clientIn(*it, depth - 1))
                return inner;
        }
        return 0;
    }

    WindowInfo describe(xcb_window_t window) const
    {
        WindowInfo info;
        info.id = window;
        info.pid = cardinal(window, netWmPid, XCB_ATOM_CARDINAL);
        info.visible = viewable(window) || iconic(window);
        info.owner = cardinal(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
        QByteArray title = property(window, netWmName, utf8String);
        info.title = title.isEmpty() ? QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING))
                                     : QString::fromUtf8(title);
        return info;
    }

    xcb_window_t root = 0;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;

private:
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
};

QList<WindowInfo> listWindows(const Connection &display, qint64 pid)
{
    QList<WindowInfo> result;
    const QList<xcb_window_t> stack = display.children(display.root); // bottom to top
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        xcb_window_t window = *it;
        if (!display.isClient(window)) {
            if (const xcb_window_t inner = display.clientIn(window, 3))
                window = inner;
        }
        WindowInfo info = display.describe(window);
        if (pid == 0 || info.pid == pid)
            result.append(info);
    }
    return result;
}

// Sends a request that has no reply and reports whether the server accepted it.
bool accepted(xcb_connection_t *connection, xcb_void_cookie_t cookie)
{
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return !error;
}

} // namespace

QList<WindowInfo> topLevelWindows(qint64 pid)
{
    const Connection display;
    if (!display)
        return {};
    return listWindows(display, pid);
}

WindowId enabledPopup(WindowId window)
{
    const Connection display;
    if (!display || window == 0)
        return 0;
    const QList<WindowInfo> all = listWindows(display, 0);
    QHash<WindowId, const WindowInfo *> byId;
    for (const WindowInfo &w : all)
        byId.insert(w.id, &w);
    const WindowInfo *target = byId.value(window);
    const qint64 pid = target ? target->pid : 0;

    // Owned by `window` through a chain of owners. A dialog of the same program
    // whose owner is no visible window counts too: toolkits make a dialog without
    // a parent transient for a hidden group leader, and it blocks the whole program.
    auto ownedByWindow = [&](const WindowInfo &w) {
        const WindowInfo *current = &w;
        for (int hops = 0; hops < 32 && current->owner != 0; ++hops) {
            if (current->owner == window)
                return true;
            const WindowInfo *owner = byId.value(current->owner);
            if (!owner || !owner->visible)
                return pid != 0 && w.pid == pid;
            current = owner;
        }
        return false;
    };
    QList<const WindowInfo *> candidates;
    for (const WindowInfo &w : all)
        if (w.visible && w.id != window && ownedByWindow(w))
            candidates.append(&w);
    // A dialog that has a visible dialog of its own is blocked by it and would
    // ignore a close request, so the innermost one is the target.
    for (const WindowInfo *c : candidates) {
        const bool blocked = std::any_of(candidates.begin(), candidates.end(),
                                         [&](const WindowInfo *other) { return other->owner == c->id; });
        if (!blocked)
            return c->id;
    }
    return 0;
}

bool bringToFront(WindowId window)
{
    const Connection display;
    if (!display || window == 0)
        return false;
    xcb_connection_t *c = display.get();
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    const bool raised = accepted(c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_STACK_MODE, above));
    // A window manager, if there is one, decides on activation; the request is
    // harmless without one.
    if (display.netActiveWindow != XCB_ATOM_NONE) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = display.netActiveWindow;
        event.data.data32[0] = 2; // source: a pager-like tool, not the program itself
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, display.root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    }
    // Fails on a window that is not viewable; the raise still counts.
    accepted(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    return raised;
}

bool closeWindowPolitely(WindowId window)
{
    const Connection display;
    if (!display || window == 0 || display.wmDeleteWindow == XCB_ATOM_NONE)
        return false;
    // A window that does not list WM_DELETE_WINDOW must not be sent it (ICCCM).
    int format = 0;
    const QByteArray protocols = display.property(window, display.wmProtocols, XCB_ATOM_ATOM, &format);
    bool takesDelete = false;
    for (int i = 0; format == 32 && i + 4 <= protocols.size(); i += 4) {
        xcb_atom_t atom = 0;
        std::memcpy(&atom, protocols.constData() + i, sizeof atom);
        takesDelete = takesDelete || atom == display.wmDeleteWindow;
    }
    if (!takesDelete)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = display.wmProtocols;
    event.data.data32[0] = display.wmDeleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_connection_t *c = display.get();
    return accepted(c, xcb_send_event_checked(c, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                              reinterpret_cast<const char *>(&event)));
}

} // namespace platform
