// The explorer's file and folder commands in the real program: Cut, Copy,
// Delete, Paste, Paste As, Rename, New File and New Dir through its command
// handler, on a home folder the test fills before start and a trash of its
// own (XDG_DATA_HOME); the name dialogs typed into, the questions answered
// through the dialog hook; "Set Browser"; and the closing (close request,
// "Keep and Exit") with the puzzle it brings back and the buffer folder it
// empties; New File, Paste and Paste As chosen from the real pop-up menu.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/commands.h"
#include "gui/main/handover.h"
#include "gui/main/interrupted.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/tools/explorer_files.h"
#include "gui/tools/explorer_puzzles.h"
#include "gui/tools/explorer_window.h"
#include "platform/engine_thread.h"
#include "platform/file_ops.h"
#include "platform/model_lock.h"
#include "platform/web_launch.h"
#include "platform/op_records.h"
#include "platform/paths.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/gtk_windows.h"
#include "tests/gui/puzzle_fixture.h"
#include "tests/support/killed_run.h"
#include "tests/support/list_rows.h"

namespace {

namespace fs = std::filesystem;
using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;
using guitest::read_file;
using guitest::TextDialogDriver;

bool explorer_up() { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }

void write_text(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The program on a home prepared by prepare (after the default puzzle file
// is written with three puzzles, the first current), its trash in the home
// copy, the explorer open in the puzzle-file mode and the engine idle.
struct Started {
  HomeCopy home;
  guitest::StderrCapture err;
  std::unique_ptr<AppRun> app;

  explicit Started(const std::function<void(Started&)>& prepare = nullptr) {
    setenv("XDG_DATA_HOME", home.file("xdg").c_str(), 1);
    guitest::write_puzzle_file(home.path(), {{"One", ""}, {"Two", ""}, {"Three", ""}}, 0);
    if (prepare) prepare(*this);
    app = std::make_unique<AppRun>(home.path());
  }
  std::string puzzle(const std::string& relative) const { return home.file("puzzle/" + relative); }
  std::string trashed(const std::string& name) const { return home.file("xdg/Trash/files/" + name); }
  // A copy of the default puzzle file (real puzzles, the same ids).
  void copy_default(const std::string& relative) const {
    fs::create_directories(fs::path(puzzle(relative)).parent_path());
    fs::copy_file(puzzle(DEFAULT_PFILE_NAME), puzzle(relative));
  }
  bool start() {
    if (!(app->start() && guitest::wait_for_startup())) return false;
    guitest::send_menu_command(ID_OPEN_EXPLORER);
    return pump_until(explorer_up);
  }
  ~Started() {
    guitest::message_boxes().answers.clear();
    if (g_main_frame != nullptr) {
      g_exit_confirmed = 1;
      g_main_frame->Close(true);
      pump_until([this] { return app->frame_gone(); });
    }
    app->finish();
  }
};

wxTreeItemId entry_item(int s, const std::string& relative) {
  for (int i = 0; i < g_side_item_count[s]; i++)
    if (g_side_paths[s][static_cast<size_t>(i)] == relative) return g_side_items[s][i];
  return wxTreeItemId();
}

// The explorer's menu command id, as its pop-up menus send it.
void explorer_command(int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  e.SetEventObject(g_explorer_window);
  g_explorer_window->GetEventHandler()->ProcessEvent(e);
}

// The tree menu's command id on the entry (relative path on side 0), as the
// pop-up menu sends it.
void tree_command(int id, const std::string& relative) {
  g_popup_tree_item = entry_item(0, relative);
  ASSERT_TRUE(g_popup_tree_item.IsOk()) << relative;
  explorer_command(id);
}

// The list's command id that asks for a text (its dialog's caption) on row
// alone, the dialog answered with answer; seen tells whether it came.
void edit_list_row(int id, const char* caption, int row, const wxString& answer, bool* seen) {
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(row);
  ASSERT_TRUE(guitest::wait_engine_idle());
  TextDialogDriver d(caption, std::optional<wxString>(answer));
  explorer_command(id);
  *seen = d.seen();
}

// The same with a name dialog answered (nullopt: Escape); what it proposed.
std::string named_command(int id, const std::string& relative, const std::string& caption,
                          std::optional<wxString> answer) {
  TextDialogDriver driver(caption, std::move(answer));
  tree_command(id, relative);
  EXPECT_TRUE(driver.seen()) << caption;
  return driver.proposed;
}

void set_no_confirmation(bool on) {
  g_check_no_confirmation->SetValue(on);
  wxCommandEvent e(wxEVT_CHECKBOX, ID_EXPLORER_NO_CONFIRM);
  e.SetInt(on ? 1 : 0);
  e.SetEventObject(g_check_no_confirmation);
  g_explorer_window->GetEventHandler()->ProcessEvent(e);
}

// What the log gained since mark.
struct LogMark {
  size_t at = log_contents().size();
  std::string since() const {
    const std::string all = log_contents();
    return all.size() > at ? all.substr(at) : std::string();
  }
};

// Makes the file (relative on side 0) current and loads its puzzle n
// through the explorer, then waits for the engine.
bool load_from(const std::string& relative, int n) {
  g_side_tree[0]->SelectItem(entry_item(0, relative));
  if (std::strcmp(g_side_file[0], fs::path(relative).filename().c_str()) != 0) return false;
  explorer_load_puzzle(n);
  return pump_until(
      [n] {
        EnginePark query(EnginePark::kQuery);
        return query && g_reload == 0 && g_puzzle_index == n && is_last_pfile() != 0;
      });
}

std::vector<std::string> folder_names(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// ---- Delete ------------------------------------------------------------------------------------------------

TEST(ExplorerFilesDelete, RootProtectedEntriesCurrentFileAndCurrentFolder) {
  Started s([](Started& st) {
    // The current files lie in folders followed by folders, so that the
    // refill after a delete selects a folder and opens no other file.
    for (const char* f : {"plain.sud", "W/w.sud", "Y/y.sud", "r.sud", ".h.sud", "P/x.sud"}) st.copy_default(f);
    fs::create_directories(st.puzzle("Z"));
    ::chmod(st.puzzle("r.sud").c_str(), 0444);
  });
  ASSERT_TRUE(s.start());
  auto& boxes = guitest::message_boxes();

  // The root, a read-only file and a hidden one: refused, nothing moves.
  {
    LogMark mark;
    tree_command(ID_TREE_DELETE, "");
    for (const char* f : {"r.sud", ".h.sud"}) {
      tree_command(ID_TREE_CUT, f);
      tree_command(ID_TREE_COPY, f);
      tree_command(ID_TREE_DELETE, f);
      EXPECT_TRUE(fs::exists(s.puzzle(f))) << f;
    }
    EXPECT_EQ(mark.since(),
              "Can't Delete root\n"
              "Copy:readonly/system file\nCopy:readonly/system file\nCan't delete file\n"
              "Copy:readonly/system file\nCopy:readonly/system file\nCan't delete file\n");
    EXPECT_EQ(g_copied_entry_state, 0);
    EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
    EXPECT_TRUE(boxes.seen.empty());
  }

  // Any other file: our question first; Cancel keeps it, OK sends it to
  // the trash with its info file.
  {
    LogMark mark;
    boxes.answers = {wxID_CANCEL};
    tree_command(ID_TREE_DELETE, "plain.sud");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, kShellDeleteCaption);
    EXPECT_NE(boxes.seen[0].text.find(s.puzzle("plain.sud")), std::string::npos);
    EXPECT_TRUE(fs::exists(s.puzzle("plain.sud")));
    EXPECT_EQ(mark.since(), "Delete was aborted.\n");
    boxes.answers = {wxID_OK};
    tree_command(ID_TREE_DELETE, "plain.sud");
    EXPECT_FALSE(fs::exists(s.puzzle("plain.sud")));
    EXPECT_TRUE(fs::exists(s.trashed("plain.sud")));
    EXPECT_TRUE(fs::exists(s.home.file("xdg/Trash/info/plain.sud.trashinfo")));
    EXPECT_FALSE(entry_item(0, "plain.sud").IsOk());
    boxes.seen.clear();
  }

  // The file of the current puzzle: the "Delete File" question and no other;
  // the puzzle stays in the edit buffer without its file.
  ASSERT_TRUE(load_from("Y/y.sud", 1));
  {
    boxes.answers = {wxID_OK};
    tree_command(ID_TREE_DELETE, "Y/y.sud");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "Delete File");
    EXPECT_EQ(boxes.seen[0].text,
              "This file contains the current puzzle ...\n\nThe current puzzle will remain in the edit buffer."
              "              \n\nDelete?");
    // Detached: the memory of the last puzzle, which "Keep and Exit" brings
    // back, holds no index. (The tree refill that follows reopens the other
    // side's file, which makes that file's stored case the index.)
    EXPECT_EQ(g_last_puzzle_index, -1);
    EXPECT_FALSE(fs::exists(s.puzzle("Y/y.sud")));
    EXPECT_TRUE(fs::exists(s.trashed("y.sud")));
    boxes.seen.clear();
  }

  // The folder that holds the current puzzle's file: "Delete Directory";
  // Cancel deletes nothing, OK detaches the puzzle and trashes the folder.
  ASSERT_TRUE(load_from("P/x.sud", 2));
  {
    LogMark mark;
    boxes.answers = {wxID_CANCEL};
    tree_command(ID_TREE_DELETE, "P");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, "Delete Directory");
    EXPECT_TRUE(fs::exists(s.puzzle("P/x.sud")));
    EXPECT_EQ(g_last_puzzle_index, 2);
    boxes.answers = {wxID_OK};
    tree_command(ID_TREE_DELETE, "P");
    EXPECT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(g_last_puzzle_index, -1);
    EXPECT_FALSE(fs::exists(s.puzzle("P")));
    EXPECT_TRUE(fs::exists(s.trashed("P/x.sud")));
    EXPECT_NE(mark.since().find(kDetachedNotice), std::string::npos);
    boxes.seen.clear();
  }

  // A cut of the current puzzle's file detaches the puzzle without a question.
  ASSERT_TRUE(load_from("W/w.sud", 1));
  {
    LogMark mark;
    tree_command(ID_TREE_CUT, "W/w.sud");
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(mark.since(), kDetachedNotice);
    EXPECT_EQ(g_last_puzzle_index, -1);
    EXPECT_FALSE(fs::exists(s.puzzle("W/w.sud")));
    EXPECT_EQ(g_copied_entry_state, 1);
  }
}

// A delete or a cut of the current puzzle's file, or of the folder that
// holds it, that fails (every call of the file layer refused, as in a folder
// of mode 555, also for root) keeps the puzzle in its file: its number, the
// main list's marker and the title stay, and the log says why. The same
// delete that goes through leaves it in the edit buffer.
TEST(ExplorerFilesDelete, AFailedDeleteOrCutOfTheCurrentFileKeepsThePuzzleInIt) {
  Started s([](Started& st) { st.copy_default("Y/y.sud"); });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(load_from("Y/y.sud", 1));
  const auto attached = [] {
    const std::string title = g_main_frame->GetTitle().ToStdString();
    return g_puzzle_index == 1 && g_last_puzzle_index == 1 && title.find("y.sud - puzzle 2") != std::string::npos &&
           g_puzzle_combo->GetString(1).ToStdString().rfind("2  --> ", 0) == 0;
  };
  ASSERT_TRUE(pump_until(attached)) << g_main_frame->GetTitle();
  auto& boxes = guitest::message_boxes();
  struct Case {
    const char* name;
    int id;
    const char* entry;
    const char* question;  // our question first, answered OK
    const char* logged;
  } cases[] = {{"Delete File", ID_TREE_DELETE, "Y/y.sud", "Delete File", "Del file error 23"},
               {"Delete Dir", ID_TREE_DELETE, "Y", "Delete Directory", "Del dir error 22"},
               {"Cut File", ID_TREE_CUT, "Y/y.sud", nullptr, "Copy: move to temp fail 32"},
               {"Cut Dir", ID_TREE_CUT, "Y", nullptr, "Copy: move to temp fail 32"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.seen.clear();
    boxes.answers = {wxID_OK, wxID_OK};
    LogMark mark;
    for (int call = 0; call < static_cast<int>(platform::FileCall::count); call++)
      platform::inject_failure(static_cast<platform::FileCall>(call), EACCES);
    tree_command(c.id, c.entry);
    platform::clear_injected_failures();
    if (c.question != nullptr) {
      ASSERT_FALSE(boxes.seen.empty());
      EXPECT_EQ(boxes.seen[0].caption, c.question);
    }
    EXPECT_TRUE(fs::exists(s.puzzle("Y/y.sud")));
    EXPECT_EQ(g_copied_entry_state, 0);
    const std::string log = mark.since();
    // The line names the entry, never a path of the buffer.
    EXPECT_NE(log.find(std::string(c.logged) + ": " + s.puzzle(c.entry) + ": "), std::string::npos) << log;
    for (const MessageBoxCall& box : boxes.seen) EXPECT_EQ(box.text.find("_temp"), std::string::npos) << box.text;
    EXPECT_EQ(log.find(kDetachedNotice), std::string::npos) << log;
    guitest::sync_input();
    EXPECT_TRUE(attached()) << g_main_frame->GetTitle() << " / " << g_puzzle_combo->GetString(1) << " / "
                            << g_puzzle_index << " / " << g_last_puzzle_index;
  }

  // A byte copy of the puzzle's file, in the same folder and in another,
  // holds the same ids (and, as here, the puzzle as its last puzzle used,
  // which showing it makes the list's current row) but is another file: its
  // delete asks nothing about the current puzzle, which stays in its own
  // file.
  std::string copy = read_file(s.puzzle("Y/y.sud"));
  copy[4] = 1;  // the header's last puzzle used: the second
  copy[5] = copy[6] = copy[7] = 0;
  write_text(s.puzzle("Y/copy.sud"), copy);
  for (const char* folder : {"W", "Z"}) {
    fs::create_directories(s.puzzle(folder));
    write_text(s.puzzle(folder) + "/y.sud", copy);
  }
  reload_explorer_side(0, 0);
  for (const char* entry : {"Y/copy.sud", "Z/y.sud", "W"}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(entry_item(0, entry).IsOk());
    // The file shown in the explorer first (the folder: the copy in it).
    g_side_tree[0]->SelectItem(entry_item(0, std::string(entry) == "W" ? "W/y.sud" : entry));
    ASSERT_EQ(+g_puzzle_index, 1);
    boxes.seen.clear();
    boxes.answers = {wxID_OK, wxID_OK};
    LogMark mark;
    tree_command(ID_TREE_DELETE, entry);
    EXPECT_FALSE(fs::exists(s.puzzle(entry)));
    for (const MessageBoxCall& box : boxes.seen)
      EXPECT_EQ(box.text.find("current puzzle"), std::string::npos) << box.text;
    EXPECT_EQ(mark.since().find(kDetachedNotice), std::string::npos) << mark.since();
    guitest::sync_input();
    // Showing another file moves the list's current row; the puzzle's own
    // record stays.
    EXPECT_EQ(g_last_puzzle_index, 1);
    EXPECT_NE(g_main_frame->GetTitle().ToStdString().find(s.puzzle("Y/y.sud") + " - puzzle 2"), std::string::npos)
        << g_main_frame->GetTitle();
  }

  // A command in another file's list moves the remembered row (a Delete of
  // the first puzzle of another copy here): the puzzle's own file is still
  // found holding it.
  write_text(s.puzzle("V/y.sud"), copy);
  reload_explorer_side(0, 0);
  g_side_tree[0]->SelectItem(entry_item(0, "V/y.sud"));
  boxes.answers = {wxID_OK};
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(0);
  ASSERT_TRUE(guitest::wait_engine_idle());
  explorer_command(ID_LIST_DELETE);
  ASSERT_NE(read_file(s.puzzle("V/y.sud")), copy);

  // Let through, the delete leaves the puzzle in the buffer.
  boxes.seen.clear();
  boxes.answers = {wxID_OK};
  tree_command(ID_TREE_DELETE, "Y/y.sud");
  EXPECT_FALSE(fs::exists(s.puzzle("Y/y.sud")));
  EXPECT_EQ(g_last_puzzle_index, -1);
  EXPECT_TRUE(pump_until([] {
    return g_main_frame->GetTitle().ToStdString().find("y.sud <in buffer>") != std::string::npos;
  })) << g_main_frame->GetTitle();
}

// A command in another file's list (a Delete of its first puzzle, that
// file's last puzzle used, which showing it makes the list's current row)
// leaves the current puzzle in its own record: the title still names its
// file and number. The question about the puzzle's file follows where that
// file is: a Delete Dir of the folder that holds it asks its own question,
// also with No File Confirmation, and OK leaves the puzzle in the buffer.
TEST(ExplorerFilesDelete, ACommandInAnotherFilesListLeavesTheCurrentPuzzleInItsFile) {
  Started s([](Started& st) {
    st.copy_default("sub/mine.sud");
    st.copy_default("other.sud");
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(load_from("sub/mine.sud", 1));
  const auto title = [] { return g_main_frame->GetTitle().ToStdString(); };
  const std::string own = s.puzzle("sub/mine.sud") + " - puzzle 2";
  ASSERT_TRUE(pump_until([&] { return title().find(own) != std::string::npos; })) << title();
  auto& boxes = guitest::message_boxes();

  const std::string other = read_file(s.puzzle("other.sud"));
  g_side_tree[0]->SelectItem(entry_item(0, "other.sud"));
  ASSERT_STREQ(g_side_file[0], "other.sud");
  ASSERT_EQ(+g_puzzle_index, 0);
  boxes.seen.clear();
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(0);
  ASSERT_TRUE(guitest::wait_engine_idle());
  explorer_command(ID_LIST_DELETE);
  EXPECT_TRUE(boxes.seen.empty());
  ASSERT_NE(read_file(s.puzzle("other.sud")), other);
  guitest::sync_input();
  EXPECT_EQ(g_last_puzzle_index, 1);
  EXPECT_NE(title().find(own), std::string::npos) << title();
  EXPECT_EQ(title().find("<in buffer>"), std::string::npos) << title();

  set_no_confirmation(true);
  boxes.answers = {wxID_CANCEL};
  tree_command(ID_TREE_DELETE, "sub");
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].caption, "Delete Directory");
  EXPECT_TRUE(fs::exists(s.puzzle("sub/mine.sud")));
  EXPECT_EQ(g_last_puzzle_index, 1);
  boxes.answers = {wxID_OK};
  tree_command(ID_TREE_DELETE, "sub");
  EXPECT_EQ(boxes.seen.size(), 2u);
  EXPECT_FALSE(fs::exists(s.puzzle("sub")));
  EXPECT_EQ(g_last_puzzle_index, -1);
  EXPECT_TRUE(pump_until([&] { return title().find("mine.sud <in buffer>") != std::string::npos; })) << title();
}

// ---- Cut, copy and paste --------------------------------------------------------------------------------

TEST(ExplorerFilesBuffer, CopyCutPasteAndNothingLostOrReplacedUnasked) {
  Started s([](Started& st) {
    for (const char* f : {"a.sud", "d.sud", "e.sud", "f.sud"}) st.copy_default(f);
    write_text(st.puzzle("C/a.sud"), "older bytes");
    fs::create_directories(st.puzzle("A"));
    fs::create_directories(st.puzzle("B"));
    fs::create_directories(st.puzzle("RO"));
    ::chmod(st.puzzle("RO").c_str(), 0555);
  });
  ASSERT_TRUE(s.start());
  auto& boxes = guitest::message_boxes();
  const std::string a_bytes = read_file(s.puzzle("a.sud"));
  const std::string d_bytes = read_file(s.puzzle("d.sud"));

  // Nothing to paste yet.
  {
    LogMark mark;
    tree_command(ID_TREE_PASTE, "A");
    EXPECT_EQ(mark.since(), "Paste: no index 40\n");
  }

  // Copy, then Paste As: proposes "a"; "b" gives b.sud; an empty answer and
  // Escape paste nothing; a paste onto a file is refused.
  tree_command(ID_TREE_COPY, "a.sud");
  EXPECT_EQ(g_copied_entry_state, 2);
  EXPECT_STREQ(g_copied_entry_name, "a.sud");
  EXPECT_EQ(read_file(g_copied_entry_temp), a_bytes);
  EXPECT_TRUE(fs::exists(s.puzzle("a.sud")));
  EXPECT_EQ(named_command(ID_TREE_PASTE_AS, "A", "Edit File Name", wxString("b")), "a");
  EXPECT_EQ(read_file(s.puzzle("A/b.sud")), a_bytes);
  named_command(ID_TREE_PASTE_AS, "A", "Edit File Name", wxString(""));
  named_command(ID_TREE_PASTE_AS, "A", "Edit File Name", std::nullopt);
  EXPECT_EQ(folder_names(s.puzzle("A")), std::vector<std::string>{"b.sud"});
  {
    LogMark mark;
    tree_command(ID_TREE_PASTE, "a.sud");
    tree_command(ID_TREE_PASTE, "RO");
    EXPECT_EQ(mark.since(), "Not a directory\nTarget is readonly/system\n");
    EXPECT_TRUE(fs::is_empty(s.puzzle("RO")));
  }
  // Typed names stay in their folder and in sight.
  for (const char* bad : {"..", "../up", "x/y", ".hidden", "tab\there"}) {
    LogMark mark;
    named_command(ID_TREE_PASTE_AS, "A", "Edit File Name", wxString(bad));
    EXPECT_EQ(mark.since(), kBadNameNotice) << bad;
  }
  EXPECT_EQ(folder_names(s.puzzle("A")), std::vector<std::string>{"b.sud"});
  EXPECT_FALSE(fs::exists(s.home.file("up.sud")));
  EXPECT_FALSE(fs::exists(s.puzzle("up.sud")));

  // A paste onto a name in use: with "No File Confirmation" refused with a
  // notice; without it asked, Cancel keeps the old file, OK replaces it whole.
  set_no_confirmation(true);
  {
    LogMark mark;
    tree_command(ID_TREE_PASTE, "C");
    EXPECT_EQ(mark.since(), kNameTakenNotice);
    EXPECT_EQ(read_file(s.puzzle("C/a.sud")), "older bytes");
    EXPECT_TRUE(boxes.seen.empty());
  }
  set_no_confirmation(false);
  boxes.answers = {wxID_CANCEL};
  tree_command(ID_TREE_PASTE, "C");
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].caption, kShellReplaceCaption);
  EXPECT_EQ(read_file(s.puzzle("C/a.sud")), "older bytes");
  // OK: the old file goes into the trash, and the log says so.
  boxes.answers = {wxID_OK};
  {
    LogMark mark;
    tree_command(ID_TREE_PASTE, "C");
    EXPECT_EQ(mark.since(), "Replaced, moved to the trash: " + s.puzzle("C/a.sud") + "\n");
  }
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[1].text, "\"" + s.puzzle("C/a.sud") +
                                    "\" already exists.\n\nReplace it? The file now there will be moved to the trash.");
  EXPECT_EQ(read_file(s.puzzle("C/a.sud")), a_bytes);
  EXPECT_EQ(read_file(s.trashed("a.sud")), "older bytes");
  EXPECT_EQ(folder_names(s.puzzle("C")), std::vector<std::string>{"a.sud"});
  boxes.seen.clear();

  // Cut, then Paste into two folders: both get it, the buffer keeps it.
  tree_command(ID_TREE_CUT, "a.sud");
  EXPECT_EQ(g_copied_entry_state, 1);
  EXPECT_FALSE(fs::exists(s.puzzle("a.sud")));
  EXPECT_FALSE(entry_item(0, "a.sud").IsOk());
  tree_command(ID_TREE_PASTE, "A");
  tree_command(ID_TREE_PASTE, "B");
  EXPECT_EQ(read_file(s.puzzle("A/a.sud")), a_bytes);
  EXPECT_EQ(read_file(s.puzzle("B/a.sud")), a_bytes);
  EXPECT_EQ(read_file(g_copied_entry_temp), a_bytes);

  // Cut d, then cut e: d was never pasted and goes back to its place.
  tree_command(ID_TREE_CUT, "d.sud");
  EXPECT_FALSE(fs::exists(s.puzzle("d.sud")));
  tree_command(ID_TREE_CUT, "e.sud");
  EXPECT_EQ(read_file(s.puzzle("d.sud")), d_bytes);
  EXPECT_FALSE(fs::exists(s.puzzle("e.sud")));
  EXPECT_STREQ(g_copied_entry_name, "e.sud");

  // A cut whose move into the buffer fails: the error box, the diagnostic,
  // and the buffer and the files as they were.
  {
    const std::string temp = g_copied_entry_temp;
    LogMark mark;
    boxes.answers = {wxID_OK};
    platform::inject_failure(platform::FileCall::renameat2, EACCES);
    tree_command(ID_TREE_CUT, "f.sud");
    platform::clear_injected_failures();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].caption, kShellErrorCaption);
    EXPECT_EQ(mark.since(), "Copy: move to temp fail 32: " + s.puzzle("f.sud") + ": Permission denied\n");
    EXPECT_TRUE(fs::exists(s.puzzle("f.sud")));
    EXPECT_EQ(g_copied_entry_state, 1);
    EXPECT_STREQ(g_copied_entry_name, "e.sud");
    EXPECT_EQ(std::string(g_copied_entry_temp), temp);
    EXPECT_TRUE(fs::exists(temp));
  }

  // Cut e and close: e comes back, the buffer folder is empty.
  g_explorer_window->Close();
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  EXPECT_TRUE(fs::exists(s.puzzle("e.sud")));
  EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
  EXPECT_TRUE(fs::is_directory(s.home.file("_temp")));
}

