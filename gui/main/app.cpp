#include "gui/main/app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/cshelp.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagbmp.h>
#include <wx/imagpng.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/engine_main.h"
#include "gui/main/colours.h"
#include "gui/main/engine_calls.h"
#include "gui/main/engine_control.h"
#include "gui/main/frame_position.h"
#include "gui/main/handover.h"
#include "gui/main/input.h"
#include "gui/main/interrupted.h"
#include "gui/main/menu_bar.h"
#include "gui/main/message_box.h"
#include "gui/main/routing.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "gui/tools/logic_pref_editor.h"
#include "platform/files.h"
#include "platform/home_lock.h"
#include "platform/paths.h"

char g_library_dir[GUI_PATH_SIZE];
char g_explorer_start_dir[GUI_PATH_SIZE];

wxColour g_face_colour;
wxFont g_panel_font;
wxFont g_system_font;

const char* const g_startup_errors[STARTUP_MESSAGES] = {
    "Error:Can't find the Vorel home directory.",
    "Error:Can't find the Vorel puzzle directory, [%s/puzzle].",
    "Error:Can't find the Vorel library directory, [%s/library].",
    "Error:Can't find the Vorel bitmap directory, [%s/bitmaps].",
    "Error:Can't find the Vorel font directory, [%s/gfonts].",
    "Error:Can't find the Vorel default puzzle file: [%s/puzzle/voreln.sud].",
    "Please set Windows Environment Variable for Vorel:  VORELHOME=%s.",
    "Error:Can't start the engine thread.",
    "Vorel is already running from %s.",
};

namespace {

constexpr char kTitleProduct[] = "VOREL Master ";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 31;
constexpr char kVersionSuffix[] = "a";
constexpr int kFrameWidth = 920;
constexpr int kFrameHeight = 768;
constexpr int kPanelFontPoints = 8;

int g_raw_argc = 0;
char** g_raw_argv = nullptr;
std::string g_home_override;
// Held from the start, once the home folder is known, until the preference
// record is written at the end: one run per home folder.
platform::HomeLock g_home_lock;

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies text into a buffer of size bytes, cut to fit.
void copy_cut(char* buffer, size_t size, const std::string& text) {
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

[[noreturn]] void fail_startup(int index) {
  startup_error(index);
  std::fflush(nullptr);
  // Nothing of the program has started that a normal end would close; the
  // library's own clean-up is not wanted under a failed start either.
  _exit(STARTUP_FAILURE_EXIT);
}

// The second word of the command line, or "".
std::string start_word(const wxApp& app) {
  if (g_raw_argv != nullptr) return g_raw_argc >= 2 && g_raw_argv[1] != nullptr ? g_raw_argv[1] : "";
  return app.argc >= 2 ? app.argv[1].ToStdString() : "";
}

// The modifier keys held now, as the engine's MOD_* bits.
int modifier_keys_held() {
  int bits = 0;
  if (wxGetKeyState(WXK_SHIFT)) bits |= MOD_SHIFT;
  if (wxGetKeyState(WXK_ALT)) bits |= MOD_ALT;
  if (wxGetKeyState(WXK_CONTROL)) bits |= MOD_CONTROL;
  return bits;
}

}  // namespace

// ---- The application factory ---------------------------------------------------------

wxAppConsole* create_app() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "vorel");
  return new MyApp;
}

// Registers the factory with the library before main() runs.
static wxAppInitializer g_app_initializer(create_app);

MyApp* get_app() { return static_cast<MyApp*>(wxApp::GetInstance()); }

void remember_command_line(int argc, char** argv) {
  g_raw_argc = argc;
  g_raw_argv = argv;
}

void set_home_override(const char* dir) { g_home_override = dir != nullptr ? dir : ""; }

wxString path_to_wx(const std::string& path) {
  wxString s = wxString::FromUTF8(path.c_str());
  if (s.empty() && !path.empty()) s = wxString(path.c_str(), wxConvISO8859_1);
  return s;
}

std::string path_bytes(const wxString& path) {
  const wxCharBuffer b = path.fn_str();
  return b.data() != nullptr ? std::string(b.data()) : std::string();
}

// ---- Start-up messages ------------------------------------------------------------------

std::string startup_error_text(int index) {
  if (index < 0 || index >= STARTUP_MESSAGES) return "";
  const char* format = g_startup_errors[index];
  const int n = std::snprintf(nullptr, 0, format, g_home_dir);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, g_home_dir);
  text.resize(static_cast<size_t>(n));
  return text;
}

void startup_error(int index) {
  const std::string text = startup_error_text(index);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  message_box(nullptr, path_to_wx(text), "Startup Error", wxOK | wxICON_INFORMATION | wxDIALOG_NO_PARENT);
}

