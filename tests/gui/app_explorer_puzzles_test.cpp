// The explorer's puzzle operations in the real program: copy, cut, paste and
// delete of records between the rows of a puzzle file, with the current
// puzzle's index kept on the same puzzle; the title and web-address edits
// through their text dialogs; "Goto URL" through the launcher recorder; the
// 500-row limits on a file of 1300 puzzles; a cut whose copy fails; and the
// refusals while a long operation holds the engine. The files are checked
// byte for byte through the store's own record layout.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/notebook.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "engine/view/cand_edit.h"
#include "gui/main/commands.h"
#include "gui/main/handover.h"
#include "gui/main/menu_bar.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/tools/explorer_puzzles.h"
#include "gui/tools/explorer_window.h"
#include "platform/files.h"
#include "platform/model_lock.h"
#include "platform/web_launch.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/puzzle_fixture.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;


size_t count_of(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) n++;
  return n;
}
size_t log_count(const std::string& line) { return count_of(log_contents(), line); }

// The titles of a puzzle file (or of the puzzle clipboard), read from its
// bytes: as many records as its header counts.
std::vector<std::string> titles_of(const std::string& path) {
  const std::string b = guitest::read_file(path);
  std::vector<std::string> out;
  if (b.size() < static_cast<size_t>(PFILE_HEADER_SIZE)) return out;
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(b.data()));
  for (int i = 0; i < h.count; i++) {
    const size_t at = PFILE_HEADER_SIZE + static_cast<size_t>(i) * g_record_size;
    if (at + PFILE_ENTRY_SIZE > b.size()) break;
    PfileEntry e{};
    entry_from_bytes(e, reinterpret_cast<const uint8_t*>(b.data() + at));
    out.emplace_back(e.title);
  }
  return out;
}

// The stored web address and has-address flag of record i.
std::string url_of(const std::string& path, int i, bool* flag) {
  const std::string b = guitest::read_file(path);
  const size_t at = PFILE_HEADER_SIZE + static_cast<size_t>(i) * g_record_size;
  if (at + REC_URL + PUZZLE_URL_SIZE > b.size()) return "?";
  PfileEntry e{};
  entry_from_bytes(e, reinterpret_cast<const uint8_t*>(b.data() + at));
  *flag = (e.flags & ENTRY_HAS_URL) != 0;
  return std::string(b.data() + at + REC_URL, strnlen(b.data() + at + REC_URL, PUZZLE_URL_SIZE));
}

// The file's last puzzle used, which the next start opens: its header's
// number (-99 when it has no header).
int last_used_of(const std::string& path) {
  const std::string b = guitest::read_file(path);
  if (b.size() < static_cast<size_t>(PFILE_HEADER_SIZE)) return -99;
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(b.data()));
  return h.case_num;
}

std::vector<std::string> names(const char* prefix, std::initializer_list<int> numbers) {
  std::vector<std::string> out;
  for (int n : numbers) out.push_back(prefix + std::to_string(n));
  return out;
}

// Another program removes the first record of the puzzle file at path (a
// new file of the same name); what the file holds then.
std::string another_program_removes_the_first_record(const std::string& path) {
  std::string file = guitest::read_file(path);
  file.erase(PFILE_HEADER_SIZE, g_record_size);
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(file.data()));
  h.count--;
  header_to_bytes(h, reinterpret_cast<uint8_t*>(file.data()));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  return file;
}

struct Started : guitest::Started {
  explicit Started(const std::vector<guitest::Puzzle>& puzzles, int big = 0, int current = 0,
                   const std::function<void(const HomeCopy&)>& more = nullptr)
      : guitest::Started([&](const HomeCopy& home) {
          guitest::write_puzzle_file(home.path(), puzzles, current);
          if (big > 0) guitest::write_titled_pfile(home.file("puzzle/big.sud"), big, "Big");
          if (more) more(home);
        }) {}
  ~Started() {
    platform::set_launcher(nullptr);
    platform::set_write_budget(-1);
  }
  std::string pfile() const { return home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME); }
  std::string clipboard() const { return home.file(CLIPBOARD_FILE_NAME); }
};

bool explorer_up() { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }

bool open_explorer() {
  guitest::send_menu_command(ID_OPEN_EXPLORER);
  return pump_until(explorer_up);
}

// A real click on one of the explorer's exit buttons; true once the explorer
// is gone and the engine idle.
bool leave_explorer(wxButton* button) {
  return pump_until([button] { return button->IsShownOnScreen(); }) && guitest::click_middle(button) &&
         pump_until([] { return !explorer_live(); }) && guitest::wait_engine_idle();
}

std::vector<std::string> rows() {
  std::vector<std::string> out;
  for (unsigned i = 0; i < g_explorer_list->GetCount(); i++)
    out.push_back(g_explorer_list->GetString(i).ToStdString(wxConvISO8859_1));
  return out;
}

void select_rows(const std::vector<int>& r) {
  g_explorer_list->DeselectAll();
  for (int i : r) g_explorer_list->SetSelection(i);
}
// One row chosen as the right click that opens the list's menu over it
// chooses it: selected, and the selection the commands by row act on.
void choose_row(int row) {
  select_rows({row});
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  g_puzzle_sel = row;
  g_side_sel_row[g_explorer_side == 1 ? 1 : 0] = row;
}
std::vector<int> range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i < to; i++) r.push_back(i);
  return r;
}

// The list menu's item, as its pop-up sends it. The user's choice comes
// with the engine at rest: the command's park waits only a moment for a frame
// the engine draws (a long operation holds the engine on purpose: the
// commands sent then are refused).
void command_now(int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  e.SetEventObject(g_explorer_window);
  g_explorer_window->GetEventHandler()->ProcessEvent(e);
}
void command(int id) {
  guitest::wait_engine_idle();
  wxCommandEvent e(wxEVT_MENU, id);
  e.SetEventObject(g_explorer_window);
  g_explorer_window->GetEventHandler()->ProcessEvent(e);
}

// Loads row as a double click does and waits until the engine holds it and
// the lists have followed the load (they mark its row once it is done, and
// select it: a selection made before that would be taken back).
bool load_row(int row, const std::string& title) {
  select_rows({row});
  wxCommandEvent e(wxEVT_LISTBOX_DCLICK, ID_EXPLORER_LIST);
  e.SetEventObject(g_explorer_list);
  g_explorer_window->GetEventHandler()->ProcessEvent(e);
  return pump_until(
             [&title] {
               EnginePark query(EnginePark::kQuery);
               return query && g_reload == 0 && title == g_puzzle_title;
             }) &&
         guitest::wait_engine_idle();
}

int index_now() {
  auto park = guitest::park_for_test();
  return park ? static_cast<int>(g_puzzle_index) : -99;
}

wxTreeItemId entry_item(int s, const std::string& relative) {
  for (int i = 0; i < g_side_item_count[s]; i++)
    if (g_side_paths[s][i] == relative) return g_side_items[s][i];
  return wxTreeItemId();
}

std::vector<guitest::Puzzle> ten(const char* prefix) {
  std::vector<guitest::Puzzle> p;
  for (int i = 1; i <= 10; i++) p.push_back({prefix + std::to_string(i), ""});
  return p;
}

// ---- Copy, cut, paste, delete ------------------------------------------------------------------------

TEST(ExplorerPuzzlesMove, CopyCutPasteAndDeleteKeepTheCurrentPuzzleAndLoseNothing) {
  Started s(ten("P"));
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_EQ(rows().size(), 11u);
  ASSERT_TRUE(load_row(5, "P6"));
  ASSERT_EQ(current_list_row(g_explorer_list), 5);
  auto& boxes = guitest::message_boxes();

  // Three copied and pasted before the current row: the marker stays on P6,
  // three rows further down.
  select_rows({0, 1, 2});
  command(ID_LIST_COPY);
  EXPECT_EQ(g_copied_puzzle_count, 3);
  EXPECT_EQ(titles_of(s.clipboard()), names("P", {1, 2, 3}));
  select_rows({4});
  command(ID_LIST_PASTE_BEFORE);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 2, 3, 4, 1, 2, 3, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(index_now(), 8);
  EXPECT_EQ(current_list_row(g_explorer_list), 8);
  EXPECT_EQ(rows()[8], "9  ==>P6");
  EXPECT_EQ(g_side_puzzle_count[0], 13);
  EXPECT_EQ(rows().back(), "<new case 14>");

  // Cut of four rows after it (no question), pasted before the first row:
  // they are at the top, the current puzzle follows them.
  const size_t boxes_before = boxes.seen.size();
  select_rows(range(9, 13));
  command(ID_LIST_CUT);
  EXPECT_EQ(boxes.seen.size(), boxes_before);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 2, 3, 4, 1, 2, 3, 5, 6}));
  EXPECT_EQ(titles_of(s.clipboard()), names("P", {7, 8, 9, 10}));
  EXPECT_EQ(g_copied_puzzle_count, 4);
  EXPECT_EQ(index_now(), 8);
  select_rows({0});
  command(ID_LIST_PASTE_BEFORE);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {7, 8, 9, 10, 1, 2, 3, 4, 1, 2, 3, 5, 6}));
  EXPECT_EQ(index_now(), 12);
  EXPECT_EQ(current_list_row(g_explorer_list), 12);

  // "Paste After Here" on the last puzzle appends; two rows selected is no
  // place to paste.
  select_rows({12});
  command(ID_LIST_PASTE_AFTER);
  EXPECT_EQ(titles_of(s.pfile()).size(), 17u);
  EXPECT_EQ(titles_of(s.pfile())[13], "P7");
  EXPECT_EQ(index_now(), 12);
  select_rows({1, 2});
  const size_t select_one = log_count(kSelectOne);
  command(ID_LIST_PASTE_BEFORE);
  EXPECT_EQ(log_count(kSelectOne), select_one + 1);
  EXPECT_EQ(titles_of(s.pfile()).size(), 17u);

  // A delete without the current puzzle asks nothing; the index follows.
  select_rows(range(13, 17));
  command(ID_LIST_DELETE);
  select_rows({8, 9, 10});
  command(ID_LIST_DELETE);
  EXPECT_EQ(boxes.seen.size(), boxes_before);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {7, 8, 9, 10, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(index_now(), 9);
  // The clipboard is untouched by a delete.
  EXPECT_EQ(g_copied_puzzle_count, 4);

  // With the current puzzle: asked; Cancel changes nothing, OK removes it,
  // and the puzzle stays in the edit buffer with no index.
  const std::string before = guitest::read_file(s.pfile());
  boxes.answers.push_back(wxID_CANCEL);
  select_rows({8, 9});
  command(ID_LIST_DELETE);
  ASSERT_EQ(boxes.seen.size(), boxes_before + 1);
  EXPECT_EQ(boxes.seen.back().text.rfind("Deleting the current puzzle from this file ...", 0), 0u);
  EXPECT_TRUE(guitest::read_file(s.pfile()) == before) << "the puzzle file changed";
  boxes.answers.push_back(wxID_OK);
  select_rows({8, 9});
  command(ID_LIST_DELETE);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {7, 8, 9, 10, 1, 2, 3, 4}));
  EXPECT_EQ(index_now(), -1);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_STREQ(g_puzzle_title, "P6");
  }
  EXPECT_EQ(current_list_row(g_explorer_list), -1);
  EXPECT_EQ(rows()[0].substr(0, 6), "1  *P7");
}

