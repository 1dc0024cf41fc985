// The toolbar and the filter buttons in the real program: the buttons as
// made from their tables, what the engine calls from its own thread, real
// clicks on the digits, the filters and the path arrows, and the buttons on
// the screen with their whole pictures in both layouts.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/path_display.h"
#include "gui/main/bmp_but.h"
#include "gui/main/colours.h"
#include "gui/main/engine_calls.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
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

bool shows(const PictureButton* b, int n) { return b->GetBitmapLabel().IsSameAs(g_bitmaps[n]); }

std::string tip_of(const wxWindow* w) { return w->GetToolTipText().utf8_string(); }

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Runs the calls queued for the GUI thread.
bool handed_over() {
  return pump_until([] { return gui_handover().queued() == 0; });
}

// The program with the engine idle, its frame on the screen.
using guitest::Started;

// ---- The buttons, their tables and the engine's calls ---------------------------------

TEST(Toolbar, TheButtonsFromTheirTablesAndTheEnginesCallsFromItsThread) {
  // Three files that cannot be loaded: one missing, one cut short, one that
  // is no bitmap at all.
  Started run([](const HomeCopy& home) {
    std::filesystem::remove(home.file("bitmaps/xx_row.bmp"));
    std::filesystem::resize_file(home.file("bitmaps/save.bmp"), 20);
    std::ofstream(home.file("bitmaps/dead2$.bmp"), std::ios::binary | std::ios::trunc) << "not a bitmap";
  });
  ASSERT_TRUE(run.start());

  // Each failure is logged and its slot holds a placeholder of its size; the
  // rest load with their masks, the cursor from bitmap 7.
  {
    const std::string log = log_contents();
    EXPECT_EQ(count_of(log, "Can't load bitmap "), 3u) << log;
    for (const char* name : {"bitmaps/xx_row.bmp", "bitmaps/save.bmp", "bitmaps/dead2$.bmp"})
      EXPECT_EQ(count_of(log, std::string("Can't load bitmap ") + name + "\n"), 1u) << name;
    EXPECT_EQ(g_bitmaps_loaded, 1);
    for (int i = 0; i < BITMAP_COUNT; i++) {
      SCOPED_TRACE(g_bitmap_files[i]);
      ASSERT_TRUE(g_bitmaps[i].IsOk());
      EXPECT_EQ(g_bitmaps[i].GetSize(), wxSize(bitmap_side(i), bitmap_side(i)));
      const bool failed = i == 11 || i == 15 || i == 67;
      EXPECT_EQ(g_bitmap_masks[i] != nullptr, !failed);
      EXPECT_EQ(g_bitmap_masks[i], g_bitmaps[i].GetMask());
    }
    EXPECT_TRUE(g_custom_cursor.IsOk());
    // The placeholder is plain: no picture of a button.
    const wxImage placeholder = g_bitmaps[15].ConvertToImage();
    EXPECT_EQ(placeholder.GetRed(6, 6), placeholder.GetRed(3, 9));
  }

  // Where each button stands: buttons 0-16 as made (the digits and Hide/Show
  // 23 pixels apart), 17-22 after the puzzle list of the full layout, the
  // filter buttons on the panel.
  {
    const int xs[TOOLBAR_BUTTONS] = {3,   27,  49,  72,  95,  118, 141, 164, 187, 210, 233, 263,
                                     291, 315, 339, 363, 387, 765, 789, 816, 840, 864, 888};
    for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
      SCOPED_TRACE(i);
      BmpBut* b = g_toolbar_buttons[i];
      const ToolbarEntry& row = g_toolbar_table[i];
      EXPECT_EQ(b->GetRect(), wxRect(xs[i], 5, 21, 21));
      EXPECT_EQ(b->GetId(), row.id);
      EXPECT_EQ(b->GetBitmapMargins(), wxSize(4, 4));
      EXPECT_EQ(tip_of(b), row.tip1);
      EXPECT_EQ(b->GetHelpText().utf8_string(), g_toolbar_help[i]);
      // As the engine's menu sync after the first load left them: the
      // maker's level on its button, the edit mode on its button.
      const uint32_t mode = g_logic_mode;
      const int shown_mode = (mode & MODE_TRUTHS) ? ((mode & MODE_AUTO) ? TB_MODE_A : TB_MODE_T)
                             : (mode & MODE_CANDIDATES) ? TB_MODE_C
                                                        : -1;
      if (i == TB_MAKER)
        EXPECT_TRUE(shows(b, maker_icon_bitmap(static_cast<int>(g_maker_options & 0xffff))));
      else
        EXPECT_TRUE(shows(b, i == shown_mode ? row.selected : row.normal));
      EXPECT_TRUE(b->GetBitmapPressed().IsSameAs(g_bitmaps[row.selected]));
      EXPECT_TRUE(b->GetBitmapDisabled().IsSameAs(g_bitmaps[row.disabled]));
      EXPECT_EQ(b->GetBackgroundColour(), frame_colour());
    }
    EXPECT_EQ(tip_of(g_toolbar_buttons[0]), "CELL Filter: Cells with All Selected Candidates");
    EXPECT_EQ(g_toolbar_buttons[19]->GetHelpText().utf8_string().rfind("The left and right direction arrows", 0), 0u);
    for (int k = 0; k < FILTER_BUTTONS; k++) {
      SCOPED_TRACE(k);
      BmpBut* b = g_filter_buttons[k];
      EXPECT_EQ(b->GetRect(), wxRect(31 * k + 13, 10, 24, 24));
      EXPECT_EQ(b->GetId(), 119 + k);
      EXPECT_TRUE(b->IsShown());
      EXPECT_EQ(tip_of(b), g_filter_tips[k]);
      EXPECT_EQ(b->GetHelpText().utf8_string(), kFilterButtonHelp);
      // Cell selected at the start.
      EXPECT_TRUE(shows(b, k == 0 ? 85 : 60 + k));
    }
  }

  // The enable masks: by default every button but Undo and Redo, and after
  // the engine's menu sync Apply only with something to apply (nothing after
  // the first load); bit 23 has no button.
  EXPECT_EQ(toolbar_enable_mask(), TOOLBAR_DEFAULT_MASK & 0x7fffff & ~(1 << TB_APPLY));
  set_toolbar_enables(0xffffff);
  EXPECT_EQ(toolbar_enable_mask(), 0x7fffff);
  set_toolbar_enables(0x5);
  EXPECT_EQ(toolbar_enable_mask(), 0x5);
  enable_toolbar(0);
  EXPECT_EQ(toolbar_enable_mask(), 0x67ffff);
  EXPECT_FALSE(g_toolbar_buttons[19]->IsEnabled());
  EXPECT_FALSE(g_toolbar_buttons[20]->IsEnabled());

  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);

  // The maker's level on button 11.
  {
    const uint32_t options = g_maker_options;
    struct Level {
      int level, bitmap;
    } levels[] = {{0, 92}, {5, 97}, {6, 98}, {7, 98}, {8, 99}, {9, 99}, {10, 92}, {12, 92}, {15, 92}, {16, 100}, {20, 100}};
    for (const Level& l : levels) {
      g_maker_options = (options & 0xffff0000u) | static_cast<uint32_t>(l.level);
      update_maker_icon();
      EXPECT_TRUE(shows(g_toolbar_buttons[TB_MAKER], l.bitmap)) << l.level;
    }
    g_maker_options = options;
  }

  // Icons and tooltips: a bitmap number above 101 changes nothing.
  {
    BmpBut* b = g_toolbar_buttons[TB_HIDE_SHOW];
    set_toolbar_icon(TB_HIDE_SHOW, 57, 2);
    EXPECT_TRUE(shows(b, 57));
    EXPECT_EQ(tip_of(b), "Show Candidates and Logic");
    set_toolbar_icon(TB_HIDE_SHOW, 102, 1);
    set_toolbar_icon(TB_HIDE_SHOW, -1, 1);
    EXPECT_TRUE(shows(b, 57));
    EXPECT_EQ(tip_of(b), "Show Candidates and Logic");
    set_toolbar_icon(TB_HIDE_SHOW, 56, 0);
    EXPECT_TRUE(shows(b, 56));
    EXPECT_EQ(tip_of(b), "Show Candidates and Logic");
    set_toolbar_icon(TB_HIDE_SHOW, 56, 1);
    EXPECT_EQ(tip_of(b), "Hide Candidates and Logic ");
    set_toolbar_icon(TOOLBAR_BUTTONS, 56, 1);  // no such button
  }

  // The edit mode on buttons 13-15 (C, A, T).
  {
    const uint32_t mode = g_logic_mode;
    const int loaded = g_just_loaded;
    struct Mode {
      uint32_t bits;
      int selected;  // the button that shows its selected bitmap, -1 none
    } modes[] = {{MODE_TRUTHS | MODE_AUTO, TB_MODE_A}, {MODE_TRUTHS, TB_MODE_T},
                 {MODE_CANDIDATES, TB_MODE_C},        {MODE_COVER_GROUPS, -1},
                 {MODE_TRUTHS | MODE_AUTO, TB_MODE_A}};
    g_just_loaded = 0;
    for (const Mode& m : modes) {
      g_logic_mode = (mode & ~static_cast<uint32_t>(MODE_EDIT_MASK | MODE_AUTO)) | m.bits;
      update_mode_icons();
      for (int i = TB_MODE_C; i <= TB_MODE_T; i++) {
        const ToolbarEntry& row = g_toolbar_table[i];
        EXPECT_TRUE(shows(g_toolbar_buttons[i], i == m.selected ? row.selected : row.normal)) << m.bits << " " << i;
      }
    }
    // The same mode again changes nothing, unless a puzzle was loaded since.
    g_toolbar_buttons[TB_MODE_A]->SetBitmapLabel(g_bitmaps[g_toolbar_table[TB_MODE_A].normal]);
    update_mode_icons();
    EXPECT_TRUE(shows(g_toolbar_buttons[TB_MODE_A], g_toolbar_table[TB_MODE_A].normal));
    g_just_loaded = 1;
    update_mode_icons();
    EXPECT_TRUE(shows(g_toolbar_buttons[TB_MODE_A], g_toolbar_table[TB_MODE_A].selected));
    g_just_loaded = loaded;
    g_logic_mode = mode;
  }

  // Id 7787 is routed although no button carries it: an event without a
  // button only asks for a frame.
  {
    g_redraw = 0;
    wxCommandEvent no_button(wxEVT_BUTTON, ID_TOOL_LAST);
    g_main_frame->GetEventHandler()->ProcessEvent(no_button);
    EXPECT_EQ(g_redraw, 1);
  }

  // From another thread the button work waits for the GUI thread, in call
  // order, while reset_toolbar clears the filter word and the digit at once.
  {
    g_button_modifiers = 0;
    wxCommandEvent digit(wxEVT_BUTTON, ID_DIGIT_1 + 1);
    digit.SetEventObject(g_toolbar_buttons[2]);
    g_main_frame->GetEventHandler()->ProcessEvent(digit);
    select_cell_filter(3);
    ASSERT_EQ(g_filter_digits, 3 | 1 << 7);
    g_maker_options = (g_maker_options & 0xffff0000u) | 20;
    std::thread([] {
      reset_toolbar(0);
      EXPECT_EQ(g_filter_digits, 0);
      EXPECT_EQ(g_selected_digit, 0);
      set_toolbar_icon(TB_MAKER, 2, 2);
      update_maker_icon();
      disable_toolbar_buttons(1 << 3 | 1 << 5);
      enable_toolbar_buttons(1 << 5 | 1 << TB_UNDO);
      reset_filter_buttons();
    }).join();
    // Nothing of it has reached the buttons yet.
    EXPECT_TRUE(shows(g_toolbar_buttons[2], g_toolbar_table[2].selected));
    EXPECT_EQ(g_toolbar_table[2].state, 1);
    EXPECT_TRUE(g_toolbar_buttons[3]->IsEnabled());
    EXPECT_FALSE(g_toolbar_buttons[TB_UNDO]->IsEnabled());
    EXPECT_TRUE(shows(g_filter_buttons[3], 88));
    ASSERT_TRUE(handed_over());
    EXPECT_TRUE(shows(g_toolbar_buttons[2], g_toolbar_table[2].normal));
    EXPECT_EQ(g_toolbar_table[2].state, 0);
    EXPECT_TRUE(shows(g_toolbar_buttons[TB_MAKER], 100));
    EXPECT_EQ(tip_of(g_toolbar_buttons[TB_MAKER]), "Accept Current Puzzle");
    EXPECT_FALSE(g_toolbar_buttons[3]->IsEnabled());
    EXPECT_TRUE(g_toolbar_buttons[5]->IsEnabled());
    EXPECT_TRUE(g_toolbar_buttons[TB_UNDO]->IsEnabled());
    EXPECT_TRUE(shows(g_filter_buttons[0], 85));
    EXPECT_TRUE(shows(g_filter_buttons[3], 63));
    // The filter chosen last stays the GUI's choice, and button 0's tooltip.
    EXPECT_EQ(g_cell_filter, 3);
    EXPECT_EQ(tip_of(g_toolbar_buttons[0]), g_filter_tips[3]);
    EXPECT_EQ(g_filter_digits, 0);
    enable_toolbar(0);
  }
  park.reset();

  // While a long operation holds the engine, choosing a filter leaves the
  // engine's counter text alone and changes only the counter on the screen.
  {
    {
      guitest::LongOperation operation;
      ASSERT_TRUE(operation.started());
      std::snprintf(g_panel_values[0], PANEL_TEXT_SIZE, "before");
      select_cell_filter(2);
      EXPECT_STREQ(g_panel_values[0], "before");
      EXPECT_EQ(g_counter_values[0]->GetLabel().utf8_string(), "Hide");
      EXPECT_EQ(g_filter_digits & FILTER_MODE_MASK, 2);
    }
    select_cell_filter(1);
    EXPECT_STREQ(g_panel_values[0], "Hatch");
    EXPECT_EQ(g_counter_values[0]->GetLabel().utf8_string(), "Hatch");
  }
}

