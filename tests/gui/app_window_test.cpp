// The main window showing the engine: the layout values of every size mode
// and the window colours (no window needed), then the real program: the log
// and the engine's notifications, the slider, and on the screen the view and
// board images, the repaints, the colours and every size mode of the frame.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/trace_settings.h"
#include "engine/model/defs.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/model/protocol.h"
#include "engine/view/view_control.h"
#include "gui/main/app.h"
#include "gui/main/colours.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/log.h"
#include "gui/main/menu_bar.h"
#include "gui/main/notify.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/bmp_but.h"
#include "gui/main/toolbar.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

constexpr uint16_t kGridBits = PREF_SIZE_A | PREF_SIZE_B;

// Keeps the settings word and the view as they were.
struct LayoutState {
  uint16_t settings = g_defs.settings;
  int view3d = g_view3d;
  ~LayoutState() {
    g_defs.settings = settings;
    g_view3d = view3d;
  }
};

// The settings bits of a grid size (504, 432, 396, 360), the layout and the legend.
uint16_t settings_for(int grid, bool compact, bool legend) {
  uint16_t s = 0;
  if (grid == 432) s = PREF_SIZE_B;
  if (grid == 396) s = PREF_SIZE_A;
  if (grid == 360) s = PREF_SIZE_A | PREF_SIZE_B;
  if (compact) s |= PREF_COMPACT;
  if (legend) s |= PREF_LEGEND;
  return s;
}

TEST(Layout, TheLayoutValuesFollowGridSizeLayoutViewAndLegend) {
  LayoutState keep;
  struct Case {
    int grid;
    bool compact, legend, view3d;
    int cell, base_x, view_left, view_top, legend_x, legend_y, path_x, path_y, display_x, frame_w, frame_h;
    int toolbar_x, list_width;
  } cases[] = {
      // grid, compact, legend, 3D: cell, base x, view left, view top, legend, path text, display x, frame, toolbar x, list width
      {504, false, false, false, 14, 0, 72, 112, 920, 385, 289, 747, 160, 920, 768, 357, 345},
      {504, false, true, false, 14, 0, 72, 112, 920, 385, 289, 747, 160, 920, 768, 357, 345},
      {504, false, false, true, 14, 0, 72, 112, 920, 385, 289, 747, 160, 920, 768, 357, 345},
      {432, false, false, false, 12, 54, 54, 94, 866, 380, 330, 720, 160, 812, 660, 249, 237},
      {396, false, true, false, 11, 102, 66, 86, 848, 361, 370, 690, 160, 756, 596, 193, 181},
      {396, false, false, false, 11, 82, 46, 86, 838, 361, 350, 690, 160, 756, 596, 193, 181},
      {360, false, true, false, 10, 130, 58, 78, 810, 350, 400, 660, 160, 700, 540, 137, 125},
      {360, false, false, false, 10, 110, 38, 78, 810, 350, 380, 660, 160, 700, 540, 137, 125},
      // compact: 3D steps cells 14 and 12 down, 11 and 10 stay
      {504, true, false, false, 14, 70, 142, 157, 855, 280, 349, 735, 0, 615, 680, 57, 50},
      {504, true, false, true, 12, 70, 70, 85, 855, 280, 349, 735, 0, 615, 680, 57, 50},
      {432, true, false, true, 11, 70, 34, 86, 855, 442, 349, 696, 0, 615, 592, 57, 50},
      {432, true, true, true, 11, 90, 54, 86, 865, 442, 369, 696, 0, 615, 592, 57, 50},
      {396, true, false, true, 11, 70, 34, 112, 855, 356, 349, 680, 0, 615, 556, 57, 50},
      {360, true, false, false, 10, 70, -2, 111, 855, 342, 349, 658, 0, 615, 492, 57, 50},
      {360, true, true, true, 10, 90, 18, 111, 855, 342, 369, 658, 0, 615, 492, 57, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.grid << (c.compact ? " compact" : " full") << (c.legend ? " legend" : "")
                                      << (c.view3d ? " 3D" : " 2D"));
    g_defs.settings = settings_for(c.grid, c.compact, c.legend);
    g_view3d = c.view3d ? 1 : 0;
    compute_layout();
    EXPECT_EQ(g_cell_size, c.cell);
    EXPECT_EQ(g_layout_base_x, c.base_x);
    EXPECT_EQ(g_view_left, c.view_left);
    EXPECT_EQ(g_view_top, c.view_top);
    EXPECT_EQ(g_legend_x, c.legend_x);
    EXPECT_EQ(g_legend_y, c.legend_y);
    EXPECT_EQ(g_path_text_x, c.path_x);
    EXPECT_EQ(g_path_text_y, c.path_y);
    EXPECT_EQ(g_display_x, c.display_x);
    EXPECT_EQ(g_display_y, 0);
    EXPECT_EQ(g_frame_width, c.frame_w);
    EXPECT_EQ(g_frame_height, c.frame_h);
    EXPECT_EQ(layout_top_row(), c.toolbar_x);
    EXPECT_EQ(g_toolbar_x, c.toolbar_x);
    EXPECT_EQ(g_list_x, 413);
    EXPECT_EQ(g_list_width, c.list_width);
    EXPECT_EQ(g_list_spare, 345 - c.list_width);
  }
  // The four grid sizes and two layouts are the eight modes.
  for (int m = 0; m < SIZE_MODES; m++) {
    g_defs.settings = static_cast<uint16_t>(((m & 2) ? PREF_SIZE_A : 0) | ((m & 1) ? PREF_SIZE_B : 0) |
                                            ((m & 4) ? PREF_COMPACT : 0) | PREF_LEGEND | PREF_GAME_MODE);
    EXPECT_EQ(size_mode(), m);
  }

  // The board image's corner on the panel, for the example numbers.
  g_board_size = 432;
  g_display_x = 160;
  g_display_y = 0;
  g_view_left = 0;
  g_view_top = 40;
  EXPECT_EQ(board_origin().x, 316);
  EXPECT_EQ(board_origin().y, 116);
}

