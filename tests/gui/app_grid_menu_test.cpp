// The grid pop-up menu in the real program: opened by real right clicks on
// the board, read while its modal run is open (the lines GTK shows, the
// title first), and driven with the real pointer.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/marks.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "gui/main/grid_menu.h"
#include "gui/main/handover.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "platform/gui_handover.h"
#include "platform/model_lock.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::MenuLine;
using guitest::pump_until;

// The program with the test puzzle, the engine idle, its frame on the screen.
struct Started : guitest::Started {
  bool start() { return guitest::Started::start() && guitest::load_grid(guitest::kTestPuzzle); }
};

template <class F>
bool parked(F&& f) {
  auto park = guitest::park_for_test();
  if (!park) return false;
  f();
  return true;
}

std::vector<uint8_t> cube_now() {
  std::vector<uint8_t> cube;
  parked([&] { cube.assign(g_cube, g_cube + NCANDS); });
  return cube;
}

int marks_now() {
  int n = -1;
  parked([&] { n = count_marked_cands() + count_marked_cells(); });
  return n;
}

size_t log_count(const std::string& text) {
  const std::string log = log_contents();
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) n++;
  return n;
}

bool empty_cell(const std::vector<uint8_t>& cube, int row, int col) {
  for (int d = 0; d < 9; d++)
    if ((cube[cand_index(row, col, d)] & CUBE_STATE_MASK) == CUBE_VALUE) return false;
  return true;
}

struct Cand {
  int row = -1, col = -1, digit = -1;
};

// The n-th open candidate (in candidate order) of a cell without a value,
// each from another cell.
Cand open_candidate(const std::vector<uint8_t>& cube, int n) {
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++) {
      if (!empty_cell(cube, r, c)) continue;
      for (int d = 0; d < 9; d++) {
        if (!cube_open(cube[cand_index(r, c, d)])) continue;
        if (n-- == 0) return {r, c, d};
        break;
      }
    }
  return {};
}

std::string cand_title(const Cand& x) {
  char s[64];
  std::snprintf(s, sizeof s, "Candidate %dr%dc%d", x.digit + 1, x.row + 1, x.col + 1);
  return s;
}

// A point beside the board: a left click there drops the selection.
void drop_selection() {
  const wxPoint p = guitest::candidate_point(4, 0, 0);
  guitest::click_at(guitest::panel_to_screen(wxPoint(p.x - g_cell_pitch, p.y)), wxMOUSE_BTN_LEFT);
  EXPECT_TRUE(pump_until([] { return marks_now() == 0; }));
}

// What an open pop-up showed.
struct Shown {
  bool opened = false;
  std::vector<MenuLine> lines;     // the pop-up's lines, its title first
  std::vector<MenuLine> sub_lines;  // the lines of the sub-menu of the first digit entry, if any
  int hover_digit = -1;
};

// Right-clicks the candidate with the modifiers and reads the pop-up that
// opens, then closes it.
Shown popup_at(const Cand& x, int modifiers = 0) {
  Shown shown;
  guitest::GridMenuDriver driver([&](wxMenu* menu) {
    shown.opened = true;
    shown.lines = guitest::shown_lines(menu);
    if (wxMenuItem* entry = menu->FindChildItem(ID_GRID_DIGIT_ENTRY); entry != nullptr)
      shown.sub_lines = guitest::shown_lines(entry->GetSubMenu());
    shown.hover_digit = g_hover_digit;
    guitest::close_grid_menu();
  });
  guitest::click_candidate(x.row, x.col, x.digit, wxMOUSE_BTN_RIGHT, modifiers);
  pump_until([&] { return driver.ran() && g_shown_grid_menu == nullptr; });
  return shown;
}

// The labels after the title line and the library's separator under it;
// a separator is "-", an insensitive line is marked with a leading '!'.
std::vector<std::string> items(const std::vector<MenuLine>& lines) {
  std::vector<std::string> out;
  for (size_t i = 2; i < lines.size(); i++) {
    const MenuLine& l = lines[i];
    out.push_back(l.separator ? "-" : (l.sensitive ? "" : "!") + l.label);
  }
  return out;
}

using Labels = std::vector<std::string>;

const Labels kMarkCells = {"-", "Mark Cell", "Mark Cell", "Mark Cell", "Mark Cell", "Mark Cell"};

