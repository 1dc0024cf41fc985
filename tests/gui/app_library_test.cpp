// The sample library the build wrote, in the real program: the explorer
// opened on it lists the method folders and files in the library's order
// with their labels, and a file opened there loads its first puzzle with the
// grid of its step; the previous and next puzzle with the library open, and
// what its two exits leave behind, all by real input.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/results.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/cand_edit.h"
#include "gui/main/bmp_but.h"
#include "gui/main/commands.h"
#include "gui/main/engine_park.h"
#include "gui/main/grid_menu.h"
#include "gui/main/handover.h"
#include "gui/main/menu_bar.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "gui/tools/explorer_puzzles.h"
#include "gui/tools/explorer_window.h"
#include "platform/files.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/puzzle_fixture.h"
#include "tests/gui/x11_helpers.h"
#include "tools/library_logic.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

namespace fs = std::filesystem;

bool explorer_up() { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }

// The program on a fresh copy of the home folder, its first load over.
using guitest::Started;

std::vector<std::string> rows(RowList* list) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < list->GetCount(); i++) out.push_back(list->GetString(i).ToStdString());
  return out;
}

wxTreeItemId entry_item(int s, const std::string& relative) {
  for (int i = 0; i < g_side_item_count[s]; i++)
    if (g_side_paths[s][i] == relative) return g_side_items[s][i];
  return wxTreeItemId();
}

// The label of a library entry as the generator numbers them: two digits and
// '_' before the name, '_' for a blank.
std::string label_of(const std::string& relative) {
  std::string name = relative.substr(relative.rfind('/') + 1);
  name = name.substr(3);
  for (char& ch : name)
    if (ch == '_') ch = ' ';
  return name;
}

// Titles and cubes of a puzzle file's records.
struct Record {
  std::string title;
  std::string cube;
};
std::vector<Record> records_of(const std::string& path) {
  const std::string bytes = guitest::read_file(path);
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(bytes.data()));
  std::vector<Record> out;
  for (int i = 0; i < h.count; i++) {
    const size_t at = PFILE_HEADER_SIZE + static_cast<size_t>(i) * g_record_size;
    PfileEntry e{};
    entry_from_bytes(e, reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    out.push_back({e.title, bytes.substr(at + REC_CUBE, CUBE_BYTES)});
  }
  return out;
}

bool ends_with(const std::string& s, const std::string& end);

TEST(ExplorerPuzzlesLibrary, ListsTheMethodsInOrderAndLoadsAFilesFirstPuzzle) {
  Started s;
  ASSERT_TRUE(s.start());
  guitest::send_menu_command(ID_OPEN_LIBRARY);
  ASSERT_TRUE(pump_until(explorer_up));
  EXPECT_EQ(+g_explorer_mode, 2);
  // The window names the library, none of the user's files, and its one
  // side has no tip about choosing a side.
  const std::string window_title = g_explorer_window->GetTitle().utf8_string();
  EXPECT_EQ(window_title.rfind("Sample Library: ", 0), 0u) << window_title;
  EXPECT_NE(window_title.find("library"), std::string::npos) << window_title;
  EXPECT_EQ(window_title.find(DEFAULT_PFILE_NAME), std::string::npos) << window_title;
  EXPECT_EQ(g_explorer_notebook->GetToolTip(), nullptr);

  // Every file the generator wrote, in the order of its list, each folder
  // before its files; the root first.
  std::vector<std::string> expected = {""};
  for (const library::Method& m : library::methods()) {
    const std::string file = m.file;
    if (!fs::exists(s.home.file("library/" + file))) continue;
    const std::string folder = file.substr(0, file.find('/'));
    if (expected.back().rfind(folder, 0) != 0) expected.push_back(folder);
    expected.push_back(file);
  }
  ASSERT_GT(expected.size(), 2u);
  const std::vector<std::string> listed(g_side_paths[0].begin(), g_side_paths[0].begin() + g_side_item_count[0]);
  EXPECT_EQ(listed, expected);
  for (size_t i = 1; i < expected.size(); i++)
    EXPECT_EQ(g_side_tree[0]->GetItemText(g_side_items[0][i]).ToStdString(), label_of(expected[i])) << expected[i];
  // A few labels as the user reads them.
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "01_Basics")), "Basics");
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "04_Single_Digit")), "Single Digit");
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "03_Fish/01_X-Wing.sud")), "X-Wing.sud");

  // Opening a file loads its first puzzle (the one its header names) with
  // the grid of its step; the list shows the file's titles.
  const std::string file = "03_Fish/01_X-Wing.sud";
  const std::vector<Record> records = records_of(s.home.file("library/" + file));
  ASSERT_FALSE(records.empty());
  g_side_tree[0]->SelectItem(entry_item(0, file));
  ASSERT_TRUE(pump_until([&] {
    EnginePark query(EnginePark::kQuery);
    return query && g_reload == 0 && g_stop != 0 && gui_handover().queued() == 0 &&
           std::strcmp(g_pfile_name, "01_X-Wing.sud") == 0 && records[0].title == g_puzzle_title;
  }));
  // The view evaluates the loaded working logic and names it as the title
  // does (the classifier leaves a blank after some names).
  // The name is read with the engine parked.
  std::string shown;
  auto named = [&] {
    with_engine_parked([&] { shown = g_class_name; }, EnginePark::kQuery);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown == records[0].title;
  };
  EXPECT_TRUE(pump_until(named)) << shown;
  // The list shows the file's puzzles only (no row for a new one); the
  // window names the file.
  std::vector<std::string> list = rows(g_side_list[0]);
  ASSERT_EQ(list.size(), records.size());
  for (size_t i = 0; i < records.size(); i++)
    EXPECT_NE(list[i].find(records[i].title), std::string::npos) << list[i];
  EXPECT_TRUE(ends_with(g_explorer_window->GetTitle().utf8_string(), "/library/" + file))
      << g_explorer_window->GetTitle().utf8_string();
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_case_num, 0);
    std::string cube(CUBE_BYTES, '\0');
    for (int c = 0; c < CUBE_BYTES; c++) cube[c] = static_cast<char>(g_cube[c] & CUBE_STATE_MASK);
    EXPECT_TRUE(cube == records[0].cube);
  }
}

// ---- The library open beside the main window ----------------------------------------------------------

constexpr char kRankFile[] = "08_Rank/02_Rank_1_Logic.sud";
// The log's line of a write into a library file while the library is not
// being edited (its file's path before it): it says what the user can do.
constexpr char kLibraryNotWritten[] =
    " is a file of the Sudoku Methods Library: nothing written. To keep the puzzle, save it into a puzzle file of "
    "your own: open that file in the Puzzle File Explorer and choose Save as New Puzzle in the menu of its puzzle "
    "list\n";
constexpr char kReduced[] = "Rank 1 Logic, reduced";

