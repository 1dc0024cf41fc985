// The settings dispatcher and the menus' state in the real program: the word
// and bit of every check and radio item, reached by real menu clicks for some
// and by their events (the check toggled first, as GTK does on a click) for
// the rest, with the engine held so that it takes no re-evaluation; the
// edit-mode switches; the three resets; sync_menus from the words and the
// engine's counts, also from the engine's thread; Hide/Show; the simple
// interface and back; what the screen shows; settings while a long operation
// runs.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/slider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/defs.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/trace_settings.h"
#include "engine/model/view_settings.h"
#include "engine/view/engine_main.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "gui/main/bmp_but.h"
#include "gui/main/commands.h"
#include "gui/main/engine_calls.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/settings.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

// The search resumes one character after each hit, not after the whole match, so overlapping
// occurrences count separately: "aa" is found twice in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Counts over the whole log as it stands, lines from before the checked step included. A test that
// wants to know what one step logged takes the count first and compares with that count plus one.
size_t log_count(const std::string& line) { return count_of(log_contents(), line); }

// Runs the event loop until the hand-over queue is empty. Menu items and toolbar pictures are
// updated through that queue, so a test calls this before it reads them; reading earlier would see
// the old state. The result is false when the wait gives up.
bool handed_over() {
  return pump_until([] { return gui_handover().queued() == 0; });
}

// The program with the engine idle, its frame on the screen.
using guitest::Started;

// Looks the id up in the menu bar of the moment, and gives null when that bar has no such item.
// The simple interface, for instance, has no 226, so callers test the result before they use it.
wxMenuItem* item(int id) { return g_menu_bar->FindItem(id); }
// False for an unchecked item and also for an id that the menu bar lacks. A true result therefore
// proves that the item exists, while a false one does not.
bool checked(int id) { return item(id) != nullptr && item(id)->IsChecked(); }
bool enabled(int id) { return item(id) != nullptr && item(id)->IsEnabled(); }

BmpBut* button(int index) { return g_toolbar_buttons[index]; }
// IsSameAs compares the shared data of the two bitmaps, not their pixels: the button must hold the
// very entry of g_bitmaps, and an equal-looking copy would not match.
bool shows(int index, int bitmap) { return button(index)->GetBitmapLabel().IsSameAs(g_bitmaps[bitmap]); }
std::string tip_of(int index) { return button(index)->GetToolTipText().utf8_string(); }

// A click on a check item as GTK makes it: the check turns over first, then
// the command comes with the new check. An id no item carries brings the
// check in its event.
void click_check(int id, bool on) {
  // Both branches send the same command with the same check value. The difference is that an
  // existing item is turned over beforehand, so that a handler finds the item and the event in
  // agreement.
  if (item(id) != nullptr) {
    item(id)->Check(on);
    guitest::send_menu_command(id, on ? 1 : 0);
  } else {
    guitest::send_menu_command(id, on ? 1 : 0);
  }
}

// A radio item: it is checked, then its command comes.
void click_radio(int id) {
  // Checking a radio item unchecks the others of its group, which is the state a handler finds
  // after a real click. Without such an item the command is still sent.
  if (item(id) != nullptr) item(id)->Check(true);
  guitest::send_menu_command(id, 1);
}

// ---- The words ------------------------------------------------------------------------------------

enum Word { SETTINGS, STYLE, MODE, VIEW_REQUEST, VIEW_BITS, VIEW_EXTRA, MAKER, IMAGE_OPTIONS };

// Reads an option word in one common width, so that the table tests can treat them alike. The
// narrower words are widened with zeros, and the signed ones keep their bit pattern: -1 in the
// style flags reads as 0xFFFFFFFF.
uint32_t word(Word w) {
  switch (w) {
    case SETTINGS:
      return g_defs.settings;
    case STYLE:
      return static_cast<uint32_t>(static_cast<int>(g_style_flags));
    case MODE:
      return g_logic_mode;
    case VIEW_REQUEST:
      return static_cast<uint32_t>(static_cast<int>(g_view_flags_req));
    case VIEW_BITS:
      return g_logic_view_bits;
    case VIEW_EXTRA:
      return g_view_extra_bits;
    case MAKER:
      return g_maker_options;
    case IMAGE_OPTIONS:
      return g_defs.image_options;
  }
  return 0;
}

// The counterpart of word(). The settings word takes the low 16 bits of the value, and the two
// view bytes take the low 8. Only the variable changes: the menu items keep their old checks until
// sync_menus or a handler sets them.
void set_word(Word w, uint32_t v) {
  switch (w) {
    case SETTINGS:
      g_defs.settings = static_cast<uint16_t>(v);
      break;
    case STYLE:
      g_style_flags = static_cast<int>(v);
      break;
    case MODE:
      g_logic_mode = v;
      break;
    case VIEW_REQUEST:
      g_view_flags_req = static_cast<int>(v);
      break;
    case VIEW_BITS:
      g_logic_view_bits = static_cast<uint8_t>(v);
      break;
    case VIEW_EXTRA:
      g_view_extra_bits = static_cast<uint8_t>(v);
      break;
    case MAKER:
      g_maker_options = v;
      break;
    case IMAGE_OPTIONS:
      g_defs.image_options = v;
      break;
  }
}

// Every option word as it stands, to put back.
struct AllWords {
  // One slot for each enumerator of Word, SETTINGS at 0 to IMAGE_OPTIONS at 7. A new enumerator
  // needs a larger array here, and the loops that run to 8, in this struct and in the tests, must
  // grow with it.
  uint32_t w[8];
  // These four are copied by their initialisers when the object is made, like the words in the
  // constructor, so the object has to be created before a test changes anything.
  float opacity = g_opacity;
  int shade = g_shade_level;
  uint16_t vset = g_vset_truths;
  uint8_t background = g_defs.image_background;
  AllWords() {
    for (int i = 0; i < 8; i++) w[i] = word(static_cast<Word>(i));
  }
  // Has to be called explicitly, as there is no destructor that does it. It can be called
  // repeatedly, which the sync_menus test uses to start its cases from the same words. Menus,
  // slider and toolbar are left as they are.
  void restore() const {
    for (int i = 0; i < 8; i++) set_word(static_cast<Word>(i), w[i]);
    g_opacity = opacity;
    g_shade_level = shade;
    g_vset_truths = vset;
    g_defs.image_background = background;
  }
};

// ---- The table of settings ---------------------------------------------------------------------------

struct CheckCase {
  int id;
  Word word;
  uint32_t bit;
  // Whether the change must also leave CMD_REEVAL in g_command. For the other rows the test
  // demands that g_command stays 0.
  bool reeval;
  int menu = -1;  // a real click on it in this top menu, else its event
};