Labels concat(Labels a, const Labels& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(GridMenu, TitlesAndItemsFollowTheClickAndTheMarks) {
  Started run;
  ASSERT_TRUE(run.start());
  const std::vector<uint8_t> cube = cube_now();
  const Cand lone = open_candidate(cube, 0);
  ASSERT_GE(lone.row, 0);

  // A lone open candidate: the single-candidate items.
  Shown s = popup_at(lone);
  ASSERT_TRUE(s.opened);
  ASSERT_FALSE(s.lines.empty());
  EXPECT_EQ(s.lines[0].label, cand_title(lone));
  EXPECT_TRUE(s.lines[0].bold);
  ASSERT_GE(s.lines.size(), 2u);
  EXPECT_TRUE(s.lines[1].separator);
  EXPECT_EQ(items(s.lines),
            (Labels{"Set Candidate", "Clear Candidate", "Toggle Candidate Mark", "-", "Add/Sub Truth", "Add/Sub Link",
                    "Add/Sub Plane of Truths", "-", "Toggle in Virtual Set", "Clear the Virtual Set", "-",
                    "Toggle AUR Corner", "Clear AUR Corners", "-", "Clear All Logic"}));
  drop_selection();

  // Three marked candidates (Control grows the selection), the menu on one.
  const Cand two = open_candidate(cube, 1), three = open_candidate(cube, 2);
  for (const Cand& x : {lone, two, three}) guitest::click_candidate(x.row, x.col, x.digit, wxMOUSE_BTN_LEFT, wxMOD_CONTROL);
  ASSERT_TRUE(pump_until([] { return marks_now() == 3; }));
  s = popup_at(two);
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(s.lines[0].label, "3 Candidates");
  EXPECT_EQ(items(s.lines),
            (Labels{"!Set Candidate", "Clear Candidates", "Toggle Candidate Marks", "-", "Add/Sub Multiple Truths",
                    "Add/Sub Multiple Links", "-", "Build Virtual Set", "Clear the Virtual Set", "-",
                    "Toggle AUR Corners", "Clear AUR Corners", "-", "Clear All Logic"}));
  drop_selection();

  // A cell holding 5 (r1c1): "Remove Given" with the one digit, id 560.
  ASSERT_EQ(cube[cand_index(0, 0, 4)] & CUBE_STATE_MASK, CUBE_VALUE);
  s = popup_at({0, 0, 4});
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(s.lines[0].label, "Cell r1c1");
  EXPECT_EQ(s.hover_digit, 4);
  EXPECT_EQ(items(s.lines), concat({"Remove Given", "-", "Mark Hatch", "!Unmark Cell", "!Unmark This Color"}, kMarkCells));
  EXPECT_EQ(items(s.sub_lines), Labels{"Digit 5"});
  ASSERT_EQ(s.sub_lines.size(), 3u);
  EXPECT_EQ(s.sub_lines[0].label, "Digit");
  drop_selection();

  // Shift gives the cell menu of an open candidate's cell. "Set Digit" lists
  // all nine digits, or with "Warn On Errors" only the cell's open ones;
  // "Add Candidate" the digits that are not open.
  Labels open_digits, closed_digits;
  for (int d = 0; d < 9; d++) {
    const std::string label = "Digit " + std::to_string(d + 1);
    (cube_open(cube[cand_index(lone.row, lone.col, d)]) ? open_digits : closed_digits).push_back(label);
  }
  ASSERT_FALSE(closed_digits.empty());
  const uint16_t settings = g_defs.settings;
  for (const bool warn : {false, true}) {
    SCOPED_TRACE(warn);
    g_defs.settings = warn ? (settings | PREF_GAME_MODE) : (settings & ~PREF_GAME_MODE);
    s = popup_at(lone, wxMOD_SHIFT);
    ASSERT_TRUE(s.opened);
    char title[32];
    std::snprintf(title, sizeof title, "Cell r%dc%d", lone.row + 1, lone.col + 1);
    EXPECT_EQ(s.lines[0].label, title);
    EXPECT_EQ(items(s.lines),
              concat({"Set Digit", "Add Candidate", "-", "Mark Hatch", "!Unmark Cell", "!Unmark This Color"}, kMarkCells));
    EXPECT_EQ(items(s.sub_lines), warn ? open_digits : (Labels{"Digit 1", "Digit 2", "Digit 3", "Digit 4", "Digit 5",
                                                                "Digit 6", "Digit 7", "Digit 8", "Digit 9"}));
    drop_selection();
  }
  g_defs.settings = settings;
  // The add/remove list of the same cell.
  {
    Shown add;
    guitest::GridMenuDriver driver([&](wxMenu* menu) {
      add.opened = true;
      for (wxMenuItem* item : menu->GetMenuItems())
        if (item->GetItemLabelText() == "Add Candidate") add.sub_lines = guitest::shown_lines(item->GetSubMenu());
      guitest::close_grid_menu();
    });
    guitest::click_candidate(lone.row, lone.col, lone.digit, wxMOUSE_BTN_RIGHT, wxMOD_SHIFT);
    pump_until([&] { return driver.ran() && g_shown_grid_menu == nullptr; });
    EXPECT_EQ(items(add.sub_lines), closed_digits);
    drop_selection();
  }

  // The colour marks: "Unmark This Color" wants another cell of the colour.
  const int cell = lone.col * 9 + lone.row, other = cell == 0 ? 1 : 0;
  struct ColourCase {
    int mine, others;
    const char* unmark;
    const char* unmark_colour;
  };
  for (const ColourCase& c : {ColourCase{3, 0, "Unmark Cell", "!Unmark This Color"},
                              ColourCase{3, 3, "Unmark Cell", "Unmark This Color"}}) {
    ASSERT_TRUE(parked([&] {
      g_cell_colours[cell] = static_cast<uint8_t>(c.mine);
      g_cell_colours[other] = static_cast<uint8_t>(c.others);
    }));
    s = popup_at(lone, wxMOD_SHIFT);
    ASSERT_TRUE(s.opened);
    const Labels got = items(s.lines);
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ(got[4], c.unmark) << c.others;
    EXPECT_EQ(got[5], c.unmark_colour) << c.others;
    drop_selection();
  }
  ASSERT_TRUE(parked([&] {
    g_cell_colours[cell] = 0;
    g_cell_colours[other] = 0;
  }));

  // Four marked cells: the several-cells menu, after a leading separator.
  const Cand cells[4] = {lone, two, three, open_candidate(cube, 3)};
  ASSERT_TRUE(parked([&] {
    for (const Cand& x : cells) g_marked_cells[x.col * 9 + x.row] = 1;
  }));
  s = popup_at(two, wxMOD_SHIFT);
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(s.lines[0].label, " 4 Cells");
  EXPECT_EQ(items(s.lines), concat({"-", "Mark Hatchs", "!Unmark Cells", "!Unmark Color"}, kMarkCells));
  drop_selection();

  // The cover-group mode turns the edits of the logic off.
  const uint32_t mode = g_logic_mode;
  ASSERT_TRUE(parked([&] { g_logic_mode = (mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_COVER_GROUPS; }));
  s = popup_at(lone);
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(items(s.lines),
            (Labels{"!Set Candidate", "!Clear Candidate", "Toggle Candidate Mark", "-", "!Add/Sub Truth",
                    "!Add/Sub Link", "!Add/Sub Plane of Truths", "-", "Toggle in Virtual Set",
                    "Clear the Virtual Set", "-", "Toggle AUR Corner", "Clear AUR Corners", "-", "!Clear All Logic"}));
  drop_selection();
  s = popup_at(lone, wxMOD_SHIFT);
  ASSERT_TRUE(s.opened);
  EXPECT_EQ(items(s.lines),
            concat({"!Set Digit", "Add Candidate", "-", "Mark Hatch", "!Unmark Cell", "!Unmark This Color"}, kMarkCells));
  drop_selection();
  ASSERT_TRUE(parked([&] { g_logic_mode = mode; }));
}

// ---- Commands through the open pop-up ----------------------------------------------------------------

// Inside a driver's act: hovers the sub-menu entry with the label and waits
// for its sub-menu to show; the sub-menu, or null.
wxMenu* open_sub_menu(wxMenu* menu, const wxString& label) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->GetItemLabelText() != label || item->GetSubMenu() == nullptr) continue;
    wxMenu* sub = item->GetSubMenu();
    if (!guitest::point_at_menu_item(item->GetMenuItem())) return nullptr;
    return pump_until([sub] { return guitest::menu_laid_out(sub->m_menu); }) ? sub : nullptr;
  }
  return nullptr;
}

