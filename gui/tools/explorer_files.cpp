#include "gui/tools/explorer_files.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/treectrl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/pfile_known.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/app.h"
#include "gui/main/commands.h"
#include "gui/main/engine_park.h"
#include "gui/main/message_box.h"
#include "gui/main/reopen.h"
#include "gui/main/text_dialog.h"
#include "gui/main/tool_windows.h"
#include "gui/tools/explorer_confirm.h"
#include "gui/tools/explorer_window.h"
#include "platform/entry_paths.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTempFolder = EXPLORER_BUFFER_FOLDER;
constexpr size_t kFolderAndName = 498;  // folder part plus new name

// The entry waiting in the buffer, with what the three g_copied_entry_*
// words do not hold: where a cut entry came from and whether it was pasted.
BufferedEntry g_buffered;

wxString wx_path(const std::string& path) { return wxString(path.c_str(), *wxConvFileName); }

void copy_cut(char* field, size_t size, const std::string& text) { std::snprintf(field, size, "%s", text.c_str()); }

std::string buffer_dir() { return platform::join_path(g_home_dir, kTempFolder); }

std::string format1(const char* pattern, const std::string& a, const std::string& b = std::string()) {
  const size_t n = std::strlen(pattern) + a.size() + b.size() + 1;
  std::string out(n, '\0');
  const int w = std::snprintf(out.data(), n, pattern, a.c_str(), b.c_str());
  out.resize(w > 0 ? static_cast<size_t>(w) : 0);
  return out;
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The pop-up entry: its index, full path and label; false without one.
struct PopupEntry {
  int index = -1;
  std::string relative;
  std::string full;
  std::string label;
};
bool popup_entry(PopupEntry& e) {
  if (g_explorer_tree == nullptr || g_tree_paths == nullptr) return false;
  e.index = tree_item_index(g_popup_tree_item);
  if (e.index < 0 || e.index >= static_cast<int>(g_tree_paths->size())) return false;
  e.relative = (*g_tree_paths)[static_cast<size_t>(e.index)];
  e.full = platform::join_path(g_side_root_dir[g_explorer_side == 1 ? 1 : 0], e.relative);
  e.label = path_bytes(g_explorer_tree->GetItemText(g_popup_tree_item));
  return true;
}

// g_reselect_name from a full path: the part below the current side's root
// (the last scan may have been of the other side, whose root can be longer
// or shorter).
void set_reselect(const std::string& full) {
  const size_t skip = std::strlen(g_side_root_dir[g_explorer_side == 1 ? 1 : 0]) + 1;
  copy_cut(g_reselect_name, sizeof g_reselect_name, full.size() > skip ? full.substr(skip) : std::string());
}

std::string normal(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) p = fs::path(path).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// True when file still holds the current puzzle: the grid's record, whose
// row follows the file's changes (another program's are taken now), with
// the grid its puzzle.
bool still_holds(const std::string& file) {
  if (sync_pfile(file) == PfileNow::kUnreadable) return false;
  return g_last_puzzle_index >= 0;
}

// True when the current puzzle has a record in its own file (the one it
// was loaded from or saved into, by its row there: not the file the
// explorer shows, whose list has its own rows, nor a copy of it, which holds
// the same records), that file is path (a file) or lies inside it (a
// folder), and it still holds the current puzzle.
bool holds_current_puzzle(const std::string& path, bool folder) {
  const std::string file = last_pfile_path();
  if (g_last_puzzle_index < 0 || file.empty()) return false;
  if (folder) {
    const std::string cur = normal(file), at = normal(path);
    if (cur.compare(0, at.size() + 1, at + "/") != 0) return false;
  } else if (!platform::same_entry(file, path)) {
    return false;
  }
  return still_holds(file);
}

// The current puzzle stays in the edit buffer without its file.
void detach_current_puzzle(bool notice) {
  detach_last_puzzle();
  if (notice) log_text(kDetachedNotice, 4);
}

// After an operation that was to take away the file that held the current
// puzzle (held): the puzzle leaves its file only when the file no longer
// holds it, so that an operation that failed, or gave the file back, leaves
// the puzzle, its number and the title as they were.
void detach_if_gone(bool held, bool notice) {
  if (!held || g_last_puzzle_index < 0) return;
  const std::string file = last_pfile_path();
  if (!file.empty() && still_holds(file)) return;
  detach_current_puzzle(notice);
}

void set_buffer_words(const BufferedEntry& e, const std::string& name, int state) {
  g_buffered = e;
  copy_cut(g_copied_entry_temp, sizeof g_copied_entry_temp, e.temp);
  copy_cut(g_copied_entry_name, sizeof g_copied_entry_name, name);
  g_copied_entry_state = state;
}

void clear_buffer_words() { set_buffer_words(BufferedEntry{}, std::string(), 0); }

// The path a box or a line names for a failure that met path, on the
// user's entry: a path of the buffer folder, which the user never chose,
// stands for the entry.
std::string shown_path(const std::string& path, const std::string& entry) {
  return path.empty() || in_buffer_folder(path, buffer_dir()) ? entry : path;
}

// The layer's result on the user's entry as the shell bits, with the error
// box while dialogs are allowed.
int result_bits(const platform::FileOpResult& r, const std::string& entry, int options) {
  if (r.aborted) return SHELL_ABORTED;
  if (r.ok()) return 0;
  int bits = SHELL_FAILED;
  if ((options & SHELL_SILENT) == 0 && g_no_file_confirmation == 0) {
    const std::string text = format1(kShellErrorText, shown_path(r.path, entry), r.reason());
    if (message_box(g_explorer_window, wx_path(text), kShellErrorCaption, wxOK | wxCANCEL | wxICON_ERROR) !=
        wxID_OK)
      bits |= SHELL_ABORTED;
  }
  return bits;
}

// A name typed into one of the explorer's name dialogs: false (with the
// notice) when it would leave its folder or hide itself.
bool typed_name_ok(const std::string& name) {
  if (explorer_name_ok(name)) return true;
  log_text(kBadNameNotice, 4);
  return false;
}

// The log says where each entry the buffer let go went; true when one is
// back at its place (the tree then has to show it).
bool log_returned(const std::vector<ReturnedEntry>& returned) {
  bool back = false;
  for (const ReturnedEntry& r : returned) {
    log_text(returned_log_line(r).c_str(), 4);
    back = back || (!r.trashed && (!r.leftover || (!r.origin.empty() && r.reason.empty())));
  }
  return back;
}

// The notice of a buffer folder that may not serve (buffer_folder_error).
void log_buffer_folder(int error) {
  const std::string why = error == ELOOP     ? "a link, not a folder"
                          : error == ENOTDIR ? "not a folder"
                          : error == EPERM   ? "a folder of another user"
                                             : platform::error_text(error);
  log_text(format1(kBufferFolderNotice, buffer_dir(), why).c_str(), 4);
}

// Expands the current side's tree item of the entry at relative, when there
// is one.
void expand_entry(const std::string& relative) {
  const int side = g_explorer_side == 1 ? 1 : 0;
  if (g_side_tree[side] == nullptr) return;
  const std::vector<std::string>& paths = g_side_paths[side];
  for (int i = 0; i < g_side_item_count[side] && i < static_cast<int>(paths.size()); i++) {
    if (paths[static_cast<size_t>(i)] != relative) continue;
    const wxTreeItemId item = g_side_items[side][i];
    if (item.IsOk()) g_side_tree[side]->Expand(item);
    return;
  }
}

bool ask_name(wxWindow* parent, const char* message, const char* caption, const std::string& proposal,
              std::string& answer) {
  wxString typed;
  if (!ask_text(parent, message, caption, wx_path(proposal), &typed)) return false;
  answer = path_bytes(typed);
  return true;
}

}  // namespace