TEST(Settings, EveryCheckItemSetsAndClearsItsBitWithItsReevaluation) {
  Started run;
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  // Held until the test returns, so that g_command and g_redraw still have the values the handler
  // gave them when they are compared.
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  const AllWords kept;

  // Each row is run twice, switching on and then off. A row without a fifth value keeps menu at -1
  // and goes through click_check; the rows that name a menu are clicked for real.
  const CheckCase cases[] = {
      {11, SETTINGS, 0x8000, false, MENU_SETTINGS},
      {31, MODE, 0x2000, true},
      {32, MODE, MODE_LINKS_TO_ELIMS, false},
      {39, VIEW_BITS, 0x08, false},
      {40, VIEW_BITS, 0x04, false},
      {42, VIEW_BITS, 0x20, false},
      {45, VIEW_EXTRA, 0x20, false, MENU_LOGIC_VIEW},
      {46, SETTINGS, 0x0008, false},
      {82, MODE, MODE_SHOW_FINS, false},
      {84, STYLE, 0x8, true, MENU_LOGIC_VIEW},
      {87, SETTINGS, 0x0004, true},
      {88, SETTINGS, 0x0002, false},
      {96, MODE, MODE_IGNORE_SINGLES, true, MENU_LOGIC_TOOLS},
      {97, SETTINGS, 0x0400, false},
      {98, STYLE, 0x800, false},
      {99, STYLE, 0x4, false},
      {100, STYLE, 0x80, false},
      {116, MAKER, 0x10000, false},
      {117, MAKER, 0x40000, false},
      {118, MAKER, 0x20000, false},
      {132, STYLE, 0x20, false},
      {133, STYLE, 0x2, false},
      {134, STYLE, 0x800000, false},
      {135, STYLE, 0x20000, false, MENU_STYLE},
      {139, STYLE, 0x40, false},
      {141, STYLE, 0x2000000, false},
      {142, STYLE, 0x400, false},
      {147, IMAGE_OPTIONS, 0x40000, false},
      {164, STYLE, 0x1000000, false},
      {167, IMAGE_OPTIONS, 0x20000, false},
      {191, SETTINGS, 0x0040, false},
      {195, VIEW_REQUEST, 0x1, false},
      {196, SETTINGS, 0x0020, false},
      {197, STYLE, 0x40000000, false, MENU_STYLE},
      {201, SETTINGS, 0x0100, false},
      {206, STYLE, 0x100, true},
      {210, MODE, MODE_MORE_DETAIL, false},
      {211, MODE, MODE_LOG_PATHS, false},
      {212, MODE, MODE_APPLY_VS, true},
      {213, MODE, MODE_STRONG_LINKS, true},
      {214, SETTINGS, 0x4000, false},
      {216, MODE, MODE_APPLY_AURS, true},
      {221, STYLE, 0x10, false},
      {233, SETTINGS, 0x0010, false, MENU_SETTINGS},
      {239, SETTINGS, 0x0080, false},
  };
  for (const CheckCase& c : cases) {
    for (const bool on : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "id " << c.id << (on ? " on" : " off"));
      // From the other state, with nothing pending.
      set_word(c.word, on ? word(c.word) & ~c.bit : word(c.word) | c.bit);
      // The item must show the state opposite to the wanted one, because a real click turns it
      // over. For "on" the bit is clear and the item unchecked, so the click checks it; had it
      // been checked already, the click would switch the setting off.
      if (item(c.id) != nullptr) item(c.id)->Check(!on);
      // Taken after the bit was preset, so the comparison below covers the whole word: a handler
      // that disturbed a neighbouring bit would fail too. For id 84 switched on, the style must
      // become its old value with 0x8 added.
      const uint32_t before = word(c.word);
      g_command = 0;
      g_redraw = 0;
      // The focus is put on the puzzle list on purpose. The focus check at the end of the pass
      // then shows that the command gave it back to the main frame, and not that it had been there
      // all along.
      g_puzzle_combo->SetFocus();
      if (c.menu >= 0) {
        ASSERT_TRUE(guitest::click_menu_item(arrivals, c.menu, c.id));
      } else {
        click_check(c.id, on);
      }
      EXPECT_EQ(word(c.word), on ? before | c.bit : before & ~c.bit);
      EXPECT_EQ(g_command, c.reeval ? CMD_REEVAL : 0);
      EXPECT_EQ(g_redraw, 1);
      EXPECT_TRUE(pump_until(guitest::main_frame_has_focus));
    }
  }
  // 41 and 198 have no row: the common path alone.
  for (int id : {41, 198}) {
    SCOPED_TRACE(id);
    // A snapshot to compare with, never put back: after the command the eight words must equal it.
    const AllWords now;
    g_command = 0;
    g_redraw = 0;
    guitest::send_menu_command(id);
    EXPECT_EQ(g_redraw, 1);
    EXPECT_EQ(g_command, 0);
    for (int i = 0; i < 8; i++) EXPECT_EQ(word(static_cast<Word>(i)), now.w[i]) << i;
  }
  kept.restore();
  // Cleared while the engine is still held, so that no re-evaluation left by the last case is
  // waiting when the park ends.
  g_command = 0;
}

TEST(Settings, TheRadioGroupsSetTheirValues) {
  Started run;
  ASSERT_TRUE(run.start());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  const AllWords kept;

  // Truths of the virtual set: the low four bits, re-evaluated; the rest of
  // the word stays.
  g_vset_truths = 0x30;
  // Counting down makes each click a real change: the low bits start at 0, so item 106 gives 0x34,
  // then 105 gives 0x33, and 102 ends at 0x30. Counting up, the first click would select the value
  // already there.
  for (int n = 4; n >= 0; n--) {
    g_command = 0;
    click_radio(102 + n);
    EXPECT_EQ(g_vset_truths, 0x30 + n);
    EXPECT_EQ(g_command, CMD_REEVAL);
  }
  // The maker's level: the low 16 bits and its button, the options kept.
  {
    // The level behind each of the items 107 to 115, in order. The numbers stop being consecutive
    // near the end: 113 stands for 6, 114 for 8 and 115 for 20.
    const int levels[] = {0, 1, 2, 3, 4, 5, 6, 8, 20};
    // Starts at level 7, which no entry of the table has, with an option bit above the level. The
    // bit must survive each click: item 114 has to give 0x40008.
    g_maker_options = 0x40000 | 7;
    for (int i = 8; i >= 0; i--) {
      g_command = 0;
      click_radio(107 + i);
      EXPECT_EQ(g_maker_options, 0x40000u | static_cast<uint32_t>(levels[i])) << i;
      // The button's picture is changed through the hand-over queue, whereas the word checked
      // above is already set when the command returns.
      ASSERT_TRUE(handed_over());
      EXPECT_TRUE(shows(TB_MAKER, maker_icon_bitmap(levels[i]))) << i;
      EXPECT_EQ(g_command, 0);
    }
  }
  // 3D size: the two size bits.
  const struct {
    // The order covers the direct change from larger to smaller and back as well as the way
    // through normal. If a handler set its own bit without clearing the other, the second step
    // would leave both set.
    int id, style;
  } sizes[] = {{144, STYLE_LARGER}, {146, STYLE_SMALLER}, {145, 0}, {146, STYLE_SMALLER}, {144, STYLE_LARGER}};
  g_style_flags = 0x11;
  for (const auto& s : sizes) {
    click_radio(s.id);
    EXPECT_EQ(g_style_flags, 0x11 | s.style) << s.id;
  }
  // The background of saved images.
  for (int n : {3, 0, 2, 1}) {
    click_radio(160 + n);
    EXPECT_EQ(g_defs.image_background, n);
  }
  // 202, which no item carries: checked, the frame off; unchecked, on.
  g_view_flags_req = 0x11 | VIEW_FRAME;
  guitest::send_menu_command(202, 1);
  EXPECT_EQ(g_view_flags_req, 0x11 | VIEW_NO_FRAME);
  guitest::send_menu_command(202, 0);
  EXPECT_EQ(g_view_flags_req, 0x11 | VIEW_FRAME);
  kept.restore();
  g_command = 0;
}

// ---- Grid sizes on the screen ----------------------------------------------------------------------