// ---- The main frame's title -----------------------------------------------------------------

void set_main_title(const char* dir, const char* file, int index) {
  std::string title = kTitleProduct;
  char version[32];
  std::snprintf(version, sizeof version, " v%d.%02d%s ", kVersionMajor, kVersionMinor, kVersionSuffix);
  title += version;
  title += dir != nullptr ? dir : "";
  title += '/';
  title += file != nullptr ? file : "";
  if (index == -1) {
    title += " <in buffer>";
  } else {
    title += " - puzzle ";
    title += std::to_string(index + 1);
  }
  run_on_gui([title] {
    if (g_main_frame != nullptr) g_main_frame->SetTitle(path_to_wx(title));
  });
  // The resaves write the file the title names.
  show_save_items_again();
}

// ---- MyApp ------------------------------------------------------------------------------------

bool MyApp::OnInit() {
  // A write beyond the file-size limit fails (EFBIG) and is cleaned up and
  // reported by its writer, instead of ending the program.
  platform::ignore_file_size_signal();

  // Calls from the engine thread reach this thread from now on.
  attach_gui_handover();

  // 1-2. The home folder: the executable's folder, and the current directory.
  const std::string home = g_home_override.empty() ? platform::executable_dir() : g_home_override;
  if (home.empty() || home.size() >= sizeof g_home_dir) fail_startup(STARTUP_NO_HOME);
  copy_cut(g_home_dir, sizeof g_home_dir, home);
  if (!platform::path_exists(home) || ::chdir(home.c_str()) != 0) fail_startup(STARTUP_NO_HOME);

  // One run per home folder, before any of its files is read or written: a
  // second start ends here, having changed nothing. An entry the program
  // never puts at the lock file's name is moved aside first and kept (the
  // log says so below). Where the file system gives no lock the run goes on,
  // and its log says so below.
  if (g_home_lock.take(home) == platform::HomeLock::State::kHeld) fail_startup(STARTUP_ALREADY_RUNNING);
  // What an ended run's file operations left is dealt with first (a whole
  // new preference file of an interrupted Exit goes in before it is read);
  // from here on every file operation of more than one step keeps its
  // record, the start's own too (the log says below, once it shows, what an
  // earlier run left).
  keep_operation_records(home, g_home_lock.state() == platform::HomeLock::State::kTaken);

  // The engine's hooks go in before its first call, load_defs.
  install_engine_hooks();

  // 3. The preference record.
  if (!load_defs()) fail_startup(STARTUP_NO_HOME);

  // 4-8. The folders, in this order.
  copy_cut(g_pfile_name, sizeof g_pfile_name, DEFAULT_PFILE_NAME);
  copy_cut(g_pfile_dir, sizeof g_pfile_dir, home + "/puzzle");
  if (!is_folder(g_pfile_dir)) fail_startup(STARTUP_NO_PUZZLE_DIR);
  copy_cut(g_library_dir, sizeof g_library_dir, home + "/library");
  if (!is_folder(g_library_dir)) fail_startup(STARTUP_NO_LIBRARY_DIR);
  copy_cut(g_explorer_start_dir, sizeof g_explorer_start_dir, home + "/puzzle");
  if (!is_folder(home + "/bitmaps")) fail_startup(STARTUP_NO_BITMAP_DIR);
  if (!is_folder(home + "/gfonts")) fail_startup(STARTUP_NO_FONT_DIR);

  // 9. The default puzzle file, made from the template when it is missing.
  if (!platform::path_exists(std::string(g_pfile_dir) + "/" + DEFAULT_PFILE_NAME)) {
    if (!make_default_pfile(g_pfile_dir)) fail_startup(STARTUP_NO_DEFAULT_FILE);
    g_default_file_made = 1;
  }

  // 10. The second word of the command line; a longer one is cut to fit.
  copy_cut(g_start_file, sizeof g_start_file, start_word(*this));

  // 11-12. Fonts, and the face colour stored as the window colours (applied
  // once the windows exist).
  g_panel_font = wxFont(kPanelFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                        false, wxEmptyString);
  g_system_font = wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
  g_face_colour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  set_background_colour(g_face_colour, 0);

  // 13. Image handlers: PNG and GIF, and ICO, which wx needs here to read the
  // tool windows' ".ico" icons.
  wxImage::AddHandler(new wxPNGHandler);
  wxImage::AddHandler(new wxGIFHandler);
  wxImage::AddHandler(new wxICOHandler);

  // 18, ahead of its turn: the context-help provider keeps the help texts
  // that the frame's controls register as they are made; without it they
  // would be dropped.
  delete wxHelpProvider::Set(new wxHelpControllerHelpProvider(nullptr));

  // 14-16. The main frame, hidden, at the stored position kept on the screen.
  const FramePosition at =
      clamp_frame_position(g_defs.frame_x, g_defs.frame_y, wxSystemSettings::GetMetric(wxSYS_SCREEN_X),
                           wxSystemSettings::GetMetric(wxSYS_SCREEN_Y));
  g_main_frame = new SimFrame(nullptr, kTitleProduct, wxPoint(at.x, at.y), wxSize(kFrameWidth, kFrameHeight), 0);
  g_main_frame->Hide();
  g_main_frame->SetBackgroundColour(frame_colour());
  if (!g_home_lock.kept().empty())
    log_text(("Not the program's own file: " + g_home_lock.path() + " (" + g_home_lock.kept_kind() + ") kept as " +
              g_home_lock.kept() + "\n")
                 .c_str(),
             3);
  if (g_home_lock.state() == platform::HomeLock::State::kUnavailable)
    log_text(("No lock on " + g_home_lock.path() + " (" + platform::error_text(g_home_lock.error()) +
              "): a second start from this home folder is not stopped.\n")
                 .c_str(),
             3);

  // 17, 19. Focus keeper, title.
  g_main_frame->PushEventHandler(new SimFrameEvt2(this));
  set_main_title("Welcome", "", 0);

  // 20. The bitmaps, the toolbar and the filter buttons.
  load_bitmaps();
  create_toolbar(0);
  create_filter_buttons();

  // 21. The full interface, whatever the preference record says.
  g_interface_level = 2;

  // 22. The menu bar.
  build_menu_bar(0);
  // 23. The first states of some items.
  check_menu_item(ID_SHOW_VALUES_3D, false);
  check_menu_item(ID_SHOW_CANDIDATES_3D, false);
  check_menu_item(ID_3D_SMALL, true);
  enable_menu_item(ID_REMOVE_ASSUMPTIONS, false);
  enable_menu_item(ID_LAST_REGION, false);

  // 24. The colours applied to the windows and the palette.
  set_background_colour(g_face_colour, 1);

  // The keys of the frame's controls go to its key handler; the wheel that
  // no window takes reaches the application last.
  route_keys_to_main_frame(g_main_frame);
  Bind(wxEVT_MOUSEWHEEL, mouse_wheel_event);

  // 25. The top window, with its icon.
  SetTopWindow(g_main_frame);
  set_frame_icon();

  // The engine asks for the puzzle number at its first load while a modifier
  // key is held: it reads the keys held now.
  g_modifiers = modifier_keys_held();

  // What an earlier run that ended in the middle of a file operation left,
  // in the log, before the engine starts this run's file operations (the
  // start's own have ended, their records gone).
  note_interrupted_operations(home);

  // 26. The engine thread, with its head start.
  if (start_engine_thread(g_main_frame) != 0) fail_startup(STARTUP_NO_ENGINE_THREAD);

  // 27.
  g_main_panel->Refresh();
  return true;
}

