#include "gui/main/sim_frame.h"

#include <unistd.h>

#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "gui/main/colours.h"
#include "gui/main/engine_control.h"
#include "gui/main/handover.h"
#include "gui/main/help.h"
#include "gui/main/input.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/message_box.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/routing.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "platform/engine_thread.h"

SimFrame* g_main_frame = nullptr;
wxStatusBar* g_status_bar = nullptr;
PuzzleCombo* g_puzzle_combo = nullptr;
int g_exit_confirmed = 0;

const char kPuzzleListHelp[] =
    "The puzzle file list contains a list of puzzles in the currently opened puzzle file. The currently opened "
    "puzzle file cna be changed in the Puzzle File Explorer window.";

const char kGridShownSmaller[] =
    "Grid shown at %d pixels: the %d-pixel grid chosen does not fit the screen; grid images are saved at %d pixels\n";

const char kAboutCaption[] = "About Vorel Cube";
const char kExitCaption[] = "Exit Vorel...";
const char kCloseBoxQuestion[] = "\nAbandon Changes?             \n";
const char kPreferencesCaption[] = "Preferences Not Saved";
const char kExitItemQuestion[] = "\nAbandon Changes?            \n";

namespace {

// Caption, system menu, minimize and maximize boxes, all keys to the frame, and
// no resize border. A Linux window manager gives the frame its close box only
// when the style asks for it.
constexpr long kFrameStyle =
    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxWANTS_CHARS | wxCLOSE_BOX;

constexpr int kPanelTop = 28;    // the panel's y where the top row is that low
constexpr int kListY = 5;
constexpr int kLogX = 2;
constexpr int kLogY = 320;
constexpr int kLogBelowFrame = 430;  // the log's height is the frame height less this
// The least height of the panel on a screen too small for the mode: the
// counters, the slider and a few lines of the log.
constexpr int kLeastPanelHeight = kLogY + 60;

// Set once a close is past its question: a second close request, such as
// the engine's own, is then ignored.
bool g_close_under_way = false;

void (*g_tool_window_closers[TOOL_WINDOW_CLOSERS])() = {};

void (*g_leave_hook)() = nullptr;

bool g_preferences_settled = false;

// The engine did not stop in time: the preferences are written and the
// process ends without running static destructors under the live thread.
[[noreturn]] void leave_while_engine_runs() {
  save_preferences_at_close(g_main_frame);
  if (g_leave_hook != nullptr) g_leave_hook();
  std::fflush(nullptr);
  platform::abandon_engine_thread();
  _exit(0);
}

}  // namespace