// The width on the screen of the board's box lines (drawn shaded in this
// colour); the horizontal ones cross the whole board.
int board_width_on_screen() {
  const xtest::Capture c = guitest::capture(guitest::screen_rect_of_client(g_main_panel));
  // Start values for an empty range. If no pixel matches, the result is -1 - width + 1, the
  // negative width of the capture, for example -600, which no caller can take for a board.
  int left = c.width, right = -1;
  for (int y = 0; y < c.height; y++)
    for (int x = 0; x < c.width; x++) {
      // Three bytes a pixel, row after row: in a capture 100 wide, the pixel at x 2, y 1 starts at
      // byte (100 + 2) * 3 = 306. The cast makes the multiplication run in size_t.
      const uint8_t* p = &c.rgb[(static_cast<size_t>(y) * c.width + x) * 3];
      // Each channel may differ by 5 from the line colour, so red and green pass from 126 to 136
      // and blue from 137 to 147.
      if (std::abs(p[0] - 0x83) <= 5 && std::abs(p[1] - 0x83) <= 5 && std::abs(p[2] - 0x8e) <= 5) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  // Both end columns belong to the line, hence the added one: columns 10 to 333 are 324 pixels.
  return right - left + 1;
}

TEST(Settings, TheFourGridSizesChangeTheBoardOnTheScreen) {
  Started run;
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  // There is no park in this test, since the engine has to draw the board anew at each size. Only
  // the settings word is put back at the end.
  const uint16_t settings = g_defs.settings;
  struct Size {
    int id;
    uint16_t bits;
  } sizes[] = {{81, 0}, {80, PREF_SIZE_B}, {79, PREF_SIZE_A}, {78, PREF_SIZE_A | PREF_SIZE_B}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.id);
    // Counted before the click, so that the wait below ends with a view shown after it and the old
    // picture is not measured.
    const int views = g_main_panel->views_shown();
    click_radio(s.id);
    EXPECT_EQ(g_defs.settings & (PREF_SIZE_A | PREF_SIZE_B), s.bits);
    const SizeMode& m = g_size_modes[size_mode()];
    // The client width is the width of the size mode plus whatever the puzzle list has grown by,
    // so the expected value is computed again at each poll.
    EXPECT_TRUE(pump_until([&] { return g_main_frame->GetClientSize().x == m.frame_width + puzzle_list_grown(); }));
    // The engine draws the board at its new size: its box lines as wide as
    // the board.
    ASSERT_TRUE(pump_until([&] { return g_main_panel->views_shown() > views; }));
    // The two size bits form the index, A worth 2 and B worth 1: item 81 uses entry 0, 80 entry 1,
    // 79 entry 2 and 78 entry 3. The board is 36 of those cells wide.
    const int board = 36 * g_cell_sizes[(s.bits & PREF_SIZE_A ? 2 : 0) + (s.bits & PREF_SIZE_B ? 1 : 0)];
    int width = 0;
    // The measured width is stored from inside the wait so that the message can print the last
    // one. The message, with its saved capture, is evaluated only when the expectation fails.
    EXPECT_TRUE(pump_until([&] { return std::abs((width = board_width_on_screen()) - board) <= 3; }))
        << width << " for " << board << ", saved "
        << guitest::save_capture(guitest::capture(guitest::screen_rect_of_client(g_main_panel)),
                                 "grid-" + std::to_string(s.id));
  }
  g_defs.settings = settings;
}

// ---- Edit modes --------------------------------------------------------------------------------------

TEST(Settings, TheEditModeSwitchesAndTheirAlreadyActiveExits) {
  Started run;
  ASSERT_TRUE(run.start());
  guitest::CommandArrivals arrivals;
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  // The mode bits that have nothing to do with editing. Test states are built by adding edit bits
  // to these, so the unrelated options stay as the program set them.
  const uint32_t others = g_logic_mode & ~static_cast<uint32_t>(MODE_EDIT_MASK | MODE_AUTO);
  auto edit_mode = [] { return g_logic_mode & (MODE_EDIT_MASK | MODE_AUTO); };
  g_logic_mode = others | MODE_TRUTHS;

  // [T] while [T] is active: "*Find Cover Groups" enabled, nothing else (the
  // button's event: the real pointer on its way asks the panel for frames).
  enable_menu_item(ID_FIND_COVER_GROUPS, false);
  g_command = 0;
  g_redraw = 0;
  // The zeros expected below show that the handler leaves early here, before it posts a command or
  // asks for a redraw; enabling the cover-group item is its one visible effect.
  guitest::send_button_click(ID_TOOL_T);
  EXPECT_TRUE(enabled(ID_FIND_COVER_GROUPS));
  EXPECT_EQ(edit_mode(), MODE_TRUTHS);
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(g_redraw, 0);

  // [T] to [A]: the base/cover toggle cleared, re-evaluated, 62 off.
  g_link_choice = 1;
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_TOOL_A));
  // The automatic mode is not a value of its own but MODE_TRUTHS with MODE_AUTO added. Code that
  // looks at MODE_TRUTHS alone takes [A] for [T] as well.
  EXPECT_EQ(edit_mode(), MODE_TRUTHS | MODE_AUTO);
  EXPECT_EQ(g_link_choice, 0);
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_EQ(g_redraw, 1);
  EXPECT_FALSE(enabled(ID_FIND_COVER_GROUPS));
  ASSERT_TRUE(handed_over());
  EXPECT_TRUE(shows(TB_MODE_A, g_toolbar_table[TB_MODE_A].selected));
  EXPECT_TRUE(shows(TB_MODE_T, g_toolbar_table[TB_MODE_T].normal));
  // [A] again: nothing.
  g_command = 0;
  g_redraw = 0;
  // The mode was entered by the toolbar id and is requested again by the menu id. Both ids lead to
  // the same mode, so the second request must find it active.
  click_radio(ID_MODE_A);
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(g_redraw, 0);

  // [A] to [T]: MODE_AUTO cleared, re-evaluated, 62 on.
  click_radio(ID_MODE_T);
  EXPECT_EQ(edit_mode(), MODE_TRUTHS);
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_TRUE(enabled(ID_FIND_COVER_GROUPS));

  // [C]: the candidates alone; 62 off; again: nothing.
  g_command = 0;
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_TOOL_C));
  // Both MODE_TRUTHS and MODE_AUTO have to go, as the engine was in a truth mode just before.
  EXPECT_EQ(edit_mode(), MODE_CANDIDATES);
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_FALSE(enabled(ID_FIND_COVER_GROUPS));
  g_command = 0;
  g_redraw = 0;
  click_radio(ID_MODE_C);
  EXPECT_EQ(g_command, 0);
  EXPECT_EQ(g_redraw, 0);

  // The cover groups: no re-evaluation (the engine is asked for the groups
  // instead); the edit modes off, the group items on.
  g_logic_mode = others | MODE_TRUTHS | MODE_AUTO;
  g_command = 0;
  guitest::send_menu_command(ID_FIND_COVER_GROUPS);
  EXPECT_EQ(edit_mode(), MODE_COVER_GROUPS);
  // Only the re-evaluation bit is tested, not the whole of g_command, because the request for the
  // groups may have set another bit there.
  EXPECT_EQ(g_command & CMD_REEVAL, 0);
  EXPECT_EQ(g_redraw, 1);
  ASSERT_TRUE(handed_over());
  for (int id : {59, 60, 61, 62}) EXPECT_FALSE(enabled(id)) << id;
  for (int id : {28, 29, 30}) EXPECT_TRUE(enabled(id)) << id;
  for (int b : {TB_MODE_C, TB_MODE_A, TB_MODE_T}) EXPECT_FALSE(button(b)->IsEnabled()) << b;
  // Again: nothing.
  g_redraw = 0;
  // The item is disabled by now, so no user click could send this. The event goes straight to the
  // handler and shows that the handler has its own test for a mode already active.
  guitest::send_menu_command(ID_FIND_COVER_GROUPS);
  EXPECT_EQ(g_redraw, 0);
  // Back to [T] by its event: the modes on, the group items off.
  click_radio(ID_MODE_T);
  // The menu items for the modes were disabled when this command came, yet the handler still
  // accepts it: leaving the cover groups does not depend on an enabled item.
  EXPECT_EQ(edit_mode(), MODE_TRUTHS);
  ASSERT_TRUE(handed_over());
  for (int id : {59, 60, 61, 62}) EXPECT_TRUE(enabled(id)) << id;
  for (int id : {28, 29, 30}) EXPECT_FALSE(enabled(id)) << id;
  g_command = 0;
}

