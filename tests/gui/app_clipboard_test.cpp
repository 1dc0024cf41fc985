// The clipboard in the real program: the engine's texts copied to the system
// clipboard and read back, with their log lines; pasted texts measured in
// Latin-1 characters, shown for confirmation and written into the engine's
// paste buffer.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/undo.h"
#include "engine/view/copy_texts.h"
#include "engine/view/paste_grid.h"
#include "gui/main/clipboard.h"
#include "gui/main/commands.h"
#include "gui/main/grid_menu.h"
#include "gui/main/menu_bar.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/puzzle_fixture.h"
#include "tests/support/long_chains.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

size_t log_count(const std::string& line) {
  const std::string text = log_contents();
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) n++;
  return n;
}

struct Started : guitest::Started {
  Started() : guitest::Started({{"Easy", ""}, {"Hard", ""}}, 0) {}
};

std::string clipboard_text() {
  std::string out = "<none>";
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) out = data.GetText().ToStdString(wxConvISO8859_1);
    wxTheClipboard->Close();
  }
  return out;
}

void set_clipboard(const wxString& text) {
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->SetData(new wxTextDataObject(text));
  wxTheClipboard->Close();
}

// The engine's text for a copy, built as the copy command builds it.
template <class Build>
std::string engine_text(Build build) {
  auto park = guitest::park_for_test();
  if (!park) return "<busy>";
  add_cb(nullptr, 0);
  build();
  return std::string(g_cb_text, strnlen(g_cb_text, sizeof g_cb_text));
}

// The state a paste must give back: the stored givens and every candidate's
// state (eliminated, value or open), read with the engine parked.
struct GridState {
  std::string givens;
  std::vector<uint8_t> cells;
  bool operator==(const GridState& o) const { return givens == o.givens && cells == o.cells; }
};
GridState grid_state_now() {
  GridState s;
  auto park = guitest::park_for_test();
  if (!park) return s;
  char givens[GRID_TEXT_SIZE] = {};
  givens_text(givens);
  s.givens.assign(givens, 81);
  for (int c = 0; c < NCANDS; c++) s.cells.push_back(g_cube[c] & CUBE_STATE_MASK);
  return s;
}

