#include "gui/main/sim_panel.h"

#include <wx/cshelp.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/trace_settings.h"
#include "engine/model/defs.h"
#include "engine/model/path_logic.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/view_control.h"
#include "gui/main/app.h"
#include "gui/main/colours.h"
#include "gui/main/control_fit.h"
#include "gui/main/handover.h"
#include "gui/main/input.h"
#include "gui/main/layout.h"
#include "gui/main/message_box.h"
#include "gui/main/notify.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/toolbar.h"

SimPanel* g_main_panel = nullptr;
wxStaticText* g_counter_labels[COUNTERS] = {};
wxStaticText* g_counter_values[COUNTERS] = {};
wxSlider* g_logic_slider = nullptr;
wxStaticText* g_slider_caption = nullptr;
wxStaticText* g_log_caption = nullptr;
const int g_counter_colours[COUNTERS] = {0xbb5500, 0x40c0, 0, 0xbb5500, 0, 0x40c0, 0x40c0, 0, 0, 0, 0};

namespace {

constexpr char kSliderTip[] = "Logic Visibility, or SHIFT for Color Highlight Intensity";
constexpr char kSliderHelp[] =
    "The slider changes color intensity of logic in the grid from full intensity to invisible. Use the "
    "ShiftKey to change the color intensity of cell highlights.";
constexpr char kPanelHelp[] = "The main display area";

// y of counter i: 35 + 17 i, then 10 more for the first, 70 for the second
// and 80 for the rest.
int counter_y(int i) { return 35 + 17 * i + (i == 0 ? 10 : i == 1 ? 70 : 80); }

wxColour from_bgr(int bgr) { return wxColour(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff); }

wxString latin1(const std::string& s) { return wxString(s.c_str(), wxConvISO8859_1, s.size()); }

std::string text_of(const char* slot, size_t size) { return std::string(slot, strnlen(slot, size)); }

// ---- The texts a frame brings, copied on the engine thread ---------------------------

struct FrameTexts {
  bool status = false;  // show the latest status texts
  CounterTexts counters;
};

std::mutex g_text_mutex;
FrameTexts g_frame_texts;                      // waiting for the GUI thread
std::string g_status_copy[3];                  // the latest status texts

FrameTexts take_frame_texts() {
  std::lock_guard<std::mutex> lock(g_text_mutex);
  FrameTexts t = std::move(g_frame_texts);
  g_frame_texts = FrameTexts{};
  return t;
}

// The copies of the counter rows on the screen (GUI thread).
uint64_t g_labels_shown = 0;
uint64_t g_values_shown = 0;

// The rows of the copy that are newer than those shown: a copy that the GUI
// thread takes after a newer one (an event queued before a frame and handled
// after it, or the other way round) changes nothing.
void show_counters(SimPanel* panel, const CounterTexts& t) {
  if (t.values && t.values_copy > g_values_shown) {
    g_values_shown = t.values_copy;
    for (int i = 0; i < COUNTERS; i++) panel->set_counter_text(g_counter_values[i], latin1(t.value[i]));
  }
  if (t.labels && t.labels_copy > g_labels_shown) {
    g_labels_shown = t.labels_copy;
    for (int i = 0; i < COUNTERS; i++) panel->set_counter_text(g_counter_labels[i], latin1(t.label[i]));
  }
}

// The view image's half on the GUI thread: the newest image and the texts
// that came with the frames since the last one.
void paint_view() {
  static platform::ImageSlot::Image image;
  const bool have = view_image_slot().take(image);
  const FrameTexts t = take_frame_texts();
  SimPanel* panel = g_main_panel;
  if (panel == nullptr) return;
  if (have) panel->show_view(image.pixels.data(), image.width, image.height, wxPoint(g_display_x, g_display_y));
  if (t.status && !g_menu_open) {
    show_status_texts();
  }
  show_counters(panel, t.counters);
}

// The board image last handed over; drawn again by a board event that finds
// no newer one.
platform::ImageSlot::Image g_board_copy;

}  // namespace

StatusTexts latest_status_texts() {
  StatusTexts s;
  std::lock_guard<std::mutex> lock(g_text_mutex);
  for (int j = 0; j < 3; j++) s.text[j] = latin1(g_status_copy[j]);
  return s;
}

void set_redraw(int value) { g_redraw = value; }

// ---- draw_view_image: the engine thread's half -----------------------------------------------