// ---- The file operation ----------------------------------------------------------------------------------

int shell_file_op(const std::string& from, const std::string& to, int op, int options,
                  platform::FileOpResult* result) {
  ShellQuestions ask;
  const bool trash = (options & SHELL_NO_TRASH) == 0;
  ask.confirm_delete = [trash](const std::string& path) {
    const std::string text = format1(trash ? kShellDeleteText : kShellRemoveText, path);
    return message_box(g_explorer_window, wx_path(text), kShellDeleteCaption, wxOK | wxCANCEL | wxICON_QUESTION) ==
           wxID_OK;
  };
  ask.confirm_replace = [](const std::string& path) {
    // The question says what becomes of what is there now.
    const bool folder = (platform::entry_attributes(path) & platform::ATTR_DIRECTORY) != 0;
    const std::string text = format1(folder ? kShellReplaceFolderText : kShellReplaceText, path);
    return message_box(g_explorer_window, wx_path(text), kShellReplaceCaption,
                       wxOK | wxCANCEL | wxICON_EXCLAMATION) == wxID_OK;
  };
  // A paste reads its entry out of the buffer: a failure there is named by
  // the place the user chose.
  ask.report_error = [&from, &to](const std::string& path, const std::string& reason) {
    const std::string text = format1(kShellErrorText, shown_path(path, to.empty() ? from : to), reason);
    return message_box(g_explorer_window, wx_path(text), kShellErrorCaption, wxOK | wxCANCEL | wxICON_ERROR) ==
           wxID_OK;
  };
  return run_shell_file_op(from, to, op, options, g_no_file_confirmation != 0, ask, result);
}