// ---- The resets --------------------------------------------------------------------------------------

TEST(Settings, TheThreeDefaultsResetTheirGroupsOnly) {
  Started run;
  ASSERT_TRUE(run.start());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  const AllWords kept;

  // Styles: the style bits of the group, the view frame, the opacity; the
  // settings word (the custom grid colour with it) stays.
  g_style_flags = -1;
  // VIEW_NO_FRAME must be exchanged for VIEW_FRAME while the lowest bit stays, which shows that
  // the reset replaces the frame choice and not the whole word.
  g_view_flags_req = VIEW_NO_FRAME | 0x1;
  g_defs.settings = PREF_CUSTOM_GRID_COLOUR | PREF_SHOW_AXIS;
  g_opacity = 0.25f;
  g_logic_slider->SetValue(25);
  guitest::send_menu_command(ID_DEFAULT_STYLES);
  // The bits the style reset must clear. The word started as -1, with all bits set, so each bit
  // the reset touches shows up, and one missing from this list or added to it fails the
  // comparison.
  const int cleared = STYLE_PERSPECTIVE | STYLE_VALUES | STYLE_LARGER | STYLE_SMALLER | 0x20000 | STYLE_HIDE_VALUES |
                      STYLE_ALL_ELIMS | 0x40000000 | STYLE_3D_SIZES | STYLE_TOP_WALL;
  EXPECT_EQ(g_style_flags, (~cleared) | STYLE_SHADOWS | STYLE_SIZE_3);
  EXPECT_EQ(g_view_flags_req, VIEW_FRAME | 0x1);
  EXPECT_EQ(g_defs.settings, PREF_CUSTOM_GRID_COLOUR | PREF_SHOW_AXIS);
  EXPECT_FLOAT_EQ(g_opacity, 1.0f);
  ASSERT_TRUE(handed_over());
  // The slider works in percent of the opacity, so the reset to 1.0 must move it from 25 to 100.
  EXPECT_EQ(g_logic_slider->GetValue(), 100);
  EXPECT_TRUE(checked(ID_3D_NORMAL));
  EXPECT_TRUE(checked(ID_CUSTOM_GRID_COLOUR));

  // Settings on a word of 0xFFFF: 0xFF11; the maker at level 0 with its
  // minimal puzzles; the shade at 205, in the palette too.
  g_defs.settings = 0xffff;
  g_maker_options = 0xffff0007u;
  g_shade_level = 130;
  // Builds the palette for a shade level of 130 first. The light colours checked below are then
  // right only if the reset rebuilt the palette, and not merely the level.
  make_palette();
  g_opacity = 0.5f;
  guitest::send_menu_command(ID_DEFAULT_SETTINGS);
  // The reset clears 0x00EE, the bits 0x80, 0x40, 0x20, 0x08, 0x04 and 0x02. In the table of check
  // items these belong to 239, 191, 196, 46, 87 and 88, the settings items expected unchecked
  // below.
  EXPECT_EQ(g_defs.settings, 0xff11);
  // Level 7 in the low 16 bits becomes 0, and the option bits 0x10000 and 0x20000 are cleared.
  // 0x40000, the bit of item 117, is still set, as are the bits above it.
  EXPECT_EQ(g_maker_options, 0xfffc0000u);
  EXPECT_EQ(g_shade_level, 205);
  for (int d = 0; d < 9; d++)
    EXPECT_EQ(g_digit_light[d], colour_blend(0xffffff, g_digit_colours[d], 105)) << d;
  EXPECT_FLOAT_EQ(g_opacity, 1.0f);
  ASSERT_TRUE(handed_over());
  for (int id : {233, 201, 117, 107}) EXPECT_TRUE(checked(id)) << id;
  for (int id : {88, 87, 46, 196, 191, 239, 116}) EXPECT_FALSE(checked(id)) << id;
  EXPECT_TRUE(shows(TB_MAKER, 92));

  // Views: the zones and highlights off, the links to eliminations on, the
  // candidates and logic shown.
  g_logic_mode = (g_logic_mode & ~static_cast<uint32_t>(MODE_LINKS_TO_ELIMS)) | MODE_SHOW_FINS;
  g_style_flags = STYLE_LINK_ZONES | STYLE_ZONES | STYLE_TRUTH_ZONES | STYLE_ALS_HIGHLIGHT | STYLE_ALL_LINK_CANDS |
                  STYLE_CUBES | STYLE_HIDE_LOGIC | STYLE_HIDE_CANDS | STYLE_SHADOWS;
  // Both bytes start full so that the cleared bits show. The first loses its low six bits, 0x3F,
  // and ends at 0xC0; the second loses 0xA0 and ends at 0x5F.
  g_logic_view_bits = 0xff;
  g_view_extra_bits = 0xff;
  // Gives the button the picture it has while both candidates and logic are hidden, so that
  // finding picture 56 and the first tip afterwards proves that the reset changed them.
  set_toolbar_icon(TB_HIDE_SHOW, 57, 2);
  guitest::send_menu_command(ID_DEFAULT_VIEWS);
  EXPECT_EQ(g_logic_mode & (MODE_LINKS_TO_ELIMS | MODE_SHOW_FINS), MODE_LINKS_TO_ELIMS);
  // The zone, highlight and hide bits are gone, the digit labels are switched on although the word
  // did not have them, and the shadows, which are not in this group, remain.
  EXPECT_EQ(g_style_flags, STYLE_DIGIT_LABELS | STYLE_SHADOWS);
  EXPECT_EQ(g_logic_view_bits, 0xc0);
  EXPECT_EQ(g_view_extra_bits, 0x5f);
  ASSERT_TRUE(handed_over());
  EXPECT_TRUE(shows(TB_HIDE_SHOW, 56));
  EXPECT_EQ(tip_of(TB_HIDE_SHOW), g_toolbar_table[TB_HIDE_SHOW].tip1);
  for (int id : {98, 136, 84, 99, 100, 206, 82, 39, 40, 45}) EXPECT_FALSE(checked(id)) << id;
  EXPECT_TRUE(checked(32));
  kept.restore();
}

// ---- sync_menus ---------------------------------------------------------------------------------------

// The engine's counts that the menus show, set and put back.
struct Counts {
  // The neutral state: one solution, one path, a file with a version, and nothing to apply. A case
  // names just the counts it cares about and gets these values for the rest.
  int elims = 0, assigns = 0, vset = 0, assume = 0, solutions = 1, paths = 1, url = 0, diag = 0, version = 1;
};