// ---- Real clicks --------------------------------------------------------------------------------

// Clicks on buttons, counted where they arrive.
struct Clicker {
  int clicks = 0;
  Clicker() {
    auto count = [this](wxCommandEvent& e) {
      clicks++;
      e.Skip();
    };
    g_main_frame->Bind(wxEVT_BUTTON, count);
    g_main_panel->Bind(wxEVT_BUTTON, count);
  }

  // A click with the real pointer in the middle of the button, the modifier
  // keys held; waits until the button's click was handled. The pointer first
  // leaves the toolbar, so that no tooltip stands in the way.
  bool click(wxWindow* button, int modifiers = 0) {
    if (!pump_until([button] { return guitest::laid_out(button); })) return false;
    wxUIActionSimulator sim;
    sim.MouseMove(1200, 1000);
    guitest::sync_input();
    const wxRect r = button->GetScreenRect();
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    guitest::sync_input();
    if (modifiers & MOD_SHIFT) sim.KeyDown(WXK_SHIFT);
    if (modifiers & MOD_CONTROL) sim.KeyDown(WXK_CONTROL);
    const int before = clicks;
    sim.MouseClick();
    if (modifiers & MOD_CONTROL) sim.KeyUp(WXK_CONTROL);
    if (modifiers & MOD_SHIFT) sim.KeyUp(WXK_SHIFT);
    return pump_until([&] { return clicks > before; });
  }
};