// ---- Copy buffer -----------------------------------------------------------------------------------------

void forget_copied_path(const std::string& path) {
  // The tree may reach the buffer's place through a link: the entry it is.
  if (g_copied_entry_state == 0 || !platform::same_entry(path, g_copied_entry_temp)) return;
  // What is left of the entry's place in the buffer goes with it.
  std::vector<ReturnedEntry> returned;
  buffer_release(g_buffered, &returned);
  clear_buffer_words();
  log_text("cleared copybuf\n", 4);
  log_returned(returned);
}

void explorer_copy_entry(int cut) {
  // 1.
  PopupEntry e;
  if (!popup_entry(e)) return;
  // The entry may be the engine's current puzzle file.
  EnginePark park;
  if (!park) return;
  // 2.
  if (!platform::path_exists(e.full)) {
    log_text("No such file\n", 4);
    return;
  }
  // 3.
  const int attr = platform::entry_attributes(e.full);
  if (attr == -1) {
    log_text("Copy:no such file 30\n", 3);
    return;
  }
  if ((attr & platform::ATTR_USABLE_MASK) == 0) {
    log_text("Copy:can't copy file \n", 4);
    return;
  }
  if ((attr & platform::ATTR_PROTECTED_MASK) != 0) {
    log_text("Copy:readonly/system file\n", 4);
    return;
  }
  const bool folder = (attr & platform::ATTR_DIRECTORY) != 0;
  // Only a real folder of this user's holds the buffer. (A missing one
  // fails below, as any folder that cannot take the entry.)
  if (const int error = buffer_folder_error(buffer_dir()); error != 0 && error != ENOENT) {
    log_buffer_folder(error);
    return;
  }
  // A cut takes the current puzzle's file out of its place at once: the
  // puzzle stays in the edit buffer without it, once it is gone (not after a
  // failure that left it there).
  const bool held = cut != 0 && holds_current_puzzle(e.full, folder);
  // 4. to 6. The new entry first, in a place of its own beside the waiting
  // one; a failure changes neither the buffer nor the files.
  // A cut across file systems that could not remove all of its source has
  // the whole entry in the buffer all the same: it is kept there, and the
  // line says what stayed behind.
  BufferedEntry taken;
  const platform::FileOpResult r = buffer_take(e.full, buffer_dir(), cut != 0, taken);
  const int bits = result_bits(r, e.full, 0);
  const bool in_part = !r.ok() && !r.placed.empty();
  if (!in_part && (bits & (SHELL_ABORTED | SHELL_FAILED)) != 0) {
    detach_if_gone(held, true);
    // A failure is logged whichever button closed its box.
    if (bits & SHELL_FAILED)
      log_text(file_op_log_line("Copy: move to temp fail 32", e.full, r, buffer_dir()).c_str(), 3);
    return;
  }
  // Then the previous one goes (an unpasted cut back to its place); when it
  // can go nowhere, the new one is given back and everything stays. The tree
  // shows what came back, each side keeping its selection, unless the
  // refill after a cut moves it.
  std::vector<ReturnedEntry> returned;
  if ((g_copied_entry_state & 3) != 0) {
    const platform::FileOpResult released = buffer_release(g_buffered, &returned);
    if (!released.ok()) {
      buffer_release(taken, &returned);
      // The entry that could not go: a cut one by its place, a copy by its
      // name.
      const std::string waiting = g_buffered.origin.empty() ? std::string(g_copied_entry_name) : g_buffered.origin;
      log_text(file_op_log_line("Copy:delete buffer fail 31", waiting, released, buffer_dir()).c_str(), 3);
      detach_if_gone(held, true);
      const bool back = log_returned(returned);
      if (in_part || back) reload_explorer_side(in_part ? 1 : 3, 0);
      return;
    }
  }
  // 7. The three words together.
  set_buffer_words(taken, e.label, (cut != 0 ? 1 : 2) | (folder ? 4 : 0));
  detach_if_gone(held, true);
  if (in_part) log_text(file_op_log_line("Copy: move to temp fail 32", e.full, r, buffer_dir()).c_str(), 3);
  const bool back = log_returned(returned);
  // 8.
  if (cut != 0)
    reload_explorer_side(1, 0);
  else if (back)
    reload_explorer_side(3, 0);
}