// Closing the program while the explorer is open runs the explorer's own
// closing: the puzzle clipboard file goes, and the puzzle that was current
// when the explorer opened (record 1 of the default file) is current again:
// its file is current and its record is the grid's (the backup's load,
// which would bring its grid back, does not run once the engine has
// stopped), and it is its file's last puzzle used, which the next start
// opens, although another puzzle of that file was loaded meanwhile.
TEST(ExplorerPuzzlesMove, ClosingTheProgramWithTheExplorerOpenDeletesThePuzzleClipboard) {
  Started s(ten("P"), 5);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(1, "P2"));
  ASSERT_EQ(last_used_of(s.pfile()), 1);
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  ASSERT_EQ(rows().size(), 6u);
  select_rows({0, 1});
  command(ID_LIST_COPY);
  ASSERT_EQ(titles_of(s.clipboard()), names("Big", {1, 2}));
  ASSERT_TRUE(load_row(2, "Big3"));
  ASSERT_STREQ(g_pfile_name, "big.sud");
  // Two puzzles cut and never pasted.
  select_rows({3, 4});
  command(ID_LIST_CUT);
  ASSERT_EQ(titles_of(s.home.file("puzzle/big.sud")), names("Big", {1, 2, 3}));

  // The close box, as the user closes the program.
  guitest::message_boxes().answers = {wxID_OK};
  g_main_frame->Close();
  ASSERT_TRUE(pump_until([&s] { return s.app->frame_gone(); }));
  guitest::message_boxes().answers.clear();
  EXPECT_FALSE(std::filesystem::exists(s.clipboard()));
  EXPECT_STREQ(g_pfile_name, DEFAULT_PFILE_NAME);
  std::string home;
  EXPECT_EQ(grid_home(&home), 0);
  EXPECT_TRUE(std::filesystem::equivalent(home, s.pfile())) << home;
  EXPECT_EQ(last_used_of(s.pfile()), 0);
  // The cut puzzles are back in their file, where they were.
  EXPECT_EQ(titles_of(s.home.file("puzzle/big.sud")), names("Big", {1, 2, 3, 4, 5}));
}

// The file's last puzzle used (its header's case number) stays the current
// puzzle through a Cut, a paste and the put-back of cut puzzles around it:
// the list of the file opened again marks that puzzle, so that a Delete of
// it asks first, and the program started again opens it.
TEST(ExplorerPuzzlesMove, TheCurrentPuzzleStaysMarkedWhenItsFileIsOpenedAgainAfterACutOrPaste) {
  Started s(ten("P"), 5);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(1, "P2"));
  const auto open_again = [] {
    g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
    g_side_tree[0]->SelectItem(entry_item(0, DEFAULT_PFILE_NAME));
    return current_list_row(g_explorer_list);
  };
  struct Step {
    const char* name;
    std::vector<int> rows;
    int id;
    int marked;
  } steps[] = {
      {"a Cut after it", {2}, ID_LIST_CUT, 1},
      {"a Copy that puts the cut puzzle back", {0}, ID_LIST_COPY, 1},
      {"a Cut before it", {0}, ID_LIST_CUT, 0},
      {"a paste before it", {0}, ID_LIST_PASTE_BEFORE, 1},
      {"a paste after it", {5}, ID_LIST_PASTE_AFTER, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    select_rows(step.rows);
    command(step.id);
    ASSERT_EQ(current_list_row(g_explorer_list), step.marked);
    EXPECT_EQ(open_again(), step.marked);
    EXPECT_EQ(index_now(), step.marked);
    EXPECT_EQ(rows()[static_cast<size_t>(step.marked)].substr(3), "==>P2");
  }
  // A Delete of the marked puzzle asks first.
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers.push_back(wxID_CANCEL);
  select_rows({1});
  command(ID_LIST_DELETE);
  ASSERT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_EQ(boxes.seen.back().text.rfind("Deleting the current puzzle from this file ...", 0), 0u);
  EXPECT_EQ(titles_of(s.pfile())[1], "P2");
}

// Another program removed the first record of the current puzzle's file
// while the explorer was open: the list of the file opened again marks the
// row its record stands at now, one up. A Delete of that row asks the
// current puzzle's question first, and Cancel leaves the file. Another
// such removal while the list stands: a resave finds the file changed
// since its list was read and writes nothing (logged, no box); the puzzle
// follows its record, which stands alone one row up, and tried again the
// resave writes there, and nowhere else.
TEST(ExplorerPuzzlesMove, ADeleteOfTheCurrentPuzzlesRecordAsksAlsoWhenAnotherProgramMovedIt) {
  Started s(ten("P"), 5);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  std::string file = another_program_removes_the_first_record(s.pfile());
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  g_side_tree[0]->SelectItem(entry_item(0, DEFAULT_PFILE_NAME));
  ASSERT_EQ(titles_of(s.pfile())[4], "P6");
  EXPECT_EQ(current_list_row(g_explorer_list), 4);
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_CANCEL};
  select_rows({4});
  command(ID_LIST_DELETE);
  boxes.answers.clear();
  ASSERT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_EQ(boxes.seen.back().text.rfind("Deleting the current puzzle from this file ...", 0), 0u);
  EXPECT_TRUE(guitest::read_file(s.pfile()) == file) << "the puzzle file changed";

  file = another_program_removes_the_first_record(s.pfile());
  ASSERT_EQ(titles_of(s.pfile())[3], "P6");
  boxes.answers = {wxID_OK};
  guitest::send_menu_command(ID_RESAVE);
  boxes.answers.clear();
  EXPECT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_TRUE(guitest::read_file(s.pfile()) == file) << "the puzzle file changed";
  EXPECT_EQ(log_count(s.pfile() + " changed since its list was read: nothing written, the list is read again\n"), 1u)
      << log_contents();
  EXPECT_EQ(index_now(), 3);
  guitest::send_menu_command(ID_RESAVE);
  ASSERT_TRUE(pump_until([&] { return guitest::read_file(s.pfile()) != file; }));
  EXPECT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {3, 4, 5, 6, 7, 8, 9, 10}));
  const std::string after = guitest::read_file(s.pfile());
  const size_t rest = PFILE_HEADER_SIZE + 4 * static_cast<size_t>(g_record_size);
  EXPECT_TRUE(after.compare(PFILE_HEADER_SIZE, 3 * g_record_size, file, PFILE_HEADER_SIZE, 3 * g_record_size) == 0)
      << "a record before the puzzle's was written";
  EXPECT_TRUE(after.compare(rest, std::string::npos, file, rest, std::string::npos) == 0)
      << "a record after the puzzle's was written";
}

// Keep and Exit with a puzzle cut before the current one and never pasted:
// the cut puzzle goes back before it, and the current puzzle comes back with
// its number, without a word of its number being reassigned, and with the
// selection, which Save Puzzle to Selected writes over, on it (it stayed on
// the record before it while the main list showed the current puzzle
// selected).
TEST(ExplorerPuzzlesMove, KeepAndExitAfterACutBeforeTheCurrentPuzzleKeepsItsNumberAndSelectionQuietly) {
  Started s(ten("P"));
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  select_rows({1});
  command(ID_LIST_CUT);
  ASSERT_EQ(index_now(), 4);
  const size_t reassigned = log_count("Puzzle number reassigned\n");
  wxButton* button = g_explorer_window->keep_button;
  ASSERT_TRUE(leave_explorer(button));
  EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(index_now(), 5);
  EXPECT_EQ(log_count("Puzzle number reassigned\n"), reassigned) << log_contents();
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  EXPECT_EQ(static_cast<int>(g_puzzle_sel), 5);
}

// The current puzzle cut (after the question) and never pasted: the closing
// puts it back, finds it there, and makes it its file's last puzzle used
// again, so that the program started again opens it (the file's number was
// left on the puzzle after it).
void a_cut_current_puzzle_put_back_is_the_one_the_next_start_opens(bool restore) {
  Started s(ten("P"), 0, 1);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(1, "P2"));
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers.push_back(wxID_OK);
  select_rows({1});
  command(ID_LIST_CUT);
  ASSERT_EQ(boxes.seen.size(), seen + 1);
  ASSERT_EQ(titles_of(s.pfile()).size(), 9u);
  wxButton* button = restore ? g_restore_button : g_explorer_window->keep_button;
  ASSERT_TRUE(leave_explorer(button));
  EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(index_now(), 1);
  EXPECT_EQ(last_used_of(s.pfile()), 1);
}

TEST(ExplorerPuzzlesMove, ACutCurrentPuzzlePutBackAtKeepAndExitIsTheOneTheNextStartOpens) {
  a_cut_current_puzzle_put_back_is_the_one_the_next_start_opens(false);
}

TEST(ExplorerPuzzlesMove, ACutCurrentPuzzlePutBackAtExitAndRestoreIsTheOneTheNextStartOpens) {
  a_cut_current_puzzle_put_back_is_the_one_the_next_start_opens(true);
}

// Another puzzle of the file loaded in the explorer: Exit and Restore
// brings the original back (its backup loaded after the closing), and it is
// its file's last puzzle used again, which the next start opens; Keep and
// Exit keeps the one loaded.
void the_next_start_opens_the_puzzle_the_explorer_leaves(bool restore) {
  Started s(ten("P"));
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(2, "P3"));
  ASSERT_EQ(last_used_of(s.pfile()), 2);
  ASSERT_TRUE(leave_explorer(restore ? g_restore_button : g_explorer_window->keep_button));
  const int kept = restore ? 0 : 2;
  EXPECT_EQ(last_used_of(s.pfile()), kept);
  EXPECT_EQ(index_now(), kept);
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  EXPECT_STREQ(g_puzzle_title, restore ? "P1" : "P3");
}

TEST(ExplorerPuzzlesMove, AfterExitAndRestoreTheNextStartOpensTheOriginal) {
  the_next_start_opens_the_puzzle_the_explorer_leaves(true);
}

TEST(ExplorerPuzzlesMove, AfterKeepAndExitTheNextStartOpensThePuzzleLoaded) {
  the_next_start_opens_the_puzzle_the_explorer_leaves(false);
}

