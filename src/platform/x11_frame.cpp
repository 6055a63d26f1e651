/*
 * Writes X11 window properties by hand so a top-level window gets an empty title and a border-only
 * frame. The QWidget overload checks the platform and the widget's state, then passes the native
 * connection and window id to the xcb overload. That overload interns the atoms it needs, replaces
 * the properties and flushes.
 */
#include "platform/x11_frame.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zr {

namespace {

// Interns an atom, creating it when the server lacks it. A failed reply yields XCB_ATOM_NONE. The
// reply is freed either way; free on a null reply does nothing.
xcb_atom_t frameAtom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

void ShowBareFrame(xcb_connection_t* Connection, std::uint32_t Window) {
    if (!Connection || !Window)
        return;
    // The Motif hints: flags (functions, decorations), functions, decorations, input mode, status.
    constexpr std::uint32_t kHintFunctions = 1, kHintDecorations = 2, kFuncMove = 4, kDecorBorder = 2;
    // Five 32-bit words, in the order listed above; input mode and status stay 0.
    const std::uint32_t hints[5] = {kHintFunctions | kHintDecorations, kFuncMove, kDecorBorder, 0, 0};
    // Without the Motif atom the hints are skipped, but the titles below are still cleared.
    if (const xcb_atom_t motif = frameAtom(Connection, "_MOTIF_WM_HINTS"); motif != XCB_ATOM_NONE)
        xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, motif, motif, 32, 5, hints);
    const xcb_atom_t netName = frameAtom(Connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = frameAtom(Connection, "UTF8_STRING");
    if (netName != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, netName, utf8, 8, 0, "");
    // The legacy WM_NAME is emptied too, for managers that read only that.
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    // Sends the queued requests now, before Qt maps the window.
    xcb_flush(Connection);
}

void ShowBareFrame(QWidget& Widget) {
    // Does nothing off xcb, for a child widget, or before the widget has its native window.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !Widget.isWindow() ||
        !Widget.testAttribute(Qt::WA_WState_Created))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    // winId is the X window id, narrowed to the 32 bits that xcb uses.
    ShowBareFrame(x11->connection(), static_cast<std::uint32_t>(Widget.winId()));
}

} // namespace zr
