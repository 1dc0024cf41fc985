// The application object and the two ends of a run: start-up in OnInit, and
// the preference record written when the application object goes.
#pragma once

#include <wx/app.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/font.h>

#include <string>

#include "engine/gui_api.h"
#include "gui/main/sim_frame.h"

class MyApp : public wxApp {
 public:
  ~MyApp() override;  // writes the preference record
  bool OnInit() override;
  int OnExit() override;
  // Every key-down and key-up of the application, before the windows see
  // it: the modifier keys (gui/main/input.cpp).
  void OnKey(wxKeyEvent& event);
  // Runs OnKey for the key events; a key it consumed goes no further.
  int FilterEvent(wxEvent& event) override;
};

// Keeps the keyboard focus on the main frame; pushed onto the frame by OnInit,
// popped and deleted by the close path.
class SimFrameEvt2 : public wxEvtHandler {
 public:
  explicit SimFrameEvt2(MyApp* app) : app_(app) {}
  void OnActivate(wxActivateEvent& event);
  void OnSetFocus(wxFocusEvent& event);

 private:
  MyApp* app_;
  wxDECLARE_EVENT_TABLE();
};

// The application factory that wx calls to make the one MyApp, and the
// application object (nothing calls get_app).
wxAppConsole* create_app();
MyApp* get_app();

// Paths set by OnInit (the current puzzle file's g_pfile_dir and g_pfile_name
// are the engine's; g_home_dir is in engine/gui_api.h).
inline constexpr int GUI_PATH_SIZE = HOME_DIR_SIZE + 16;
extern char g_library_dir[GUI_PATH_SIZE];
extern char g_explorer_start_dir[GUI_PATH_SIZE];

// Made empty before main() runs, filled by OnInit.
extern wxColour g_face_colour;
extern wxFont g_panel_font;
extern wxFont g_system_font;

// At the end of a normal run (MyApp::OnExit), before the library's clean-up:
// the statics that hold the library's objects let go of their data (the
// toolbar and logic-tree pictures, then the custom cursor, the system font,
// the panel font and the face colour), so that the static destructors after
// main() free nothing of the library's. A forced end (_exit) runs none of it.
void release_static_defaults();

// The start-up messages by the failed check; entries 7 and 8 are ours: the
// engine thread could not be made, and another run works from the home
// folder. "%s" stands for the home folder.
enum : int {
  STARTUP_NO_HOME = 0,
  STARTUP_NO_PUZZLE_DIR = 1,
  STARTUP_NO_LIBRARY_DIR = 2,
  STARTUP_NO_BITMAP_DIR = 3,
  STARTUP_NO_FONT_DIR = 4,
  STARTUP_NO_DEFAULT_FILE = 5,
  STARTUP_SET_HOME = 6,
  STARTUP_NO_ENGINE_THREAD = 7,
  STARTUP_ALREADY_RUNNING = 8,
  STARTUP_MESSAGES = 9,
};
extern const char* const g_startup_errors[STARTUP_MESSAGES];
// The exit code of a start-up that failed.
inline constexpr int STARTUP_FAILURE_EXIT = 1;

// Shows message index in the modal "Startup Error" box (OK, information icon,
// no parent) and writes it to standard error; the caller ends the process.
void startup_error(int index);
// The text of message index, with the home folder filled in.
std::string startup_error_text(int index);

// The words of the command line as main() got them (wx keeps only converted
// copies). Without them OnInit reads wx's.
void remember_command_line(int argc, char** argv);
// A path (bytes) for display: UTF-8 when it is valid UTF-8, else Latin-1.
wxString path_to_wx(const std::string& path);
// A name or path typed or shown in a window, as its bytes on disk (the file
// system's encoding: UTF-8); "" when it has none.
std::string path_bytes(const wxString& path);

// Sets the home folder that OnInit takes instead of the executable's folder;
// only the in-process tests do, with their copy of the home folder.
void set_home_override(const char* dir);
