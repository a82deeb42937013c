#include "XTestInput.h"

#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace testsupport {

namespace {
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
    m_connection = std::move(connection);
}

XTestInput::~XTestInput() = default;

QRect XTestInput::geometry(platform::WindowId window) const
{
    if (!m_connection)
        return {};
    xcb_connection_t *c = m_connection.get();
    Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, m_root, 0, 0), nullptr));
    if (!size || !at)
        return {};
    return QRect(at->dst_x, at->dst_y, size->width, size->height);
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
    return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32).copy();
}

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
    const bool done = fake(XCB_MOTION_NOTIFY, 0, pos) && fake(XCB_BUTTON_PRESS, 1) && fake(XCB_BUTTON_RELEASE, 1);
    // A person's click takes a moment; a press and release in the same
    // instant can reach a program as one event batch.
    QThread::msleep(50);
    return done;
}

bool XTestInput::keyClick(QPoint pos, quint32 keysym)
{
    if (!m_connection)
        return false;
    xcb_connection_t *c = m_connection.get();
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr));
    if (!mapping)
        return false;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perCode = mapping->keysyms_per_keycode;
    quint8 keycode = 0;
    for (int i = 0; i < count * perCode && keycode == 0; ++i) {
        if (syms[i] == keysym)
            keycode = quint8(setup->min_keycode + i / perCode);
    }
    if (keycode == 0)
        return false;
    // Without a window manager the keyboard follows the pointer.
    const bool done = fake(XCB_MOTION_NOTIFY, 0, pos) && fake(XCB_KEY_PRESS, keycode) && fake(XCB_KEY_RELEASE, keycode);
    QThread::msleep(50);
    return done;
}

} // namespace testsupport