void explorer_delete_entry() {
  // 1.
  PopupEntry e;
  if (!popup_entry(e)) {
    log_text("Delete, no index 21\n", 3);
    return;
  }
  if (e.index == 0) {
    log_text("Can't Delete root\n", 4);
    return;
  }
  EnginePark park;
  if (!park) return;
  // 2.
  const int attr = platform::entry_attributes(e.full);
  if (attr == -1) {
    log_text("Del file error 23\n", 3);
    return;
  }
  if ((attr & platform::ATTR_USABLE_MASK) == 0 || (attr & platform::ATTR_PROTECTED_MASK) != 0) {
    log_text("Can't delete file\n", 4);
    return;
  }
  int bits = 0;
  if ((attr & platform::ATTR_DIRECTORY) != 0) {
    // 3. A folder that holds the current puzzle's file: asked first; on OK
    // the puzzle stays in the edit buffer and the folder goes without a
    // second question.
    int options = SHELL_FOLDER;
    const bool held = holds_current_puzzle(e.full, true);
    if (held) {
      if (!confirm_delete(3)) return;
      options |= SHELL_SILENT;
    }
    platform::FileOpResult r;
    bits = shell_file_op(e.full, std::string(), SHELL_DELETE, options, &r);
    // Detached only once its file is gone: a delete that failed keeps it.
    detach_if_gone(held, true);
    if (bits & SHELL_FAILED) {
      log_text(file_op_log_line("Del dir error 22", e.full, r, buffer_dir()).c_str(), 3);
      // The trash holds the whole folder; the tree shows what is left.
      if (!r.placed.empty()) reload_explorer_side(1, 0);
      return;
    }
  } else {
    // 4.
    int options = 0;
    const bool held = holds_current_puzzle(e.full, false);
    if (held) {
      if (!confirm_delete(2)) return;
      options = SHELL_SILENT;
    }
    platform::FileOpResult r;
    bits = shell_file_op(e.full, std::string(), SHELL_DELETE, options, &r);
    // Detached only once its file is gone: a delete that failed keeps it.
    detach_if_gone(held, false);
    if (bits & SHELL_FAILED) {
      log_text(file_op_log_line("Del file error 23", e.full, r, buffer_dir()).c_str(), 3);
      return;
    }
  }
  if ((bits & SHELL_ABORTED) == 0) forget_copied_path(e.full);
  // 5.
  if (bits & SHELL_ABORTED) log_text("Delete was aborted.\n", 4);
  // 6.
  reload_explorer_side(1, 0);
}