int digit_bits() { return g_filter_digits & ~FILTER_MODE_MASK; }

// The digits whose buttons show their selected bitmap and whose rows say so.
int digits_shown() {
  int bits = 0;
  for (int d = 1; d <= 9; d++) {
    const ToolbarEntry& row = g_toolbar_table[d];
    const bool selected = shows(g_toolbar_buttons[d], row.selected);
    EXPECT_EQ(selected, row.state == 1) << d;
    if (selected) bits |= 1 << (d + 5);
  }
  return bits;
}

TEST(Toolbar, RealClicksSelectDigitsFiltersPathsAndPuzzles) {
  Started run;
  ASSERT_TRUE(run.start());
  Clicker c;
  BmpBut** tb = g_toolbar_buttons;

  // Digits: a plain click selects one alone; a Control-click adds or removes.
  {
    struct Click {
      int digit, modifiers, bits, selected;
    } clicks[] = {
        {3, 0, 0x100, 3},
        {5, MOD_CONTROL, 0x500, 5},
        {3, 0, 0x100, 3},  // 3 and 5 selected: a plain click on 3 leaves 3 alone
        {3, 0, 0, 0},      // again: nothing selected
        {2, MOD_CONTROL, 0x80, 2},
        {4, MOD_CONTROL, 0x280, 4},
        {6, MOD_CONTROL, 0xa80, 6},
        {4, MOD_CONTROL, 0x880, 0},  // only 4 goes
    };
    for (const Click& k : clicks) {
      SCOPED_TRACE(::testing::Message() << k.digit << (k.modifiers ? " with Control" : ""));
      ASSERT_TRUE(c.click(tb[k.digit], k.modifiers));
      EXPECT_EQ(g_button_modifiers, k.modifiers);
      EXPECT_EQ(digit_bits(), k.bits);
      EXPECT_EQ(digits_shown(), k.bits);
      EXPECT_EQ(g_selected_digit, k.selected);
    }
  }

  // Filters: the Hatch button, then four clicks on the filter icon; each
  // filter's name in the first counter. The digits stay.
  {
    ASSERT_TRUE(c.click(g_filter_buttons[1]));
    const int order[5] = {1, 2, 3, 0, 1};
    for (int step = 0; step < 5; step++) {
      const int f = order[step];
      SCOPED_TRACE(f);
      if (step > 0) {
        ASSERT_TRUE(c.click(tb[TB_FILTER]));
      }
      EXPECT_EQ(g_filter_digits & FILTER_MODE_MASK, f);
      EXPECT_EQ(g_cell_filter, f);
      EXPECT_EQ(g_counter_values[0]->GetLabel().utf8_string(), g_filter_names[f]);
      EXPECT_TRUE(shows(tb[TB_FILTER], 85 + f));
      EXPECT_EQ(tip_of(tb[TB_FILTER]), g_filter_tips[f]);
      for (int k = 0; k < FILTER_BUTTONS; k++) EXPECT_TRUE(shows(g_filter_buttons[k], k == f ? 85 + k : 60 + k)) << k;
      EXPECT_EQ(digit_bits(), 0x880);
    }
  }

  // The path arrows step through the edit buffer.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    for (int16_t set : {0, 1, 2}) {
      int16_t bases[2] = {set, 0};
      add_path(bases, nullptr, 1, 0, 0);
    }
    ASSERT_GE(g_path_count, 3);
    g_cur_path = 0;
    // The puzzle list reads the file's index when it is filled; it has no
    // rows yet, so the test reads it.
    ASSERT_EQ(read_pfile_index(), 4);
  }
  const int paths = g_path_count;
  ASSERT_TRUE(c.click(tb[TB_NEXT_PATH]));
  EXPECT_EQ(g_cur_path, 1);
  ASSERT_TRUE(c.click(tb[TB_PREV_PATH]));
  ASSERT_TRUE(c.click(tb[TB_PREV_PATH]));
  EXPECT_EQ(g_cur_path, paths - 1);
  EXPECT_EQ(g_puzzle_index, 0);

  // With Shift the next puzzle is loaded (the click posts the load of the
  // next row; the current puzzle's row changes once the load is done); the
  // engine's reset at the load clears the digits and shows the Cell filter,
  // and the filter icon goes on from the filter chosen before (Hatch).
  ASSERT_TRUE(c.click(tb[TB_NEXT_PATH], MOD_SHIFT));
  EXPECT_EQ(g_button_modifiers, MOD_SHIFT);
  EXPECT_TRUE(pump_until([] {
    return g_reload == 0 && gui_handover().queued() == 0 && shows(g_filter_buttons[0], 85) &&
           shows(g_filter_buttons[1], 61) && g_toolbar_table[2].state == 0 && g_toolbar_table[6].state == 0;
  }));
  EXPECT_EQ(g_puzzle_index, 1);
  EXPECT_EQ(g_filter_digits, 0);
  EXPECT_EQ(g_selected_digit, 0);
  EXPECT_EQ(digits_shown(), 0);
  EXPECT_TRUE(shows(tb[TB_FILTER], 60));
  EXPECT_EQ(g_cell_filter, 1);
  ASSERT_TRUE(c.click(tb[TB_FILTER]));
  EXPECT_EQ(g_filter_digits & FILTER_MODE_MASK, 2);
  EXPECT_TRUE(shows(g_filter_buttons[2], 87));

  // And the previous one.
  ASSERT_TRUE(c.click(tb[TB_PREV_PATH], MOD_SHIFT));
  EXPECT_TRUE(pump_until([] { return g_reload == 0 && g_filter_digits == 0; }));
  EXPECT_EQ(g_puzzle_index, 0);

  // A disabled button gives no click.
  enable_toolbar(0);
  const int before = c.clicks;
  wxUIActionSimulator sim;
  const wxRect undo = tb[TB_UNDO]->GetScreenRect();
  sim.MouseMove(undo.x + 10, undo.y + 10);
  guitest::sync_input();
  // (A disabled button takes no mouse events: none reaches a handler.)
  sim.MouseClick();
  guitest::sync_input();
  EXPECT_EQ(c.clicks, before);
}

