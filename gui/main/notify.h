// The engine's notifications to the display panel, and the three event types
// of the program's own that carry them: EVT_ASK_USER, EVT_COUNTERS_CHANGED and
// EVT_BOARD_READY, command events with id 0 whose int carries the callback's
// value and whose string carries its text.
//
// Whatever the panel shows later of an engine buffer is copied at the call,
// on the calling thread: the board image into the board's newest-only slot,
// the counter texts into the event.
#pragma once

#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/view/path_display.h"

wxDECLARE_EVENT(EVT_ASK_USER, wxCommandEvent);
wxDECLARE_EVENT(EVT_COUNTERS_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(EVT_BOARD_READY, wxCommandEvent);

// Copies of the engine's counter texts, taken when the change was announced
// or a frame brought them. Each copy of a row carries its number in the one
// sequence of next_counter_copy (0: the row was not copied).
struct CounterTexts {
  bool labels = false;
  bool values = false;
  uint64_t labels_copy = 0;
  uint64_t values_copy = 0;
  std::string label[PANEL_SLOTS];
  std::string value[PANEL_SLOTS];
};

// The number of the next copy of the counter texts, taken where the copy is
// (the engine's thread, or a thread that holds the model). The texts come to
// the panel by two routes, the counters event and the frame's texts, which
// the GUI thread does not take in the order they were copied: the panel shows
// a row only from a copy newer than the one it shows.
uint64_t next_counter_copy();

// The command event with the counter texts riding along.
class PanelEvent : public wxCommandEvent {
 public:
  PanelEvent(wxEventType type, int value, const wxString& text);
  wxEvent* Clone() const override { return new PanelEvent(*this); }
  std::shared_ptr<const CounterTexts> counters;
};

// The callback dispatcher; always 0. 102 and 104 go to the panel as events,
// 16 empties the log, 14 applies the colours (both on the GUI thread); every
// other code is logged as "No callback=%d,%d!\n" in red.
int gui_callback_text(int code, int value, const char* text);
int gui_callback_code(int code);
// gui_callback(code, value) is declared in engine/gui_api.h.

// Queues the event of code 102, 104 or 106 on the display panel (from any
// thread); other codes, and any code before the panel exists, do nothing. The
// window is not used.
void post_panel_event(wxWindow* window, int code, int value, const char* text);

// Message-box styles of SimPanel::OnAskUser, by the event's int.
inline constexpr int ASK_STYLES = 5;
extern const long g_ask_styles[ASK_STYLES];
inline constexpr int ASK_STYLE_FALLBACK = 3;  // OK, for an index outside the table
extern const char kAskCaption[];
// The last answer: 1 OK or Yes, 2 anything else.
extern int g_dialog_answer;