TEST(Colours, TheFrameColourGivesTheViewBackgroundsAndTheStoredFrameColour) {
  struct Case {
    int r, g, b;
    int background, dark, frame;
  } cases[] = {
      {0x12, 0x34, 0x57, 0x123454, 0x0a2c4c, 0x573412},
      {0x05, 0x34, 0x57, 0x053454, 0x002c4c, 0x573405},  // a channel below 8 stays at 0
      {0x00, 0x08, 0x07, 0x000804, 0x000000, 0x070800},
      {0xff, 0xff, 0xff, 0xfffffc, 0xf7f7f4, 0xffffff},
  };
  const int redraw = g_redraw;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
    g_redraw = 0;
    set_background_colour(wxColour(c.r, c.g, c.b), 0);
    EXPECT_EQ(g_background, c.background);
    EXPECT_EQ(g_background_dark, c.dark);
    EXPECT_EQ(g_frame_colour, c.frame);
    EXPECT_EQ(frame_colour(), wxColour(c.r, c.g, c.b));
    EXPECT_EQ(g_redraw, 0);  // nothing applied
  }
  g_redraw = redraw;
}

// ---- The real program ----------------------------------------------------------------------------------


// Starts a log as the panel makes it, before anything was written.
void fresh_log() {
  flush_log_queue();
  g_main_panel->log_ctrl->SetValue("Begin Log....\n");
  g_log_line_start = 0;
  g_log_inplace = 0;
}

const std::string kBegin = "Begin Log....\n";