// Ctrl-V, confirmed in the box that shows the text; its "Input" line must be
// input_line.
void paste_by_keys(guitest::CommandArrivals& arrivals, const std::string& input_line) {
  auto& boxes = guitest::message_boxes();
  const size_t inputs = log_count("Input "), same = log_count(input_line);
  const size_t shown = boxes.seen.size();
  boxes.answers = {wxID_OK};
  ASSERT_TRUE(guitest::press_accelerator(arrivals, 'V', wxMOD_CONTROL));
  boxes.answers.clear();
  ASSERT_EQ(boxes.seen.size(), shown + 1);
  EXPECT_EQ(boxes.seen.back().caption, kPasteCaption);
  ASSERT_TRUE(pump_until([&] { return log_count("Input ") == inputs + 1; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(log_count(input_line), same + 1) << log_contents();
}

// Ctrl-C; the text it put on the clipboard.
std::string copy_by_keys(guitest::CommandArrivals& arrivals) {
  const size_t copies = log_count("Copy PM grid & puzzle\n");
  if (!guitest::press_accelerator(arrivals, 'C', wxMOD_CONTROL)) return "<no command>";
  if (!pump_until([&] { return log_count("Copy PM grid & puzzle\n") == copies + 1; })) return "<no copy>";
  return clipboard_text();
}

TEST(Clipboard, EachCopyLandsOnTheSystemClipboardWithItsLogLine) {
  Started run;
  ASSERT_TRUE(run.start());
  struct Case {
    int id;
    int kind;
    const char* line;
  };
  const Case cases[] = {{ID_COPY_PUZZLE, 1, "Copy 81 digit puzzle\n"},
                        {ID_COPY_PM_GRID, 2, "Copy PM grid\n"},
                        {ID_COPY_PM_AND_PUZZLE, 3, "Copy PM grid & puzzle\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string expected = engine_text([&] { copy_grid_text(0, c.kind); });
    ASSERT_FALSE(expected.empty());
    const size_t lines = log_count(c.line);
    guitest::send_menu_command(c.id);
    EXPECT_EQ(clipboard_text(), expected);
    EXPECT_TRUE(pump_until([&] { return log_count(c.line) == lines + 1; }));
    EXPECT_TRUE(guitest::main_frame_has_focus());
  }
  // The puzzle line of the loaded puzzle.
  EXPECT_EQ(engine_text([] { copy_grid_text(0, 1); }).substr(0, 9), "400030000");

  // The logic texts, on a path with truths.
  const Case logic[] = {{ID_COPY_DIAGRAM_NRC, 5, "Copy logic diagram\n"},
                        {ID_COPY_DIAGRAM_RCN, 6, "Copy logic diagram\n"},
                        {ID_COPY_DIAGRAM_SYMBOLS, 7, "Copy logic diagram\n"}};
  for (const Case& c : logic) {
    SCOPED_TRACE(c.id);
    const std::string expected = engine_text([&] { copy_logic_diagram(c.kind - 5); });
    const size_t lines = log_count(c.line);
    const size_t failed = log_count("Clipboard failed 2\n");
    guitest::send_menu_command(c.id);
    if (expected.empty()) {
      EXPECT_TRUE(pump_until([&] { return log_count("Clipboard failed 2\n") == failed + 1; }));
    } else {
      EXPECT_EQ(clipboard_text(), expected);
      EXPECT_TRUE(pump_until([&] { return log_count(c.line) == lines + 1; }));
    }
  }
}

// A fresh home: the default puzzle file is made from the template, and its
// first sample is the puzzle the start-up loads. That load reads the whole
// record: the puzzle-and-grid copy opens with the stored givens, and Restore
// Original Puzzle brings them back.
TEST(Clipboard, TheStartUpLoadBringsThePuzzlesStoredGivens) {
  guitest::Started run;
  ASSERT_TRUE(run.start());
  const std::string sample_1 = "400030000000600800000000001000050090080000600070200000000102700503000040900000000";
  guitest::send_menu_command(ID_COPY_PM_AND_PUZZLE);
  const std::string copied = clipboard_text();
  EXPECT_EQ(copied.substr(0, copied.find("\r\n")).substr(0, 81), sample_1) << copied;

  // An open candidate taken out as an edit takes it out, then the restore.
  int taken = -1;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    for (int c = 0; c < NCANDS && taken < 0; c++)
      if (g_cube[c] == CUBE_OPEN) taken = c;
    ASSERT_GE(taken, 0);
    push_undo(1, 1);
    g_cube[taken] = CUBE_ELIMINATED;
  }
  const size_t loaded = log_count("Original Puzzle Loaded\n");
  guitest::send_menu_command(ID_RESTORE_ORIGINAL);
  EXPECT_TRUE(pump_until([&] { return log_count("Original Puzzle Loaded\n") == loaded + 1; }));
  EXPECT_EQ(log_count("No valid stored puzzle\n"), 0u);
  EXPECT_TRUE(pump_until(
      [&] {
        EnginePark query(EnginePark::kQuery);
        return query && g_cube[taken] == CUBE_OPEN;
      },
      20000));
}

// Ctrl-C (the grid-and-puzzle copy) and then Ctrl-V in the window give back
// the puzzle as it stood: its givens, values and candidates; first on the
// fresh home's Sample 1, then with a few cells solved through the grid's
// pop-up, when the copy opens with the stored givens marked "original", and
// last solved whole by a pasted puzzle line with its solution line, when
// every cell of the copy's grid is one digit.
TEST(Clipboard, CopyThenPasteByTheKeysGivesBackThePuzzle) {
  guitest::Started run;
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  const auto copy_then_paste = [&](bool original) {
    ASSERT_TRUE(guitest::wait_engine_idle());
    const GridState before = grid_state_now();
    ASSERT_EQ(before.cells.size(), static_cast<size_t>(NCANDS));
    const std::string copied = copy_by_keys(arrivals);
    EXPECT_EQ(copied.find(" original\r\n") != std::string::npos, original) << copied;

    const size_t invalid = log_count("Invalid grid\n"), lists = log_count(PASTE_FIRST_PUZZLE_ONLY);
    paste_by_keys(arrivals, original ? "Input 2 puzzles , 1 grid\n" : "Input 1 puzzle , 1 grid\n");
    EXPECT_EQ(log_count("Invalid grid\n"), invalid);
    EXPECT_EQ(log_count(PASTE_FIRST_PUZZLE_ONLY), lists);
    const GridState after = grid_state_now();
    EXPECT_EQ(after.givens, before.givens);
    EXPECT_TRUE(after == before) << "copied:\n" << copied;
  };

  SCOPED_TRACE("Sample 1 as loaded");
  copy_then_paste(false);

  // Three cells solved by "Set Candidate" on their solution's digit.
  std::vector<int> solution;
  std::vector<uint8_t> cube;
  std::string givens;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    solution.assign(g_solution, g_solution + 81);
    cube.assign(g_cube, g_cube + NCANDS);
    char text[GRID_TEXT_SIZE] = {};
    givens_text(text);
    givens.assign(text, 81);
  }
  int solved = 0;
  for (int cell = 0; cell < 81 && solved < 3; cell++) {
    const int digit = solution[static_cast<size_t>(cell)] - 1;
    if (digit < 0 || (cube[static_cast<size_t>(cell * 9 + digit)] & CUBE_STATE_MASK) != CUBE_OPEN) continue;
    guitest::GridMenuDriver set([](wxMenu* menu) { guitest::choose_menu_item(menu, ID_GRID_SET_CAND); });
    guitest::click_candidate(cell / 9, cell % 9, digit, wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until([&] { return set.ran() && g_shown_grid_menu == nullptr; }));
    ASSERT_TRUE(pump_until([&] {
      auto park = guitest::park_for_test();
      return park && (g_cube[cell * 9 + digit] & CUBE_STATE_MASK) == CUBE_VALUE;
    }));
    solved++;
  }
  ASSERT_EQ(solved, 3);
  {
    SCOPED_TRACE("three more cells solved");
    copy_then_paste(true);
  }

  // The puzzle line with its solution line loads solved.
  std::string solution_line;
  for (int d : solution) solution_line += static_cast<char>('0' + d);
  set_clipboard(givens + "\n" + solution_line + "\n");
  paste_by_keys(arrivals, "Input 2 puzzles \n");
  GridState whole = grid_state_now();
  EXPECT_EQ(whole.givens, givens);
  for (int c = 0; c < NCANDS; c++) {
    const uint8_t want = solution[static_cast<size_t>(c / 9)] == c % 9 + 1 ? CUBE_VALUE : CUBE_ELIMINATED;
    ASSERT_EQ(whole.cells[static_cast<size_t>(c)], want) << "candidate " << c;
  }
  SCOPED_TRACE("solved by a pasted solution line");
  copy_then_paste(true);
}

// The candidate editor's mouse as a hand holds it: the pointer onto the
// candidate, the button down until the editor has done its work (done), then
// up. A quick click could come and go between two looks of the editor.
bool hold_on_candidate(int row, int col, int digit, int button, const std::function<bool()>& done) {
  wxUIActionSimulator sim;
  sim.MouseMove(guitest::panel_to_screen(guitest::candidate_point(row, col, digit)));
  guitest::sync_input();
  sim.MouseDown(button);
  guitest::sync_input();
  const bool ok = pump_until([&] {
    auto park = guitest::park_for_test();
    return park && done();
  });
  sim.MouseUp(button);
  guitest::sync_input();
  return ok && pump_until([] { return g_mouse_buttons == 0; });
}

// A grid entered by hand in the window: Clear and Edit New Puzzle over the
// loaded sample, digit keys, a value placed (right button) and a candidate
// taken out (left button), Enter. It has no givens: Ctrl-C writes a givens
// line of zeros marked "original" and its values line before the grid, and
// Ctrl-V over another puzzle gives it back as it stood, its cell of one open
// candidate open, its value no given.
TEST(Clipboard, AGridEnteredByHandInTheWindowPastesBackAsItStands) {
  guitest::Started run;
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  ASSERT_TRUE(guitest::wait_engine_idle());
  ASSERT_NE(grid_state_now().givens, std::string(81, '0'));  // the sample's givens
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_EDIT, ID_CLEAR_AND_EDIT));
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 1; }));
  const auto digit_open = [](int digit) {
    return [digit] {
      auto park = guitest::park_for_test();
      if (!park) return false;
      for (int cell = 0; cell < 81; cell++)
        if (g_cube[cell * 9 + digit - 1] != CUBE_OPEN) return false;
      return true;
    };
  };
  for (int digit : {5, 7}) {
    ASSERT_TRUE(guitest::type_into(g_main_frame, '0' + digit));
    ASSERT_TRUE(pump_until(digit_open(digit)));
  }
  ASSERT_TRUE(hold_on_candidate(0, 0, 2, wxMOUSE_BTN_RIGHT, [] { return g_cube[2] == CUBE_VALUE; }));
  ASSERT_TRUE(hold_on_candidate(8, 8, 6, wxMOUSE_BTN_LEFT, [] { return g_cube[80 * 9 + 6] == CUBE_ELIMINATED; }));
  ASSERT_TRUE(guitest::type_into(g_main_frame, WXK_RETURN));
  ASSERT_TRUE(pump_until([] { return g_cand_edit_on == 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());

  const GridState hand = grid_state_now();
  EXPECT_EQ(hand.givens, std::string(81, '0'));
  ASSERT_EQ(hand.cells.size(), static_cast<size_t>(NCANDS));
  EXPECT_EQ(hand.cells[80 * 9 + 4], CUBE_OPEN);  // r9c9: 5 alone open
  const std::string copied = copy_by_keys(arrivals);
  std::string values(81, '0');
  values[0] = '3';
  EXPECT_EQ(copied.rfind(std::string(81, '0') + " original\r\n" + values + "\r\n+-", 0), 0u) << copied;

  // Over the sample again, with its givens.
  ASSERT_TRUE(guitest::load_grid(guitest::kTestPuzzle));
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    pack_givens();
  }
  paste_by_keys(arrivals, "Input , 1 grid\n");
  const GridState back = grid_state_now();
  EXPECT_EQ(back.givens, hand.givens);
  EXPECT_TRUE(back == hand) << "copied:\n" << copied;
}

