/*
 * Builds the texts, menus and scroll positions of an explorer with a folder tree and a puzzle
 * list, and walks folders in sorted order. Apart from the walk, the functions work on their
 * arguments alone and keep no state between calls. Row texts carry their own state: the marker
 * written into a row is later found and taken out by reading the text, so the formats and the
 * functions that parse them must change together. The walk hands each path to callbacks, whose
 * answers steer it.
 */
#include "gui/tools/core/explorer_core.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// Heights from 10 to 22 are kept; anything outside gives the default.
int explorer_row_height(int measured) {
  return measured < 10 || measured > 22 ? EXPLORER_DEFAULT_ROW_HEIGHT : measured;
}

int path_depth(const std::string& path) {
  const int n = static_cast<int>(std::count(path.begin(), path.end(), '/'));
  return std::min(n, EXPLORER_MAX_DEPTH);
}

std::string tree_label_from_path(const std::string& path, bool sample_library) {
  const size_t slash = path.rfind('/');
  std::string label = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!sample_library) return label;
  // At most four leading digits or underscores go: "012_Easy_ones" becomes "Easy ones", while
  // "12345_x" keeps its fifth digit and becomes "5 x".
  size_t drop = 0;
  while (drop < 4 && drop < label.size() && ((label[drop] >= '0' && label[drop] <= '9') || label[drop] == '_'))
    drop++;
  label.erase(0, drop);
  std::replace(label.begin(), label.end(), '_', ' ');
  return label;
}

std::string puzzle_row_text(int index, const std::string& title, RowMark mark, bool url_suffix) {
  // Indexed by mark, so the order must match the values of RowMark. The number is padded to three
  // characters but never cut: index 4 with the second format gives "5  ==>", index 999 gives
  // "1000==>".
  static const char* const kFormats[3] = {"%-3d ", "%-3d==>", "%-3d*"};
  char number[32];
  std::snprintf(number, sizeof number, kFormats[mark], index + 1);
  std::string row = number + title;
  if (url_suffix) row += " &&";
  return row;
}

std::string closing_row_text(bool file_open, int rows) {
  if (!file_open) return "<no puzzle file selected>";
  return "<new case " + std::to_string(rows + 1) + ">";
}

namespace {

// Where the marker of a row stands: after its number field, which is three
// characters wide or as wide as the number. npos for a row without a number.
size_t marker_place(const std::string& row) {
  size_t digits = 0;
  while (digits < row.size() && row[digits] >= '0' && row[digits] <= '9') digits++;
  if (digits == 0) return std::string::npos;
  // "5  ==>" has its marker at 3, "1000==>" at 4.
  return std::max<size_t>(digits, 3);
}

}  // namespace

bool row_has_marker(const std::string& row) {
  const size_t at = marker_place(row);
  return at != std::string::npos && row.compare(at, 3, "==>") == 0;
}

// One space replaces the three marker characters, which gives the row as the first format writes
// it: "5  ==>Easy" becomes "5   Easy".
std::string unmarked_row(const std::string& row) {
  if (!row_has_marker(row)) return row;
  const size_t at = marker_place(row);
  std::string out;
  out.append(row, 0, at);
  out.push_back(' ');
  out.append(row, at + 3, std::string::npos);
  return out;
}

int marked_row(const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); i++)
    if (row_has_marker(rows[i])) return static_cast<int>(i);
  return -1;
}

// A row from top to top + page_rows, both included, leaves the scrolling alone. Otherwise the row
// lands mid-page: row 50 with 20 rows a page gives 40.
int first_row_centred(int row, int top, int page_rows) {
  if (row < top || row > top + page_rows) return std::max(0, row - page_rows / 2);
  return top;
}

// Same test as the centred form, but a row outside is placed a whole page down: row 50 with 20
// rows a page gives 30.
int first_row_visible(int row, int top, int page_rows) {
  if (row < top || row > top + page_rows) return std::max(0, row - page_rows);
  return top;
}

ExplorerMenu list_menu(int n, int first, int count, bool full, bool url_ok, int copied) {
  ExplorerMenu m;
  const char suffix = n == 1 ? ' ' : 's';
  char text[64];
  std::snprintf(text, sizeof text, "Edit %d Puzzle%c", n, suffix);
  m.title = text;
  auto counted = [&](const char* verb) {
    char label[64];
    std::snprintf(label, sizeof label, "%s %d Puzzle%c", verb, n, suffix);
    return std::string(label);
  };
  // The closing row follows the last puzzle, so its index equals the puzzle count.
  const bool closing = first == count;
  const bool no_puzzles = count == 0 || closing;
  const bool one_puzzle = !no_puzzles && n == 1;
  m.items.push_back({ID_LIST_EDIT_INFO, "Edit Puzzle Info", one_puzzle});
  if (full) {
    m.items.push_back({ID_LIST_EDIT_URL, "Edit Puzzle URL", one_puzzle});
    m.items.push_back({});
    m.items.push_back({ID_LIST_GOTO_URL, "Goto URL", url_ok});
    m.items.push_back({});
  }
  m.items.push_back({ID_LIST_COPY, counted("Copy"), !no_puzzles});
  m.items.push_back({ID_LIST_CUT, counted("Cut"), !no_puzzles});
  m.items.push_back({ID_LIST_DELETE, counted("Delete"), !no_puzzles});
  m.items.push_back({});
  // The closing row also takes a paste, unlike copy, cut and delete, which need a puzzle.
  const bool paste = n == 1 && copied != 0;
  m.items.push_back({ID_LIST_PASTE_BEFORE, "Paste Before Here", paste});
  m.items.push_back({ID_LIST_PASTE_AFTER, "Paste After Here", paste});
  m.items.push_back({});
  const bool save = n == 1 && !closing;
  m.items.push_back({ID_LIST_SAVE_TO, "Save Puzzle to Selected", save});
  m.items.push_back({ID_LIST_SAVE_BEFORE, "Save Before Selected", save});
  m.items.push_back({ID_LIST_SAVE_AFTER, "Save After Selected", save});
  m.items.push_back({ID_LIST_SAVE_NEW, "Save as New Puzzle", n == 1});
  return m;
}

