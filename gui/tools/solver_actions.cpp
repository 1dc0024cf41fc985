// The step-solver window's actions: its buttons, arrow buttons, keys and list
// clicks, closing, the "Linking Step" indicator and the report that fills the
// list, counters and score.
//
// The report is formatted where it is asked for, under the model lock (the
// engine holds it on its own thread; the GUI thread parks the engine), and
// applied on the GUI thread. Reports from the engine's thread wait in one
// slot: a newer one replaces an older one not yet applied, and the queued work
// tests the window's open flag again before it touches a control.
#include <wx/button.h>
#include <wx/stattext.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "engine/view/engine_main.h"
#include "engine/view/view_control.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/input.h"
#include "gui/tools/core/solver_report.h"
#include "gui/tools/core/solver_settings.h"
#include "gui/tools/logic_pref_editor.h"
#include "gui/tools/solver_window.h"

int g_solve_from_window = 0;
int g_step_line_starts[400] = {};
int g_step_line_count = 0;
int g_path_row_starts[100] = {};
int g_path_row_count = 0;
int g_path_rows_end = 0;
int g_list_scroll_pos = 0;
int g_list_insertion = 0;
int g_list_step_in_view = -1;
double g_shown_time_ms = 0;
int g_shown_found_paths = 0;
bool g_shown_run = false;