TEST(Clipboard, TheSetSolutionWithAnEmptyEditBufferFails) {
  Started run;
  ASSERT_TRUE(run.start());
  set_clipboard("before");
  {
    // The edit buffer emptied as a load empties it first.
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    reset_edit_buffer();
    ASSERT_EQ(g_path_count, 0);
  }
  const size_t failed = log_count("Clipboard failed 2\n");
  guitest::send_menu_command(ID_COPY_SOLUTION);
  EXPECT_TRUE(pump_until([&] { return log_count("Clipboard failed 2\n") == failed + 1; }));
  // The clipboard keeps what it held.
  EXPECT_EQ(clipboard_text(), "before");
}

TEST(Clipboard, APasteIsMeasuredInLatin1AndConfirmedBeforeItReachesTheEngine) {
  Started run;
  ASSERT_TRUE(run.start());
  auto& boxes = guitest::message_boxes();
  const auto paste = [&](const wxString& text, int answer, int mode = 0) {
    set_clipboard(text);
    boxes.answers = {answer};
    const int result = paste_clipboard(mode);
    boxes.answers.clear();
    return result;
  };
  const auto pasted = [] {
    auto park = guitest::park_for_test();
    return park ? std::string(g_paste_text) : std::string("<busy>");
  };

  // 2998 characters are taken, 2999 refused.
  EXPECT_EQ(paste(wxString(PASTE_TEXT_MAX, 'a'), wxID_OK), 2999);
  EXPECT_EQ(pasted(), std::string(PASTE_TEXT_MAX, 'a'));
  const size_t too_long = log_count(kPasteTooLong);
  EXPECT_EQ(paste(wxString(PASTE_TEXT_MAX + 1, 'b'), wxID_OK), 0);
  EXPECT_EQ(log_count(kPasteTooLong), too_long + 1);
  EXPECT_EQ(pasted(), std::string(PASTE_TEXT_MAX, 'a'));

  // An empty text is shown and, on OK, gives 1.
  const size_t shown = boxes.seen.size();
  EXPECT_EQ(paste("", wxID_OK), 1);
  ASSERT_EQ(boxes.seen.size(), shown + 1);
  EXPECT_EQ(boxes.seen.back().caption, kPasteCaption);
  EXPECT_EQ(pasted(), "");

  // Cancel takes nothing.
  const size_t cancels = log_count(kPasteCancel);
  EXPECT_EQ(paste("1 2 3", wxID_CANCEL), 0);
  EXPECT_EQ(log_count(kPasteCancel), cancels + 1);
  EXPECT_EQ(pasted(), "");

  // Latin-1 letters survive; a character outside Latin-1 arrives as a blank
  // and the rest of the text stays.
  EXPECT_EQ(paste(wxString::FromUTF8("r1c2 \xc3\xa9\xc3\xa0 \xe2\x82\xac r3c4"), wxID_OK), 15);
  EXPECT_EQ(pasted(), "r1c2 \xe9\xe0   r3c4");

  // A non-zero mode wants a puzzle's length; mode 2 asks nothing.
  const size_t bad = log_count(kBadPuzzleFormat);
  EXPECT_EQ(paste(wxString(79, '1'), wxID_OK, 1), 0);
  EXPECT_EQ(log_count(kBadPuzzleFormat), bad + 1);
  const size_t boxes_before = boxes.seen.size();
  EXPECT_EQ(paste(wxString(81, '.'), wxID_CANCEL, 2), 82);
  EXPECT_EQ(boxes.seen.size(), boxes_before);

  // The paste leaves truth editing.
  g_logic_mode |= MODE_CANDIDATES;
  EXPECT_EQ(paste("1", wxID_OK), 2);
  EXPECT_EQ(g_logic_mode & (MODE_TRUTHS | MODE_CANDIDATES | MODE_COVER_GROUPS), static_cast<uint32_t>(MODE_TRUTHS));
}