void release_static_defaults() {
  // The toolbar's pictures first: every window that showed them is gone.
  for (int i = 0; i < BITMAP_COUNT; i++) {
    g_bitmap_masks[i] = nullptr;
    g_bitmaps[i] = wxNullBitmap;
  }
  g_bitmaps_loaded = 0;
  for (auto& b : g_logic_tree_bitmaps) b = wxNullBitmap;
  // Then the defaults in the reverse order of their making.
  g_custom_cursor = wxNullCursor;
  g_system_font = wxNullFont;
  g_panel_font = wxNullFont;
  g_face_colour = wxNullColour;
}

int MyApp::OnExit() {
  release_static_defaults();
  wxApp::OnExit();
  return 0;
}

MyApp::~MyApp() {
  // The close path has written them, or the user chose to exit without them.
  if (!preferences_settled_at_close()) save_defs();
  // The run's end: a start after it (also one this process makes) goes on.
  g_home_lock.release();
}

// ---- SimFrameEvt2 ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(SimFrameEvt2, wxEvtHandler)
  EVT_ACTIVATE(SimFrameEvt2::OnActivate)
  EVT_SET_FOCUS(SimFrameEvt2::OnSetFocus)
wxEND_EVENT_TABLE()

void SimFrameEvt2::OnActivate(wxActivateEvent& event) {
  note_route(Route::kFocusActivate);
  if (event.GetActive() && g_main_frame != nullptr) g_main_frame->SetFocus();
}

void SimFrameEvt2::OnSetFocus(wxFocusEvent& /*event*/) { note_route(Route::kFocusSetFocus); }
