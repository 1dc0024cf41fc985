#include "gui/tools/explorer_puzzles.h"

#include <wx/textdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/pfile_known.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/commands.h"
#include "gui/main/engine_park.h"
#include "gui/main/puzzle_list.h"
#include "gui/tools/explorer_confirm.h"
#include "gui/tools/explorer_window.h"
#include "platform/entry_paths.h"
#include "platform/paths.h"

namespace {

int current_side() { return g_explorer_side == 1 ? 1 : 0; }

std::vector<int> selected_rows() {
  std::vector<int> rows;
  if (g_explorer_list == nullptr) return rows;
  wxArrayInt sel;
  g_explorer_list->GetSelections(sel);
  rows.assign(sel.begin(), sel.end());
  g_list_selections = rows;
  return rows;
}

// The row of a single-row operation: in the editable lists exactly one row
// must be selected; the sample library's list has one selection at most.
// -1: nothing to do.
int chosen_row() {
  const std::vector<int> rows = selected_rows();
  if (rows.size() != 1) return -1;
  return rows[0] >= 0 ? rows[0] : -1;
}

// Fills g_copied_puzzles with the selected rows (the first limit of them,
// in the list's order, with a notice when there are more); their number.
int take_rows(const std::vector<int>& rows, const char* over_limit) {
  int n = static_cast<int>(rows.size());
  if (n > EXPLORER_MAX_SELECTION) {
    log_text(over_limit, 4);
    n = EXPLORER_MAX_SELECTION;
  }
  for (int i = 0; i < n; i++) {
    g_copied_puzzles[i] = static_cast<uint16_t>(rows[static_cast<size_t>(i)]);
  }
  return n;
}

// The ending of every operation that changed the file; runs with the engine
// parked (the refill reads the file's index).
void after_change(int mode) {
  update_same_file_flag();
  refresh_puzzle_list(mode);
  g_side_puzzle_count[current_side()] = g_puzzle_count;
}

// An 8-bit text (Latin-1) from an answer; false when the answer holds a
// character Latin-1 has not.
bool latin1_answer(const wxString& answer, std::string* out) {
  const wxScopedCharBuffer bytes = answer.mb_str(wxConvISO8859_1);
  if (!answer.empty() && bytes.length() == 0) return false;
  out->assign(bytes.data() != nullptr ? bytes.data() : "", bytes.length());
  return true;
}

// The text-entry dialog of the two edits: over the current tree, widened to
// 400 pixels. True on OK, with the answer.
bool ask_wide(const char* message, const char* caption, const std::string& value, wxString* answer) {
  wxWindow* parent = g_explorer_tree != nullptr ? static_cast<wxWindow*>(g_explorer_tree) : g_explorer_window;
  wxTextEntryDialog dialog(parent, message, caption, wxString(value.c_str(), wxConvISO8859_1), wxOK | wxCANCEL);
  dialog.SetSize(wxSize(400, dialog.GetSize().y));
  if (dialog.ShowModal() != wxID_OK) return false;
  *answer = dialog.GetValue();
  return true;
}

// An answer the file cannot store: the command, its puzzle and why.
void log_not_latin1(const char* command, int row) {
  const std::string line = std::string(command) + " failed: puzzle " + std::to_string(row + 1) + " of " +
                           current_pfile_path() + ": the text holds a character outside Latin-1\n";
  log_text(line.c_str(), 4);
}

void trim_trailing_blanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

bool copy_selected_puzzles() {
  const std::vector<int> rows = selected_rows();
  if (rows.empty()) return false;
  int n;
  if (g_explorer_editable != 0) {
    n = take_rows(rows, kCopyLimit);
  } else {
    if (rows[0] < 0) return false;
    g_copied_puzzles[0] = static_cast<uint16_t>(rows[0]);
    n = 1;
  }
  EnginePark park;
  if (!park) return false;
  // A copy refused before it begins (the file changed since its list was
  // read: logged, the list read again) leaves the clipboard, and a Cut
  // waiting in it, as they were, to be pasted. A copy that fails leaves
  // nothing to paste: the clipboard file may still hold the records of an
  // earlier copy, which a paste must not bring back.
  const int copied = copy_records(g_copied_puzzles, n);
  if (copied >= 0) g_copied_puzzle_count = copied == 1 ? n : 0;
  return copied == 1;
}

namespace {
void put_back_parked(const CutRecords& cut);

// True when the first n rows hold the current puzzle's own record: the
// list's marked row, or, in the puzzle's own file, the grid's record's row
// (which follows the file's changes).
bool rows_hold_current_puzzle(const std::vector<int>& rows, int n) {
  const auto among = [&rows, n](int row) {
    return row >= 0 && std::find(rows.begin(), rows.begin() + n, row) != rows.begin() + n;
  };
  if (among(current_list_row(g_explorer_list))) return true;
  EnginePark park(EnginePark::kQuery);
  if (!park || g_puzzle_index < 0 || is_last_pfile() == 0) return false;
  return among(g_puzzle_index);
}

// The question of a removal of the selected rows (the first limit of them)
// while the current puzzle is among them, asked before anything changes; a
// removal that will be refused is refused before it (logged). False: nothing
// is to change.
bool removal_agreed(const std::vector<int>& rows) {
  const int n = std::min(static_cast<int>(rows.size()), EXPLORER_MAX_SELECTION);
  if (!rows_hold_current_puzzle(rows, n)) return true;
  {
    EnginePark park;
    if (!park) return false;
    if (!pfile_write_allowed(nullptr)) return false;
  }
  return confirm_delete(1);
}

// Cut: the question first, while the clipboard, the records an earlier Cut
// left waiting and the file are as they were (Cancel leaves them so); then
// the rows leave the file only once they are safe in the clipboard. The
// earlier Cut's records, which the clipboard no longer holds, go back once
// this one is done (its rows are the file's as they are now); also when it
// is not done, as at a Copy.
void cut_selected_puzzles() {
  const std::vector<int> rows = selected_rows();
  if (rows.empty() || !removal_agreed(rows)) return;
  if (copy_selected_puzzles() && !delete_selected_puzzles(true, true)) put_back_cut_puzzles();
}

}  // namespace

bool delete_selected_puzzles(bool cut, bool agreed) {
  const std::vector<int> rows = selected_rows();
  if (rows.empty()) return false;
  if (!agreed && !removal_agreed(rows)) return false;
  const int n = take_rows(rows, kDeleteLimit);
  EnginePark park;
  if (!park) return false;
  // The rows remembered (the current puzzle's among them) follow the
  // removal.
  const int follow = cut_records(g_copied_puzzles, n, g_puzzle_index, cut);
  if (follow == -2) return false;
  // The records of a Cut are now in the clipboard alone: they wait there for
  // a paste, and go back where they were cut from when none places them.
  CutRecords earlier;
  if (cut) earlier = note_cut_records(g_copied_puzzles, n);
  if (follow != -1) g_puzzle_sel = follow;
  save_last_index();
  after_change(4);
  // An earlier Cut's records, which the clipboard no longer holds, go back
  // now, among the rows as they are now, under the same park.
  put_back_parked(earlier);
  return true;
}

void paste_puzzles(int after) {
  if (g_copied_puzzle_count == 0) {
    log_text(kNothingToPaste, 4);
    return;
  }
  const std::vector<int> rows = selected_rows();
  if (rows.size() != 1) {
    log_text(kSelectOne, 4);
    return;
  }
  if (rows[0] < 0) return;
  const int position = rows[0] + after;
  const int marked = current_list_row(g_explorer_list);
  EnginePark park;
  if (!park) return;
  // The pasted records go before the row the list shows there; the rows
  // remembered (the current puzzle's among them) follow the insert.
  const int pasted = paste_records(position);
  if (pasted == 0) return;
  // Where they went: before the closing row, at the file's end as it is now.
  const int at = g_case_num;
  g_puzzle_sel = at;
  if (is_last_pfile() == 0) {
    // Another file than the puzzle's own: its row is the file's last puzzle
    // used, the first pasted.
    g_puzzle_index = at;
  } else if (marked != -1) {
    // The marked puzzle stays the file's last puzzle used (the paste named
    // the first pasted record), so that the list opened again marks it.
    set_default_case();
  }
  save_last_index();
  after_change(5);
}

void edit_puzzle_info() {
  const int row = chosen_row();
  if (row < 0) return;
  std::string old_title;
  {
    EnginePark park;
    if (!park) return;
    if (row >= MAX_PUZZLES) return;
    // An edit that will be refused is refused before its dialog.
    if (!pfile_write_allowed(nullptr)) return;
    // The record's own title, as its list was read (also where the list shows
    // none: a file of more than 2,000 puzzles).
    old_title = known_record_title(current_pfile_path(), row);
  }
  wxString reply;
  if (!ask_wide(kInfoMessage, kInfoCaption, old_title, &reply)) return;
  std::string answer;
  if (!latin1_answer(reply, &answer)) {
    log_not_latin1("Edit Puzzle Info", row);
    return;
  }
  if (answer == old_title) return;
  trim_trailing_blanks(answer);
  EnginePark park;
  if (!park) return;
  std::vector<char> title(answer.begin(), answer.end());
  title.push_back(0);
  set_puzzle_title(title.data(), current_pfile_path().c_str(), row);
  // The loaded puzzle's record: the puzzle takes its new title.
  follow_edited_record(row);
  after_change(5);
}

void edit_puzzle_url() {
  const int row = chosen_row();
  if (row < 0) return;
  char stored[PUZZLE_URL_SIZE] = {};
  {
    EnginePark park;
    if (!park) return;
    // An edit that will be refused (a file that is no puzzle file, a file
    // changed since its list was read): no dialog, the log says why.
    if (!pfile_write_allowed(nullptr)) return;
    if (rw_puzzle_url(stored, current_pfile_path().c_str(), row, 0) == 0) return;
  }
  stored[PUZZLE_URL_SIZE - 1] = 0;
  wxString reply;
  if (!ask_wide(kUrlMessage, kUrlCaption, stored, &reply)) return;
  std::string answer;
  if (!latin1_answer(reply, &answer)) {
    log_not_latin1("Edit Puzzle URL", row);
    return;
  }
  if (answer == stored) return;
  answer.erase(std::remove(answer.begin(), answer.end(), ' '), answer.end());
  if (answer.size() > static_cast<size_t>(EXPLORER_MAX_URL)) {
    log_text(kUrlTooLong, 3);
    return;
  }
  char address[PUZZLE_URL_SIZE] = {};
  std::memcpy(address, answer.data(), answer.size());
  EnginePark park;
  if (!park) return;
  if (rw_puzzle_url(address, current_pfile_path().c_str(), row, 1) != 0 && row < MAX_PUZZLES)
    g_index_has_url[row] = is_http_url(address) != 0 ? 1 : 0;
  // The loaded puzzle's record: the puzzle takes its new web address.
  follow_edited_record(row);
  after_change(5);
}

namespace {

bool same_file(const std::string& a, const std::string& b) { return platform::same_entry(a, b); }

// The list of side (not the current one) after its file changed: its rows
// read again, with its selected row; then the current side's file is the
// store's current file again, with its index.
void refill_other_side(int side) {
  const int current = current_side();
  const int sel = g_puzzle_sel;
  g_explorer_side = side;
  explorer_select_side(side);
  g_puzzle_sel = g_side_sel_row[side];
  g_list_sync = 0;
  // Both files' lists from the bytes this run knows of them: the one just
  // written, and the current one as its list was read.
  known_pfile_index();
  fill_puzzle_list(-1, 1);
  g_explorer_side = current;
  explorer_select_side(current);
  g_puzzle_sel = sel;
  known_pfile_index();
  g_side_puzzle_count[current] = g_puzzle_count;
}

}  // namespace

namespace {

// Puts back the records of a Cut that the clipboard let go unpasted; the
// caller holds the park, so that the current puzzle's number, the selection
// and the lists follow the file.
void put_back_parked(const CutRecords& cut) {
  if (cut.count() == 0) return;
  // The rows remembered in their file (the current puzzle's, the
  // selections) follow the records put back before them.
  const PutBack back = put_back_records(cut);
  if (back.path.empty() || back.own_file) return;
  if (same_file(back.path, current_pfile_path())) {
    // Into the current file, which the main window's list shows (and this
    // side's, when it shows a file).
    save_last_index();
    after_change(5);
    return;
  }
  const int other = 1 - current_side();
  if (g_explorer_editable != 0 && g_side_list[other] != nullptr && g_side_file_open[other] != 0 &&
      same_file(back.path, platform::join_path(g_side_dir[other], g_side_file[other])))
    refill_other_side(other);
}

}  // namespace

void put_back_cut_puzzles() {
  // Refused while a long operation runs (the busy line): the records keep
  // waiting, kept in their file aside, for the next Copy, Cut or the close.
  EnginePark park;
  if (!park) return;
  put_back_parked(take_cut_records());
}

bool explorer_puzzle_command(int id) {
  switch (id) {
    case ID_LIST_CUT:
      cut_selected_puzzles();
      return true;
    case ID_LIST_COPY: {
      // The copy and the put-back of an earlier Cut's records under one park.
      EnginePark park;
      if (park && copy_selected_puzzles()) put_back_parked(take_cut_records());
      return true;
    }
    case ID_LIST_DELETE:
      delete_selected_puzzles(false);
      return true;
    case ID_LIST_PASTE_BEFORE:
      paste_puzzles(0);
      return true;
    case ID_LIST_PASTE_AFTER:
      paste_puzzles(1);
      return true;
    case ID_LIST_EDIT_INFO:
      edit_puzzle_info();
      return true;
    case ID_LIST_EDIT_URL:
      edit_puzzle_url();
      return true;
    case ID_LIST_GOTO_URL:
      open_puzzle_url();
      return true;
    case ID_LIST_SAVE_AFTER:
    case ID_LIST_SAVE_BEFORE:
    case ID_LIST_SAVE_TO:
    case ID_LIST_SAVE_NEW:
      update_same_file_flag();
      puzzle_file_command(g_explorer_window, id);
      // A command that wrote nothing (answered No or Cancel, refused) left
      // the other side's list as it is: its pending step goes unused, and
      // the next refill of a list does not take it for its own.
      g_list_sync = 0;
      return true;
    default:
      return false;
  }
}
