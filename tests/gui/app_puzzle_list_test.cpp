// The puzzle list and the puzzle-file commands in the real program, on puzzle
// files that the engine's own store writes before the program starts: the
// rows and their marks, the two colours on the screen, the widening over the
// toolbar, loading from the list, the saves, inserts, pattern samples,
// resaves and deletes through their real dialogs.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/undo.h"
#include "engine/view/cand_edit.h"
#include "engine/view/engine_main.h"
#include "engine/view/palette.h"
#include "gui/main/commands.h"
#include "gui/main/bmp_but.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/log.h"
#include "gui/main/menu_bar.h"
#include "gui/main/message_box.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "gui/tools/explorer_window.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/gtk_windows.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/puzzle_fixture.h"

namespace {

using guitest::AppRun;
using guitest::Puzzle;
using guitest::TextDialogDriver;
using guitest::write_puzzle_file;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

std::string current_title() {
  auto park = guitest::park_for_test();
  return park ? std::string(g_puzzle_title) : std::string("<busy>");
}

// The program on a home folder whose puzzle file holds the puzzles; the
// engine idle with the current puzzle loaded.
struct Started : guitest::Started {
  std::vector<Puzzle> puzzles;

  explicit Started(std::vector<Puzzle> list, int current = 0) : guitest::Started(list, current), puzzles(std::move(list)) {}
  std::string file() const { return home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME); }
};



void command(int id) { guitest::send_menu_command(id); }

// The engine has taken a posted load and shows the puzzle.
bool loaded(const std::string& title) {
  return pump_until([&] { return g_reload == 0 && current_title() == title; });
}

int file_count() {
  auto park = guitest::park_for_test();
  return park ? g_puzzle_count : -1;
}

bool menu_enabled(int id) {
  wxMenuItem* item = g_menu_bar->FindItem(id);
  return item != nullptr && item->IsEnabled();
}

wxColour list_colour() { return g_puzzle_combo->GetBackgroundColour(); }

// The current puzzle's number in its file, -99 while the engine is busy.
int index_now_of_list() {
  auto park = guitest::park_for_test();
  return park ? static_cast<int>(g_puzzle_index) : -99;
}

// The titles of the records of a puzzle file, from its bytes.
std::vector<std::string> file_titles(const std::string& path) {
  const std::string b = guitest::read_file(path);
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(b.data()));
  std::vector<std::string> out;
  for (int i = 0; i < h.count; i++) {
    PfileEntry e{};
    entry_from_bytes(e, reinterpret_cast<const uint8_t*>(b.data() + PFILE_HEADER_SIZE + i * g_record_size));
    out.emplace_back(e.title);
  }
  return out;
}

// ---- The rows -----------------------------------------------------------------------------

TEST(PuzzleList, RowsMarkTheCurrentPuzzleItsWebAddressAndTheNewCaseRowAndALoadMovesTheMark) {
  Started run({{"Easy", "http://example.org/easy"}, {"Hard", ""}, {"Third", ""}}, 0);
  ASSERT_TRUE(run.start());
  EXPECT_EQ(guitest::list_rows(), (std::vector<std::string>{"1  --> Easy &&", "2   Hard", "3   Third", "<new case 4>"}));
  EXPECT_EQ(g_puzzle_combo->GetSelection(), 0);
  EXPECT_EQ(current_title(), "Easy");
  EXPECT_EQ(list_colour(), wxColour(238, 238, 238));

  // Picking another row only selects it: the colour says it is not loaded.
  guitest::pick_list_row(1);
  EXPECT_EQ(g_puzzle_sel, 1);
  EXPECT_EQ(g_puzzle_index, 0);
  EXPECT_EQ(list_colour(), wxColour(238, 204, 170));

  // The Load button loads it: the mark moves, the colour comes back, and the
  // view changes with the puzzle.
  const xtest::Capture before = guitest::steady_capture(guitest::screen_rect_of_client(g_main_panel));
  {
    guitest::CommandArrivals arrivals;
    ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_LOAD_BUTTON));
  }
  ASSERT_TRUE(loaded("Hard"));
  EXPECT_EQ(guitest::list_rows()[0], "1   Easy &&");
  EXPECT_EQ(guitest::list_rows()[1], "2  --> Hard");
  EXPECT_EQ(g_puzzle_combo->GetSelection(), 1);
  EXPECT_EQ(list_colour(), wxColour(238, 238, 238));
  EXPECT_TRUE(menu_enabled(ID_RESAVE));
  ASSERT_TRUE(pump_until(
      [&] {
        const xtest::Capture after = guitest::capture(guitest::screen_rect_of_client(g_main_panel));
        return guitest::fraction_differing(before, after, 40) > 0.002;
      }));
  EXPECT_TRUE(guitest::main_frame_has_focus());

  // The new-case row loads nothing.
  guitest::pick_list_row(3);
  command(ID_LOAD_PUZZLE);
  EXPECT_EQ(g_reload, 0);
  EXPECT_EQ(g_puzzle_index, 1);
}

// The wheel over the list selects the row below or above, as a pick does
// (nothing loads); with Shift it loads the next puzzle, as over the board.
TEST(PuzzleList, TheWheelOverTheListSelectsARowAndWithShiftLoadsTheNextPuzzle) {
  Started run({{"Easy", ""}, {"Hard", ""}, {"Third", ""}}, 0);
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(pump_until([] { return guitest::laid_out(g_puzzle_combo); }));
  const wxRect r = g_puzzle_combo->GetScreenRect();
  const wxPoint over(r.x + r.width / 2, r.y + r.height / 2);
  wxUIActionSimulator sim;
  sim.MouseMove(over);
  guitest::sync_input();
  ASSERT_EQ(std::system("xdotool click 5"), 0);
  EXPECT_TRUE(pump_until([] { return g_puzzle_sel == 1 && g_puzzle_combo->GetSelection() == 1; }));
  EXPECT_EQ(list_colour(), wxColour(238, 204, 170));
  ASSERT_EQ(std::system("xdotool click 4"), 0);
  EXPECT_TRUE(pump_until([] { return g_puzzle_sel == 0 && g_puzzle_combo->GetSelection() == 0; }));
  EXPECT_EQ(index_now_of_list(), 0);
  EXPECT_EQ(current_title(), "Easy");
  ASSERT_TRUE(guitest::shift_wheel_at(over, true));
  ASSERT_TRUE(loaded("Hard"));
  EXPECT_TRUE(pump_until([] { return g_puzzle_combo->GetSelection() == 1; }));
  EXPECT_EQ(guitest::list_rows()[1], "2  --> Hard");
}

TEST(PuzzleList, TheTwoColoursShowOnTheScreen) {
  Started run({{"Easy", ""}, {"Hard", ""}}, 0);
  ASSERT_TRUE(run.start());
  const auto shows = [](int rgb) {
    return pump_until(
        [rgb] {
          const xtest::Capture c = guitest::capture(guitest::screen_rect_of_client(g_puzzle_combo));
          return guitest::count_near(c, rgb, 3) > static_cast<int>(c.rgb.size() / 3 / 4);
        });
  };
  EXPECT_TRUE(shows(0xEEEEEE));
  guitest::pick_list_row(1);
  EXPECT_TRUE(shows(0xEECCAA));
  guitest::save_capture(guitest::capture(guitest::screen_rect_of_client(g_puzzle_combo)), "other_row");
  guitest::pick_list_row(0);
  EXPECT_TRUE(shows(0xEEEEEE));
}

TEST(PuzzleList, AFileOf2000PuzzlesListsThemAllAndTheNewCaseRow) {
  guitest::Started run([](const HomeCopy& home) {
    guitest::write_titled_pfile(home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME), MAX_PUZZLES, "P", 0);
  });
  ASSERT_TRUE(run.start());
  const std::vector<std::string> r = guitest::list_rows();
  ASSERT_EQ(r.size(), static_cast<size_t>(MAX_PUZZLES + 1));
  EXPECT_EQ(r[0], "1  --> P1");
  EXPECT_EQ(r[1998], "1999 P1999");
  EXPECT_EQ(r[1999], "2000 P2000");
  EXPECT_EQ(r[2000], "<new case 2001>");
  // The file is full: a save as new, a save before the selected puzzle and
  // a pattern save are refused before their title is asked for, and change
  // nothing.
  for (const auto& [caption, id] : {std::pair<std::string, int>{kSaveAsNew, ID_SAVE_AS_NEW},
                                    {kInsertBefore, ID_SAVE_BEFORE},
                                    {kSavePattern, ID_SAVE_LOGIC_PATTERN}}) {
    SCOPED_TRACE(caption);
    const size_t refused = guitest::log_count("File limit: 2000 puzzles\n");
    TextDialogDriver driver(caption, std::string("one more"));
    command(id);
    EXPECT_FALSE(driver.seen());
    EXPECT_EQ(guitest::log_count("File limit: 2000 puzzles\n"), refused + 1);
  }
  EXPECT_EQ(file_count(), MAX_PUZZLES);
  EXPECT_EQ(g_puzzle_index, 0);
  EXPECT_EQ(g_puzzle_combo->GetCount(), static_cast<unsigned>(MAX_PUZZLES + 1));
}