// Puzzles cut and never pasted are not lost: a Copy or a new Cut, which
// take the clipboard, put each back where it was (the marker staying on the
// current puzzle, a list on the other side that shows their file
// following); the closing puts back the last ones, before the original
// puzzle is looked for, so that a cut original comes back with its number.
TEST(ExplorerPuzzlesMove, CutPuzzlesNeverPastedGoBackToTheirFile) {
  Started s(ten("P"), 5);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  const auto all = names("P", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

  // Cut of two rows apart, then Copy of another.
  select_rows({1, 3});
  command(ID_LIST_CUT);
  ASSERT_EQ(titles_of(s.pfile()), names("P", {1, 3, 5, 6, 7, 8, 9, 10}));
  ASSERT_EQ(index_now(), 3);
  select_rows({0});
  command(ID_LIST_COPY);
  EXPECT_EQ(titles_of(s.pfile()), all);
  EXPECT_EQ(titles_of(s.clipboard()), names("P", {1}));
  EXPECT_EQ(log_count("2 cut puzzles put back in " + s.pfile() + ", as numbers 2 and 4\n"), 1u);
  EXPECT_EQ(index_now(), 5);
  EXPECT_EQ(current_list_row(g_explorer_list), 5);
  EXPECT_EQ(rows()[5], "6  ==>P6");
  EXPECT_EQ(rows().size(), 11u);
  EXPECT_EQ(g_side_puzzle_count[0], 10);

  // The rows on either side of the current puzzle: it is between them again.
  select_rows({4, 6});
  command(ID_LIST_CUT);
  ASSERT_EQ(index_now(), 4);
  select_rows({0});
  command(ID_LIST_COPY);
  EXPECT_EQ(titles_of(s.pfile()), all);
  EXPECT_EQ(index_now(), 5);
  EXPECT_EQ(rows()[5], "6  ==>P6");

  // Cut, then another Cut before it: the first is back in its place among
  // the puzzles that stay.
  select_rows({7});
  command(ID_LIST_CUT);
  select_rows({0});
  command(ID_LIST_CUT);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(titles_of(s.clipboard()), names("P", {1}));
  EXPECT_EQ(index_now(), 4);
  EXPECT_EQ(rows()[4], "5  ==>P6");

  // Cut in the big file, then a Copy on the other side: the list of the side
  // that shows the big file follows.
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  ASSERT_EQ(rows().size(), 6u);
  select_rows({1});
  command(ID_LIST_CUT);
  ASSERT_EQ(titles_of(s.home.file("puzzle/big.sud")), names("Big", {1, 3, 4, 5}));
  ASSERT_EQ(titles_of(s.pfile()), names("P", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  g_explorer_notebook->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
  g_side_tree[1]->SelectItem(entry_item(1, DEFAULT_PFILE_NAME));
  ASSERT_STREQ(g_pfile_name, DEFAULT_PFILE_NAME);
  select_rows({9});
  command(ID_LIST_COPY);
  EXPECT_EQ(titles_of(s.home.file("puzzle/big.sud")), names("Big", {1, 2, 3, 4, 5}));
  ASSERT_EQ(g_side_list[0]->GetCount(), 6u);
  EXPECT_NE(g_side_list[0]->GetString(1).ToStdString(wxConvISO8859_1).find("Big2"), std::string::npos);
  EXPECT_NE(g_side_list[0]->GetString(2).ToStdString(wxConvISO8859_1).find("Big3"), std::string::npos);
  EXPECT_EQ(g_side_puzzle_count[0], 5);
  // The current side keeps its own file.
  EXPECT_STREQ(g_pfile_name, DEFAULT_PFILE_NAME);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_puzzle_count, 10);
    EXPECT_STREQ(g_index_titles[9], "P10");
  }

  // The original (P1, current at the opening) is cut and never pasted; the
  // close request ("Exit and Restore") finds it back in its file. (The file
  // opened on this side made its stored puzzle the current one: the cut may
  // ask about it.)
  select_rows({0});
  guitest::message_boxes().answers = {wxID_OK};
  command(ID_LIST_CUT);
  guitest::message_boxes().answers.clear();
  ASSERT_EQ(titles_of(s.pfile()), names("P", {2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(g_explorer_window->Close());
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(titles_of(s.pfile()), all);
  EXPECT_FALSE(std::filesystem::exists(s.clipboard()));
  EXPECT_EQ(index_now(), 0);
  const std::string title = g_main_frame->GetTitle().ToStdString();
  EXPECT_NE(title.find("voreln.sud - puzzle 1"), std::string::npos) << title;
}

// Cut puzzles that cannot go back into their file (no room on the disk) are
// never lost: the file that kept them since the Cut becomes a file of their
// own beside it, at a Copy as at the closing, and the log names it.
TEST(ExplorerPuzzlesMove, CutPuzzlesThatFindNoRoomAreKeptInAFileOfTheirOwn) {
  Started s(ten("P"));
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  std::string stem = DEFAULT_PFILE_NAME;
  stem.resize(stem.size() - 4);
  const std::string own = s.home.file("puzzle/" + stem + "-cut.sud");
  const std::string own2 = s.home.file("puzzle/" + stem + "-cut-2.sud");
  const auto left_aside = [&s] {
    for (const std::string& dir : {s.home.path(), s.home.file("puzzle")})
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("cut-puzzles-", 0) == 0) return true;
    return false;
  };

  // Cut, then a Copy that takes the last room on the disk.
  select_rows({1, 3});
  command(ID_LIST_CUT);
  const std::string without = guitest::read_file(s.pfile());
  ASSERT_EQ(titles_of(s.pfile()), names("P", {1, 3, 5, 6, 7, 8, 9, 10}));
  platform::set_write_budget(PFILE_HEADER_SIZE + g_record_size);
  select_rows({0});
  command(ID_LIST_COPY);
  platform::set_write_budget(-1);
  EXPECT_EQ(titles_of(s.clipboard()), names("P", {1}));
  EXPECT_EQ(titles_of(own), names("P", {2, 4}));
  EXPECT_EQ(log_count("2 cut puzzles could not go back to " + s.pfile() + ": kept in " + own + "\n"), 1u);
  EXPECT_TRUE(guitest::read_file(s.pfile()) == without) << "the puzzle file changed";
  EXPECT_EQ(index_now(), 3);
  EXPECT_EQ(rows()[3], "4  ==>P6");
  EXPECT_FALSE(left_aside());

  // Cut, then the closing with no room at all.
  select_rows({2});
  command(ID_LIST_CUT);
  ASSERT_EQ(titles_of(s.pfile()), names("P", {1, 3, 6, 7, 8, 9, 10}));
  platform::set_write_budget(0);
  EXPECT_TRUE(g_explorer_window->Close());
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  platform::set_write_budget(-1);
  EXPECT_EQ(titles_of(own2), names("P", {5}));
  EXPECT_EQ(log_count("1 cut puzzle could not go back to " + s.pfile() + ": kept in " + own2 + "\n"), 1u);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 3, 6, 7, 8, 9, 10}));
  EXPECT_FALSE(std::filesystem::exists(s.clipboard()));
  EXPECT_FALSE(left_aside());
}

// While a long operation holds the engine, cut puzzles that a new Cut lets
// go stay out of their file, kept aside: written back then, the current
// puzzle's number could not follow. The next Copy puts them back.
TEST(ExplorerPuzzlesMove, CutPuzzlesWaitWhileALongOperationHoldsTheEngine) {
  Started s(ten("P"));
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  select_rows({1});
  command(ID_LIST_CUT);
  ASSERT_EQ(index_now(), 4);

  // A Cut of the current puzzle: while its question is shown a long
  // operation begins, and the Cut is refused: the clipboard keeps the
  // puzzle that waits, and the file its rows.
  std::unique_ptr<guitest::LongOperation> op;
  auto& boxes = guitest::message_boxes();
  boxes.answers = {wxID_OK};
  boxes.while_shown = [&op](const MessageBoxCall&) {
    op = std::make_unique<guitest::LongOperation>();
    op->started();
  };
  const size_t busy = log_count("Engine busy: stop it first\n");
  select_rows({4});
  command(ID_LIST_CUT);
  boxes.while_shown = nullptr;
  ASSERT_TRUE(op != nullptr && op->holding);
  EXPECT_GE(log_count("Engine busy: stop it first\n"), busy + 1);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(titles_of(s.clipboard()), names("P", {2}));
  EXPECT_EQ(+g_puzzle_index, 4);
  op.reset();

  // The engine free again, a Copy puts P2 back and the marker follows P6.
  select_rows({0});
  command(ID_LIST_COPY);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(index_now(), 5);
  EXPECT_EQ(rows()[5], "6  ==>P6");
  EXPECT_EQ(log_count("1 cut puzzle put back in " + s.pfile() + ", from number 2\n"), 1u);

  // A close that cannot wait for a long operation changes no puzzle file:
  // the puzzles cut go into a file of their own.
  select_rows({2});
  command(ID_LIST_CUT);
  const std::string without = guitest::read_file(s.pfile());
  op = std::make_unique<guitest::LongOperation>();
  ASSERT_TRUE(op->started());
  g_explorer_window->Close(true);
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  EXPECT_EQ(+g_puzzle_index, 4);
  op.reset();
  EXPECT_TRUE(guitest::read_file(s.pfile()) == without) << "the puzzle file changed";
  std::string own = DEFAULT_PFILE_NAME;
  own.replace(own.size() - 4, 4, "-cut.sud");
  EXPECT_EQ(titles_of(s.home.file("puzzle/" + own)), names("P", {3}));
}

// The files of the home and its puzzle folder that keep cut puzzles aside.
std::vector<std::string> kept_aside(const Started& s) {
  std::vector<std::string> out;
  for (const std::string& dir : {s.home.path(), s.home.file("puzzle")})
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("cut-puzzles-", 0) == 0 || name.find("-cut.sud") != std::string::npos)
        out.push_back(e.path().string());
    }
  return out;
}

// Cut on the current puzzle's row asks "Deleting the current puzzle from
// this file ..." before anything changes: while the question is open the
// clipboard still holds the puzzle an earlier Cut left waiting, the file is
// as it was and nothing is kept aside. Cancel leaves all of it so (the
// waiting puzzle is still the one to paste); OK then cuts the current
// puzzle and puts the waiting one back.
TEST(ExplorerPuzzlesMove, CutOfTheCurrentPuzzleAsksBeforeTheClipboardOrAFileChanges) {
  Started s(ten("P"));
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  select_rows({1});
  command(ID_LIST_CUT);
  ASSERT_EQ(titles_of(s.clipboard()), names("P", {2}));
  ASSERT_EQ(index_now(), 4);
  auto& boxes = guitest::message_boxes();
  for (const int answer : {wxID_CANCEL, wxID_OK}) {
    SCOPED_TRACE(answer == wxID_OK ? "OK" : "Cancel");
    const std::string file = guitest::read_file(s.pfile());
    const std::string clipboard = guitest::read_file(s.clipboard());
    const size_t seen = boxes.seen.size();
    bool unchanged_while_asked = false;
    boxes.answers = {answer};
    boxes.while_shown = [&](const MessageBoxCall&) {
      unchanged_while_asked = guitest::read_file(s.pfile()) == file &&
                              guitest::read_file(s.clipboard()) == clipboard && kept_aside(s).empty() &&
                              g_copied_puzzle_count == 1;
    };
    select_rows({4});
    command(ID_LIST_CUT);
    boxes.while_shown = nullptr;
    boxes.answers.clear();
    ASSERT_EQ(boxes.seen.size(), seen + 1);
    EXPECT_EQ(boxes.seen.back().text.rfind("Deleting the current puzzle from this file ...", 0), 0u);
    EXPECT_TRUE(unchanged_while_asked);
    if (answer == wxID_CANCEL) {
      EXPECT_TRUE(guitest::read_file(s.pfile()) == file) << "the puzzle file changed";
      EXPECT_TRUE(guitest::read_file(s.clipboard()) == clipboard) << "the clipboard changed";
      EXPECT_TRUE(kept_aside(s).empty());
      EXPECT_EQ(g_copied_puzzle_count, 1);
      EXPECT_EQ(index_now(), 4);
      EXPECT_EQ(rows()[4], "5  ==>P6");
    } else {
      EXPECT_EQ(titles_of(s.pfile()), names("P", {1, 2, 3, 4, 5, 7, 8, 9, 10}));
      EXPECT_EQ(titles_of(s.clipboard()), names("P", {6}));
      EXPECT_EQ(index_now(), -1);
    }
  }
}