wxBEGIN_EVENT_TABLE(SimFrame, wxFrame)
  EVT_MENU(ID_ABOUT, SimFrame::OnAbout)
  EVT_MENU(ID_EXIT, SimFrame::OnExit)
  EVT_MENU(ID_COMPACT_LAYOUT, SimFrame::OnCompactLayout)
  EVT_MENU(ID_FRAME_COLOUR, SimFrame::OnColour)
  EVT_MENU(ID_BOARD_COLOUR, SimFrame::OnColour)
  EVT_MENU(ID_SHADOW_COLOUR, SimFrame::OnColour)
  EVT_MENU(ID_MENU_CONTEXT_HELP, SimFrame::OnContextHelp)
  EVT_MENU_RANGE(ID_HELP_CONTENTS, ID_HELP_SUDOKU, SimFrame::OnHelp)
  // The command table's menu ids and buttons (gui/main/commands.cpp).
  EVT_MENU(17, SimFrame::OnCommand)
  EVT_MENU_RANGE(23, 25, SimFrame::OnCommand)
  EVT_MENU_RANGE(28, 30, SimFrame::OnCommand)
  EVT_MENU_RANGE(33, 34, SimFrame::OnCommand)
  EVT_MENU_RANGE(48, 49, SimFrame::OnCommand)
  EVT_MENU_RANGE(52, 56, SimFrame::OnCommand)
  EVT_MENU(67, SimFrame::OnCommand)
  EVT_MENU_RANGE(85, 86, SimFrame::OnCommand)
  EVT_MENU_RANGE(89, 90, SimFrame::OnCommand)
  EVT_MENU_RANGE(93, 95, SimFrame::OnCommand)
  EVT_MENU(101, SimFrame::OnCommand)
  EVT_MENU(124, SimFrame::OnCommand)
  EVT_MENU(129, SimFrame::OnCommand)
  EVT_MENU_RANGE(148, 159, SimFrame::OnCommand)
  EVT_MENU_RANGE(168, 171, SimFrame::OnCommand)
  EVT_MENU_RANGE(180, 184, SimFrame::OnCommand)
  EVT_MENU(190, SimFrame::OnCommand)
  EVT_MENU_RANGE(226, 227, SimFrame::OnCommand)
  EVT_MENU(230, SimFrame::OnCommand)
  EVT_MENU_RANGE(234, 238, SimFrame::OnCommand)
  EVT_MENU_RANGE(241, 242, SimFrame::OnCommand)
  EVT_BUTTON(66, SimFrame::OnCommand)
  EVT_BUTTON(67, SimFrame::OnCommand)
  EVT_BUTTON(240, SimFrame::OnCommand)
  EVT_BUTTON(241, SimFrame::OnCommand)
  EVT_BUTTON(242, SimFrame::OnCommand)
  // The settings table's menu ids and buttons (gui/main/settings.cpp).
  EVT_MENU(11, SimFrame::OnSetting)
  EVT_MENU_RANGE(31, 32, SimFrame::OnSetting)
  EVT_MENU_RANGE(39, 42, SimFrame::OnSetting)
  EVT_MENU_RANGE(45, 46, SimFrame::OnSetting)
  EVT_MENU_RANGE(59, 62, SimFrame::OnSetting)
  EVT_MENU_RANGE(78, 82, SimFrame::OnSetting)
  EVT_MENU(84, SimFrame::OnSetting)
  EVT_MENU_RANGE(87, 88, SimFrame::OnSetting)
  EVT_MENU_RANGE(96, 100, SimFrame::OnSetting)
  EVT_MENU_RANGE(102, 118, SimFrame::OnSetting)
  EVT_MENU_RANGE(125, 127, SimFrame::OnSetting)
  EVT_MENU_RANGE(132, 136, SimFrame::OnSetting)
  EVT_MENU(139, SimFrame::OnSetting)
  EVT_MENU_RANGE(141, 142, SimFrame::OnSetting)
  EVT_MENU_RANGE(144, 147, SimFrame::OnSetting)
  EVT_MENU_RANGE(160, 164, SimFrame::OnSetting)
  EVT_MENU(167, SimFrame::OnSetting)
  EVT_MENU(191, SimFrame::OnSetting)
  EVT_MENU_RANGE(195, 198, SimFrame::OnSetting)
  EVT_MENU_RANGE(201, 202, SimFrame::OnSetting)
  EVT_MENU(206, SimFrame::OnSetting)
  EVT_MENU_RANGE(210, 216, SimFrame::OnSetting)
  EVT_MENU(221, SimFrame::OnSetting)
  EVT_MENU(233, SimFrame::OnSetting)
  EVT_MENU(239, SimFrame::OnSetting)
  EVT_BUTTON(63, SimFrame::OnSetting)
  EVT_BUTTON(64, SimFrame::OnSetting)
  EVT_BUTTON(65, SimFrame::OnSetting)
  EVT_BUTTON(137, SimFrame::OnSetting)
  // The puzzle-file commands and the puzzle list (gui/main/puzzle_list.cpp).
  EVT_MENU_RANGE(186, 189, SimFrame::OnPuzzleFile)
  EVT_MENU_RANGE(192, 193, SimFrame::OnPuzzleFile)
  EVT_MENU_RANGE(217, 220, SimFrame::OnPuzzleFile)
  EVT_MENU_RANGE(222, 225, SimFrame::OnPuzzleFile)
  EVT_BUTTON(245, SimFrame::OnPuzzleFile)
  EVT_COMBOBOX(ID_PUZZLE_LIST, SimFrame::OnPuzzleFile)
  // The images folder and index (gui/main/images.cpp).
  EVT_MENU(199, SimFrame::OnImageDir)
  EVT_MENU(200, SimFrame::OnImageIndex)
  // The tool-window openers (gui/main/tool_windows.cpp).
  EVT_MENU(68, SimFrame::OnSolverWindow)
  EVT_BUTTON(68, SimFrame::OnSolverWindow)
  EVT_MENU(ID_OPEN_EXPLORER, SimFrame::OnExplorer)
  EVT_BUTTON(ID_OPEN_EXPLORER_BUTTON, SimFrame::OnExplorer)
  EVT_MENU(ID_OPEN_LIBRARY, SimFrame::OnExplorer)
  EVT_MENU(ID_EDIT_LIBRARY, SimFrame::OnExplorer)
  EVT_BUTTON(ID_PREV_PATH, SimFrame::OnToolButton)
  EVT_BUTTON(ID_NEXT_PATH, SimFrame::OnToolButton)
  EVT_COMMAND_RANGE(ID_FILTER_ICON, ID_TOOL_LAST, wxEVT_BUTTON, SimFrame::OnToolButton)
  EVT_CHAR_HOOK(SimFrame::OnCharHook)
  EVT_KEY_DOWN(SimFrame::OnKey)
  EVT_CHAR(SimFrame::OnKey)
  EVT_CLOSE(SimFrame::OnClose)
  EVT_SIZE(SimFrame::OnSize)
  EVT_ICONIZE(SimFrame::OnIconize)
  EVT_MAXIMIZE(SimFrame::OnMaximize)
  EVT_MENU_OPEN(SimFrame::OnMenuOpen)
  EVT_MENU_CLOSE(SimFrame::OnMenuClose)
