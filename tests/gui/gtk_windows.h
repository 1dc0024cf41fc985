// What a top-level GTK window of the program shows on the screen, read
// through GTK and the X server: its settled geometry, the work area of its
// monitor, its buttons and the icons of its images.
#pragma once

#include <string>
#include <vector>

#include "tests/gui/x11_helpers.h"

typedef struct _GtkWidget GtkWidget;

namespace guitest {

// True once the top-level window is on the screen at its final size: the X
// server has mapped it, and the server's geometry, GDK's size of its window
// and GTK's allocation agree; out is its rectangle on the screen.
bool window_settled(GtkWidget* top, xtest::Rect& out);

// True when inner, not empty, lies whole within outer.
bool rect_within(const xtest::Rect& inner, const xtest::Rect& outer);

// The work area (the screen less the panels) of the monitor the window is on.
xtest::Rect work_area_of(GtkWidget* top);

// The screen rectangles of the buttons in the window, in tree order.
std::vector<xtest::Rect> button_rects(GtkWidget* top);

// The icon names of the images that the window shows (mapped images given
// by name), in tree order.
std::vector<std::string> shown_icons(GtkWidget* top);

// The glyphs the window's shown labels draw beyond their characters (a
// hyphen GTK adds where it breaks a word).
int added_glyphs(GtkWidget* top);

// Notes the width of each top-level window whose title begins with prefix at
// the moment the X server maps it, while the object lives.
class MapWidths {
 public:
  explicit MapWidths(std::string prefix);
  ~MapWidths();
  MapWidths(const MapWidths&) = delete;
  MapWidths& operator=(const MapWidths&) = delete;
  // The widths in the order of the maps.
  const std::vector<int>& widths() const { return widths_; }

 private:
  std::string prefix_;
  std::vector<int> widths_;
  unsigned long hook_ = 0;
  unsigned int signal_ = 0;
  friend struct MapWidthsAccess;
};

}  // namespace guitest