// On a file of 2,000 puzzles each list draws again only the rows whose text
// changed, once for each command: a load its two marks, in the main window
// and in both sides of the explorer; a delete before the loaded puzzle the
// rows from the deleted one on, the mark among them.
TEST(PuzzleList, OnALongFileEachCommandRedrawsOnlyTheRowsThatChangedOnce) {
  guitest::Started run([](const HomeCopy& home) {
    guitest::write_titled_pfile(home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME), MAX_PUZZLES, "P", 1000);
  });
  ASSERT_TRUE(run.start());
  ASSERT_EQ(guitest::list_rows()[1000], "1001--> P1001");
  const RowList* main_rows = g_puzzle_combo->drop_down();
  const auto drawn = [](const RowList* list, const ListRefills& before) {
    return std::make_pair(list->refills().fills - before.fills, list->refills().rows - before.rows);
  };
  ListRefills before = main_rows->refills();
  guitest::pick_list_row(1500);
  command(ID_LOAD_PUZZLE);
  ASSERT_TRUE(loaded("P1501"));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(drawn(main_rows, before), std::make_pair(1L, 2L));
  EXPECT_EQ(guitest::list_rows()[1000], "1001 P1001");
  EXPECT_EQ(guitest::list_rows()[1500], "1501--> P1501");

  before = main_rows->refills();
  guitest::pick_list_row(10);
  guitest::message_boxes().answers.push_back(wxID_OK);
  command(ID_DELETE_PUZZLE);
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(drawn(main_rows, before), std::make_pair(1L, static_cast<long>(MAX_PUZZLES + 1 - 10)));
  EXPECT_EQ(guitest::list_rows().size(), static_cast<size_t>(MAX_PUZZLES));
  EXPECT_EQ(guitest::list_rows()[1499], "1500--> P1501");

  // The explorer: both sides show the file; a double click loads a row.
  guitest::send_menu_command(ID_OPEN_EXPLORER);
  ASSERT_TRUE(pump_until([] { return explorer_live() && g_explorer_ready == 1 && g_side_list[1] != nullptr; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  const ListRefills side_before[2] = {g_side_list[0]->refills(), g_side_list[1]->refills()};
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(5);
  wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, ID_EXPLORER_LIST);
  twice.SetEventObject(g_explorer_list);
  g_explorer_window->GetEventHandler()->ProcessEvent(twice);
  ASSERT_TRUE(loaded("P6"));
  ASSERT_TRUE(guitest::wait_engine_idle());
  for (int side = 0; side < 2; side++)
    EXPECT_EQ(drawn(g_side_list[side], side_before[side]), std::make_pair(1L, 2L)) << side;
  EXPECT_EQ(current_list_row(g_side_list[1]), 5);
}

// ---- The widening -------------------------------------------------------------------------------

// Opens the list's drop-down with a real click; its rows are on the screen,
// with the keyboard, once it returns.
bool popup_shown() { return g_puzzle_combo->IsPopupShown(); }

void drop_down() {
  ASSERT_TRUE(pump_until([] { return guitest::laid_out(g_puzzle_combo); }));
  wxUIActionSimulator sim;
  const wxRect r = g_puzzle_combo->GetScreenRect();
  sim.MouseMove(r.x + r.width - 8, r.y + r.height / 2);
  guitest::sync_input();
  sim.MouseClick();
  ASSERT_TRUE(pump_until([] {
    return popup_shown() && guitest::laid_out(g_puzzle_combo->GetPopupWindow()) &&
           wxWindow::FindFocus() == g_puzzle_combo->drop_down();
  }));
}

// The drop-down opened, then closed again with Escape; the list stays
// widened until the mouse moves over the panel.
void drop_down_and_close() {
  drop_down();
  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(pump_until([] { return !popup_shown(); }));
  guitest::sync_input();
}

// A real click on the row of the open drop-down, where it shows it.
void click_drop_down_row(int row) {
  RowList* rows = g_puzzle_combo->drop_down();
  int first = -1, last = -1;
  for (int y = 0; y < rows->GetClientSize().y; y++)
    if (rows->HitTest(wxPoint(8, y)) == row) {
      if (first < 0) first = y;
      last = y;
    }
  ASSERT_GE(first, 0);
  guitest::click_at(rows->ClientToScreen(wxPoint(8, (first + last) / 2)), wxMOUSE_BTN_LEFT);
}

void move_over_panel() {
  wxUIActionSimulator sim;
  const wxRect p = g_main_panel->GetScreenRect();
  sim.MouseMove(p.x + p.width / 2, p.y + p.height / 2);
  guitest::sync_input();
  sim.MouseMove(p.x + p.width / 2 + 5, p.y + p.height / 2 + 5);
}

std::vector<int> hidden_buttons() {
  std::vector<int> out;
  for (int b = 0; b < TOOLBAR_BUTTONS; b++)
    if (g_toolbar_buttons[b] != nullptr && !g_toolbar_buttons[b]->IsShown()) out.push_back(b);
  return out;
}

TEST(PuzzleList, TheDropDownWidensTheListOverTheToolbarWithItsRightEdgeFixed) {
  Started run({{"Easy", ""}, {"Hard", ""}}, 0);
  ASSERT_TRUE(run.start());
  struct Case {
    uint16_t settings;  // size and layout bits
    std::vector<int> hidden;
    int x, spare;
  };
  // The list grows to the left by the spare width; its right edge stays
  // where its own width (at least the layout's) put it.
  const Case cases[] = {
      // The full layout with the 432 grid: 108 spare pixels.
      {PREF_SIZE_B, {12, 13, 14, 15, 16}, 305, 108},
      // The compact layout: 295 spare pixels, every button from 16 down to 4.
      {PREF_COMPACT, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 118, 295},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    g_defs.settings = static_cast<uint16_t>((g_defs.settings & ~(PREF_SIZE_A | PREF_SIZE_B | PREF_COMPACT)) | c.settings);
    relayout_main_window(0);
    ASSERT_TRUE(pump_until([] { return guitest::laid_out(g_puzzle_combo); }));
    guitest::pick_list_row(1);
    const wxRect narrow = g_puzzle_combo->GetRect();
    ASSERT_TRUE(hidden_buttons().empty());

    drop_down_and_close();
    EXPECT_EQ(g_list_widened, 1);
    EXPECT_EQ(hidden_buttons(), c.hidden);
    const wxRect wide = g_puzzle_combo->GetRect();
    EXPECT_EQ(wide.x, c.x);
    EXPECT_EQ(wide.width, narrow.width + c.spare);
    EXPECT_EQ(wide.GetRight(), narrow.GetRight());
    EXPECT_EQ(g_puzzle_combo->GetSelection(), 1);

    move_over_panel();
    ASSERT_TRUE(pump_until([] { return g_list_widened == 0; }));
    EXPECT_TRUE(hidden_buttons().empty());
    EXPECT_EQ(g_puzzle_combo->GetRect(), narrow);
    EXPECT_EQ(g_puzzle_combo->GetSelection(), 1);
  }
  // The largest grid in the full layout leaves no spare width: nothing moves.
  g_defs.settings = static_cast<uint16_t>(g_defs.settings & ~(PREF_SIZE_A | PREF_SIZE_B | PREF_COMPACT));
  relayout_main_window(0);
  widen_puzzle_list();
  EXPECT_EQ(g_list_widened, 0);
  EXPECT_TRUE(hidden_buttons().empty());
}

// In the open drop-down the arrows move the mark and Enter picks the marked
// row; a click picks the row under the pointer. A pick only selects: the
// colour says the row is not loaded, and nothing loads.
TEST(PuzzleList, TheDropDownPicksARowByTheKeysAndByTheMouse) {
  Started run({{"Easy", ""}, {"Hard", ""}, {"Third", ""}, {"Fourth", ""}}, 0);
  ASSERT_TRUE(run.start());
  drop_down();
  wxUIActionSimulator sim;
  sim.Char(WXK_DOWN);
  sim.Char(WXK_DOWN);
  sim.Char(WXK_RETURN);
  ASSERT_TRUE(pump_until([] { return !popup_shown() && g_puzzle_sel == 2; }));
  EXPECT_EQ(g_puzzle_combo->GetValue().ToStdString(wxConvISO8859_1), "3   Third");
  EXPECT_EQ(list_colour(), wxColour(238, 204, 170));
  guitest::sync_input();

  drop_down();
  click_drop_down_row(3);
  ASSERT_TRUE(pump_until([] { return !popup_shown() && g_puzzle_sel == 3; }));
  EXPECT_EQ(g_puzzle_combo->GetSelection(), 3);
  EXPECT_EQ(index_now_of_list(), 0);
  EXPECT_EQ(current_title(), "Easy");
  EXPECT_TRUE(guitest::main_frame_has_focus());
}

std::vector<uint8_t> cube_now();
void quick_edit_click(guitest::CommandArrivals& arrivals, int row, int col, int digit, bool quick);

// Quick Edit after a puzzle picked in the drop-down and loaded: a quick
// click (pressed and released at once, as a hand clicks) switches the
// candidate under it, and Enter keeps the switch.
TEST(PuzzleList, AQuickClickInQuickEditAfterAPickCountsAndEnterKeepsIt) {
  Started run({{"Easy", ""}, {"Hard", ""}, {"Third", ""}, {"Fourth", ""}}, 0);
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  drop_down();
  click_drop_down_row(1);
  ASSERT_TRUE(pump_until([] { return !popup_shown() && g_puzzle_sel == 1; }));
  ASSERT_TRUE(guitest::press_accelerator(arrivals, 'O', wxMOD_CONTROL));
  ASSERT_TRUE(loaded("Hard"));
  ASSERT_TRUE(guitest::wait_engine_idle());
  int row = -1, col = -1, digit = -1;
  {
    const std::vector<uint8_t> cube = cube_now();
    for (int c = 0; c < 81 && row < 0; c++) {
      bool value = false;
      for (int d = 0; d < 9; d++) value = value || (cube[c * 9 + d] & CUBE_STATE_MASK) == CUBE_VALUE;
      if (value) continue;
      for (int d = 0; d < 9 && row < 0; d++)
        if (cube_open(cube[c * 9 + d])) {
          row = c / 9;
          col = c % 9;
          digit = d;
        }
    }
  }
  ASSERT_GE(row, 0);
  const uint8_t before = cube_now().at(cand_index(row, col, digit));
  quick_edit_click(arrivals, row, col, digit, true);
  if (HasFatalFailure()) return;
  EXPECT_NE(cube_now().at(cand_index(row, col, digit)), before);
}

// ---- Saves and inserts ----------------------------------------------------------------------

TEST(PuzzleFile, SavesAndInsertsPlaceThePuzzleWhereTheSelectionSaysAndMakeItCurrent) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}}, 0);
  ASSERT_TRUE(run.start());

  // "Save After Selected" on the last puzzle is a plain save as new.
  guitest::pick_list_row(2);
  {
    TextDialogDriver driver(kSaveAsNew, std::string("Four"));
    command(ID_SAVE_AFTER);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.proposed, "One");
    EXPECT_EQ(driver.message, kSaveAsNew);
  }
  EXPECT_EQ(guitest::list_rows(), (std::vector<std::string>{"1   One", "2   Two", "3   Three", "4  --> Four", "<new case 5>"}));
  EXPECT_EQ(g_puzzle_index, 3);
  EXPECT_EQ(g_puzzle_sel, 3);
  EXPECT_EQ(g_saved_undo_depth, g_undo_depth);

  // With the new-case row selected, before and after both append.
  guitest::pick_list_row(4);
  {
    TextDialogDriver driver(kInsertBefore, std::string("Five"));
    command(ID_SAVE_BEFORE);
    ASSERT_TRUE(driver.seen());
  }
  guitest::pick_list_row(5);
  {
    TextDialogDriver driver(kInsertAfter, std::string("Six"));
    command(ID_SAVE_AFTER);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_EQ(guitest::list_rows()[4], "5   Five");
  EXPECT_EQ(guitest::list_rows()[5], "6  --> Six");
  EXPECT_EQ(g_puzzle_index, 5);
  EXPECT_EQ(file_count(), 6);

  // An insert before a middle row pushes the rows after it down.
  guitest::pick_list_row(1);
  {
    TextDialogDriver driver(kInsertBefore, std::string("Between"));
    command(ID_SAVE_BEFORE);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_EQ(guitest::list_rows()[1], "2  --> Between");
  EXPECT_EQ(guitest::list_rows()[2], "3   Two");
  EXPECT_EQ(g_puzzle_index, 1);

  // A title of 95 characters is kept as 91; Latin-1 letters stay, a
  // character outside Latin-1 becomes '?'. The first save goes over another
  // puzzle ("Two", whose givens are not the grid's), which the user agrees
  // to replace; the second over its own, without a question.
  const std::string long_title = std::string(93, 'x') + "yz";
  guitest::pick_list_row(2);
  {
    guitest::message_boxes().answers = {wxID_YES};
    TextDialogDriver driver(kSaveToSelected, long_title);
    command(ID_SAVE_TO_SELECTED);
    ASSERT_TRUE(driver.seen());
    EXPECT_TRUE(guitest::message_boxes().answers.empty()) << "no question before the save over Two";
    guitest::message_boxes().answers.clear();
  }
  EXPECT_EQ(guitest::list_rows()[2], "3  --> " + std::string(91, 'x'));
  EXPECT_EQ(current_title(), std::string(91, 'x'));
  {
    // The Euro sign is outside Latin-1.
    const size_t seen = guitest::message_boxes().seen.size();
    TextDialogDriver driver(kSaveToSelected, wxString::FromUTF8("Caf\xc3\xa9 \xe2\x82\xac"));
    command(ID_SAVE_TO_SELECTED);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(guitest::message_boxes().seen.size(), seen) << "a question before the save over the grid's own record";
  }
  EXPECT_EQ(current_title(), "Caf\xe9 ?");
  EXPECT_EQ(guitest::list_rows()[2], "3  --> Caf\xe9 ?");

  // Escape saves nothing.
  const int count = file_count();
  {
    TextDialogDriver driver(kSaveAsNew, std::optional<wxString>());
    command(ID_SAVE_AS_NEW);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_EQ(file_count(), count);
}

TEST(PuzzleFile, APatternSampleKeepsGridAndSettingsAndMarksShortTitles) {
  Started run({{"One", ""}, {"Two", ""}}, 0);
  ASSERT_TRUE(run.start());
  std::vector<uint8_t> grid(NCANDS);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    std::memcpy(grid.data(), g_cube, NCANDS);
  }
  const auto grid_kept = [&] {
    auto park = guitest::park_for_test();
    return park && std::memcmp(grid.data(), g_cube, NCANDS) == 0;
  };
  // The save sets "Don't Assign Solved Singles" for the sample only.
  g_defs.settings = static_cast<uint16_t>(g_defs.settings & ~(PREF_ALWAYS_SINGLES | PREF_NO_SOLVED_SINGLES));
  const uint16_t settings = g_defs.settings;

  // Cancelled: nothing changes.
  {
    TextDialogDriver driver(kSavePattern, std::optional<wxString>());
    command(ID_SAVE_LOGIC_PATTERN);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.proposed, "One");
  }
  EXPECT_TRUE(grid_kept());
  EXPECT_EQ(g_defs.settings, settings);
  EXPECT_EQ(file_count(), 2);

  // 86 characters get the mark, 87 do not; each is appended and selected,
  // and grid and settings come back. A pattern is no puzzle of its own: the
  // grid stays its record's puzzle ("One" keeps the mark and the title).
  const std::string t86(86, 'p'), t87(87, 'q');
  {
    TextDialogDriver driver(kSavePattern, t86);
    command(ID_SAVE_LOGIC_PATTERN);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_EQ(guitest::list_rows()[2], "3   " + t86 + " (S)");
  EXPECT_EQ(g_puzzle_sel, 2);
  {
    TextDialogDriver driver(kSavePattern, t87);
    command(ID_SAVE_PATTERN_PLAIN);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_EQ(guitest::list_rows(),
            (std::vector<std::string>{"1  --> One", "2   Two", "3   " + t86 + " (S)", "4   " + t87, "<new case 5>"}));
  EXPECT_EQ(g_puzzle_index, 0);
  EXPECT_EQ(g_puzzle_sel, 3);
  EXPECT_EQ(g_puzzle_combo->GetSelection(), 3);
  EXPECT_EQ(current_title(), "One");
  EXPECT_TRUE(grid_kept());
  EXPECT_EQ(g_defs.settings, settings);
  // The patterns are stored without givens; the puzzles keep theirs.
  {
    const std::string file = guitest::read_file(run.file());
    const auto has_givens = [&file](int row) {
      const size_t block = PFILE_HEADER_SIZE + static_cast<size_t>(row) * g_record_size + REC_SETTINGS;
      bool any = false;
      for (int r = 0; r < 8; r++)
        for (int b = 0; b < 4; b++) any = any || file.at(block + BLOCK_GIVENS_1_8 + 4 * r + b) != 0;
      for (int b = 0; b < 4; b++) any = any || file.at(block + BLOCK_GIVENS_9 + b) != 0;
      return any;
    };
    EXPECT_TRUE(has_givens(0));
    EXPECT_TRUE(has_givens(1));
    EXPECT_FALSE(has_givens(2));
    EXPECT_FALSE(has_givens(3));
  }
  // A resave writes the grid into its own record, without a question, and
  // leaves the patterns as they are.
  {
    auto& boxes = guitest::message_boxes();
    const std::string file = guitest::read_file(run.file());
    const size_t seen = boxes.seen.size();
    boxes.answers = {wxID_NO};
    command(ID_RESAVE);
    boxes.answers.clear();
    EXPECT_EQ(boxes.seen.size(), seen) << "a question before the resave into the grid's own record";
    ASSERT_TRUE(pump_until([&] { return guitest::read_file(run.file()) != file; })) << log_contents();
    const std::string after = guitest::read_file(run.file());
    const size_t second = PFILE_HEADER_SIZE + g_record_size;
    ASSERT_GE(after.size(), second);
    EXPECT_TRUE(after.compare(second, std::string::npos, file, second, std::string::npos) == 0)
        << "a record after the grid's own was written";
    EXPECT_EQ(file_titles(run.file()), (std::vector<std::string>{"One", "Two", t86 + " (S)", t87}));
    EXPECT_EQ(g_puzzle_index, 0);
  }

  // The saved pattern carries the settings of the save: loaded, its grid
  // holds no more than the current one, with fewer candidates.
  guitest::pick_list_row(3);
  command(ID_LOAD_PUZZLE);
  ASSERT_TRUE(loaded(t87));
  EXPECT_FALSE(grid_kept());
}

// ---- Delete and resave ----------------------------------------------------------------------------

TEST(PuzzleFile, DeletingKeepsTheCurrentPuzzleOrLeavesNoneAndDisablesTheResaves) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}, {"Four", ""}}, 2);
  ASSERT_TRUE(run.start());
  ASSERT_EQ(g_puzzle_index, 2);
  ASSERT_TRUE(menu_enabled(ID_RESAVE));
  // The file's current puzzle is also the selected row, not the first one.
  EXPECT_EQ(g_puzzle_sel, 2);
  EXPECT_EQ(g_puzzle_combo->GetSelection(), 2);
  EXPECT_EQ(list_colour(), wxColour(238, 238, 238));

  // Cancel deletes nothing.
  guitest::pick_list_row(0);
  guitest::message_boxes().answers.push_back(wxID_CANCEL);
  command(ID_DELETE_PUZZLE);
  EXPECT_EQ(file_count(), 4);
  ASSERT_FALSE(guitest::message_boxes().seen.empty());
  EXPECT_EQ(guitest::message_boxes().seen.back().caption, kDeleteCaption);
  EXPECT_EQ(guitest::message_boxes().seen.back().text, kDeleteOther);

  // The row before the current puzzle: the same puzzle stays current, one
  // number lower; the following row is selected.
  guitest::BoxDriver ok(kDeleteCaption, WXK_RETURN);
  guitest::message_boxes().answers.clear();
  command(ID_DELETE_PUZZLE);
  EXPECT_EQ(guitest::list_rows(), (std::vector<std::string>{"1   Two", "2  --> Three", "3   Four", "<new case 4>"}));
  EXPECT_EQ(g_puzzle_index, 1);
  EXPECT_EQ(g_puzzle_combo->GetSelection(), 0);
  EXPECT_EQ(current_title(), "Three");

  // The current puzzle itself: no current puzzle is left.
  guitest::pick_list_row(1);
  guitest::message_boxes().answers.push_back(wxID_OK);
  command(ID_DELETE_PUZZLE);
  EXPECT_EQ(guitest::message_boxes().seen.back().text, kDeleteCurrent);
  EXPECT_NE(guitest::message_boxes().seen.back().style & wxICON_EXCLAMATION, 0);
  EXPECT_EQ(guitest::list_rows(), (std::vector<std::string>{"1  *Two", "2  *Four", "<new case 3>"}));
  EXPECT_EQ(g_puzzle_index, -1);
  EXPECT_FALSE(menu_enabled(ID_RESAVE));
  EXPECT_FALSE(menu_enabled(ID_RESAVE_NOTES));
  EXPECT_FALSE(menu_enabled(ID_RESAVE_URL));
  EXPECT_EQ(list_colour(), wxColour(238, 204, 170));
}