// A save from the list menu answered No writes nothing, and leaves the
// lists as they were: the list of the other side keeps the current puzzle's
// mark when this side opens another file afterwards.
TEST(ExplorerPuzzlesSave, ASaveAnsweredNoLeavesTheOtherSidesMark) {
  Started s(ten("P"), 5, 0,
            [](const HomeCopy& home) { guitest::write_titled_pfile(home.file("puzzle/other.sud"), 3, "O"); });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  ASSERT_EQ(current_list_row(g_side_list[0]), 5);
  g_explorer_notebook->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
  g_side_tree[1]->SelectItem(entry_item(1, "big.sud"));
  ASSERT_STREQ(g_pfile_name, "big.sud");
  select_rows({0});
  const std::string big = guitest::read_file(s.home.file("puzzle/big.sud"));
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_NO};
  command(ID_LIST_SAVE_TO);
  boxes.answers.clear();
  ASSERT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_TRUE(guitest::read_file(s.home.file("puzzle/big.sud")) == big) << "No wrote the file";
  g_side_tree[1]->SelectItem(entry_item(1, "other.sud"));
  ASSERT_STREQ(g_pfile_name, "other.sud");
  EXPECT_EQ(current_list_row(g_side_list[0]), 5);
}

// A side's list is read again as it comes up. Side 0 shows the puzzle's own
// file, side 1 another one; another program removes the first record of the
// puzzle's file, and a resave from the main window finds that (refused,
// logged). Back on side 0 the list shows the file as it is now, so that a
// Delete of a row as shown removes that record, never the one the row
// showed before.
TEST(ExplorerPuzzlesMove, ASideComingUpShowsItsFileAsItIsNowForItsCommandsByRow) {
  Started s(ten("P"), 5, 0,
            [](const HomeCopy& home) { guitest::write_titled_pfile(home.file("puzzle/other.sud"), 3, "O"); });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  g_explorer_notebook->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
  g_side_tree[1]->SelectItem(entry_item(1, "other.sud"));
  ASSERT_STREQ(g_pfile_name, "other.sud");
  const std::string file = another_program_removes_the_first_record(s.pfile());
  guitest::send_menu_command(ID_RESAVE);
  const std::string refusal = s.pfile() + " changed since its list was read: nothing written, the list is read again\n";
  ASSERT_TRUE(pump_until([&] { return log_count(refusal) == 1; })) << log_contents();
  EXPECT_TRUE(guitest::read_file(s.pfile()) == file) << "the puzzle file changed";
  g_explorer_notebook->SetSelection(0);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 0; }));
  ASSERT_STREQ(g_pfile_name, DEFAULT_PFILE_NAME);
  const std::vector<std::string> shown = rows();
  ASSERT_EQ(shown.size(), 10u);  // nine puzzles and the closing row
  ASSERT_EQ(shown[1].substr(shown[1].size() - 2), "P3");
  select_rows({1});
  command(ID_LIST_DELETE);
  EXPECT_EQ(titles_of(s.pfile()), names("P", {2, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(log_count(refusal), 1u) << log_contents();
}

// Back on the side of the puzzle's own file, after another file was opened
// on the other side (its last puzzle used another row), the lists mark the
// puzzle's own row, and Ctrl-S writes that record without a question.
TEST(ExplorerPuzzlesMove, BackOnTheSideOfThePuzzlesOwnFileTheListsMarkItsRowAndCtrlSWritesIt) {
  Started s(ten("P"), 5, 0,
            [](const HomeCopy& home) { guitest::write_titled_pfile(home.file("puzzle/other.sud"), 3, "O"); });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  const std::vector<std::string> before = rows();
  g_explorer_notebook->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
  g_side_tree[1]->SelectItem(entry_item(1, "other.sud"));
  ASSERT_STREQ(g_pfile_name, "other.sud");
  ASSERT_TRUE(guitest::wait_engine_idle());
  g_explorer_notebook->SetSelection(0);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(index_now(), 5);
  const std::vector<std::string> main_rows = guitest::list_rows();
  ASSERT_EQ(main_rows.size(), 11u) << ::testing::PrintToString(main_rows);
  EXPECT_EQ(main_rows[5], "6  --> P6");
  EXPECT_EQ(main_rows[0].find("-->"), std::string::npos) << main_rows[0];
  const std::string file = guitest::read_file(s.pfile());
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_NO};
  guitest::send_menu_command(ID_RESAVE);
  ASSERT_TRUE(pump_until([&] { return guitest::read_file(s.pfile()) != file || boxes.seen.size() > seen; }));
  boxes.answers.clear();
  EXPECT_EQ(boxes.seen.size(), seen) << "a question before the resave of the puzzle's own record";
  const std::string after = guitest::read_file(s.pfile());
  const size_t at = PFILE_HEADER_SIZE + 5 * static_cast<size_t>(g_record_size);
  EXPECT_TRUE(after.compare(PFILE_HEADER_SIZE, at - PFILE_HEADER_SIZE, file, PFILE_HEADER_SIZE,
                            at - PFILE_HEADER_SIZE) == 0)
      << "a record before the puzzle's was written";
  EXPECT_NE(after.compare(at, g_record_size, file, at, g_record_size), 0) << "the puzzle's record was not written";
}

// A puzzle cut from another file than the current puzzle's, that file's
// last puzzle used, and never pasted: Keep and Exit puts it back, and the
// file's number names it again (it was left on the puzzle after it), so that
// its list opened again marks it.
TEST(ExplorerPuzzlesMove, APuzzleCutFromAnotherFileAndPutBackIsItsLastPuzzleUsedAgain) {
  Started s(ten("P"), 5);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(5, "P6"));
  const std::string big = s.home.file("puzzle/big.sud");
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  ASSERT_EQ(rows().size(), 6u);
  // The list opened marks the file's last puzzle used: its Cut asks first.
  guitest::message_boxes().answers = {wxID_OK};
  select_rows({0});
  command(ID_LIST_CUT);
  guitest::message_boxes().answers.clear();
  ASSERT_EQ(titles_of(big), names("Big", {2, 3, 4, 5}));
  ASSERT_TRUE(leave_explorer(g_explorer_window->keep_button));
  EXPECT_EQ(titles_of(big), names("Big", {1, 2, 3, 4, 5}));
  const std::string file = guitest::read_file(big);
  ASSERT_GE(file.size(), static_cast<size_t>(PFILE_HEADER_SIZE));
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(file.data()));
  EXPECT_EQ(h.case_num, 0);
  EXPECT_EQ(index_now(), 5);
  EXPECT_STREQ(g_pfile_name, DEFAULT_PFILE_NAME);
}

// What stands at the clipboard's name when the explorer's first Copy takes
// it. Puzzles an earlier run left there (it ended, or was killed, with
// puzzles cut) go where the explorer shows them, the home's puzzle folder,
// and the log names the file. A link to a puzzle file of the user's is no
// clipboard: the Copy never writes through it; it is kept beside, and the
// log says so.
void the_first_copy_keeps_what_stands_at_the_clipboards_name(bool link) {
  {
    Started s(ten("P"), 0, 0, [link](const HomeCopy& home) {
      guitest::write_titled_pfile(home.file("puzzle/mine.sud"), 3, "Mine");
      if (link)
        std::filesystem::create_symlink(home.file("puzzle/mine.sud"), home.file(CLIPBOARD_FILE_NAME));
      else
        guitest::write_titled_pfile(home.file(CLIPBOARD_FILE_NAME), 2, "Cut");
    });
    const std::string mine = guitest::read_file(s.home.file("puzzle/mine.sud"));
    const std::string earlier = link ? std::string() : guitest::read_file(s.clipboard());
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(open_explorer());
    select_rows({2});
    command(ID_LIST_COPY);
    EXPECT_EQ(titles_of(s.clipboard()), names("P", {3}));
    EXPECT_EQ(std::filesystem::symlink_status(s.clipboard()).type(), std::filesystem::file_type::regular);
    EXPECT_TRUE(guitest::read_file(s.home.file("puzzle/mine.sud")) == mine) << "the user's file changed";
    std::vector<std::string> kept;
    for (const std::string& dir : {s.home.path(), s.home.file("puzzle")})
      for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("cut-puzzles-", 0) == 0 || name.rfind("__temp__-kept-", 0) == 0)
          kept.push_back(e.path().string());
      }
    ASSERT_EQ(kept.size(), 1u);
    if (link) {
      EXPECT_EQ(kept[0].rfind(s.home.file("__temp__-kept-"), 0), 0u) << kept[0];
      EXPECT_EQ(std::filesystem::read_symlink(kept[0]).string(), s.home.file("puzzle/mine.sud"));
      EXPECT_EQ(log_count("Not the program's own file: " + s.clipboard() + " (a link) kept as " + kept[0] + "\n"),
                1u)
          << log_contents();
      EXPECT_EQ(log_count("Puzzles of an earlier run"), 0u) << log_contents();
    } else {
      EXPECT_EQ(kept[0].rfind(s.home.file("puzzle/cut-puzzles-"), 0), 0u) << kept[0];
      EXPECT_TRUE(guitest::read_file(kept[0]) == earlier) << "the earlier run's puzzles changed";
      EXPECT_EQ(log_count("Puzzles of an earlier run kept in " + kept[0] + "\n"), 1u) << log_contents();
      // The explorer opened again shows the file, and lists its puzzles.
      EXPECT_TRUE(g_explorer_window->Close());
      ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
      ASSERT_TRUE(guitest::wait_engine_idle());
      ASSERT_TRUE(open_explorer());
      const std::string name = kept[0].substr(kept[0].rfind('/') + 1);
      const wxTreeItemId item = entry_item(0, name);
      ASSERT_TRUE(item.IsOk()) << name;
      g_side_tree[0]->SelectItem(item);
      EXPECT_EQ(rows().size(), 3u);
      EXPECT_NE(rows()[1].find("Cut2"), std::string::npos) << rows()[1];
    }
  }
}

TEST(ExplorerPuzzlesMove, PuzzlesAnEarlierRunLeftInTheClipboardGoWhereTheExplorerShowsThem) {
  the_first_copy_keeps_what_stands_at_the_clipboards_name(false);
}

TEST(ExplorerPuzzlesMove, AClipboardThatIsALinkIsKeptAndNeverWrittenThrough) {
  the_first_copy_keeps_what_stands_at_the_clipboards_name(true);
}