// The main window's home: three puzzles, the first with a web address.
const std::vector<guitest::Puzzle> kSamples = {
    {"Sample 1", "http://example.org/sample1"}, {"Sample 2", ""}, {"Sample 3", ""}};

std::string main_title() { return g_main_frame->GetTitle().utf8_string(); }

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The engine has loaded record index of the current file, titled title
// (when given), has shown it and stands idle.
bool loaded(int index, const char* title = nullptr) {
  const bool done = pump_until([&] {
    EnginePark query(EnginePark::kQuery);
    return query && g_reload == 0 && g_just_loaded == 0 && g_puzzle_index == index &&
           (title == nullptr || std::strcmp(title, g_puzzle_title) == 0);
  });
  return done && guitest::wait_engine_idle();
}

// The state of each candidate of the grid (eliminated, value or open).
std::string cube_now() {
  auto park = guitest::park_for_test();
  if (!park) return "<busy>";
  std::string cube(CUBE_BYTES, '\0');
  for (int c = 0; c < CUBE_BYTES; c++) cube[c] = static_cast<char>(g_cube[c] & CUBE_STATE_MASK);
  return cube;
}

// The state of one candidate, or -1 while the engine cannot be parked.
int cand_state(int cand) {
  const std::string cube = cube_now();
  return cube.size() == static_cast<size_t>(CUBE_BYTES) ? cube[static_cast<size_t>(cand)] : -1;
}

// The log's line when a step finds no puzzle file to step through.
constexpr char kNoFileToStep[] = "No puzzle file selected\n";

std::string current_title() {
  auto park = guitest::park_for_test();
  return park ? std::string(g_puzzle_title) : std::string("<busy>");
}

int selected_row(RowList* list) {
  wxArrayInt s;
  list->GetSelections(s);
  return s.size() == 1 ? s[0] : -1;
}

// A point of the display panel on the board that no other window covers
// (the explorer stands in front of the main window).
bool free_board_point(wxPoint* at) {
  const wxRect covered = explorer_live() ? g_explorer_window->GetScreenRect() : wxRect();
  for (int row = 0; row < 9; row++)
    for (int col = 0; col < 9; col++) {
      const wxPoint p = guitest::panel_to_screen(guitest::candidate_point(row, col, 4));
      if (!covered.Contains(p)) {
        *at = p;
        return true;
      }
    }
  return false;
}

// Opens the library from the VOREL menu and moves its window into the
// screen's lower right corner, as a user does who wants to see the board
// beside it.
bool open_library() {
  guitest::CommandArrivals arrivals;
  if (!guitest::click_menu_item(arrivals, MENU_VOREL, ID_OPEN_LIBRARY) || !pump_until(explorer_up) ||
      g_explorer_mode != 2)
    return false;
  const wxSize screen = wxGetDisplaySize();
  const wxSize size = g_explorer_window->GetSize();
  g_explorer_window->Move(screen.x - size.x, screen.y - size.y);
  return pump_until([] { return guitest::laid_out(g_explorer_window) && guitest::laid_out(g_side_list[0]); });
}

// The Rank 1 file opened in the library's tree (which loads its stored
// puzzle), then its row 3, "Rank 1 Logic, reduced", clicked.
bool load_reduced_from_library() {
  if (!guitest::click_tree_item(g_side_tree[0], entry_item(0, kRankFile), wxMOUSE_BTN_LEFT)) return false;
  if (!pump_until([] { return g_side_file_open[0] == 1 && std::strcmp(g_side_file[0], "02_Rank_1_Logic.sud") == 0; }))
    return false;
  if (!guitest::wait_engine_idle()) return false;
  return guitest::click_list_row(g_side_list[0], 2) && loaded(2, kReduced);
}

// With the library open, Shift and the wheel over the board and the
// toolbar's arrows with Shift load the next or the previous puzzle of the
// current file: the main window's list and the library's list select it
// with the title bar. Before a file is picked in the library there is no
// current file to step through: a step then changes nothing and says so.
TEST(ExplorerPuzzlesLibrary, NextAndPreviousWithTheLibraryOpenMoveBothListsWithThePuzzle) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_library());
  const std::vector<std::string> no_file = {"<no puzzle file selected>"};
  ASSERT_EQ(rows(g_side_list[0]), no_file);
  wxPoint board;
  ASSERT_TRUE(free_board_point(&board)) << "the explorer covers the whole board";

  // No file picked yet: each step leaves the puzzle, its number, the title
  // bar and both lists as they are.
  const std::vector<std::string> main_rows = guitest::list_rows();
  const int main_selection = g_puzzle_combo->GetSelection();
  const std::string title_bar = main_title();
  const std::string grid = cube_now();
  for (const bool wheel : {true, false}) {
    SCOPED_TRACE(wheel ? "wheel forward" : "arrow back");
    const size_t said = guitest::log_count(kNoFileToStep);
    if (wheel) {
      ASSERT_TRUE(guitest::shift_wheel_at(board, true));
    } else {
      guitest::CommandArrivals arrivals;
      ASSERT_TRUE(guitest::click_toolbar_button(arrivals, g_toolbar_buttons[TB_PREV_PATH]->GetId(), wxMOD_SHIFT));
    }
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_EQ(guitest::log_count(kNoFileToStep), said + 1) << log_contents();
    EXPECT_EQ(guitest::log_count("Can't load puzzle"), 0u);
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      EXPECT_EQ(g_puzzle_index, 0);
      EXPECT_EQ(g_puzzle_sel, 0);
    }
    EXPECT_EQ(cube_now(), grid);
    EXPECT_EQ(current_title(), "Sample 1");
    EXPECT_EQ(main_title(), title_bar);
    EXPECT_EQ(guitest::list_rows(), main_rows);
    EXPECT_EQ(g_puzzle_combo->GetSelection(), main_selection);
    EXPECT_EQ(rows(g_side_list[0]), no_file);
  }

  // A file of the library: its list and the main list follow every step,
  // around the end of the file too.
  ASSERT_TRUE(load_reduced_from_library());
  struct Step {
    const char* way;
    bool forward;
    int want;
  } steps[] = {{"wheel", true, 3}, {"arrow", false, 2}, {"arrow", true, 3}, {"wheel", true, 0}, {"wheel", false, 3}};
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << step.way << (step.forward ? " forward to " : " back to ") << step.want + 1);
    if (std::string(step.way) == "wheel") {
      ASSERT_TRUE(guitest::shift_wheel_at(board, step.forward));
    } else {
      guitest::CommandArrivals arrivals;
      const int button = step.forward ? TB_NEXT_PATH : TB_PREV_PATH;
      ASSERT_TRUE(guitest::click_toolbar_button(arrivals, g_toolbar_buttons[button]->GetId(), wxMOD_SHIFT));
    }
    ASSERT_TRUE(loaded(step.want, step.want < 2 ? "Rank 1 Logic" : kReduced));
    const int want = step.want;
    EXPECT_TRUE(pump_until([want] {
      return g_puzzle_combo->GetSelection() == want && selected_row(g_side_list[0]) == want;
    })) << "main list " << g_puzzle_combo->GetSelection() << ", library list " << selected_row(g_side_list[0]);
    EXPECT_EQ(g_puzzle_sel, want);
    EXPECT_TRUE(ends_with(main_title(), "02_Rank_1_Logic.sud - puzzle " + std::to_string(want + 1))) << main_title();
    // Both lists mark the loaded puzzle.
    const std::vector<std::string> listed = rows(g_side_list[0]);
    ASSERT_EQ(listed.size(), 4u);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(listed[i].find("==>") != std::string::npos, i == want) << listed[i];
    EXPECT_EQ(guitest::list_rows()[want].rfind(std::to_string(want + 1) + "  --> ", 0), 0u) << guitest::list_rows()[want];
  }
}

