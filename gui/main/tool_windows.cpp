#include "gui/main/tool_windows.h"

#include <wx/app.h>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/protocol.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/sim_frame.h"
#include "gui/tools/solver_window.h"

long tool_window_style() { return wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX; }

void SimFrame::OnSolverWindow(wxCommandEvent& /*event*/) {
  if (g_solver_window_open && g_solver_window != nullptr) {
    // A window closed in this turn of the event loop waits for its deletion
    // with its flag still set: it goes now, so that its destructor cannot
    // clear the state of the window made next.
    if (!wxTheApp->IsScheduledForDestruction(g_solver_window)) {
      if (g_solver_window->IsIconized()) g_solver_window->Iconize(false);
      g_solver_window->Raise();
      return;
    }
    delete g_solver_window;
  }
  // The builder snapshots the grid and starts the step history afresh: with
  // the engine parked, or not at all while a long operation runs (the busy
  // line is logged).
  EnginePark park;
  if (!park) return;
  g_solver_window = new D_POP(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, tool_window_style(),
                              "x");
  g_solver_window->Show();
}

void refresh_solver_window() {
  if (!g_solver_window_open) return;
  auto restart_history = [] {
    g_step_shown = 0;
    set_step_index(0);
    save_step(0);
  };
  if (!on_gui_thread())
    restart_history();
  else
    with_engine_parked(restart_history, EnginePark::kQuery);
  run_on_gui([] {
    if (!solver_window_live()) return;
    g_solver_window->ShowSettings();
    solver_report(0, 0);
    g_solver_window->Refresh();
  });
}

void solver_window_ready() {
  if (!g_solver_window_open) return;
  if (on_gui_thread()) {
    if (solver_window_live()) g_solver_window->SetSearchButtons(1, 1);
    return;
  }
  // The engine's thread reads the shown step under its lock.
  const int step = g_step_shown;
  run_on_gui([step] {
    if (solver_window_live()) g_solver_window->SetSearchButtonsAt(1, 1, step);
  });
}

void refresh_tool_windows() {
  // The navigator's refresh, while it is open, comes first once it exists.
  if (g_solver_window_open) refresh_solver_window();
}
