/*
 * Turns the engine's callback codes into work for the GUI. A code enters through
 * gui_callback_text, directly or by its two short forms, and is either acted on there or passed to
 * post_panel_event, which wraps it in a PanelEvent and queues it on the panel. Engine buffers are
 * copied before the event is queued, so its handler does not depend on what the engine writes into
 * them later.
 */
#include "gui/main/notify.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "gui/main/colours.h"
#include "gui/main/handover.h"
#include "gui/main/log.h"
#include "gui/main/sim_panel.h"

// Made in this order at static initialisation.
wxDEFINE_EVENT(EVT_ASK_USER, wxCommandEvent);
wxDEFINE_EVENT(EVT_COUNTERS_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_BOARD_READY, wxCommandEvent);

const long g_ask_styles[ASK_STYLES] = {
    wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION,
    wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_INFORMATION,
    wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION,
    wxOK | wxICON_INFORMATION,
    wxOK | wxICON_ERROR,
};
const char kAskCaption[] = "VOrEl Message...";
int g_dialog_answer = 0;

PanelEvent::PanelEvent(wxEventType type, int value, const wxString& text) : wxCommandEvent(type, 0) {
  SetInt(value);
  SetString(text);
}

// fetch_add returns the count before the addition, so the first copy gets 1 and 0 stays free to
// mean a row not copied.
uint64_t next_counter_copy() {
  static std::atomic<uint64_t> copies{0};
  return copies.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

// The bits of which select the rows; when both are set, values and labels share one copy number.
// strnlen bounds each read to its slot, even where a text fills it without a terminator.
std::shared_ptr<const CounterTexts> copy_counters(int which) {
  auto t = std::make_shared<CounterTexts>();
  t->values = (which & PANEL_VALUES) != 0;
  t->labels = (which & PANEL_LABELS) != 0;
  const uint64_t copy = next_counter_copy();
  if (t->values) t->values_copy = copy;
  if (t->labels) t->labels_copy = copy;
  for (int i = 0; i < PANEL_SLOTS; i++) {
    if (t->values) t->value[i].assign(g_panel_values[i], strnlen(g_panel_values[i], PANEL_TEXT_SIZE));
    if (t->labels) t->label[i].assign(g_panel_labels[i], strnlen(g_panel_labels[i], PANEL_TEXT_SIZE));
  }
  return t;
}

// The board is square with three bytes a pixel: a width of 100 within the limit hands over 30,000
// bytes. A negative width counts as 0.
void copy_board_image() {
  const int w = std::clamp(static_cast<int>(g_board_width), 0, BOARD_CANVAS_MAX);
  board_image_slot().put(g_board_image, static_cast<size_t>(w) * w * 3, w, w);
}

}  // namespace

void post_panel_event(wxWindow* /*window*/, int code, int value, const char* text) {
  SimPanel* panel = g_main_panel;
  if (panel == nullptr) return;
  wxEventType type;
  switch (code) {
    case CB_BOARD_READY:
      type = EVT_BOARD_READY;
      break;
    case CB_COUNTERS_CHANGED:
      type = EVT_COUNTERS_CHANGED;
      break;
    case CB_ASK_USER:
      type = EVT_ASK_USER;
      break;
    default:
      return;
  }
  auto* event = new PanelEvent(type, value, wxString(text != nullptr ? text : "", wxConvISO8859_1));
  if (code == CB_COUNTERS_CHANGED) event->counters = copy_counters(value);
  // The queue takes ownership of the event, so it is not deleted here.
  wxQueueEvent(panel, event);
}

int gui_callback_text(int code, int value, const char* text) {
  switch (code) {
    case CB_BOARD_READY:
      // The image goes into its slot first, so the panel finds this one or a newer one when the
      // event arrives.
      copy_board_image();
      post_panel_event(nullptr, code, value, text);
      break;
    case CB_COUNTERS_CHANGED:
      post_panel_event(nullptr, code, value, text);
      break;
    case CB_CLEAR_LOG:
      clear_log();
      break;
    case CB_APPLY_COLOURS:
      run_on_gui([] { apply_colours(); });
      break;
    default: {
      // CB_SET_TEXT (17) names a control the panel does not have: unknown too.
      char line[64];
      // Two ints of 11 characters each make 37 characters and the terminator, which fits the 64
      // bytes.
      std::snprintf(line, sizeof line, "No callback=%d,%d!\n", code, value);
      log_text(line, 3);
      break;
    }
  }
  return 0;
}

int gui_callback_code(int code) { return gui_callback_text(code, 0, ""); }

void gui_callback(int code, int value) { gui_callback_text(code, value, ""); }