// Flips a byte of the id of record index, as another program's save would
// change it.
void change_record_id(const std::string& path, int index) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const long at = PFILE_HEADER_SIZE + static_cast<long>(index) * g_record_size + 16;
  f.seekg(at);
  char byte = 0;
  f.read(&byte, 1);
  byte = static_cast<char>(byte ^ 0x5a);
  f.seekp(at);
  f.write(&byte, 1);
}

// Another program puts a record titled title at the top of the file while
// the program runs (another run's "Save Before Selected" on the first row
// does the same): a copy of record 0 with that title and an id of its own.
void insert_at_top(const std::string& path, const std::string& title) {
  std::string b = guitest::read_file(path);
  std::string rec = b.substr(PFILE_HEADER_SIZE, g_record_size);
  rec.resize(g_record_size, '\0');
  PfileEntry e{};
  entry_from_bytes(e, reinterpret_cast<const uint8_t*>(rec.data()));
  copy_field(e.title, PFILE_TITLE_SIZE, title.c_str());
  e.id_lo ^= 0x5a5a5a5a ^ static_cast<uint32_t>(std::hash<std::string>{}(title));
  entry_to_bytes(e, reinterpret_cast<uint8_t*>(rec.data()));
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(b.data()));
  h.count++;
  header_to_bytes(h, reinterpret_cast<uint8_t*>(b.data()));
  b.insert(PFILE_HEADER_SIZE, rec);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
}


// "Save Puzzle to Selected", "Save Before Selected" and "Delete Puzzle" with
// "Bravo" selected after another program put a record at the top of the
// file: the selected row's number now names "Alpha", the loaded puzzle. Each
// is refused before its question or dialog: nothing is written and the log
// names the file; the list is read again, the selection and the mark follow
// their records (the list shows "Bravo" selected and "Alpha" marked), so
// that the command tried again writes over "Bravo".
TEST(PuzzleFile, ASaveToTheSelectedRowAfterAnotherProgramInsertedARecordWritesNothingAndReadsTheListAgain) {
  Started run({{"Alpha", ""}, {"Bravo", ""}, {"Charlie", ""}}, 0);
  ASSERT_TRUE(run.start());
  guitest::pick_list_row(1);
  auto& boxes = guitest::message_boxes();
  struct Command {
    int id;
    const char* dialog;  // its title dialog; Delete asks in a box
  } commands[] = {{ID_SAVE_TO_SELECTED, kSaveToSelected}, {ID_SAVE_BEFORE, kInsertBefore}, {ID_DELETE_PUZZLE, nullptr}};
  std::vector<std::string> titles = {"Alpha", "Bravo", "Charlie"};
  for (const Command& c : commands) {
    SCOPED_TRACE(::testing::Message() << "command " << c.id);
    const std::string other = "Other " + std::to_string(c.id);
    insert_at_top(run.file(), other);
    titles.insert(titles.begin(), other);
    const int alpha = static_cast<int>(titles.size()) - 3, bravo = alpha + 1;
    const std::string changed = guitest::read_file(run.file());
    const size_t seen = boxes.seen.size();
    const size_t logged = log_contents().size();
    {
      // A question, which must not come, is cancelled.
      boxes.answers = {wxID_CANCEL};
      TextDialogDriver driver(c.dialog != nullptr ? c.dialog : kSaveToSelected, std::string("Saved"));
      command(c.id);
      EXPECT_FALSE(driver.seen()) << "a dialog before the refusal";
      boxes.answers.clear();
    }
    EXPECT_EQ(boxes.seen.size(), seen) << "a question before the refusal";
    EXPECT_TRUE(guitest::read_file(run.file()) == changed) << "the file was written";
    EXPECT_NE(log_contents().find(std::string("/puzzle/") + DEFAULT_PFILE_NAME +
                                      " changed since its list was read: nothing written, the list is read again\n",
                                  logged),
              std::string::npos)
        << log_contents();
    std::vector<std::string> rows;
    for (size_t i = 0; i < titles.size(); i++)
      rows.push_back(std::to_string(i + 1) + (static_cast<int>(i) == alpha ? "  --> " : "   ") + titles[i]);
    rows.push_back("<new case " + std::to_string(titles.size() + 1) + ">");
    EXPECT_EQ(guitest::list_rows(), rows);
    EXPECT_EQ(g_puzzle_index, alpha);
    EXPECT_EQ(g_puzzle_sel, bravo);
    EXPECT_EQ(g_puzzle_combo->GetSelection(), bravo) << "the list shows another row selected than the commands act on";
  }

  // Tried again: the grid is another puzzle than the selected row's, and the
  // user agrees to replace it.
  guitest::message_boxes().answers = {wxID_YES};
  {
    TextDialogDriver driver(kSaveToSelected, std::string("Saved"));
    command(ID_SAVE_TO_SELECTED);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_TRUE(guitest::message_boxes().answers.empty());
  guitest::message_boxes().answers.clear();
  titles[titles.size() - 2] = "Saved";
  EXPECT_EQ(file_titles(run.file()), titles);
}

// Another program's record: a copy of record from with its own title and
// id, put at the file's end.
void append_copy(const std::string& path, int from, const std::string& title) {
  std::string b = guitest::read_file(path);
  std::string rec = b.substr(PFILE_HEADER_SIZE + static_cast<size_t>(from) * g_record_size, g_record_size);
  rec.resize(g_record_size, '\0');
  PfileEntry e{};
  entry_from_bytes(e, reinterpret_cast<const uint8_t*>(rec.data()));
  copy_field(e.title, PFILE_TITLE_SIZE, title.c_str());
  e.id_lo ^= 0x3c3c3c3c ^ static_cast<uint32_t>(std::hash<std::string>{}(title));
  entry_to_bytes(e, reinterpret_cast<uint8_t*>(rec.data()));
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(b.data()));
  b.resize(PFILE_HEADER_SIZE + static_cast<size_t>(h.count) * g_record_size, '\0');
  h.count++;
  header_to_bytes(h, reinterpret_cast<uint8_t*>(b.data()));
  b += rec;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
}