void explorer_paste_entry(int rename) {
  // 1.
  PopupEntry e;
  if (!popup_entry(e)) {
    log_text("Nothing to paste\n", 4);
    return;
  }
  if (g_copied_entry_state == 0) {
    log_text("Paste: no index 40\n", 3);
    return;
  }
  // 2.
  const int attr = platform::entry_attributes(e.full);
  if (attr == -1) {
    log_text("No such file 41\n", 3);
    return;
  }
  if ((attr & platform::ATTR_DIRECTORY) == 0) {
    log_text("Not a directory\n", 4);
    return;
  }
  if ((attr & platform::ATTR_PROTECTED_MASK) != 0) {
    log_text("Target is readonly/system\n", 4);
    return;
  }
  // 3. The name, asked before the engine is parked.
  const bool folder = (g_copied_entry_state & 4) != 0;
  const std::string name = g_copied_entry_name;
  std::string dest = platform::join_path(e.full, name);
  if (rename != 0) {
    const bool sud = ends_with(name, ".sud");
    const std::string proposal = sud ? name.substr(0, name.size() - 4) : name;
    std::string answer;
    if (!ask_name(g_explorer_tree, "New Name", folder ? "Edit Directory Name" : "Edit File Name", proposal, answer) ||
        answer.empty())
      return;
    if (!typed_name_ok(answer)) return;
    if (sud) answer += ".sud";
    dest = platform::join_path(e.full, answer);
  }
  EnginePark park;
  if (!park) return;
  // Nothing is replaced without a yes: with the questions switched off a
  // name in use is refused.
  if (g_no_file_confirmation != 0 && platform::entry_attributes(dest) != -1) {
    log_text(kNameTakenNotice, 4);
    return;
  }
  // 4. A copy out of the buffer, also of a cut entry, which stays to be
  // pasted again. A paste that replaces the file of the current puzzle (or
  // a folder that holds it) leaves the puzzle in the edit buffer.
  const bool held = holds_current_puzzle(dest, folder);
  platform::FileOpResult r;
  const int bits = shell_file_op(g_copied_entry_temp, dest, SHELL_COPY, folder ? SHELL_FOLDER : 0, &r);
  // A replaced entry is in the trash (also after a failure that left it
  // there): the log says which.
  if (!r.trashed.empty()) log_text(format1(kReplacedNotice, dest).c_str(), 4);
  detach_if_gone(held, true);
  // A failure is logged whichever button closed its box; a Cancel of the
  // replace question is no failure.
  if (bits & SHELL_FAILED) {
    const char* diagnostic = (g_copied_entry_state & 3) == 1 ? "Move failed 42" : "Copy Failed 43";
    log_text(file_op_log_line(diagnostic, dest, r, buffer_dir()).c_str(), 3);
    if (!r.trashed.empty() || !r.placed.empty()) reload_explorer_side(0, 0);
    return;
  }
  if (bits & SHELL_ABORTED) return;
  // The cut entry has a new place now: the buffer's copy is its own.
  g_buffered.pasted = true;
  // 5.
  if (!folder) set_reselect(dest);
  // 6. The target is expanded: also a folder that was empty, which the tree
  // can expand only once the refill has given it the pasted entry.
  if (g_popup_tree_item.IsOk()) g_explorer_tree->Expand(g_popup_tree_item);
  reload_explorer_side(0, 0);
  expand_entry(e.relative);
}

// ---- The tree menu's own operations ------------------------------------------------------------------------

