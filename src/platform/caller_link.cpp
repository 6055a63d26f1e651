/*
 * Carries the wizard's messages to the caller's X11 window over one lazily opened XCB connection
 * held in Impl, and reads that window's framed geometry and the titles of top-level windows. Each
 * public method forwards to Impl, whose connect() tries the display only on the first call that
 * needs it; a failed attempt is not retried, so later calls return quietly. Messages are format-32
 * client events whose atom name is interned on every send, and queries go through reply(), which
 * drops X errors and frees replies with std::free. callerLink() prefers a link registered through
 * Service, else one process-wide X11CallerLink, which TopLevelWindowExists always uses.
 */
#include "platform/caller_link.h"

#include "platform/service.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace zr {

struct X11CallerLink::Impl {
    // Null until a connection succeeds; the destructor closes it, so Impl owns it.
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    // Set by the first connect() whether or not it succeeds, so a missing or refused display is
    // looked up only once.
    bool tried = false;

    ~Impl() {
        if (conn)
            xcb_disconnect(conn);
    }

    bool connect() {
        if (!tried) {
            tried = true;
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display)
                return false;
            int screenNo = 0;
            // xcb_connect returns a connection object even on failure, which is why the error
            // check follows and disconnect still runs on it.
            conn = xcb_connect(display, &screenNo);
            if (xcb_connection_has_error(conn)) {
                xcb_disconnect(conn);
                conn = nullptr;
                return false;
            }
            xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
            // Steps to the default screen xcb_connect reported, e.g. DISPLAY ":0.1" gives screenNo
            // 1 and one step; if the setup lists fewer screens, root stays 0 and only the calls
            // that need the root give up.
            for (int i = 0; i < screenNo && it.rem; ++i)
                xcb_screen_next(&it);
            root = it.rem ? it.data->root : 0;
        }
        return conn != nullptr;
    }

    xcb_atom_t atom(const char* name) {
        // only_if_exists is 0, so an unknown name is created on the server; XCB_ATOM_NONE comes
        // back only when the request fails.
        auto cookie = xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(conn, cookie, nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // Sends the message and waits for the server to take it, so that nothing is lost when the process
    // ends right afterwards; an error (the window has gone) is dropped.
    void send(xcb_window_t destination, std::uint32_t mask, xcb_window_t window, const char* type,
              std::int32_t l0 = 0, std::int32_t l1 = 0, std::int32_t l2 = 0) {
        if (!connect() || window == 0)
            return;
        xcb_client_message_event_t ev;
        // Zeroing leaves the unused data words and the sequence at zero, so only the words set
        // below carry anything.
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = window;
        ev.type = atom(type);
        ev.data.data32[0] = static_cast<std::uint32_t>(l0);
        ev.data.data32[1] = static_cast<std::uint32_t>(l1);
        ev.data.data32[2] = static_cast<std::uint32_t>(l2);
        // With propagate 0 and an empty mask the server delivers the event to the client that
        // created the destination window; activate() instead uses the root and the redirect mask
        // so the window manager receives it.
        auto cookie = xcb_send_event_checked(conn, 0, destination, mask, reinterpret_cast<const char*>(&ev));
        std::free(xcb_request_check(conn, cookie));
    }

    // The reply of a request, or nullptr on an error (a window that has gone); the error is dropped.
    template <typename Reply, typename Cookie, typename Fetch>
    std::unique_ptr<Reply, decltype(&std::free)> reply(Fetch fetch, Cookie cookie) {
        xcb_generic_error_t* error = nullptr;
        // fetch is an xcb_*_reply function; the reply leaves with std::free as its deleter, so the
        // early returns in callers release it.
        Reply* r = fetch(conn, cookie, &error);
        std::free(error);
        return {r, &std::free};
    }

    std::optional<CallerGeometry> geometry(xcb_window_t window) {
        if (!connect() || window == 0)
            return std::nullopt;
        const auto attributes = reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply, xcb_get_window_attributes(conn, window));
        // An unmapped or hidden window has no place to open over, so nothing is returned.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::nullopt;
        // A window manager reparents a window into its frame: the frame is the child of the root above it.
        xcb_window_t top = window;
        // Climbs parents until the window whose parent is the root; 32 steps cap the climb, after
        // which the last window reached is measured.
        for (int depth = 0; depth < 32; ++depth) {
            const auto tree = reply<xcb_query_tree_reply_t>(xcb_query_tree_reply, xcb_query_tree(conn, top));
            if (!tree)
                return std::nullopt;
            if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
                break;
            top = tree->parent;
        }
        const auto size = reply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply, xcb_get_geometry(conn, top));
        if (!size)
            return std::nullopt;
        // Translates the frame's own origin into root coordinates, which get_geometry's x and y,
        // relative to the parent, would not give.
        const auto origin = reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates_reply, xcb_translate_coordinates(conn, top, size->root, 0, 0));
        if (!origin)
            return std::nullopt;
        // The translation gives the inside of the border; the frame's place includes it.
        const int border = size->border_width;
        // For a frame with border 2 whose inside starts at (100, 50) and measures 640x480, the
        // result is (98, 48, 644, 484).
        return CallerGeometry{origin->dst_x - border, origin->dst_y - border, size->width + 2 * border,
                              size->height + 2 * border};
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        const auto r = reply<xcb_get_property_reply_t>(
            xcb_get_property_reply, xcb_get_property(conn, 0, window, name, type, 0, 1024));
        if (!r || r->format != 8)
            return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
    }

    bool titled(xcb_window_t window, const std::string& title, xcb_atom_t netName, xcb_atom_t utf8) {
        // _NET_WM_NAME is tried first when its atom exists; an exact match in either property is
        // enough.
        return (netName != XCB_ATOM_NONE && property(window, netName, utf8) == title) ||
               property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title;
    }

    bool topLevelWindowExists(const std::string& title) {
        if (!connect() || root == 0)
            return false;
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        const auto tree = reply<xcb_query_tree_reply_t>(xcb_query_tree_reply, xcb_query_tree(conn, root));
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // Looks only two levels down, the root's children and their children, which covers a bare
        // top-level window and a client inside one frame.
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (titled(children[i], title, netName, utf8))
                return true;
            // Under a window manager the named client sits inside its frame.
            const auto inner = reply<xcb_query_tree_reply_t>(xcb_query_tree_reply, xcb_query_tree(conn, children[i]));
            if (!inner)
                continue;
            const xcb_window_t* clients = xcb_query_tree_children(inner.get());
            for (int j = 0; j < xcb_query_tree_children_length(inner.get()); ++j)
                if (titled(clients[j], title, netName, utf8))
                    return true;
        }
        return false;
    }
};