// Record index taken out of the file at path, as another program does.
std::string remove_record(const std::string& path, int index) {
  std::string b = guitest::read_file(path);
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(b.data()));
  b.resize(PFILE_HEADER_SIZE + static_cast<size_t>(h.count) * g_record_size, '\0');
  b.erase(PFILE_HEADER_SIZE + static_cast<size_t>(index) * g_record_size, g_record_size);
  h.count--;
  header_to_bytes(h, reinterpret_cast<uint8_t*>(b.data()));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
  return b;
}

// Another program appends a record after the list was read. A save that
// appends (Save as New by its key, with the selection on a puzzle and on
// the new-case row; Save After and Save Before on the new-case row) can hit
// no record: its dialog opens at once, nothing is refused, and the record
// goes after the one appended.
TEST(PuzzleFile, ASaveThatAppendsAfterAnotherProgramAppendedARecordGoesAfterIt) {
  Started run({{"Alpha", ""}, {"Bravo", ""}}, 0);
  ASSERT_TRUE(run.start());
  std::vector<std::string> titles = {"Alpha", "Bravo"};
  struct Case {
    int id;  // 0: Ctrl-A
    const char* dialog;
    bool new_case_row;
  } cases[] = {{0, kSaveAsNew, false}, {0, kSaveAsNew, true}, {ID_SAVE_AFTER, kInsertAfter, true},
               {ID_SAVE_BEFORE, kInsertBefore, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n);
    const int rows = static_cast<int>(guitest::list_rows().size());
    ASSERT_EQ(rows, static_cast<int>(titles.size()) + 1);
    guitest::pick_list_row(c.new_case_row ? rows - 1 : 0);
    const std::string other = "Other " + std::to_string(n), saved = "Saved " + std::to_string(n);
    append_copy(run.file(), 1, other);
    titles.push_back(other);
    {
      TextDialogDriver driver(c.dialog, saved);
      if (c.id == 0) {
        guitest::CommandArrivals arrivals;
        ASSERT_TRUE(guitest::press_accelerator(arrivals, 'A', wxMOD_CONTROL));
      } else {
        command(c.id);
      }
      ASSERT_TRUE(pump_until([&driver] { return driver.seen(); })) << log_contents();
    }
    titles.push_back(saved);
    EXPECT_TRUE(pump_until([&] { return file_titles(run.file()) == titles; })) << log_contents();
    EXPECT_EQ(log_contents().find("changed since its list was read"), std::string::npos) << log_contents();
    EXPECT_TRUE(pump_until([&] { return guitest::list_rows().size() == titles.size() + 1; }));
    EXPECT_EQ(index_now_of_list(), static_cast<int>(titles.size()) - 1);
    n++;
  }
}

// Two byte-identical records (one record by their bytes), Charlie loaded;
// another program changes the file so that the selected row, on one of the
// copies, now holds another record. Delete Puzzle from File is refused
// before its question and the list is read again, showing the selection:
// where the copy's bytes stand twice elsewhere (a record put at the top)
// the selection goes to the new-case row, and Delete tried again removes
// nothing; where they stand once (the other copy removed) it follows them,
// and Delete tried again removes that record. The selection never stays on
// the row that now holds another record; Charlie, standing alone, is
// followed.
TEST(PuzzleFile, AfterARefusalTheSelectionNeverStaysOnARowThatNowHoldsAnotherRecord) {
  Started run({{"Alpha", ""}, {"Bravo", ""}, {"Alpha", ""}, {"Charlie", ""}}, 3);
  std::string file = guitest::read_file(run.file());
  // Record 2 a byte copy of record 0.
  file.replace(PFILE_HEADER_SIZE + 2 * g_record_size, RECORD_DATA_SIZE, file.substr(PFILE_HEADER_SIZE, RECORD_DATA_SIZE));
  std::ofstream(run.file(), std::ios::binary | std::ios::trunc) << file;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(loaded("Charlie"));
  struct Step {
    const char* change;
    int selected;                           // the row picked before the change
    std::function<void()> make;             // another program's change
    std::vector<std::string> rows;          // the list after the refusal
    int sel, index;                         // the selection and the loaded row then
    std::vector<std::string> after_delete;  // the file's titles after Delete tried again
  } steps[] = {
      {"a record put before both copies", 2, [&run] { insert_at_top(run.file(), "Other"); },
       {"1   Other", "2   Alpha", "3   Bravo", "4   Alpha", "5  --> Charlie", "<new case 6>"}, 5, 4,
       {"Other", "Alpha", "Bravo", "Alpha", "Charlie"}},
      {"the first copy removed", 3, [&run] { remove_record(run.file(), 1); },
       {"1   Other", "2   Bravo", "3   Alpha", "4  --> Charlie", "<new case 5>"}, 2, 3,
       {"Other", "Bravo", "Charlie"}},
  };
  auto& boxes = guitest::message_boxes();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    guitest::pick_list_row(step.selected);
    step.make();
    const std::string changed = guitest::read_file(run.file());
    const size_t seen = boxes.seen.size();
    const size_t logged = log_contents().size();
    boxes.answers = {wxID_CANCEL};
    command(ID_DELETE_PUZZLE);
    boxes.answers.clear();
    EXPECT_EQ(boxes.seen.size(), seen) << "a question before the refusal";
    EXPECT_TRUE(guitest::read_file(run.file()) == changed) << "the file was written";
    EXPECT_NE(log_contents().find(" changed since its list was read: nothing written, the list is read again", logged),
              std::string::npos)
        << log_contents();
    EXPECT_EQ(guitest::list_rows(), step.rows);
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      EXPECT_EQ(g_puzzle_sel, step.sel);
      EXPECT_EQ(g_puzzle_index, step.index);
    }
    EXPECT_EQ(g_puzzle_combo->GetSelection(), step.sel) << "the list shows another row selected than Delete acts on";

    boxes.answers = {wxID_OK};
    command(ID_DELETE_PUZZLE);
    boxes.answers.clear();
    EXPECT_EQ(file_titles(run.file()), step.after_delete);
    EXPECT_EQ(current_title(), "Charlie");
  }
}

// A resave whose record another program changed: refused, the log names the
// file, the list is read again and the grid's record follows its bytes.
// Where they stand once in the file (a record put before the puzzle's; the
// first of two byte copies removed while the second was loaded: copies are
// one record), the puzzle follows its record: no box, the list and the title
// show its new number, and Resave tried again writes there, without a
// question, and nowhere else. Where they stand twice, neither at the
// record's row (two byte copies, a record put before both), the grid leaves
// the record: the box names the command, the title says it is in the buffer,
// the rows are starred and the resaves go off.
enum class ResaveCase { kInsertedBefore, kCopyRemoved, kCopiesMoved };

void a_refused_resave(ResaveCase kind) {
  Started run({{"Alpha", ""}, {"Bravo", ""}, {"Alpha", ""}}, 2);
  if (kind != ResaveCase::kInsertedBefore) {
    std::string file = guitest::read_file(run.file());
    file.replace(PFILE_HEADER_SIZE + 2 * g_record_size, RECORD_DATA_SIZE, file.substr(PFILE_HEADER_SIZE, RECORD_DATA_SIZE));
    std::ofstream(run.file(), std::ios::binary | std::ios::trunc) << file;
  }
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(loaded("Alpha"));
  if (kind == ResaveCase::kCopyRemoved)
    remove_record(run.file(), 0);
  else
    insert_at_top(run.file(), "Other");
  const std::string changed = guitest::read_file(run.file());
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_OK};
  command(ID_RESAVE);
  boxes.answers.clear();
  EXPECT_TRUE(guitest::read_file(run.file()) == changed) << "the file was written";
  EXPECT_NE(log_contents().find(std::string("/puzzle/") + DEFAULT_PFILE_NAME +
                                " changed since its list was read: nothing written, the list is read again\n"),
            std::string::npos)
      << log_contents();
  const std::string title = g_main_frame->GetTitle().ToStdString();
  if (kind == ResaveCase::kCopiesMoved) {
    ASSERT_EQ(boxes.seen.size(), seen + 1);
    EXPECT_EQ(boxes.seen.back().caption, kReplaceCaption);
    EXPECT_EQ(boxes.seen.back().text, kRecordChanged);
    EXPECT_EQ(guitest::list_rows(),
              (std::vector<std::string>{"1  *Other", "2  *Alpha", "3  *Bravo", "4  *Alpha", "<new case 5>"}));
    EXPECT_NE(title.find(std::string(DEFAULT_PFILE_NAME) + " <in buffer>"), std::string::npos) << title;
    EXPECT_FALSE(menu_enabled(ID_RESAVE));
    EXPECT_FALSE(menu_enabled(ID_RESAVE_NOTES));
    EXPECT_FALSE(menu_enabled(ID_RESAVE_URL));
    return;
  }
  // The record's row now, and the rows before it, which nothing may write.
  const int row = kind == ResaveCase::kCopyRemoved ? 1 : 3;
  EXPECT_EQ(boxes.seen.size(), seen);
  EXPECT_NE(log_contents().find("Puzzle number reassigned"), std::string::npos) << log_contents();
  const std::vector<std::string> rows =
      kind == ResaveCase::kCopyRemoved
          ? std::vector<std::string>{"1   Bravo", "2  --> Alpha", "<new case 3>"}
          : std::vector<std::string>{"1   Other", "2   Alpha", "3   Bravo", "4  --> Alpha", "<new case 5>"};
  EXPECT_EQ(guitest::list_rows(), rows);
  EXPECT_NE(title.find(std::string(DEFAULT_PFILE_NAME) + " - puzzle " + std::to_string(row + 1)), std::string::npos)
      << title;
  EXPECT_TRUE(menu_enabled(ID_RESAVE));
  boxes.answers = {wxID_NO};
  command(ID_RESAVE);
  boxes.answers.clear();
  EXPECT_TRUE(pump_until([&] { return guitest::read_file(run.file()) != changed; }));
  EXPECT_EQ(boxes.seen.size(), seen) << "a question at the resave";
  const std::string after = guitest::read_file(run.file());
  const size_t before_it = static_cast<size_t>(row) * g_record_size;
  EXPECT_TRUE(after.compare(PFILE_HEADER_SIZE, before_it, changed, PFILE_HEADER_SIZE, before_it) == 0)
      << "a record before the puzzle's was written";
  EXPECT_EQ(file_titles(run.file()).size(), rows.size() - 1);
}

TEST(PuzzleFile, ARefusedResaveLogsTheFileReadsTheListAgainAndFollowsThePuzzleWhereItStandsAlone) {
  a_refused_resave(ResaveCase::kInsertedBefore);
}

TEST(PuzzleFile, ARefusedResaveAfterOneOfTwoByteCopiesWentFollowsTheCopyLeft) {
  a_refused_resave(ResaveCase::kCopyRemoved);
}

TEST(PuzzleFile, ARefusedResaveOfOneOfTwoCopiesNamesTheCommandAndLeavesTheRecord) {
  a_refused_resave(ResaveCase::kCopiesMoved);
}