// A cut of a folder into a buffer on another file system whose removal
// stops part-way (the folder changed after it was checked): the whole folder
// waits in the buffer, one line says where the removal stopped and where the
// folder is, and nothing is lost when the explorer closes.
TEST(ExplorerFilesBuffer, ACutThatCannotRemoveAllOfItsFolderKeepsItWholeInTheBuffer) {
  Started s([](Started& st) {
    for (const char* f : {"d.sud", "P/a.sud", "P/b.sud"}) st.copy_default(f);
  });
  ASSERT_TRUE(s.start());
  const std::string bytes = read_file(s.puzzle("d.sud"));
  tree_command(ID_TREE_CUT, "d.sud");
  ASSERT_FALSE(fs::exists(s.puzzle("d.sud")));
  set_no_confirmation(true);
  const LogMark mark;
  platform::inject_failure(platform::FileCall::renameat2, EXDEV, 0, 1);
  platform::inject_failure(platform::FileCall::unlink, EACCES, 1, 1);
  tree_command(ID_TREE_CUT, "P");
  platform::clear_injected_failures();
  EXPECT_EQ(g_copied_entry_state, 1 | 4);
  EXPECT_STREQ(g_copied_entry_name, "P");
  const std::string temp = g_copied_entry_temp;
  EXPECT_EQ(folder_names(temp), (std::vector<std::string>{"a.sud", "b.sud"}));
  EXPECT_TRUE(read_file(temp + "/a.sud") == bytes) << temp + "/a.sud";
  EXPECT_TRUE(read_file(temp + "/b.sud") == bytes) << temp + "/b.sud";
  const std::vector<std::string> left = folder_names(s.puzzle("P"));
  ASSERT_EQ(left.size(), 1u);
  // The earlier cut went back to its place.
  EXPECT_EQ(mark.since(), "Copy: move to temp fail 32: " + s.puzzle("P") + ": Permission denied at " +
                              s.puzzle("P/" + left[0]) + "; the whole entry waits in the buffer\n" +
                              "Cut entry put back in its place: " + s.puzzle("d.sud") + "\n");
  EXPECT_TRUE(read_file(s.puzzle("d.sud")) == bytes) << s.puzzle("d.sud");
  // Closed unpasted, the folder cannot take its place again (part of it is
  // there): it goes into the trash, whole.
  const LogMark closing;
  g_explorer_window->Close();
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  // (The puzzle the closing brings back logs its own lines meanwhile.)
  EXPECT_NE(closing.since().find("Cut entry could not go back to " + s.puzzle("P") + " (File exists): moved to the trash\n"),
            std::string::npos)
      << closing.since();
  EXPECT_EQ(folder_names(s.trashed("P")), (std::vector<std::string>{"a.sud", "b.sud"}));
  EXPECT_TRUE(read_file(s.trashed("P/a.sud")) == bytes) << s.trashed("P/a.sud");
  EXPECT_TRUE(read_file(s.trashed("P/b.sud")) == bytes) << s.trashed("P/b.sud");
  EXPECT_EQ(folder_names(s.puzzle("P")), left);
  EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
}

