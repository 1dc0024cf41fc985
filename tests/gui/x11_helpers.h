// A few lines of Xlib for the GUI tests: find top-level windows by title, ask
// one to close as a window manager's close box does, read its place on the
// screen, and read back the screen's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xtest {

// A round trip to the server on a connection of this process's own: the
// server has handled what it read before.
void sync_server();

// The mapped windows whose title (WM_NAME or _NET_WM_NAME) begins with prefix.
std::vector<unsigned long> find_windows(const std::string& prefix);
std::string window_title(unsigned long window);
// Sends WM_DELETE_WINDOW in a WM_PROTOCOLS message; false when it could not.
bool send_close_request(unsigned long window);
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The window's rectangle in root coordinates.
bool window_rect(unsigned long window, Rect& out);
// The window's place in the stacking order of the root window's children,
// from 0 at the bottom; -1 when it is not one of them.
int stacking_place(unsigned long window);

// A screen capture: red, green, blue bytes, rows top to bottom.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};
// Reads a rectangle of the root window (GTK 3 cannot read the screen back
// through a screen device context).
bool capture_screen(const Rect& r, Capture& out);

// The keyboard's auto-repeat timing as the server has it: the delay before a
// held key's first repeat and between repeats.
struct KeyRepeat {
  int delay_ms = 0;
  int interval_ms = 0;
};
bool key_repeat_timing(KeyRepeat& out);

// The output of a shell command (the tests' own fixed xdotool commands).
std::string shell(const std::string& command);
// The visible windows whose title matches the pattern (xdotool's regular
// expression), by xdotool.
std::vector<unsigned long> xdotool_search(const std::string& pattern);
// Position and size of a window as xdotool reports them.
bool xdotool_geometry(unsigned long id, int& x, int& y, int& w, int& h);

}  // namespace xtest