// Two records of one id: "Charlie" carries the id of "Alpha" (another
// program's copy). With Charlie loaded, another program removes "Bravo":
// Delete Puzzle from File on the row that showed Bravo is refused before its
// question, and the current puzzle follows Charlie, not the first record of
// its id. Resave This Puzzle then writes over Charlie, without a question,
// and leaves Alpha as it was.
TEST(PuzzleFile, WithTwoRecordsOfOneIdAResaveAfterARefusedDeleteWritesTheLoadedRecord) {
  Started run({{"Alpha", ""}, {"Bravo", ""}, {"Charlie", ""}}, 2);
  std::string file = guitest::read_file(run.file());
  const size_t id_at = PFILE_HEADER_SIZE + 16;
  file.replace(id_at + 2 * g_record_size, 8, file.substr(id_at, 8));
  std::ofstream(run.file(), std::ios::binary | std::ios::trunc) << file;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(loaded("Charlie"));
  guitest::pick_list_row(1);

  std::string changed = file;
  changed.erase(PFILE_HEADER_SIZE + g_record_size, g_record_size);
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(changed.data()));
  h.count = 2;
  header_to_bytes(h, reinterpret_cast<uint8_t*>(changed.data()));
  std::ofstream(run.file(), std::ios::binary | std::ios::trunc) << changed;
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_CANCEL};
  command(ID_DELETE_PUZZLE);
  boxes.answers.clear();
  EXPECT_EQ(boxes.seen.size(), seen) << "a question before the refusal";
  EXPECT_TRUE(guitest::read_file(run.file()) == changed) << "the file was written";
  EXPECT_EQ(g_puzzle_index, 1);

  boxes.answers = {wxID_NO};
  command(ID_RESAVE);
  boxes.answers.clear();
  EXPECT_EQ(boxes.seen.size(), seen) << "a question at the resave";
  const std::string after = guitest::read_file(run.file());
  EXPECT_TRUE(after.compare(PFILE_HEADER_SIZE, g_record_size, changed, PFILE_HEADER_SIZE, g_record_size) == 0)
      << "Alpha was written";
  EXPECT_FALSE(after == changed) << "Charlie was not written";
  EXPECT_EQ(file_titles(run.file()), (std::vector<std::string>{"Alpha", "Charlie"}));
}

// A puzzle file of another version and a user's text file put at the name
// of the current file while the program runs (its list still shows the
// records it read): every command of the main window that would write into
// it says why it writes nothing before any question or dialog, and the file
// keeps every byte.
TEST(PuzzleFile, EveryCommandThatWouldWriteIntoAFileThatIsNoPuzzleFileRefusesBeforeItsDialogs) {
  Started run({{"One", ""}, {"Two", "http://example.org/two"}, {"Three", ""}}, 1);
  ASSERT_TRUE(run.start());
  auto& boxes = guitest::message_boxes();
  std::string other_version = guitest::read_file(run.file());
  {
    PfileHeader h{};
    header_from_bytes(h, reinterpret_cast<const uint8_t*>(other_version.data()));
    h.version = PFILE_VERSION + 1;
    header_to_bytes(h, reinterpret_cast<uint8_t*>(other_version.data()));
  }
  std::string notes;
  for (int i = 1; i <= 80; i++) notes += "Line " + std::to_string(i) + ": notes about the puzzles of the week.\n";
  struct File {
    const char* what;
    std::string bytes;
  } files[] = {{"a puzzle file of another version", other_version}, {"a text file", notes}};
  struct Command {
    int id;
    const char* dialog;  // its own dialog, or null
  } commands[] = {{ID_RESAVE, nullptr},
                  {ID_RESAVE_NOTES, kResaveNotes},
                  {ID_RESAVE_URL, kResaveUrl},
                  {ID_SAVE_TO_SELECTED, kSaveToSelected},
                  {ID_SAVE_AS_NEW, kSaveAsNew},
                  {ID_SAVE_BEFORE, kInsertBefore},
                  {ID_SAVE_AFTER, kInsertAfter},
                  {ID_SAVE_LOGIC_PATTERN, kSavePattern},
                  {ID_SAVE_PATTERN_PLAIN, kSavePattern},
                  {ID_DELETE_PUZZLE, nullptr}};
  const std::string refused = std::string("/puzzle/") + DEFAULT_PFILE_NAME + " is no puzzle file: nothing written\n";
  for (const File& file : files) {
    std::ofstream(run.file(), std::ios::binary | std::ios::trunc) << file.bytes;
    for (const Command& c : commands) {
      SCOPED_TRACE(::testing::Message() << file.what << ", command " << c.id);
      guitest::pick_list_row(1);
      const size_t seen = boxes.seen.size(), lines = guitest::log_count(refused);
      {
        // A question, which must not come, is cancelled.
        boxes.answers = {wxID_CANCEL};
        std::optional<TextDialogDriver> dialog;
        if (c.dialog != nullptr) dialog.emplace(c.dialog, std::string("Typed"));
        command(c.id);
        EXPECT_FALSE(dialog && dialog->seen()) << "a dialog before the refusal";
        boxes.answers.clear();
      }
      EXPECT_EQ(boxes.seen.size(), seen) << "a question before the refusal";
      EXPECT_EQ(guitest::log_count(refused), lines + 1) << log_contents();
      EXPECT_TRUE(guitest::read_file(run.file()) == file.bytes) << "the file was written";
    }
  }
}

// The question of Alt-D, shown for real: its window is as wide as its
// caption needs in a title bar, though its text is short ("Delete ?"), from
// the moment the X server maps it.
TEST(PuzzleFile, TheDeleteQuestionIsAsWideAsItsCaption) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}}, 0);
  ASSERT_TRUE(run.start());
  guitest::pick_list_row(1);

  // Its width at the map and once GTK has settled it; then Escape cancels it.
  guitest::MapWidths maps(kDeleteCaption);
  guitest::BoxLook look;
  guitest::BoxDriver cancel(kDeleteCaption, WXK_ESCAPE, &look);
  guitest::CommandArrivals arrivals;
  ASSERT_TRUE(guitest::press_accelerator(arrivals, 'D', wxMOD_ALT));
  ASSERT_TRUE(pump_until(
      [&] { return cancel.presses() >= 1 && guitest::mapped_toplevel_titled(kDeleteCaption) == nullptr; }));
  ASSERT_TRUE(look.taken);
  ASSERT_FALSE(guitest::message_boxes().seen.empty());
  EXPECT_EQ(guitest::message_boxes().seen.back().text, kDeleteOther);
  // Cancelled: nothing deleted.
  EXPECT_EQ(file_count(), 3);

  // The caption in a bold face of the desktop's font, and beside it an icon
  // and three buttons as wide as the bar is high.
  int caption = 0, caption_height = 0;
  PangoLayout* layout = gtk_widget_create_pango_layout(g_main_frame->m_widget, kDeleteCaption);
  PangoAttrList* bold = pango_attr_list_new();
  pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_layout_set_attributes(layout, bold);
  pango_layout_get_pixel_size(layout, &caption, &caption_height);
  pango_attr_list_unref(bold);
  g_object_unref(layout);
  EXPECT_GT(caption, 0);
  EXPECT_GE(caption_width(kDeleteCaption), caption + 4 * caption_height);
  EXPECT_GE(look.window.width, caption_width(kDeleteCaption));
  // Mapped once, at that width: the box never shows narrower first.
  EXPECT_EQ(maps.widths(), std::vector<int>{look.window.width});
}

TEST(PuzzleFile, ResavesCheckTheRecordAndAResaveLeavesNothingToAskAtTheClose) {
  Started run({{"One", ""}, {"Two", ""}}, 1);
  ASSERT_TRUE(run.start());

  // A change, then "Resave This Puzzle": the close box closes without a
  // question.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    push_undo(1, 1);
    const int c = 8 * 81 + 8 * 9 + 0;
    g_cube[c] = g_cube[c] == CUBE_ELIMINATED ? CUBE_OPEN : CUBE_ELIMINATED;
  }
  ASSERT_TRUE(unsaved_changes());
  command(ID_RESAVE);
  EXPECT_FALSE(unsaved_changes());
  EXPECT_EQ(guitest::list_rows()[1], "2  --> Two");

  // The web address: proposed, cut to 99 characters, stored with the puzzle.
  {
    TextDialogDriver driver(kResaveUrl, "http://example.org/" + std::string(100, 'u'));
    command(ID_RESAVE_URL);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.proposed, "");
  }
  EXPECT_EQ(guitest::list_rows()[1], "2  --> Two &&");
  EXPECT_EQ(std::strlen(g_puzzle_url), 99u);

  // The notes: the title proposed and replaced.
  {
    TextDialogDriver driver(kResaveNotes, std::string("Two, with notes"));
    command(ID_RESAVE_NOTES);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.proposed, "Two");
  }
  EXPECT_EQ(guitest::list_rows()[1], "2  --> Two, with notes &&");

  // Another program changed the record: refused under the command's
  // caption, and the resaves disabled.
  change_record_id(run.file(), 1);
  guitest::message_boxes().answers.push_back(wxID_OK);
  command(ID_RESAVE);
  ASSERT_FALSE(guitest::message_boxes().seen.empty());
  EXPECT_EQ(guitest::message_boxes().seen.back().caption, kReplaceCaption);
  EXPECT_EQ(guitest::message_boxes().seen.back().text, kRecordChanged);
  EXPECT_FALSE(menu_enabled(ID_RESAVE));
  EXPECT_FALSE(menu_enabled(ID_RESAVE_URL));

  // The record loaded again, then its file gone: the other message, under
  // the command's caption, and the file named in the log.
  guitest::pick_list_row(1);
  command(ID_LOAD_PUZZLE);
  ASSERT_TRUE(loaded("Two, with notes"));
  ASSERT_TRUE(pump_until([] { return menu_enabled(ID_RESAVE_NOTES); }));
  std::filesystem::remove(run.file());
  guitest::message_boxes().answers.push_back(wxID_OK);
  command(ID_RESAVE_NOTES);
  EXPECT_EQ(guitest::message_boxes().seen.back().text, kFileGone);
  EXPECT_EQ(guitest::message_boxes().seen.back().caption, kResaveNotes);
  EXPECT_NE(log_contents().find(std::string("/puzzle/") + DEFAULT_PFILE_NAME + " cannot be read (puzzle 2 not resaved): nothing written"),
            std::string::npos)
      << log_contents();
  EXPECT_FALSE(menu_enabled(ID_RESAVE_NOTES));

  // Closing asks nothing after the resave (no change since).
  const size_t boxes = guitest::message_boxes().seen.size();
  g_main_frame->Close();
  EXPECT_TRUE(pump_until([&] { return run.app->frame_gone(); }));
  EXPECT_EQ(guitest::message_boxes().seen.size(), boxes);
}

// The values of the grid, one digit a cell ('0' empty); "" while the engine
// is busy.
std::string values_now() {
  EnginePark query(EnginePark::kQuery);
  if (!query) return "";
  std::string digits(81, '0');
  for (int cell = 0; cell < 81; cell++)
    for (int d = 0; d < 9; d++)
      if ((g_cube[cell * 9 + d] & CUBE_STATE_MASK) == CUBE_VALUE) digits[cell] = static_cast<char>('1' + d);
  return digits;
}

// The engine idle, nothing left for it, and the grid's values as wanted.
bool grid_settles(const std::function<bool(const std::string&)>& wanted) {
  return pump_until(
      [&] {
        const std::string v = values_now();
        return !v.empty() && g_request == 0 && g_command == 0 && g_stop != 0 && wanted(v);
      },
      30000);
}

// How many pastes of a puzzle the log tells of.
size_t pastes_logged() { return guitest::log_count("Paste Puzzle\n"); }

