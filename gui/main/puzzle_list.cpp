#include "gui/main/puzzle_list.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/file_handle.h"
#include "engine/model/grid_eval.h"
#include "engine/model/pfile_known.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/diagram.h"
#include "engine/view/mouse.h"
#include "gui/main/app.h"
#include "gui/main/bmp_but.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/latin1.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/message_box.h"
#include "gui/main/puzzle_combo.h"
#include "gui/main/puzzle_rows.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/text_dialog.h"
#include "gui/main/toolbar.h"
#include "gui/tools/explorer_window.h"

int g_list_widened = 0;

namespace {

// Toolbar buttons that give way to the widened list, from the last one down.
constexpr int kWidenFirstButton = 16;
constexpr int kWidenLastButton = 4;
constexpr int kWidenStep = 24;

wxColour rgb_colour(int rgb) { return wxColour((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// Selects row on the list and keeps it in sight.
void select_row(int row) {
  PuzzleCombo* list = g_puzzle_combo;
  if (list == nullptr) return;
  if (row >= 0 && row < static_cast<int>(list->GetCount())) list->SetSelection(row);
}

// ---- The commands' pieces ----------------------------------------------------------------------

// A text typed into a dialog, for the puzzle file: Latin-1 (a character
// outside it becomes '?'), at most max characters.
std::string file_text(const wxString& typed, int max) {
  std::string text = to_latin1(typed, '?');
  if (text.size() > static_cast<size_t>(max)) text.resize(max);
  return text;
}

std::string engine_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// What the title dialogs propose: the current puzzle's title, or, while the
// explorer edits the methods library, the name of the current logic. Copied
// with the engine parked (the engine rewrites both as it works); false when a
// long operation runs (the busy line is logged). chosen, when given, notes
// under the same park what the user chose (the record a save writes over)
// and checks that the write can go on: false from it ends the command
// before its dialog.
bool proposed_title(bool library_name, std::string* out, const std::function<bool()>& chosen = nullptr) {
  EnginePark park;
  if (!park) return false;
  *out = library_name ? engine_text(g_class_name, sizeof g_class_name)
                      : engine_text(g_puzzle_title, sizeof g_puzzle_title);
  return !chosen || chosen();
}

// The refusals of a write into the current file that are known before the
// command's first dialog (the file is no puzzle file, the user may not write
// it, and, for a command by row, the file no longer holds what its list was
// read from), logged as the write logs them; the engine parked.
bool write_not_refused(bool by_row, NewRecord adds = NewRecord::kNone) {
  return pfile_write_allowed(nullptr, by_row, adds);
}

// The records of the current file as this run knows them (its list, or its
// own last write): their count, and the title of one.
int known_count() {
  const std::vector<uint8_t>* known = known_pfile(current_pfile_path());
  return known != nullptr ? listed_count(pfile_bytes_count(*known)) : 0;
}

std::string known_title(int index) { return known_record_title(current_pfile_path(), index); }

// While the explorer shows another file than the current puzzle's own, a
// resave checks and writes the puzzle's own file: for one park that file is
// the store's current file, with the puzzle's row, and the file shown comes
// back afterwards with its lists (a refused write may have filled them from
// the puzzle's file meanwhile). The puzzle's own file is not read as a list
// here: the resave's check is that the file holds what this run knows of it.
class OwnFileScope {
 public:
  explicit OwnFileScope(bool resave) {
    active_ = resave && havelastload != 0 && is_last_pfile() == 0;
    if (!active_) return;
    copy_field(dir_, sizeof dir_, g_pfile_dir);
    copy_field(name_, sizeof name_, g_pfile_name);
    index_ = g_puzzle_index;
    sel_ = g_puzzle_sel;
    count_ = g_puzzle_count;
    copy_field(g_pfile_dir, sizeof g_pfile_dir, g_last_pfile_dir);
    copy_field(g_pfile_name, sizeof g_pfile_name, g_last_pfile_name);
    g_puzzle_index = g_last_puzzle_index;
    g_puzzle_sel = g_last_puzzle_sel;
    g_puzzle_count = known_count();
  }
  ~OwnFileScope() {
    if (!active_) return;
    copy_field(g_pfile_dir, sizeof g_pfile_dir, dir_);
    copy_field(g_pfile_name, sizeof g_pfile_name, name_);
    g_puzzle_index = index_;
    g_puzzle_sel = sel_;
    g_puzzle_count = count_;
    // No file current (the library's viewer open, nothing chosen in it):
    // nothing to read, and the lists keep what they show.
    if (g_pfile_name[0] != 0) refresh_puzzle_list(5);
  }
  OwnFileScope(const OwnFileScope&) = delete;
  OwnFileScope& operator=(const OwnFileScope&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
  char dir_[PFILE_DIR_SIZE];
  char name_[PFILE_NAME_SIZE];
  int index_ = -1;
  int sel_ = 0;
  int count_ = 0;
};

// The scope of the write under way (null: none), so that the write's
// ending leaves the lists of the file shown to the scope.
OwnFileScope* g_own_file_scope = nullptr;

// Steps 4 and 5 of a title save, the engine parked: target is read then;
// the record is written where the file holds it now (a save as new appends
// at the file's end as it is when it is written, also after another
// program added records). The record saved is the grid's from now on.
bool save_title_parked(int (*target)(), const std::string& title) {
  const int index = target();
  if (save_puzzle(index, title.c_str()) == 0) return false;
  // Where the record went: the save's position.
  const int at = g_case_num;
  g_saved_undo_depth = g_undo_depth.load();
  g_puzzle_sel = at;
  g_puzzle_index = at;
  grid_stored();
  if (g_own_file_scope == nullptr || !g_own_file_scope->active()) {
    refresh_puzzle_list(0);
    select_row(g_puzzle_index);
  }
  enable_resave_menu(1);
  return true;
}

int target_selected() { return g_puzzle_sel; }
int target_new() { return g_puzzle_count; }
// The record a resave writes: the current one, or, while the grid holds
// another puzzle, its record in this file (-1: none).
int target_current() {
  if (g_puzzle_index >= 0) return g_puzzle_index;
  return replaced_record();
}

// The resave check, the engine parked, the puzzle's own file current: the
// grid has a record in the file, and the file holds what this run knows of
// it (its list, or its own last write). 0 when it does; -1 when the file
// changed since (logged, the list read again, the rows followed their
// records); -2 when the file cannot be read; 1 when there is no record at
// all.
int resave_check_parked() {
  if (target_current() < 0) return 1;
  // A file that cannot be opened is not resaved; one that can is read once,
  // by the check.
  if (!FileHandle(open_file(current_pfile_path(), O_RDONLY)).ok()) return -2;
  if (!pfile_holds_its_list(current_pfile_path())) return -1;
  g_puzzle_count = known_count();
  const int index = target_current();
  return index < 0 || index >= g_puzzle_count ? 1 : 0;
}

// A failed resave check (-1 or -2), the engine parked: the log names the
// file and why. After a change of the file the grid's record followed its
// bytes where it stands once (a resave tried again writes there: no box is
// needed); otherwise the grid left its record, which it is no longer known
// by (the title says <in buffer>, a save as new keeps it). True when the box
// and the resave commands turned off are to follow.
bool resave_refused_parked(int check) {
  if (check == -2) {
    char line[PFILE_DIR_SIZE + PFILE_NAME_SIZE + 160];
    std::snprintf(line, sizeof line, kResaveFileUnread, current_pfile_path().c_str(), target_current() + 1);
    log_text(line, 3);
    return true;
  }
  return target_current() < 0;
}

// After a failed check: the message box under the command's caption (with
// the engine running again) and the resave commands disabled, unless the
// puzzle followed its record. False when the resave may not go on.
bool resave_allowed(wxWindow* parent, int check, const char* caption, bool box) {
  if (check == 0) return true;
  if (check < 0 && box) {
    message_box(parent, check == -2 ? kFileGone : kRecordChanged, caption, wxOK | wxICON_EXCLAMATION);
    enable_resave_menu(0);
  }
  return false;
}

// ---- Writing the grid into a record of the file ----------------------------------------------

// A command that writes the grid into the record its target names: the
// target, whether it is a resave (the current record, checked first), and
// the caption of its question.
struct GridWrite {
  int (*target)();
  bool resave;
  const char* caption;
  // Given before the dialogs: the record's number (0: the grid is appended
  // as a new record), and whether the user said Yes to the replace question.
  int number = 0;
  bool asked = false;
};

// The number of record index of the file, or 0 past its records (a save
// there appends).
int record_number(int index) { return index >= 0 && index < g_puzzle_count ? index + 1 : 0; }

// The leave to write, asked before any other dialog of the command: a resave
// needs its record (the resave check, with its message box); and while the
// grid is not the puzzle of the record (grid_is_own_puzzle) the user is
// asked whether it replaces that puzzle: No, or a refused park, ends the
// command with nothing written. A new record needs no leave.
bool leave_to_write(wxWindow* parent, GridWrite& w) {
  int check = 0;
  bool box = false;
  std::string record_title;
  {
    EnginePark park;
    if (!park) return false;
    // A resave works on the puzzle's own file, whichever the explorer shows.
    OwnFileScope own(w.resave);
    // A write that will be refused is refused before any question; a
    // resave's record is the resave check's.
    const bool by_row = !w.resave && record_number(w.target()) != 0;
    if (!write_not_refused(by_row, !by_row && !w.resave ? NewRecord::kAppend : NewRecord::kNone)) return false;
    if (w.resave) check = resave_check_parked();
    if (check < 0) box = resave_refused_parked(check);
    if (check == 0) {
      const int index = w.target();
      w.number = record_number(index);
      if (w.number == 0 || grid_is_own_puzzle(index) != 0) return true;
      record_title = known_title(index);
    }
  }
  if (!resave_allowed(parent, check, w.caption, box)) return false;
  wxString question;
  question.Printf(kReplaceQuestion, w.number, from_latin1(record_title), w.number);
  if (message_box(parent, question, w.caption, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) != wxID_YES) return false;
  w.asked = true;
  return true;
}

// The write, after the command's dialogs, with the engine parked: only while
// the target is still the record the leave was given for (and, without a
// question, the grid still its puzzle); otherwise nothing is written and
// the log says why. The write itself acts only while the file holds what its
// list was read from. The resave check's message box comes after the park.
void write_with_leave(wxWindow* parent, const GridWrite& w, const std::function<void()>& write) {
  int check = 0;
  bool box = false;
  {
    EnginePark park;
    if (!park) return;
    OwnFileScope own(w.resave);
    g_own_file_scope = &own;
    struct Unset {
      ~Unset() { g_own_file_scope = nullptr; }
    } unset;
    if (w.resave) check = resave_check_parked();
    if (check < 0) box = resave_refused_parked(check);
    if (check == 0) {
      const int index = w.target();
      const int number = record_number(index);
      if (number == w.number && (w.asked || number == 0 || grid_is_own_puzzle(index) != 0)) {
        write();
        return;
      }
      // The answer, or the lack of a question, was about a record the grid
      // or the selection no longer stands for.
      if (number != w.number && !w.resave) {
        log_text(kSelectionMoved, 3);
        return;
      }
      char line[200];
      if (number != w.number)
        std::snprintf(line, sizeof line, kResaveGridMoved, w.number, number);
      else
        std::snprintf(line, sizeof line, kGridNowAnother, w.number);
      log_text(line, 3);
      return;
    }
    if (check == 1) {
      char line[160];
      std::snprintf(line, sizeof line, kResaveGridDetached, w.number);
      log_text(line, 3);
    }
  }
  resave_allowed(parent, check, w.caption, box);
}

// A title save: the leave to write, the dialog with the proposed title, then
// the save.
void title_save(wxWindow* parent, const char* caption, int (*target)(), bool resave = false) {
  GridWrite w{target, resave, caption};
  if (!leave_to_write(parent, w)) return;
  std::string proposed;
  if (!proposed_title(g_explorer_folder == 2, &proposed)) return;
  wxString typed;
  if (!ask_text(parent, caption, caption, from_latin1(proposed), &typed)) return;
  const std::string title = file_text(typed, TITLE_MAX);
  write_with_leave(parent, w, [&] { save_title_parked(target, title); });
}

// The pattern sample of the current logic ('O') or of its marked candidates
// only ('P'), appended with settings that keep its candidates as they are.
// The title is asked for first; the grid then becomes the pattern only for
// the save, within one park, and comes back whatever the outcome. A pattern
// is no puzzle of its own (its grid keeps no givens as values): it is saved
// without givens, and the grid stays its own record's puzzle (the pattern's
// row is selected).
void pattern_save(wxWindow* parent, int letter) {
  std::string proposed;
  if (!proposed_title(g_explorer_folder == 2, &proposed, [] { return write_not_refused(false, NewRecord::kAppend); }))
    return;
  wxString typed;
  if (!ask_text(parent, kSavePattern, kSavePattern, from_latin1(proposed), &typed)) return;
  std::string title = file_text(typed, TITLE_MAX);
  if (title.size() <= static_cast<size_t>(PATTERN_MARK_MAX)) title += kPatternMark;

  EnginePark park;
  if (!park) return;
  save_snapshot(9);
  int givens[9];
  std::memcpy(givens, g_givens, sizeof givens);
  const uint32_t id[2] = {g_puzzle_id[0], g_puzzle_id[1]};
  const std::string grid_title = engine_text(g_puzzle_title, sizeof g_puzzle_title);
  const int has_url = g_puzzle_has_url;
  make_sample_grid(letter);
  clear_givens();
  const uint16_t settings = g_defs.settings;
  g_defs.settings = static_cast<uint16_t>((settings | PREF_NO_SOLVED_SINGLES) & ~PREF_ALWAYS_SINGLES);
  // The file then holds the pattern, not the grid: closing still asks about
  // changes of the grid that no save has kept.
  const uint32_t stored = g_stored_serial;
  const bool saved = save_puzzle(g_puzzle_count, title.c_str()) != 0;
  g_stored_serial = stored;
  restore_snapshot(9);
  std::memcpy(g_givens, givens, sizeof givens);
  g_puzzle_id[0] = id[0];
  g_puzzle_id[1] = id[1];
  copy_field(g_puzzle_title, sizeof g_puzzle_title, grid_title.c_str());
  g_puzzle_has_url = has_url;
  g_defs.settings = settings;
  if (!saved) return;
  g_puzzle_sel = g_case_num;
  save_last_index();
  refresh_puzzle_list(0);
  select_row(g_puzzle_sel);
}

// An insert before (offset 0) or after (offset 1) the selected row; at or
// after the new-case row it appends.
void insert_save(wxWindow* parent, const char* caption, int offset) {
  std::string proposed;
  if (!proposed_title(false, &proposed, [&] {
        const int position = std::min(g_puzzle_sel + offset, g_puzzle_count);
        return write_not_refused(position < g_puzzle_count, NewRecord::kInsert);
      }))
    return;
  wxString typed;
  if (!ask_text(parent, caption, caption, from_latin1(proposed), &typed)) return;
  const std::string title = file_text(typed, TITLE_MAX);

  EnginePark park;
  if (!park) return;
  const int inserted = insert_puzzle(std::min(g_puzzle_sel + offset, g_puzzle_count), title.c_str());
  if (inserted == 0) return;
  // Where it went: before the new-case row, at the file's end as it is now.
  const int position = inserted - 1;
  g_puzzle_sel = position;
  g_puzzle_index = position;
  grid_stored();
  refresh_puzzle_list(0);
  select_row(position);
  enable_resave_menu(1);
}

// "Resave This Puzzle": the grid over its record, with no dialog while the
// grid is still the puzzle loaded from that record. Once another puzzle has
// come into the grid, the record would silently become that puzzle: the user
// is asked first, and No writes nothing; Yes makes the grid that record's
// puzzle.
void resave_plain(wxWindow* parent) {
  GridWrite w{target_current, true, kReplaceCaption};
  if (!leave_to_write(parent, w)) return;
  write_with_leave(parent, w, [&w] {
    const std::string title = engine_text(g_puzzle_title, sizeof g_puzzle_title);
    if (w.asked)
      save_title_parked(target_current, title);
    else
      save_puzzle(g_puzzle_index, title.c_str());
  });
}

void resave_url(wxWindow* parent) {
  GridWrite w{target_current, true, kResaveUrl};
  if (!leave_to_write(parent, w)) return;
  std::string proposed;
  {
    EnginePark park;
    if (!park) return;
    proposed = engine_text(g_puzzle_url, sizeof g_puzzle_url);
  }
  wxString typed;
  if (!ask_text(parent, kResaveUrl, kResaveUrl, from_latin1(proposed), &typed)) return;
  const std::string url = file_text(typed, URL_MAX);
  write_with_leave(parent, w, [&url] {
    copy_field(g_puzzle_url, sizeof g_puzzle_url, url.c_str());
    const std::string title =
        file_text(from_latin1(engine_text(g_puzzle_title, sizeof g_puzzle_title)), TITLE_MAX);
    save_title_parked(target_current, title);
  });
}

void delete_selected(wxWindow* parent) {
  int sel, current;
  {
    EnginePark park;
    if (!park) return;
    sel = g_puzzle_sel;
    current = g_puzzle_index;
    if (sel < 0 || sel >= g_puzzle_count) return;
    if (!write_not_refused(true)) return;
  }
  const bool loaded = sel == current;
  if (message_box(parent, loaded ? kDeleteCurrent : kDeleteOther, kDeleteCaption,
                  wxOK | wxCANCEL | (loaded ? wxICON_EXCLAMATION : 0)) != wxID_OK)
    return;

  EnginePark park;
  if (!park) return;
  // The selection and the file as they are now; the rows remembered (the
  // grid's record among them) follow the removal.
  sel = g_puzzle_sel;
  if (sel < 0 || sel >= g_puzzle_count) return;
  const bool had_record = g_home_row >= 0;
  if (delete_puzzle(sel) == 0) return;
  if (had_record && g_home_row < 0) enable_resave_menu(0);
  refresh_puzzle_list(0);
  select_row(g_puzzle_sel);
}

// The load: a reload request for the selected record. While a long operation
// runs it is stopped first (the stop controls' stop, which an operation that
// is about to begin takes too), and the load goes on once the engine stands.
void load_selected() {
  auto park = std::make_unique<EnginePark>(EnginePark::kQuery);
  if (!*park) {
    stop_after_refused_park();
    park = std::make_unique<EnginePark>(EnginePark::kAction);
    if (!*park) return;
  }
  const int sel = g_puzzle_sel;
  if (sel < 0 || sel >= g_puzzle_count) return;
  // The index and the kind first, the request last.
  post_reload(sel, LOAD_PFILE);
  enable_resave_menu(1);
  g_stop = 1;
  // The lists change once the engine has loaded the record: its row marked
  // (a load refused leaves the marks, and the list is read again).
}

}  // namespace

// ---- The list -------------------------------------------------------------------------------

PuzzleRows puzzle_list_rows(int count) {
  PuzzleRows rows;
  rows.form = PuzzleRows::Form::kMain;
  rows.count = std::clamp(count, 0, MAX_PUZZLES);
  rows.titles = index_titles(rows.count);
  // The mark and the stars speak of the current puzzle's own file: another
  // file the explorer shows has no row of the current puzzle, and its
  // number there is only that file's last puzzle used. (With the explorer
  // closed, or closing, the current file is the puzzle's own.)
  const bool own_file = g_explorer_mode == 0 || havelastload == 0 || is_last_pfile() != 0;
  const int current = g_puzzle_index;
  rows.starred = own_file && current == -1;
  rows.marked = own_file ? current : -1;
  rows.closing = PuzzleRows::Closing::kNewCase;
  return rows;
}

int refresh_puzzle_list(int mode) {
  // Mode 9 (the previous or next puzzle) while the explorer is open: both
  // lists follow the puzzle the step loads while the explorer's list shows
  // the current file; they are left alone while it shows none. The index is
  // taken afresh: a side switch makes its side's file current without
  // reading it. The explorer's state is the GUI thread's, and the engine
  // calls this on its own thread too: the check and the refill run there.
  // The selection is the step's row.
  if (mode == 9 && g_explorer_mode != 0) {
    run_on_gui([] {
      EnginePark park(EnginePark::kQuery);
      if (park && explorer_list_shows_current_file()) refresh_puzzle_list(5);
    });
    return 0;
  }
  // The engine reads the index on its own thread, holding the model lock, and
  // hands the rows over; GUI callers run it with the engine parked (or, in
  // the frame's constructor, before the engine's first load).
  int n;
  if (mode == 1 || mode == 9) {
    n = g_puzzle_count;
  } else {
    // A file opened (the frame's start, the explorer's file, a side that
    // comes up) is read; after a command (and the explorer's close, whose
    // reload looked at the puzzle's file) the file's bytes as it last read
    // or wrote them are the list's: the file is read once for it.
    n = mode == 2 ? read_pfile_index() : known_pfile_index();
    // The lists shown are read from these bytes: a command by row on them
    // acts while the file holds them.
    pfile_list_shown(current_pfile_path());
    if (mode == 2) {
      // A file's last puzzle used; but the current puzzle's own file, opened
      // in the explorer, shows the puzzle's row (also none, where the puzzle
      // left its record): the file's number may name another record.
      const bool own = havelastload != 0 && is_last_pfile() != 0 && g_explorer_mode != 0 &&
                       g_explorer_sample_library == 0;
      g_puzzle_index = own ? g_last_puzzle_index : g_case_num;
      // The row the list then shows selected is the selection: Load and the
      // saves act on it.
      g_puzzle_sel = own && g_last_puzzle_index < 0 ? g_last_puzzle_sel : g_puzzle_index.load();
    }
    if (mode == 13) g_puzzle_sel = n;
  }
  PuzzleRows rows = puzzle_list_rows(n);
  // Mode 5 reads the list again after a command by row found the file
  // changed: the selection followed its record (or went to the new-case
  // row), and the list shows that row, the one a command tried again acts
  // on, not the loaded puzzle's.
  const int selected = mode == 5 ? static_cast<int>(g_puzzle_sel) : -1;
  run_on_gui([rows = std::move(rows), selected]() mutable {
    if (g_puzzle_combo == nullptr) return;
    const int count = rows.count;
    g_puzzle_combo->show_rows(std::move(rows));
    if (selected < 0) {
      show_puzzle_list_selection();
      return;
    }
    select_row(std::min(selected, count));
    update_puzzle_list_colour();
  });
  // While the explorer is open its current list is refilled too. A change of
  // the marks alone (a load, the grid's record moved) leaves its selection
  // the user's; mode 5 selects the selected row; the others the current
  // puzzle.
  if (g_explorer_mode != 0 && mode <= 12) {
    const int sel = mode == 1 || mode == 9 ? -1
                    : mode == 5            ? static_cast<int>(g_puzzle_sel)
                                           : static_cast<int>(g_puzzle_index);
    run_on_gui([sel] {
      if (explorer_live()) fill_puzzle_list(sel, 1);
    });
  }
  return n;
}

void show_puzzle_list_selection() {
  if (!gui_work_runs_here()) {
    run_on_gui([] { show_puzzle_list_selection(); });
    return;
  }
  PuzzleCombo* list = g_puzzle_combo;
  if (list == nullptr) return;
  // The list's own count: the rows it shows, the new-case row last.
  const int count = static_cast<int>(list->GetCount()) - 1;
  const int index = g_puzzle_index, sel = g_puzzle_sel;
  int row = count;
  if (index >= 0 && index < count)
    row = index;
  else if (sel >= 0 && sel <= count)
    row = sel;
  select_row(row);
  update_puzzle_list_colour();
}

void update_puzzle_list_colour() {
  if (!gui_work_runs_here()) {
    run_on_gui([] { update_puzzle_list_colour(); });
    return;
  }
  PuzzleCombo* list = g_puzzle_combo;
  if (list == nullptr) return;
  const bool loaded = g_puzzle_sel == g_puzzle_index;
  const wxColour colour = rgb_colour(loaded ? LIST_LOADED_COLOUR : LIST_OTHER_COLOUR);
  if (list->GetBackgroundColour() == colour) return;
  list->SetBackgroundColour(colour);
  list->Refresh();
}

int puzzle_list_width() {
  PuzzleCombo* list = g_puzzle_combo;
  if (list == nullptr) return g_list_width;
  // The loaded puzzle's row of a three-digit number, with four letters.
  char row[32];
  std::snprintf(row, sizeof row, kLoadedRow, 888, "Abcd");
  // A pixel more for the extent's rounding.
  return std::max(static_cast<int>(g_list_width), list->GetSizeFromTextSize(list->GetTextExtent(row).x + 1).x);
}

int puzzle_list_grown() { return puzzle_list_width() - g_list_width; }

void widen_puzzle_list() {
  PuzzleCombo* list = g_puzzle_combo;
  const int spare = g_list_spare;
  if (list == nullptr || spare == 0 || g_list_widened) return;
  int hide = spare / kWidenStep + 1;
  for (int b = kWidenFirstButton; b >= kWidenLastButton && hide > 0; b--, hide--)
    if (g_toolbar_buttons[b] != nullptr) g_toolbar_buttons[b]->Hide();
  const int row = list->GetSelection();
  const wxRect r = list->GetRect();
  list->SetSize(g_list_x - spare, r.y, puzzle_list_width() + spare, r.height);
  if (row != wxNOT_FOUND) list->SetSelection(row);
  g_list_widened = 1;
}

void restore_puzzle_list() {
  if (!g_list_widened) return;
  g_list_widened = 0;
  layout_top_row();
  if (PuzzleCombo* list = g_puzzle_combo; list != nullptr) {
    const int row = list->GetSelection();
    const wxRect r = list->GetRect();
    list->SetSize(g_list_x, r.y, puzzle_list_width(), r.height);
    if (row != wxNOT_FOUND) list->SetSelection(row);
  }
  for (int b = kWidenLastButton; b <= kWidenFirstButton; b++)
    if (g_toolbar_buttons[b] != nullptr) g_toolbar_buttons[b]->Show();
}

// ---- The commands ---------------------------------------------------------------------------

namespace {

// The commands that write the grid or a title into the current puzzle file,
// or remove a record from it.
bool writes_into_file(int id) {
  switch (id) {
    case ID_SAVE_LOGIC_PATTERN:
    case ID_SAVE_PATTERN_PLAIN:
    case ID_SAVE_TO_SELECTED:
    case ID_EXPLORER_SAVE_SELECTED:
    case ID_SAVE_AS_NEW:
    case ID_EXPLORER_SAVE_NEW:
    case ID_SAVE_AFTER:
    case ID_EXPLORER_INSERT_AFTER:
    case ID_SAVE_BEFORE:
    case ID_EXPLORER_INSERT_BEFORE:
    case ID_DELETE_PUZZLE:
    case ID_RESAVE:
    case ID_RESAVE_NOTES:
    case ID_RESAVE_URL:
      return true;
    default:
      return false;
  }
}

}  // namespace

void puzzle_file_command(wxWindow* parent, int id) {
  // Each list shows what the command left once, at its end.
  ListBatch batch;
  // While the methods library's viewer is open the current file is one of
  // the library's, which the viewer only shows: such a command (its menu
  // item is off, but a key or another window may still send it) is refused
  // before any dialog. A resave writes the puzzle's own file, which may be
  // the user's (the viewer opened over it, nothing chosen in it yet).
  const bool resave = id == ID_RESAVE || id == ID_RESAVE_NOTES || id == ID_RESAVE_URL;
  if (g_explorer_folder == 1 && writes_into_file(id) && !(resave && g_grid_file_library == 0)) {
    log_text(kViewerWritesNothing, 4);
    return;
  }
  switch (id) {
    case ID_STORE_DIAGRAM:
      if (EnginePark park; park) store_diagram();
      break;
    case ID_RETRIEVE_DIAGRAM:
      if (EnginePark park; park) {
        retrieve_diagram();
        g_redraw = 1;
      }
      break;
    case ID_LOAD_PUZZLE:
    case ID_LOAD_PUZZLE_OTHER:
    case ID_LOAD_BUTTON:
      load_selected();
      break;
    case ID_SAVE_LOGIC_PATTERN:
      pattern_save(parent, 'O');
      break;
    case ID_SAVE_PATTERN_PLAIN:
      pattern_save(parent, 'P');
      break;
    case ID_PUZZLE_LIST:
      if (g_puzzle_combo != nullptr && g_puzzle_combo->GetSelection() != wxNOT_FOUND)
        g_puzzle_sel = g_puzzle_combo->GetSelection();
      break;
    case ID_SAVE_TO_SELECTED:
    case ID_EXPLORER_SAVE_SELECTED:
      title_save(parent, kSaveToSelected, target_selected);
      break;
    case ID_SAVE_AS_NEW:
    case ID_EXPLORER_SAVE_NEW:
      title_save(parent, kSaveAsNew, target_new);
      break;
    case ID_SAVE_AFTER:
    case ID_EXPLORER_INSERT_AFTER: {
      // After the last puzzle: a plain save as new.
      int count = -1;
      if (EnginePark park; park) count = g_puzzle_count;
      if (count < 0) break;
      if (g_puzzle_sel == count - 1)
        title_save(parent, kSaveAsNew, target_new);
      else
        insert_save(parent, kInsertAfter, 1);
      break;
    }
    case ID_SAVE_BEFORE:
    case ID_EXPLORER_INSERT_BEFORE:
      insert_save(parent, kInsertBefore, 0);
      break;
    case ID_DELETE_PUZZLE:
      delete_selected(parent);
      break;
    case ID_RESAVE:
      resave_plain(parent);
      break;
    case ID_RESAVE_NOTES:
      title_save(parent, kResaveNotes, target_current, true);
      break;
    case ID_RESAVE_URL:
      resave_url(parent);
      break;
    default:
      break;
  }
  // The tail of every command: the colour, and the click marks cleared
  // (skipped quietly while an operation runs).
  update_puzzle_list_colour();
  if (EnginePark park(EnginePark::kQuery); park) clear_marks(3);
}

void SimFrame::OnPuzzleFile(wxCommandEvent& event) {
  if (route_stops(Route::kFramePuzzleFile)) return;
  const int id = event.GetId();
  if (id == ID_LOAD_BUTTON && g_toolbar_buttons[TB_LOAD] != nullptr) {
    g_toolbar_buttons[TB_LOAD]->Refresh();
    g_toolbar_buttons[TB_LOAD]->Update();
  }
  puzzle_file_command(this, id);
  SetFocus();
}

// ---- The cube-file dialogs ------------------------------------------------------------------

namespace {

// The file dialog for saving, with the overwrite question; OK puts the chosen
// name and folder in place of the current puzzle file's.
bool ask_cube_file_with(wxWindow* parent, const char* filter) {
  wxFileDialog dialog(parent, kCubeFileTitle, path_to_wx(g_pfile_dir), path_to_wx(g_pfile_name), filter,
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return false;
  const std::string folder(dialog.GetDirectory().fn_str());
  const std::string name(dialog.GetFilename().fn_str());
  if (EnginePark park; park) {
    copy_field(g_pfile_dir, sizeof g_pfile_dir, folder.c_str());
    copy_field(g_pfile_name, sizeof g_pfile_name, name.c_str());
  }
  return true;
}

}  // namespace

void ask_cube_file(wxWindow* parent) { ask_cube_file_with(parent, kCubeFileFilter); }

int ask_cube_file_xxx() { return ask_cube_file_with(nullptr, kCubeFileFilterOther) ? 0 : 1; }