wxEND_EVENT_TABLE()

namespace {

void set_status_fields(int count) {
  if (g_status_bar == nullptr) return;
  static const int kFull[3] = {90, 120, -1};
  static const int kCompact[2] = {30, -1};
  g_status_bar->SetFieldsCount(count, count == 3 ? kFull : count == 2 ? kCompact : nullptr);
}

// The status bar of the current layout: two fields compact, three full.
void layout_status_fields() {
  g_status_fields = (g_defs.settings & PREF_COMPACT) ? 2 : 3;
  set_status_fields(g_status_fields);
}

// The display panel's size in the mode (width, height), made smaller where
// the frame would not fit the work area of its screen: what the frame has
// around its client area (the window manager's title bar and borders, the
// menu bar, the status bar) and the top row come off the area first. The
// window manager tells the decorations once the frame is shown; until then
// they count as none.
wxSize panel_size_on_screen(const wxFrame* frame, int width, int height, int top) {
  const wxRect area = work_area(frame);
  const wxSize around = frame->GetSize() - frame->GetClientSize();
  return {std::max(1, std::min(width, area.width - around.x)),
          std::max(kLeastPanelHeight, std::min(height, area.height - around.y - top))};
}

// The largest grid size of each layout at which the frame fits the work area
// of its screen: the mode's frame width, and its panel whole below the top
// row, with what the frame has around its client area (the panel then shows
// all it draws). 0-3, the smallest where none fits. True when either differs
// from the sizes the layout used.
bool fit_grid_sizes(const wxFrame* frame, int top) {
  const wxRect area = work_area(frame);
  const wxSize around = frame->GetSize() - frame->GetClientSize();
  bool changed = false;
  for (int layout = 0; layout < 2; layout++) {
    int size = 0;
    for (; size < 3; size++) {
      const SizeMode& m = g_size_modes[layout * 4 + size];
      if (m.frame_width <= area.width - around.x && m.frame_height - 100 <= area.height - around.y - top) break;
    }
    changed = changed || g_fitting_grid_size[layout] != size;
    g_fitting_grid_size[layout] = size;
  }
  return changed;
}

// Says once that the window shows a smaller grid than the one chosen (the
// screen being too small for it) and that grid images keep the size chosen;
// again only when the sizes differ otherwise.
void note_grid_shown() {
  static int noted = -1;  // shown * 4 + chosen, said last; -1 the grid chosen shown
  const uint16_t settings = g_defs.settings;
  const int chosen = chosen_grid_size(settings), shown = shown_grid_size(settings);
  const int now = shown != chosen ? shown * 4 + chosen : -1;
  if (now == noted) return;
  noted = now;
  if (now < 0) return;
  log_printf(1, kGridShownSmaller, 36 * g_cell_sizes[shown], 36 * g_cell_sizes[chosen], 36 * g_cell_sizes[chosen]);
}

void relayout_now(int show) {
  SimFrame* frame = g_main_frame;
  SimPanel* panel = g_main_panel;
  if (frame == nullptr || panel == nullptr) return;
  // 1-2. The layout values, at the largest grid size up to the stored one
  // that lets the frame fit its screen.
  const bool full = !(g_defs.settings & PREF_COMPACT);
  g_relayout_flags |= RELAYOUT_RUNNING;
  const wxPoint view_before(g_display_x, g_display_y);
  fit_grid_sizes(frame, top_row_height());
  compute_layout();
  layout_top_row();
  note_grid_shown();
  const int fw = g_frame_width, fh = g_frame_height;

  // 3. The counters, the slider and the log caption: the full layout only.
  for (int i = 0; i < COUNTERS; i++) {
    g_counter_labels[i]->Show(full);
    g_counter_values[i]->Show(full);
  }
  g_slider_caption->Show(full);
  g_logic_slider->Show(full);
  g_log_caption->Show(full);

  // 4. The status bar.
  layout_status_fields();
  show_status_texts();

  // 5-6. The log's height, the puzzle list's place, the log shown or hidden.
  // The log ends as far above the panel's bottom as in the mode's size, also
  // where a small screen makes the panel smaller.
  const int top = top_row_height();
  const int panel_height = panel_size_on_screen(frame, fw, fh - 100, top).y;
  if (full)
    panel->log_ctrl->SetSize(kLogX, kLogY, panel->log_ctrl->GetSize().x, panel_height + 100 - kLogBelowFrame);
  // The list takes at least the width that shows a puzzle's number and the
  // first letters of its title; the buttons right of it and the frame grow
  // by as much as it is wider than the layout's width.
  int list_grown = 0;
  if (g_puzzle_combo != nullptr) {
    // A widened list gives its room back to the toolbar first.
    restore_puzzle_list();
    const wxRect r = g_puzzle_combo->GetRect();
    list_grown = puzzle_list_grown();
    g_puzzle_combo->SetSize(g_list_x, r.y, g_list_width + list_grown, r.height);
  }
  panel->log_ctrl->Show(full);

  // 7. The frame's size at its place: its client area holds the top row at
  // its real height, the panel at the mode's size below it and the status
  // bar; on a screen too small for that the panel is smaller, so that the
  // frame with its title bar and borders fits the work area.
  const wxSize panel_size = panel_size_on_screen(frame, fw + list_grown, fh - 100, top);
  panel->SetSize(0, top, panel_size.x - 1, panel_size.y);
  frame->SetClientSize(panel_size.x, top + panel_size.y);
  if (wxPoint(g_display_x, g_display_y) != view_before) panel->forget_view();

  // 8. The menu titles follow the layout, and so does the "Compact Layout"
  // item's check.
  set_menu_titles(!full);
  check_menu_item(ID_COMPACT_LAYOUT, !full);
  // 9-10. Toolbar buttons 17-22 after the puzzle list; the filter buttons in
  // the full layout only.
  place_toolbar_buttons(full, list_grown);

  // 11. The engine's geometry.
  set_geometry();

  // 12. Shown.
  if (show) g_relayout_flags |= RELAYOUT_SHOWN;
  frame->Show();
  g_relayout_flags &= ~RELAYOUT_RUNNING;

  // 13. The region items: the compact layout saves no regions; in the full
  // layout "Save Image From Last Region" follows the last region.
  if (full) {
    update_region_menu();
    enable_menu_item(ID_SELECT_REGION, true);
  } else {
    enable_menu_item(ID_LAST_REGION, false);
    enable_menu_item(ID_SELECT_REGION, false);
  }
}

}  // namespace

