#include "gui/main/colours.h"

#include <utility>

#include <wx/colordlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "engine/gui_api.h"
#include "engine/view/palette.h"
#include "gui/main/menu_bar.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"

wxColour colour_from_bgr(int bgr) { return wxColour(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff); }

wxColour frame_colour() { return colour_from_bgr(g_frame_colour); }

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

// ---- The colour dialogs -------------------------------------------------------------------

const char kFrameColourTitle[] = "Set Frame Background Color";
const char kBoardColourTitle[] = "Set Board/Cube Base Color";
const char kShadowColourTitle[] = "Set Shadow Color";

namespace {
ColourDialogHook g_colour_dialog_hook;
}  // namespace

void set_colour_dialog_hook(ColourDialogHook hook) { g_colour_dialog_hook = std::move(hook); }

bool ask_colour(wxWindow* parent, wxColourData& data, const char* title, wxColour& chosen) {
  if (g_colour_dialog_hook) {
    const int answer = g_colour_dialog_hook({title != nullptr ? title : "", &data}, chosen);
    if (answer != 0) return answer == wxID_OK && chosen.IsOk();
  }
  wxColourDialog dialog(parent, &data);
  if (title != nullptr) dialog.SetTitle(wxString::FromUTF8(title));
  if (dialog.ShowModal() != wxID_OK) return false;
  chosen = dialog.GetColourData().GetColour();
  return chosen.IsOk();
}

void SimFrame::OnColour(wxCommandEvent& event) {
  if (route_stops(Route::kFrameColour)) return;
  const int id = event.GetId();
  // 1. The full chooser, no colour proposed, the custom colours 16 greys.
  wxColourData data;
  data.SetChooseFull(true);
  for (int i = 0; i < 16; i++) data.SetCustomColour(i, wxColour(16 * i, 16 * i, 16 * i));
  // 2. The dialog, titled by the command.
  const char* title = id == ID_FRAME_COLOUR    ? kFrameColourTitle
                      : id == ID_BOARD_COLOUR  ? kBoardColourTitle
                      : id == ID_SHADOW_COLOUR ? kShadowColourTitle
                                               : nullptr;
  wxColour chosen;
  // 4. Cancel changes nothing.
  if (!ask_colour(this, data, title, chosen)) return;
  // 3. The colour.
  const int red = chosen.Red(), green = chosen.Green(), blue = chosen.Blue();
  switch (id) {
    case ID_FRAME_COLOUR:
      set_background_colour(chosen, 1);
      break;
    case ID_BOARD_COLOUR:
      g_board_colour = red << 16 | green << 8 | blue;
      make_palette();
      g_redraw = 1;
      break;
    case ID_SHADOW_COLOUR: {
      // A grey: the mean of the three channels in each; the next frame takes it.
      const int mean = (red + green + blue) / 3;
      g_shadow_colour = mean * 0x010101;
      break;
    }
    default:
      break;
  }
}