TEST(ExplorerPuzzlesMove, CutWhoseCopyFailsKeepsThePuzzlesAndABusyEngineRefusesEveryChange) {
  Started s(ten("Q"));
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(2, "Q3"));
  // An earlier copy leaves records in the clipboard file.
  select_rows({0});
  command(ID_LIST_COPY);
  ASSERT_EQ(titles_of(s.clipboard()), names("Q", {1}));

  // The copy of a cut that holds the current puzzle fails (no room on the
  // disk), after its question was answered OK: no removal is tried, the
  // file keeps every byte, nothing waits to be pasted, and a paste says so.
  const std::string before = guitest::read_file(s.pfile());
  const size_t boxes = guitest::message_boxes().seen.size();
  const size_t write_failed = log_count("Can't write " + s.pfile());
  guitest::message_boxes().answers = {wxID_OK};
  platform::set_write_budget(0);
  select_rows({2, 3});
  command(ID_LIST_CUT);
  platform::set_write_budget(-1);
  guitest::message_boxes().answers.clear();
  EXPECT_EQ(guitest::message_boxes().seen.size(), boxes + 1);
  EXPECT_EQ(log_count("Can't write " + s.pfile()), write_failed);
  EXPECT_TRUE(guitest::read_file(s.pfile()) == before) << "the puzzle file changed";
  EXPECT_EQ(g_copied_puzzle_count, 0);
  EXPECT_EQ(rows().size(), 11u);
  const size_t nothing = log_count(kNothingToPaste);
  select_rows({0});
  command(ID_LIST_PASTE_BEFORE);
  EXPECT_EQ(log_count(kNothingToPaste), nothing + 1);
  EXPECT_TRUE(guitest::read_file(s.pfile()) == before) << "the puzzle file changed";

  // A copy that works makes a paste possible again.
  select_rows({7});
  command(ID_LIST_COPY);
  ASSERT_EQ(g_copied_puzzle_count, 1);

  // While a long operation holds the engine every change is refused with
  // the busy line, and nothing changes.
  {
    guitest::LongOperation op;
    ASSERT_TRUE(op.started());
    const size_t busy = log_count("Engine busy: stop it first\n");
    const std::vector<std::string> shown = rows();
    for (int id : {ID_LIST_CUT, ID_LIST_DELETE, ID_LIST_PASTE_AFTER}) {
      select_rows({5});
      command_now(id);
    }
    EXPECT_GE(log_count("Engine busy: stop it first\n"), busy + 3);
    EXPECT_TRUE(guitest::read_file(s.pfile()) == before) << "the puzzle file changed";
    EXPECT_EQ(titles_of(s.clipboard()), names("Q", {8}));
    EXPECT_EQ(g_copied_puzzle_count, 1);
    EXPECT_EQ(rows(), shown);
    EXPECT_EQ(+g_puzzle_index, 2);
  }
  // The operation over, the same paste goes through.
  select_rows({5});
  command(ID_LIST_PASTE_AFTER);
  EXPECT_EQ(titles_of(s.pfile()), names("Q", {1, 2, 3, 4, 5, 6, 8, 7, 8, 9, 10}));
  EXPECT_EQ(index_now(), 2);

  // The list menu's saves are the main window's commands on the explorer's
  // file, at the row the right click selected.
  struct SaveCase {
    int id;
    const char* caption;
    int row;
    const char* title;
    int at;
  };
  const SaveCase saves[] = {{ID_LIST_SAVE_BEFORE, kInsertBefore, 1, "Before", 1},
                            {ID_LIST_SAVE_NEW, kSaveAsNew, 0, "New", 12}};
  for (const SaveCase& c : saves) {
    SCOPED_TRACE(c.title);
    choose_row(c.row);
    guitest::TextDialogDriver d(c.caption, std::string(c.title));
    command(c.id);
    ASSERT_TRUE(d.seen());
    const std::vector<std::string> t = titles_of(s.pfile());
    ASSERT_GT(t.size(), static_cast<size_t>(c.at));
    EXPECT_EQ(t[static_cast<size_t>(c.at)], c.title);
    EXPECT_EQ(rows().size(), t.size() + 1);
    EXPECT_EQ(current_list_row(g_explorer_list), c.at);
  }
}

// ---- Titles, web addresses, Goto URL, the 500-row limits ---------------------------------------------------

// A user's text file whose name holds ".sud" is listed (its rows hold no
// puzzle) and never written: "Delete 1 Puzzle", Cut, a paste, the title and
// address edits and the list's saves each write nothing and say why, naming
// the file, before any dialog of theirs.
TEST(ExplorerPuzzlesEdit, ATextFileNamedLikeAPuzzleFileIsListedButNeverWritten) {
  std::string notes;
  for (int i = 1; i <= 80; i++) {
    char line[64];
    std::snprintf(line, sizeof line, "Line %02d: notes about the puzzles of the week, and more notes.\n", i);
    notes += line;
  }
  std::string path;
  guitest::Started s([&](const HomeCopy& home) {
    guitest::write_puzzle_file(home.path(), ten("P"), 0);
    path = home.file("puzzle/notes.sud.txt");
    std::ofstream(path, std::ios::binary) << notes;
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  // A puzzle of a real file in the clipboard, for the paste.
  select_rows({0});
  command(ID_LIST_COPY);
  ASSERT_EQ(g_copied_puzzle_count, 1);
  g_side_tree[0]->SelectItem(entry_item(0, "notes.sud.txt"));
  ASSERT_EQ(rows().size(), 4u);
  EXPECT_NE(rows()[1].find("<no puzzle>"), std::string::npos) << rows()[1];
  // The line that says so ends its line: the next one starts on its own.
  EXPECT_NE(log_contents().find("Old or wrong file version.\n"), std::string::npos) << log_contents();

  const std::string refused = "/notes.sud.txt is no puzzle file: nothing ";
  struct Step {
    const char* name;
    int id;
    const char* dialog;  // the command's text dialog, which never shows
  } steps[] = {
      {"Delete 1 Puzzle", ID_LIST_DELETE, nullptr},
      {"Paste Before", ID_LIST_PASTE_BEFORE, nullptr},
      {"Cut", ID_LIST_CUT, nullptr},
      {"Edit Info", ID_LIST_EDIT_INFO, kInfoCaption},
      {"Edit URL", ID_LIST_EDIT_URL, kUrlCaption},
      {"Save Puzzle to Selected", ID_LIST_SAVE_TO, kSaveToSelected},
      {"Save Before Selected", ID_LIST_SAVE_BEFORE, kInsertBefore},
      {"Save After Selected", ID_LIST_SAVE_AFTER, kInsertAfter},
      {"Save as New", ID_LIST_SAVE_NEW, kSaveAsNew},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    select_rows({1});
    const size_t before = log_count(refused);
    if (step.dialog != nullptr) {
      guitest::TextDialogDriver d(step.dialog, std::string("x"));
      command(step.id);
      EXPECT_FALSE(d.seen()) << "a dialog before the refusal";
    } else {
      command(step.id);
    }
    EXPECT_TRUE(guitest::read_file(path) == notes) << "the text file was written";
    EXPECT_EQ(log_count(refused), before + 1) << log_contents();
  }
  EXPECT_EQ(rows().size(), 4u);

  // The puzzle file of the current puzzle, which another program made a file
  // of another version after the list was read: the delete of the current
  // puzzle's row is refused before its question about the current puzzle.
  g_side_tree[0]->SelectItem(entry_item(0, DEFAULT_PFILE_NAME));
  ASSERT_EQ(current_list_row(g_explorer_list), 0);
  const std::string pfile = s.home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME);
  std::string other_version = guitest::read_file(pfile);
  {
    PfileHeader h{};
    header_from_bytes(h, reinterpret_cast<const uint8_t*>(other_version.data()));
    h.version = PFILE_VERSION + 1;
    header_to_bytes(h, reinterpret_cast<uint8_t*>(other_version.data()));
  }
  std::ofstream(pfile, std::ios::binary | std::ios::trunc) << other_version;
  const std::string current_refused = std::string("/") + DEFAULT_PFILE_NAME + " is no puzzle file: nothing written\n";
  const size_t asked = guitest::message_boxes().seen.size(), lines = log_count(current_refused);
  select_rows({0});
  guitest::message_boxes().answers = {wxID_CANCEL};
  command(ID_LIST_DELETE);
  guitest::message_boxes().answers.clear();
  EXPECT_EQ(guitest::message_boxes().seen.size(), asked) << "a question before the refusal";
  EXPECT_EQ(log_count(current_refused), lines + 1) << log_contents();
  EXPECT_TRUE(guitest::read_file(pfile) == other_version) << "the puzzle file was written";
}

// Copy, then Delete N Puzzles, on the last two rows after another program
// removed a record before them (the last row now lies past the file's
// end): refused as a command on a file changed since its list was read,
// not as rows beyond the end; nothing written and the list read again. The
// refused Copy leaves the clipboard, and the Cut waiting in it, to be
// pasted.
TEST(ExplorerPuzzlesMove, ACopyOrDeleteOfRowsThatRemovedRecordsPutPastTheEndIsRefusedAsAChangedRow) {
  Started s({{"R1", ""}, {"R2", ""}, {"R3", ""}, {"R4", ""}, {"R5", ""}, {"R6", ""}});
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  select_rows({5});
  command(ID_LIST_CUT);
  ASSERT_EQ(titles_of(s.clipboard()), names("R", {6}));
  ASSERT_EQ(g_copied_puzzle_count, 1);
  struct Case {
    int id;
    const char* nothing;
  };
  for (const Case& c : {Case{ID_LIST_COPY, "nothing copied"}, Case{ID_LIST_DELETE, "nothing written"}}) {
    SCOPED_TRACE(c.nothing);
    const size_t listed = rows().size();
    select_rows({static_cast<int>(listed) - 3, static_cast<int>(listed) - 2});
    std::string changed = guitest::read_file(s.pfile());
    PfileHeader h{};
    header_from_bytes(h, reinterpret_cast<const uint8_t*>(changed.data()));
    changed.resize(PFILE_HEADER_SIZE + static_cast<size_t>(h.count) * g_record_size, '\0');
    changed.erase(PFILE_HEADER_SIZE + g_record_size, g_record_size);
    h.count--;
    header_to_bytes(h, reinterpret_cast<uint8_t*>(changed.data()));
    std::ofstream(s.pfile(), std::ios::binary | std::ios::trunc) << changed;
    const std::string refusal =
        s.pfile() + " changed since its list was read: " + c.nothing + ", the list is read again\n";
    const size_t refused = log_count(refusal);
    command(c.id);
    EXPECT_TRUE(guitest::read_file(s.pfile()) == changed) << "the file was written";
    EXPECT_EQ(log_count("beyond end"), 0u) << log_contents();
    EXPECT_EQ(log_count(refusal), refused + 1) << log_contents();
    EXPECT_EQ(rows().size(), listed - 1);
    EXPECT_EQ(titles_of(s.clipboard()), names("R", {6}));
    EXPECT_EQ(g_copied_puzzle_count, 1);
  }
  select_rows({0});
  command(ID_LIST_PASTE_BEFORE);
  EXPECT_EQ(titles_of(s.pfile()), names("R", {6, 1, 4, 5}));
}

// The row whose title is title, -1 none.
int row_titled(const std::string& title) {
  const std::vector<std::string> r = rows();
  for (size_t i = 0; i < r.size(); i++)
    if (r[i].size() >= title.size() && r[i].compare(r[i].size() - title.size(), title.size(), title) == 0)
      return static_cast<int>(i);
  return -1;
}

// Another program inserts a record at the top of the file (the current
// puzzle's row moves down with the others) while the user has chosen "4
// Sample 4": each command by row on it is refused, nothing done and the list
// read again, and the selection follows the chosen record to "5 Sample 4",
// never to the current puzzle's row; the command given again acts on Sample
// 4.
TEST(ExplorerPuzzlesRefused, AfterARefusalTheSelectionFollowsTheChosenRecordNotTheCurrentPuzzle) {
  Started s({{"Sample 1", ""}, {"Sample 2", ""}, {"Sample 3", ""}, {"Sample 4", ""}, {"Sample 5", ""}});
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  struct Case {
    int id;
    const char* nothing;
  };
  const Case cases[] = {
      {ID_LIST_COPY, "nothing copied"},        {ID_LIST_CUT, "nothing copied"},
      {ID_LIST_DELETE, "nothing written"},     {ID_LIST_PASTE_BEFORE, "nothing written"},
      {ID_LIST_PASTE_AFTER, "nothing written"}, {ID_LIST_EDIT_INFO, "nothing written"},
      {ID_LIST_EDIT_URL, "nothing written"},   {ID_LIST_SAVE_BEFORE, "nothing written"},
      {ID_LIST_SAVE_AFTER, "nothing written"}, {0, "nothing loaded"},
  };
  int other = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const int chosen = row_titled("Sample 4");
    ASSERT_GE(chosen, 0);
    ASSERT_TRUE(guitest::click_list_row(g_explorer_list, chosen));
    ASSERT_TRUE(pump_until([chosen] { return g_puzzle_sel == chosen; }));
    const int marked = current_list_row(g_explorer_list);
    ASSERT_GE(marked, 0);
    const std::string changed = guitest::insert_record_at_top(s.pfile(), "Other " + std::to_string(++other));
    const std::string refusal =
        s.pfile() + " changed since its list was read: " + c.nothing + ", the list is read again\n";
    const size_t refused = log_count(refusal);
    if (c.id != 0) {
      command(c.id);
    } else {
      // A double click loads the row.
      wxCommandEvent e(wxEVT_LISTBOX_DCLICK, ID_EXPLORER_LIST);
      e.SetEventObject(g_explorer_list);
      g_explorer_window->GetEventHandler()->ProcessEvent(e);
    }
    ASSERT_TRUE(pump_until([&] { return log_count(refusal) == refused + 1; })) << log_contents();
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_TRUE(guitest::read_file(s.pfile()) == changed) << "the file was written";
    EXPECT_EQ(current_list_row(g_explorer_list), marked + 1);
    wxArrayInt selected;
    g_explorer_list->GetSelections(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], chosen + 1);
    EXPECT_EQ(row_titled("Sample 4"), chosen + 1);
    EXPECT_EQ(g_puzzle_sel, chosen + 1);
    EXPECT_EQ(g_side_sel_row[0], chosen + 1);
    if (c.id == ID_LIST_COPY) {
      // Given again, the command copies the chosen record.
      command(ID_LIST_COPY);
      EXPECT_EQ(titles_of(s.clipboard()), std::vector<std::string>{"Sample 4"});
    }
  }
}