// Copies the engine's counts when made and puts them back when destroyed, so a failed ASSERT that
// leaves the test early restores them too. The test declares it after the park, and since locals
// are destroyed in reverse order, the engine is still held while they are written back.
struct EngineCountsKept {
  int elims = g_elim_count, assigns = g_assign_count, vset = g_vset_count, assume = g_assume_flags,
      solutions = g_solution_count, paths = g_path_count, url = g_puzzle_has_url, diag = g_diag_state,
      version = g_pfile_version, trace = g_trace_kind;
  ~EngineCountsKept() {
    g_elim_count = elims;
    g_assign_count = assigns;
    g_vset_count = vset;
    g_assume_flags = assume;
    g_solution_count = solutions;
    g_path_count = paths;
    g_puzzle_has_url = url;
    g_diag_state = diag;
    g_pfile_version = version;
    g_trace_kind = trace;
  }
};

// Writes all nine counts, so nothing of an earlier case remains. The trace kind is not among them:
// a case that changes it has to reset it itself.
void set_counts(const Counts& c) {
  g_elim_count = c.elims;
  g_assign_count = c.assigns;
  g_vset_count = c.vset;
  g_assume_flags = c.assume;
  g_solution_count = c.solutions;
  g_path_count = c.paths;
  g_puzzle_has_url = c.url;
  g_diag_state = c.diag;
  g_pfile_version = c.version;
}

// One step of the sync test. set changes the words and counts, sync_menus(partial) runs, and
// expect looks at the widgets once the hand-over queue is empty.
struct SyncCase {
  const char* what;
  std::function<void()> set;
  std::function<void()> expect;
  int partial = 0;
};