// ---- On the screen --------------------------------------------------------------------------

int rgb_of(const wxColour& c) { return c.Red() << 16 | c.Green() << 8 | c.Blue(); }

struct PictureCheck {
  int opaque = 0;   // pixels of the picture that are not transparent
  int matched = 0;  // of them, shown on the screen at their place
  double other_than_face = 0;  // share of the button's pixels not in its background colour
};

// The button's picture on the screen, pixel by pixel.
PictureCheck picture_on_screen(const PictureButton* b, xtest::Capture* shot = nullptr) {
  PictureCheck r;
  const wxRect at = b->GetScreenRect();
  const xtest::Capture c = guitest::capture({at.x, at.y, at.width, at.height});
  if (shot != nullptr) *shot = c;
  if (c.rgb.empty()) return r;
  const wxImage image = b->shown_bitmap().ConvertToImage();
  const wxPoint o = b->bitmap_origin();
  for (int y = 0; y < image.GetHeight(); y++)
    for (int x = 0; x < image.GetWidth(); x++) {
      if (image.IsTransparent(x, y)) continue;
      r.opaque++;
      const int sx = o.x + x, sy = o.y + y;
      if (sx < 0 || sy < 0 || sx >= c.width || sy >= c.height) continue;
      const uint8_t* p = &c.rgb[(static_cast<size_t>(sy) * c.width + sx) * 3];
      if (std::abs(p[0] - image.GetRed(x, y)) <= 2 && std::abs(p[1] - image.GetGreen(x, y)) <= 2 &&
          std::abs(p[2] - image.GetBlue(x, y)) <= 2)
        r.matched++;
    }
  const int face = rgb_of(b->GetBackgroundColour());
  r.other_than_face = 1.0 - static_cast<double>(guitest::count_near(c, face, 2)) / (c.width * c.height);
  return r;
}