// The colour the control holds at a position of the log's text.
void style_at(long pos, wxColour& text, wxColour& background) {
  wxTextAttr attr;
  ASSERT_TRUE(g_main_panel->log_ctrl->GetStyle(pos, attr)) << pos;
  text = attr.GetTextColour();
  background = attr.GetBackgroundColour();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void fill_slots(char (*slots)[PANEL_TEXT_SIZE], const std::string& stem) {
  for (int i = 0; i < PANEL_SLOTS; i++) std::snprintf(slots[i], PANEL_TEXT_SIZE, "%s%d", stem.c_str(), i);
}

std::string label_of(wxStaticText* t) { return t->GetLabel().utf8_string(); }

TEST(Window, TheLogTheEnginesNotificationsAndTheSlider) {
  HomeCopy home;
  guitest::StderrCapture err;
  // A second word longer than its buffer, and a third that is ignored.
  AppRun app(home.path(), {std::string(2000, 'w'), "third-word"});
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());

  // The engine's start-up lines arrive in the log control (not on standard
  // error), below the panel's first line.
  ASSERT_NE(log_contents().find("Loading new puzzle file\n"), std::string::npos);
  {
    const std::string start = log_contents();
    EXPECT_EQ(start.rfind(kBegin, 0), 0u) << start;
    EXPECT_NE(start.find("cmd=" + std::string(1000, 'w')), std::string::npos);
    EXPECT_EQ(start.find(std::string(1024, 'w')), std::string::npos);
    EXPECT_EQ(start.find("third-word"), std::string::npos);
    EXPECT_EQ(err.text().find("Loading new puzzle file"), std::string::npos);
  }
  // The library's own messages land there too.
  wxLogMessage("a message of the library");
  EXPECT_NE(log_contents().find("a message of the library"), std::string::npos);

  // The engine stands still from here on: nothing but the test writes.
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  wxTextCtrl* log = g_main_panel->log_ctrl;

  // In-place texts replace the last ordinary text and each other; the first
  // ordinary text after them replaces them too.
  {
    struct Step {
      const char* text;
      int kind;
      std::string after;
    } steps[] = {
        {"A", 0, "A"},
        {"B", LOG_INPLACE, "B"},
        {"C", LOG_INPLACE | 1, "C"},
        {"D", 0, "D"},
        {"E", 2, "DE"},
        {"two\nlines\n", 0, "DEtwo\nlines\n"},
        {"50%\n", LOG_INPLACE, "DE50%\n"},
        {"", LOG_INPLACE, "DE"},
        {"done\n", 0, "DEdone\n"},
        {"next\n", 0, "DEdone\nnext\n"},
    };
    fresh_log();
    for (const Step& s : steps) {
      log_text(s.text, s.kind);
      EXPECT_EQ(log_contents(), kBegin + s.after) << "after " << s.text;
    }
    // At the very start an in-place text replaces the panel's first line.
    fresh_log();
    log_text("progress", LOG_INPLACE | 1);
    EXPECT_EQ(log_contents(), "progress");
    log_text("first\n", 0);
    log_text("second\n", 0);
    EXPECT_EQ(log_contents(), "first\nsecond\n");
    // Emptied, the log starts again from its beginning.
    gui_callback(CB_CLEAR_LOG, 0);
    EXPECT_EQ(log_contents(), "");
    log_text("after clearing\n", LOG_INPLACE);
    EXPECT_EQ(log_contents(), "after clearing\n");
    // Texts are Latin-1, the names of files in them UTF-8: each valid UTF-8
    // sequence shows as its character, every other byte as Latin-1.
    struct Line {
      const char* what;
      std::string text;
      std::string shown;  // UTF-8
    };
    const Line lines[] = {
        {"a Latin-1 title", "caf\xe9 \xb0 \xc4rger \xfc\xdf\n", "caf\xc3\xa9 \xc2\xb0 \xc3\x84rger \xc3\xbc\xc3\x9f\n"},
        {"an engine line with a UTF-8 name", "Image name not allowed: \xc3\xa9t\xc3\xa9/x\n",
         "Image name not allowed: \xc3\xa9t\xc3\xa9/x\n"},
        {"a title and a path in one line", "Sp\xe4t \xe0 /home/\xc3\xa9t\xc3\xa9/\xe2\x82\xac.sud\n",
         "Sp\xc3\xa4t \xc3\xa0 /home/\xc3\xa9t\xc3\xa9/\xe2\x82\xac.sud\n"},
        {"a character beyond the first plane", "\xf0\x9f\x99\x82\n", "\xf0\x9f\x99\x82\n"},
        // A lone lead byte, a lone continuation byte, an overlong form, a
        // surrogate, a code beyond U+10FFFF, a sequence cut by the end.
        {"bytes of no UTF-8 sequence", "\xc3 \xa9 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82",
         "\xc3\x83 \xc2\xa9 \xc3\x80\xc2\xaf \xc3\xad\xc2\xa0\xc2\x80 \xc3\xb4\xc2\x90\xc2\x80\xc2\x80 "
         "\xc3\xa2\xc2\x82"},
    };
    for (const Line& l : lines) {
      SCOPED_TRACE(l.what);
      fresh_log();
      log_text(l.text.c_str(), 3);
      EXPECT_EQ(log_contents(), kBegin + l.shown);
    }
    // In place, the same: a line with a name replaces the one before it
    // whole, whatever the number of bytes of its characters.
    fresh_log();
    log_text("saving \xc3\xa9t\xc3\xa9.png\n", 0);
    log_text("\xc3\xa9t\xc3\xa9 50%", LOG_INPLACE);
    EXPECT_EQ(log_contents(), kBegin + "\xc3\xa9t\xc3\xa9 50%");
    log_text("\xe9t\xe9 \xf0\x9f\x99\x82 100%", LOG_INPLACE);
    EXPECT_EQ(log_contents(), kBegin + "\xc3\xa9t\xc3\xa9 \xf0\x9f\x99\x82 100%");
    log_text("done \xc3\xa9t\xc3\xa9\n", 0);
    EXPECT_EQ(log_contents(), kBegin + "done \xc3\xa9t\xc3\xa9\n");
  }

  // The colour of each kind, on white, read back from the control; bits
  // above the low four (but LOG_INPLACE) change nothing.
  {
    const wxColour black(0, 0, 0), blue(0, 0, 255), dark_green(0, 100, 0), red(255, 0, 0), brown(100, 50, 30),
        purple(100, 50, 150), orange(200, 70, 0), green(0, 255, 0), cyan(0, 255, 255), white(255, 255, 255);
    const wxColour want[16] = {black, blue, dark_green, red, brown, purple, orange, black,
                               black, blue, green, red, cyan, blue, green, white};
    fresh_log();
    for (int kind = 0; kind < 16; kind++) {
      SCOPED_TRACE(kind);
      const long at = log->GetLastPosition();
      log_text("xy\n", kind | 0x20);
      wxColour text, background;
      style_at(at + 1, text, background);
      EXPECT_EQ(text, want[kind]);
      EXPECT_EQ(background, white);
    }
    wxColour text, background;
    log_text("appended\n", 0x13);
    EXPECT_EQ(log_contents().substr(log_contents().size() - 12), "xy\nappended\n");
    style_at(log->GetLastPosition() - 3, text, background);
    EXPECT_EQ(text, red);
    EXPECT_EQ(background, white);
    log_text("in place\n", 0x1003);
    EXPECT_EQ(log_contents().substr(log_contents().size() - 12), "xy\nin place\n");
    style_at(log->GetLastPosition() - 3, text, background);
    EXPECT_EQ(text, red);
  }

  // A line from another thread waits in call order: a line the GUI writes
  // afterwards comes after it, even before the GUI thread ran its queue.
  fresh_log();
  std::thread([] { log_text("from the engine\n", 1); }).join();
  log_text("from the GUI\n", 0);
  EXPECT_EQ(log_contents(), kBegin + "from the engine\nfrom the GUI\n");
  log_not_implemented();
  EXPECT_EQ(log_contents(), kBegin + "from the engine\nfrom the GUI\nVorel command not implemented.\n");

  // Thousands of engine lines, every hundredth one in place, while the GUI
  // writes its own: every engine line arrives, in order (an in-place line
  // takes the line before it), and the queue of the hand-over does not grow
  // with them.
  {
    fresh_log();
    constexpr int kLines = 3000;
    std::atomic<bool> done{false};
    std::thread engine([&done] {
      char line[32];
      for (int i = 0; i < kLines; i++) {
        const bool inplace = i % 100 == 50;
        std::snprintf(line, sizeof line, "%c%d\n", inplace ? 'p' : 'e', i);
        log_text(line, inplace ? LOG_INPLACE | 1 : 0);
      }
      done = true;
    });
    size_t most_queued = 0;
    int gui_lines = 0;
    pump_until(
        [&] {
          most_queued = std::max(most_queued, gui_handover().queued());
          if (gui_lines < 200) {
            char line[32];
            std::snprintf(line, sizeof line, "g%d\n", gui_lines++);
            log_text(line, 2);
          }
          return done.load();
        });
    engine.join();
    EXPECT_LE(most_queued, 1u);
    const auto lines = lines_of(log_contents());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Begin Log....");
    std::vector<int> engine_seen, gui_seen;
    for (size_t k = 1; k < lines.size(); k++) {
      ASSERT_FALSE(lines[k].empty());
      const int n = std::stoi(lines[k].substr(1));
      if (lines[k][0] == 'e') engine_seen.push_back(n);
      if (lines[k][0] == 'g') gui_seen.push_back(n);
      EXPECT_NE(lines[k][0], 'p') << "an in-place line stayed: " << lines[k];
    }
    EXPECT_TRUE(std::is_sorted(engine_seen.begin(), engine_seen.end()));
    EXPECT_TRUE(std::is_sorted(gui_seen.begin(), gui_seen.end()));
    int missing_gui = gui_lines - static_cast<int>(gui_seen.size());
    for (int i = 0; i < kLines; i++) {
      if (i % 100 == 50) continue;
      const bool seen = std::binary_search(engine_seen.begin(), engine_seen.end(), i);
      if (i % 100 == 49) {
        // Taken by the in-place line after it, unless a GUI line came between.
        if (seen) missing_gui--;
      } else {
        EXPECT_TRUE(seen) << "engine line " << i << " is missing";
      }
    }
    EXPECT_EQ(missing_gui, 0);
  }

  // Callbacks: unknown codes, the text control code 17 among them, are logged
  // in red; 106 posts nothing.
  int asks = 0, counters = 0;
  {
    g_main_panel->Bind(EVT_ASK_USER, [&asks](wxCommandEvent& e) {
      asks++;
      e.Skip();
    });
    g_main_panel->Bind(EVT_COUNTERS_CHANGED, [&counters](wxCommandEvent& e) {
      counters++;
      e.Skip();
    });
    fresh_log();
    std::thread([] {
      EXPECT_EQ(gui_callback_code(CB_THREAD_EXIT), 0);
      gui_callback(CB_SET_TEXT, 5);
      gui_callback(CB_ASK_USER, 1);
      EXPECT_EQ(gui_callback_text(999, -3, "text"), 0);
      // Two counter changes: each reaches the panel with the texts as they
      // were at its callback, in order.
      fill_slots(g_panel_labels, "first");
      gui_callback(CB_COUNTERS_CHANGED, PANEL_LABELS);
      fill_slots(g_panel_labels, "second");
      fill_slots(g_panel_values, "v");
      gui_callback(CB_COUNTERS_CHANGED, PANEL_LABELS | PANEL_VALUES);
      fill_slots(g_panel_labels, "later");
      fill_slots(g_panel_values, "later");
    }).join();
    ASSERT_TRUE(pump_until([&] { return counters == 2; }));
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(log_contents(),
              kBegin + "No callback=2,0!\nNo callback=17,5!\nNo callback=106,1!\nNo callback=999,-3!\n");
    wxColour text, background;
    style_at(static_cast<long>(kBegin.size()) + 2, text, background);
    EXPECT_EQ(text, wxColour(255, 0, 0));
    for (int i = 0; i < COUNTERS; i++) {
      EXPECT_EQ(label_of(g_counter_labels[i]), std::string("second").append(std::to_string(i)));
      EXPECT_EQ(label_of(g_counter_values[i]), std::string("v").append(std::to_string(i)));
    }
    // Values only: the labels stay.
    fill_slots(g_panel_values, "w");
    std::thread([] { gui_callback(CB_COUNTERS_CHANGED, PANEL_VALUES); }).join();
    ASSERT_TRUE(pump_until([&] { return counters == 3; }));
    EXPECT_EQ(label_of(g_counter_values[10]), "w10");
    EXPECT_EQ(label_of(g_counter_labels[10]), "second10");

    // The colours applied from another thread, on the GUI thread.
    set_background_colour(wxColour(10, 200, 30), 0);
    std::thread([] { gui_callback(CB_APPLY_COLOURS, 0); }).join();
    ASSERT_TRUE(pump_until([] { return g_main_panel->GetBackgroundColour() == wxColour(10, 200, 30); }));
    EXPECT_EQ(g_main_frame->GetBackgroundColour(), wxColour(10, 200, 30));
    EXPECT_EQ(g_main_panel->log_ctrl->GetBackgroundColour(), wxColour(10, 200, 30));
    EXPECT_EQ(g_counter_values[0]->GetBackgroundColour(), wxColour(10, 200, 30));
  }

  // The question box: its style by the event's int (an index outside the
  // table asks with OK), the caption, the answer.
  {
    const long yes_no_cancel = wxYES_NO | wxCANCEL | wxICON_INFORMATION;
    struct Ask {
      int index;
      int answer;
      long style;
      int dialog_answer;
    } asks[] = {
        {0, wxID_NO, yes_no_cancel | wxNO_DEFAULT, 2},
        {0, wxID_YES, yes_no_cancel | wxNO_DEFAULT, 1},
        {1, wxID_CANCEL, yes_no_cancel | wxYES_DEFAULT, 2},
        {2, wxID_YES, wxYES_NO | wxYES_DEFAULT | wxICON_INFORMATION, 1},
        {3, wxID_OK, wxOK | wxICON_INFORMATION, 1},
        {4, wxID_OK, wxOK | wxICON_ERROR, 1},
        {5, wxID_OK, wxOK | wxICON_INFORMATION, 1},
        {-1, wxID_CANCEL, wxOK | wxICON_INFORMATION, 2},
    };
    for (const Ask& a : asks) {
      SCOPED_TRACE(a.index);
      guitest::message_boxes().answers.push_back(a.answer);
      const size_t before = guitest::message_boxes().seen.size();
      g_dialog_answer = 0;
      post_panel_event(nullptr, CB_ASK_USER, a.index, "Go on?");
      ASSERT_TRUE(pump_until([&] { return g_dialog_answer != 0; }));
      ASSERT_EQ(guitest::message_boxes().seen.size(), before + 1);
      const MessageBoxCall& box = guitest::message_boxes().seen.back();
      EXPECT_EQ(box.caption, "VOrEl Message...");
      EXPECT_EQ(box.text, "Go on?");
      EXPECT_EQ(box.style, a.style | wxSTAY_ON_TOP);
      EXPECT_EQ(g_dialog_answer, a.dialog_answer);
    }
  }

  // The slider: each of its scroll events sets the logic's opacity; with
  // Shift held, the palette's shade level.
  {
    const wxEventType scrolls[] = {wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
                                   wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
                                   wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
    auto move_slider = [](int value, wxEventType type) {
      g_logic_slider->SetValue(value);
      wxScrollEvent e(type, ID_LOGIC_SLIDER, value, wxHORIZONTAL);
      e.SetEventObject(g_logic_slider);
      g_logic_slider->GetEventHandler()->ProcessEvent(e);
    };
    // The engine's menu sync after the first load put it at the opacity.
    EXPECT_EQ(g_logic_slider->GetValue(), static_cast<int>(100.0f * g_opacity));
    struct Move {
      int value;
      bool shift;
      float opacity;
      int shade;
    } moves[] = {{0, false, 0.0f, -1}, {37, false, 0.37f, -1}, {100, false, 1.0f, -1},
                 {0, true, 1.0f, 130}, {100, true, 1.0f, 230}, {64, true, 1.0f, 194}};
    int n = 0;
    for (const Move& m : moves) {
      SCOPED_TRACE(::testing::Message() << m.value << (m.shift ? " shift" : ""));
      g_modifiers = m.shift ? MOD_SHIFT : 0;
      g_redraw = 0;
      g_shade_level = 205;
      move_slider(m.value, scrolls[n++ % 9]);
      EXPECT_FLOAT_EQ(g_opacity, m.opacity);
      EXPECT_EQ(g_shade_level, m.shade < 0 ? 205 : m.shade);
      EXPECT_EQ(g_redraw, 1);
    }
    g_modifiers = 0;
    for (int k = 0; k < 9; k++) {
      move_slider(10 + k, scrolls[k]);
      EXPECT_FLOAT_EQ(g_opacity, (10 + k) / 100.0f) << k;
    }
    // While a trace display is shown the slider sets the traced logic's
    // intensity and leaves the opacity alone.
    g_trace_kind = 1;
    g_opacity = 0.5f;
    g_logic_intensity = 1.0f;
    move_slider(23, wxEVT_SCROLL_THUMBTRACK);
    EXPECT_FLOAT_EQ(g_logic_intensity, 0.23f);
    EXPECT_FLOAT_EQ(g_opacity, 0.5f);
    g_trace_kind = 2;
    move_slider(61, wxEVT_SCROLL_CHANGED);
    EXPECT_FLOAT_EQ(g_logic_intensity, 0.23f);
    EXPECT_FLOAT_EQ(g_opacity, 0.61f);
    g_trace_kind = 0;
    g_logic_intensity = 1.0f;
    g_shade_level = 205;
    make_palette();
  }

  park.reset();
  g_main_frame->Close();
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  // The panel gave the library its log target back.
  EXPECT_EQ(dynamic_cast<wxLogTextCtrl*>(wxLog::GetActiveTarget()), nullptr);
  app.finish();
}

// ---- On the screen ---------------------------------------------------------------------------------------

// The panel's client rectangle on the screen.
xtest::Rect panel_on_screen() { return guitest::screen_rect_of_client(g_main_panel); }

// A rectangle of the panel (panel pixels) on the screen, clipped to the panel.
xtest::Rect on_screen(int x, int y, int width, int height) {
  const xtest::Rect p = panel_on_screen();
  const int x1 = std::min(x + width, p.width), y1 = std::min(y + height, p.height);
  return {p.x + x, p.y + y, std::max(0, x1 - x), std::max(0, y1 - y)};
}

int rgb_of(const wxColour& c) { return c.Red() << 16 | c.Green() << 8 | c.Blue(); }

// Waits until the GUI thread has painted every image handed over.
bool images_painted() {
  return pump_until([] { return !view_image_slot().full() && gui_handover().queued() == 0; });
}

// The share of the view image (as far as it lies on the panel) that shows on
// the screen other than in g_view_image; the engine is parked.
double view_mismatch(xtest::Capture* shown = nullptr, xtest::Capture* wanted = nullptr) {
  const xtest::Rect r = on_screen(g_display_x, g_display_y, VIEW_IMAGE_W, VIEW_IMAGE_H);
  const xtest::Capture want = guitest::capture_of(g_view_image, VIEW_IMAGE_STRIDE, {0, 0, r.width, r.height});
  const xtest::Capture got = guitest::capture(r);
  if (shown != nullptr) *shown = got;
  if (wanted != nullptr) *wanted = want;
  return guitest::fraction_differing(got, want, 6);
}

// What the engine stands for in a test: a thread that fills the panel texts
// and presents a frame, while the real engine is parked.
void present_from_engine_side(const std::string& status_stem, int dirty) {
  std::thread([&status_stem, dirty] {
    for (int j = 0; j < STATUS_TEXT_COUNT; j++)
      std::snprintf(g_status_texts[j], STATUS_TEXT_SIZE, "%s%d", status_stem.c_str(), j);
    g_panel_dirty |= dirty;
    draw_view_image();
  }).join();
}

std::vector<std::string> status_fields() {
  std::vector<std::string> f;
  for (int i = 0; i < g_status_bar->GetFieldsCount(); i++) f.push_back(g_status_bar->GetStatusText(i).utf8_string());
  return f;
}

using Fields = std::vector<std::string>;

TEST(Window, TheEnginesViewOnTheScreenInEverySizeMode) {
  HomeCopy home;
  guitest::StderrCapture err;
  AppRun app(home.path());
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(guitest::wait_for_startup());
  LayoutState keep;

  // The first layout: the frame's client area holds the top row, the panel
  // at the mode's size and the status bar; the frame and the view take the
  // system's colours.
  EXPECT_EQ(g_relayout_flags & RELAYOUT_SHOWN, RELAYOUT_SHOWN);
  EXPECT_EQ(g_main_panel->GetSize(), wxSize(919, 668));
  EXPECT_EQ(g_main_panel->GetPosition(), wxPoint(0, top_row_height()));
  EXPECT_EQ(g_main_frame->GetClientSize(), wxSize(920, top_row_height() + 668));
  EXPECT_GE(top_row_height(), g_puzzle_combo->GetRect().GetBottom() + 1);
  EXPECT_EQ(g_frame_colour, rgb_of(g_face_colour) >> 16 | (rgb_of(g_face_colour) & 0xff00) |
                                (rgb_of(g_face_colour) & 0xff) << 16);
  EXPECT_EQ(g_background, rgb_of(g_face_colour) & 0xfffffc);
  EXPECT_EQ(g_main_panel->GetBackgroundColour(), g_face_colour);
  EXPECT_EQ(g_puzzle_combo->GetHelpText().utf8_string(), kPuzzleListHelp);
  EXPECT_EQ(g_main_panel->GetHelpText().utf8_string(), "The main display area");
  EXPECT_TRUE(g_logic_slider->IsShown());
  EXPECT_EQ(g_logic_slider->GetRect().GetBottom() + 1, 93);  // on its caption
  for (int i = 0; i < COUNTERS; i++) {
    EXPECT_EQ(g_counter_labels[i]->GetPosition(), wxPoint(10, i == 0 ? 45 : i == 1 ? 122 : 115 + 17 * i)) << i;
    EXPECT_EQ(g_counter_values[i]->GetPosition(), wxPoint(95, g_counter_labels[i]->GetPosition().y)) << i;
  }
  EXPECT_EQ(g_counter_values[0]->GetForegroundColour(), wxColour(0, 85, 187));
  EXPECT_EQ(g_counter_values[1]->GetForegroundColour(), wxColour(192, 64, 0));
  EXPECT_EQ(g_counter_values[2]->GetForegroundColour(), wxColour(0, 0, 0));
  EXPECT_EQ(g_log_caption->GetForegroundColour(), wxColour(0, 0, 255));
  EXPECT_EQ(g_main_panel->log_ctrl->GetRect(), wxRect(2, 320, 156, 338));

  // With the engine parked, the view on the screen is the engine's last image.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_TRUE(images_painted());
    xtest::Capture shown, wanted;
    EXPECT_TRUE(pump_until([&] { return view_mismatch(&shown, &wanted) < 0.002; }))
        << "saved " << guitest::save_capture(shown, "view") << " and " << guitest::save_capture(wanted, "image");
    const guitest::Colour a = guitest::mean_colour(shown), b = guitest::mean_colour(wanted);
    EXPECT_NEAR(a.r, b.r, 1.0);
    EXPECT_NEAR(a.g, b.g, 1.0);
    EXPECT_NEAR(a.b, b.b, 1.0);
    // The view's background is the system's colour (the engine paints with it).
    const xtest::Capture corner = guitest::capture(on_screen(g_display_x, g_display_y, 60, 60));
    EXPECT_GT(guitest::count_near(corner, g_background, 3), 60 * 60 / 2) << guitest::save_capture(corner, "corner");
  }

  // An idle engine presents no frames: the panel's own refresh after a new
  // view asks for none (or every frame would ask for the next). The engine
  // parked cannot take a request it was given: g_redraw shows it.
  ASSERT_TRUE(guitest::wait_engine_idle());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_EQ(g_redraw, 0);
    const int system_paints = g_main_panel->system_paints();
    std::vector<uint8_t> view(static_cast<size_t>(VIEW_IMAGE_W) * VIEW_IMAGE_H * 3);
    for (int y = 0; y < VIEW_IMAGE_H; y++)
      std::memcpy(&view[static_cast<size_t>(y) * VIEW_IMAGE_W * 3], g_view_image + static_cast<size_t>(y) * VIEW_IMAGE_STRIDE,
                  static_cast<size_t>(VIEW_IMAGE_W) * 3);
    g_main_panel->show_view(view.data(), VIEW_IMAGE_W, VIEW_IMAGE_H, wxPoint(g_display_x, g_display_y));
    g_main_panel->Update();
    guitest::sync_input();
    EXPECT_EQ(g_redraw, 0);
    EXPECT_EQ(g_main_panel->system_paints(), system_paints);
  }

  // Covered by another window and uncovered, the panel shows what it showed.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_TRUE(images_painted());
    // The mouse entering the panel asks for a frame.
    g_redraw = 0;
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(g_main_panel);
    g_main_panel->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(g_redraw, 1);

    const xtest::Rect whole = panel_on_screen();
    const xtest::Capture before = guitest::capture(whole);
    const int system_paints = g_main_panel->system_paints();
    g_redraw = 0;
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", wxPoint(whole.x + 100, whole.y + 50), wxSize(500, 400),
                              wxBORDER_NONE);
    cover->SetBackgroundColour(wxColour(255, 0, 255));
    cover->Show();
    EXPECT_TRUE(pump_until([&] { return guitest::fraction_differing(guitest::capture(whole), before, 6) > 0.1; }));
    cover->Destroy();
    xtest::Capture after;
    EXPECT_TRUE(pump_until(
        [&] {
          after = guitest::capture(whole);
          return guitest::fraction_differing(after, before, 6) < 0.001;
        }))
        << "saved " << guitest::save_capture(after, "uncovered");
    // The system's repaint asks the engine for a frame.
    EXPECT_GT(g_main_panel->system_paints(), system_paints);
    EXPECT_EQ(g_redraw, 1);
  }

  // A new frame colour: the panel's background turns to it on the screen.
  {
    set_background_colour(wxColour(0x30, 0x60, 0x90), 1);
    EXPECT_EQ(g_redraw, 1);
    xtest::Capture strip;
    EXPECT_TRUE(pump_until(
        [&] {
          strip = guitest::capture(on_screen(0, 0, 150, 40));
          // The filter buttons stand there (the toolbar's test looks at them).
          for (BmpBut* b : g_filter_buttons) {
            const wxRect r = b->GetRect();
            guitest::paint_over(strip, {r.x, r.y, r.width, r.height}, 0x306090);
          }
          return guitest::count_near(strip, 0x306090, 2) > 150 * 40 * 9 / 10;
        }))
        << "saved " << guitest::save_capture(strip, "new-colour");
    EXPECT_EQ(g_main_frame->GetBackgroundColour(), wxColour(0x30, 0x60, 0x90));
    EXPECT_EQ(g_background, 0x306090);
    // The status bar takes it as its background; its texts stay readable.
    EXPECT_EQ(g_status_bar->GetBackgroundColour(), wxColour(0x30, 0x60, 0x90));
    EXPECT_NE(g_status_bar->GetForegroundColour(), wxColour(0x30, 0x60, 0x90));
  }

  // Every size mode, switched through the settings word: the frame and panel
  // sizes, the controls of the layout, the status fields and the board image
  // at its place, with the engine parked while the test stands in for it.
  for (int mode = 0; mode < SIZE_MODES; mode++) {
    SCOPED_TRACE(mode);
    const SizeMode& m = g_size_modes[mode];
    const bool compact = mode >= 4;
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_defs.settings = static_cast<uint16_t>(((mode & 2) ? PREF_SIZE_A : 0) | ((mode & 1) ? PREF_SIZE_B : 0) |
                                            (compact ? PREF_COMPACT : 0));
    relayout_main_window(0);
    // A list narrower than its text needs with the font in use grows, and
    // the frame with it.
    const int list_width = std::max<int>(m.list_width, puzzle_list_width());
    const int frame_width = m.frame_width + list_width - m.list_width;
    ASSERT_TRUE(pump_until([&] { return g_main_frame->GetClientSize().x == frame_width; }));
    const int top = top_row_height();
    EXPECT_EQ(g_main_frame->GetClientSize(), wxSize(frame_width, top + m.frame_height - 100));
    EXPECT_EQ(g_main_panel->GetRect(), wxRect(0, top, frame_width - 1, m.frame_height - 100));
    const wxRect client(wxPoint(0, 0), g_main_frame->GetClientSize());
    EXPECT_TRUE(client.Contains(g_main_panel->GetRect()));
    EXPECT_EQ(g_puzzle_combo->GetPosition().x, m.list_x);
    EXPECT_EQ(g_puzzle_combo->GetSize().x, list_width);
    EXPECT_EQ(g_board_width, 36 * g_cell_size + 1);
    for (int i = 0; i < COUNTERS; i++) {
      EXPECT_EQ(g_counter_labels[i]->IsShown(), !compact);
      EXPECT_EQ(g_counter_values[i]->IsShown(), !compact);
    }
    EXPECT_EQ(g_logic_slider->IsShown(), !compact);
    EXPECT_EQ(g_slider_caption->IsShown(), !compact);
    EXPECT_EQ(g_log_caption->IsShown(), !compact);
    EXPECT_EQ(g_main_panel->log_ctrl->IsShown(), !compact);
    if (!compact) {
      EXPECT_EQ(g_main_panel->log_ctrl->GetSize().y, m.frame_height - 430);
    }

    // A frame with new status and counter texts: two fields with texts 0 and
    // 2 in the compact layout, where the counters wait.
    const std::string stem = "mode" + std::to_string(mode) + "-";
    fill_slots(g_panel_labels, stem);
    present_from_engine_side(stem, PANEL_STATUS | PANEL_LABELS);
    ASSERT_TRUE(images_painted());
    EXPECT_EQ(status_fields(), compact ? Fields({stem + "0", stem + "2"}) : Fields({stem + "0", stem + "1", stem + "2"}));
    EXPECT_EQ(g_status_fields, compact ? 2 : 3);
    EXPECT_EQ(g_panel_dirty & PANEL_STATUS, 0);
    EXPECT_EQ(g_panel_dirty & PANEL_LABELS, compact ? PANEL_LABELS : 0);
    if (!compact) {
      EXPECT_EQ(label_of(g_counter_labels[3]), stem + "3");
    }
    g_panel_dirty &= ~PANEL_LABELS;

    // The view image where the layout puts it, and a board image handed
    // through the callback where the formula puts it.
    EXPECT_EQ(g_main_panel->view_rect().GetTopLeft(), wxPoint(m.display_x, m.display_y));
    EXPECT_TRUE(pump_until([] { return view_mismatch() < 0.002; }));
    const int w = g_board_width;
    for (int k = 0; k < w * w; k++) {
      g_board_image[3 * k] = 255;
      g_board_image[3 * k + 1] = 0;
      g_board_image[3 * k + 2] = static_cast<uint8_t>(k % w == 0 || k / w == 0 ? 0 : 255);  // red left and top edges
    }
    g_board_pending.store(1, std::memory_order_release);
    std::thread([] { gui_callback(CB_BOARD_READY, 3); }).join();
    ASSERT_TRUE(pump_until([] { return g_board_pending.load(std::memory_order_acquire) == 0; }));
    const BoardCorner at = board_origin();
    if (mode == 0) {
      EXPECT_EQ(at.x, 280);
      EXPECT_EQ(at.y, 80);
    }
    xtest::Capture board;
    EXPECT_TRUE(pump_until(
        [&] {
          board = guitest::capture(on_screen(at.x - 1, at.y - 1, w + 1, w + 1));
          // Magenta inside, the left and top edges red, outside neither.
          return guitest::count_near(board, 0xff00ff, 0) == (w - 1) * (w - 1) &&
                 guitest::count_near(board, 0xff0000, 0) == 2 * w - 1;
        }))
        << "saved " << guitest::save_capture(board, "board");
  }

  // The menu open: one field, new texts are dropped; closed, the latest come
  // back.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_defs.settings = 0;
    relayout_main_window(0);
    present_from_engine_side("before-", PANEL_STATUS);
    ASSERT_TRUE(images_painted());
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, nullptr);
    g_main_frame->GetEventHandler()->ProcessEvent(open);
    EXPECT_EQ(g_menu_open, 1);
    EXPECT_EQ(g_status_bar->GetFieldsCount(), 1);
    present_from_engine_side("during-", PANEL_STATUS);
    ASSERT_TRUE(images_painted());
    EXPECT_EQ(g_panel_dirty & PANEL_STATUS, 0);
    EXPECT_EQ(g_status_bar->GetFieldsCount(), 1);
    EXPECT_EQ(status_fields()[0].find("during-"), std::string::npos);
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0, nullptr);
    g_main_frame->GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(g_menu_open, 0);
    EXPECT_EQ(status_fields(), Fields({"during-0", "during-1", "during-2"}));
    // Closed in the compact layout: two fields.
    g_main_frame->GetEventHandler()->ProcessEvent(open);
    g_defs.settings = PREF_COMPACT;
    g_main_frame->GetEventHandler()->ProcessEvent(close);
    EXPECT_EQ(status_fields(), Fields({"during-0", "during-2"}));
    g_defs.settings = 0;
    relayout_main_window(0);
  }

  // The layout switch: the maximize event and the "Compact Layout" item
  // toggle the compact layout, which the simple interface keeps on.
  {
    // The frame is as much wider than its mode's width as the puzzle list.
    auto frame_width = [] { return g_main_frame->GetClientSize().x - puzzle_list_grown(); };
    wxMaximizeEvent maximize(g_main_frame->GetId());
    g_main_frame->GetEventHandler()->ProcessEvent(maximize);
    EXPECT_EQ(g_defs.settings & PREF_COMPACT, PREF_COMPACT);
    EXPECT_TRUE(pump_until([&] { return frame_width() == 615; }));
    wxCommandEvent item(wxEVT_MENU, ID_COMPACT_LAYOUT);
    g_main_frame->GetEventHandler()->ProcessEvent(item);
    EXPECT_EQ(g_defs.settings & PREF_COMPACT, 0);
    EXPECT_TRUE(pump_until([&] { return frame_width() == 920; }));
    g_interface_level = 0;
    g_main_frame->GetEventHandler()->ProcessEvent(maximize);
    g_main_frame->GetEventHandler()->ProcessEvent(maximize);
    EXPECT_EQ(g_defs.settings & PREF_COMPACT, PREF_COMPACT);
    g_interface_level = 2;
    g_main_frame->GetEventHandler()->ProcessEvent(item);
    EXPECT_EQ(g_defs.settings & PREF_COMPACT, 0);

    // Back from the icon, the first size event lays the frame out again (here
    // for a grid size stored without a relayout); other size events do not.
    EXPECT_TRUE(pump_until([&] { return frame_width() == 920; }));
    g_defs.settings = PREF_SIZE_B;
    wxSizeEvent size(g_main_frame->GetSize(), g_main_frame->GetId());
    g_main_frame->GetEventHandler()->ProcessEvent(size);
    EXPECT_EQ(g_cell_size, 14);
    wxIconizeEvent iconize(g_main_frame->GetId(), true);
    g_main_frame->GetEventHandler()->ProcessEvent(iconize);
    EXPECT_EQ(g_relayout_flags & RELAYOUT_PENDING, RELAYOUT_PENDING);
    g_main_frame->GetEventHandler()->ProcessEvent(size);
    EXPECT_EQ(g_relayout_flags & RELAYOUT_PENDING, 0);
    EXPECT_EQ(g_cell_size, 12);
    EXPECT_TRUE(pump_until([&] { return frame_width() == 812; }));
    g_defs.settings = 0;
    relayout_main_window(0);
  }

  g_main_frame->Close();
  ASSERT_TRUE(pump_until([&] { return app.frame_gone(); }));
  app.finish();
}