// The library opened, the Rank 1 file's reduced puzzle loaded there, and
// the next one, puzzle 4, loaded by Shift and the wheel over the board.
void step_past_the_reduced_puzzle() {
  ASSERT_TRUE(open_library());
  ASSERT_TRUE(load_reduced_from_library());
  wxPoint board;
  ASSERT_TRUE(free_board_point(&board)) << "the explorer covers the whole board";
  ASSERT_TRUE(guitest::shift_wheel_at(board, true));
  ASSERT_TRUE(loaded(3, kReduced));
}

// One of the library's exit buttons clicked, once it is enabled; returns
// with the explorer closed.
void leave_library(wxButton* button) {
  ASSERT_TRUE(pump_until([button] { return button->IsEnabled(); }));
  ASSERT_TRUE(guitest::click_middle(button));
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
}

// The library's two exits after a puzzle was loaded there and stepped on
// with Shift and the wheel. "Exit and Restore" brings back the puzzle that was
// current when the library opened: its file and number in the title bar and
// the list, its grid, its web address, and its title, which a save dialog
// proposes after a paste. "Keep and Exit" keeps the library's puzzle with all
// of these.
TEST(ExplorerPuzzlesLibrary, ExitAndRestoreBringsBackTheTitleAndKeepAndExitKeepsTheLibrarysPuzzle) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  auto& boxes = guitest::message_boxes();
  struct Exit {
    const char* name;
    bool restore;
    const char* file_end;  // the title bar's end
    int index;
    const char* title;
    bool url;
  } exits[] = {{"Exit and Restore", true, "voreln.sud - puzzle 1", 0, "Sample 1", true},
               {"Keep and Exit", false, "02_Rank_1_Logic.sud - puzzle 4", 3, kReduced, false}};
  for (const Exit& e : exits) {
    SCOPED_TRACE(e.name);
    // Sample 1 loaded from the main window's list (Ctrl-O).
    guitest::pick_list_row(0);
    {
      guitest::CommandArrivals arrivals;
      ASSERT_TRUE(guitest::press_accelerator(arrivals, 'O', wxMOD_CONTROL));
    }
    ASSERT_TRUE(loaded(0, "Sample 1"));
    ASSERT_NO_FATAL_FAILURE(step_past_the_reduced_puzzle());

    // The exit button, clicked.
    ASSERT_NO_FATAL_FAILURE(leave_library(e.restore ? g_restore_button : g_explorer_window->keep_button));
    ASSERT_TRUE(loaded(e.index));
    EXPECT_EQ(current_title(), e.title);
    EXPECT_TRUE(ends_with(main_title(), e.file_end)) << main_title();
    EXPECT_TRUE(pump_until([&e] { return g_puzzle_combo->GetSelection() == e.index; }));
    const std::vector<std::string> listed = guitest::list_rows();
    ASSERT_GT(listed.size(), static_cast<size_t>(e.index));
    EXPECT_EQ(listed[e.index], std::to_string(e.index + 1) + "  --> " + e.title + (e.url ? " &&" : ""));
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      EXPECT_EQ(std::string(g_puzzle_url), e.url ? kSamples[0].url : "");
    }
    // "Goto URL" follows the puzzle's web address.
    EXPECT_TRUE(pump_until([&e] { return g_main_frame->GetMenuBar()->IsEnabled(ID_GOTO_URL) == e.url; }));

    // A pasted puzzle, then "Save Puzzle to Selected" (over the puzzle it
    // replaced, which the user agrees to): the title proposed is the current
    // puzzle's.
    {
      ASSERT_TRUE(wxTheClipboard->Open());
      wxTheClipboard->SetData(new wxTextDataObject(guitest::kTestPuzzle));
      wxTheClipboard->Close();
      boxes.answers = {wxID_OK};
      guitest::CommandArrivals arrivals;
      ASSERT_TRUE(guitest::press_accelerator(arrivals, 'V', wxMOD_CONTROL));
      ASSERT_TRUE(pump_until([] { return g_puzzle_index == -1; }));
      boxes.answers.clear();
    }
    ASSERT_TRUE(guitest::wait_engine_idle());
    // Kept from the library, the puzzle's file is the library's, which the
    // save does not write: refused before its dialog.
    {
      boxes.answers = {wxID_YES};
      guitest::TextDialogDriver driver(kSaveToSelected, std::nullopt);
      guitest::CommandArrivals arrivals;
      const size_t refused = guitest::log_count(kLibraryNotWritten);
      ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_PUZZLE, ID_SAVE_TO_SELECTED));
      if (e.restore) {
        ASSERT_TRUE(pump_until([&driver] { return driver.seen(); }));
        EXPECT_EQ(driver.proposed, e.title);
      } else {
        ASSERT_TRUE(guitest::wait_engine_idle());
        EXPECT_FALSE(driver.seen());
        EXPECT_EQ(guitest::log_count(kLibraryNotWritten), refused + 1) << log_contents();
      }
      boxes.answers.clear();
    }
    ASSERT_TRUE(guitest::wait_engine_idle());
  }
}

// Every file under folder with its bytes.
std::map<std::string, std::string> files_under(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().string()] = guitest::read_file(e.path().string());
  return out;
}

// Looking at the sample library writes none of its files (each later build
// would keep the home copy as the user's own and never bring its update): a
// file opened in the library (which loads its stored puzzle), another row
// clicked, the next puzzle by Shift and the wheel, Keep and Exit (which makes
// the puzzle found again the last puzzle used of a file of the user's), and
// a load from the main window's list of that file afterwards.
TEST(ExplorerPuzzlesLibrary, ViewingTheLibraryWritesNoneOfItsFiles) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const std::map<std::string, std::string> before = files_under(s.home.file("library"));
  ASSERT_FALSE(before.empty());
  ASSERT_NO_FATAL_FAILURE(step_past_the_reduced_puzzle());
  ASSERT_NO_FATAL_FAILURE(leave_library(g_explorer_window->keep_button));
  ASSERT_TRUE(loaded(3, kReduced));
  guitest::pick_list_row(1);
  {
    guitest::CommandArrivals arrivals;
    ASSERT_TRUE(guitest::press_accelerator(arrivals, 'O', wxMOD_CONTROL));
  }
  ASSERT_TRUE(loaded(1, "Rank 1 Logic"));

  const std::map<std::string, std::string> after = files_under(s.home.file("library"));
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    EXPECT_TRUE(it != after.end() && it->second == bytes) << path << " was written";
  }
}

