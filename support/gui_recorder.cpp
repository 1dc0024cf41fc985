/*
 * Implements the GUI's functions without a GUI: each request to a window, menu or dialog is noted
 * in one shared recorder, and questions get prepared answers. Entries are added under
 * gui_record_mutex; where a hook is set for the event, it is copied out under the lock and run
 * after the lock is released, so it may call back into these functions. Other threads' entries can
 * therefore arrive between the noting and the hook. gui_record_snapshot gives a consistent copy to
 * inspect while recording goes on.
 */
#include "support/gui_recorder.h"

#include <cstddef>
#include <cstdio>
#include <utility>

#include "engine/gui_api.h"
#include "engine/view/view_control.h"

// Built on first use, so it also serves calls made during static initialization. The reference
// comes without the lock: callers hold gui_record_mutex while others may be recording.
GuiRecorder& gui_record() {
  static GuiRecorder r;
  return r;
}

// Not recursive: a thread holding it must not call the recording functions or gui_record_snapshot,
// which lock it themselves.
std::mutex& gui_record_mutex() {
  static std::mutex m;
  return m;
}

// Hooks stay set; only the recorded data and the prepared answers go. It takes no lock itself.
void GuiRecorder::clear() {
  logs.clear();
  callbacks.clear();
  cursors.clear();
  calls.clear();
  view_image.clear();
  view_images = 0;
  dropped = 0;
  confirm_answers.clear();
}

// Matches any part of a line, whereas count_logged wants the whole text, line end included.
bool GuiRecorder::logged(const std::string& text) const {
  for (const auto& l : logs)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

int GuiRecorder::count_logged(const std::string& text) const {
  int n = 0;
  for (const auto& l : logs)
    if (l.text == text) n++;
  return n;
}

// Compares the start only: "enable_undo(" finds "enable_undo(1)". A call shorter than prefix does
// not match.
bool GuiRecorder::called(const std::string& prefix) const {
  for (const auto& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

std::string GuiRecorder::all_logs() const {
  std::string s;
  for (const auto& l : logs) s += l.text;
  return s;
}

// One lock covers all the lists, so they belong to the same moment. Hooks and prepared answers are
// not carried over, and a new recorded field has to be added here by hand.
GuiRecorder gui_record_snapshot() {
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  GuiRecorder copy;
  copy.logs = gui_record().logs;
  copy.callbacks = gui_record().callbacks;
  copy.cursors = gui_record().cursors;
  copy.calls = gui_record().calls;
  copy.view_image = gui_record().view_image;
  copy.view_images = gui_record().view_images;
  copy.dropped = gui_record().dropped;
  return copy;
}

namespace {

// Appends to one of the recorder's lists (the recorder's lock held); a list
// that reached twice the kept length loses its older half.
template <class T, class... A>
void keep(std::vector<T>& list, A&&... entry) {
  // A full list drops its oldest kKeep entries and holds kKeep + 1 after the append, so the newest
  // kKeep are always there. Dropping in bulk spares shifting the list on every append. dropped
  // sums the losses of all lists, so it cannot tell which one was cut.
  if (list.size() >= 2 * GuiRecorder::kKeep) {
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(GuiRecorder::kKeep));
    gui_record().dropped += GuiRecorder::kKeep;
  }
  list.emplace_back(std::forward<A>(entry)...);
}

// fmt may use up to two int values; printf ignores those left over, which lets calls without
// arguments share this path. Text beyond 127 characters is cut.
void record_call(const char* fmt, int a = 0, int b = 0) {
  char buf[128];
  snprintf(buf, sizeof buf, fmt, a, b);
  std::function<void(const std::string&)> f;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    keep(gui_record().calls, buf);
    f = gui_record().on_call;
  }
  if (f) f(buf);
}

}  // namespace

void log_text(const char* text, int kind) {
  std::function<void(const std::string&, int)> f;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    // A null text is stored as an empty line, since a std::string cannot be built from null.
    keep(gui_record().logs, GuiRecorder::LogLine{text ? text : "", kind});
    f = gui_record().on_log;
  }
  if (f) f(text ? text : "", kind);
}

void gui_callback(int code, int value) {
  std::function<void(int, int)> f;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    keep(gui_record().callbacks, code, value);
    f = gui_record().on_callback;
  }
  if (f) f(code, value);
  // Every code but these two also produces a log line, whether or not a hook is set. This comes
  // after the lock is released, as logging through log_text takes it again.
  if (code != CB_BOARD_READY && code != CB_COUNTERS_CHANGED)
    log_printf(3, "No callback=%d,%d!\n", code, value);
}

