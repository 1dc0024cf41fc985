// The display panel: the engine's view image and board image, the eleven
// counters, the Logic Visibility slider and the log.
//
// The engine hands its images over by copy: draw_view_image (on the engine
// thread) copies the view image into a newest-only slot together with the
// status and counter texts the frame brings, and the GUI thread paints the
// newest image into the panel's back buffer and onto the screen. Paint events
// are served from the back buffer; one the system asks for (and the mouse
// entering the panel) also asks the engine for a new frame.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/gdicmn.h>
#include <wx/panel.h>
#include <wx/region.h>
#include <wx/timer.h>

#include <cstdint>

class wxLog;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

inline constexpr int COUNTERS = 11;
inline constexpr int ID_LOGIC_SLIDER = 77;

class SimPanel : public wxPanel {
 public:
  SimPanel(wxWindow* parent, int x, int y, int width, int height);
  ~SimPanel() override;

  void OnBoardReady(wxCommandEvent& event);
  void OnAskUser(wxCommandEvent& event);
  void OnCountersChanged(wxCommandEvent& event);
  void OnSlider(wxScrollEvent& event);
  // The four cell-filter buttons, ids 119-122.
  void OnFilterButton(wxCommandEvent& event);
  // Paint, and the mouse entering or leaving the panel.
  void OnPaint(wxEvent& event);
  // The mouse on the panel: the mailboxes and the engine's mouse operations
  // (gui/main/input.cpp).
  void OnMouse(wxMouseEvent& event);
  // The panel takes the keyboard focus itself although it has controls that
  // take it: it holds the main frame's focus (SimFrame::SetFocus), and only a
  // window of its own kind makes character events of every key on GTK.
  void SetCanFocus(bool can_focus) override;

  // GUI thread: the newest view image (red, green, blue rows) becomes the
  // back buffer's view at panel position at, and that rectangle is refreshed.
  void show_view(const uint8_t* rgb, int width, int height, const wxPoint& at);
  // GUI thread: a board image (width x width) drawn at panel position at.
  void show_board(const uint8_t* rgb, int width, const wxPoint& at);
  // Forgets the view (a layout change moves it); the engine's next frame
  // paints it again.
  void forget_view();
  // Sets a counter's text, counted as part of the panel's own repaint.
  void set_counter_text(wxStaticText* counter, const wxString& text);

  // The wait of a right press for a second one (gui/main/input.cpp): started
  // for ms milliseconds, or stopped.
  void wait_for_second_press(int ms);
  void stop_waiting_for_second_press();

  // Paint events that raised g_redraw, and own repaints after new images.
  int system_paints() const { return system_paints_; }
  int views_shown() const { return views_shown_; }
  wxRect view_rect() const { return wxRect(view_at_, view_.IsOk() ? view_.GetSize() : wxSize(0, 0)); }

  wxLog* prev_log_target = nullptr;
  wxTextCtrl* log_ctrl = nullptr;

 private:
  void refresh_own(const wxRect& r);

  wxBitmap view_;     // the back buffer: the view image with any board on it
  wxPoint view_at_;   // its place on the panel
  wxRegion own_;      // what the panel invalidated itself since the last paint
  int system_paints_ = 0;
  int views_shown_ = 0;
  wxTimer second_press_timer_;
  wxDECLARE_EVENT_TABLE();
};

extern SimPanel* g_main_panel;
extern wxStaticText* g_counter_labels[COUNTERS];
extern wxStaticText* g_counter_values[COUNTERS];
extern wxSlider* g_logic_slider;
extern wxStaticText* g_slider_caption;
extern wxStaticText* g_log_caption;
// The counter values' text colours, stored 0xBBGGRR.
extern const int g_counter_colours[COUNTERS];

// g_redraw = value.
void set_redraw(int value);

// The latest status texts the engine marked changed (the first three), as
// copied on the engine thread; show_status_texts puts them in the status bar.
struct StatusTexts {
  wxString text[3];
};
StatusTexts latest_status_texts();