// One cell of the grid solved by hand: "Set Candidate" from the grid's
// pop-up on an open candidate that is its cell's solution. The candidate, or
// -1 when none could be set.
int solve_a_cell_by_hand() {
  std::vector<int> solution;
  {
    auto park = guitest::park_for_test();
    if (!park) return -1;
    solution.assign(g_solution, g_solution + 81);
  }
  for (int cell = 0; cell < 81; cell++) {
    const int digit = solution[static_cast<size_t>(cell)] - 1;
    const int cand = cell * 9 + digit;
    if (digit < 0 || cand_state(cand) != CUBE_OPEN) continue;
    guitest::GridMenuDriver set([](wxMenu* menu) { guitest::choose_menu_item(menu, ID_GRID_SET_CAND); });
    guitest::click_candidate(cell / 9, cell % 9, digit, wxMOUSE_BTN_RIGHT);
    if (!pump_until([&set] { return set.ran() && g_shown_grid_menu == nullptr; })) return -1;
    if (!pump_until([cand] { return cand_state(cand) == CUBE_VALUE; })) return -1;
    return guitest::wait_engine_idle() ? cand : -1;
  }
  return -1;
}

// The library opened, the Rank 1 file's reduced puzzle loaded there, and
// "Exit and Restore" clicked: puzzle index of the main window's file, titled
// title, is back.
bool restore_through_the_library(int index, const char* title) {
  if (!open_library() || !load_reduced_from_library()) return false;
  if (!pump_until([] { return g_restore_button->IsEnabled(); }) || !guitest::click_middle(g_restore_button))
    return false;
  return pump_until([] { return !explorer_live(); }) && loaded(index, title);
}

// The two ways out of the program: the main window's close request, as a
// window manager's close box sends it, and the Exit item by its key
// (Alt-X). True when the way asked "Abandon Changes?" in its own words; the
// question is answered Cancel and the program goes on. Without a question
// the program ends.
enum class Way { kCloseBox, kExitItem };
bool asks_before_ending(Started& s, Way way) {
  auto& boxes = guitest::message_boxes();
  const size_t before = boxes.seen.size();
  boxes.answers = {wxID_CANCEL};
  if (way == Way::kCloseBox) {
    const std::vector<unsigned long> frames = xtest::find_windows("VOREL Master");
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_TRUE(!frames.empty() && xtest::send_close_request(frames[0]));
  } else {
    // No handler of the test's own in front of the frame's: a close that
    // goes on takes the frame's pushed handlers with it.
    EXPECT_TRUE(guitest::type_into(g_main_frame, 'X', wxMOD_ALT));
  }
  EXPECT_TRUE(pump_until([&] { return boxes.seen.size() > before || s.app->frame_gone(); }));
  boxes.answers.clear();
  if (boxes.seen.size() == before) return false;
  const MessageBoxCall& box = boxes.seen.back();
  EXPECT_EQ(box.caption, kExitCaption);
  EXPECT_EQ(box.text, way == Way::kCloseBox ? kCloseBoxQuestion : kExitItemQuestion);
  EXPECT_FALSE(s.app->frame_gone());
  return true;
}

// "Exit and Restore" brings back the puzzle as it stood when the library
// opened, changes made by hand and not saved included: they are still
// changes no save has kept, and both ways out of the program ask before they
// are lost. Once saved they are not asked about; a puzzle restored without
// changes ends the program without a question.
TEST(ExplorerPuzzlesLibrary, ExitAndRestoreKeepsTheChangesNoSaveKeptUnsaved) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const int cand = solve_a_cell_by_hand();
  ASSERT_GE(cand, 0);
  ASSERT_TRUE(asks_before_ending(s, Way::kCloseBox));

  ASSERT_TRUE(restore_through_the_library(0, "Sample 1"));
  EXPECT_EQ(cand_state(cand), CUBE_VALUE);
  ASSERT_TRUE(asks_before_ending(s, Way::kCloseBox));
  ASSERT_TRUE(asks_before_ending(s, Way::kExitItem));

  // Resave This Puzzle (Ctrl-S) keeps them.
  {
    guitest::CommandArrivals arrivals;
    ASSERT_TRUE(guitest::press_accelerator(arrivals, 'S', wxMOD_CONTROL));
  }
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_FALSE(unsaved_changes());
    EXPECT_FALSE(exit_item_asks());
  }

  // Sample 2, loaded by a step and left as it is, restored: the close box
  // ends the program without a question.
  wxPoint board;
  ASSERT_TRUE(free_board_point(&board));
  ASSERT_TRUE(guitest::shift_wheel_at(board, true));
  ASSERT_TRUE(loaded(1, "Sample 2"));
  ASSERT_TRUE(restore_through_the_library(1, "Sample 2"));
  const size_t boxes = guitest::message_boxes().seen.size();
  EXPECT_FALSE(asks_before_ending(s, Way::kCloseBox));
  EXPECT_TRUE(pump_until([&s] { return s.app->frame_gone(); }));
  EXPECT_EQ(guitest::message_boxes().seen.size(), boxes);
}

// ---- The viewer writes nothing ---------------------------------------------------------------------

constexpr char kXWingFile[] = "03_Fish/01_X-Wing.sud";

// A file of the library picked in its tree by a click; true once the viewer
// shows it and the engine has taken the load it asked for.
bool open_library_file(const char* relative) {
  const std::string name = std::string(relative).substr(std::string(relative).rfind('/') + 1);
  return guitest::click_tree_item(g_side_tree[0], entry_item(0, relative), wxMOUSE_BTN_LEFT) &&
         pump_until([&name] { return g_side_file_open[0] == 1 && name == g_side_file[0]; }) &&
         pump_until([] { return g_reload == 0; }) && guitest::wait_engine_idle();
}

bool item_enabled(int id) {
  wxMenuItem* item = g_main_frame->GetMenuBar()->FindItem(id);
  return item != nullptr && item->IsEnabled();
}