void draw_view_image() {
  // The texts first, then the image: the paint that takes the image takes
  // them too.
  if (!g_cover_progress_shown) {
    std::lock_guard<std::mutex> lock(g_text_mutex);
    if (g_panel_dirty & PANEL_STATUS) {
      for (int j = 0; j < 3; j++) g_status_copy[j] = text_of(g_status_texts[j], STATUS_TEXT_SIZE);
      // While a menu is open the bar shows the menu help: the new texts wait
      // for the menu to close.
      if (!g_menu_open) g_frame_texts.status = true;
      g_panel_dirty &= ~PANEL_STATUS;
    }
    // The compact layout hides the counters: their bits stay set.
    if (!(g_defs.settings & PREF_COMPACT)) {
      CounterTexts& c = g_frame_texts.counters;
      if (g_panel_dirty & PANEL_LABELS) {
        for (int i = 0; i < PANEL_SLOTS; i++) c.label[i] = text_of(g_panel_labels[i], PANEL_TEXT_SIZE);
        c.labels = true;
        c.labels_copy = next_counter_copy();
        g_panel_dirty &= ~PANEL_LABELS;
      }
      if (g_panel_dirty & PANEL_VALUES) {
        for (int i = 0; i < PANEL_SLOTS; i++) c.value[i] = text_of(g_panel_values[i], PANEL_TEXT_SIZE);
        c.values = true;
        c.values_copy = next_counter_copy();
        g_panel_dirty &= ~PANEL_VALUES;
      }
    }
  }
  hand_over_image(view_image_slot(), g_view_image, sizeof g_view_image, VIEW_IMAGE_W, VIEW_IMAGE_H, paint_view);
}