// Every frame the engine handed over has been painted.
bool frames_painted() { return !view_image_slot().full() && gui_handover().queued() == 0; }

TEST(GridMenu, ACommandChosenInTheOpenMenuRunsWhileTheEngineStandsStill) {
  Started run;
  ASSERT_TRUE(run.start());
  const std::vector<uint8_t> cube = cube_now();
  const Cand x = open_candidate(cube, 0);
  ASSERT_GE(x.row, 0);
  const size_t busy = log_count(ENGINE_BUSY_TEXT);

  // "Clear Candidate": no frame while the menu is open, though one is asked
  // for; the candidate goes, the marks go, frames come again.
  int views_at_open = -1, views_before_choice = -1;
  bool engine_held = false, redraw_waits = false;
  guitest::GridMenuDriver clear([&](wxMenu* menu) {
    // A frame the engine handed over before the click may still be painted.
    pump_until(frames_painted);
    views_at_open = g_main_panel->views_shown();
    // The engine stands at its release point: the menu's run holds it. A
    // frame asked for now is not drawn while the menu is open; everything
    // the GUI had to do is done before the choice.
    engine_held = platform::model_held();
    g_redraw = 1;
    guitest::sync_input();
    pump_until(frames_painted);
    views_before_choice = g_main_panel->views_shown();
    redraw_waits = g_redraw == 1;
    guitest::choose_menu_item(menu, ID_GRID_CLEAR_CAND);
  });
  guitest::click_candidate(x.row, x.col, x.digit, wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(pump_until([&] { return clear.ran() && g_shown_grid_menu == nullptr; }));
  EXPECT_TRUE(engine_held);
  EXPECT_TRUE(redraw_waits);
  EXPECT_EQ(views_before_choice, views_at_open);
  EXPECT_EQ(g_last_popup_command, ID_GRID_CLEAR_CAND);
  EXPECT_EQ(cube_now()[cand_index(x.row, x.col, x.digit)] & CUBE_STATE_MASK, CUBE_ELIMINATED);
  EXPECT_EQ(marks_now(), 0);
  const int views_after = g_main_panel->views_shown();
  g_redraw = 1;
  EXPECT_TRUE(pump_until([&] { return g_main_panel->views_shown() > views_after; }));

  // "Set Digit" from its sub-menu places a value in the cell.
  const Cand y = open_candidate(cube, 2);
  guitest::GridMenuDriver set([&](wxMenu* menu) {
    if (wxMenu* sub = open_sub_menu(menu, "Set Digit"); sub != nullptr)
      guitest::choose_menu_item(sub, ID_GRID_SET_DIGIT + y.digit);
  });
  guitest::click_candidate(y.row, y.col, y.digit, wxMOUSE_BTN_RIGHT, wxMOD_SHIFT);
  ASSERT_TRUE(pump_until([&] { return set.ran() && g_shown_grid_menu == nullptr; }));
  EXPECT_EQ(g_last_popup_command, ID_GRID_SET_DIGIT + y.digit);
  EXPECT_TRUE(pump_until([&] { return (cube_now()[cand_index(y.row, y.col, y.digit)] & CUBE_STATE_MASK) == CUBE_VALUE; }));
  EXPECT_EQ(marks_now(), 0);

  // A hatch colour from the plain sub-menu colours the cell's row.
  const Cand z = open_candidate(cube, 4);
  guitest::GridMenuDriver hatch([&](wxMenu* menu) {
    if (wxMenu* sub = open_sub_menu(menu, "Mark Hatch"); sub != nullptr) guitest::choose_menu_item(sub, ID_GRID_HATCH + 1);
  });
  guitest::click_candidate(z.row, z.col, z.digit, wxMOUSE_BTN_RIGHT, wxMOD_SHIFT);
  ASSERT_TRUE(pump_until([&] { return hatch.ran() && g_shown_grid_menu == nullptr; }));
  EXPECT_EQ(g_last_popup_command, ID_GRID_HATCH + 1);
  int coloured = 0;
  ASSERT_TRUE(parked([&] {
    for (int c = 0; c < 9; c++) coloured += (g_cell_colours[c * 9 + z.row] & 0xf) == 2;
  }));
  EXPECT_EQ(coloured, 9);
  EXPECT_EQ(marks_now(), 0);
  EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy);
}