// The buffered entry deleted through the tree under another name (a link to
// the buffer folder): the buffer lets it go, as when it is deleted as itself,
// so a paste no longer offers it.
TEST(ExplorerFilesBuffer, TheBufferedEntryDeletedUnderAnotherNameEmptiesTheBuffer) {
  Started s([](Started& st) {
    st.copy_default("a.sud");
    fs::create_directory_symlink(st.home.file("_temp"), st.puzzle("T"));
  });
  ASSERT_TRUE(s.start());
  tree_command(ID_TREE_COPY, "a.sud");
  ASSERT_EQ(g_copied_entry_state, 2);
  ASSERT_EQ(std::string(g_copied_entry_temp), s.home.file("_temp/1/a.sud"));
  reload_explorer_side(0, 0);
  ASSERT_TRUE(entry_item(0, "T/1/a.sud").IsOk());
  guitest::message_boxes().answers = {wxID_OK};
  const LogMark mark;
  tree_command(ID_TREE_DELETE, "T/1/a.sud");
  EXPECT_NE(mark.since().find("cleared copybuf\n"), std::string::npos) << mark.since();
  EXPECT_EQ(g_copied_entry_state, 0);
  EXPECT_TRUE(fs::exists(s.puzzle("a.sud")));
}

// A buffer folder "_temp" that is a link to a folder of the user's is never
// used: a cut is refused with a notice and nothing moves, and the closing
// takes nothing out of the folder the link names.
TEST(ExplorerFilesBuffer, ABufferFolderThatIsALinkIsNeverUsed) {
  Started s([](Started& st) {
    st.copy_default("a.sud");
    write_text(st.home.file("mine/3/kept.sud"), "the user's own, in a numbered folder");
    write_text(st.home.file("mine/notes.txt"), "the user's notes");
    fs::create_symlink(st.home.file("mine"), st.home.file("_temp"));
  });
  ASSERT_TRUE(s.start());
  const std::string notice = "Buffer folder not used: " + s.home.file("_temp") + " (a link, not a folder)\n";
  {
    LogMark mark;
    tree_command(ID_TREE_CUT, "a.sud");
    EXPECT_EQ(mark.since(), notice);
  }
  EXPECT_TRUE(fs::exists(s.puzzle("a.sud")));
  EXPECT_EQ(g_copied_entry_state, 0);
  EXPECT_TRUE(guitest::message_boxes().seen.empty());
  {
    LogMark mark;
    g_explorer_window->Close();
    ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
    EXPECT_NE(mark.since().find(notice), std::string::npos) << mark.since();
  }
  EXPECT_TRUE(fs::is_symlink(s.home.file("_temp")));
  EXPECT_EQ(folder_names(s.home.file("mine")), (std::vector<std::string>{"3", "notes.txt"}));
  EXPECT_EQ(read_file(s.home.file("mine/3/kept.sud")), "the user's own, in a numbered folder");
  EXPECT_FALSE(fs::exists(s.home.file("xdg/Trash/files")) && !folder_names(s.home.file("xdg/Trash/files")).empty());
}

// With a file-size limit set (ulimit -f), a paste that would outgrow it
// fails like any other failed write: the program goes on, nothing half-made
// is left, and the line names the reason.
TEST(ExplorerFilesBuffer, APasteBeyondTheFileSizeLimitFailsWithItsReasonAndTheProgramGoesOn) {
  const std::string big(4 << 20, 'x');
  Started s([&big](Started& st) {
    st.copy_default("P/a.sud");
    write_text(st.puzzle("P/big.txt"), big);
    fs::create_directories(st.puzzle("A"));
  });
  ASSERT_TRUE(s.start());
  set_no_confirmation(true);
  tree_command(ID_TREE_COPY, "P");
  ASSERT_EQ(g_copied_entry_state, 2 | 4);
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit limit = before;
  limit.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const LogMark mark;
  tree_command(ID_TREE_PASTE, "A");
  ::setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(mark.since(), "Copy Failed 43: " + s.puzzle("A/P") + ": File too large\n");
  EXPECT_TRUE(folder_names(s.puzzle("A")).empty());
  EXPECT_TRUE(read_file(std::string(g_copied_entry_temp) + "/big.txt") == big);
  // Without the limit the same paste goes through.
  tree_command(ID_TREE_PASTE, "A");
  EXPECT_TRUE(read_file(s.puzzle("A/P/big.txt")) == big);
  EXPECT_TRUE(explorer_up());
}

// ---- Failures -----------------------------------------------------------------------------------------------

// The system's calls of these kinds fail with EACCES while it lives (as in a
// folder the user may not write).
struct Refused {
  explicit Refused(std::initializer_list<platform::FileCall> calls) {
    for (platform::FileCall c : calls) platform::inject_failure(c, EACCES);
  }
  ~Refused() { platform::clear_injected_failures(); }
};