namespace {

void explorer_rename_entry() {
  // 1.
  PopupEntry e;
  if (!popup_entry(e)) return;
  // 2.
  const int side = g_explorer_side == 1 ? 1 : 0;
  int both = 0;
  if (g_explorer_editable != 0 && g_explorer_folder == 0 && e.index < g_side_item_count[0] &&
      e.index < g_side_item_count[1] && e.index < static_cast<int>(g_side_paths[0].size()) &&
      e.index < static_cast<int>(g_side_paths[1].size()) &&
      g_side_paths[0][static_cast<size_t>(e.index)] == g_side_paths[1][static_cast<size_t>(e.index)])
    both = 1;
  // 3.
  const bool file = e.label.find(".sud") != std::string::npos;
  if (!ends_with(e.relative, e.label.c_str()) ||
      (e.relative.size() > e.label.size() && e.relative[e.relative.size() - e.label.size() - 1] != '/')) {
    log_text("No filename in path\n", 3);
    return;
  }
  const std::string folder_part = e.relative.substr(0, e.relative.size() - e.label.size());
  // 4.
  const std::string full = platform::join_path(g_side_root_dir[side], e.relative);
  const int attr = platform::entry_attributes(full);
  if (attr == -1) {
    log_text("No such file 12\n", 3);
    return;
  }
  if ((attr & platform::ATTR_USABLE_MASK) == 0) {
    log_text("Can't edit filename\n", 4);
    return;
  }
  if ((attr & platform::ATTR_PROTECTED_MASK) != 0) {
    log_text("File is readonly/system\n", 4);
    return;
  }
  // 5.
  const std::string proposal = ends_with(e.label, ".sud") ? e.label.substr(0, e.label.size() - 4) : e.label;
  std::string answer;
  const bool ok = ask_name(g_explorer_tree, "New Name", file ? "Edit File Name" : "Edit Directory Name", proposal,
                           answer);
  EnginePark park;
  if (!park) return;
  // 6.
  if (!ok) {
    reload_explorer_side(2, both);
    return;
  }
  // 7.
  if (answer.empty() || answer == e.label) return;
  if (!typed_name_ok(answer)) return;
  // The typed name is cut, between two characters, so that it and ".sud"
  // fit: a file keeps its ending and stays a puzzle file of the tree.
  answer = explorer_fit_name(answer, file ? ".sud" : "", EXPLORER_RENAME_MAX);
  if (answer == e.label) return;
  // 8.
  if (folder_part.size() + answer.size() > kFolderAndName) {
    log_text("Filename too long 9\n", 3);
    log_text("Name length error 11\n", 3);
    return;
  }
  // 9. Never onto an existing name.
  const std::string target = platform::join_path(g_side_root_dir[side], folder_part + answer);
  const platform::FileOpResult r = platform::rename_entry(full, target);
  if (r.error == EEXIST) {
    log_text(kNameTakenNotice, 4);
    return;
  }
  if (!r.ok()) {
    log_text((std::string(file ? "Rename File" : "Rename Dir") + " failed: " + full + " to " + answer + ": " +
              r.reason() + "\n")
                 .c_str(),
             3);
    return;
  }
  // Every file the program remembers there follows it: the current puzzle's
  // file, the puzzles the closing brings back, the cut puzzles waiting, the
  // files the two lists show.
  follow_renamed_entry(full, target);
  // A cut entry waiting in the buffer goes back into the renamed folder (a
  // folder it lay in; an entry made at its name since is another one).
  if (std::string moved; !g_buffered.origin.empty() &&
                         renamed_path(platform::dir_name(g_buffered.origin), full, target, moved))
    g_buffered.origin = platform::join_path(moved, g_buffered.origin.substr(g_buffered.origin.rfind('/') + 1));
  for (int s = 0; s < 2; s++)
    if (g_side_file[s][0] != 0)
      follow_renamed_fields(g_side_dir[s], sizeof g_side_dir[s], g_side_file[s], sizeof g_side_file[s], full, target);
  set_reselect(target);
  // 10.
  reload_explorer_side(2, both);
}

void explorer_new_file() {
  // 1.
  std::string answer;
  if (!ask_name(g_explorer_window, "Name for new Puzzle File:", "New Puzzle File", "newfile", answer) ||
      answer.empty())
    return;
  // 2.
  PopupEntry e;
  if (!popup_entry(e)) {
    log_text("Tree index 1\n", 3);
    return;
  }
  // 3.
  const size_t dot = answer.find('.');
  std::string name = dot == std::string::npos ? answer : answer.substr(0, dot);
  if (!typed_name_ok(name)) return;
  name += ".sud";
  // 4.
  EnginePark park;
  if (!park) return;
  if (new_pfile(e.full.c_str(), name.c_str()) == 0) return;
  // 5.
  set_reselect(platform::join_path(e.full, name));
  reload_explorer_side(0, 0);
}

void explorer_new_dir() {
  // 1.
  std::string answer;
  if (!ask_name(g_explorer_window, "Name for new Directory:", "New Puzzle File", "newdir", answer) || answer.empty())
    return;
  // 2.
  PopupEntry e;
  if (!popup_entry(e)) {
    log_text("Tree index 2\n", 3);
    return;
  }
  // 3.
  const size_t dot = answer.find('.');
  const std::string name = dot == std::string::npos ? answer : answer.substr(0, dot);
  if (!typed_name_ok(name)) return;
  EnginePark park;
  if (!park) return;
  const std::string made = platform::join_path(e.full, name);
  if (const platform::FileOpResult r = platform::make_folder(made); !r.ok()) {
    log_text(("New Dir failed: " + made + ": " + r.reason() + "\n").c_str(), 3);
    return;
  }
  // 4.
  const wxTreeItemId item = g_popup_tree_item;
  g_explorer_tree->SelectItem(item);
  g_explorer_tree->Expand(item);
  set_reselect(platform::join_path(g_pfile_dir, g_pfile_name));
  reload_explorer_side(0, 0);
  // A folder that was empty can be expanded only now that it holds one.
  expand_entry(e.relative);
}

}  // namespace

bool explorer_file_command(int id) {
  switch (id) {
    case ID_TREE_CUT:
      explorer_copy_entry(1);
      return true;
    case ID_TREE_COPY:
      explorer_copy_entry(0);
      return true;
    case ID_TREE_DELETE:
      explorer_delete_entry();
      return true;
    case ID_TREE_PASTE:
      explorer_paste_entry(0);
      return true;
    case ID_TREE_PASTE_AS:
      explorer_paste_entry(1);
      return true;
    case ID_TREE_RENAME:
      explorer_rename_entry();
      return true;
    case ID_EXPLORER_SET_BROWSER:
      edit_browser_setting(g_explorer_tree != nullptr ? static_cast<wxWindow*>(g_explorer_tree) : g_explorer_window);
      return true;
    case ID_TREE_NEW_FILE:
      explorer_new_file();
      return true;
    case ID_TREE_NEW_DIR:
      explorer_new_dir();
      return true;
    default:
      return false;
  }
}