// ---- The log after a change of layout ---------------------------------------------------------------

// True when the log's last line of text stands whole in the log's visible
// part (GTK's own text layout, in the control's buffer coordinates).
bool last_log_line_shown(wxTextCtrl* log) {
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(log->m_widget));
  if (view == nullptr || !GTK_IS_TEXT_VIEW(view) || !gtk_widget_get_mapped(view)) return false;
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkTextIter last;
  gtk_text_buffer_get_end_iter(buffer, &last);
  // The text ends with its line break: the last line of text is the one before.
  gtk_text_iter_backward_char(&last);
  gtk_text_iter_set_line_offset(&last, 0);
  GdkRectangle line, visible;
  gtk_text_view_get_iter_location(GTK_TEXT_VIEW(view), &last, &line);
  gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &visible);
  return line.height > 0 && line.y >= visible.y && line.y + line.height <= visible.y + visible.height;
}

// Chooses an item of a sub-menu of the Settings menu ("Grid Size") with the
// real pointer; true once its command arrived.
bool choose_settings_item(guitest::CommandArrivals& arrivals, int id) {
  wxMenu* settings = g_menu_bar->GetMenu(MENU_SETTINGS);
  wxMenuItem* item = settings->FindItem(id);
  if (item == nullptr) return false;
  // The sub-menu entries share one id: the entry is the one that holds the item.
  wxMenuItem* entry = nullptr;
  for (wxMenuItem* e : settings->GetMenuItems())
    if (e->GetSubMenu() != nullptr && e->GetSubMenu() == item->GetMenu()) entry = e;
  if (entry == nullptr) return false;
  wxUIActionSimulator sim;
  const xtest::Rect title = guitest::gtk_screen_rect(settings->m_owner);
  sim.MouseMove(title.x + title.width / 2, title.y + title.height / 2);
  guitest::sync_input();
  sim.MouseClick();
  if (!pump_until([&] { return g_menu_open == 1 && guitest::menu_laid_out(settings->m_menu); })) return false;
  if (!guitest::point_at_menu_item(entry->GetMenuItem())) return false;
  if (!pump_until([&] { return guitest::menu_laid_out(entry->GetSubMenu()->m_menu); })) return false;
  const int before = arrivals.count;
  if (!guitest::click_open_menu_item(item->GetMenuItem())) return false;
  return pump_until([&] { return arrivals.count > before && g_menu_open == 0; });
}