// While the Sudoku Methods Library is open no command writes into its files
// (a puzzle of the library loaded from it): the items of the commands that
// would are off, their keys do nothing, and each command, however it comes
// (a key, another window), is refused before any dialog with one line in the
// log; so is a delete sent to the viewer's list. Opening the viewer makes no
// buffer folder for the explorer's tree. Opened for editing, the library
// takes a save as it did.
TEST(ExplorerPuzzlesLibrary, WhileTheLibraryIsOpenNoCommandWritesIntoItsFiles) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const std::string buffer = s.home.file("_temp");
  fs::remove_all(buffer);
  const std::map<std::string, std::string> before = files_under(s.home.file("library"));
  ASSERT_TRUE(open_library());
  EXPECT_FALSE(fs::exists(buffer));
  ASSERT_TRUE(load_reduced_from_library());

  struct Command {
    int id;
    const char* dialog;  // its own text dialog, or null
  } commands[] = {{ID_RESAVE, nullptr},
                  {ID_RESAVE_NOTES, kResaveNotes},
                  {ID_RESAVE_URL, kResaveUrl},
                  {ID_SAVE_LOGIC_PATTERN, kSavePattern},
                  {ID_SAVE_PATTERN_PLAIN, kSavePattern},
                  {ID_SAVE_TO_SELECTED, kSaveToSelected},
                  {ID_SAVE_AS_NEW, kSaveAsNew},
                  {ID_SAVE_AFTER, kInsertAfter},
                  {ID_SAVE_BEFORE, kInsertBefore},
                  {ID_DELETE_PUZZLE, nullptr}};
  for (const Command& c : commands) {
    SCOPED_TRACE(c.id);
    EXPECT_FALSE(item_enabled(c.id));
  }
  // The keys of the Puzzle menu's writes: taken, nothing done (were they
  // not, their dialogs would be answered No and Cancel).
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  const size_t refused = guitest::log_count(kViewerWritesNothing);
  struct Key {
    int key, modifiers;
    const char* dialog;
  } keys[] = {{'S', wxMOD_CONTROL, nullptr},
              {'U', wxMOD_CONTROL, kResaveUrl},
              {'A', wxMOD_CONTROL, kSaveAsNew},
              {'D', wxMOD_ALT, nullptr}};
  for (const Key& k : keys) {
    SCOPED_TRACE(static_cast<char>(k.key));
    boxes.answers = {wxID_NO, wxID_CANCEL};
    std::optional<guitest::TextDialogDriver> dialog;
    if (k.dialog != nullptr) dialog.emplace(k.dialog, std::nullopt);
    ASSERT_TRUE(guitest::type_into(g_main_frame, k.key, k.modifiers));
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_TRUE(!dialog || !dialog->seen());
    boxes.answers.clear();
  }
  for (const Command& c : commands) {
    SCOPED_TRACE(c.id);
    // Were it not refused, its dialogs would be answered No and Cancel.
    boxes.answers = {wxID_NO, wxID_CANCEL};
    std::optional<guitest::TextDialogDriver> dialog;
    if (c.dialog != nullptr) dialog.emplace(c.dialog, std::nullopt);
    const size_t lines = guitest::log_count(kViewerWritesNothing);
    guitest::send_menu_command(c.id);
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_EQ(guitest::log_count(kViewerWritesNothing), lines + 1);
    EXPECT_TRUE(!dialog || !dialog->seen());
    boxes.answers.clear();
  }
  EXPECT_EQ(boxes.seen.size(), seen);
  EXPECT_EQ(guitest::log_count(kViewerWritesNothing), refused + std::size(commands));
  // A delete of a row sent to the viewer's list (it has no menu).
  {
    g_side_list[0]->SetSelection(0);
    wxCommandEvent e(wxEVT_MENU, ID_LIST_DELETE);
    e.SetEventObject(g_explorer_window);
    g_explorer_window->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(guitest::log_count("which writes nothing: nothing written"), 1u) << log_contents();
  }
  const std::map<std::string, std::string> after = files_under(s.home.file("library"));
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    EXPECT_TRUE(it != after.end() && it->second == bytes) << path << " was written";
  }
  ASSERT_NO_FATAL_FAILURE(leave_library(g_restore_button));
  ASSERT_TRUE(loaded(0, "Sample 1"));
  EXPECT_TRUE(item_enabled(ID_SAVE_AS_NEW));
  EXPECT_TRUE(item_enabled(ID_RESAVE));

  // Opened for editing, the library's file takes a new puzzle, which becomes
  // its last puzzle used.
  guitest::send_menu_command(ID_EDIT_LIBRARY);
  ASSERT_TRUE(pump_until([] { return explorer_up() && g_explorer_mode == 3; }));
  g_explorer_notebook->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
  g_side_tree[1]->SelectItem(entry_item(1, kXWingFile));
  ASSERT_TRUE(pump_until([] { return std::strcmp(g_pfile_name, "01_X-Wing.sud") == 0; }));
  const size_t count = records_of(s.home.file(std::string("library/") + kXWingFile)).size();
  {
    guitest::TextDialogDriver title(kSaveAsNew, std::string("Mine"));
    wxCommandEvent e(wxEVT_MENU, ID_EXPLORER_SAVE_NEW);
    e.SetEventObject(g_explorer_window);
    g_side_list[1]->SetSelection(static_cast<int>(count));
    g_explorer_window->GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(title.seen());
  }
  const std::vector<Record> edited = records_of(s.home.file(std::string("library/") + kXWingFile));
  ASSERT_EQ(edited.size(), count + 1);
  EXPECT_EQ(edited.back().title, "Mine");
  const std::string bytes = guitest::read_file(s.home.file(std::string("library/") + kXWingFile));
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(bytes.data()));
  EXPECT_EQ(h.case_num, static_cast<int32_t>(count));
  g_explorer_window->Close(true);
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  ASSERT_TRUE(guitest::wait_engine_idle());
}

// The library open over a puzzle of the user's own file, nothing chosen in
// it: Ctrl-S writes that puzzle's record, as the file is none of the
// library's, and no file of the library changes.
TEST(ExplorerPuzzlesLibrary, OpenOverAPuzzleOfTheUsersOwnFileCtrlSWritesThatFile) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const std::map<std::string, std::string> before = files_under(s.home.file("library"));
  ASSERT_TRUE(open_library());
  // A resave gives its record a new id: the file's bytes change.
  const std::string pfile = s.home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME);
  const std::string file = guitest::read_file(pfile);
  const size_t refused = guitest::log_count(kViewerWritesNothing);
  EXPECT_TRUE(item_enabled(ID_RESAVE));
  ASSERT_TRUE(guitest::type_into(g_main_frame, 'S', wxMOD_CONTROL));
  ASSERT_TRUE(pump_until([&] { return guitest::read_file(pfile) != file; })) << log_contents();
  EXPECT_EQ(guitest::log_count(kViewerWritesNothing), refused) << log_contents();
  EXPECT_EQ(files_under(s.home.file("library")), before);
  ASSERT_NO_FATAL_FAILURE(leave_library(g_restore_button));
  ASSERT_TRUE(loaded(0, "Sample 1"));
}

