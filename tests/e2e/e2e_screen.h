#pragma once
// The display as the walks read it: what the screen shows of a window, whether the program has caught
// up with what was sent to it, and which windows are mapped.
#include "e2e/e2e_support.h"

#include <xcb/xcb.h>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <poll.h>

namespace zr::e2e {

// A part of a window, in its own coordinates; the whole window when empty.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};
inline const Area kWholeWindow{};
// The data information list of the wizard's data page.
inline const Area kDataInfoList{24, 104, 415, 201};

// One connection to the display: what the screen shows of a window, and whether the program has
// caught up with what was sent to it.
class Screen {
public:
    Screen() : c_(xcb_connect(currentDisplay().c_str(), nullptr)) {
        if (xcb_connection_has_error(c_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        // A program answers a ping by sending it to the root window, to those who listen for the
        // root window's own structure changes (the redirection is a window manager's alone).
        const std::uint32_t mask[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_change_window_attributes(c_, root_->root, XCB_CW_EVENT_MASK, mask);
        xcb_flush(c_);
    }
    ~Screen() { xcb_disconnect(c_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window (or a part of it) as the operator sees it: read from the screen, so a window lying
    // over it shows in the picture. Empty when the window is not on the screen.
    std::string picture(const std::string& window, Area part = kWholeWindow) {
        std::string bytes;
        if (!root_)
            return bytes;
        const auto w = static_cast<xcb_window_t>(std::stoul(window));
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        auto* place = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_->root, 0, 0), nullptr);
        if (geometry && place) {
            if (part.width == 0)
                part = {0, 0, geometry->width, geometry->height};
            const int left = std::max(0, place->dst_x + part.x);
            const int top = std::max(0, place->dst_y + part.y);
            const int right = std::min<int>(root_->width_in_pixels, place->dst_x + part.x + part.width);
            const int bottom = std::min<int>(root_->height_in_pixels, place->dst_y + part.y + part.height);
            if (right > left && bottom > top) {
                auto* image = xcb_get_image_reply(
                    c_,
                    xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_->root, static_cast<std::int16_t>(left),
                                  static_cast<std::int16_t>(top), static_cast<std::uint16_t>(right - left),
                                  static_cast<std::uint16_t>(bottom - top), ~0u),
                    nullptr);
                if (image)
                    bytes.assign(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                                 static_cast<std::size_t>(xcb_get_image_data_length(image)));
                std::free(image);
            }
        }
        std::free(geometry);
        std::free(place);
        return bytes;
    }

    // Pings the window's program and waits for the answer. The program answers from its event loop
    // after the events sent before the ping, so with the answer it has handled the keys and the
    // exposures before it (a program busy without looking at its events answers late).
    bool answersPing(const std::string& window, std::chrono::milliseconds timeout) {
        return ping(window, timeout).answered;
    }

    // How a ping went: answered, or the window went away unanswered, after `after`; neither within the
    // time-out.
    struct Ping {
        bool answered = false;
        bool gone = false;
        std::chrono::milliseconds after{0};
    };
    // With `untilGone`, waiting for the answer also ends when the window is no longer shown.
    Ping ping(const std::string& window, std::chrono::milliseconds timeout, bool untilGone = false) {
        Ping result;
        if (!root_)
            return result;
        const std::uint32_t stamp = ++stamp_;
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = static_cast<xcb_window_t>(std::stoul(window));
        ev.type = protocols_;
        ev.data.data32[0] = ping_;
        ev.data.data32[1] = stamp;
        ev.data.data32[2] = ev.window;
        xcb_send_event(c_, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c_);
        const auto sent = std::chrono::steady_clock::now();
        const auto end = sent + timeout;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&p, 1, 50);
            bool answered = false;
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    answered = answered || (m->type == protocols_ && m->data.data32[0] == ping_ &&
                                            m->data.data32[1] == stamp);
                }
                std::free(e);
            }
            result.after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
            if (answered) {
                result.answered = true;
                return result;
            }
            if (xcb_connection_has_error(c_))
                return result;
            if (untilGone && !shows(window)) {
                result.gone = true;
                return result;
            }
        }
        return result;
    }

    // The window exists and is mapped on the screen.
    bool shows(const std::string& window) {
        auto* a = xcb_get_window_attributes_reply(
            c_, xcb_get_window_attributes(c_, static_cast<xcb_window_t>(std::stoul(window))), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return viewable;
    }

    // The windows on the screen: the root window's children that are mapped, named or not (a
    // progress window without a caption counts as much as a box).
    std::vector<std::string> viewable() {
        std::vector<std::string> ids;
        if (!root_)
            return ids;
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_->root), nullptr);
        if (!tree)
            return ids;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                ids.push_back(std::to_string(children[i]));
            std::free(a);
        }
        std::free(tree);
        return ids;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                        nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    xcb_connection_t* c_;
    const xcb_screen_t* root_ = nullptr;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    std::uint32_t stamp_ = 0;
};

inline std::string picture(const std::string& window, Area part = kWholeWindow) {
    Screen screen;
    return screen.picture(window, part);
}

// Waits until the window's program answers and the window shows the same picture half a second apart
// (at most a minute; a program that stops answering ends the wait). A blinking text cursor makes two
// pictures take turns: either counts once first seen that long ago, while a third picture starts the
// wait over.
inline void waitUntilStill(const std::string& window) {
    using namespace std::chrono_literals;
    Screen screen;
    std::map<std::size_t, std::chrono::steady_clock::time_point> seen;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        if (!screen.answersPing(window, 10s))
            return;
        const std::string now = screen.picture(window, kWholeWindow);
        if (now.empty()) {
            seen.clear();
        } else {
            const std::size_t hash = std::hash<std::string>{}(now);
            if (!seen.count(hash) && seen.size() == 2)
                seen.clear();
            const auto first = seen.emplace(hash, std::chrono::steady_clock::now()).first;
            if (std::chrono::steady_clock::now() - first->second >= 500ms)
                return;
        }
        QThread::msleep(500);
    }
}

} // namespace zr::e2e