// ---- The colours of the hatch sub-menu ---------------------------------------------------------------

// A channel-wise distance of two 0xRRGGBB colours.
int colour_distance(int a, int b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(((a >> shift) & 0xff) - ((b >> shift) & 0xff));
  return d;
}

TEST(GridMenu, TheOpenHatchSubMenuShowsItsFiveColoursBesideTheFiveMarkColours) {
  Started run;
  ASSERT_TRUE(run.start());
  const Cand x = open_candidate(cube_now(), 0);
  ASSERT_GE(x.row, 0);
  std::vector<int> colours;
  for (int i = 1; i <= 5; i++) colours.push_back(g_digit_light[i]);
  for (int i = 1; i <= 5; i++) colours.push_back(g_digit_colours[i]);
  xtest::Capture shot;
  bool sub_shown = false;
  guitest::GridMenuDriver driver([&](wxMenu* menu) {
    wxMenu* sub = open_sub_menu(menu, "Mark Hatch");
    sub_shown = sub != nullptr;
    // Both menus lie within the frame's reach: the screen around the pop-up,
    // taken until both are painted.
    pump_until([&] {
      const wxRect a = guitest::item_screen_rect(menu, ID_GRID_MARK_CELL);
      shot = guitest::capture({std::max(0, a.x - 50), std::max(0, a.y - 400), 700, 700});
      for (int c : colours)
        if (guitest::count_near(shot, c, 2) < 100) return false;
      return true;
    });
    guitest::close_grid_menu();
  });
  guitest::click_candidate(x.row, x.col, x.digit, wxMOUSE_BTN_RIGHT, wxMOD_SHIFT);
  ASSERT_TRUE(pump_until([&] { return driver.ran() && g_shown_grid_menu == nullptr; }));
  ASSERT_TRUE(sub_shown);
  bool all = true;
  for (size_t i = 0; i < colours.size(); i++) {
    const int n = guitest::count_near(shot, colours[i], 2);
    EXPECT_GE(n, 100) << "colour " << i << " 0x" << std::hex << colours[i];
    all = all && n >= 100;
    for (size_t j = 0; j < i; j++) EXPECT_GE(colour_distance(colours[i], colours[j]), 60) << i << " " << j;
  }
  if (!all) guitest::save_capture(shot, "menus");
}

