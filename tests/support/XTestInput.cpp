/*
 * Holds one xcb connection for tests. The constructor keeps it only when DISPLAY is set, the
 * server answers, XTEST is present and the chosen screen exists; otherwise m_connection stays
 * null, m_skipReason says why, and every query returns an empty value. The queries read a window's
 * root-relative geometry, its _NET_WM_STATE atoms, the focus and screen pixels. click() and
 * keyClick() send synthetic events through fake(), and requestClose() sends a client message to
 * the root. Each reply and error is freed by the Reply alias.
 */
#include "XTestInput.h"

#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace testsupport {

namespace {
// libxcb allocates replies and errors with malloc, so Reply<T> frees them with free when it leaves
// scope.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;
} // namespace

void XTestInput::Disconnect::operator()(xcb_connection_t *connection) const
{
    xcb_disconnect(connection);
}

XTestInput::XTestInput()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        m_skipReason = QStringLiteral("no X display");
        return;
    }
    // xcb_connect sets this from DISPLAY, for example ":0.1" gives 1. The loop below walks to that
    // screen, and rem reaches 0 when the display has fewer screens.
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get())) {
        m_skipReason = QStringLiteral("the X display does not answer");
        return;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection.get(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        m_skipReason = QStringLiteral("the X server has no XTEST extension");
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        m_skipReason = QStringLiteral("the X display has no screen");
        return;
    }
    m_root = it.data->root;
    // The connection is stored only after every check has passed, so isValid() implies both XTEST
    // and a root.
    m_connection = std::move(connection);
}

XTestInput::~XTestInput() = default;

QRect XTestInput::geometry(platform::WindowId window) const
{
    if (!m_connection)
        return {};
    xcb_connection_t *c = m_connection.get();
    Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    // The geometry's x and y are relative to the parent, which may be a manager's frame, so the
    // window's origin is translated into root coordinates instead. Width and height come from the
    // geometry.
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, m_root, 0, 0), nullptr));
    if (!size || !at)
        return {};
    return QRect(at->dst_x, at->dst_y, size->width, size->height);
}

QStringList XTestInput::windowStates(platform::WindowId window) const
{
    if (!m_connection)
        return {};
    xcb_connection_t *c = m_connection.get();
    // 13 is the length of "_NET_WM_STATE". If the atom does not exist, no window can carry a
    // state, so this returns an empty list.
    Reply<xcb_intern_atom_reply_t> state(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 13, "_NET_WM_STATE"), nullptr));
    if (!state || state->atom == XCB_ATOM_NONE)
        return {};
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, state->atom, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!property || property->format != 32)
        return {};
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(property.get()));
    QStringList names;
    // The byte length divided by 4 gives the atom count. Each name costs a round trip, and an atom
    // whose name request fails is skipped.
    for (int i = 0; i < xcb_get_property_value_length(property.get()) / 4; ++i) {
        Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr));
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

platform::WindowId XTestInput::focusWindow() const
{
    if (!m_connection)
        return 0;
    xcb_connection_t *c = m_connection.get();
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // XCB_INPUT_FOCUS_POINTER_ROOT means the focus follows the pointer, so no single window holds
    // it.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    // Up to the child of the root: the top-level window.
    xcb_window_t window = focus->focus;
    // Climbs parents until one sits directly under the root. Under a reparenting manager, that
    // window is the manager's frame.
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        // Focus on the root itself, or a window that vanished while climbing, gives 0.
        if (!tree || window == m_root)
            return 0;
        if (tree->parent == m_root)
            return window;
        window = tree->parent;
    }
}

QImage XTestInput::grab(const QRect &area) const
{
    if (!m_connection || area.isEmpty())
        return {};
    xcb_connection_t *c = m_connection.get();
    const xcb_get_image_cookie_t cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(area.x()), qint16(area.y()),
                                                        quint16(area.width()), quint16(area.height()), ~0u);
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, nullptr));
    // A 24-bit screen hands out 32 bits a pixel, blue first: Qt's RGB32.
    if (!reply || reply->depth != 24
        || xcb_get_image_data_length(reply.get()) < area.width() * area.height() * 4)
        return {};
    // The QImage only wraps the reply's buffer, so copy() detaches it before the reply is freed.
    // For a 10×5 area the check above needs 200 bytes.
    return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32).copy();
}