// Edit Puzzle Info and Edit Puzzle URL on the last row while another
// program removes a record before it (the dialog open): nothing written,
// the refusal logged as every command's on a file changed since its list
// was read, and the selection follows the record, which stands alone a row
// up.
struct Edit {
  int id;
  const char* caption;
};
void an_edit_whose_row_was_removed(const Edit& edit) {
  {
    Started s({{"R1", ""}, {"R2", ""}, {"R3", ""}, {"R4", ""}, {"R5", ""}});
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(open_explorer());
    choose_row(4);
    std::string changed;
    {
      guitest::TextDialogDriver d(edit.caption, std::string("http://example.org/renamed"));
      d.on_seen = [&] {
        changed = guitest::read_file(s.pfile());
        changed.erase(PFILE_HEADER_SIZE + g_record_size, g_record_size);
        PfileHeader h{};
        header_from_bytes(h, reinterpret_cast<const uint8_t*>(changed.data()));
        h.count = 4;
        header_to_bytes(h, reinterpret_cast<uint8_t*>(changed.data()));
        std::ofstream(s.pfile(), std::ios::binary | std::ios::trunc) << changed;
      };
      command(edit.id);
      ASSERT_TRUE(d.seen());
    }
    EXPECT_TRUE(guitest::read_file(s.pfile()) == changed) << "the file was written";
    EXPECT_EQ(log_count("Beyond end of pfile"), 0u) << log_contents();
    EXPECT_EQ(log_count(s.pfile() + " changed since its list was read: nothing written, the list is read again\n"), 1u)
        << log_contents();
    EXPECT_EQ(rows().size(), 5u);
    wxArrayInt selected;
    g_explorer_list->GetSelections(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], 3);
    EXPECT_EQ(rows()[3].find("R5") != std::string::npos, true) << rows()[3];
  }
}

TEST(ExplorerPuzzlesEdit, AnInfoEditWhoseRowWasRemovedWhileItsDialogWasOpenIsRefusedAndTheSelectionFollows) {
  an_edit_whose_row_was_removed({ID_LIST_EDIT_INFO, kInfoCaption});
}

TEST(ExplorerPuzzlesEdit, AnUrlEditWhoseRowWasRemovedWhileItsDialogWasOpenIsRefusedAndTheSelectionFollows) {
  an_edit_whose_row_was_removed({ID_LIST_EDIT_URL, kUrlCaption});
}

TEST(ExplorerPuzzlesEdit, TitleAndWebAddressEditsGotoUrlAndTheLimitsOfALargeFile) {
  std::vector<guitest::Puzzle> puzzles = ten("R");
  puzzles[1].url = "https://example.org/a b";
  Started s(puzzles, 1300);
  ASSERT_TRUE(s.start());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_interface_level = 2;
  }
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(1, "R2"));
  std::vector<std::string> list = rows();
  ASSERT_EQ(list[1], "2  ==>R2 &&");

  // "Goto URL": the one blank-free argument to the desktop's opener.
  std::vector<std::vector<std::string>> launches;
  platform::set_launcher([&launches](const std::string& program, const std::string& argument) {
    launches.push_back({program, argument});
    return true;
  });
  g_list_selections = {3};
  {
    std::unique_ptr<wxMenu> menu(make_list_menu());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->FindItem(ID_LIST_GOTO_URL)->IsEnabled());
  }
  select_rows({3});
  command(ID_LIST_GOTO_URL);
  EXPECT_EQ(launches, (std::vector<std::vector<std::string>>{{platform::kDesktopOpener, "https://example.org/ab"}}));
  // An address that only looks like one launches nothing; one that is not a
  // web address leaves the item disabled.
  struct UrlCase {
    const char* address;
    bool enabled;
  };
  for (const UrlCase& c : {UrlCase{"--x=http://a.b", true}, UrlCase{"ftp://example.org", false}}) {
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      std::memset(g_puzzle_url, 0, sizeof g_puzzle_url);
      std::strcpy(g_puzzle_url, c.address);
    }
    std::unique_ptr<wxMenu> menu(make_list_menu());
    EXPECT_EQ(menu->FindItem(ID_LIST_GOTO_URL)->IsEnabled(), c.enabled) << c.address;
  }
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    std::strcpy(g_puzzle_url, "--x=http://a.b");
  }
  const size_t invalid = log_count("Invalid URL\n");
  command(ID_LIST_GOTO_URL);
  EXPECT_EQ(launches.size(), 1u);
  EXPECT_EQ(log_count("Invalid URL\n"), invalid + 1);

  // "Edit Puzzle Info" on a row with an address proposes the title alone;
  // the answer's trailing blanks are dropped.
  {
    select_rows({1});
    guitest::TextDialogDriver d(kInfoCaption, std::string("Second  "));
    command(ID_LIST_EDIT_INFO);
    ASSERT_TRUE(d.seen());
    EXPECT_EQ(d.proposed, "R2");
    EXPECT_EQ(d.message, kInfoMessage);
    EXPECT_EQ(titles_of(s.pfile())[1], "Second");
    EXPECT_EQ(rows()[1], "2  ==>Second &&");
  }
  // Two rows selected: no dialog.
  {
    select_rows({1, 2});
    guitest::TextDialogDriver d(kInfoCaption, std::string("x"));
    // A dialog would run modally inside the command.
    command(ID_LIST_EDIT_INFO);
    guitest::sync_input();
    EXPECT_FALSE(d.seen());
  }

  // "Edit Puzzle URL": blanks removed, then at most 99 characters; an empty
  // answer clears the address and the row's " &&".
  struct EditCase {
    std::string answer;
    std::string stored;  // after the answer
    bool flag;
    bool too_long;
  };
  // 90 characters, and 30 blanks among them.
  const std::string blank_free = "http://x." + std::string(81, 'q');
  std::string spaced_url;
  for (size_t i = 0; i < blank_free.size(); i++) {
    spaced_url += blank_free[i];
    if (i >= 9 && i < 39) spaced_url += ' ';
  }
  ASSERT_EQ(spaced_url.size(), 120u);
  const std::string hundred = "http://y." + std::string(91, 'z');
  const EditCase edits[] = {
      {spaced_url, blank_free, true, false},
      {hundred, blank_free, true, true},
      {"", "", false, false},
      {"no address", "noaddress", false, false},
  };
  std::string stored = "https://example.org/a b";
  for (const EditCase& c : edits) {
    SCOPED_TRACE(c.answer);
    select_rows({1});
    const size_t too_long = log_count(kUrlTooLong);
    guitest::TextDialogDriver d(kUrlCaption, c.answer);
    command(ID_LIST_EDIT_URL);
    ASSERT_TRUE(d.seen());
    EXPECT_EQ(d.proposed, stored);
    EXPECT_EQ(d.message, kUrlMessage);
    bool flag = false;
    EXPECT_EQ(url_of(s.pfile(), 1, &flag), c.stored);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(log_count(kUrlTooLong), too_long + (c.too_long ? 1 : 0));
    EXPECT_EQ(rows()[1], std::string("2  ==>Second") + (c.flag ? " &&" : ""));
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      EXPECT_EQ(g_index_has_url[1], c.flag ? 1 : 0);
    }
    stored = c.stored;
  }
  EXPECT_EQ(blank_free.size(), 90u);

  // The file of 1300 puzzles: 600 rows copied or deleted take the first 500.
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  ASSERT_EQ(rows().size(), 1301u);
  const size_t copy_limit = log_count(kCopyLimit);
  select_rows(range(100, 700));
  command(ID_LIST_COPY);
  EXPECT_EQ(log_count(kCopyLimit), copy_limit + 1);
  EXPECT_EQ(g_copied_puzzle_count, 500);
  const std::vector<std::string> copied = titles_of(s.clipboard());
  ASSERT_EQ(copied.size(), 500u);
  EXPECT_EQ(copied.front(), "Big101");
  EXPECT_EQ(copied.back(), "Big600");

  // "Edit Puzzle Info" on row 1200 of the current puzzle ("1201==>").
  ASSERT_TRUE(load_row(1200, "Big1201"));
  ASSERT_EQ(rows()[1200], "1201==>Big1201");
  {
    select_rows({1200});
    guitest::TextDialogDriver d(kInfoCaption, std::string("Title"));
    command(ID_LIST_EDIT_INFO);
    ASSERT_TRUE(d.seen());
    EXPECT_EQ(d.proposed, "Big1201");
  }
  const std::string big = s.home.file("puzzle/big.sud");
  EXPECT_EQ(titles_of(big)[1200], "Title");
  EXPECT_EQ(rows()[1200], "1201==>Title");

  const size_t delete_limit = log_count(kDeleteLimit);
  select_rows(range(0, 600));
  command(ID_LIST_DELETE);
  EXPECT_EQ(log_count(kDeleteLimit), delete_limit + 1);
  const std::vector<std::string> left = titles_of(big);
  ASSERT_EQ(left.size(), 800u);
  EXPECT_EQ(left.front(), "Big501");
  EXPECT_EQ(left[700], "Title");
  EXPECT_EQ(index_now(), 700);
  EXPECT_EQ(current_list_row(g_explorer_list), 700);
  EXPECT_EQ(g_side_puzzle_count[0], 800);
  // The delete's rows leave the copy alone.
  EXPECT_EQ(g_copied_puzzle_count, 500);
}