TEST(Settings, SyncMenusSetsTheItemsFromTheWordsAndTheEnginesCounts) {
  Started run;
  ASSERT_TRUE(run.start());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  const AllWords kept;
  const EngineCountsKept counts_kept;
  const uint32_t others = g_logic_mode & ~static_cast<uint32_t>(MODE_EDIT_MASK | MODE_AUTO);

  // The order of the rows matters. The words and counts are reset before each case, but the
  // widgets keep what the previous case left, and the row about the kept Apply picture relies on
  // the row before it.
  const SyncCase cases[] = {
      {"two solutions: Apply AURs unchecked and disabled",
       [] {
         set_counts({.solutions = 2});
         g_logic_mode |= MODE_APPLY_AURS;
       },
       [] {
         // The mode bit is set in this case, so the unchecked item comes from the second solution
         // and not from the word.
         EXPECT_FALSE(checked(216));
         EXPECT_FALSE(enabled(216));
       }},
      {"one solution: Apply AURs as the mode says",
       [] {
         set_counts({.solutions = 1});
         g_logic_mode |= MODE_APPLY_AURS;
       },
       [] {
         EXPECT_TRUE(checked(216));
         EXPECT_TRUE(enabled(216));
       }},
      {"one path: Show All Eliminates unchecked and disabled",
       [] {
         set_counts({.paths = 1});
         g_style_flags |= STYLE_ALL_ELIMS;
       },
       [] {
         EXPECT_FALSE(checked(164));
         EXPECT_FALSE(enabled(164));
       }},
      {"no path either",
       [] {
         set_counts({.paths = 0});
         g_style_flags |= STYLE_ALL_ELIMS;
       },
       [] {
         EXPECT_FALSE(checked(164));
         EXPECT_FALSE(enabled(164));
       }},
      {"two paths: as the style says",
       [] {
         set_counts({.paths = 2});
         g_style_flags |= STYLE_ALL_ELIMS;
       },
       [] {
         EXPECT_TRUE(checked(164));
         EXPECT_TRUE(enabled(164));
       }},
      {"maker levels 6 and 7 share an item",
       [] { g_maker_options = 7; }, [] { EXPECT_TRUE(checked(113)); }},
      {"level 9", [] { g_maker_options = 0x40000 | 9; },
       [] {
         // Item 114 selects level 8 when clicked, so levels 8 and 9 share it. The option bit
         // 0x40000 above the level checks 117 and must not disturb the choice of the radio item.
         EXPECT_TRUE(checked(114));
         EXPECT_TRUE(checked(117));
         EXPECT_FALSE(checked(116));
       }},
      {"level 20", [] { g_maker_options = 20; }, [] { EXPECT_TRUE(checked(115)); }},
      {"a level outside 0-9 and 20 leaves the radio as it was",
       [] {
         g_menu_bar->Check(110, true);
         g_maker_options = 12;
       },
       [] { EXPECT_TRUE(checked(110)); }},
      {"the candidate mode",
       [others] { g_logic_mode = others | MODE_CANDIDATES; },
       [] {
         EXPECT_TRUE(checked(59));
         EXPECT_FALSE(enabled(62));
         for (int id : {182, 183}) EXPECT_TRUE(enabled(id)) << id;
         for (int id : {33, 24, 25}) EXPECT_FALSE(enabled(id)) << id;
       }},
      {"the truth mode with eliminations",
       [others] {
         g_logic_mode = others | MODE_TRUTHS;
         set_counts({.elims = 3});
       },
       [] {
         EXPECT_TRUE(checked(60));
         EXPECT_TRUE(enabled(62));
         // Compare with the candidate mode above, where 33, 24 and 25 are off: with truths and
         // eliminations at hand they come on.
         for (int id : {182, 183, 33, 24, 25}) EXPECT_TRUE(enabled(id)) << id;
         for (int id : {28, 29, 30}) EXPECT_FALSE(enabled(id)) << id;
       }},
      {"the automatic truth mode: no conversion or removal",
       [others] {
         g_logic_mode = others | MODE_TRUTHS | MODE_AUTO;
         set_counts({.elims = 3});
       },
       [] {
         EXPECT_TRUE(checked(61));
         EXPECT_FALSE(enabled(62));
         // The counts are those of the truth mode case, so MODE_AUTO alone makes the difference:
         // 33 and 24 go off while 25 stays available.
         for (int id : {33, 24}) EXPECT_FALSE(enabled(id)) << id;
         EXPECT_TRUE(enabled(25));
       }},
      {"the cover-group mode",
       [others] { g_logic_mode = others | MODE_COVER_GROUPS; },
       [] {
         EXPECT_FALSE(enabled(62));
         for (int id : {28, 29, 30}) EXPECT_TRUE(enabled(id)) << id;
         for (int id : {59, 60, 61, 182, 183, 33, 24, 25}) EXPECT_FALSE(enabled(id)) << id;
         for (int b : {TB_MODE_C, TB_MODE_A, TB_MODE_T}) EXPECT_FALSE(button(b)->IsEnabled()) << b;
       }},
      {"a stored diagram in a file with a version",
       [] { set_counts({.diag = 3, .version = 1}); },
       [] {
         EXPECT_TRUE(enabled(187));
         EXPECT_TRUE(enabled(186));
       }},
      {"no file version",
       [] { set_counts({.diag = 3, .version = 0}); },
       [] {
         EXPECT_FALSE(enabled(187));
         EXPECT_FALSE(enabled(186));
       }},
      {"the virtual set, assumptions and a web address",
       [] {
         set_counts({.vset = 4, .assume = 2, .url = 1});
         g_logic_mode |= MODE_APPLY_VS;
         g_vset_truths = 3;
       },
       [] {
         EXPECT_TRUE(enabled(212));
         EXPECT_TRUE(checked(212));
         EXPECT_TRUE(enabled(180));
         EXPECT_TRUE(enabled(226));
         // The radio item is 102 plus the number of truths: 3 checks 105, and 0 checks 102 in the
         // next case.
         EXPECT_TRUE(checked(105));
       }},
      {"none of them",
       [] {
         set_counts({});
         g_logic_mode &= ~static_cast<uint32_t>(MODE_APPLY_VS);
         g_vset_truths = 0;
       },
       [] {
         EXPECT_FALSE(enabled(212));
         EXPECT_FALSE(checked(212));
         EXPECT_FALSE(enabled(180));
         EXPECT_FALSE(enabled(226));
         EXPECT_TRUE(checked(102));
       }},
      {"eliminations and assignments: the Apply button on with its picture",
       [] { set_counts({.elims = 2, .assigns = 1}); },
       [] {
         EXPECT_TRUE(button(TB_APPLY)->IsEnabled());
         EXPECT_TRUE(shows(TB_APPLY, 91));
       }},
      {"eliminations alone", [] { set_counts({.elims = 2}); },
       [] {
         EXPECT_TRUE(button(TB_APPLY)->IsEnabled());
         EXPECT_TRUE(shows(TB_APPLY, 69));
       }},
      {"assignments alone", [] { set_counts({.assigns = 2}); },
       [] {
         EXPECT_TRUE(button(TB_APPLY)->IsEnabled());
         EXPECT_TRUE(shows(TB_APPLY, 90));
       }},
      {"nothing to apply: off, the picture kept", [] { set_counts({}); },
       [] {
         EXPECT_FALSE(button(TB_APPLY)->IsEnabled());
         // Picture 90 is the one the previous case, assignments alone, put on the button. With
         // nothing to apply the button is disabled but its picture is not changed.
         EXPECT_TRUE(shows(TB_APPLY, 90));
       }},
      {"the solver window open: off", [] {
         set_counts({.elims = 2});
         g_solver_window_open = 1;
       },
       [] {
         EXPECT_FALSE(button(TB_APPLY)->IsEnabled());
         // Put back here because neither the kept words nor set_counts cover this flag; left at 1,
         // it would keep the Apply button off in the cases that follow.
         g_solver_window_open = 0;
       }},
      {"the grid sizes, the layout, the 3D size and the image background",
       [] {
         g_defs.settings = PREF_SIZE_B | PREF_COMPACT;
         g_style_flags = STYLE_SMALLER;
         // A value above the four that the items set, 0 to 3. It has to show item 162, the one for
         // 2, which is what the low two bits of 6 give.
         g_defs.image_background = 6;
       },
       [] {
         EXPECT_TRUE(checked(80));
         EXPECT_TRUE(checked(ID_COMPACT_LAYOUT));
         EXPECT_TRUE(checked(146));
         EXPECT_TRUE(checked(162));
       }},
      {"the other grid sizes",
       [] {
         g_defs.settings = PREF_SIZE_A | PREF_SIZE_B;
         // With both size bits set the larger size wins, and item 144 is the one expected.
         g_style_flags = STYLE_LARGER | STYLE_SMALLER;
       },
       [] {
         EXPECT_TRUE(checked(78));
         EXPECT_FALSE(checked(ID_COMPACT_LAYOUT));
         EXPECT_TRUE(checked(144));
       }},
      {"the slider from the opacity", [] { g_opacity = 0.37f; },
       [] { EXPECT_EQ(g_logic_slider->GetValue(), 37); }},
      {"the slider from the traced logic's intensity",
       [] {
         g_trace_kind = 1;
         // While something is traced the slider shows this intensity in percent instead of the
         // opacity: 0.64 must appear as 64.
         g_logic_intensity = 0.64f;
       },
       [] {
         EXPECT_EQ(g_logic_slider->GetValue(), 64);
         // The trace kind outlives the case otherwise, and the slider would go on showing the
         // intensity when a later case sets the opacity.
         g_trace_kind = 0;
       }},
      {"the view bits and the checks of the second part",
       [] {
         g_logic_view_bits = VIEW_BITS_RANK0_BLACK;
         g_view_extra_bits = VIEW_EXTRA_PERMS;
         g_defs.settings = PREF_GAME_MODE | PREF_LEGEND | PREF_FREEZE_3D;
         g_defs.image_options = 0x40000;
         g_style_flags = STYLE_HIDE_VALUES | 0x40 | STYLE_TOP_WALL;
         g_logic_mode |= MODE_IGNORE_SINGLES | MODE_LOG_PATHS | MODE_LINKS_TO_ELIMS;
       },
       [] {
         for (int id : {39, 45, 233, 11, 46, 147, 134, 139, 142, 96, 211, 32}) EXPECT_TRUE(checked(id)) << id;
         for (int id : {40, 201, 97, 87, 88, 191, 135, 167, 210, 214, 239}) EXPECT_FALSE(checked(id)) << id;
       }},
      {"partial 1 stops before the maker",
       [] {
         // Item 107 is checked by hand while the word asks for level 3, which is item 110, and the
         // opacity asks for 50. A partial run must leave both the radio and the slider alone.
         g_menu_bar->Check(107, true);
         g_maker_options = 3;
         g_opacity = 0.5f;
       },
       [] {
         EXPECT_TRUE(checked(107));
         EXPECT_NE(g_logic_slider->GetValue(), 50);
       },
       1},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The words first, then a plain truth mode and neutral counts, then the changes of the case
    // itself; in another order the case would be overwritten.
    kept.restore();
    g_logic_mode = others | MODE_TRUTHS;
    set_counts({});
    c.set();
    sync_menus(c.partial);
    ASSERT_TRUE(handed_over());
    c.expect();
  }

  // No edit mode: logged on a line of its own, and the rest is set.
  kept.restore();
  const size_t lines = log_count("NO MODE IN SUDW\n");
  g_logic_mode = others;
  g_style_flags = STYLE_ZONES;
  sync_menus(0);
  ASSERT_TRUE(handed_over());
  EXPECT_EQ(log_count("NO MODE IN SUDW\n"), lines + 1);
  EXPECT_TRUE(checked(84));

  // From the engine's thread: the counts as they were at the call, although
  // they change before the GUI thread runs it.
  kept.restore();
  g_logic_mode = others | MODE_TRUTHS;
  set_counts({.solutions = 2, .paths = 3, .url = 1});
  g_style_flags = STYLE_ALL_ELIMS;
  // After the join the call has returned, but this thread has not run the event loop yet, so the
  // menu work is still queued when the counts are changed in the next line.
  std::thread([] { sync_menus(0); }).join();
  set_counts({.solutions = 1, .paths = 1});
  ASSERT_TRUE(handed_over());
  // Two solutions at the call disable 216 although there is one now. In the same way 164 is
  // enabled by the three paths, and 226 by the web address, which the second set_counts has
  // already removed.
  EXPECT_FALSE(enabled(216));
  EXPECT_TRUE(enabled(164));
  EXPECT_TRUE(checked(164));
  EXPECT_TRUE(enabled(226));
  kept.restore();
}