void update_cursor(int kind) {
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    keep(gui_record().cursors, kind);
  }
  g_redraw = 1;
}

void relayout_main_window(int show) { record_call("relayout_main_window(%d)", show); }
void compute_layout() { record_call("compute_layout()"); }
void update_layout() { record_call("update_layout()"); }
void enable_top_menus(int mask, int values) { record_call("enable_top_menus(0x%x,0x%x)", mask, values); }
void enable_cand_edit_menu(int on) { record_call("enable_cand_edit_menu(%d)", on); }
void reset_toolbar(int mask) { record_call("reset_toolbar(%d)", mask); }
void enable_toolbar_buttons(int mask) { record_call("enable_toolbar_buttons(0x%x)", mask); }
void disable_toolbar_buttons(int mask) { record_call("disable_toolbar_buttons(0x%x)", mask); }
void reset_filter_buttons() { record_call("reset_filter_buttons()"); }
void sync_menus(int partial) { record_call("sync_menus(%d)", partial); }
void refresh_tool_windows() { record_call("refresh_tool_windows()"); }
void solver_window_ready() { record_call("solver_window_ready()"); }
void solver_report(int kind, int print) { record_call("solver_report(%d,%d)", kind, print); }
void show_linking_step(int step) { record_call("show_linking_step(%d)", step); }
void close_main_window() { record_call("close_main_window()"); }
// Three values are more than record_call takes, so the line is formatted and stored here, and
// on_call is not run for it.
void set_toolbar_icon(int button, int bitmap, int tip) {
  char buf[64];
  snprintf(buf, sizeof buf, "set_toolbar_icon(%d,%d,%d)", button, bitmap, tip);
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  keep(gui_record().calls, buf);
}
void update_maker_icon() { record_call("update_maker_icon()"); }
void enable_undo(int on) { record_call("enable_undo(%d)", on); }
void enable_redo(int on) { record_call("enable_redo(%d)", on); }

// on_call runs first, from record_call, then the hook that can act on the question.
void ask_case_number() {
  record_call("ask_case_number()");
  std::function<void()> f;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    f = gui_record().on_ask_case_number;
  }
  if (f) f();
}

// Without a hook the answer is 1. The hook is given path alone; target shows only in the recorded
// line. path must not be null, while a null target is left out.
int confirm_overwrite(const char* path, const char* target) {
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    keep(gui_record().calls,
         std::string("confirm_overwrite(") + path + (target != nullptr ? std::string(", ") + target : "") + ")");
  }
  std::function<int(const std::string&)> f;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    f = gui_record().on_confirm_overwrite;
  }
  return f ? f(path) : 1;
}

void draw_view_image() {
  std::function<void()> f;
  {
    // The GUI copies the image when it is handed over; so does the double.
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    GuiRecorder& r = gui_record();
    // Each image replaces the one before, so only view_images tells how many were drawn. sizeof
    // covers the whole image only while g_view_image is an array of single bytes.
    r.view_image.assign(g_view_image, g_view_image + sizeof g_view_image);
    r.view_images++;
    keep(r.calls, "draw_view_image()");
    f = r.on_view_image;
  }
  if (f) f();
}

// Prepared answers are used up in order: with 1 and 2 queued, three calls return 1, 2 and 0.
// record_call must come before the lock below, because it takes the same mutex.
int confirm_bad_sets(int count) {
  record_call("confirm_bad_sets(%d)", count);
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  auto& answers = gui_record().confirm_answers;
  if (answers.empty()) return 0;
  const int answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

int refresh_puzzle_list(int mode) {
  record_call("refresh_puzzle_list(%d)", mode);
  return 0;
}

// Only the two numbers are recorded; the path and the map are not looked at.
void puzzle_rows_moved(const char* /*path*/, const int* /*map*/, int n, int outside) {
  record_call("puzzle_rows_moved(%d,%d)", n, outside);
}

// Null names are recorded as empty: "d", null and 2 give "set_main_title(d,,2)". on_call is not
// run.
void set_main_title(const char* dir, const char* file, int index) {
  const std::string call = std::string("set_main_title(") + (dir ? dir : "") + "," + (file ? file : "") + "," +
                           std::to_string(index) + ")";
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  keep(gui_record().calls, call);
}
void update_region_menu() { record_call("update_region_menu()"); }
void end_cover_group_edit(int request) { record_call("end_cover_group_edit(0x%x)", request); }

void show_grid_menu(int kind) {
  record_call("show_grid_menu(0x%x)", kind);
  std::function<void(int)> f;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    // Fetched under a second lock, after on_call has run, so a hook that on_call has just set is
    // already used.
    f = gui_record().on_grid_menu;
  }
  if (f) f(kind);
}