// The test puzzle pasted over the grid through the clipboard; returns once
// the engine shows it.
void paste_test_puzzle() {
  auto& boxes = guitest::message_boxes();
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(guitest::kTestPuzzle));
  wxTheClipboard->Close();
  const size_t pastes = pastes_logged();
  boxes.answers = {wxID_OK};
  command(ID_PASTE_GRID);
  boxes.answers.clear();
  // The engine took this paste (the grid may hold the same puzzle already,
  // saved into the record by an earlier step), and its rebuild is done: a
  // command after it sees the pasted grid as another puzzle and is not
  // refused as busy on a loaded machine.
  ASSERT_TRUE(pump_until([pastes] { return pastes_logged() > pastes; }));
  ASSERT_TRUE(grid_settles([](const std::string& v) { return v == guitest::kTestPuzzle; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
}

// A pasted puzzle, or one from the maker, in the grid under the loaded
// record's number and id: "Resave This Puzzle" asks before the record becomes
// that puzzle. No writes nothing and logs nothing; Yes writes it, and the
// next resave of it asks nothing.
TEST(PuzzleFile, ResaveAsksBeforeAPastedOrMadePuzzleReplacesTheLoadedRecord) {
  Started run({{"One", ""}, {"Two", ""}}, 1);
  ASSERT_TRUE(run.start());
  auto& boxes = guitest::message_boxes();
  const auto paste = [&](const std::string& loaded) {
    ASSERT_NE(loaded, guitest::kTestPuzzle);
    paste_test_puzzle();
  };
  const auto make = [&](const std::string& loaded) {
    g_maker_options = 0;  // the first rated puzzle reaches the target
    guitest::send_button_click(ID_NEW_PUZZLE);
    ASSERT_TRUE(grid_settles([&](const std::string& v) { return v != loaded; }));
  };
  struct Source {
    const char* what;
    std::function<void(const std::string&)> replace;
  } sources[] = {{"paste", paste}, {"maker", make}};

  for (const Source& source : sources) {
    SCOPED_TRACE(source.what);
    const std::string loaded = values_now();
    ASSERT_EQ(loaded.size(), 81u);
    source.replace(loaded);
    if (HasFatalFailure()) return;
    const std::string file = guitest::read_file(run.file());
    const std::string log = log_contents();
    const size_t seen = boxes.seen.size();

    boxes.answers = {wxID_NO};
    command(ID_RESAVE);
    ASSERT_EQ(boxes.seen.size(), seen + 1);
    const MessageBoxCall& asked = boxes.seen.back();
    EXPECT_EQ(asked.caption, kReplaceCaption);
    EXPECT_NE(asked.text.find("puzzle 2, \"Two\""), std::string::npos) << asked.text;
    EXPECT_EQ(asked.style & (wxYES_NO | wxOK), wxYES_NO);
    EXPECT_TRUE(guitest::read_file(run.file()) == file) << "No wrote the file";
    EXPECT_EQ(log_contents(), log);

    boxes.answers = {wxID_YES};
    command(ID_RESAVE);
    EXPECT_EQ(boxes.seen.size(), seen + 2);
    EXPECT_FALSE(guitest::read_file(run.file()) == file) << "Yes did not write the file";
    EXPECT_GT(log_contents().size(), log.size());
    command(ID_RESAVE);
    EXPECT_EQ(boxes.seen.size(), seen + 2);
    EXPECT_EQ(guitest::list_rows()[1], "2  --> Two");
    boxes.answers.clear();
  }

  // A load makes the grid its record again: a paste, then the load of the
  // record, and the resave asks nothing.
  const std::string loaded = values_now();
  paste(loaded);
  guitest::pick_list_row(1);
  command(ID_LOAD_PUZZLE);
  ASSERT_TRUE(grid_settles([&](const std::string& v) { return v == loaded; }));
  const size_t seen = boxes.seen.size();
  command(ID_RESAVE);
  EXPECT_EQ(boxes.seen.size(), seen);
}

// The grid made another puzzle than its record, besides a paste: a
// transpose, Clear and Edit New Puzzle kept with Enter. Each returns once the
// engine has taken the change and stands idle.
void transpose_grid() {
  command(ID_TRANSPOSE);
  ASSERT_TRUE(pump_until([] { return g_command == 0; }) && guitest::wait_engine_idle());
}
void clear_and_edit() {
  command(ID_CLEAR_AND_EDIT);
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on != 0; }));
  command(ID_EDITOR_SAVE);
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 0 && g_command == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
}

// Every command that writes the grid into a record of the file asks the
// replace question first while the grid is another puzzle than that record,
// and No writes nothing and shows none of the command's own dialogs: the
// resaves (Ctrl-S, Resave and Edit Notes, Ctrl-U) after a paste, a transpose
// or Clear and Edit, and Save Puzzle to Selected then, or on another
// puzzle's row. Yes lets the command go on with its dialog, after which the
// record is the grid's own puzzle: the next resave asks nothing.
TEST(PuzzleFile, EveryCommandThatWritesTheGridIntoARecordAsksWhileTheGridIsAnotherPuzzle) {
  Started run({{"One", ""}, {"Two", "http://example.org/two"}, {"Three", ""}}, 1);
  ASSERT_TRUE(run.start());
  auto& boxes = guitest::message_boxes();
  struct Source {
    const char* what;
    std::function<void()> make;
    int row;  // the record asked about
    const char* title;
  } sources[] = {{"a paste", paste_test_puzzle, 1, "Two"},
                 {"a transpose", transpose_grid, 1, "Two"},
                 {"Clear and Edit", clear_and_edit, 1, "Two"},
                 {"another row selected", [] { guitest::pick_list_row(0); }, 0, "One"}};
  struct Command {
    int id;
    const char* caption;  // of the question
    const char* dialog;   // the command's own dialog, or null
  } commands[] = {{ID_RESAVE, kReplaceCaption, nullptr},
                  {ID_RESAVE_NOTES, kResaveNotes, kResaveNotes},
                  {ID_RESAVE_URL, kResaveUrl, kResaveUrl},
                  {ID_SAVE_TO_SELECTED, kSaveToSelected, kSaveToSelected}};
  const auto load_two = [] {
    guitest::pick_list_row(1);
    command(ID_LOAD_PUZZLE);
    ASSERT_TRUE(pump_until([] { return g_reload == 0 && g_puzzle_index == 1 && g_just_loaded == 0; }));
    ASSERT_TRUE(guitest::wait_engine_idle());
  };
  for (const Source& source : sources) {
    for (const Command& c : commands) {
      // A resave's record is the grid's: another row selected changes it not.
      if (source.row != 1 && c.id != ID_SAVE_TO_SELECTED) continue;
      SCOPED_TRACE(::testing::Message() << source.what << ", command " << c.id);
      load_two();
      if (HasFatalFailure()) return;
      source.make();
      if (HasFatalFailure()) return;
      const std::string file = guitest::read_file(run.file());
      const size_t seen = boxes.seen.size();
      boxes.answers = {wxID_NO};
      std::optional<TextDialogDriver> dialog;
      if (c.dialog != nullptr) dialog.emplace(c.dialog, std::string("Typed"));
      command(c.id);
      boxes.answers.clear();
      ASSERT_EQ(boxes.seen.size(), seen + 1);
      const MessageBoxCall& asked = boxes.seen.back();
      EXPECT_EQ(asked.caption, c.caption);
      const std::string named = "puzzle " + std::to_string(source.row + 1) + ", \"" + source.title + "\"";
      EXPECT_NE(asked.text.find(named), std::string::npos) << asked.text;
      EXPECT_EQ(asked.style & (wxYES_NO | wxOK), wxYES_NO);
      EXPECT_FALSE(dialog && dialog->seen()) << "the command's dialog came after No";
      EXPECT_TRUE(guitest::read_file(run.file()) == file) << "No wrote the file";
    }
  }

  // Yes: the command's dialog, the write, and the record is the grid's.
  for (const Command& c : commands) {
    if (c.dialog == nullptr) continue;
    SCOPED_TRACE(::testing::Message() << "Yes, command " << c.id);
    load_two();
    if (HasFatalFailure()) return;
    paste_test_puzzle();
    if (HasFatalFailure()) return;
    const std::string file = guitest::read_file(run.file());
    boxes.answers = {wxID_YES};
    {
      TextDialogDriver dialog(c.dialog, std::string(c.id == ID_RESAVE_URL ? "http://example.org/2" : "Pasted"));
      command(c.id);
      EXPECT_TRUE(dialog.seen());
    }
    boxes.answers.clear();
    EXPECT_FALSE(guitest::read_file(run.file()) == file) << "Yes wrote nothing\n" << log_contents();
    EXPECT_EQ(g_puzzle_index, 1);
    const size_t seen = boxes.seen.size();
    const std::string written = guitest::read_file(run.file());
    command(ID_RESAVE);
    EXPECT_EQ(boxes.seen.size(), seen);
    EXPECT_FALSE(guitest::read_file(run.file()) == written) << "the resave wrote nothing";
  }
}

// Yes to the question of "Resave This Puzzle" writes nothing when, by the
// time it is given, the grid no longer stands for the record asked about
// (another record was loaded, or the record left the file); the log says so
// in its error colour.
TEST(PuzzleFile, AResaveWhoseRecordChangedWhileItsQuestionWasOpenWritesNothingAndLogsWhy) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}}, 2);
  ASSERT_TRUE(run.start());
  auto& boxes = guitest::message_boxes();
  struct Case {
    const char* name;
    std::vector<int> answers;  // the question's, then those of the boxes the change opens
    std::function<void()> meanwhile;
    const char* line;
  } cases[] = {
      {"another puzzle loaded",
       {wxID_YES},
       [] {
         guitest::pick_list_row(0);
         command(ID_LOAD_PUZZLE);
       },
       "Nothing written: puzzle 3 is no longer the grid's record (the grid is puzzle 1 now).\n"},
      {"the record deleted",
       {wxID_YES, wxID_OK},
       [] {
         guitest::pick_list_row(2);
         command(ID_DELETE_PUZZLE);
       },
       "Nothing written: puzzle 3 is no longer the grid's record (the grid is no puzzle of the current file now).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (g_puzzle_index != 2) {
      guitest::pick_list_row(2);
      command(ID_LOAD_PUZZLE);
      ASSERT_TRUE(guitest::wait_engine_idle());
      ASSERT_EQ(g_puzzle_index, 2);
    }
    paste_test_puzzle();
    if (HasFatalFailure()) return;
    ASSERT_EQ(g_puzzle_index, -1);

    std::string file;
    bool changed = false;
    boxes.answers.assign(c.answers.begin(), c.answers.end());
    boxes.while_shown = [&](const MessageBoxCall& call) {
      if (call.caption != kReplaceCaption || changed) return;
      changed = true;
      c.meanwhile();
      ASSERT_TRUE(guitest::wait_engine_idle());
      file = guitest::read_file(run.file());
    };
    const size_t seen = boxes.seen.size();
    command(ID_RESAVE);
    boxes.while_shown = nullptr;
    EXPECT_TRUE(changed);
    EXPECT_TRUE(boxes.answers.empty());
    boxes.answers.clear();
    ASSERT_GE(boxes.seen.size(), seen + 1);
    EXPECT_EQ(boxes.seen[seen].caption, kReplaceCaption);
    // No box after the answer: the log tells why.
    EXPECT_EQ(boxes.seen.size(), seen + c.answers.size());
    EXPECT_TRUE(guitest::read_file(run.file()) == file) << "the file was written";
    const wxString log = g_main_panel->log_ctrl->GetValue();
    const size_t at = log.rfind(c.line);
    EXPECT_NE(at, wxString::npos) << log_contents();
    wxTextAttr style;
    if (at != wxString::npos) {
      ASSERT_TRUE(g_main_panel->log_ctrl->GetStyle(static_cast<long>(at) + 1, style));
      EXPECT_EQ(style.GetTextColour(), log_kind_colour(3));
      EXPECT_NE(log_kind_colour(3), log_kind_colour(0));
    }
  }
}