// Each command the system refuses writes one line naming the command, the
// user's entry and the reason, whichever button closes its error box; the
// box names the user's entry too, never the buffer's own path. A title and
// a web address the puzzle file cannot store, a browser that cannot be
// started, a cut's move into the buffer
// refused, a paste refused, a paste whose buffered copy went meanwhile, a
// rename of a folder and of a file, a new folder.
TEST(ExplorerFilesFailures, EachRefusedCommandLogsOneLineWithItsEntryAndReason) {
  Started s([](Started& st) {
    for (const char* f : {"f.sud", "R/r.sud"}) st.copy_default(f);
    fs::create_directories(st.puzzle("A"));
  });
  ASSERT_TRUE(s.start());
  tree_command(ID_TREE_COPY, "f.sud");
  ASSERT_EQ(g_copied_entry_state, 2);
  using platform::FileCall;
  const auto cut = [] {
    Refused refused({FileCall::renameat2, FileCall::rename, FileCall::link});
    tree_command(ID_TREE_CUT, "f.sud");
  };
  const auto paste = [] {
    Refused refused({FileCall::open});
    tree_command(ID_TREE_PASTE, "A");
  };
  // The list's two edits, with a text the puzzle file cannot store.
  const auto edit = [](int id, const char* caption) {
    return [id, caption] {
      bool seen = false;
      ASSERT_NO_FATAL_FAILURE(edit_list_row(id, caption, 1, wxString::FromUTF8("20 \xe2\x82\xac"), &seen));
      EXPECT_TRUE(seen);
    };
  };
  ASSERT_STREQ(g_pfile_name, DEFAULT_PFILE_NAME);
  const std::string titles = read_file(s.puzzle(DEFAULT_PFILE_NAME));
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string line;
    std::string box;  // the path the error box names; empty: no box
  } cases[] = {
      {"Edit Puzzle Info", edit(ID_LIST_EDIT_INFO, kInfoCaption),
       "Edit Puzzle Info failed: puzzle 2 of " + s.puzzle(DEFAULT_PFILE_NAME) +
           ": the text holds a character outside Latin-1\n",
       ""},
      {"Edit Puzzle URL", edit(ID_LIST_EDIT_URL, kUrlCaption),
       "Edit Puzzle URL failed: puzzle 2 of " + s.puzzle(DEFAULT_PFILE_NAME) +
           ": the text holds a character outside Latin-1\n",
       ""},
      {"Goto URL",
       [] {
         {
           auto park = guitest::park_for_test();
           ASSERT_TRUE(park);
           std::strcpy(g_puzzle_url, "http://a.example/p");
         }
         platform::set_launcher([](const std::string&, const std::string&) { return false; });
         explorer_command(ID_LIST_GOTO_URL);
         platform::set_launcher(nullptr);
       },
       std::string("Goto URL failed: ") + platform::kDesktopOpener + " could not be started for http://a.example/p\n",
       ""},
      {"Cut File", cut, "Copy: move to temp fail 32: " + s.puzzle("f.sud") + ": Permission denied\n",
       s.puzzle("f.sud")},
      {"Paste File", paste, "Copy Failed 43: " + s.puzzle("A/f.sud") + ": Permission denied\n", s.puzzle("A/f.sud")},
      {"Rename Dir",
       [] {
         Refused refused({FileCall::renameat2, FileCall::rename, FileCall::link});
         named_command(ID_TREE_RENAME, "R", "Edit Directory Name", wxString("S"));
       },
       "Rename Dir failed: " + s.puzzle("R") + " to S: Permission denied\n", ""},
      {"Rename File",
       [] {
         Refused refused({FileCall::renameat2, FileCall::rename, FileCall::link});
         named_command(ID_TREE_RENAME, "R/r.sud", "Edit File Name", wxString("s"));
       },
       "Rename File failed: " + s.puzzle("R/r.sud") + " to s.sud: Permission denied\n", ""},
      {"New Dir",
       [] {
         Refused refused({FileCall::mkdir});
         named_command(ID_TREE_NEW_DIR, "A", "New Puzzle File", wxString("q"));
       },
       "New Dir failed: " + s.puzzle("A/q") + ": Permission denied\n", ""},
  };
  const std::vector<std::string> before = folder_names(s.puzzle(""));
  auto& boxes = guitest::message_boxes();
  for (const Case& c : cases) {
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
      if (c.box.empty() && answer == wxID_CANCEL) continue;
      SCOPED_TRACE(std::string(c.what) + (answer == wxID_OK ? " (OK)" : " (Cancel)"));
      boxes.seen.clear();
      boxes.answers = {answer};
      const LogMark mark;
      c.run();
      boxes.answers.clear();
      EXPECT_EQ(mark.since(), c.line);
      if (c.box.empty()) {
        EXPECT_TRUE(boxes.seen.empty());
        continue;
      }
      ASSERT_EQ(boxes.seen.size(), 1u);
      EXPECT_EQ(boxes.seen[0].caption, kShellErrorCaption);
      EXPECT_EQ(boxes.seen[0].text.rfind("Could not finish with \"" + c.box + "\":\n", 0), 0u) << boxes.seen[0].text;
    }
  }
  // Nothing changed.
  EXPECT_EQ(folder_names(s.puzzle("")), before);
  EXPECT_TRUE(folder_names(s.puzzle("A")).empty());
  EXPECT_EQ(folder_names(s.puzzle("R")), std::vector<std::string>{"r.sud"});
  EXPECT_EQ(g_copied_entry_state, 2);
  EXPECT_TRUE(read_file(s.puzzle(DEFAULT_PFILE_NAME)) == titles);

  // The buffered copy gone meanwhile: the paste names the place it was to
  // take.
  fs::remove(g_copied_entry_temp);
  boxes.seen.clear();
  boxes.answers = {wxID_CANCEL};
  const LogMark mark;
  tree_command(ID_TREE_PASTE, "A");
  EXPECT_EQ(mark.since(), "Copy Failed 43: " + s.puzzle("A/f.sud") + ": No such file or directory\n");
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text.find("_temp"), std::string::npos) << boxes.seen[0].text;
  EXPECT_NE(boxes.seen[0].text.find(s.puzzle("A/f.sud")), std::string::npos) << boxes.seen[0].text;
}

// ---- Names -----------------------------------------------------------------------------------------------

TEST(ExplorerFilesNames, RenameNewFileNewDirAndSetBrowser) {
  const std::string deep = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
  Started s([&deep](Started& st) {
    for (const char* f : {"a.sud", "e.sud"}) st.copy_default(f);
    write_text(st.puzzle("e.sud"), "e bytes");
    fs::create_directories(st.puzzle("puzzles/puz"));
    st.copy_default(deep + "/n.sud");
  });
  ASSERT_TRUE(s.start());
  const std::string a_bytes = read_file(s.puzzle("a.sud"));

  // a.sud to "b": proposes "a", gives b.sud, selected after the rebuild.
  EXPECT_EQ(named_command(ID_TREE_RENAME, "a.sud", "Edit File Name", wxString("b")), "a");
  EXPECT_FALSE(fs::exists(s.puzzle("a.sud")));
  EXPECT_EQ(read_file(s.puzzle("b.sud")), a_bytes);
  EXPECT_EQ(g_side_tree[0]->GetSelection(), entry_item(0, "b.sud"));
  // Onto a name in use: nothing changes.
  {
    LogMark mark;
    named_command(ID_TREE_RENAME, "b.sud", "Edit File Name", wxString("e"));
    EXPECT_EQ(mark.since(), kNameTakenNotice);
    EXPECT_EQ(read_file(s.puzzle("b.sud")), a_bytes);
    EXPECT_EQ(read_file(s.puzzle("e.sud")), "e bytes");
  }
  // The inner folder of puzzles/puz is the one renamed.
  EXPECT_EQ(named_command(ID_TREE_RENAME, "puzzles/puz", "Edit Directory Name", wxString("inner")), "puz");
  EXPECT_TRUE(fs::is_directory(s.puzzle("puzzles/inner")));
  EXPECT_FALSE(fs::exists(s.puzzle("puzzles/puz")));
  // Folder part and name over 498 characters.
  {
    LogMark mark;
    named_command(ID_TREE_RENAME, deep + "/n.sud", "Edit File Name", wxString(std::string(250, 'x')));
    EXPECT_EQ(mark.since(), "Filename too long 9\nName length error 11\n");
    EXPECT_TRUE(fs::exists(s.puzzle(deep + "/n.sud")));
  }

  // New File "my.file.txt": my.sud, an empty puzzle file; New Dir "a.b": a.
  named_command(ID_TREE_NEW_FILE, "", "New Puzzle File", wxString("my.file.txt"));
  const std::string made = read_file(s.puzzle("my.sud"));
  ASSERT_EQ(made.size(), static_cast<size_t>(PFILE_HEADER_SIZE));
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(made.data()));
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(g_side_tree[0]->GetSelection(), entry_item(0, "my.sud"));
  named_command(ID_TREE_NEW_DIR, "", "New Puzzle File", wxString("a.b"));
  EXPECT_TRUE(fs::is_directory(s.puzzle("a")));

  // One name check for the four dialogs.
  const std::vector<std::string> before = folder_names(s.puzzle(""));
  struct Case {
    int id;
    const char* entry;
    const char* caption;
  };
  for (const Case& c : {Case{ID_TREE_RENAME, "b.sud", "Edit File Name"}, Case{ID_TREE_NEW_FILE, "", "New Puzzle File"},
                        Case{ID_TREE_NEW_DIR, "", "New Puzzle File"}}) {
    for (const char* bad : {"..", "x/y", ".hidden", "../up"}) {
      LogMark mark;
      named_command(c.id, c.entry, c.caption, wxString(bad));
      EXPECT_EQ(mark.since(), kBadNameNotice) << c.id << " " << bad;
    }
  }
  EXPECT_EQ(folder_names(s.puzzle("")), before);
  EXPECT_FALSE(fs::exists(s.home.file("up")));
  EXPECT_FALSE(fs::exists(s.home.file("up.sud")));

  // Set Browser: the desktop's opener first; 200 characters refused.
  {
    LogMark mark;
    TextDialogDriver driver(kBrowserCaption, std::string(200, 'w'));
    wxCommandEvent e(wxEVT_BUTTON, ID_EXPLORER_SET_BROWSER);
    e.SetEventObject(g_explorer_window->browser_button);
    g_explorer_window->GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(driver.seen());
    EXPECT_EQ(driver.proposed, "xdg-open");
    EXPECT_EQ(mark.since(), kBrowserTooLong);
    EXPECT_EQ(g_defs.settings & PREF_BROWSER, 0);
  }
}

// On a file system whose rename takes no flags and that makes no hard links
// (NFS, FUSE, 9p) the folder commands work, and still never take a name in
// use: Rename Dir, Cut Dir, Paste Directory over a folder after the
// question (the old one into the trash), Delete Dir.
TEST(ExplorerFilesNames, TheFolderCommandsWorkWhereRenameTakesNoFlags) {
  Started s([](Started& st) {
    write_text(st.puzzle("A/a.sud"), "a");
    write_text(st.puzzle("B/b.sud"), "b");
    write_text(st.puzzle("dest/A/old.sud"), "old");
    fs::create_directories(st.puzzle("taken"));
  });
  ASSERT_TRUE(s.start());
  auto& boxes = guitest::message_boxes();
  platform::inject_failure(platform::FileCall::renameat2, EINVAL);
  platform::inject_failure(platform::FileCall::link, EPERM);
  {
    LogMark mark;
    named_command(ID_TREE_RENAME, "B", "Edit Directory Name", wxString("taken"));
    EXPECT_EQ(mark.since(), kNameTakenNotice);
  }
  EXPECT_TRUE(fs::is_empty(s.puzzle("taken")));
  named_command(ID_TREE_RENAME, "B", "Edit Directory Name", wxString("C"));
  EXPECT_EQ(read_file(s.puzzle("C/b.sud")), "b");
  EXPECT_FALSE(fs::exists(s.puzzle("B")));

  tree_command(ID_TREE_CUT, "A");
  EXPECT_FALSE(fs::exists(s.puzzle("A")));
  boxes.answers = {wxID_OK};
  tree_command(ID_TREE_PASTE, "dest");
  EXPECT_EQ(folder_names(s.puzzle("dest")), std::vector<std::string>{"A"});
  EXPECT_EQ(read_file(s.puzzle("dest/A/a.sud")), "a");
  EXPECT_EQ(read_file(s.trashed("A/old.sud")), "old");

  boxes.answers = {wxID_OK};
  tree_command(ID_TREE_DELETE, "C");
  EXPECT_FALSE(fs::exists(s.puzzle("C")));
  EXPECT_EQ(read_file(s.trashed("C/b.sud")), "b");
  platform::clear_injected_failures();
  EXPECT_EQ(folder_names(s.puzzle("")),
            (std::vector<std::string>{"__vnew__.su_", "dest", "taken", DEFAULT_PFILE_NAME}));
}

