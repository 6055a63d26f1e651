#pragma once
// Frames that the toolkit's window flags cannot ask for on X11. Qt writes the application's name as the
// title of a window whose title is empty, and asks a window manager for every function (close,
// minimise, maximise) unless one of their buttons is wanted; managers such as openbox put close and
// minimise buttons on any title bar whatever the hints say. A window with no caption and no border
// icons therefore gets its properties written by hand once its native window exists.
#include <cstdint>

class QWidget;
struct xcb_connection_t;

namespace zr {

// The window of `Widget` (top-level, created by now) on the X display asks for a bare frame: an empty
// title, and of the Motif hints the function "move" alone and a border without a title bar (so no
// manager has anywhere to draw a caption or a button). Nothing happens on another platform or for a
// widget without a native window yet; call it from the widget's showEvent, before the window maps.
void ShowBareFrame(QWidget& Widget);

// The same for one X window over a connection of the caller's.
void ShowBareFrame(xcb_connection_t* Connection, std::uint32_t Window);

} // namespace zr