// The part of a capture of the button where its picture stands.
xtest::Capture picture_part(const PictureButton* b, const xtest::Capture& c) {
  const wxPoint o = b->bitmap_origin();
  const wxSize s = b->shown_bitmap().GetSize();
  return guitest::capture_of(c.rgb.data(), c.width * 3, {o.x, o.y, s.x, s.y});
}

bool picture_whole(const PictureButton* b) {
  const PictureCheck p = picture_on_screen(b);
  return p.opaque > 0 && p.matched == p.opaque && p.other_than_face > 0.1;
}

TEST(Toolbar, TheButtonsOnTheScreenWithTheirWholePictures) {
  Started run;
  ASSERT_TRUE(run.start());
  // The pointer away from the buttons: no tooltip covers them.
  wxUIActionSimulator sim;
  sim.MouseMove(1200, 1000);

  std::vector<BmpBut*> all(g_toolbar_buttons, g_toolbar_buttons + TOOLBAR_BUTTONS);
  all.insert(all.end(), g_filter_buttons, g_filter_buttons + FILTER_BUTTONS);
  for (size_t i = 0; i < all.size(); i++) {
    SCOPED_TRACE(i);
    xtest::Capture shot;
    PictureCheck p;
    EXPECT_TRUE(pump_until(
        [&] {
          p = picture_on_screen(all[i], &shot);
          return p.opaque > 0 && p.matched == p.opaque && p.other_than_face > 0.1;
        }))
        << p.matched << " of " << p.opaque << " picture pixels shown; saved "
        << guitest::save_capture(shot, "button" + std::to_string(i));
  }

  // The transparent colours show nowhere: not (64, 128, 192) of the '$'
  // files, not the palette's colour of the others (those on the toolbar are
  // the Load button's 8-bit pictures).
  {
    const xtest::Rect frame = guitest::screen_rect_of_client(g_main_frame);
    const xtest::Capture whole = guitest::capture(frame);
    EXPECT_EQ(guitest::count_near(whole, 0x4080c0, 0), 0) << guitest::save_capture(whole, "frame");
    EXPECT_EQ(guitest::count_near(whole, 0xff00ff, 0), 0);
  }

  // A selected digit looks clearly different, and as before once deselected.
  {
    BmpBut* three = g_toolbar_buttons[3];
    xtest::Capture normal, selected, again;
    picture_on_screen(three, &normal);
    g_button_modifiers = 0;
    wxCommandEvent click(wxEVT_BUTTON, ID_DIGIT_1 + 2);
    click.SetEventObject(three);
    g_main_frame->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(pump_until([&] { return picture_whole(three); }));
    picture_on_screen(three, &selected);
    EXPECT_GT(guitest::fraction_differing(picture_part(three, normal), picture_part(three, selected), 20), 0.8);
    g_main_frame->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(pump_until([&] {
      picture_on_screen(three, &again);
      return guitest::fraction_differing(normal, again, 2) == 0.0;
    }));
  }

  // Undo disabled (at the start) and enabled look different.
  {
    BmpBut* undo = g_toolbar_buttons[TB_UNDO];
    ASSERT_FALSE(undo->IsEnabled());
    xtest::Capture disabled, enabled;
    picture_on_screen(undo, &disabled);
    enable_toolbar_buttons(1 << TB_UNDO);
    EXPECT_TRUE(pump_until([&] { return picture_whole(undo); }));
    picture_on_screen(undo, &enabled);
    EXPECT_GT(guitest::fraction_differing(picture_part(undo, disabled), picture_part(undo, enabled), 20), 0.25);
    disable_toolbar_buttons(1 << TB_UNDO);
  }

  // A new frame colour: the buttons take it as their background.
  {
    set_background_colour(wxColour(0x30, 0x60, 0x90), 1);
    for (BmpBut* b : all) {
      EXPECT_EQ(b->GetBackgroundColour(), wxColour(0x30, 0x60, 0x90));
    }
    EXPECT_TRUE(pump_until([&] {
      for (BmpBut* b : all)
        if (!picture_whole(b)) return false;
      return true;
    }));
  }

  // The compact layout: buttons 17-22 after the narrow list (as much further
  // right as the list is wider than 50 pixels), the filter buttons gone; back
  // in the full layout they return.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    const uint16_t settings = g_defs.settings;
    g_defs.settings = settings | PREF_COMPACT;
    relayout_main_window(0);
    for (int i = TB_LOAD; i < TOOLBAR_BUTTONS; i++)
      EXPECT_EQ(g_toolbar_buttons[i]->GetPosition(), wxPoint(468 + puzzle_list_grown() + 24 * (i - TB_LOAD), 5)) << i;
    for (BmpBut* b : g_filter_buttons) EXPECT_FALSE(b->IsShown());
    EXPECT_TRUE(pump_until([] { return g_main_frame->GetClientSize().x == 615 + puzzle_list_grown(); }));
    for (int i = TB_LOAD; i < TOOLBAR_BUTTONS; i++) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(g_main_frame->GetClientRect().Contains(g_toolbar_buttons[i]->GetRect()));
      EXPECT_TRUE(pump_until([&] { return picture_whole(g_toolbar_buttons[i]); }));
    }
    g_defs.settings = settings;
    relayout_main_window(0);
    EXPECT_EQ(g_toolbar_buttons[TB_LOAD]->GetPosition(), wxPoint(765, 5));
    EXPECT_EQ(g_toolbar_buttons[TB_UNDO]->GetPosition(), wxPoint(816, 5));
    for (BmpBut* b : g_filter_buttons) EXPECT_TRUE(b->IsShown());
  }
}

}  // namespace