// A checked request followed by xcb_request_check waits for the server's answer, so events are
// applied in order and a rejected event returns false. pos and the root matter for motion events,
// where they give absolute screen coordinates.
bool XTestInput::fake(quint8 type, quint8 detail, QPoint pos)
{
    xcb_connection_t *c = m_connection.get();
    const xcb_void_cookie_t cookie =
        xcb_test_fake_input_checked(c, type, detail, XCB_CURRENT_TIME, m_root, qint16(pos.x()), qint16(pos.y()), 0);
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

bool XTestInput::click(QPoint pos)
{
    if (!m_connection)
        return false;
    // The && chain short-circuits, so a failed move sends no press and a failed press sends no
    // release.
    const bool done = fake(XCB_MOTION_NOTIFY, 0, pos) && fake(XCB_BUTTON_PRESS, 1) && fake(XCB_BUTTON_RELEASE, 1);
    // A person's click takes a moment; a press and release in the same
    // instant can reach a program as one event batch.
    QThread::msleep(50);
    return done;
}

// Called only after keyClick has checked the connection. The whole keyboard mapping is fetched and
// every column scanned. Index i divided by perCode gives the code: with min_keycode 8 and 7
// keysyms per code, a match at i = 25 gives 8 + 3 = 11. The column is ignored, so the code is
// later pressed with no shift.
quint8 XTestInput::keycode(quint32 keysym) const
{
    xcb_connection_t *c = m_connection.get();
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    for (int i = 0; i < count * perCode; ++i) {
        if (syms[i] == keysym)
            return quint8(setup->min_keycode + i / perCode);
    }
    return 0;
}

bool XTestInput::keyClick(QPoint pos, quint32 keysym, quint32 modifierKeysym)
{
    if (!m_connection)
        return false;
    const quint8 key = keycode(keysym);
    const quint8 modifier = modifierKeysym ? keycode(modifierKeysym) : 0;
    // A key or a requested modifier that has no key code fails before anything is sent.
    if (key == 0 || (modifierKeysym && modifier == 0))
        return false;
    // Without a window manager the keyboard follows the pointer.
    bool done = fake(XCB_MOTION_NOTIFY, 0, pos);
    if (modifier)
        done = done && fake(XCB_KEY_PRESS, modifier);
    done = done && fake(XCB_KEY_PRESS, key) && fake(XCB_KEY_RELEASE, key);
    if (modifier)
        done = fake(XCB_KEY_RELEASE, modifier) && done;
    QThread::msleep(50);
    return done;
}

bool XTestInput::hasFocus(platform::WindowId window) const
{
    // Window 0 never counts as focused.
    if (!m_connection || window == 0)
        return false;
    xcb_connection_t *c = m_connection.get();
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus)
        return false;
    // Walks up from the focus window, so focus in a child of `window` counts. The walk stops at
    // the root or XCB_NONE.
    for (xcb_window_t current = focus->focus; current != XCB_NONE && current != m_root;) {
        if (current == window)
            return true;
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr));
        if (!tree)
            return false;
        current = tree->parent;
    }
    return false;
}

bool XTestInput::requestClose(platform::WindowId window)
{
    if (!m_connection)
        return false;
    xcb_connection_t *c = m_connection.get();
    static const char name[] = "_NET_CLOSE_WINDOW";
    // sizeof name - 1 leaves out the terminator. With only_if_exists 0, the server creates the
    // atom if needed, so the reply carries a real atom.
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr));
    if (!atom)
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom->atom;
    // XCB_CURRENT_TIME stands in for the user-action timestamp.
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a person's action (a pager, a task bar)
    const xcb_void_cookie_t cookie = xcb_send_event_checked(
        c, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, reinterpret_cast<const char *>(&event));
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie));
    return !error;
}

} // namespace testsupport