// ---- SimPanel ------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(SimPanel, wxPanel)
  EVT_COMMAND(wxID_ANY, EVT_BOARD_READY, SimPanel::OnBoardReady)
  EVT_COMMAND(wxID_ANY, EVT_ASK_USER, SimPanel::OnAskUser)
  EVT_COMMAND(wxID_ANY, EVT_COUNTERS_CHANGED, SimPanel::OnCountersChanged)
  EVT_BUTTON(ID_FILTER_FIRST, SimPanel::OnFilterButton)
  EVT_BUTTON(ID_FILTER_FIRST + 1, SimPanel::OnFilterButton)
  EVT_BUTTON(ID_FILTER_FIRST + 2, SimPanel::OnFilterButton)
  EVT_BUTTON(ID_FILTER_FIRST + 3, SimPanel::OnFilterButton)
  EVT_COMMAND_SCROLL_TOP(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_BOTTOM(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_LINEUP(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_LINEDOWN(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_PAGEUP(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_PAGEDOWN(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_THUMBTRACK(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_THUMBRELEASE(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  EVT_COMMAND_SCROLL_CHANGED(ID_LOGIC_SLIDER, SimPanel::OnSlider)
  // The mouse: entering and leaving go to OnMouse first, which passes the
  // entering on to OnPaint and keeps the leaving.
  EVT_ENTER_WINDOW(SimPanel::OnMouse)
  EVT_LEAVE_WINDOW(SimPanel::OnMouse)
  EVT_RIGHT_DCLICK(SimPanel::OnMouse)
  EVT_LEFT_DCLICK(SimPanel::OnMouse)
  EVT_RIGHT_DOWN(SimPanel::OnMouse)
  EVT_LEFT_DOWN(SimPanel::OnMouse)
  EVT_RIGHT_UP(SimPanel::OnMouse)
  EVT_LEFT_UP(SimPanel::OnMouse)
  EVT_MOTION(SimPanel::OnMouse)
  wx__DECLARE_EVT0(wxEVT_ENTER_WINDOW, wxEventHandler(SimPanel::OnPaint))
  wx__DECLARE_EVT0(wxEVT_LEAVE_WINDOW, wxEventHandler(SimPanel::OnPaint))
  wx__DECLARE_EVT0(wxEVT_PAINT, wxEventHandler(SimPanel::OnPaint))
wxEND_EVENT_TABLE()

namespace {

// GTK keeps the first visible line of a text view that is made shorter, and
// scrolls to new text only while the view shows its end: after a smaller
// layout the log would show older lines from then on. At every new height
// that GTK gives the log, its end comes into view again.
void on_log_allocated(GtkWidget* view, GdkRectangle* allocation, gpointer data) {
  static const char kHeight[] = "vorel-log-height";
  const int before = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), kHeight));
  if (allocation->height == before) return;
  g_object_set_data(G_OBJECT(view), kHeight, GINT_TO_POINTER(allocation->height));
  auto* log = static_cast<wxTextCtrl*>(data);
  log->ShowPosition(log->GetLastPosition());
}

void keep_end_in_view(wxTextCtrl* log) {
  GtkWidget* view = GTK_IS_BIN(log->m_widget) ? gtk_bin_get_child(GTK_BIN(log->m_widget)) : nullptr;
  if (view != nullptr) g_signal_connect_after(view, "size-allocate", G_CALLBACK(on_log_allocated), log);
}

}  // namespace

SimPanel::SimPanel(wxWindow* parent, int x, int y, int width, int height)
    : wxPanel(parent, wxID_ANY, wxPoint(x, y), wxSize(width, height), wxTAB_TRAVERSAL | wxNO_BORDER) {
  SetFont(g_panel_font);
  for (int i = 0; i < COUNTERS; i++) {
    const int cy = counter_y(i);
    g_counter_labels[i] =
        new wxStaticText(this, wxID_ANY, ".", wxPoint(10, cy), wxSize(70, 13), wxST_NO_AUTORESIZE);
    g_counter_values[i] =
        new wxStaticText(this, wxID_ANY, "0", wxPoint(95, cy), wxSize(50, 13), wxST_NO_AUTORESIZE);
    g_counter_values[i]->SetForegroundColour(from_bgr(g_counter_colours[i]));
  }
  g_logic_slider = new wxSlider(this, ID_LOGIC_SLIDER, 50, 0, 100, wxPoint(10, 70), wxSize(135, 23), wxSL_HORIZONTAL);
  // GTK's slider needs more than 23 pixels: taller, it keeps its lower edge
  // on the caption below it.
  const int slider_height = std::max(23, g_logic_slider->GetBestSize().y);
  g_logic_slider->SetSize(10, 70 + 23 - slider_height, 135, slider_height);
  g_logic_slider->SetBackgroundColour(frame_colour());
  g_logic_slider->SetToolTip(kSliderTip);
  g_logic_slider->SetHelpText(kSliderHelp);
  g_logic_slider->Hide();
  g_slider_caption =
      new wxStaticText(this, wxID_ANY, "Logic Visibility", wxPoint(40, 93), wxSize(-1, 13), wxST_NO_AUTORESIZE);
  g_slider_caption->SetBackgroundColour(frame_colour());
  g_log_caption =
      new wxStaticText(this, wxID_ANY, "What's going on:", wxPoint(5, 300), wxSize(-1, 13), wxST_NO_AUTORESIZE);
  g_log_caption->SetForegroundColour(wxColour(0, 0, 255));
  log_ctrl = new wxTextCtrl(this, wxID_ANY, "Begin Log....\n", wxPoint(2, 320), wxSize(156, 338),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH);
  // What the library logs by itself lands in the log too.
  prev_log_target = wxLog::SetActiveTarget(new wxLogTextCtrl(log_ctrl));
  log_ctrl->SetBackgroundColour(frame_colour());
  keep_end_in_view(log_ctrl);
  SetHelpText(kPanelHelp);
  second_press_timer_.SetOwner(this);
  Bind(wxEVT_TIMER, [](wxTimerEvent&) { right_press_time_up(); }, second_press_timer_.GetId());
}

void SimPanel::wait_for_second_press(int ms) { second_press_timer_.StartOnce(ms); }

void SimPanel::stop_waiting_for_second_press() { second_press_timer_.Stop(); }

SimPanel::~SimPanel() {
  delete wxLog::SetActiveTarget(prev_log_target);
  if (g_main_panel == this) g_main_panel = nullptr;
  for (auto& c : g_counter_labels) c = nullptr;
  for (auto& c : g_counter_values) c = nullptr;
  g_logic_slider = nullptr;
  g_slider_caption = nullptr;
  g_log_caption = nullptr;
}

void SimPanel::refresh_own(const wxRect& r) {
  if (r.IsEmpty()) return;
  own_.Union(r);
  RefreshRect(r, false);
}

void SimPanel::show_view(const uint8_t* rgb, int width, int height, const wxPoint& at) {
  wxImage image(width, height, const_cast<unsigned char*>(rgb), true);
  const wxRect before = view_rect();
  view_ = wxBitmap(image, 24);
  view_at_ = at;
  views_shown_++;
  const wxRect now = view_rect();
  if (before != now && !before.IsEmpty()) refresh_own(before);
  refresh_own(now);
}

void SimPanel::show_board(const uint8_t* rgb, int width, const wxPoint& at) {
  if (width <= 0) return;
  if (!view_.IsOk()) {
    // No view yet: a back buffer of the panel's colour takes the board.
    view_ = wxBitmap(VIEW_IMAGE_W, VIEW_IMAGE_H, 24);
    view_at_ = wxPoint(g_display_x, g_display_y);
    wxMemoryDC dc(view_);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
  }
  wxImage image(width, width, const_cast<unsigned char*>(rgb), true);
  {
    wxMemoryDC dc(view_);
    dc.DrawBitmap(wxBitmap(image, 24), at - view_at_, false);
  }
  refresh_own(wxRect(at, wxSize(width, width)).Intersect(view_rect()));
}

void SimPanel::forget_view() {
  const wxRect r = view_rect();
  view_ = wxBitmap();
  if (!r.IsEmpty()) refresh_own(r);
}

void SimPanel::set_counter_text(wxStaticText* counter, const wxString& text) {
  if (counter == nullptr || counter->GetLabel() == text) return;
  // The label repaints its part of the panel: that is the panel's own repaint.
  if (counter->IsShown()) own_.Union(counter->GetRect());
  counter->SetLabel(text);
  // The designed width is the least: a longer text widens the counter into
  // the space before its right neighbour (the values' column, the view).
  const wxSize need = ControlFit::text_need(counter);
  const wxSize have = counter->GetSize();
  if (need.x > have.x || need.y > have.y) {
    counter->SetSize(wxSize(std::max(need.x, have.x), std::max(need.y, have.y)));
    if (counter->IsShown()) own_.Union(counter->GetRect());
  }
}

void SimPanel::OnPaint(wxEvent& event) {
  note_route(Route::kPanelPaint);
  if (event.GetEventType() != wxEVT_PAINT) {
    // The mouse entering (or leaving) the panel.
    g_redraw = 1;
    event.Skip();
    return;
  }
  wxPaintDC dc(this);
  if (view_.IsOk()) dc.DrawBitmap(view_, view_at_, false);
  // A paint the system asks for (the panel uncovered, shown or resized) also
  // asks the engine for a frame; the panel's own refresh after a new image
  // does not, or every frame would ask for the next.
  wxRegion outside = GetUpdateRegion();
  outside.Subtract(own_);
  own_.Clear();
  if (!outside.IsEmpty()) {
    g_redraw = 1;
    system_paints_++;
  }
}

void SimPanel::OnBoardReady(wxCommandEvent& /*event*/) {
  note_route(Route::kPanelBoardReady);
  board_image_slot().take(g_board_copy);
  const BoardCorner at = board_origin();
  if (!g_board_copy.pixels.empty()) show_board(g_board_copy.pixels.data(), g_board_copy.width, wxPoint(at.x, at.y));
  // The engine may write the board image again.
  g_board_pending.store(0, std::memory_order_release);
}

void SimPanel::OnCountersChanged(wxCommandEvent& event) {
  note_route(Route::kPanelCountersChanged);
  auto* panel_event = dynamic_cast<PanelEvent*>(&event);
  if (panel_event == nullptr || panel_event->counters == nullptr) return;
  show_counters(this, *panel_event->counters);
}

void SimPanel::OnAskUser(wxCommandEvent& event) {
  note_route(Route::kPanelAskUser);
  const int index = event.GetInt();
  // An index outside the table asks with OK only.
  const long style = g_ask_styles[index >= 0 && index < ASK_STYLES ? index : ASK_STYLE_FALLBACK];
  const int answer = message_box(this, event.GetString(), kAskCaption, style | wxSTAY_ON_TOP);
  g_dialog_answer = answer == wxID_OK || answer == wxID_YES ? 1 : 2;
}

void SimPanel::OnSlider(wxScrollEvent& event) {
  note_route(Route::kPanelSlider);
  if (event.GetId() != ID_LOGIC_SLIDER || g_logic_slider == nullptr) return;
  const int value = g_logic_slider->GetValue();
  if (g_modifiers & MOD_SHIFT) {
    g_shade_level = value + 130;
    make_palette();
  } else {
    // While a trace display is shown the value is the traced logic's
    // intensity, else the opacity of the drawn logic. The engine thread
    // writes the trace kind; read it as one word.
    const float fraction = static_cast<float>(value) / 100.0f;
    if (g_trace_kind == 1)
      g_logic_intensity = fraction;
    else
      g_opacity = fraction;
  }
  g_redraw = 1;
}