ExplorerMenu tree_menu(bool is_root, bool is_default_file, bool is_folder, int copied_state) {
  ExplorerMenu m;
  m.title = is_folder ? "Edit Directory" : "Edit File Entry";
  const std::string kind = is_folder ? " Dir" : " File";
  // The default file can't be renamed, cut or deleted but may still be copied; the root allows
  // none of these.
  const bool fixed = is_root || is_default_file;
  m.items.push_back({ID_TREE_RENAME, "Rename" + kind, !fixed});
  m.items.push_back({});
  m.items.push_back({ID_TREE_COPY, "Copy" + kind, !is_root});
  m.items.push_back({ID_TREE_CUT, "Cut" + kind, !fixed});
  m.items.push_back({ID_TREE_DELETE, "Delete" + kind, !fixed});
  m.items.push_back({});
  const std::string held = (copied_state & 4) ? "Paste Directory" : "Paste File";
  const bool paste = copied_state != 0 && is_folder;
  m.items.push_back({ID_TREE_PASTE, held, paste});
  m.items.push_back({ID_TREE_PASTE_AS, held + " As", paste});
  m.items.push_back({});
  m.items.push_back({ID_TREE_NEW_FILE, "New File", is_folder});
  m.items.push_back({ID_TREE_NEW_DIR, "New Dir", is_folder});
  return m;
}

// Ignores case first; names equal but for case fall back to byte order, so "Abc" comes before
// "abc" and the order stays definite.
bool walk_order(const std::string& a, const std::string& b) {
  const int folded = strcasecmp(a.c_str(), b.c_str());
  if (folded != 0) return folded < 0;
  return a < b;
}

namespace {

std::string join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The folders being walked, outermost first: a link back to one of them is
// reported but not walked again, so that a cycle of links ends.
using WalkStack = std::vector<std::pair<dev_t, ino_t>>;

// Walks one folder that opened; a stop answer ends its loop.
void walk_folder(DIR* d, const std::string& folder, WalkStack& stack,
                 const std::function<int(const std::string&)>& on_dir,
                 const std::function<int(const std::string&)>& on_file) {
  std::vector<std::string> dirs, files;
  while (dirent* e = readdir(d)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    const std::string path = join(folder, name);
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder; an entry that can't be read,
    // such as a broken link, goes with the files.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      dirs.push_back(name);
    else
      files.push_back(name);
  }
  // All names are in memory by now, so the handle closes before any callback or descent, and deep
  // trees don't pile up open folders.
  closedir(d);
  std::sort(dirs.begin(), dirs.end(), walk_order);
  std::sort(files.begin(), files.end(), walk_order);
  for (const std::string& name : dirs) {
    const std::string path = join(folder, name);
    // Stopping here skips this folder's contents, its later siblings and the files beside it. The
    // parent's loop isn't told and goes on with its next entry.
    if (on_dir(path) != WALK_CONTINUE) return;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    // Only folders on the current path are compared, so one reached twice through separate
    // branches is walked twice.
    if (std::find(stack.begin(), stack.end(), id) != stack.end()) continue;
    // A folder that cannot be opened is reported but holds nothing.
    if (DIR* sub = opendir(path.c_str())) {
      stack.push_back(id);
      walk_folder(sub, path, stack, on_dir, on_file);
      stack.pop_back();
    }
  }
  for (const std::string& name : files)
    if (on_file(join(folder, name)) != WALK_CONTINUE) return;
}

}  // namespace

// The root itself isn't reported. False means only that it couldn't be opened; a walk that a
// callback stopped still returns true.
bool sorted_walk(const std::string& root, const std::function<int(const std::string&)>& on_dir,
                 const std::function<int(const std::string&)>& on_file) {
  DIR* d = opendir(root.c_str());
  if (d == nullptr) return false;
  WalkStack stack;
  struct stat st;
  if (stat(root.c_str(), &st) == 0) stack.push_back({st.st_dev, st.st_ino});
  walk_folder(d, root, stack, on_dir, on_file);
  return true;
}