TEST(Settings, AfterTheDefaultsUndoKeepsItsEnableAndApplyStaysOffOnTheScreen) {
  Started run;
  ASSERT_TRUE(run.start());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    // As the undo ring does after a change: undo possible, redo not.
    enable_undo(1);
    // Undo on and redo off are opposite values, so a reset that gave both buttons one common
    // default would be noticed on one of them.
    enable_redo(0);
    ASSERT_TRUE(handed_over());
    ASSERT_TRUE(button(TB_UNDO)->IsEnabled());
    ASSERT_FALSE(button(TB_APPLY)->IsEnabled());
    for (int id : {ID_DEFAULT_VIEWS, ID_DEFAULT_STYLES, ID_DEFAULT_SETTINGS}) {
      SCOPED_TRACE(id);
      guitest::send_menu_command(id);
      ASSERT_TRUE(handed_over());
      // The button and its menu item 241 are checked together, and so are Redo and 242 below: each
      // pair must stay in step through the reset.
      EXPECT_TRUE(button(TB_UNDO)->IsEnabled());
      EXPECT_TRUE(enabled(241));
      EXPECT_FALSE(button(TB_REDO)->IsEnabled());
      EXPECT_FALSE(enabled(242));
      EXPECT_FALSE(button(TB_APPLY)->IsEnabled());
      // The other buttons take their default enables.
      for (int b : {TB_HIDE_SHOW, TB_MAKER, TB_SOLVER, TB_MODE_T, TB_LOAD, TB_PREV_PATH})
        EXPECT_TRUE(button(b)->IsEnabled()) << b;
    }
    EXPECT_EQ(undo_enable_shown(), 1);
    EXPECT_EQ(redo_enable_shown(), 0);
  }
  // On the screen: Undo shows its own picture, Apply its disabled one.
  auto looks = [](int index, int bitmap) {
    const wxRect r = button(index)->GetScreenRect();
    const xtest::Capture shot = guitest::capture({r.x, r.y, r.width, r.height});
    const wxImage image = g_bitmaps[bitmap].ConvertToImage();
    const wxPoint at = button(index)->bitmap_origin();
    int same = 0, total = 0;
    for (int y = 0; y < image.GetHeight(); y++)
      for (int x = 0; x < image.GetWidth(); x++) {
        // Pixels in the mask colour are transparent and show the button's background, so they say
        // nothing about which picture is drawn.
        if (image.HasMask() && image.GetRed(x, y) == image.GetMaskRed() && image.GetGreen(x, y) == image.GetMaskGreen() &&
            image.GetBlue(x, y) == image.GetMaskBlue())
          continue;
        const int sx = at.x + x, sy = at.y + y;
        // Parts of the picture beyond the captured rectangle are left out of the total, so they
        // count neither for nor against a match.
        if (sx >= shot.width || sy >= shot.height) continue;
        const uint8_t* p = &shot.rgb[(static_cast<size_t>(sy) * shot.width + sx) * 3];
        total++;
        if (std::abs(p[0] - image.GetRed(x, y)) <= 2 && std::abs(p[1] - image.GetGreen(x, y)) <= 2 &&
            std::abs(p[2] - image.GetBlue(x, y)) <= 2)
          same++;
      }
    // At least nine tenths of the counted pixels must agree: of 400, 360. With nothing to compare
    // the answer is false, so an empty picture never passes as shown.
    return total > 0 && same * 10 >= total * 9;
  };
  EXPECT_TRUE(pump_until([&] { return looks(TB_UNDO, g_toolbar_table[TB_UNDO].normal); }));
  // Guards the check above as well: if the normal and the disabled picture were nearly alike, both
  // comparisons would succeed and this line would fail.
  EXPECT_FALSE(looks(TB_UNDO, g_toolbar_table[TB_UNDO].disabled));
  EXPECT_TRUE(pump_until([&] { return looks(TB_APPLY, g_toolbar_table[TB_APPLY].disabled); }));
}

// ---- Hide/Show -----------------------------------------------------------------------------------------

// Loads puzzle 1 of the puzzle file, as the puzzle list does.
bool load_first_puzzle() {
  {
    // The park covers the reading of the index and the posting of the request, and it ends with
    // this block. The wait below needs the engine free, or the reload would not be carried out.
    auto park = guitest::park_for_test();
    if (!park || read_pfile_index() < 1) return false;
    // Emptied beforehand so that a title found later must come from this load.
    g_puzzle_title[0] = 0;
    post_reload(0, LOAD_PFILE);
  }
  return pump_until(
      [] {
        // Each poll holds the engine briefly while it reads the reload flag and the title. If the
        // hold is not granted, the poll counts as not yet ready and is tried again.
        EnginePark query(EnginePark::kQuery);
        return query && g_reload == 0 && g_puzzle_title[0] != 0;
      });
}

// Pixels of the panel in the ink of the plain candidates as the board shows
// them (the values are drawn lighter).
int candidate_pixels() {
  // Counts the pixels within 6 of the ink colour. The number has no meaning in itself: callers
  // compare one count with another or with a generous threshold.
  return guitest::count_near(guitest::capture(guitest::screen_rect_of_client(g_main_panel)), 0x3a3a3c, 6);
}

TEST(Settings, HideShowHidesBothAndTheMenuItemTheCandidatesAlone) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(load_first_puzzle());
  guitest::CommandArrivals arrivals;
  const int style = g_style_flags;

  // The candidates on the screen, then hidden through the menu item.
  g_style_flags = style & ~(STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC);
  // The style word was written directly, without a handler that would ask for a frame, so the test
  // asks for it.
  g_redraw = 1;
  int shown = 0;
  ASSERT_TRUE(pump_until([&] { return (shown = candidate_pixels()) > 2000; }))
      << shown << " saved "
      << guitest::save_capture(guitest::capture(guitest::screen_rect_of_client(g_main_panel)), "shown");
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_LOGIC_VIEW, ID_HIDE_CANDIDATES));
  EXPECT_EQ(g_style_flags & (STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC), STYLE_HIDE_CANDS);
  int hidden = 0;
  // Not zero but under a quarter of the earlier count, for example below 1000 after 4000, since
  // other dark pixels of the panel may be near the same ink.
  EXPECT_TRUE(pump_until([&] { return (hidden = candidate_pixels()) < shown / 4; }))
      << shown << " " << hidden << " saved "
      << guitest::save_capture(guitest::capture(guitest::screen_rect_of_client(g_main_panel)), "hidden");
  ASSERT_TRUE(handed_over());
  EXPECT_TRUE(checked(ID_HIDE_CANDIDATES));
  EXPECT_FALSE(checked(ID_HIDE_LOGIC));
  // One of the two hidden leaves the button as it was.
  EXPECT_TRUE(shows(TB_HIDE_SHOW, 56));

  // The engine is held only from here on. The steps before needed it to draw the candidates and
  // then the board without them.
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  // Candidates shown and logic hidden: the button hides both.
  g_style_flags = (style & ~STYLE_HIDE_CANDS) | STYLE_HIDE_LOGIC;
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_HIDE_SHOW));
  // The button does not turn each bit over: from one hidden and one shown it must reach both
  // hidden. Turning each over would have shown the logic and hidden the candidates.
  EXPECT_EQ(g_style_flags & (STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC), STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC);
  ASSERT_TRUE(handed_over());
  EXPECT_TRUE(shows(TB_HIDE_SHOW, 57));
  EXPECT_EQ(tip_of(TB_HIDE_SHOW), "Show Candidates and Logic");
  EXPECT_TRUE(checked(ID_HIDE_CANDIDATES));
  EXPECT_TRUE(checked(ID_HIDE_LOGIC));
  // Again: both shown.
  ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_HIDE_SHOW));
  EXPECT_EQ(g_style_flags & (STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC), 0);
  ASSERT_TRUE(handed_over());
  EXPECT_TRUE(shows(TB_HIDE_SHOW, 56));
  EXPECT_EQ(tip_of(TB_HIDE_SHOW), g_toolbar_table[TB_HIDE_SHOW].tip1);
  EXPECT_FALSE(checked(ID_HIDE_CANDIDATES));
  EXPECT_FALSE(checked(ID_HIDE_LOGIC));
  g_style_flags = style;
}

// ---- The interface --------------------------------------------------------------------------------------