// ---- Closing ----------------------------------------------------------------------------------------------

bool save_commands_enabled() {
  wxMenuBar* bar = g_main_frame->GetMenuBar();
  return bar != nullptr && bar->IsEnabled(222) && bar->IsEnabled(217);
}

TEST(ExplorerFilesClosing, CloseRequestRestoresTheOpeningPuzzleAndEmptiesTheBuffer) {
  Started s([](Started& st) { st.copy_default("a.sud"); });
  ASSERT_TRUE(s.start());
  EXPECT_FALSE(save_commands_enabled());
  ASSERT_TRUE(load_from(DEFAULT_PFILE_NAME, 2));
  tree_command(ID_TREE_COPY, "a.sud");
  write_text(s.home.file(CLIPBOARD_FILE_NAME), "clip");
  // A close request, as the window manager's close box sends it.
  EXPECT_TRUE(g_explorer_window->Close());
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  // The restore is a load: the title comes with it.
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(+g_puzzle_index, 0);
  EXPECT_TRUE(g_puzzle_combo->IsEnabled());
  EXPECT_TRUE(save_commands_enabled());
  const std::string title = g_main_frame->GetTitle().ToStdString();
  EXPECT_NE(title.find("voreln.sud - puzzle 1"), std::string::npos) << title;
  EXPECT_TRUE(fs::is_directory(s.home.file("_temp")));
  EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
  EXPECT_FALSE(fs::exists(s.home.file(CLIPBOARD_FILE_NAME)));
  EXPECT_TRUE(fs::exists(s.puzzle("a.sud")));
}

TEST(ExplorerFilesClosing, KeepAndExitKeepsTheLastLoadedPuzzle) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(load_from(DEFAULT_PFILE_NAME, 2));
  wxButton* keep = g_explorer_window->keep_button;
  ASSERT_TRUE(keep->IsEnabled());
  // A real click on the button.
  ASSERT_TRUE(pump_until([keep] { return keep->IsShownOnScreen(); }));
  ASSERT_TRUE(guitest::click_middle(keep));
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  EXPECT_EQ(+g_puzzle_index, 2);
  EXPECT_TRUE(g_puzzle_combo->IsEnabled());
  const std::string title = g_main_frame->GetTitle().ToStdString();
  EXPECT_NE(title.find("voreln.sud - puzzle 3"), std::string::npos) << title;
  EXPECT_TRUE(pump_until([] {
    EnginePark query(EnginePark::kQuery);
    return query && g_reload == 0 && std::strcmp(g_puzzle_title, "Three") == 0;
  }));
}

// The file of the last loaded puzzle renamed, and its folder: the puzzle
// keeps its file under the new names, so that Keep and Exit brings it back
// with its number, not as a puzzle of no file.
TEST(ExplorerFilesClosing, KeepAndExitFindsThePuzzleInItsRenamedFileAndFolder) {
  Started s([](Started& st) { st.copy_default("Y/y.sud"); });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(load_from("Y/y.sud", 1));
  named_command(ID_TREE_RENAME, "Y/y.sud", "Edit File Name", wxString("z"));
  ASSERT_TRUE(fs::exists(s.puzzle("Y/z.sud")));
  named_command(ID_TREE_RENAME, "Y", "Edit Directory Name", wxString("W"));
  ASSERT_TRUE(fs::exists(s.puzzle("W/z.sud")));
  EXPECT_NE(g_main_frame->GetTitle().ToStdString().find("z.sud - puzzle 2"), std::string::npos)
      << g_main_frame->GetTitle();
  // A real click on the button.
  wxButton* keep = g_explorer_window->keep_button;
  ASSERT_TRUE(pump_until([keep] { return keep->IsShownOnScreen(); }));
  ASSERT_TRUE(guitest::click_middle(keep));
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  EXPECT_EQ(+g_puzzle_index, 1);
  EXPECT_EQ(fs::path(current_pfile_path()), fs::path(s.puzzle("W/z.sud")));
  const std::string title = g_main_frame->GetTitle().ToStdString();
  EXPECT_NE(title.find("z.sud - puzzle 2"), std::string::npos) << title;
}

// The list's Delete on the current puzzle's row (row) asks first; Cancel
// keeps it. True when it asked.
bool list_delete_asks(int row) {
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers.push_back(wxID_CANCEL);
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(row);
  if (!guitest::wait_engine_idle()) return false;
  explorer_command(ID_LIST_DELETE);
  boxes.answers.clear();
  return boxes.seen.size() == seen + 1;
}