SimFrame::SimFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long /*style*/)
    : wxFrame(parent, wxID_ANY, title, pos, size, kFrameStyle) {
  g_status_bar = new wxStatusBar(this, wxID_ANY, wxSTB_SIZEGRIP);
  SetStatusBar(g_status_bar);
  g_status_fields = 3;
  set_status_fields(3);

  g_main_panel = new SimPanel(this, 0, kPanelTop, 919, 668);
  g_main_panel->SetBackgroundColour(frame_colour());

  g_puzzle_combo = new PuzzleCombo(this, ID_PUZZLE_LIST, wxPoint(300, kListY), wxSize(200, 12));
  // The drop-down needs more than 12 pixels: it gets its own height, and the
  // panel starts below it (top_row_height).
  g_puzzle_combo->SetSize(wxSize(200, std::max(12, g_puzzle_combo->GetBestSize().y)));
  g_puzzle_combo->SetHelpText(kPuzzleListHelp);
  // The list widens over the toolbar as it drops down.
  g_puzzle_combo->Bind(wxEVT_COMBOBOX_DROPDOWN, [](wxCommandEvent& event) {
    note_route(Route::kListDropDown);
    widen_puzzle_list();
    event.Skip();
  });
  // The wheel over the list: the main window's wheel first (Shift and the
  // wheel load the next or the previous puzzle); otherwise it selects the
  // row above or below, as a pick does.
  g_puzzle_combo->Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent& event) {
    if (g_puzzle_combo->IsPopupShown()) {
      event.Skip();
      return;
    }
    mouse_wheel_event(event);
    if (!event.GetSkipped()) return;
    event.Skip(false);
    const int row = g_puzzle_combo->GetSelection() + (event.GetWheelRotation() < 0 ? 1 : -1);
    if (row >= 0 && row < static_cast<int>(g_puzzle_combo->GetCount())) g_puzzle_combo->pick(row);
  });
  g_puzzle_combo->SetBackgroundColour(wxColour(238, 238, 238));
  // The file's index, its case number the current puzzle (the engine loads
  // it when it starts).
  refresh_puzzle_list(2);
}