TEST(Settings, TheSimpleInterfaceAndBack) {
  Started run;
  ASSERT_TRUE(run.start());
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  g_defs.settings &= static_cast<uint16_t>(~PREF_COMPACT);
  // Applies the cleared compact bit to the window, so that the test really starts from the full
  // layout.
  relayout_main_window(0);
  g_logic_mode |= MODE_LOG_PATHS | MODE_APPLY_VS | MODE_MORE_DETAIL;
  // A single mark, there to show that the switch to the simple interface removes it.
  g_marked_cands[17] = 1;
  g_style_flags |= STYLE_ZONES;

  // Simple: ten menus, the compact layout, the log line, the options of the
  // full interface off, the marks gone, the menus set from the words.
  g_command = 0;
  guitest::send_menu_command(ID_SIMPLE_INTERFACE, 1);
  EXPECT_EQ(g_interface_level, 0);
  EXPECT_EQ(g_defs.settings & (PREF_SIMPLE_INTERFACE | PREF_COMPACT), PREF_SIMPLE_INTERFACE | PREF_COMPACT);
  // The layout bit from before the switch is remembered here for the way back: 0 because the
  // layout was full. The last part of the test starts compact and finds PREF_COMPACT instead.
  EXPECT_EQ(g_compact_saved, 0);
  EXPECT_EQ(g_logic_mode & (MODE_LOG_PATHS | MODE_APPLY_VS | MODE_MORE_DETAIL), MODE_MORE_DETAIL);
  EXPECT_EQ(g_marked_cands[17], 0);
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_EQ(log_count(kSimpleInterface), 1u);
  ASSERT_TRUE(handed_over());
  EXPECT_EQ(g_menu_bar->GetMenuCount(), 10u);
  EXPECT_EQ(g_main_frame->GetClientSize().x, g_size_modes[size_mode()].frame_width + puzzle_list_grown());
  // Size modes from 4 up belong to the compact layout and those below 4 to the full one, which is
  // how the test tells which of them is in use.
  EXPECT_GE(size_mode(), 4);
  EXPECT_TRUE(checked(ID_COMPACT_LAYOUT));
  // Items 84 and 210 stand for bits that were set before the switch. They must be checked in the
  // new menu bar too, so the bar was synchronised after it was built.
  EXPECT_TRUE(checked(84));
  EXPECT_TRUE(checked(210));
  EXPECT_EQ(item(226), nullptr);

  // Full: eleven menus and the full layout it had.
  guitest::send_menu_command(ID_SIMPLE_INTERFACE, 0);
  EXPECT_EQ(g_interface_level, 2);
  EXPECT_EQ(g_defs.settings & (PREF_SIMPLE_INTERFACE | PREF_COMPACT), 0);
  EXPECT_EQ(log_count(kFullInterface), 1u);
  ASSERT_TRUE(handed_over());
  EXPECT_EQ(g_menu_bar->GetMenuCount(), 11u);
  EXPECT_LT(size_mode(), 4);
  EXPECT_EQ(g_main_frame->GetClientSize().x, g_size_modes[size_mode()].frame_width + puzzle_list_grown());
  EXPECT_FALSE(checked(ID_COMPACT_LAYOUT));
  // The style survives the whole round trip, and the menu bar for the full interface takes it from
  // the word again.
  EXPECT_TRUE(checked(84));
  EXPECT_NE(item(226), nullptr);

  // From the compact layout, back to the compact layout.
  g_defs.settings |= PREF_COMPACT;
  relayout_main_window(0);
  guitest::send_menu_command(ID_SIMPLE_INTERFACE, 1);
  EXPECT_EQ(g_compact_saved, PREF_COMPACT);
  guitest::send_menu_command(ID_SIMPLE_INTERFACE, 0);
  EXPECT_EQ(g_defs.settings & PREF_COMPACT, PREF_COMPACT);
  ASSERT_TRUE(handed_over());
  EXPECT_GE(size_mode(), 4);
  EXPECT_TRUE(checked(ID_COMPACT_LAYOUT));
  EXPECT_FALSE(enabled(ID_SELECT_REGION));
  g_command = 0;
}

// ---- While a long operation runs -------------------------------------------------------------------------

TEST(Settings, WhileALongOperationRunsSettingsTakeEffectAndEditModesAreRefused) {
  Started run;
  ASSERT_TRUE(run.start());
  {
    // Held just while the mode is set. The loop started below runs on the engine, so the park has
    // to end with this block.
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_logic_mode = (g_logic_mode & ~static_cast<uint32_t>(MODE_EDIT_MASK | MODE_AUTO)) | MODE_TRUTHS;
  }
  // The make-and-solve loop, whose maker has a target it does not reach: its
  // first pass lasts until the program ends.
  g_maker_options = 20;
  guitest::send_menu_command(ID_BATCH);
  // Waits until the operation is really running; a setting sent before that would be tested
  // against an idle engine.
  ASSERT_TRUE(pump_until([] { return g_stop == 0 && g_batch_mode == 1; }));
  const size_t busy = log_count(ENGINE_BUSY_TEXT);

  // Settings, also those with a parked engine call, change their words and
  // log nothing.
  const int style = g_style_flags;
  // Each check asks for the opposite of the present bit, so the comparison with the inverted old
  // word holds whichever way the option stood at the start.
  click_check(ID_ELIM_ZONES, !(style & STYLE_ZONES));
  EXPECT_EQ(g_style_flags & STYLE_ZONES, ~style & STYLE_ZONES);
  click_check(ID_HIDE_DIAGRAM_ELIMS, !(style & 0x40));
  EXPECT_EQ(g_style_flags & 0x40, ~style & 0x40);
  const uint8_t bits = g_logic_view_bits;
  click_check(ID_RANK0_BLACK, !(bits & VIEW_BITS_RANK0_BLACK));
  EXPECT_EQ(g_logic_view_bits & VIEW_BITS_RANK0_BLACK, ~bits & VIEW_BITS_RANK0_BLACK);
  guitest::send_menu_command(ID_DEFAULT_VIEWS);
  EXPECT_EQ(g_logic_mode & MODE_LINKS_TO_ELIMS, MODE_LINKS_TO_ELIMS);
  // Compared after all the settings above, so a single busy line from one of them is enough to
  // fail.
  EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), busy);

  // An edit-mode switch: the busy line, and nothing changes.
  enable_menu_item(ID_FIND_COVER_GROUPS, true);
  ASSERT_TRUE(handed_over());
  for (int id : {int{ID_MODE_C}, int{ID_TOOL_A}, int{ID_FIND_COVER_GROUPS}}) {
    SCOPED_TRACE(id);
    const size_t before = log_count(ENGINE_BUSY_TEXT);
    // ID_TOOL_A is a toolbar button and comes as a click, while the other two are menu commands,
    // so the refusal is tested on both ways in.
    id == ID_TOOL_A ? guitest::send_button_click(id) : guitest::send_menu_command(id);
    EXPECT_EQ(log_count(ENGINE_BUSY_TEXT), before + 1);
    EXPECT_EQ(g_logic_mode & (MODE_EDIT_MASK | MODE_AUTO), MODE_TRUTHS);
    ASSERT_TRUE(handed_over());
    // A completed switch to [A], [C] or the cover groups disables this item. Finding it enabled
    // shows that the refusal came before the handler touched the menus, not just before it changed
    // the mode.
    EXPECT_TRUE(enabled(ID_FIND_COVER_GROUPS));
    EXPECT_TRUE(enabled(ID_MODE_C));
  }
}

}  // namespace