// A puzzle file in a folder reached through a link, renamed: the file
// chosen again in the tree is still the current puzzle's file (its list marks
// the puzzle, so a Delete of it asks), and the title keeps the tree's path.
TEST(ExplorerFilesClosing, ARenameInALinkedFolderKeepsThePathsAsTheTreeWritesThem) {
  Started s([](Started& st) {
    fs::create_directories(st.home.file("outside"));
    fs::copy_file(st.puzzle(DEFAULT_PFILE_NAME), st.home.file("outside/y.sud"));
    fs::create_directory_symlink(st.home.file("outside"), st.puzzle("L"));
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(load_from("L/y.sud", 1));
  const std::string before = g_main_frame->GetTitle().ToStdString();
  named_command(ID_TREE_RENAME, "L/y.sud", "Edit File Name", wxString("z"));
  ASSERT_TRUE(fs::exists(s.puzzle("L/z.sud")));
  g_side_tree[0]->SelectItem(entry_item(0, DEFAULT_PFILE_NAME));
  g_side_tree[0]->SelectItem(entry_item(0, "L/z.sud"));
  ASSERT_STREQ(g_side_file[0], "z.sud");
  EXPECT_EQ(is_last_pfile(), 1) << g_pfile_dir << " vs " << g_last_pfile_dir;
  EXPECT_EQ(current_list_row(g_explorer_list), 1);
  const std::string title = g_main_frame->GetTitle().ToStdString();
  EXPECT_NE(title.find(s.puzzle("L")), std::string::npos) << "before: " << before << " after: " << title;
  // A Delete of the current puzzle's row asks first (Cancel keeps it).
  EXPECT_TRUE(list_delete_asks(1)) << "no question before the current puzzle was deleted";
  EXPECT_EQ(+g_puzzle_index, 1);
}

// A folder reached both as itself and through a link (L leads to A, which
// holds B), a puzzle loaded through the link, then B renamed as itself: the
// remembered paths keep the link's form, the title names it, and the file is
// the current puzzle's under each of its names: chosen again through the
// link or as itself, its list marks the puzzle and a Delete of it asks; the
// other side, showing it under its other name, shows the same rows after an
// edit; Keep and Exit brings the puzzle back with its number.
TEST(ExplorerFilesClosing, ARenameOfTheRealFolderKeepsTheFileReachedThroughALinkCurrent) {
  Started s([](Started& st) {
    st.copy_default("A/B/y.sud");
    fs::create_directory_symlink("A", st.puzzle("L"));
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(load_from("L/B/y.sud", 1));
  named_command(ID_TREE_RENAME, "A/B", "Edit Directory Name", wxString("C"));
  ASSERT_TRUE(fs::exists(s.puzzle("A/C/y.sud")));
  ASSERT_TRUE(entry_item(0, "L/C/y.sud").IsOk());
  // The tree filled anew keeps no item of the tree before (the side's file
  // item is one of its own, or none): a choice in it never touches a freed
  // item.
  EXPECT_TRUE(!g_side_file_item[0].IsOk() || tree_item_index(g_side_file_item[0]) >= 0);
  EXPECT_EQ(std::string(g_last_pfile_dir), s.puzzle("L/C"));
  EXPECT_NE(g_main_frame->GetTitle().ToStdString().find(s.puzzle("L/C/y.sud")), std::string::npos)
      << g_main_frame->GetTitle();
  for (const char* name : {"L/C/y.sud", "A/C/y.sud"}) {
    SCOPED_TRACE(name);
    g_side_tree[0]->SelectItem(entry_item(0, DEFAULT_PFILE_NAME));
    g_side_tree[0]->SelectItem(entry_item(0, name));
    ASSERT_EQ(std::string(g_pfile_dir) + "/" + g_pfile_name, s.puzzle(name));
    EXPECT_EQ(is_last_pfile(), 1) << g_pfile_dir << " vs " << g_last_pfile_dir;
    EXPECT_EQ(current_list_row(g_explorer_list), 1);
    EXPECT_TRUE(list_delete_asks(1)) << "no question before the current puzzle was deleted";
    EXPECT_EQ(+g_puzzle_index, 1);
  }
  // Side 1 shows the file through the link, side 0 as itself: a title
  // edited on side 0 is on both lists.
  g_explorer_notebook->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
  g_side_tree[1]->SelectItem(entry_item(1, "L/C/y.sud"));
  ASSERT_STREQ(g_side_file[1], "y.sud");
  g_explorer_notebook->SetSelection(0);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 0; }));
  ASSERT_EQ(std::string(g_pfile_dir), s.puzzle("A/C"));
  {
    bool seen = false;
    ASSERT_NO_FATAL_FAILURE(edit_list_row(ID_LIST_EDIT_INFO, kInfoCaption, 0, wxString("Renamed one"), &seen));
    ASSERT_TRUE(seen);
  }
  ASSERT_GE(g_side_list[1]->GetCount(), 2u);
  EXPECT_EQ(g_side_list[1]->GetString(0), g_side_list[0]->GetString(0));
  EXPECT_NE(g_side_list[1]->GetString(0).ToStdString().find("Renamed one"), std::string::npos)
      << g_side_list[1]->GetString(0);
  // Keep and Exit: the puzzle in its file, through the link.
  wxButton* keep = g_explorer_window->keep_button;
  ASSERT_TRUE(pump_until([keep] { return keep->IsShownOnScreen(); }));
  ASSERT_TRUE(guitest::click_middle(keep));
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  EXPECT_EQ(+g_puzzle_index, 1);
  EXPECT_EQ(current_pfile_path(), s.puzzle("L/C/y.sud"));
}

// A file cut and never pasted goes back into its folder at the closing,
// also when that folder was renamed meanwhile.
TEST(ExplorerFilesClosing, ACutFileGoesBackIntoItsRenamedFolder) {
  Started s([](Started& st) { st.copy_default("Y/y.sud"); });
  ASSERT_TRUE(s.start());
  const std::string bytes = read_file(s.puzzle("Y/y.sud"));
  tree_command(ID_TREE_CUT, "Y/y.sud");
  ASSERT_FALSE(fs::exists(s.puzzle("Y/y.sud")));
  named_command(ID_TREE_RENAME, "Y", "Edit Directory Name", wxString("W"));
  ASSERT_TRUE(fs::is_directory(s.puzzle("W")));
  // A new file made at its name and renamed is another entry: the cut file
  // keeps its own place.
  named_command(ID_TREE_NEW_FILE, "W", "New Puzzle File", wxString("y"));
  ASSERT_TRUE(fs::exists(s.puzzle("W/y.sud")));
  named_command(ID_TREE_RENAME, "W/y.sud", "Edit File Name", wxString("z"));
  ASSERT_TRUE(fs::exists(s.puzzle("W/z.sud")));
  const LogMark mark;
  EXPECT_TRUE(g_explorer_window->Close());
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  EXPECT_TRUE(read_file(s.puzzle("W/y.sud")) == bytes)
      << "log: " << mark.since() << " W: " << ::testing::PrintToString(folder_names(s.puzzle("W")))
      << " Y: " << ::testing::PrintToString(folder_names(s.puzzle("Y")))
      << " _temp: " << ::testing::PrintToString(folder_names(s.home.file("_temp")))
      << " trash: " << ::testing::PrintToString(folder_names(s.home.file("xdg/Trash/files")));
  EXPECT_FALSE(fs::exists(s.puzzle("Y")));
  EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
}

TEST(ExplorerFilesClosing, ProgramExitWithACutWaitingPutsItBack) {
  Started s([](Started& st) { st.copy_default("a.sud"); });
  ASSERT_TRUE(s.start());
  const std::string bytes = read_file(s.puzzle("a.sud"));
  tree_command(ID_TREE_CUT, "a.sud");
  ASSERT_FALSE(fs::exists(s.puzzle("a.sud")));
  // The main frame closes the explorer with the program.
  g_exit_confirmed = 1;
  g_main_frame->Close(true);
  ASSERT_TRUE(pump_until([&s] { return s.app->frame_gone(); }));
  EXPECT_EQ(read_file(s.puzzle("a.sud")), bytes);
  EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
}

// ---- A long operation ---------------------------------------------------------------------------------------

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(ExplorerFilesBusy, CommandsAndClosingAreRefusedWhileALongOperationRuns) {
  Started s([](Started& st) { st.copy_default("a.sud"); });
  ASSERT_TRUE(s.start());
  const LogMark mark;
  {
    // A long operation: the lock held and g_stop 0 until it ends.
    guitest::LongOperation operation;
    ASSERT_TRUE(operation.started());
    tree_command(ID_TREE_CUT, "a.sud");
    tree_command(ID_TREE_DELETE, "a.sud");
    named_command(ID_TREE_NEW_DIR, "", "New Puzzle File", wxString("q"));
    EXPECT_FALSE(g_explorer_window->Close());
    EXPECT_TRUE(explorer_live());
  }
  EXPECT_EQ(count_of(mark.since(), "Engine busy: stop it first\n"), 4u);
  EXPECT_TRUE(fs::exists(s.puzzle("a.sud")));
  EXPECT_FALSE(fs::exists(s.puzzle("q")));
  EXPECT_EQ(g_copied_entry_state, 0);
  EXPECT_TRUE(guitest::message_boxes().seen.empty());
  // Once it is over the window closes.
  EXPECT_TRUE(g_explorer_window->Close());
  EXPECT_TRUE(pump_until([] { return !explorer_live(); }));
}

// ---- Through the window itself ----------------------------------------------------------------------------

// Chooses the item with the id in a tree's pop-up menu once the menu is on
// the screen (GTK tells the tree when it opens): a real click on it.
class PopupChooser {
 public:
  explicit PopupChooser(int id) : id_(id) {
    for (int s = 0; s < 2; s++)
      if (g_side_tree[s] != nullptr) g_side_tree[s]->Bind(wxEVT_MENU_OPEN, &PopupChooser::opened, this);
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
    timer_.Start(50);
  }
  ~PopupChooser() {
    for (int s = 0; s < 2; s++)
      if (g_side_tree[s] != nullptr) g_side_tree[s]->Unbind(wxEVT_MENU_OPEN, &PopupChooser::opened, this);
  }
  bool chosen() const { return chosen_; }

 private:
  void opened(wxMenuEvent& e) {
    if (e.GetMenu() != nullptr) menu_ = e.GetMenu();
    e.Skip();
  }
  void tick() {
    if (menu_ == nullptr || chosen_) return;
    wxMenuItem* item = menu_->FindChildItem(id_);
    if (item == nullptr || !guitest::menu_laid_out(menu_->m_menu)) return;
    chosen_ = true;
    timer_.Stop();
    guitest::click_open_menu_item(item->GetMenuItem());
  }
  int id_;
  wxMenu* menu_ = nullptr;
  bool chosen_ = false;
  wxTimer timer_;
};

// A real click with the button on the label of the entry (relative path) of
// side 0's tree.
bool click_entry(const std::string& relative, wxMouseButton button) {
  return guitest::click_tree_item(g_side_tree[0], entry_item(0, relative), button);
}

// The entry selected by a real click, then the menu item with the id
// chosen from its pop-up menu; caption and answer: the name dialog the item
// brings (empty caption: none).
bool tree_menu_command(const std::string& relative, int id, const std::string& caption = "",
                       const wxString& answer = wxString()) {
  if (!click_entry(relative, wxMOUSE_BTN_LEFT)) return false;
  if (!pump_until([&] { return g_side_tree[0]->GetSelection() == entry_item(0, relative); })) return false;
  std::unique_ptr<TextDialogDriver> names;
  if (!caption.empty()) names = std::make_unique<TextDialogDriver>(caption, answer);
  PopupChooser chooser(id);
  if (!click_entry(relative, wxMOUSE_BTN_RIGHT)) return false;
  return pump_until([&] { return chooser.chosen() && (names == nullptr || names->seen()) && g_explorer_ready == 1; });
}

// The explorer, its title and the main window's list agree on the entry
// (relative path on side 0) as the file open on the side, with count
// puzzles: the entry is selected and bold, the title names it, it is the
// current puzzle file, and both lists show its puzzles and its closing row.
void expect_open_on_side(const std::string& root, const std::string& relative, int count) {
  SCOPED_TRACE(relative);
  const wxTreeItemId item = entry_item(0, relative);
  ASSERT_TRUE(item.IsOk());
  EXPECT_EQ(g_side_tree[0]->GetSelection(), item);
  EXPECT_TRUE(g_side_tree[0]->IsBold(item));
  EXPECT_EQ(g_side_file_item[0], item);
  EXPECT_EQ(g_side_file_open[0], 1);
  const std::string full = root + "/" + relative;
  const std::string prefix = g_explorer_mode == 3 ? "Edit Library: " : "Puzzle File Explore: ";
  EXPECT_EQ(g_explorer_window->GetTitle().utf8_string(), prefix + full);
  EXPECT_EQ(std::string(g_pfile_dir) + "/" + g_pfile_name, full);
  EXPECT_EQ(+g_puzzle_count, count);
  std::vector<std::string> rows;
  for (unsigned i = 0; i < g_side_list[0]->GetCount(); i++) rows.push_back(g_side_list[0]->GetString(i).ToStdString());
  ASSERT_EQ(rows.size(), static_cast<size_t>(count + 1));
  EXPECT_EQ(rows.back(), "<new case " + std::to_string(count + 1) + ">");
  EXPECT_TRUE(pump_until([count] { return guitest::list_rows().size() == static_cast<size_t>(count + 1); }))
      << guitest::list_rows().size();
  EXPECT_EQ(guitest::list_rows().back(), rows.back());
}

// New File, Paste and Paste As chosen from the tree's pop-up menu by real
// clicks: the rebuilt tree selects the new entry and opens it, and the
// window's title, its list and the main window's list name that file. The
// same on the left side of the edit library, whose right side (the library)
// has a root of another length.
TEST(ExplorerFilesWindow, NewFilePasteAndPasteAsSelectTheNewEntry) {
  Started s([](Started& st) {
    st.copy_default("a.sud");
    fs::create_directories(st.puzzle("A"));
  });
  ASSERT_TRUE(s.start());
  const std::string root = s.puzzle("");
  const std::string main_title = g_main_frame->GetTitle().utf8_string();
  const std::string root_dir = root.substr(0, root.size() - 1);

  ASSERT_TRUE(tree_menu_command("", ID_TREE_NEW_FILE, "New Puzzle File", wxString("fresh")));
  ASSERT_TRUE(fs::exists(s.puzzle("fresh.sud")));
  expect_open_on_side(root_dir, "fresh.sud", 0);

  ASSERT_TRUE(tree_menu_command("a.sud", ID_TREE_COPY));
  ASSERT_EQ(g_copied_entry_state, 2);
  ASSERT_TRUE(tree_menu_command("A", ID_TREE_PASTE));
  ASSERT_TRUE(fs::exists(s.puzzle("A/a.sud")));
  expect_open_on_side(root_dir, "A/a.sud", 3);

  ASSERT_TRUE(tree_menu_command("A", ID_TREE_PASTE_AS, "Edit File Name", wxString("b")));
  ASSERT_TRUE(fs::exists(s.puzzle("A/b.sud")));
  expect_open_on_side(root_dir, "A/b.sud", 3);
  // The main window's title names the puzzle in the edit buffer, as after
  // any file picked in the explorer: none of these loaded one.
  EXPECT_EQ(g_main_frame->GetTitle().utf8_string(), main_title);

  // The edit library, its left side.
  g_explorer_window->Close();
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  guitest::send_menu_command(ID_EDIT_LIBRARY);
  ASSERT_TRUE(pump_until([] { return explorer_up() && g_explorer_mode == 3; }));
  ASSERT_NE(std::strlen(g_side_root_dir[0]), std::strlen(g_side_root_dir[1]));
  ASSERT_TRUE(tree_menu_command("A", ID_TREE_NEW_FILE, "New Puzzle File", wxString("lib")));
  ASSERT_TRUE(fs::exists(s.puzzle("A/lib.sud")));
  expect_open_on_side(root_dir, "A/lib.sud", 0);
}

// Paste Directory into an empty folder, by real input: the folder is
// expanded, so the pasted folder is in sight; so is a folder that already
// held an entry; the same for New Dir.
TEST(ExplorerFilesWindow, APasteIntoAnEmptyFolderExpandsItAndShowsThePastedFolder) {
  Started s([](Started& st) {
    st.copy_default("P/a.sud");
    fs::create_directories(st.puzzle("E"));
    fs::create_directories(st.puzzle("F/G"));
    fs::create_directories(st.puzzle("H"));
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(tree_menu_command("P", ID_TREE_COPY));
  ASSERT_EQ(g_copied_entry_state, 2 | 4);
  for (const char* target : {"E", "F"}) {
    SCOPED_TRACE(target);
    ASSERT_FALSE(g_side_tree[0]->IsExpanded(entry_item(0, target)));
    ASSERT_TRUE(tree_menu_command(target, ID_TREE_PASTE));
    ASSERT_TRUE(fs::exists(s.puzzle(std::string(target) + "/P/a.sud")));
    const wxTreeItemId pasted = entry_item(0, std::string(target) + "/P");
    ASSERT_TRUE(pasted.IsOk());
    EXPECT_TRUE(g_side_tree[0]->IsExpanded(entry_item(0, target)));
    EXPECT_TRUE(g_side_tree[0]->IsVisible(pasted));
  }
  ASSERT_FALSE(g_side_tree[0]->IsExpanded(entry_item(0, "H")));
  ASSERT_TRUE(tree_menu_command("H", ID_TREE_NEW_DIR, "New Puzzle File", wxString("q")));
  ASSERT_TRUE(fs::is_directory(s.puzzle("H/q")));
  ASSERT_TRUE(entry_item(0, "H/q").IsOk());
  EXPECT_TRUE(g_side_tree[0]->IsExpanded(entry_item(0, "H")));
  EXPECT_TRUE(g_side_tree[0]->IsVisible(entry_item(0, "H/q")));
}

// A folder pasted onto a folder of the same name that holds files of its
// own: the question says that the folder now there goes into the trash with
// everything in it; Cancel keeps it; OK puts it into the trash whole (the
// pasted folder is not merged with it) and the log names it; when no trash
// can take it, the paste fails and the old folder is where it was.
TEST(ExplorerFilesWindow, AReplacedFolderGoesIntoTheTrashWholeAndTheLogNamesIt) {
  Started s([](Started& st) {
    st.copy_default("X/a.sud");
    write_text(st.puzzle("dest/X/mine.txt"), "the user's own");
    write_text(st.puzzle("dest/X/a.sud"), "an older a");
    write_text(st.home.file("blocker"), "a file where a trash would go");
  });
  ASSERT_TRUE(s.start());
  auto& boxes = guitest::message_boxes();
  const std::string a_bytes = read_file(s.puzzle("X/a.sud"));
  tree_command(ID_TREE_CUT, "X");
  ASSERT_EQ(g_copied_entry_state, 1 | 4);

  boxes.answers = {wxID_CANCEL};
  tree_command(ID_TREE_PASTE, "dest");
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].caption, kShellReplaceCaption);
  EXPECT_EQ(boxes.seen[0].text, "\"" + s.puzzle("dest/X") +
                                    "\" already exists.\n\nReplace it? The folder now there will be moved to the "
                                    "trash with everything in it (nothing is merged).");
  EXPECT_EQ(read_file(s.puzzle("dest/X/mine.txt")), "the user's own");

  // No trash can take it: the error box, the line, and the folder as it was;
  // both say that the trash failed and the old folder was kept.
  setenv("XDG_DATA_HOME", s.home.file("blocker/xdg").c_str(), 1);
  boxes.answers = {wxID_OK, wxID_OK};
  const std::string kept = "putting the old entry in the trash failed (" + s.home.file("blocker/xdg/Trash") +
                           ": Not a directory); the old entry was kept";
  {
    LogMark mark;
    tree_command(ID_TREE_PASTE, "dest");
    EXPECT_EQ(mark.since(), "Move failed 42: " + s.puzzle("dest/X") + ": " + kept + "\n");
  }
  setenv("XDG_DATA_HOME", s.home.file("xdg").c_str(), 1);
  ASSERT_EQ(boxes.seen.size(), 3u);
  EXPECT_EQ(boxes.seen[2].caption, kShellErrorCaption);
  EXPECT_NE(boxes.seen[2].text.find(kept), std::string::npos) << boxes.seen[2].text;
  EXPECT_EQ(folder_names(s.puzzle("dest/X")), (std::vector<std::string>{"a.sud", "mine.txt"}));
  EXPECT_EQ(read_file(s.puzzle("dest/X/a.sud")), "an older a");
  EXPECT_EQ(folder_names(s.puzzle("dest")), std::vector<std::string>{"X"});

  // OK, all by real input: the menu, then the real box, which fits the
  // screen with its longer text.
  {
    LogMark mark;
    guitest::BoxLook look;
    guitest::BoxDriver ok(kShellReplaceCaption, WXK_RETURN, &look);
    ASSERT_TRUE(tree_menu_command("dest", ID_TREE_PASTE));
    ASSERT_TRUE(
        pump_until([&] { return look.taken && guitest::mapped_toplevel_titled(kShellReplaceCaption) == nullptr; }));
    EXPECT_TRUE(guitest::rect_within(look.window, look.work_area)) << look.window.x << " " << look.window.width;
    EXPECT_EQ(look.buttons.size(), 2u);
    EXPECT_NE(mark.since().find("Replaced, moved to the trash: " + s.puzzle("dest/X") + "\n"), std::string::npos)
        << mark.since();
  }
  ASSERT_EQ(boxes.seen.size(), 4u);
  EXPECT_EQ(folder_names(s.puzzle("dest/X")), std::vector<std::string>{"a.sud"});
  EXPECT_TRUE(read_file(s.puzzle("dest/X/a.sud")) == a_bytes);
  EXPECT_EQ(folder_names(s.trashed("X")), (std::vector<std::string>{"a.sud", "mine.txt"}));
  EXPECT_EQ(read_file(s.trashed("X/mine.txt")), "the user's own");
  EXPECT_EQ(read_file(s.trashed("X/a.sud")), "an older a");
  EXPECT_NE(read_file(s.home.file("xdg/Trash/info/X.trashinfo")).find("\nPath=" + s.puzzle("dest/X") + "\n"),
            std::string::npos);
  EXPECT_TRUE(entry_item(0, "dest/X/a.sud").IsOk());
}

// A paste over a folder that the end of an earlier run (a crash, a kill)
// stopped in its middle, after the old folder went into the trash and
// before the new one took its name: the next start removes the copy it was
// making, which holds nothing that is not at its source, and names in the log
// what stands of it and what each entry holds; the trash keeps the old folder
// with its info file; the record is gone.
TEST(ExplorerFilesWindow, APasteThatAnEarlierRunEndedInItsMiddleIsNamedAtTheNextStart) {
  Started s([](Started& st) {
    write_text(st.puzzle("X/a.sud"), "the new a");
    write_text(st.puzzle("dest/X/a.sud"), "an older a");
    // Step 0 moves the old folder into the trash, step 1 the copy to its name.
    const RunEnd end = run_ended_before_call(1, [&] {
      platform::set_operation_records(st.home.file(OPERATION_RECORDS_FOLDER));
      platform::copy_entry(st.puzzle("X"), st.puzzle("dest/X"),
                           [](const std::string&) { return platform::ReplaceAnswer::yes; });
    });
    ASSERT_EQ(end, RunEnd::ended);
  });
  const std::vector<std::string> left = folder_names(s.puzzle("dest"));
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(left[0].rfind(".X.part-", 0), 0u);
  ASSERT_TRUE(s.start());
  EXPECT_NE(log_contents().find("An earlier run ended during a copy of " + s.puzzle("X") + " to " +
                                s.puzzle("dest/X") + ". What stands of it: " + s.puzzle("X") +
                                " (its source, whole, at its name); " + s.trashed("X") +
                                " (in the trash, with its info file " + s.home.file("xdg/Trash/info/X.trashinfo") +
                                ": the entry that stood at " + s.puzzle("dest/X") +
                                "). Removed, as the program's own and holding nothing that is not elsewhere: " +
                                s.puzzle("dest/" + left[0]) + " (a copy it was making of " + s.puzzle("X") +
                                ", which stands whole).\n"),
            std::string::npos)
      << log_contents();
  EXPECT_EQ(read_file(s.trashed("X/a.sud")), "an older a");
  EXPECT_EQ(read_file(s.puzzle("X/a.sud")), "the new a");
  EXPECT_TRUE(folder_names(s.puzzle("dest")).empty());
  EXPECT_TRUE(fs::is_empty(s.home.file(OPERATION_RECORDS_FOLDER)));
}

// A run killed while a folder it cut waited in the explorer's buffer, and
// while puzzles it cut waited in the clipboard: the next start names both in
// the log, the puzzles with the file that keeps them (moved aside into the
// puzzle folder, where the explorer shows it), and names the puzzles again at
// every start while their file lacks them; the closing of the explorer puts
// the folder back where it stood.
TEST(ExplorerFilesWindow, WhatAKilledRunLeftCutIsNamedAtTheStartAndTheCutFolderGoesBackAtTheClosing) {
  std::string file, a_bytes;
  Started s([&file, &a_bytes](Started& st) {
    st.copy_default("X/a.sud");
    a_bytes = read_file(st.puzzle("X/a.sud"));
    fs::create_directories(st.home.file("_temp"));
    file = st.puzzle(DEFAULT_PFILE_NAME);
    const RunEnd end = run_ended_before_call(-1, [&] {
      platform::set_operation_records(st.home.file(OPERATION_RECORDS_FOLDER));
      BufferedEntry e;
      if (!buffer_take(st.puzzle("X"), st.home.file("_temp"), true, e).ok()) ::_exit(1);
      std::snprintf(g_home_dir, sizeof g_home_dir, "%s", st.home.path().c_str());
      std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", st.puzzle("").c_str());
      std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", DEFAULT_PFILE_NAME);
      const uint16_t row[] = {1};
      if (copy_records(row, 1, list_now()) != 1 || cut_records(row, 1, -1, list_now(), true) != -1) ::_exit(1);
      note_cut_records(row, 1);
    });
    ASSERT_EQ(end, RunEnd::finished);
    ASSERT_FALSE(fs::exists(st.puzzle("X")));
  });
  ASSERT_TRUE(s.start());
  const std::string log = log_contents();
  EXPECT_NE(log.find("A cut entry that an earlier run left waiting in the explorer's buffer: " +
                     s.home.file("_temp/1/X") + ", cut from " + s.puzzle("X") +
                     "; the next closing of the explorer puts it back there\n"),
            std::string::npos)
      << log;
  const std::string named = "1 cut puzzle of an earlier run, missing from " + file + ", is kept in ";
  const size_t at = log.find(named);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string keeper = log.substr(at + named.size(), log.find(';', at) - at - named.size());
  EXPECT_EQ(fs::path(keeper).parent_path(), fs::path(s.home.file("puzzle"))) << keeper;
  EXPECT_FALSE(fs::exists(s.home.file(CLIPBOARD_FILE_NAME)));
  {
    LogMark mark;
    g_explorer_window->Close();
    ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
    EXPECT_NE(mark.since().find("Cut entry left in the buffer by an earlier run put back in its place: " +
                                s.puzzle("X") + "\n"),
              std::string::npos)
        << mark.since();
  }
  EXPECT_TRUE(read_file(s.puzzle("X/a.sud")) == a_bytes);
  EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
  // The next start names the puzzles again.
  EXPECT_EQ(cut_puzzles_of_earlier_runs(s.home.file(OPERATION_RECORDS_FOLDER)),
            std::vector<std::string>{log.substr(at, log.find('\n', at) + 1 - at)});
}

// Paste As with a name that the file system refuses (longer than a name may
// be), all by real input: the failure's box, which names the whole path, lies
// within the work area of the screen with both its buttons.
TEST(ExplorerFilesWindow, TheFailureOfAPasteAsWithALongNameFitsTheScreen) {
  Started s([](Started& st) {
    st.copy_default("a.sud");
    fs::create_directories(st.puzzle("A"));
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(tree_menu_command("a.sud", ID_TREE_COPY));
  const std::string name(260, 'n');
  guitest::BoxLook look;
  guitest::BoxDriver ok(kShellErrorCaption, WXK_RETURN, &look);
  ASSERT_TRUE(tree_menu_command("A", ID_TREE_PASTE_AS, "Edit File Name", wxString(name)));
  ASSERT_TRUE(
      pump_until([&] { return look.taken && guitest::mapped_toplevel_titled(kShellErrorCaption) == nullptr; }));
  auto& boxes = guitest::message_boxes();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_NE(boxes.seen[0].text.find(s.puzzle("A/" + name + ".sud")), std::string::npos) << boxes.seen[0].text;
  EXPECT_TRUE(guitest::rect_within(look.window, look.work_area)) << look.window.x << " " << look.window.width;
  EXPECT_EQ(look.buttons.size(), 2u);
  for (const xtest::Rect& b : look.buttons)
    EXPECT_TRUE(guitest::rect_within(b, look.work_area)) << b.x << " " << b.width;
  EXPECT_TRUE(folder_names(s.puzzle("A")).empty());
}

// Delete from the real menu: the refill moves the selection to the
// neighbour the tree's rule gives, and the click's position selects nothing
// else. The only file of a folder followed by a folder: its folder; the file
// just above the closing item: no entry.
TEST(ExplorerFilesWindow, DeleteThroughTheMenuSelectsTheNeighbourOfTheRule) {
  Started s([](Started& st) {
    for (const char* f : {"A/x.sud", "z.sud"}) st.copy_default(f);
    fs::create_directories(st.puzzle("B"));
  });
  ASSERT_TRUE(s.start());
  // A file picked in the tree is the current puzzle file: its deletion asks.
  auto& boxes = guitest::message_boxes();
  boxes.answers = {wxID_OK};
  ASSERT_TRUE(tree_menu_command("A/x.sud", ID_TREE_DELETE));
  EXPECT_FALSE(fs::exists(s.puzzle("A/x.sud")));
  EXPECT_EQ(g_side_tree[0]->GetSelection(), entry_item(0, "A"));
  EXPECT_EQ(g_side_file_open[0], 0);
  EXPECT_EQ(g_explorer_window->GetTitle().utf8_string(), "Puzzle File Explore: " + s.puzzle("A"));
  boxes.answers = {wxID_OK};
  ASSERT_TRUE(tree_menu_command("z.sud", ID_TREE_DELETE));
  EXPECT_EQ(boxes.seen.size(), 2u);
  EXPECT_FALSE(fs::exists(s.puzzle("z.sud")));
  // No entry is picked (GTK's tree control marks its root when nothing is
  // selected, once it is idle) and no file is open.
  const wxTreeItemId sel = g_side_tree[0]->GetSelection();
  EXPECT_TRUE(!sel.IsOk() || sel == entry_item(0, "")) << g_side_tree[0]->GetItemText(sel).utf8_string();
  EXPECT_EQ(g_side_file_open[0], 0);
  EXPECT_EQ(g_side_list[0]->GetString(g_side_list[0]->GetCount() - 1).ToStdString(), "<no puzzle file selected>");
}

// A long new name: the typed name is cut so that it and ".sud" fit 200
// bytes, between two characters; the renamed file keeps its ending and is
// selected in the rebuilt tree. First as the user met it, through the
// window's own menu; then a table through the menu's command.
TEST(ExplorerFilesWindow, ALongNewNameKeepsItsEndingAndTheFileStaysInTheTree) {
  Started s([](Started& st) {
    for (const char* f : {"r0.sud", "r1.sud", "r2.sud", "r3.sud", "r4.sud"}) st.copy_default(f);
    for (const char* d : {"D0", "D1"}) fs::create_directories(st.puzzle(d));
  });
  ASSERT_TRUE(s.start());

  ASSERT_TRUE(tree_menu_command("", ID_TREE_NEW_FILE, "New Puzzle File", wxString("t2")));
  ASSERT_TRUE(fs::exists(s.puzzle("t2.sud")));
  ASSERT_TRUE(tree_menu_command("t2.sud", ID_TREE_RENAME, "Edit File Name",
                                wxString::FromUTF8(std::string(199, 'a') + "\xc3\xa9")));
  const std::string renamed = std::string(196, 'a') + ".sud";
  EXPECT_FALSE(fs::exists(s.puzzle("t2.sud")));
  EXPECT_TRUE(fs::exists(s.puzzle(renamed)));
  EXPECT_EQ(g_side_tree[0]->GetSelection(), entry_item(0, renamed));

  // "Ärger über Spaß " over and over, from its second character: 190
  // characters, 225 bytes.
  std::string text;
  while (text.size() < 260) text += "\xc3\x84rger \xc3\xbc" "ber Spa\xc3\x9f ";
  text = text.substr(2, 225);
  struct Case {
    const char* entry;
    std::string typed;  // UTF-8
    std::string name;   // on disk
  } cases[] = {
      {"r0.sud", std::string(199, 'b'), std::string(196, 'b') + ".sud"},
      {"r1.sud", std::string(196, 'c'), std::string(196, 'c') + ".sud"},
      {"r2.sud", std::string(194, 'd') + "\xc3\xa9", std::string(194, 'd') + "\xc3\xa9.sud"},
      {"r3.sud", std::string(195, 'e') + "\xc3\xa9", std::string(195, 'e') + ".sud"},
      {"r4.sud", text, text.substr(0, 195) + ".sud"},
      {"D0", std::string(199, 'f') + "\xc3\xa9", std::string(199, 'f')},
      {"D1", std::string(198, 'g') + "\xc3\xa9", std::string(198, 'g') + "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const bool file = c.entry[0] == 'r';
    named_command(ID_TREE_RENAME, c.entry, file ? "Edit File Name" : "Edit Directory Name",
                  wxString::FromUTF8(c.typed));
    EXPECT_FALSE(fs::exists(s.puzzle(c.entry)));
    EXPECT_TRUE(fs::exists(s.puzzle(c.name)));
    const wxTreeItemId item = entry_item(0, c.name);
    ASSERT_TRUE(item.IsOk());
    EXPECT_EQ(g_side_tree[0]->GetSelection(), item);
    // Its label in the tree is its name.
    EXPECT_EQ(g_side_tree[0]->GetItemText(item).utf8_string(), c.name);
  }
}

// New File that the file system refuses, chosen from the tree's pop-up menu:
// the log line gives the system's reason, and nothing is made. A folder gone
// since the tree was filled is refused for every user; a read-only folder
// only for a user who is not root.
TEST(ExplorerFilesWindow, ANewFileTheSystemRefusesSaysWhy) {
  Started s([](Started& st) {
    st.copy_default("a.sud");
    for (const char* d : {"gone", "locked"}) fs::create_directories(st.puzzle(d));
  });
  ASSERT_TRUE(s.start());
  fs::remove(s.puzzle("gone"));
  ASSERT_EQ(::chmod(s.puzzle("locked").c_str(), 0555), 0);
  const bool locked_refuses = ::access(s.puzzle("locked").c_str(), W_OK) != 0;
  struct Case {
    const char* folder;
    std::string typed;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"", std::string(252, 'n'), "File name too long"},
      {"gone", "fresh", "No such file or directory"},
  };
  if (locked_refuses)
    cases.push_back({"locked", "fresh", "Permission denied"});
  else
    std::printf("[ SKIPPED  ] the read-only folder row: this user (root) may write it\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::vector<std::string> before = folder_names(s.puzzle(""));
    const LogMark mark;
    ASSERT_TRUE(tree_menu_command(c.folder, ID_TREE_NEW_FILE, "New Puzzle File", wxString(c.typed)));
    // The line names the file the user asked for, in the folder chosen.
    const std::string line = std::string("Can't open new puzzle file ") +
                             platform::join_path(s.puzzle(c.folder), c.typed + ".sud") + ": " + c.reason + "\n";
    EXPECT_TRUE(pump_until([&] { return mark.since() == line; })) << mark.since();
    EXPECT_EQ(folder_names(s.puzzle("")), before);
  }
  EXPECT_TRUE(folder_names(s.puzzle("locked")).empty());
  ::chmod(s.puzzle("locked").c_str(), 0755);
}

// Each way the buffer lets an unpasted cut go (a Copy or Cut of another
// entry, a failed release that gives the new cut back, the closing) puts it
// back in its place or, when that is taken, into the trash; the tree lists
// what came back at once, the selection stays where the command left it, and
// the log names the entry and where it went. What an earlier run left in the
// buffer goes into the trash with a line of its own.
TEST(ExplorerFilesBuffer, WhatTheBufferLetsGoIsInTheTreeAndTheLogSaysWhere) {
  Started s([](Started& st) {
    for (const char* f : {"a.sud", "d.sud", "e.sud", "stale/s.sud", "taken/t.sud"}) st.copy_default(f);
    write_text(st.home.file("_temp/7/lost.sud"), "left by an earlier run");
  });
  ASSERT_TRUE(s.start());
  const std::string s_bytes = read_file(s.puzzle("stale/s.sud"));
  const auto selected = [] { return g_side_tree[0]->GetSelection(); };

  // The folder cut, then another file copied, through the tree's menu.
  ASSERT_TRUE(tree_menu_command("stale", ID_TREE_CUT));
  ASSERT_FALSE(fs::exists(s.puzzle("stale")));
  ASSERT_FALSE(entry_item(0, "stale").IsOk());
  {
    LogMark mark;
    ASSERT_TRUE(tree_menu_command("a.sud", ID_TREE_COPY));
    EXPECT_EQ(read_file(s.puzzle("stale/s.sud")), s_bytes);
    EXPECT_TRUE(entry_item(0, "stale").IsOk());
    EXPECT_TRUE(entry_item(0, "stale/s.sud").IsOk());
    EXPECT_EQ(selected(), entry_item(0, "a.sud"));
    EXPECT_EQ(mark.since(), "Cut entry put back in its place: " + s.puzzle("stale") + "\n");
    EXPECT_EQ(g_copied_entry_state, 2);
    EXPECT_STREQ(g_copied_entry_name, "a.sud");
  }

  // Cut again, and its place taken meanwhile: the trash gets it.
  tree_command(ID_TREE_CUT, "taken");
  fs::create_directories(s.puzzle("taken"));
  write_text(s.puzzle("taken/new.sud"), "the new one");
  {
    LogMark mark;
    tree_command(ID_TREE_COPY, "a.sud");
    EXPECT_EQ(mark.since(), "Cut entry could not go back to " + s.puzzle("taken") + " (File exists): moved to the trash\n");
    EXPECT_EQ(read_file(s.trashed("taken/t.sud")), s_bytes);
    EXPECT_EQ(read_file(s.puzzle("taken/new.sud")), "the new one");
  }

  // A cut after a cut: the first is back, not selected. (The click opened
  // d.sud, a byte copy of the file the current puzzle lives in: the cut
  // leaves the puzzle in its own file.)
  tree_command(ID_TREE_CUT, "stale");
  {
    LogMark mark;
    ASSERT_TRUE(tree_menu_command("d.sud", ID_TREE_CUT));
    EXPECT_FALSE(fs::exists(s.puzzle("d.sud")));
    EXPECT_TRUE(entry_item(0, "stale").IsOk());
    EXPECT_NE(selected(), entry_item(0, "stale"));
    EXPECT_EQ(mark.since(), "Cut entry put back in its place: " + s.puzzle("stale") + "\n");
  }

  // A cut whose release of the waiting one fails (its place taken, and no
  // trash to take it) is given back: the buffer and the files stay, and the
  // current puzzle, whose file it is, stays in it. (The refill after the
  // last cut selected and opened e.sud.)
  write_text(s.puzzle("d.sud"), "took its place");
  {
    ASSERT_EQ(std::string(g_pfile_name), "e.sud");
    const int index = g_puzzle_index;
    ASSERT_NE(index, -1);
    LogMark mark;
    // The cut's note in the buffer and the record of the move into the trash
    // are written (the first two opens), the trash refuses what comes after.
    platform::inject_failure(platform::FileCall::open, EACCES, 2);
    tree_command(ID_TREE_CUT, "e.sud");
    platform::clear_injected_failures();
    // e.sud is back at its place with the current puzzle: it stays the
    // puzzle's file.
    EXPECT_EQ(mark.since(), "Copy:delete buffer fail 31: " + s.puzzle("d.sud") +
                                ": putting it in the trash failed (" + platform::home_trash_dir() +
                                ": Permission denied); it was kept where it was\nCut entry put back in its place: " +
                                s.puzzle("e.sud") + "\n");
    EXPECT_EQ(+g_puzzle_index, index);
    EXPECT_TRUE(fs::exists(s.puzzle("e.sud")));
    EXPECT_TRUE(entry_item(0, "e.sud").IsOk());
    EXPECT_EQ(g_copied_entry_state, 1);
    EXPECT_STREQ(g_copied_entry_name, "d.sud");
  }

  // The closing: the waiting cut cannot go back (its place is taken): the
  // trash; what the earlier run left: the trash.
  {
    LogMark mark;
    g_explorer_window->Close();
    ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
    const std::string log = mark.since();
    EXPECT_NE(log.find("Cut entry could not go back to " + s.puzzle("d.sud") + " (File exists): moved to the trash\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Left in the buffer by an earlier run: lost.sud, moved to the trash\n"), std::string::npos)
        << log;
    EXPECT_EQ(read_file(s.trashed("lost.sud")), "left by an earlier run");
    EXPECT_EQ(read_file(s.puzzle("d.sud")), "took its place");
    EXPECT_TRUE(folder_names(s.home.file("_temp")).empty());
  }
}

}  // namespace
