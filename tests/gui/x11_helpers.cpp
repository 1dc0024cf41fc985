/*
 * Asks the X server about windows, their titles and places, the screen's pixels and key repeat,
 * and runs xdotool through a shell as a second way to find and measure windows. Each Xlib helper
 * that callers use opens a connection of its own and closes it on return, so nothing is kept
 * between calls and windows are passed as plain ids. Where the display cannot be opened, the
 * result is empty, false or -1. The title search walks the whole window tree, while the xdotool
 * search parses printed lines.
 */
#include "tests/gui/x11_helpers.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace xtest {
namespace {

struct DisplayCloser {
  void operator()(Display* d) const {
    if (d != nullptr) XCloseDisplay(d);
  }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

DisplayPtr open_display() { return DisplayPtr(XOpenDisplay(nullptr)); }

std::string title_of(Display* d, Window w) {
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so up to 4096 bytes of title are read. A missing, differently
  // typed or empty property falls through to WM_NAME below.
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (!title.empty()) return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// Depth first, a window before its children; every nested call frees the child list it was given.
void walk(Display* d, Window w, const std::function<void(Window)>& visit) {
  visit(w);
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; i++) walk(d, children[i], visit);
  if (children != nullptr) XFree(children);
}

}  // namespace

void sync_server() {
  DisplayPtr d = open_display();
  if (d) XSync(d.get(), False);
}

std::vector<unsigned long> find_windows(const std::string& prefix) {
  std::vector<unsigned long> found;
  DisplayPtr d = open_display();
  if (!d) return found;
  walk(d.get(), DefaultRootWindow(d.get()), [&](Window w) {
    XWindowAttributes a;
    // IsViewable also needs every ancestor mapped, so a mapped window inside a hidden one is left
    // out.
    if (!XGetWindowAttributes(d.get(), w, &a) || a.map_state != IsViewable) return;
    const std::string t = title_of(d.get(), w);
    // A title shorter than the prefix does not match, and untitled windows are skipped even for an
    // empty prefix.
    if (!t.empty() && t.compare(0, prefix.size(), prefix) == 0) found.push_back(w);
  });
  return found;
}

std::string window_title(unsigned long window) {
  DisplayPtr d = open_display();
  return d ? title_of(d.get(), window) : "";
}

bool send_close_request(unsigned long window) {
  DisplayPtr d = open_display();
  if (!d) return false;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window. True means it was
  // sent, not that the window has closed.
  const bool sent = XSendEvent(d.get(), window, False, NoEventMask, &e) != 0;
  XSync(d.get(), False);
  return sent;
}

bool window_rect(unsigned long window, Rect& out) {
  DisplayPtr d = open_display();
  if (!d) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d.get(), window, &a)) return false;
  Window child;
  int x = 0, y = 0;
  // The attributes give x and y relative to the parent, which may be a window manager's frame, so
  // the window's own origin is translated to the root instead.
  XTranslateCoordinates(d.get(), window, DefaultRootWindow(d.get()), 0, 0, &x, &y, &child);
  out = {x, y, a.width, a.height};
  return true;
}

int stacking_place(unsigned long window) {
  DisplayPtr d = open_display();
  if (!d) return -1;
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  // The server lists children bottom to top, so the index is the place. A window reparented into a
  // frame is no direct child and gives -1.
  if (!XQueryTree(d.get(), DefaultRootWindow(d.get()), &root, &parent, &children, &n)) return -1;
  int place = -1;
  for (unsigned int i = 0; i < n; i++)
    if (children[i] == window) place = static_cast<int>(i);
  if (children != nullptr) XFree(children);
  return place;
}

bool capture_screen(const Rect& r, Capture& out) {
  DisplayPtr d = open_display();
  if (!d || r.width <= 0 || r.height <= 0) return false;
  XImage* img = XGetImage(d.get(), DefaultRootWindow(d.get()), r.x, r.y, static_cast<unsigned>(r.width),
                          static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
  if (img == nullptr) return false;
  out.width = r.width;
  out.height = r.height;
  out.rgb.resize(static_cast<size_t>(r.width) * r.height * 3);
  size_t i = 0;
  for (int y = 0; y < r.height; y++) {
    for (int x = 0; x < r.width; x++) {
      const unsigned long p = XGetPixel(img, x, y);
      // Each mask picks a channel and its trailing zeros give the shift: with red mask 0xff0000,
      // pixel 0x336699 gives 0x33.
      out.rgb[i++] = static_cast<uint8_t>((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
      out.rgb[i++] = static_cast<uint8_t>((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
      out.rgb[i++] = static_cast<uint8_t>((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
    }
  }
  XDestroyImage(img);
  return true;
}

bool key_repeat_timing(KeyRepeat& out) {
  DisplayPtr d = open_display();
  if (!d) return false;
  // Asking for no map parts still allocates the description that XkbGetControls needs to fill in.
  XkbDescPtr xkb = XkbGetMap(d.get(), 0, XkbUseCoreKbd);
  if (xkb == nullptr) return false;
  const bool got = XkbGetControls(d.get(), XkbRepeatKeysMask, xkb) == Success && xkb->ctrls != nullptr;
  if (got) {
    out.delay_ms = xkb->ctrls->repeat_delay;
    out.interval_ms = xkb->ctrls->repeat_interval;
  }
  XkbFreeKeyboard(xkb, 0, True);
  return got;
}

// Collects standard output only and drops the exit status, so a failed command shows as empty or
// partial text.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::vector<unsigned long> xdotool_search(const std::string& pattern) {
  std::vector<unsigned long> ids;
  const std::string out = shell("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null");
  size_t at = 0;
  // One decimal id a line: for "12\n34\n" the start moves 0, 3, 6 and stops at the size, giving 12
  // and 34.
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty()) ids.push_back(std::stoul(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ids;
}

bool xdotool_geometry(unsigned long id, int& x, int& y, int& w, int& h) {
  const std::string out = shell("xdotool getwindowgeometry " + std::to_string(id));
  const size_t at = out.find("Position: "), size = out.find("Geometry: ");
  // Both labels must be found and all four numbers read; on false, some of the outputs may already
  // be set.
  return at != std::string::npos && size != std::string::npos &&
         std::sscanf(out.c_str() + at, "Position: %d,%d", &x, &y) == 2 &&
         std::sscanf(out.c_str() + size, "Geometry: %dx%d", &w, &h) == 2;
}

}  // namespace xtest