// A puzzle kept from the library (Keep and Exit of the viewer, and of the
// editor) stays a library puzzle: outside the editor no command writes into
// its file. Ctrl-S by its key, the other resave and the saves, and Delete
// Puzzle from File are each refused before any question or dialog with a
// line naming the file, and no file of the library changes. What the line
// says the user can do does it: the Puzzle File Explorer's Save as New
// Puzzle in the list of a puzzle file of the user's own takes the puzzle.
TEST(ExplorerPuzzlesLibrary, APuzzleKeptFromTheLibraryIsNeverWrittenIntoItsFileOutsideTheEditor) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const std::map<std::string, std::string> before = files_under(s.home.file("library"));
  auto& boxes = guitest::message_boxes();
  const std::string line = std::string("/library/") + kRankFile + kLibraryNotWritten;
  for (const bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "kept from the editor" : "kept from the viewer");
    if (editor) {
      guitest::send_menu_command(ID_EDIT_LIBRARY);
      ASSERT_TRUE(pump_until([] { return explorer_up() && g_explorer_mode == 3; }));
      g_explorer_notebook->SetSelection(1);
      ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
      g_side_tree[1]->SelectItem(entry_item(1, kRankFile));
      ASSERT_TRUE(pump_until([] { return std::strcmp(g_pfile_name, "02_Rank_1_Logic.sud") == 0; }));
      g_explorer_list->SetSelection(2);
      wxCommandEvent e(wxEVT_LISTBOX_DCLICK, ID_EXPLORER_LIST);
      e.SetEventObject(g_explorer_list);
      g_explorer_window->GetEventHandler()->ProcessEvent(e);
      ASSERT_TRUE(loaded(2, kReduced));
    } else {
      ASSERT_TRUE(open_library());
      ASSERT_TRUE(load_reduced_from_library());
    }
    ASSERT_NO_FATAL_FAILURE(leave_library(g_explorer_window->keep_button));
    ASSERT_TRUE(loaded(2, kReduced));
    EXPECT_TRUE(ends_with(main_title(), "02_Rank_1_Logic.sud - puzzle 3")) << main_title();
    // Were a command not refused, its dialogs would be answered Yes and OK.
    boxes.answers = {wxID_YES, wxID_OK};
    const size_t seen = boxes.seen.size();
    size_t lines = guitest::log_count(line);
    {
      guitest::CommandArrivals arrivals;
      ASSERT_TRUE(guitest::press_accelerator(arrivals, 'S', wxMOD_CONTROL));
    }
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_EQ(guitest::log_count(line), ++lines) << log_contents();
    struct Command {
      int id;
      const char* dialog;
    } commands[] = {{ID_RESAVE_NOTES, kResaveNotes},
                    {ID_SAVE_AS_NEW, kSaveAsNew},
                    {ID_SAVE_TO_SELECTED, kSaveToSelected},
                    {ID_DELETE_PUZZLE, nullptr}};
    for (const Command& c : commands) {
      SCOPED_TRACE(c.id);
      std::optional<guitest::TextDialogDriver> dialog;
      if (c.dialog != nullptr) dialog.emplace(c.dialog, std::string("Mine"));
      guitest::send_menu_command(c.id);
      ASSERT_TRUE(guitest::wait_engine_idle());
      EXPECT_TRUE(!dialog || !dialog->seen());
      EXPECT_EQ(guitest::log_count(line), ++lines) << log_contents();
    }
    EXPECT_EQ(boxes.seen.size(), seen);
    boxes.answers.clear();
  }
  const std::string kept = records_of(s.home.file(std::string("library/") + kRankFile))[2].cube;
  guitest::send_menu_command(ID_OPEN_EXPLORER);
  ASSERT_TRUE(pump_until([] { return explorer_up() && g_explorer_mode == 1; }));
  g_side_tree[0]->SelectItem(entry_item(0, DEFAULT_PFILE_NAME));
  ASSERT_TRUE(pump_until([] { return g_side_file_open[0] == 1 && std::strcmp(g_pfile_name, DEFAULT_PFILE_NAME) == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  {
    guitest::TextDialogDriver title(kSaveAsNew, std::string("Mine"));
    g_side_list[0]->SetSelection(0);
    wxCommandEvent e(wxEVT_MENU, ID_LIST_SAVE_NEW);
    e.SetEventObject(g_explorer_window);
    g_explorer_window->GetEventHandler()->ProcessEvent(e);
    EXPECT_TRUE(title.seen());
  }
  const std::vector<Record> own = records_of(s.home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME));
  ASSERT_EQ(own.size(), kSamples.size() + 1);
  EXPECT_EQ(own.back().title, "Mine");
  EXPECT_TRUE(own.back().cube == kept);
  g_explorer_window->Close(true);
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  const std::map<std::string, std::string> after = files_under(s.home.file("library"));
  EXPECT_EQ(after.size(), before.size());
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    EXPECT_TRUE(it != after.end() && it->second == bytes) << path << " was written";
  }
}

// The viewer writes nothing, so it needs no save first: it opens over a
// grid entered by hand (Clear and Edit New Puzzle, Enter), which is no
// record of a file, and Exit and Restore gives that grid back, in the
// buffer.
TEST(ExplorerPuzzlesLibrary, TheLibraryOpensOverAGridEnteredByHandAndExitAndRestoreGivesItBack) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  guitest::send_menu_command(ID_CLEAR_AND_EDIT);
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on != 0; }));
  g_key = '5';
  ASSERT_TRUE(pump_until([] { return cand_state(4) == CUBE_OPEN; }));
  guitest::send_menu_command(ID_EDITOR_SAVE);
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 0 && g_command == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  ASSERT_TRUE(ends_with(main_title(), "<in buffer>")) << main_title();
  const std::string hand = cube_now();
  const std::vector<std::string> listed = guitest::list_rows();
  const int row = g_puzzle_combo->GetSelection();

  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_OK};
  const bool opened = open_library();
  boxes.answers.clear();
  EXPECT_EQ(boxes.seen.size(), seen) << (boxes.seen.empty() ? "" : boxes.seen.back().text);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(load_reduced_from_library());
  ASSERT_NO_FATAL_FAILURE(leave_library(g_restore_button));
  ASSERT_TRUE(loaded(-1));
  EXPECT_EQ(cube_now(), hand);
  EXPECT_TRUE(ends_with(main_title(), std::string(DEFAULT_PFILE_NAME) + " <in buffer>")) << main_title();
  // The list as it was, its selection too (not the new-case row).
  EXPECT_EQ(guitest::list_rows(), listed);
  EXPECT_TRUE(pump_until([row] { return g_puzzle_combo->GetSelection() == row; }))
      << g_puzzle_combo->GetSelection() << " of " << listed.size() << ", was " << row;
}