X11CallerLink::X11CallerLink() : impl_(std::make_unique<Impl>()) {}
X11CallerLink::~X11CallerLink() = default;

// The caller's own window is both destination and subject, with an empty mask, so the message
// reaches the client that created it.
void X11CallerLink::disable(CallerWindow window) { impl_->send(window, 0, window, CallerDisableAtom); }

void X11CallerLink::enable(CallerWindow window) { impl_->send(window, 0, window, CallerEnableAtom); }

void X11CallerLink::activate(CallerWindow window) {
    // Without a root there is nowhere to address the request, so nothing is sent.
    if (!impl_->connect() || impl_->root == 0)
        return;
    // Source 2: a request on the user's behalf, which window managers honour without focus stealing rules.
    impl_->send(impl_->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, window,
                "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME, 0);
}

void X11CallerLink::postResult(CallerWindow window, std::int32_t message, std::int32_t param, std::int32_t result) {
    impl_->send(window, 0, window, CallerResultAtom, message, param, result);
}

std::optional<CallerGeometry> X11CallerLink::geometry(CallerWindow window) { return impl_->geometry(window); }

bool X11CallerLink::topLevelWindowExists(const std::string& title) { return impl_->topLevelWindowExists(title); }

namespace {
X11CallerLink& processLink() {
    // Created on first use and destroyed at exit, which closes any connection it opened.
    static X11CallerLink x11;
    return x11;
}
} // namespace

CallerLink& callerLink() {
    if (CallerLink* link = Service<CallerLink>::find())
        return *link;
    return processLink();
}

// Goes straight to the process link, passing over any link registered through Service, because
// topLevelWindowExists is not part of CallerLink.
bool TopLevelWindowExists(const std::string& Title) { return processLink().topLevelWindowExists(Title); }

} // namespace zr