// ---- Events sent to the pop-up ---------------------------------------------------------------------------

TEST(GridMenu, SentEventsReachItsHandlers) {
  Started run;
  ASSERT_TRUE(run.start());
  SxMenu menu("Test", 0);
  // A press inside the pop-up is logged and goes on.
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  menu.ProcessEvent(press);
  EXPECT_TRUE(pump_until([] { return log_count("MenuM butdown\n") == 1; }));
  EXPECT_TRUE(press.GetSkipped());

  // The commands outside the modal run park the engine themselves; every
  // one ends with the marks emptied, and marks that go ask for a frame.
  struct Case {
    int id;
    bool marked;  // a candidate marked before
    int logged;   // "Clear All Logic" lines added
    int redraw;   // g_redraw after, -1 not looked at
    int last;     // g_last_popup_command after
  };
  const Case cases[] = {
      {ID_GRID_CLEAR_LOGIC, true, 1, -1, ID_GRID_CLEAR_LOGIC},
      {ID_GRID_REPEAT, true, 1, -1, ID_GRID_CLEAR_LOGIC},
      {ID_GRID_REDRAW, true, 0, 1, ID_GRID_REDRAW},
      // An id without a row clears the redraw flag and runs nothing; the
      // repeat leaves the flag as it was.
      {276, false, 0, 0, 276},
      {ID_GRID_REPEAT, false, 0, 1, 276},
      // Marks emptied by it still go from the screen.
      {276, true, 0, 1, 276},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(parked([&c] { g_marked_cands[100] = c.marked ? 1 : 0; }));
    const size_t cleared = log_count("Clear All Logic\n");
    g_redraw = 1;
    if (c.id == ID_GRID_REDRAW) g_redraw = 0;
    wxCommandEvent e(wxEVT_MENU, c.id);
    menu.ProcessEvent(e);
    if (c.redraw >= 0) {
      EXPECT_EQ(g_redraw, c.redraw);
    }
    EXPECT_EQ(g_last_popup_command, c.last);
    EXPECT_TRUE(pump_until([&] { return log_count("Clear All Logic\n") == cleared + c.logged; }));
    EXPECT_EQ(marks_now(), 0);
  }
}

}  // namespace
