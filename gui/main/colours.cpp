#include "gui/main/colours.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "engine/gui_api.h"
#include "engine/view/palette.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"

wxColour frame_colour() {
  const int bgr = g_frame_colour;
  return wxColour(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

void set_background_colour(const wxColour& colour, int apply) {
  const int red = colour.Red(), green = colour.Green(), blue = colour.Blue();
  g_background = (red << 16 | green << 8 | blue) & 0xfffffc;
  g_background_dark = colour_diff(g_background, 0x080808);
  g_frame_colour = blue << 16 | green << 8 | red;
  if (apply) {
    apply_colours();
    make_palette();
    g_redraw = 1;
  }
}

namespace {
void set_background(wxWindow* w, const wxColour& c, bool repaint) {
  if (w == nullptr) return;
  w->SetBackgroundColour(c);
  if (repaint) w->Refresh();
}
}  // namespace

void apply_colours() {
  const wxColour c = frame_colour();
  SimPanel* panel = g_main_panel;
  SimFrame* frame = g_main_frame;
  // 1. The panel and the frame.
  set_background(panel, c, false);
  set_background(frame, c, false);
  // 2. The menu bar: GTK draws menu bars in the theme's colours, so setting
  // its colours changes nothing on the screen.
  if (frame != nullptr && frame->GetMenuBar() != nullptr) {
    frame->GetMenuBar()->SetBackgroundColour(c);
    frame->GetMenuBar()->Refresh();
  }
  // 3. The status bar's background. Its text keeps its own colour: the status
  // bar here draws its texts itself, so text in the background colour would
  // not show.
  if (frame != nullptr) set_background(frame->GetStatusBar(), c, true);
  if (panel != nullptr) {
    // 4-5. The log and its caption; the slider and its caption.
    set_background(panel->log_ctrl, c, false);
    set_background(g_log_caption, c, true);
    set_background(g_logic_slider, c, true);
    set_background(g_slider_caption, c, false);
    // 6. The toolbar buttons (and the filter buttons).
    set_toolbar_backgrounds(c);
    // 7. The counters.
    for (int i = 0; i < COUNTERS; i++) {
      set_background(g_counter_labels[i], c, false);
      set_background(g_counter_values[i], c, true);
    }
  }
  // 8. Focus and repaint: the frame, then the panel.
  if (frame != nullptr) {
    frame->SetFocus();
    frame->Refresh();
  }
  if (panel != nullptr) {
    panel->SetFocus();
    panel->Refresh();
  }
}