// One step of the wheel over the display panel beside the board with Shift
// held: down (forward) or up.
bool shift_wheel(bool forward) {
  const wxPoint p = guitest::candidate_point(4, 0, 0);
  return guitest::shift_wheel_at(guitest::panel_to_screen(wxPoint(p.x - g_cell_pitch, p.y)), forward);
}

// A pasted grid stands in for the record it replaced: the previous and the
// next puzzle, by the toolbar's arrows with Shift and by Shift and the wheel,
// step from that record, wrapping at the ends of the file as from a loaded
// puzzle.
TEST(PuzzleList, AfterAPasteThePreviousAndNextPuzzleStepFromTheRecordThePasteReplaced) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}, {"Four", ""}, {"Five", ""}}, 2);
  ASSERT_TRUE(run.start());
  struct Step {
    const char* way;
    int from;  // the record pasted over
    bool forward;
    int want;
    const char* title;
  } steps[] = {
      {"arrow", 2, true, 3, "Four"},  {"arrow", 2, false, 1, "Two"}, {"wheel", 2, true, 3, "Four"},
      {"wheel", 2, false, 1, "Two"},  {"arrow", 4, true, 0, "One"},  {"wheel", 0, false, 4, "Five"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.way << " from " << s.from + 1 << (s.forward ? " forward" : " back"));
    if (g_puzzle_index != s.from) {
      guitest::pick_list_row(s.from);
      command(ID_LOAD_PUZZLE);
      ASSERT_TRUE(guitest::wait_engine_idle());
      ASSERT_EQ(g_puzzle_index, s.from);
    }
    paste_test_puzzle();
    if (HasFatalFailure()) return;
    ASSERT_EQ(g_puzzle_index, -1);
    // The list says the grid is no record of the file.
    EXPECT_TRUE(pump_until([&] {
      const std::vector<std::string> rows = guitest::list_rows();
      return rows.size() > static_cast<size_t>(s.from) && rows[s.from].rfind(std::to_string(s.from + 1) + "  *", 0) == 0;
    }));

    if (std::string(s.way) == "arrow") {
      guitest::CommandArrivals arrivals;
      const int button = s.forward ? TB_NEXT_PATH : TB_PREV_PATH;
      ASSERT_TRUE(guitest::click_toolbar_button(arrivals, g_toolbar_buttons[button]->GetId(), wxMOD_SHIFT));
    } else {
      ASSERT_TRUE(shift_wheel(s.forward));
    }
    EXPECT_TRUE(pump_until([&] { return g_reload == 0 && g_puzzle_index == s.want && current_title() == s.title; }))
        << "index " << g_puzzle_index << ", " << current_title();
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_EQ(g_puzzle_sel, s.want);
    EXPECT_EQ(guitest::list_rows()[s.want], std::to_string(s.want + 1) + "  --> " + s.title);
  }
}

// ---- Undo and Redo over a grid entered by hand ---------------------------------------------

std::string main_title() { return g_main_frame->GetTitle().utf8_string(); }

bool title_ends(const std::string& end) {
  const std::string t = main_title();
  return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
}

// Clear and Edit New Puzzle by the user's hand: the Edit menu's item, the
// digit keys 5 and 7 (each opens its digit in every cell), Enter.
void clear_and_edit_by_hand(guitest::CommandArrivals& arrivals) {
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_EDIT, ID_CLEAR_AND_EDIT));
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 1; }));
  for (int digit : {5, 7}) {
    ASSERT_TRUE(guitest::type_into(g_main_frame, '0' + digit));
    ASSERT_TRUE(pump_until([digit] {
      EnginePark query(EnginePark::kQuery);
      if (!query) return false;
      for (int cell = 0; cell < 81; cell++)
        if (g_cube[cell * 9 + digit - 1] != CUBE_OPEN) return false;
      return true;
    }));
  }
  ASSERT_TRUE(guitest::type_into(g_main_frame, WXK_RETURN));
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
}

// A key of the main window (Ctrl-Z, Shift-Ctrl-Z, Ctrl-S) pressed; returns
// once the engine has taken what it asked for. A message box it shows is
// answered with answer and counted.
size_t press_and_count_boxes(guitest::CommandArrivals& arrivals, int key, int modifiers, int answer = wxID_NO) {
  auto& boxes = guitest::message_boxes();
  const size_t seen = boxes.seen.size();
  boxes.answers = {answer};
  EXPECT_TRUE(guitest::press_accelerator(arrivals, key, modifiers));
  EXPECT_TRUE(pump_until([] { return g_request == 0 && g_command == 0; }));
  EXPECT_TRUE(guitest::wait_engine_idle());
  boxes.answers.clear();
  return boxes.seen.size() - seen;
}

// Undo after Clear and Edit New Puzzle brings back the loaded puzzle and
// with it its record: the title names the puzzle again, the list marks it,
// Ctrl-S rewrites it without a question and the Puzzle File Explorer opens.
// Redo brings back the grid entered by hand, which is no record of the file:
// in the buffer, and Ctrl-S asks before it goes over the record. All by the
// user's input: the menu item, the keys.
TEST(PuzzleFile, UndoAfterClearAndEditBringsBackTheLoadedPuzzlesRecordAndRedoTakesItOutAgain) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}}, 1);
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  auto& boxes = guitest::message_boxes();
  const std::string loaded = values_now();
  const std::string in_file = std::string(DEFAULT_PFILE_NAME) + " - puzzle 2";
  const std::string in_buffer = std::string(DEFAULT_PFILE_NAME) + " <in buffer>";
  ASSERT_TRUE(title_ends(in_file)) << main_title();
  // The solution count of the loaded puzzle, which the status shows and the
  // singles and the solver go by; the grid entered by hand has none.
  auto solutions = [] {
    EnginePark query(EnginePark::kQuery);
    return query ? static_cast<int>(g_solution_count) : -1;
  };
  const int count = solutions();
  ASSERT_EQ(count, 1);

  clear_and_edit_by_hand(arrivals);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(pump_until([&] { return title_ends(in_buffer); })) << main_title();

  struct Step {
    const char* what;
    int modifiers;  // with Ctrl and Z
    bool record;    // the grid is its record's puzzle afterwards
  } steps[] = {{"Undo", 0, true}, {"Redo", wxMOD_SHIFT, false}, {"Undo again", 0, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(press_and_count_boxes(arrivals, 'Z', wxMOD_CONTROL | step.modifiers), 0u);
    ASSERT_TRUE(grid_settles([&](const std::string& v) { return (v == loaded) == step.record; }));
    EXPECT_TRUE(pump_until([&] { return title_ends(step.record ? in_file : in_buffer); })) << main_title();
    EXPECT_EQ(guitest::list_rows()[1], step.record ? "2  --> Two" : "2  *Two");
    EXPECT_EQ(solutions(), step.record ? count : 0);
    // Ctrl-S: the record's own puzzle is rewritten without a question;
    // another puzzle is asked about, and No writes nothing.
    const std::string file = guitest::read_file(run.file());
    const size_t asked = press_and_count_boxes(arrivals, 'S', wxMOD_CONTROL);
    EXPECT_EQ(asked, step.record ? 0u : 1u);
    if (!step.record) {
      EXPECT_EQ(boxes.seen.back().caption, kReplaceCaption);
      EXPECT_TRUE(guitest::read_file(run.file()) == file) << "the record was written";
    }
  }

  // The explorer opens over the record's puzzle, without a box; its
  // Exit and Restore gives the puzzle back in its record.
  const size_t seen = boxes.seen.size();
  boxes.answers = {wxID_OK};
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_VOREL, ID_OPEN_EXPLORER));
  EXPECT_TRUE(pump_until([] { return explorer_live() && g_explorer_ready == 1; }));
  boxes.answers.clear();
  EXPECT_EQ(boxes.seen.size(), seen);
  ASSERT_TRUE(explorer_live());
  ASSERT_TRUE(guitest::click_middle(g_restore_button));
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_TRUE(pump_until([&] { return title_ends(in_file); })) << main_title();
  EXPECT_EQ(values_now(), loaded);
}

// ---- The closed box -------------------------------------------------------------------------

// The closed box shows text, and so does the list for its selected row.
void expect_box(const std::string& step, const std::string& text) {
  EXPECT_EQ(g_puzzle_combo->GetValue().ToStdString(wxConvISO8859_1), text) << step;
  const int sel = g_puzzle_combo->GetSelection();
  const std::vector<std::string> rows = guitest::list_rows();
  ASSERT_TRUE(sel >= 0 && sel < static_cast<int>(rows.size())) << step;
  EXPECT_EQ(rows[static_cast<size_t>(sel)], text) << step;
}