// ---- Closing -------------------------------------------------------------------------------------------------

void explorer_release_buffer() {
  if (const int error = buffer_folder_error(buffer_dir()); error != 0 && error != ENOENT) log_buffer_folder(error);
  std::vector<ReturnedEntry> returned;
  const platform::FileOpResult r = buffer_empty(buffer_dir(), g_buffered, &returned);
  log_returned(returned);
  if (!r.ok())
    log_text(("Cut entry kept in " + platform::dir_name(g_buffered.temp) + ": " + r.reason() + "\n").c_str(), 3);
  clear_buffer_words();
}

void explorer_closing() {
  // The window's lists show nothing from here on: the main list speaks of
  // the puzzle that comes back, in its own file (as close_for_exit has it).
  g_explorer_mode = 0;
  EnginePark park;
  // Where the viewer was, for its next opening in this run.
  if (park) note_library_position();
  // 3. first: the buffer folder emptied (it stays), a cut entry never pasted
  // back in its place, before the puzzles and the puzzle that come back may
  // need it.
  explorer_release_buffer();
  // 1. Puzzles of a Cut that no paste placed go back into their file; then
  // the clipboard file goes. Without the park (a close that cannot wait for
  // a long operation) no puzzle file changes, as the current puzzle's number
  // could not follow: they go into a file of their own (renamed from the
  // file that keeps them, no room needed), and the clipboard is not cleared.
  // The last puzzle, in that file, keeps its record among the records put
  // back before it, and so does the selection (its row follows the change).
  put_back_records(take_cut_records(), static_cast<bool>(park));
  if (park) clear_record_clipboard();
  // 2.
  reopen_puzzle(g_explorer_restore == 1 ? 1 : 0);
}

namespace {

// Exit and Restore (or the close box) where the grid the window opened over
// could not be backed up and is no longer as it was (another puzzle loaded,
// or changes made): nothing brings it back. True when the closing may go on:
// a backup stands, the grid is still as it was (its file and number come
// back, nothing needs loading), or the user agrees to close and keep the
// grid shown (asked on parent). False while a long operation runs.
bool restore_may_go_on(wxWindow* parent) {
  bool lost;
  {
    EnginePark park;
    if (!park) return false;
    lost = haveorgiload == 0 && grid_as_backed_up() == 0;
  }
  if (!lost) return true;
  const std::string failure = backup_failure();
  const std::string text = std::string("The grid the ") + explorer_name(g_explorer_mode) +
                           " opened over could not be backed up" +
                           (failure.empty() ? std::string() : " (" + failure + ")") +
                           ", so Exit and Restore cannot bring it back.\n\nClose and keep the puzzle shown now?";
  return message_box(parent, wx_path(text), "Exit and Restore", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) == wxID_YES;
}

}  // namespace

void D_POP5::OnLeftDown(wxMouseEvent& event) {
  // 1.
  const wxObject* from = event.GetEventObject();
  if (from == nullptr || (from != keep_button && from != g_restore_button)) {
    event.Skip();
    return;
  }
  // Refused: the press is taken here, so the button is not left pressed
  // after the question.
  if (from == g_restore_button && !restore_may_go_on(this)) return;
  // 2. The closing brings a puzzle back: not while a long operation runs.
  EnginePark park;
  if (park) {
    g_explorer_restore = from == keep_button ? 0 : 1;
    Close(true);
  }
  event.Skip();
}

void D_POP5Evt::OnLeftDown(wxMouseEvent& event) {
  if (pop != nullptr)
    pop->OnLeftDown(event);
  else
    event.Skip();
}

void D_POP5::OnClose(wxCloseEvent& event) {
  // A close that may be refused waits while a long operation runs, and asks
  // before it leaves a grid that nothing can bring back.
  if (event.CanVeto() && g_explorer_restore == 1 && !restore_may_go_on(this)) {
    event.Veto();
    return;
  }
  EnginePark park;
  if (!park && event.CanVeto()) {
    event.Veto();
    return;
  }
  event.Skip();
  if (event.GetEventObject() == this) explorer_closing();
}