TEST(Window, TheLogShowsItsLastLineAfterEveryChangeOfLayout) {
  guitest::Started run;
  ASSERT_TRUE(run.start());
  wxTextCtrl* log = g_main_panel->log_ctrl;
  // More lines than the log shows in any layout; the last one in view.
  for (int i = 1; i <= 80; i++) log_text(("line " + std::to_string(i) + " of the test\n").c_str(), 0);
  ASSERT_TRUE(pump_until([&] { return last_log_line_shown(log); }));

  guitest::CommandArrivals arrivals;
  struct Switch {
    const char* what;
    int id;
    int frame_height;  // of the layout
  } switches[] = {{"to 360, the smallest", 78, g_size_modes[3].frame_height},
                  {"to 504, the largest", 81, g_size_modes[0].frame_height},
                  {"to 396", 79, g_size_modes[2].frame_height}};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.what);
    const int height = log->GetSize().y;
    ASSERT_TRUE(choose_settings_item(arrivals, s.id));
    ASSERT_TRUE(pump_until([&] { return g_frame_height == s.frame_height && guitest::laid_out(log); }));
    EXPECT_NE(log->GetSize().y, height);
    EXPECT_TRUE(pump_until([&] { return last_log_line_shown(log); }));
    // A line written now comes into view as well.
    log_text("a line after the switch\n", 0);
    EXPECT_TRUE(pump_until([&] { return last_log_line_shown(log); }));
  }
}

}  // namespace