// After each command that changes rows, given by the user's keys and
// clicks, the closed box shows the selected row as the list shows it now,
// not as the command found it: the rows starred by a delete of the loaded
// puzzle, the mark moved by a load, the selection following its record
// after another program's insert and a refused load, a saved pattern, and
// the mark that Clear and Edit, Undo and Redo take away and bring back.
TEST(PuzzleList, TheClosedBoxShowsTheSelectedRowAsItReadsAfterEachCommand) {
  Started run({{"Alpha", ""}, {"Bravo", ""}, {"Charlie", ""}, {"Delta", ""}, {"Echo", ""}, {"Foxtrot", ""}}, 0);
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  expect_box("start", "1  --> Alpha");

  {
    guitest::BoxDriver ok(kDeleteCaption, WXK_RETURN);
    ASSERT_TRUE(guitest::press_accelerator(arrivals, 'D', wxMOD_ALT));
    ASSERT_TRUE(pump_until([] { return file_count() == 5; }));
  }
  ASSERT_TRUE(guitest::wait_engine_idle());
  expect_box("Alt-D", "1  *Bravo");

  drop_down();
  click_drop_down_row(4);
  ASSERT_TRUE(pump_until([] { return !popup_shown() && g_puzzle_sel == 4; }));
  ASSERT_TRUE(guitest::press_accelerator(arrivals, 'O', wxMOD_CONTROL));
  ASSERT_TRUE(loaded("Foxtrot"));
  expect_box("row 5 and Ctrl-O", "5  --> Foxtrot");

  drop_down();
  click_drop_down_row(1);
  ASSERT_TRUE(pump_until([] { return !popup_shown() && g_puzzle_sel == 1; }));
  guitest::insert_record_at_top(run.file(), "Other");
  ASSERT_TRUE(guitest::press_accelerator(arrivals, 'O', wxMOD_CONTROL));
  ASSERT_TRUE(pump_until([] { return g_puzzle_sel == 2; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  expect_box("a refused Ctrl-O", "3   Charlie");

  {
    TextDialogDriver driver(kSavePattern, std::string("Pat"));
    command(ID_SAVE_LOGIC_PATTERN);
    ASSERT_TRUE(driver.seen());
  }
  ASSERT_TRUE(guitest::wait_engine_idle());
  expect_box("Save Logic as Pattern", "7   Pat (S)");

  clear_and_edit_by_hand(arrivals);
  if (HasFatalFailure()) return;
  expect_box("Clear and Edit", "7  *Pat (S)");
  EXPECT_EQ(press_and_count_boxes(arrivals, 'Z', wxMOD_CONTROL), 0u);
  expect_box("Undo", "6  --> Foxtrot");
  EXPECT_EQ(press_and_count_boxes(arrivals, 'Z', wxMOD_CONTROL | wxMOD_SHIFT), 0u);
  expect_box("Redo", "7  *Pat (S)");
}

// One step of the wheel at the screen point, down (forward) or up, with
// Shift held or not; true once the program has the wheel event.
bool wheel_at(const wxPoint& screen, bool forward, bool shift) {
  if (shift) return guitest::shift_wheel_at(screen, forward);
  guitest::InputArrivals input;
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  guitest::sync_input();
  const bool sent = std::system(forward ? "xdotool click 5" : "xdotool click 4") == 0;
  return sent && pump_until([&] { return input.wheels > 0; });
}

// While the drop-down is open the wheel scrolls its rows, with Shift too,
// and loads nothing: the puzzle stays loaded, the file keeps every byte and
// the list keeps its selection. Closed, Shift and the wheel over the list
// still load the next puzzle.
TEST(PuzzleList, TheWheelOverTheOpenDropDownScrollsItAndLoadsNothing) {
  std::vector<Puzzle> puzzles;
  for (int i = 1; i <= 40; i++) puzzles.push_back({"Puzzle " + std::to_string(i), ""});
  Started run(puzzles, 8);
  ASSERT_TRUE(run.start());
  const std::string file = guitest::read_file(run.file());
  drop_down();
  RowList* rows = g_puzzle_combo->drop_down();
  const wxRect r = rows->GetScreenRect();
  const wxPoint over(r.x + r.width / 2, r.y + r.height / 2);
  struct Step {
    bool shift, forward;
  } steps[] = {{false, true}, {true, true}, {true, false}, {false, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "shift " << step.shift << " forward " << step.forward);
    const int top = rows->GetTopItem();
    ASSERT_TRUE(wheel_at(over, step.forward, step.shift));
    EXPECT_TRUE(pump_until([&] { return step.forward ? rows->GetTopItem() > top : rows->GetTopItem() < top; }))
        << "the first row shown stayed " << top;
    EXPECT_TRUE(popup_shown());
    ASSERT_TRUE(guitest::wait_engine_idle());
    EXPECT_EQ(g_reload, 0);
    EXPECT_EQ(index_now_of_list(), 8);
    EXPECT_EQ(current_title(), "Puzzle 9");
  }
  EXPECT_TRUE(guitest::read_file(run.file()) == file) << "the file was written";
  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(pump_until([] { return !popup_shown(); }));
  EXPECT_EQ(g_puzzle_sel, 8);
  expect_box("closed", "9  --> Puzzle 9");

  const wxRect box = g_puzzle_combo->GetScreenRect();
  ASSERT_TRUE(guitest::shift_wheel_at(wxPoint(box.x + box.width / 2, box.y + box.height / 2), true));
  ASSERT_TRUE(loaded("Puzzle 10"));
}

// Opened on the last puzzle of a long file, the drop-down shows rows down to
// its last (the new-case row) and no empty space below it.
TEST(PuzzleList, TheDropDownOpenedNearTheEndShowsNoSpaceBelowTheLastRow) {
  std::vector<Puzzle> puzzles;
  for (int i = 1; i <= 40; i++) puzzles.push_back({"Puzzle " + std::to_string(i), ""});
  Started run(puzzles, 39);
  ASSERT_TRUE(run.start());
  drop_down();
  RowList* rows = g_puzzle_combo->drop_down();
  const int count = static_cast<int>(rows->GetCount());
  ASSERT_EQ(count, 41);
  const int top = rows->GetTopItem();
  EXPECT_GT(top, 0);
  EXPECT_GE((count - top) * rows->row_height(), rows->GetClientSize().y) << "the first row shown is " << top;
  EXPECT_EQ(rows->GetSelection(), 39);
  wxUIActionSimulator sim;
  sim.Char(WXK_ESCAPE);
  ASSERT_TRUE(pump_until([] { return !popup_shown(); }));
}

// ---- A pattern worked on --------------------------------------------------------------------

// The cube with the engine parked; empty when the park was refused.
std::vector<uint8_t> cube_now() {
  EnginePark query(EnginePark::kQuery);
  return query ? std::vector<uint8_t>(g_cube, g_cube + NCANDS) : std::vector<uint8_t>();
}

// The grid's candidates and values as a record of the file holds them.
std::vector<uint8_t> record_cube(const std::string& path, int row) {
  const std::string b = guitest::read_file(path);
  const size_t at = PFILE_HEADER_SIZE + static_cast<size_t>(row) * g_record_size + REC_CUBE;
  std::vector<uint8_t> cube;
  for (size_t c = 0; c < NCANDS && at + c < b.size(); c++) cube.push_back(b[at + c] & CUBE_STATE_MASK);
  return cube;
}

std::vector<uint8_t> states(std::vector<uint8_t> cube) {
  for (uint8_t& b : cube) b &= CUBE_STATE_MASK;
  return cube;
}

// Quick Edit by the user's hand: the Edit menu's item, a click of the left
// button on the candidate (which takes it out or puts it back), held until
// the editor has switched the candidate or, quick, pressed and released at
// once, then Enter; returns once the engine has rebuilt its model after the
// edit.
void quick_edit_click(guitest::CommandArrivals& arrivals, int row, int col, int digit, bool quick) {
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_EDIT, ID_QUICK_EDIT));
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 1; }));
  const uint8_t before = cube_now().at(cand_index(row, col, digit));
  wxUIActionSimulator sim;
  sim.MouseMove(guitest::panel_to_screen(guitest::candidate_point(row, col, digit)));
  guitest::sync_input();
  const auto switched = [&] {
    const std::vector<uint8_t> cube = cube_now();
    return !cube.empty() && cube[cand_index(row, col, digit)] != before;
  };
  if (quick) {
    ASSERT_EQ(std::system("xdotool click 1"), 0);
    ASSERT_TRUE(pump_until(switched));
  } else {
    sim.MouseDown();
    guitest::sync_input();
    const bool done = pump_until(switched);
    sim.MouseUp();
    guitest::sync_input();
    ASSERT_TRUE(done);
  }
  ASSERT_TRUE(guitest::type_into(g_main_frame, WXK_RETURN));
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
}

// A pattern saved with Save Logic as Pattern from a row truth (no givens,
// one candidate in each of its cells) and loaded; one candidate taken out in
// Quick Edit, Enter: the pattern worked on, still puzzle 5 by the title and
// the list's mark, and Ctrl-S writes the grid into puzzle 5 without a
// question. A candidate the pattern lacks put in: another puzzle by the
// title, the mark and the question alike, and No writes nothing.
TEST(PuzzleFile, APatternWithACandidateTakenOutStaysItsPuzzleAndOneWithACandidateItLacksIsAnother) {
  Started run({{"One", ""}, {"Two", ""}, {"Three", ""}, {"Four", ""}}, 0);
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  auto& boxes = guitest::message_boxes();
  // A row truth: two open candidates of one digit in a row, clicked.
  int row = -1, digit = -1;
  std::vector<int> cols;
  {
    const std::vector<uint8_t> cube = cube_now();
    ASSERT_FALSE(cube.empty());
    for (int r = 0; r < 9 && row < 0; r++)
      for (int d = 0; d < 9 && row < 0; d++) {
        std::vector<int> open;
        for (int c = 0; c < 9; c++) {
          bool value = false;
          for (int e = 0; e < 9; e++) value = value || (cube[cand_index(r, c, e)] & CUBE_STATE_MASK) == CUBE_VALUE;
          if (!value && cube_open(cube[cand_index(r, c, d)])) open.push_back(c);
        }
        if (open.size() >= 2) {
          row = r;
          digit = d;
          cols = open;
        }
      }
  }
  ASSERT_GE(row, 0);
  guitest::click_candidate(row, cols[0], digit, wxMOUSE_BTN_LEFT);
  guitest::click_candidate(row, cols[1], digit, wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(pump_until([&] {
    EnginePark query(EnginePark::kQuery);
    return query && g_cur_truths != nullptr && setbits_test(*g_cur_truths, row * 9 + digit);
  }));
  {
    TextDialogDriver driver(kSavePattern, std::string("Pattern R1"));
    command(ID_SAVE_LOGIC_PATTERN);
    ASSERT_TRUE(driver.seen());
  }
  ASSERT_EQ(guitest::list_rows()[4], "5   Pattern R1 (S)");
  guitest::pick_list_row(4);
  command(ID_LOAD_PUZZLE);
  ASSERT_TRUE(loaded("Pattern R1 (S)"));
  ASSERT_TRUE(guitest::wait_engine_idle());
  const std::string in_file = std::string(DEFAULT_PFILE_NAME) + " - puzzle 5";
  const std::string in_buffer = std::string(DEFAULT_PFILE_NAME) + " <in buffer>";
  ASSERT_TRUE(title_ends(in_file)) << main_title();
  {
    // The pattern: the truth's candidates alone, one in each cell.
    const std::vector<uint8_t> cube = states(cube_now());
    ASSERT_EQ(cube, record_cube(run.file(), 4));
    for (int c : cols) {
      int held = 0;
      for (int d = 0; d < 9; d++) held += cube[cand_index(row, c, d)] != 0;
      EXPECT_EQ(held, 1);
    }
  }

  quick_edit_click(arrivals, row, cols[0], digit, false);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(pump_until([&] { return title_ends(in_file); })) << main_title();
  EXPECT_EQ(guitest::list_rows()[4], "5  --> Pattern R1 (S)");
  const std::vector<uint8_t> worked = states(cube_now());
  ASSERT_EQ(worked[cand_index(row, cols[0], digit)], 0);
  EXPECT_EQ(press_and_count_boxes(arrivals, 'S', wxMOD_CONTROL), 0u);
  EXPECT_TRUE(pump_until([&] { return record_cube(run.file(), 4) == worked; })) << log_contents();
  EXPECT_EQ(file_titles(run.file()), (std::vector<std::string>{"One", "Two", "Three", "Four", "Pattern R1 (S)"}));

  // Another digit put into the emptied cell: the title, the mark and the
  // question agree that the grid is another puzzle.
  quick_edit_click(arrivals, row, cols[0], (digit + 1) % 9, false);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(pump_until([&] { return title_ends(in_buffer); })) << main_title();
  EXPECT_TRUE(pump_until([] { return guitest::list_rows()[4] == "5  *Pattern R1 (S)"; })) << guitest::list_rows()[4];
  const std::string file = guitest::read_file(run.file());
  EXPECT_EQ(press_and_count_boxes(arrivals, 'S', wxMOD_CONTROL), 1u);
  EXPECT_EQ(boxes.seen.back().caption, kReplaceCaption);
  EXPECT_NE(boxes.seen.back().text.find("puzzle 5, \"Pattern R1 (S)\""), std::string::npos) << boxes.seen.back().text;
  EXPECT_TRUE(guitest::read_file(run.file()) == file) << "No wrote the record";
}

}  // namespace

namespace {

size_t busy_lines() {
  const std::string text = log_contents();
  size_t n = 0;
  for (size_t at = text.find(ENGINE_BUSY_TEXT); at != std::string::npos; at = text.find(ENGINE_BUSY_TEXT, at + 1)) n++;
  return n;
}

TEST(PuzzleFile, WhileALongOperationRunsTheFileCommandsAreRefusedWithTheBusyLine) {
  Started run({{"One", ""}, {"Two", ""}}, 0);
  ASSERT_TRUE(run.start());
  const std::string before = guitest::read_file(run.file());
  // The make-and-solve loop, whose maker has a target it does not reach: its
  // first pass lasts until something stops it.
  g_maker_options = 20;
  command(ID_BATCH);
  ASSERT_TRUE(pump_until([] { return g_stop == 0 && g_batch_mode == 1; }));
  guitest::pick_list_row(1);
  for (int id : {int{ID_SAVE_LOGIC_PATTERN}, int{ID_SAVE_AS_NEW}, int{ID_SAVE_BEFORE}, int{ID_DELETE_PUZZLE},
                 int{ID_RESAVE}, int{ID_STORE_DIAGRAM}}) {
    SCOPED_TRACE(id);
    const size_t busy = busy_lines();
    const size_t boxes = guitest::message_boxes().seen.size();
    // No dialog opens: the title is refused before it is asked for.
    command(id);
    EXPECT_EQ(busy_lines(), busy + 1);
    EXPECT_EQ(guitest::message_boxes().seen.size(), boxes);
    EXPECT_EQ(g_stop, 0);
  }
  EXPECT_EQ(guitest::read_file(run.file()), before);
  EXPECT_EQ(g_puzzle_index, 0);
  // "Make a New Puzzle" ends the loop after its pass.
  guitest::send_button_click(240);
}

}  // namespace