SimFrame::~SimFrame() {
  // The bar goes with the frame; the menu kept off it goes here.
  forget_menu_bar();
  if (g_main_frame == this) g_main_frame = nullptr;
  g_status_bar = nullptr;
  g_puzzle_combo = nullptr;
}

int top_row_height() {
  int bottom = kPanelTop;
  if (g_puzzle_combo != nullptr) {
    const wxRect r = g_puzzle_combo->GetRect();
    const int height = std::max(r.height, g_puzzle_combo->GetBestSize().y);
    bottom = std::max(bottom, r.y + height + 2);
  }
  return bottom;
}

// ---- Layout -------------------------------------------------------------------------------

void relayout_main_window(int show) {
  // From the engine thread the widget work runs on the GUI thread, and the
  // engine waits for it: it reads the layout right after.
  ask_gui<int>(
      [show] {
        relayout_now(show);
        return 0;
      },
      0);
}

void show_status_texts() {
  if (g_status_bar == nullptr) return;
  const StatusTexts s = latest_status_texts();
  int field = 0;
  for (int j = 0; j < 3; j++) {
    if (j == 1 && g_status_fields == 2) continue;
    if (field < g_status_bar->GetFieldsCount()) g_status_bar->SetStatusText(s.text[j], field);
    field++;
  }
  g_status_bar->Refresh();
}

void update_region_menu() {
  const ImageRegion r = g_last_region;
  const bool on = static_cast<long long>(r.x1 - r.x0) * (r.y1 - r.y0) != 0;
  run_on_gui([on] { enable_menu_item(ID_LAST_REGION, on); });
}

void toggle_compact_layout() {
  g_defs.settings.update([](uint16_t s) { return static_cast<uint16_t>(s ^ PREF_COMPACT); });
  // The simple interface always has the compact layout.
  if (g_interface_level == 0) g_defs.settings |= PREF_COMPACT;
  relayout_main_window(0);
}

void SimFrame::OnSize(wxSizeEvent& event) {
  if (route_stops(Route::kFrameSize)) return;
  // Until the first layout the library handles size events.
  if (!(g_relayout_flags & RELAYOUT_SHOWN)) {
    event.Skip();
    return;
  }
  if (g_relayout_flags & RELAYOUT_RUNNING) return;
  if (g_relayout_flags & RELAYOUT_PENDING) {
    g_relayout_flags &= ~RELAYOUT_PENDING;
    relayout_main_window(0);
    return;
  }
  // The window manager's decorations, told once the frame is shown, or a
  // move to a screen of another size: the grid size that fits differs from
  // the one shown, or the panel that the frame with them can hold on its
  // screen differs from the panel it has.
  if (IsIconized() || g_main_panel == nullptr) return;
  const wxSize have = g_main_panel->GetSize() + wxSize(1, 0);
  const int list_grown = g_puzzle_combo != nullptr ? puzzle_list_grown() : 0;
  const int top = top_row_height();
  if (fit_grid_sizes(this, top) ||
      panel_size_on_screen(this, g_frame_width + list_grown, g_frame_height - 100, top) != have)
    relayout_main_window(0);
}

void SimFrame::OnIconize(wxIconizeEvent& event) {
  if (route_stops(Route::kFrameIconize)) return;
  g_relayout_flags |= RELAYOUT_PENDING;
  event.Skip();
}

void SimFrame::OnMaximize(wxMaximizeEvent& /*event*/) {
  if (route_stops(Route::kFrameMaximize)) return;
  // GTK cannot refuse the maximize: the frame is restored, and since the
  // window manager restores the size it had, the size event of the restore
  // lays it out once more at its mode's size.
  if (IsMaximized()) {
    Maximize(false);
    g_relayout_flags |= RELAYOUT_PENDING;
  }
  toggle_compact_layout();
}