// ---- Saves of the grid over a record -------------------------------------------------------------------

// The engine idle after the grid's change, out of the candidate editor.
bool settled() {
  return pump_until([] { return g_cand_edit_on == 0 && g_command == 0; }) && guitest::wait_engine_idle();
}

// Another puzzle in the grid, made in the main window: Clear and Edit New
// Puzzle kept with Enter.
void clear_and_edit_in_main_window() {
  guitest::send_menu_command(ID_CLEAR_AND_EDIT);
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on != 0; }));
  guitest::send_menu_command(ID_EDITOR_SAVE);
  ASSERT_TRUE(settled());
}

// A grid cleared and entered by hand is no record of the file, as a pasted
// one: the explorer asks for a save first and does not open, so that no
// restore at its exit brings the grid back as the loaded record's puzzle (a
// resave then wrote it over the record without a question).
TEST(ExplorerPuzzlesSave, AGridEnteredByHandIsSavedBeforeTheExplorerOpens) {
  Started s(ten("S"), 0, 1);
  ASSERT_TRUE(s.start());
  clear_and_edit_in_main_window();
  if (HasFatalFailure()) return;
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_OK};
  guitest::send_menu_command(ID_OPEN_EXPLORER);
  boxes.answers.clear();
  ASSERT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_EQ(boxes.seen.back().caption, "Explorer");
  EXPECT_FALSE(explorer_live());
}

// The grid's givens, or none while the engine cannot be parked.
std::vector<int> grid_givens_now() {
  auto park = guitest::park_for_test();
  return park ? std::vector<int>(g_givens, g_givens + 9) : std::vector<int>();
}

// Another puzzle in the grid, made in the main window: the test puzzle
// pasted.
void paste_in_main_window() {
  const std::vector<int> before = grid_givens_now();
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(guitest::kTestPuzzle));
  wxTheClipboard->Close();
  guitest::message_boxes().answers = {wxID_OK};
  guitest::send_menu_command(ID_PASTE_GRID);
  guitest::message_boxes().answers.clear();
  ASSERT_TRUE(pump_until([before] {
    const std::vector<int> now = grid_givens_now();
    return !now.empty() && now != before;
  }) && settled());
}

std::string main_title() { return g_main_frame->GetTitle().utf8_string(); }

bool title_ends(const std::string& end) {
  const std::string t = main_title();
  return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
}

// Undo in the main window, until the title ends with title_end and the
// engine stands idle.
bool undo_to(const std::string& title_end) {
  guitest::send_menu_command(ID_UNDO);
  return pump_until([&title_end] { return g_request == 0 && title_ends(title_end); }) && guitest::wait_engine_idle();
}

// The explorer's "Save Puzzle to Selected" asks before the grid goes over
// another puzzle's record, as the main window's does: No writes nothing and
// shows no title dialog, Yes goes on to it and writes. Another puzzle made in
// the main window while the explorer is open has left the record, and Keep
// and Exit leaves it out of it: every resave asks first, and No writes
// nothing; Undo brings the record back with its puzzle.
TEST(ExplorerPuzzlesSave, ASaveOverAnotherPuzzlesRecordAsksAndNoWritesNothing) {
  Started s(ten("S"), 0, 1);
  ASSERT_TRUE(s.start());
  auto& boxes = guitest::message_boxes();
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(guitest::click_list_row(g_explorer_list, 4));
  ASSERT_EQ(g_puzzle_sel, 4);
  for (const int answer : {wxID_NO, wxID_YES}) {
    SCOPED_TRACE(answer == wxID_YES ? "Yes" : "No");
    const std::string file = guitest::read_file(s.pfile());
    const size_t seen = boxes.seen.size();
    boxes.answers = {answer};
    guitest::TextDialogDriver dialog(kSaveToSelected, std::string("Over"));
    command(ID_LIST_SAVE_TO);
    boxes.answers.clear();
    ASSERT_EQ(boxes.seen.size(), seen + 1);
    EXPECT_EQ(boxes.seen.back().caption, kSaveToSelected);
    EXPECT_NE(boxes.seen.back().text.find("puzzle 5, \"S5\""), std::string::npos) << boxes.seen.back().text;
    EXPECT_EQ(dialog.seen(), answer == wxID_YES);
    EXPECT_EQ(titles_of(s.pfile())[4], answer == wxID_YES ? "Over" : "S5");
    if (answer == wxID_NO) {
      EXPECT_TRUE(guitest::read_file(s.pfile()) == file) << "No wrote the file";
    }
  }
  ASSERT_TRUE(leave_explorer(g_restore_button));

  // Undo brings back the record after Clear and Edit; a paste starts the
  // undo states afresh, and comes last.
  struct Source {
    const char* what;
    void (*make)();
  } sources[] = {{"Clear and Edit", clear_and_edit_in_main_window}, {"a paste", paste_in_main_window}};
  struct Resave {
    int id;
    const char* caption;
    const char* dialog;
  } resaves[] = {{ID_RESAVE, kReplaceCaption, nullptr},
                 {ID_RESAVE_NOTES, kResaveNotes, kResaveNotes},
                 {ID_RESAVE_URL, kResaveUrl, kResaveUrl}};
  for (const Source& source : sources) {
    SCOPED_TRACE(source.what);
    ASSERT_TRUE(open_explorer());
    ASSERT_TRUE(load_row(4, "Over"));
    source.make();
    if (HasFatalFailure()) return;
    // The menu command left the main window in front: the user brings the
    // explorer back.
    g_explorer_window->Raise();
    guitest::sync_input();
    ASSERT_TRUE(leave_explorer(g_explorer_window->keep_button));
    ASSERT_EQ(index_now(), -1);
    EXPECT_TRUE(title_ends(std::string(DEFAULT_PFILE_NAME) + " <in buffer>")) << main_title();
    for (const Resave& r : resaves) {
      SCOPED_TRACE(::testing::Message() << "command " << r.id);
      const std::string file = guitest::read_file(s.pfile());
      const size_t seen = boxes.seen.size();
      boxes.answers = {wxID_NO};
      std::optional<guitest::TextDialogDriver> dialog;
      if (r.dialog != nullptr) dialog.emplace(r.dialog, std::string("http://example.org/typed"));
      guitest::send_menu_command(r.id);
      boxes.answers.clear();
      ASSERT_EQ(boxes.seen.size(), seen + 1);
      EXPECT_EQ(boxes.seen.back().caption, r.caption);
      EXPECT_NE(boxes.seen.back().text.find("puzzle 5, \"Over\""), std::string::npos) << boxes.seen.back().text;
      EXPECT_FALSE(dialog && dialog->seen());
      EXPECT_TRUE(guitest::read_file(s.pfile()) == file) << "No wrote the file";
    }
    if (source.make == clear_and_edit_in_main_window) {
      ASSERT_TRUE(undo_to(std::string(DEFAULT_PFILE_NAME) + " - puzzle 5")) << main_title();
      ASSERT_EQ(index_now(), 4);
    }
  }
}

// The grid's record is a row of the puzzle's own file, whichever file the
// explorer shows. Another puzzle made in the main window (Clear and Edit New
// Puzzle, a paste) leaves that record: the title says "<in buffer>", Ctrl-S
// asks before it goes over the row left and No writes nothing, and the list
// the explorer shows of another file keeps its rows and its mark. Undo after
// Clear and Edit brings the loaded puzzle back into its record. Keep and
// Exit leaves a grid that left its record out of it; Undo still brings it
// back.
TEST(ExplorerPuzzlesSave, AnotherPuzzleInTheGridLeavesItsOwnRecordWhicheverFileTheExplorerShows) {
  Started s(ten("S"), 5, 3);
  ASSERT_TRUE(s.start());
  auto& boxes = guitest::message_boxes();
  const std::string in_file = std::string(DEFAULT_PFILE_NAME) + " - puzzle 4";
  const std::string in_buffer = std::string(DEFAULT_PFILE_NAME) + " <in buffer>";
  const std::string big_path = s.home.file("puzzle/big.sud");
  // Ctrl-S's question about the row left, answered No: nothing written.
  const auto resave_asks = [&] {
    wxMenuItem* item = g_menu_bar->FindItem(ID_RESAVE);
    EXPECT_TRUE(item != nullptr && item->IsEnabled());
    const std::string file = guitest::read_file(s.pfile()), big = guitest::read_file(big_path);
    const size_t seen = boxes.seen.size();
    boxes.answers = {wxID_NO};
    guitest::send_menu_command(ID_RESAVE);
    boxes.answers.clear();
    ASSERT_EQ(boxes.seen.size(), seen + 1);
    EXPECT_EQ(boxes.seen.back().caption, kReplaceCaption);
    EXPECT_NE(boxes.seen.back().text.find("puzzle 4, \"S4\""), std::string::npos) << boxes.seen.back().text;
    EXPECT_TRUE(guitest::read_file(s.pfile()) == file) << "No wrote the puzzle's file";
    EXPECT_TRUE(guitest::read_file(big_path) == big) << "the file shown was written";
  };
  // The explorer shows file; its rows and its marked row (the current index).
  struct Shown {
    std::vector<std::string> rows;
    int mark = -99;
  };
  const auto show = [](const std::string& file, Shown* shown) {
    g_side_tree[0]->SelectItem(entry_item(0, file));
    ASSERT_TRUE(pump_until([&file] { return file == g_side_file[0]; }) && guitest::wait_engine_idle());
    shown->rows = rows();
    shown->mark = index_now();
  };
  // The grid left its record, row 4 of the puzzle's own file; the explorer
  // still shows shown (the puzzle's own file: its row no longer marked).
  const auto left_record = [&](const Shown* shown, bool own) {
    EXPECT_TRUE(pump_until([&] { return title_ends(in_buffer); })) << main_title();
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      EXPECT_EQ(g_last_puzzle_index, -1);
      EXPECT_EQ(g_home_row, 3);
      if (shown != nullptr) {
        EXPECT_EQ(+g_puzzle_index, own ? -1 : shown->mark);
      }
    }
    if (shown != nullptr && own) {
      EXPECT_NE(rows(), shown->rows) << "the puzzle's row is still marked";
    } else if (shown != nullptr) {
      EXPECT_EQ(rows(), shown->rows);
    }
    resave_asks();
  };

  // The puzzle loaded in the explorer, which Keep and Exit keeps.
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(3, "S4"));
  for (const std::string& file : {std::string(DEFAULT_PFILE_NAME), std::string("big.sud")}) {
    SCOPED_TRACE("the explorer shows " + file);
    const bool own = file == DEFAULT_PFILE_NAME;
    Shown shown;
    show(file, &shown);
    if (HasFatalFailure()) return;
    ASSERT_EQ(shown.mark, own ? 3 : 0);
    clear_and_edit_in_main_window();
    if (HasFatalFailure()) return;
    left_record(&shown, own);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(undo_to(in_file)) << main_title();
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      EXPECT_EQ(g_last_puzzle_index, 3);
      EXPECT_EQ(+g_puzzle_index, shown.mark);
    }
    EXPECT_EQ(rows(), shown.rows);
  }

  // Keep and Exit while the explorer shows the other file, after Clear and
  // Edit, then after a paste.
  for (const bool paste : {false, true}) {
    SCOPED_TRACE(paste ? "a paste" : "Clear and Edit");
    if (paste) {
      ASSERT_TRUE(open_explorer());
      ASSERT_TRUE(load_row(3, "S4"));
      Shown shown;
      show("big.sud", &shown);
      if (HasFatalFailure()) return;
      paste_in_main_window();
      if (HasFatalFailure()) return;
      left_record(&shown, false);
    } else {
      clear_and_edit_in_main_window();
    }
    if (HasFatalFailure()) return;
    g_explorer_window->Raise();
    guitest::sync_input();
    ASSERT_TRUE(leave_explorer(g_explorer_window->keep_button));
    EXPECT_EQ(index_now(), -1);
    left_record(nullptr, true);
    if (HasFatalFailure()) return;
    if (!paste) {
      ASSERT_TRUE(undo_to(in_file)) << main_title();
      EXPECT_EQ(index_now(), 3);
    }
  }
}