namespace {

std::mutex g_pending_mutex;
std::unique_ptr<SolverReport> g_pending_report;

wxColour colour_of(uint32_t c) { return wxColour((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

wxString latin1(const std::string& s) { return wxString(s.data(), wxConvISO8859_1, s.size()); }

wxFont base_font() {
  return wxFont(wxFontInfo(REPORT_FONT_POINTS).Family(wxFONTFAMILY_DEFAULT).Style(wxFONTSTYLE_NORMAL));
}

void apply_report(const SolverReport& r) {
  if (!solver_window_live()) return;
  D_POP* w = g_solver_window;
  LTextCtrl* list = w->solution_list;
  w->path_counter->SetLabel(wxString::FromUTF8(r.path_counter.c_str()));
  w->step_counter->SetLabel(wxString::FromUTF8(r.step_counter.c_str()));
  if (r.kind == 7) {
    g_list_scroll_pos = 0;
    g_list_insertion = 0;
    w->SetSolveLabel(0, r.step_shown);
  } else if (r.kind != 3) {
    g_list_scroll_pos = list_scroll_position(list);
    g_list_insertion = static_cast<int>(list->GetInsertionPoint());
    w->SetSolveLabel(r.step_shown, r.step_shown);
  }

  // The whole rebuild runs in this one call, so the list is drawn once,
  // afterwards. (GTK's frozen text control swaps in a stand-in buffer, and
  // styling and placing the caret across that swap has crashed GTK: the list
  // is not frozen.)
  const wxString text = latin1(r.text);
  list->SetValue(text);
  const long length = list->GetLastPosition();
  wxTextAttr base(colour_of(REPORT_BLACK));
  base.SetFont(base_font());
  list->SetStyle(0, length, base);
  for (const ReportRun& run : r.runs) {
    wxTextAttr attr(colour_of(run.colour));
    wxFont font = base_font();
    if (run.bold) font.SetWeight(wxFONTWEIGHT_BOLD);
    if (run.underline) font.SetUnderlined(true);
    attr.SetFont(font);
    list->SetStyle(run.start, run.end, attr);
  }
  std::copy(r.step_line_starts, r.step_line_starts + SOLVER_MAX_STEP_LINES, g_step_line_starts);
  g_step_line_count = r.step_line_count;
  std::copy(r.path_row_starts, r.path_row_starts + SOLVER_MAX_PATH_ROWS + 1, g_path_row_starts);
  g_path_row_count = r.path_row_count;
  g_path_rows_end = r.path_rows_end;

  // The Time and Found lines change only with their values, compared here
  // with the values last written, so that a report replaced before it was
  // applied never hides a change. Without a run on this grid (both cleared
  // by a load or a change made outside the solver) they read as in a new
  // window, "Time:" and "Found:".
  const bool run = r.solve_time_ms != 0 || r.found_paths != 0;
  if ((r.solve_time_ms != g_shown_time_ms || run != g_shown_run) && g_solver_time_label != nullptr) {
    g_solver_time_label->SetLabel(run ? wxString(solver_time_text(r.solve_time_ms)) : wxString(kTimeLabel.text));
    g_shown_time_ms = r.solve_time_ms;
  }
  if ((r.found_paths != g_shown_found_paths || run != g_shown_run) && g_solver_found_label != nullptr) {
    g_solver_found_label->SetLabel(run ? wxString(solver_found_text(r.found_paths)) : wxString(kFoundLabel.text));
    g_shown_found_paths = r.found_paths;
  }
  if (g_solver_time_label != nullptr && g_solver_found_label != nullptr) g_shown_run = run;
  // Apply Path by its one rule, while the window shows no search running.
  const int idle = g_solver_button_state & 1;
  const bool apply = idle && r.can_apply;
  if (apply != ((g_solver_button_state & 2) != 0)) w->SetSearchButtonsAt(idle, apply, r.step_shown);
  if (r.kind != 3 && r.step_total >= r.step_shown) {
    // The caret, then the scroll position as before (the top after the last
    // step of a solve), once GTK has laid out the new text. A report that
    // shows another step than the list was last brought to (a click, a step
    // arrow or an arrow key chose it) also brings that step's whole line into
    // view, and so does every report while the list still settles to that
    // line: a line cut by the list's edge, or one that grew a row as the
    // shown step, is scrolled in.
    const long caret = std::min<long>(g_list_insertion, length);
    list->SetInsertionPoint(caret);
    long line = -1;
    if (r.kind == 7) {
      g_list_step_in_view = r.step_shown;
    } else if (r.step_shown >= 0 && r.step_shown < r.step_line_count &&
               (r.step_shown != g_list_step_in_view || list_line_settling())) {
      g_list_step_in_view = r.step_shown;
      line = r.step_line_starts[r.step_shown];
    }
    settle_list(list, g_list_scroll_pos, line, caret);
  } else if (r.kind == 3) {
    // The reports while a solve runs leave the list where it is.
    forget_list_settle();
  }
  w->score_box->SetValue(wxString::FromUTF8(r.score.c_str()));
}

void apply_pending_report() {
  std::unique_ptr<SolverReport> r;
  {
    std::lock_guard<std::mutex> lock(g_pending_mutex);
    r = std::move(g_pending_report);
  }
  if (r) apply_report(*r);
}

void show_linking_now(int step) {
  if (!solver_window_live()) return;
  D_POP* w = g_solver_window;
  if (step == -1) {
    w->solution_list->SetBackgroundColour(wxColour(244, 240, 236));
    w->linking_label->SetForegroundColour(wxColour(224, 224, 224));
  } else {
    w->linking_label->SetLabel(wxString::Format("Linking Step %d", step));
    w->linking_label->SetForegroundColour(wxColour(224, 0, 0));
    w->solution_list->SetBackgroundColour(wxColour(216, 216, 216));
  }
  w->solution_list->Refresh();
  w->linking_label->Refresh();
}

// The step history and the grid change only while no find or solve runs:
// the lock of the park is not enough, for the step solver parks at its
// release points.
bool solver_idle_or_busy_line() {
  if (g_solving == 0) return true;
  log_text("Engine busy: stop it first\n", 3);
  return false;
}

}  // namespace

void solver_report(int kind, int print) {
  if (!g_solver_window_open) return;
  if (!on_gui_thread()) {
    auto r = std::make_unique<SolverReport>();
    if (!format_solver_report(kind, print, *r)) return;
    bool queued;
    {
      std::lock_guard<std::mutex> lock(g_pending_mutex);
      queued = g_pending_report != nullptr;
      g_pending_report = std::move(r);
    }
    if (!queued) run_on_gui(apply_pending_report);
    return;
  }
  SolverReport r;
  bool made = false;
  with_engine_parked(
      [&] {
        made = format_solver_report(kind, print, r);
        if (made && print) write_dumpfile(r.dump.c_str(), 0);
      },
      print ? EnginePark::kAction : EnginePark::kQuery);
  if (!made) return;
  // A report from the engine's thread still waiting is older than this one.
  {
    std::lock_guard<std::mutex> lock(g_pending_mutex);
    g_pending_report.reset();
  }
  apply_report(r);
}

void show_linking_step(int step) {
  if (!g_solver_window_open) return;
  if (on_gui_thread())
    show_linking_now(step);
  else
    run_on_gui([step] { show_linking_now(step); });
}

void select_solution_line(long pos) {
  int k = 0;
  while (k < g_step_line_count && g_step_line_starts[k] <= pos) k++;
  int n = k > 0 ? k - 1 : 0;
  bool done = false;
  with_engine_parked([&] {
    if (g_path_row_count != 0 && g_path_row_starts[0] < pos && pos < g_path_rows_end) {
      int i = 0;
      while (i < g_path_row_count && g_path_row_starts[i] <= pos) i++;
      const int path = i >= 1 ? listed_path_index(i - 1) : -1;
      if (i <= g_path_row_count && i <= g_path_count && path >= 0) {
        g_cur_path = path;
        g_step_selection_pending = 1;
        g_redraw = 1;
        done = true;
        return;
      }
    }
    if (n == g_solution_list_step) return;
    if (n > g_step_total) n = g_step_total;
    goto_step(n);
    fetch_step_logic();
    g_solution_list_step = n;
    g_stop = 1;
    g_step_selection_pending = 1;
    g_request = REQ_REBUILD;
  });
  (void)done;
}

// ---- Handlers ----------------------------------------------------------------------------------------

void D_POPEvt::OnLeftDown(wxMouseEvent& event) {
  if (pop != nullptr) pop->OnButton(event);
}

void D_POP::OnButton(wxMouseEvent& event) {
  event.Skip();

  const wxObject* source = event.GetEventObject();
  if (source == print_button) {
    if (EnginePark park; park) {
      write_dumpfile(kSolverPrintHeader, 1);
      solver_report(3, 1);
    }
    return;
  }
  if (source == exit_button) {
    methodflag = 0;
    g_solver_window_open = 0;
    ControlsToSettings(0);
    Close(true);
    return;
  }
  const bool find = source == find_button;
  const bool solve = source == solve_button;
  const bool apply = source == apply_button;
  if (!find && !solve && !apply) return;
  if ((find || solve) && start_control_stops_operation()) {
    // A search runs, or was asked for and has not begun: the press stops it,
    // without the lock. Apply Path stays off until the search has ended.
    SetSearchButtons(1, 0);
    return;
  }
  if (apply && !solver_idle_or_busy_line()) return;
  EnginePark park;
  if (!park) return;
  if (g_inode == 0 || g_placed_count == 81) return;
  if (find || solve) {
    SetSearchButtons(0, 0);
    post_user_command(solve ? CMD_SOLVE : CMD_FIND);
    g_solve_from_window = 1;
    return;
  }
  if (!edit_buffer_used()) return;
  apply_path_step(0);
  g_class_name[0] = 0;
  g_step_statuses[std::clamp(g_step_total, 0, MAX_STEPS - 1)].status_line[0] = 0;
  g_solution_list_step = -1;
  SetSearchButtons(1, 0);
  g_path_row_count = 0;
  if (g_stop == 0)
    g_stop = 1;
  else
    g_request = REQ_REBUILD;
}

void D_POP::OnNavButton(wxCommandEvent& event) {
  const int id = event.GetId();
  const bool step = id == ID_SOLVER_STEP_BACK || id == ID_SOLVER_STEP_NEXT;
  if (!step || solver_idle_or_busy_line()) {
    with_engine_parked([id] {
      switch (id) {
        case ID_SOLVER_PATH_BACK: go_previous(0); break;
        case ID_SOLVER_PATH_NEXT: go_next(0); break;
        case ID_SOLVER_STEP_BACK: prev_solver_step(); break;
        case ID_SOLVER_STEP_NEXT: next_solver_step(); break;
        default: return;
      }
      if (id == ID_SOLVER_STEP_BACK || id == ID_SOLVER_STEP_NEXT) {
        g_request = REQ_REBUILD;
        g_stop = 1;
      }
    });
  }
  SetFocus();
}

void D_POP::OnKeyDown(wxKeyEvent& event) {
  // The window's menu bar opens with it, as in every GTK window.
  if (opens_menu_bar(event)) {
    event.Skip();
    return;
  }
  if (g_solving != 0) return;
  const int code = event.GetKeyCode();
  if (code <= 299) return;
  if (code == WXK_LEFT || code == WXK_RIGHT) {
    with_engine_parked([code] { code == WXK_LEFT ? go_previous(0) : go_next(0); });
    return;
  }
  if (code != WXK_UP && code != WXK_DOWN) return;
  if (g_step_selection_pending == 1) {
    g_request = REQ_REBUILD;
    return;
  }
  const int n = solution_list->GetNumberOfLines();
  if (n <= 2) return;
  long x = 0, y = 0;
  if (!solution_list->PositionToXY(solution_list->GetInsertionPoint(), &x, &y)) return;
  y += code == WXK_UP ? -1 : 1;
  if (y < 0 || y >= n - 2) return;
  // The column within the new line's length.
  const long line_length = solution_list->GetLineLength(y);
  long pos = solution_list->XYToPosition(std::min(x, std::max(0L, line_length)), y);
  if (pos < 0) return;
  solution_list->SetInsertionPoint(pos);
  select_solution_line(pos);
}

void LTextCtrl::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (g_solving != 0 || event.ControlDown() || event.ShiftDown() || event.AltDown()) return;
  if (GetId() != ID_SOLUTION_LIST) return;
  // The caret moves on the button's release in the default handling: read it
  // after that.
  CallAfter([] {
    if (solver_window_live() && g_solving == 0)
      select_solution_line(g_solver_window->solution_list->GetInsertionPoint());
  });
}

void D_POP::OnClose(wxCloseEvent& event) {
  if (!g_solve_from_window) {
    // The grid of the opening comes back, with the engine parked. A search
    // that runs is stopped first and then waited for, as long as the main
    // window's close waits; an idle engine is parked once (the busy line when
    // a long operation refuses it).
    const bool running = !(g_solver_button_state & 1) || g_solving != 0;
    if (running) stop_long_operation();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ENGINE_CLOSE_WAIT_MS);
    for (;;) {
      EnginePark park(running ? EnginePark::kQuery : EnginePark::kAction);
      if (park) {
        restore_undo(1, 1);
        break;
      }
      if (!running || std::chrono::steady_clock::now() >= deadline) break;
    }
  }
  event.Skip();
}

void D_POP::OnLogicPreferences(wxCommandEvent& /*event*/) { open_logic_editor(this); }