// The grid's backup cannot be written (a full disk): the explorer and the
// viewer say so before they open, and open only when the user wants them
// without it. Their Exit and Restore then never loads an older backup: over
// the grid still as it was it brings back its file and number; over another
// puzzle it asks first (so does the close box), and the log says that the grid cannot come back and
// what stays.
TEST(ExplorerPuzzlesLibrary, WithoutItsBackupAWindowAsksBeforeOpeningAndItsRestoreSaysWhatStays) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const std::string first = cube_now();
  // An older backup in the home, of Sample 1; then Sample 2 is loaded.
  ASSERT_TRUE(restore_through_the_library(0, "Sample 1"));
  ASSERT_TRUE(fs::exists(s.home.file(BACKUP_FILE_NAME)));
  guitest::pick_list_row(1);
  {
    guitest::CommandArrivals arrivals;
    ASSERT_TRUE(guitest::press_accelerator(arrivals, 'O', wxMOD_CONTROL));
  }
  ASSERT_TRUE(loaded(1, "Sample 2"));

  auto& boxes = guitest::message_boxes();
  const std::string failure = "Can't write " + s.home.file(BACKUP_FILE_NAME) + ": No space left on device";
  // Opens the window of id on a full disk; the question about the backup is
  // answered answer. True when it was asked, in the window's name.
  auto open_on_a_full_disk = [&](int id, const char* name, int answer) {
    const size_t seen = boxes.seen.size();
    boxes.answers = {answer};
    platform::set_write_budget(0);
    guitest::send_menu_command(id);
    const bool asked = pump_until([&] { return boxes.seen.size() > seen; });
    platform::set_write_budget(-1);
    boxes.answers.clear();
    if (!asked) return false;
    const MessageBoxCall& box = boxes.seen.back();
    EXPECT_EQ(box.caption, name);
    EXPECT_NE(box.text.find(failure), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("Exit and Restore will not bring this grid back"), std::string::npos) << box.text;
    EXPECT_EQ(box.style & wxYES_NO, wxYES_NO);
    return box.caption == name;
  };
  // A click on Exit and Restore, or the window's close box, that asks,
  // answered answer.
  auto restore_asked = [&](int answer, bool close_box) {
    const size_t seen = boxes.seen.size();
    boxes.answers = {answer};
    if (close_box) g_explorer_window->Close();
    const bool asked = (close_box || (pump_until([] { return g_restore_button->IsEnabled(); }) &&
                                      guitest::click_middle(g_restore_button))) &&
                       pump_until([&] { return boxes.seen.size() > seen; });
    boxes.answers.clear();
    if (!asked) return false;
    EXPECT_EQ(boxes.seen.back().caption, "Exit and Restore");
    EXPECT_NE(boxes.seen.back().text.find(failure), std::string::npos) << boxes.seen.back().text;
    return true;
  };

  struct Window {
    int id, mode;
    const char* name;
    bool close_box;  // closed by its close box, else by Exit and Restore
  } windows[] = {{ID_OPEN_EXPLORER, 1, "Puzzle File Explorer", false},
                 {ID_OPEN_LIBRARY, 2, "Sudoku Methods Library", true}};
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    const std::string before = cube_now();
    ASSERT_NE(before, first);
    const int index = g_puzzle_index;
    const std::string title = main_title();
    const size_t lost_lines = guitest::log_count("cannot come back: the puzzle shown stays");

    // No: nothing opens, nothing changes.
    ASSERT_TRUE(open_on_a_full_disk(w.id, w.name, wxID_NO));
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_FALSE(explorer_live());
    EXPECT_EQ(main_title(), title);

    // Yes, and Exit and Restore at once: the grid is still the one it opened
    // over, which comes back with its file and number without a question.
    ASSERT_TRUE(open_on_a_full_disk(w.id, w.name, wxID_YES));
    ASSERT_TRUE(pump_until([&w] { return explorer_up() && g_explorer_mode == w.mode; }));
    const size_t seen = boxes.seen.size();
    ASSERT_NO_FATAL_FAILURE(leave_library(g_restore_button));
    EXPECT_EQ(boxes.seen.size(), seen);
    ASSERT_TRUE(loaded(index));
    EXPECT_EQ(cube_now(), before);
    EXPECT_EQ(main_title(), title);

    // Another puzzle loaded in the window: Exit and Restore and the close box
    // ask; No keeps the window, Yes closes it over the puzzle shown, which
    // the log says.
    ASSERT_TRUE(open_on_a_full_disk(w.id, w.name, wxID_YES));
    ASSERT_TRUE(pump_until([&w] { return explorer_up() && g_explorer_mode == w.mode; }));
    const wxSize screen = wxGetDisplaySize();
    const wxSize size = g_explorer_window->GetSize();
    g_explorer_window->Move(screen.x - size.x, screen.y - size.y);
    ASSERT_TRUE(pump_until([] { return guitest::laid_out(g_explorer_window) && guitest::laid_out(g_side_list[0]); }));
    if (w.mode == 2) {
      ASSERT_TRUE(load_reduced_from_library());
    } else {
      wxPoint board;
      ASSERT_TRUE(free_board_point(&board));
      ASSERT_TRUE(guitest::shift_wheel_at(board, true));
      ASSERT_TRUE(loaded(index + 1));
    }
    const std::string other = cube_now();
    ASSERT_NE(other, before);
    for (bool close_box : {false, true}) {
      ASSERT_TRUE(restore_asked(wxID_NO, close_box));
      ASSERT_TRUE(guitest::wait_engine_idle());
      EXPECT_TRUE(explorer_live());
    }
    EXPECT_EQ(guitest::log_count("cannot come back: the puzzle shown stays"), lost_lines);
    ASSERT_TRUE(restore_asked(wxID_YES, w.close_box));
    ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_EQ(cube_now(), other);
    EXPECT_TRUE(pump_until([&] {
      return guitest::log_count("cannot come back: the puzzle shown stays") == lost_lines + 1;
    })) << log_contents();
    EXPECT_NE(log_contents().find(failure), std::string::npos);
  }
  EXPECT_EQ(guitest::log_count("haveorgiload"), 0u);
}