void SimFrame::OnCompactLayout(wxCommandEvent& /*event*/) {
  if (route_stops(Route::kFrameCompactLayout)) return;
  toggle_compact_layout();
}

void SimFrame::OnCharHook(wxKeyEvent& event) {
  if (route_stops(Route::kFrameCharHook)) return;
  if (!run_menu_accelerator(event)) event.Skip();
}

void SimFrame::OnMenuOpen(wxMenuEvent& event) {
  if (route_stops(Route::kFrameMenuOpen)) return;
  // One field, in which the library shows the menu help.
  set_status_fields(1);
  g_menu_open = 1;
  event.Skip();
}

void SimFrame::OnMenuClose(wxMenuEvent& /*event*/) {
  if (route_stops(Route::kFrameMenuClose)) return;
  // Not passed on: the library would put back the text it kept at the opening.
  g_menu_open = 0;
  layout_status_fields();
  show_status_texts();
}

bool unsaved_changes() { return g_puzzle_index == -1 || state_changed_since_stored() != 0; }

bool exit_item_asks() { return g_puzzle_index == -1 || g_undo_depth != 0 || unsaved_before_undo() != 0; }

void set_tool_window_closer(ToolWindowCloser which, void (*close)()) {
  if (which >= 0 && which < TOOL_WINDOW_CLOSERS) g_tool_window_closers[which] = close;
}

wxString about_text() {
  wxString text;
  text.Printf("%sVersion %d.%02d%s", "VOREL Master ", 1, 31, "a");
  text += "\n\n\n";
  text += "A workbench for the logic of Sudoku: truths and links, the candidates\n"
          "they remove, and the name of every piece of logic, step by step.\n\n";
  text += "Made by the Vorel developers.";
  return text;
}

void SimFrame::OnAbout(wxCommandEvent& /*event*/) {
  if (route_stops(Route::kFrameAbout)) return;
  message_box(this, about_text(), kAboutCaption, wxOK);
}

void SimFrame::OnExit(wxCommandEvent& /*event*/) {
  if (route_stops(Route::kFrameExit)) return;
  if (exit_item_asks() && message_box(this, kExitItemQuestion, kExitCaption, wxOK | wxCANCEL) != wxID_OK) return;
  g_exit_confirmed = 1;
  Close(true);
}

void save_preferences_at_close(wxWindow* parent) {
  for (;;) {
    const std::string failed = save_defs();
    if (failed.empty()) break;
    const wxString text = wxString::FromUTF8(failed) +
                          "\nThe preferences of this session are not saved. Make room on the disk (or let this "
                          "user write the file) and try again?\n\nNo: exit without saving them.";
    if (message_box(parent, text, kPreferencesCaption, wxYES_NO | wxICON_WARNING) != wxID_YES) break;
  }
  g_preferences_settled = true;
}

bool preferences_settled_at_close() { return g_preferences_settled; }

void SimFrame::OnClose(wxCloseEvent& event) {
  if (route_stops(Route::kFrameClose)) return;
  if (g_close_under_way) return;
  if (!g_exit_confirmed && unsaved_changes() &&
      message_box(this, kCloseBoxQuestion, kExitCaption, wxOK | wxCANCEL) != wxID_OK) {
    if (event.CanVeto()) event.Veto();
    return;
  }
  g_close_under_way = true;

  // An iconized frame keeps the position stored before.
  if (!IsIconized()) {
    const wxPoint at = GetPosition();
    g_defs.frame_x = static_cast<int16_t>(at.x);
    g_defs.frame_y = static_cast<int16_t>(at.y);
  }
  // Text the program placed on the clipboard stays there after it ends.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
  }

  // The engine stops first, then the windows it might be reporting to close.
  if (engine_thread_control(2) != 0) leave_while_engine_runs();
  for (auto close : g_tool_window_closers)
    if (close != nullptr) close();
  // The help viewer's window goes with its controller.
  close_help();
  // The preferences, as the tool windows left them, while the user can still
  // answer a failure.
  save_preferences_at_close(this);

  // The focus keeper pushed on the frame.
  if (GetEventHandler() != this) PopEventHandler(true);
  detach_gui_handover();
  Destroy();
}

void set_leave_hook(void (*hook)()) { g_leave_hook = hook; }

// ---- The engine's close request ------------------------------------------------------------

void close_main_window() {
  run_on_gui([] {
    if (g_close_under_way || g_main_frame == nullptr) return;
    // As after the Exit item's OK: the engine has left its loops already.
    g_exit_confirmed = 1;
    g_main_frame->Close(true);
  });
}
