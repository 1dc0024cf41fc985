#include "gui/main/sim_frame.h"

#include <unistd.h>

#include <wx/clipbrd.h>

#include <cstdio>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"
#include "gui/main/engine_control.h"
#include "gui/main/handover.h"
#include "gui/main/message_box.h"
#include "platform/engine_thread.h"

SimFrame* g_main_frame = nullptr;
int g_exit_confirmed = 0;

const char kAboutCaption[] = "About Vorel Cube";
const char kExitCaption[] = "Exit Vorel...";
const char kCloseBoxQuestion[] = "\nAbandon Changes?             \n";
const char kExitItemQuestion[] = "\nAbandon Changes?            \n";

namespace {

// Set once a close is past its question: a second close request, such as
// the engine's own, is then ignored.
bool g_close_under_way = false;

void (*g_tool_window_closers[TOOL_WINDOW_CLOSERS])() = {};

// The engine did not stop in time: the preferences are written and the
// process ends without running static destructors under the live thread.
[[noreturn]] void leave_while_engine_runs() {
  save_defs();
  std::fflush(nullptr);
  platform::abandon_engine_thread();
  _exit(0);
}

}  // namespace

wxBEGIN_EVENT_TABLE(SimFrame, wxFrame)
  EVT_MENU(ID_ABOUT, SimFrame::OnAbout)
  EVT_MENU(ID_EXIT, SimFrame::OnExit)
  EVT_CLOSE(SimFrame::OnClose)
wxEND_EVENT_TABLE()

SimFrame::SimFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style)
    // A Linux window manager gives the frame its title bar and close box only
    // when the style asks for them.
    : wxFrame(parent, wxID_ANY, title, pos, size,
              style | wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX) {}

SimFrame::~SimFrame() {
  if (g_main_frame == this) g_main_frame = nullptr;
}

bool unsaved_changes() { return g_puzzle_index == -1 || state_changed_since_stored() != 0; }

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

void SimFrame::OnAbout(wxCommandEvent& /*event*/) { message_box(this, about_text(), kAboutCaption, wxOK); }

void SimFrame::OnExit(wxCommandEvent& /*event*/) {
  if (unsaved_changes() && message_box(this, kExitItemQuestion, kExitCaption, wxOK | wxCANCEL) != wxID_OK) return;
  g_exit_confirmed = 1;
  Close(true);
}

void SimFrame::OnClose(wxCloseEvent& event) {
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

  // SimFrameEvt, pushed on the puzzle list, is popped and deleted here first
  // once the puzzle list exists; then the focus keeper pushed on the frame.
  if (GetEventHandler() != this) PopEventHandler(true);
  detach_gui_handover();
  Destroy();
}

// ---- The engine's close request ------------------------------------------------------------

void close_main_window() {
  run_on_gui([] {
    if (g_close_under_way || g_main_frame == nullptr) return;
    // As after the Exit item's OK: the engine has left its loops already.
    g_exit_confirmed = 1;
    g_main_frame->Close(true);
  });
}
