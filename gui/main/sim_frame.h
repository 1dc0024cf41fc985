// The main frame. Here: the frame with its background, the About box, and the
// close path (the close box and the Exit item) that stops the engine, closes
// the tool windows and ends the program.
#pragma once

#include <wx/frame.h>

// Menu ids of this part of the frame.
enum : int {
  ID_ABOUT = 204,
  ID_EXIT = 5006,
};

class SimFrame : public wxFrame {
 public:
  SimFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~SimFrame() override;

  void OnAbout(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

extern SimFrame* g_main_frame;

// 1 once the Exit item (or the engine's close request) has settled the
// question: the close that follows asks nothing. Never cleared.
extern int g_exit_confirmed;

// 1 when closing would lose something: the grid changed since it was loaded
// or last stored, or no puzzle is current. Both exit questions ask on it.
bool unsaved_changes();

// The tool windows' steps of the close path, called in this order once the
// engine has stopped. Each clears its window's open flag and closes the
// window when it exists; the tool windows install them when they are built.
enum ToolWindowCloser : int { CLOSE_EXPLORER, CLOSE_NAVIGATOR, CLOSE_SOLVER, TOOL_WINDOW_CLOSERS };
void set_tool_window_closer(ToolWindowCloser which, void (*close)());

// The texts of the About box and of the two exit questions.
extern const char kAboutCaption[];
extern const char kExitCaption[];
extern const char kCloseBoxQuestion[];
extern const char kExitItemQuestion[];
wxString about_text();