// While the explorer shows another file, neither list marks a row of it as
// the current puzzle (which is row 4 of its own file) nor stars its rows,
// also after Delete 1 Puzzle on that file's last puzzle used; the title
// keeps the puzzle's own file and number.
TEST(ExplorerPuzzlesSave, TheListsOfAnotherFileMarkNoRowAsTheCurrentPuzzle) {
  Started s(ten("S"), 5);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(3, "S4"));
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  ASSERT_TRUE(pump_until([] { return std::string("big.sud") == g_side_file[0]; }) && guitest::wait_engine_idle());
  const auto unmarked = [](const std::vector<std::string>& listed) {
    for (const std::string& row : listed)
      if (row.find("-->") != std::string::npos || row.find("==>") != std::string::npos ||
          row.find('*') != std::string::npos)
        return false;
    return true;
  };
  const std::string big = s.home.file("puzzle/big.sud");
  for (const int left : {5, 4}) {
    SCOPED_TRACE(::testing::Message() << left << " puzzles in big.sud");
    if (left == 4) {
      select_rows({0});
      command(ID_LIST_DELETE);
      ASSERT_EQ(titles_of(big), names("Big", {2, 3, 4, 5}));
    }
    EXPECT_TRUE(pump_until([&] {
      const std::vector<std::string> main_rows = guitest::list_rows();
      return main_rows.size() == static_cast<size_t>(left) + 1 && main_rows[0].find("Big") != std::string::npos &&
             unmarked(main_rows);
    })) << ::testing::PrintToString(guitest::list_rows());
    EXPECT_TRUE(unmarked(rows())) << ::testing::PrintToString(rows());
    const std::string title = g_main_frame->GetTitle().ToStdString();
    EXPECT_NE(title.find(std::string(DEFAULT_PFILE_NAME) + " - puzzle 4"), std::string::npos) << title;
  }
  // Back on the puzzle's own file, its row is marked again.
  g_side_tree[0]->SelectItem(entry_item(0, DEFAULT_PFILE_NAME));
  EXPECT_TRUE(pump_until([] {
    const std::vector<std::string> main_rows = guitest::list_rows();
    return main_rows.size() == 11 && main_rows[3] == "4  --> S4";
  })) << ::testing::PrintToString(guitest::list_rows());
}

// A resave while the explorer shows another file checks and writes the
// puzzle's own file: no "file has changed" box, the resave commands stay
// on, the puzzle's record is rewritten (Resave and Edit Notes with its new
// title), and the file shown keeps its bytes, its list and its place as
// the current file. Keep and Exit then brings the puzzle back in its record.
TEST(ExplorerPuzzlesSave, AResaveWhileTheExplorerShowsAnotherFileWritesThePuzzlesOwnFile) {
  Started s(ten("S"), 5);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  ASSERT_TRUE(load_row(3, "S4"));
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  ASSERT_STREQ(g_side_file[0], "big.sud");
  const std::vector<std::string> shown = rows();
  ASSERT_EQ(shown.size(), 6u);
  const std::string big = guitest::read_file(s.home.file("puzzle/big.sud"));
  auto& boxes = guitest::message_boxes();
  const auto resave_on = [] {
    wxMenuItem* item = g_menu_bar->FindItem(ID_RESAVE);
    return item != nullptr && item->IsEnabled();
  };
  struct Step {
    int id;
    const char* dialog;
    const char* title;  // of the puzzle's record afterwards
  } steps[] = {{ID_RESAVE, nullptr, "S4"}, {ID_RESAVE, nullptr, "S4"}, {ID_RESAVE_NOTES, kResaveNotes, "Noted"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "command " << step.id);
    const std::string before = guitest::read_file(s.pfile());
    const size_t seen = boxes.seen.size();
    std::optional<guitest::TextDialogDriver> dialog;
    if (step.dialog != nullptr) dialog.emplace(step.dialog, std::string(step.title));
    guitest::wait_engine_idle();
    // A box the resave must not show is answered, so that the test goes on.
    boxes.answers = {wxID_OK};
    guitest::send_menu_command(step.id);
    boxes.answers.clear();
    EXPECT_EQ(boxes.seen.size(), seen) << boxes.seen.back().text;
    ASSERT_TRUE(pump_until([&s, &before] { return guitest::read_file(s.pfile()) != before; }));
    EXPECT_TRUE(resave_on());
    std::vector<std::string> titles = names("S", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    titles[3] = step.title;
    EXPECT_EQ(titles_of(s.pfile()), titles);
    EXPECT_TRUE(guitest::read_file(s.home.file("puzzle/big.sud")) == big) << "the file shown was written";
    EXPECT_EQ(rows(), shown);
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_STREQ(g_pfile_name, "big.sud");
    EXPECT_EQ(g_puzzle_count, 5);
    EXPECT_EQ(g_last_puzzle_index, 3);
  }
  g_explorer_window->Raise();
  guitest::sync_input();
  ASSERT_TRUE(leave_explorer(g_explorer_window->keep_button));
  EXPECT_EQ(index_now(), 3);
  const std::string title = g_main_frame->GetTitle().ToStdString();
  EXPECT_NE(title.find("voreln.sud - puzzle 4"), std::string::npos) << title;
}

// The current puzzle's title and web address, edited in the explorer on its
// own row: the explorer's exit brings the puzzle back with them, and
// "Resave This Puzzle" keeps them in its record. With restore the puzzle is
// the one current at the opening (edited, then loaded and left for another
// in the explorer, or resaved while the explorer is open, then restored from
// the backup); without it, the one loaded in the explorer and edited there
// ("Keep and Exit").
enum class AfterEdit { kKeep, kLoadAndRestore, kResaveAndRestore };
void an_edited_title_and_address_survive_the_exit_and_a_resave(AfterEdit after) {
  const bool restore = after != AfterEdit::kKeep;
  std::vector<guitest::Puzzle> puzzles = ten("R");
  puzzles[1].url = "https://example.org/old";
  Started s(puzzles, 0, restore ? 1 : 0);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_explorer());
  if (!restore) {
    ASSERT_TRUE(load_row(1, "R2"));
  }
  select_rows({1});
  {
    guitest::TextDialogDriver d(kInfoCaption, std::string("Renamed"));
    command(ID_LIST_EDIT_INFO);
    ASSERT_TRUE(d.seen());
  }
  {
    guitest::TextDialogDriver d(kUrlCaption, std::string("https://example.org/new"));
    command(ID_LIST_EDIT_URL);
    ASSERT_TRUE(d.seen());
  }
  ASSERT_EQ(titles_of(s.pfile())[1], "Renamed");
  if (after == AfterEdit::kLoadAndRestore) {
    ASSERT_TRUE(load_row(1, "Renamed"));
    ASSERT_TRUE(load_row(4, "R5"));
  }
  if (after == AfterEdit::kResaveAndRestore) {
    // The puzzle is its edited record's: the resave keeps what the edit
    // wrote (it wrote the older title back), and the record's new id keeps
    // it the puzzle the restore finds.
    const std::string before = guitest::read_file(s.pfile());
    guitest::send_menu_command(ID_RESAVE);
    ASSERT_TRUE(pump_until([&s, &before] { return guitest::read_file(s.pfile()) != before; }));
    EXPECT_EQ(titles_of(s.pfile())[1], "Renamed");
    bool flag = false;
    EXPECT_EQ(url_of(s.pfile(), 1, &flag), "https://example.org/new");
    EXPECT_TRUE(flag);
    // The menu command left the main window in front: the user brings the
    // explorer back.
    g_explorer_window->Raise();
    guitest::sync_input();
  }

  // The exit button, clicked.
  wxButton* button = restore ? g_restore_button : g_explorer_window->keep_button;
  ASSERT_TRUE(button->IsEnabled());
  ASSERT_TRUE(leave_explorer(button));
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(+g_puzzle_index, 1);
    EXPECT_STREQ(g_puzzle_title, "Renamed");
    EXPECT_STREQ(g_puzzle_url, "https://example.org/new");
    EXPECT_EQ(g_puzzle_has_url, 1);
  }
  const std::string title = g_main_frame->GetTitle().ToStdString();
  EXPECT_NE(title.find("voreln.sud - puzzle 2"), std::string::npos) << title;

  // "Resave This Puzzle": no question, the record keeps its new title and
  // address.
  const size_t boxes = guitest::message_boxes().seen.size();
  const std::string before = guitest::read_file(s.pfile());
  guitest::send_menu_command(ID_RESAVE);
  ASSERT_TRUE(pump_until([&s, &before] { return guitest::read_file(s.pfile()) != before; }));
  EXPECT_EQ(guitest::message_boxes().seen.size(), boxes);
  EXPECT_EQ(titles_of(s.pfile())[1], "Renamed");
  bool flag = false;
  EXPECT_EQ(url_of(s.pfile(), 1, &flag), "https://example.org/new");
  EXPECT_TRUE(flag);
}

TEST(ExplorerPuzzlesEdit, ExitAndRestoreKeepsATitleAndAddressEditedInTheExplorer) {
  an_edited_title_and_address_survive_the_exit_and_a_resave(AfterEdit::kLoadAndRestore);
}

TEST(ExplorerPuzzlesEdit, AResaveInTheExplorerKeepsATitleAndAddressEditedThereAndTheRestoreFindsIt) {
  an_edited_title_and_address_survive_the_exit_and_a_resave(AfterEdit::kResaveAndRestore);
}

TEST(ExplorerPuzzlesEdit, KeepAndExitKeepsATitleAndAddressEditedInTheExplorer) {
  an_edited_title_and_address_survive_the_exit_and_a_resave(AfterEdit::kKeep);
}

}  // namespace