// The viewer opens a sample at the puzzle the user viewed last in it during
// the run: after another sample, and after the viewer was closed and opened
// again; a step by Shift and the wheel counts as well. A sample not viewed
// yet opens at the puzzle its file names (its first one). Nothing of it is
// written into the files.
TEST(ExplorerPuzzlesLibrary, ASampleOpensWhereTheUserWasInItDuringTheRun) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const std::map<std::string, std::string> before = files_under(s.home.file("library"));
  ASSERT_TRUE(open_library());
  ASSERT_TRUE(load_reduced_from_library());
  wxPoint board;
  ASSERT_TRUE(free_board_point(&board)) << "the explorer covers the whole board";

  struct Step {
    const char* what;
    std::function<bool()> act;
    int index;  // of the puzzle loaded after it
  } steps[] = {
      {"another sample", [] { return open_library_file(kXWingFile); }, 0},
      {"the Rank 1 sample again", [] { return open_library_file(kRankFile); }, 2},
      {"the next puzzle by Shift and the wheel", [&board] { return guitest::shift_wheel_at(board, true); }, 3},
      {"the other sample", [] { return open_library_file(kXWingFile); }, 0},
      {"back", [] { return open_library_file(kRankFile); }, 3},
      {"the viewer closed and opened again",
       [] {
         leave_library(g_explorer_window->keep_button);
         return open_library() && open_library_file(kRankFile);
       },
       3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(step.act());
    ASSERT_TRUE(loaded(step.index));
    EXPECT_TRUE(pump_until([&step] { return selected_row(g_side_list[0]) == step.index; }))
        << selected_row(g_side_list[0]);
  }
  ASSERT_NO_FATAL_FAILURE(leave_library(g_restore_button));
  const std::map<std::string, std::string> after = files_under(s.home.file("library"));
  for (const auto& [path, bytes] : before) {
    const auto it = after.find(path);
    EXPECT_TRUE(it != after.end() && it->second == bytes) << path << " was written";
  }
}

// ---- A menu bar built anew while a window is open ------------------------------------------------

// Every item of the main window's menu bar (the menus on the bar and their
// sub-menus) by id, enabled or not; the menus on the bar by place.
std::map<int, bool> item_states() {
  std::map<int, bool> out;
  const std::function<void(wxMenu*)> walk = [&](wxMenu* menu) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
      if (wxMenu* sub = item->GetSubMenu(); sub != nullptr) {
        walk(sub);
      } else if (!item->IsSeparator()) {
        out[item->GetId()] = item->IsEnabled();
      }
    }
  };
  wxMenuBar* bar = g_main_frame->GetMenuBar();
  for (size_t p = 0; p < bar->GetMenuCount(); p++) {
    walk(bar->GetMenu(p));
    out[-1 - static_cast<int>(p)] = bar->IsEnabledTop(p);
  }
  return out;
}

// The ids whose states differ between two looks.
std::string differing(const std::map<int, bool>& a, const std::map<int, bool>& b) {
  std::string out;
  for (const auto& [id, on] : a) {
    const auto it = b.find(id);
    if (it == b.end() || it->second != on) out += " " + std::to_string(id) + (on ? " was on" : " was off");
  }
  for (const auto& [id, on] : b)
    if (a.find(id) == a.end()) out += " " + std::to_string(id) + " is new";
  return out;
}

// The interface switched (to the simple one and back), which builds the
// menu bar anew.
bool bar_built_anew(bool simple) {
  guitest::send_menu_command(ID_SIMPLE_INTERFACE, simple ? 1 : 0);
  return g_main_frame->GetMenuBar()->GetMenuCount() == (simple ? 10u : 11u) &&
         pump_until([] { return gui_handover().queued() == 0; }) && guitest::wait_engine_idle();
}

// A menu bar built anew (the interface switched, to the simple one and
// back) while the Sudoku Methods Library or the Puzzle File Explorer is
// open keeps every item as it was: the items the window turned off stay off
// (the viewer's saves, resaves, pattern saves and Delete Puzzle from File;
// the explorer's saves and Delete Puzzle from File), and so does every item
// that the state of the program set (Undo and Redo, the editor's items). A
// key of an item turned off does nothing. Closed, the window gives the items
// back on the bar in use.
TEST(ExplorerPuzzlesLibrary, AMenuBarBuiltAnewWhileAWindowIsOpenKeepsItsItemsAsTheyWere) {
  Started s(kSamples, 0);
  ASSERT_TRUE(s.start());
  const int saves[] = {ID_DELETE_PUZZLE, ID_SAVE_TO_SELECTED, ID_SAVE_BEFORE, ID_SAVE_AFTER, ID_SAVE_AS_NEW};
  const int viewer_only[] = {ID_RESAVE, ID_RESAVE_NOTES, ID_RESAVE_URL, ID_SAVE_LOGIC_PATTERN, ID_SAVE_PATTERN_PLAIN};
  struct Case {
    const char* what;
    int mode;  // of the window open: 0 none
  } cases[] = {{"no window", 0}, {"the Puzzle File Explorer", 1}, {"the Sudoku Methods Library", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mode == 1) {
      guitest::send_menu_command(ID_OPEN_EXPLORER);
      ASSERT_TRUE(pump_until([] { return explorer_up() && g_explorer_mode == 1; }));
    } else if (c.mode == 2) {
      ASSERT_TRUE(open_library());
      ASSERT_TRUE(load_reduced_from_library());
    }
    ASSERT_TRUE(guitest::wait_engine_idle());
    const std::map<int, bool> before = item_states();
    for (int id : saves) EXPECT_EQ(before.at(id), c.mode == 0) << id;
    for (int id : viewer_only) EXPECT_EQ(before.at(id), c.mode != 2) << id;

    ASSERT_TRUE(bar_built_anew(true));
    for (int id : saves) EXPECT_FALSE(item_enabled(id) && c.mode != 0) << id << " in the simple interface";
    for (int id : viewer_only) EXPECT_FALSE(item_enabled(id) && c.mode == 2) << id << " in the simple interface";
    ASSERT_TRUE(bar_built_anew(false));
    const std::map<int, bool> after = item_states();
    EXPECT_TRUE(after == before) << differing(before, after);

    if (c.mode == 2) {
      // Ctrl-S and Ctrl-A over the viewer's puzzle: taken, nothing done, not
      // even a refusal.
      const std::map<std::string, std::string> files = files_under(s.home.file("library"));
      const size_t refused = guitest::log_count(kViewerWritesNothing);
      auto& boxes = guitest::message_boxes();
      const size_t seen = boxes.seen.size();
      for (const int key : {'S', 'A'}) {
        boxes.answers = {wxID_NO, wxID_CANCEL};
        ASSERT_TRUE(guitest::type_into(g_main_frame, key, wxMOD_CONTROL));
        ASSERT_TRUE(guitest::wait_engine_idle());
        boxes.answers.clear();
      }
      EXPECT_EQ(guitest::log_count(kViewerWritesNothing), refused);
      EXPECT_EQ(boxes.seen.size(), seen);
      EXPECT_TRUE(files_under(s.home.file("library")) == files) << "a library file was written";
    }
    if (c.mode != 0) {
      // The switch left the main window in front: the user brings the window
      // back.
      g_explorer_window->Raise();
      guitest::sync_input();
      ASSERT_NO_FATAL_FAILURE(leave_library(g_restore_button));
      ASSERT_TRUE(guitest::wait_engine_idle());
      for (int id : saves) EXPECT_TRUE(item_enabled(id)) << id << " after the window closed";
      for (int id : viewer_only) EXPECT_TRUE(item_enabled(id)) << id << " after the window closed";
    }
  }
}

}  // namespace