// What the display shows of the current path once every message of the
// engine's has been handled: the Editing Mode and Eliminations counters,
// with the path's truths and links as the engine holds them.
struct PathShown {
  std::string mode, eliminations;
  SetBits truths{}, links{};
  bool ok = false;
};
PathShown path_shown() {
  PathShown out;
  if (!guitest::wait_engine_idle() ||
      !pump_until([] { return guitest::frames_painted() && !wxTheApp->HasPendingEvents(); }))
    return out;
  out.mode = g_counter_values[1]->GetLabel().utf8_string();
  out.eliminations = g_counter_values[5]->GetLabel().utf8_string();
  auto park = guitest::park_for_test();
  if (!park || g_path_count == 0) return out;
  out.truths = *path_truths(g_cur_path);
  out.links = *path_links(g_cur_path);
  out.ok = true;
  return out;
}

std::string set_names(const SetBits& sets) {
  std::string out;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(sets, s)) out += std::to_string(s) + " ";
  return out;
}

// A chain too long to link in full, pasted in its head-linked form ("rRcC <>
// D = ..."), as the native solve wrote it on a step's grid: it shows the
// result it pasted with in every editing mode the user switches it to with
// the toolbar's buttons and the menu, and when Undo brings it back after
// another chain's paste. The Eliminations counter and the path's links stay
// those of the paste.
TEST(Clipboard, APastedLongChainKeepsItsResultInEveryEditingMode) {
  guitest::Started run;
  ASSERT_TRUE(run.start());
  ASSERT_EQ(g_counter_labels[1]->GetLabel(), "Editing Mode");
  ASSERT_EQ(g_counter_labels[5]->GetLabel(), "Eliminations");
  guitest::CommandArrivals arrivals;
  auto& boxes = guitest::message_boxes();
  struct Row {
    const char* what;
    const char* grid;   // the step's pencil-mark grid
    const char* chain;  // its chain text
    const char* eliminations;
  } rows[] = {
      {"top 77, step 13: its target",
       kTop77Step13Grid,
       kTop77Step13Chain,
       "1"},
      {"top 132, step 30: more than its target",
       kTop132Step30Grid,
       kTop132Step30Chain,
       "4"},
  };
  // A paste through its menu item, confirmed in the box that shows the
  // text, done once the log has the line.
  const auto paste = [&](const char* text, int id, const std::string& line) {
    set_clipboard(wxString::FromUTF8(text));
    const size_t before = log_count(line);
    boxes.answers = {wxID_OK};
    guitest::send_menu_command(id);
    boxes.answers.clear();
    return pump_until([&] { return log_count(line) == before + 1; });
  };
  std::vector<PathShown> shown;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(paste(r.grid, ID_PASTE_GRID, "Input ")) << log_contents();
    ASSERT_TRUE(paste(r.chain, ID_PASTE_RIBBON, "Paste ribbon[")) << log_contents();
    const PathShown pasted = path_shown();
    ASSERT_TRUE(pasted.ok);
    EXPECT_EQ(pasted.mode, "Truths");
    EXPECT_EQ(pasted.eliminations, r.eliminations);

    // The cover groups show a group of links found for the truths, not the
    // path's own: there the truths and links are only kept.
    struct Switch {
      const char* what;
      std::function<bool()> act;
      const char* mode;
      bool own_result = true;
    } switches[] = {
        {"[A]", [&] { return guitest::click_toolbar_button(arrivals, ID_TOOL_A); }, "Auto"},
        {"[T]", [&] { return guitest::click_toolbar_button(arrivals, ID_TOOL_T); }, "Truths"},
        {"[C]", [&] { return guitest::click_toolbar_button(arrivals, ID_TOOL_C); }, "Cand."},
        {"[A] from [C]", [&] { return guitest::click_toolbar_button(arrivals, ID_TOOL_A); }, "Auto"},
        {"[C] from [A]", [&] { return guitest::click_toolbar_button(arrivals, ID_TOOL_C); }, "Cand."},
        {"[T] from [C]", [&] { return guitest::click_toolbar_button(arrivals, ID_TOOL_T); }, "Truths"},
        {"[A], the menu's", [&] { guitest::send_menu_command(ID_MODE_A, 1); return true; }, "Auto"},
        {"the cover groups", [&] { guitest::send_menu_command(ID_FIND_COVER_GROUPS); return true; }, "Cover", false},
        {"[T] from the cover groups", [&] { guitest::send_menu_command(ID_RETURN_TO_EDIT); return true; }, "Truths"},
        {"[A] at the end", [&] { return guitest::click_toolbar_button(arrivals, ID_TOOL_A); }, "Auto"},
    };
    for (const Switch& s : switches) {
      SCOPED_TRACE(s.what);
      ASSERT_TRUE(s.act());
      const PathShown now = path_shown();
      ASSERT_TRUE(now.ok);
      EXPECT_EQ(now.mode, s.mode);
      if (s.own_result) {
        EXPECT_EQ(now.eliminations, r.eliminations);
      }
      EXPECT_EQ(set_names(now.truths), set_names(pasted.truths));
      EXPECT_EQ(set_names(now.links), set_names(pasted.links));
    }
    shown.push_back(pasted);
  }

  // The first chain again, then another long chain of its puzzle (the next
  // step's, whose grid holds no candidate this grid lacks) pasted over it;
  // Undo brings the first back, and [A] links it anew with its own target.
  SCOPED_TRACE("Undo");
  ASSERT_TRUE(paste(rows[0].grid, ID_PASTE_GRID, "Input ")) << log_contents();
  ASSERT_TRUE(paste(rows[0].chain, ID_PASTE_RIBBON, "Paste ribbon[")) << log_contents();
  const PathShown first = path_shown();
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(paste("r3c7 <> 1 =  r2c9{n1,-,n3} - r1c9{n3,n1,n2} - r1c8{n2,n1,n5} - r2c7{n5,n1,n6} - "
                    "r2c3{n6,-,n45} : r3c2{n45,n1,n45} : r3c1{n45,n1,n6} : r3c5{n6,n1,n5} - r2c6{n5,n3,n4} - "
                    "r5c6{n4,-,n3} - r5c1{n3,-,n5} - 5r8{c1,c3,c6} - 9r8{c6,-,c4} - 7c4{r8,-,r9} - "
                    "r9c2{n7,n4,n8} - r6c2{n8,n45,n9} - r6c5{n9,n3,-}",
                    ID_PASTE_RIBBON, "Paste ribbon["))
      << log_contents();
  PathShown back = path_shown();
  ASSERT_TRUE(back.ok);
  ASSERT_NE(set_names(back.truths), set_names(first.truths));
  for (int undo = 0; undo < 3 && set_names(back.truths) != set_names(first.truths); undo++) {
    ASSERT_TRUE(guitest::press_accelerator(arrivals, 'Z', wxMOD_CONTROL));
    back = path_shown();
    ASSERT_TRUE(back.ok);
  }
  ASSERT_EQ(set_names(back.truths), set_names(first.truths));
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_TOOL_A));
  back = path_shown();
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.mode, "Auto");
  EXPECT_EQ(back.eliminations, rows[0].eliminations);
  EXPECT_EQ(set_names(back.links), set_names(first.links));
}

TEST(Clipboard, PasteCommandsStoreTheirCommandOnlyForATakenText) {
  Started run;
  ASSERT_TRUE(run.start());
  auto& boxes = guitest::message_boxes();
  // The engine parked, so that it takes no command.
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  set_clipboard(wxString(81, '.'));
  g_command = 0;
  boxes.answers = {wxID_CANCEL};
  guitest::send_menu_command(ID_PASTE_SETS);
  EXPECT_EQ(g_command, 0);
  boxes.answers = {wxID_OK};
  guitest::send_menu_command(ID_PASTE_SETS);
  EXPECT_EQ(g_command, CMD_PASTE_SETS);
  boxes.answers = {wxID_OK};
  guitest::send_menu_command(ID_PASTE_GRID);
  EXPECT_EQ(g_command, CMD_PASTE_GRID);
  g_command = 0;
}

}  // namespace
