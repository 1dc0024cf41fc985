// The program on a small screen (1024 x 700) under a window manager that puts
// a title bar and borders around each window, as a desktop does: every
// top-level window of the program, with its title bar and borders, lies whole
// within the screen's work area. The main window in each of its size modes
// shows its status bar and the newest lines of its log; each tool window and
// each kind of dialog opens whole on the screen. Grid images keep the grid
// size chosen where the window shows a smaller one.
#include <gtest/gtest.h>
#include <png.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/html/helpctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/fonts.h"
#include "engine/view/view_control.h"
#include "gui/main/commands.h"
#include "gui/main/help.h"
#include "gui/main/images.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/tool_windows.h"
#include "gui/tools/explorer_window.h"
#include "gui/tools/logic_pref_editor.h"
#include "gui/tools/navigator.h"
#include "gui/tools/solver_window.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/gtk_windows.h"
#include "tests/gui/step_deadline.h"
#include "tests/support/png_read.h"

namespace {

using guitest::pump_until;
using guitest::Started;
using xtest::Rect;

std::string text_of(const Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The title bar and borders the window manager put around the window (left,
// right, top, bottom), once it has told them.
bool frame_extents(GtkWidget* top, long out[4]) {
  GdkWindow* w = top != nullptr ? gtk_widget_get_window(top) : nullptr;
  if (w == nullptr || !GDK_IS_X11_WINDOW(w)) return false;
  Display* d = gdk_x11_display_get_xdisplay(gdk_window_get_display(w));
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = XGetWindowProperty(d, gdk_x11_window_get_xid(w), XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0,
                                     4, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                  type == XA_CARDINAL && format == 32 && count == 4;
  if (ok)
    for (int i = 0; i < 4; i++) out[i] = reinterpret_cast<long*>(data)[i];
  if (data != nullptr) XFree(data);
  return ok;
}

// The window's rectangle on the screen with its title bar and borders, once
// it is on the screen at its settled size with its decorations told; the
// same on two looks in a row.
bool outer_rect(GtkWidget* top, Rect& out) {
  Rect inner;
  long e[4];
  if (!guitest::window_settled(top, inner) || !frame_extents(top, e)) return false;
  const Rect r{inner.x - static_cast<int>(e[0]), inner.y - static_cast<int>(e[2]),
               inner.width + static_cast<int>(e[0] + e[1]), inner.height + static_cast<int>(e[2] + e[3])};
  const bool same = r.x == out.x && r.y == out.y && r.width == out.width && r.height == out.height;
  out = r;
  return same;
}

// The decorations of the window as wx knows them match the window manager's:
// wx has had the size event that tells them.
bool wx_knows_the_decorations(wxTopLevelWindow* window) {
  long e[4];
  if (!frame_extents(window->m_widget, e)) return false;
  const auto& d = window->m_decorSize;
  return d.left == e[0] && d.right == e[1] && d.top == e[2] && d.bottom == e[3];
}

// The top-level wx window settled on the screen with its decorations; its
// outer rectangle.
bool settled(wxTopLevelWindow* window, Rect& out) {
  out = Rect{};
  return pump_until([&] {
    return window != nullptr && window->IsShown() && wx_knows_the_decorations(window) &&
           outer_rect(window->m_widget, out) && window->GetSize() == wxSize(out.width, out.height);
  });
}

void expect_within_work_area(wxTopLevelWindow* window, const char* what) {
  SCOPED_TRACE(what);
  Rect outer;
  ASSERT_TRUE(settled(window, outer)) << text_of(outer);
  const Rect area = guitest::work_area_of(window->m_widget);
  EXPECT_TRUE(guitest::rect_within(outer, area)) << text_of(outer) << " in " << text_of(area);
}

// The main window in every size mode: whole within the work area with its
// title bar, its status bar on the screen, in the full layout the log's last
// line above the status bar, and the line under the grid that names the logic
// on the screen. A grid size whose window does not fit the work area is shown
// at the largest size that fits, with its whole panel.
TEST(SmallScreenWindow, TheMainWindowFitsTheWorkAreaInEverySizeMode) {
  Started run;
  ASSERT_TRUE(run.start());
  Rect first;
  ASSERT_TRUE(settled(g_main_frame, first));
  const Rect area = guitest::work_area_of(g_main_frame->m_widget);
  ASSERT_EQ(area.height, 700) << "a window manager without a panel on a 1024 x 700 screen";
  // As it opened: the title bar and borders come once it is on the screen,
  // after its first layout.
  EXPECT_TRUE(guitest::rect_within(first, area)) << text_of(first) << " in " << text_of(area);

  // Modes 0 (grid 504, frame 768 high) and 4 (compact, 680) are taller than
  // the screen; the rest fit as they are.
  int smaller_shown = 0;
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 0}) {
    SCOPED_TRACE(mode);
    const bool compact = mode >= 4;
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      g_defs.settings = static_cast<uint16_t>(((mode & 2) ? PREF_SIZE_A : 0) | ((mode & 1) ? PREF_SIZE_B : 0) |
                                              (compact ? PREF_COMPACT : 0));
      relayout_main_window(0);
    }
    Rect outer;
    ASSERT_TRUE(settled(g_main_frame, outer)) << text_of(outer);
    EXPECT_TRUE(guitest::rect_within(outer, area)) << text_of(outer) << " in " << text_of(area);

    // The status bar whole on the screen, inside the frame.
    const Rect status = guitest::gtk_screen_rect(g_status_bar->m_widget);
    EXPECT_TRUE(guitest::rect_within(status, area)) << text_of(status);
    EXPECT_TRUE(guitest::rect_within(status, outer)) << text_of(status) << " in " << text_of(outer);
    // The mode shown: the stored one, or a smaller grid of the same layout
    // where the stored one does not fit; its panel whole, and the grid one
    // size larger without room.
    const int shown = size_mode();
    const int room = area.height - (outer.height - g_main_frame->GetClientSize().y) - top_row_height();
    const auto panel_of = [](int m) { return g_size_modes[m].frame_height - 100; };
    EXPECT_EQ(shown & 4, mode & 4);
    EXPECT_GE(shown, mode);
    if (shown > mode) {
      smaller_shown++;
      EXPECT_GT(panel_of(shown - 1), room);
    }
    EXPECT_EQ(g_main_panel->GetSize().y, panel_of(shown));
    EXPECT_LE(panel_of(shown), room);

    // The line under the grid that names the logic, where the engine draws
    // it into its view image and the image lands on the panel: on the
    // panel, above the status bar.
    const Rect panel_on_screen = guitest::gtk_screen_rect(g_main_panel->m_widget);
    const int image_top = VIEW_WINDOW_Y + g_view_top - g_board_size;
    const int line_top = g_path_text_y - image_top + g_display_y;
    const int line_bottom = line_top + g_fonts[2].glyph_height;
    EXPECT_LE(line_bottom - g_display_y, VIEW_IMAGE_H);
    EXPECT_LE(line_bottom, g_main_panel->GetSize().y) << "the logic's line under the grid is cut off";
    EXPECT_LE(panel_on_screen.y + line_bottom, status.y);
    EXPECT_LE(panel_on_screen.y + line_bottom, area.y + area.height);
    if (!compact) {
      // The log ends above the status bar, 10 pixels above the panel's bottom.
      const Rect log = guitest::gtk_screen_rect(g_main_panel->log_ctrl->m_widget);
      const Rect panel = guitest::gtk_screen_rect(g_main_panel->m_widget);
      EXPECT_TRUE(guitest::rect_within(log, area)) << text_of(log);
      EXPECT_LE(log.y + log.height, status.y);
      EXPECT_EQ(panel.y + panel.height - (log.y + log.height), 10) << text_of(log) << " " << text_of(panel);
    }
  }
  // The 504 grid of the full layout (twice) at least.
  EXPECT_GE(smaller_shown, 2);
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

// The lines drawn across the image, down (columns) or across (rows): the
// places where most pixels along the line are darker than both neighbours.
std::vector<int> lines_of(const Png& image, bool columns) {
  const auto dark = [&](int along, int at) {
    const int rgb = columns ? image.at(at, along) : image.at(along, at);
    return ((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff);
  };
  const int length = columns ? image.height : image.width;
  const int across = columns ? image.width : image.height;
  std::vector<int> out;
  for (int at = 1; at + 1 < across; at++) {
    int n = 0;
    for (int along = 0; along < length; along++)
      n += dark(along, at) < dark(along, at - 1) && dark(along, at) < dark(along, at + 1);
    if (n * 10 > length * 6) out.push_back(at);
  }
  return out;
}

// The cell lines inside a board of side pixels whose top-left corner is at
// (offset, offset) of the image, as drawn down and across: eight a way, a
// ninth of the side apart.
std::vector<int> board_lines(const std::vector<int>& lines, int offset, int side) {
  std::vector<int> out;
  for (int at : lines)
    if (at > offset && at < offset + side) out.push_back(at - offset);
  return out;
}

// Save Grid Image and Save Grid Image + Border where the window shows a
// smaller grid than the one chosen: the menu checks the size chosen, the log
// says which size is shown and that images keep the chosen one, and each
// image comes out at the size chosen with the whole board in it (its edges
// the board's, not the background around it); the window goes on showing the
// grid that fits. A grid size that fits is shown and saved as it is.
TEST(SmallScreenWindow, GridImagesComeOutAtTheGridSizeChosen) {
  Started run;
  ASSERT_TRUE(run.start());
  Rect first;
  ASSERT_TRUE(settled(g_main_frame, first));
  const std::string shots = run.home.file("shots");
  std::filesystem::create_directories(shots);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    copy_field(g_image_dir, sizeof g_image_dir, shots.c_str());
    g_defs.settings &= static_cast<uint16_t>(~PREF_THUMBNAILS);
  }
  const struct {
    const char* what;
    int item;
    int shown, saved;  // the board's pixels on the screen and in the image
  } cases[] = {
      {"504 chosen", ID_GRID_504, 432, 504},
      {"432 chosen, which fits", ID_GRID_432, 432, 432},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    guitest::send_menu_command(c.item, 1);
    Rect outer;
    ASSERT_TRUE(settled(g_main_frame, outer));
    ASSERT_TRUE(guitest::wait_engine_idle());
    {
      // The menu as the program checks it from the settings (as after a load).
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      sync_menus(0);
    }
    EXPECT_TRUE(menu_item_checked(c.item));
    const auto board_shown = [] {
      auto park = guitest::park_for_test();
      return park ? +g_board_size : -1;
    };
    EXPECT_EQ(board_shown(), c.shown);
    if (c.saved != c.shown) {
      char line[200];
      std::snprintf(line, sizeof line, kGridShownSmaller, c.shown, c.saved, c.saved);
      EXPECT_GE(guitest::log_count(line), 1u) << guitest::log_contents();
    }
    for (const int border : {0, 8}) {
      SCOPED_TRACE(border);
      const std::string name = "grid" + std::to_string(n++);
      const int views = g_main_panel->views_shown();
      {
        guitest::TextDialogDriver names(kImageNameCaption, name);
        guitest::send_menu_command(border != 0 ? ID_SAVE_IMAGE_BORDER : ID_SAVE_IMAGE);
        ASSERT_TRUE(names.seen());
      }
      const std::string png = shots + "/" + name + ".png";
      ASSERT_TRUE(pump_until([&] { return std::filesystem::exists(png); }));
      const Png image = decode_png(png);
      ASSERT_TRUE(image.ok && image.rgb8);
      EXPECT_EQ(image.width, c.saved + border);
      EXPECT_EQ(image.height, c.saved + border);
      // The whole board, drawn at the size saved.
      std::vector<int> cells;
      for (int k = 1; k < 9; k++) cells.push_back(k * c.saved / 9);
      EXPECT_EQ(board_lines(lines_of(image, true), border / 2, c.saved), cells);
      EXPECT_EQ(board_lines(lines_of(image, false), border / 2, c.saved), cells);
      // The window's grid as it was, drawn on.
      EXPECT_EQ(board_shown(), c.shown);
      EXPECT_EQ(size_mode() & 3, c.shown == 432 ? 1 : 0);
      g_redraw = 1;
      EXPECT_TRUE(pump_until([&] { return g_main_panel->views_shown() > views; }));
    }
  }
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

// The tool windows, each opened over the main window at its largest mode.
TEST(SmallScreenWindow, EveryToolWindowOpensWithinTheWorkArea) {
  Started run;
  ASSERT_TRUE(run.start());
  Rect main;
  ASSERT_TRUE(settled(g_main_frame, main));

  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    guitest::send_menu_command(68);
  }
  ASSERT_TRUE(pump_until([] { return solver_window_live() && g_solver_window->IsShown(); }));
  expect_within_work_area(g_solver_window, "the solver window");

  {
    wxCommandEvent ev(wxEVT_MENU, ID_LOGIC_PREFERENCES);
    ev.SetEventObject(g_solver_window);
    g_solver_window->GetEventHandler()->ProcessEvent(ev);
  }
  ASSERT_TRUE(pump_until([] { return g_logic_editor_open && g_logic_editor_window != nullptr; }));
  expect_within_work_area(g_logic_editor_window, "the logic preference editor");

  open_navigator(g_main_frame);
  ASSERT_TRUE(pump_until([] { return g_navigator_ready == 1 && g_navigator_window != nullptr; }));
  expect_within_work_area(g_navigator_window, "the navigator");

  guitest::send_menu_command(ID_OPEN_EXPLORER);
  ASSERT_TRUE(pump_until([] { return g_explorer_window != nullptr && g_explorer_window->IsShown(); }));
  expect_within_work_area(g_explorer_window, "the explorer");

  guitest::send_menu_command(ID_HELP_CONTENTS);
  ASSERT_TRUE(pump_until([] { return help_controller() != nullptr && help_controller()->GetFrame() != nullptr; }));
  expect_within_work_area(help_controller()->GetFrame(), "the help window");
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

// Looks at each modal window (a dialog of wx or of GTK) while its own event
// loop runs: once it is settled on the screen with its decorations, notes its
// outer rectangle and the work area, then cancels it.
class ModalLook {
 public:
  ModalLook() : give_up_(std::chrono::steady_clock::now() + std::chrono::milliseconds(guitest::step_deadline_ms())) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { look(); });
    timer_.Start(20);
  }
  ~ModalLook() { timer_.Stop(); }
  struct Seen {
    std::string title;
    Rect outer, area;
  };
  std::vector<Seen> seen;

 private:
  void look() {
    // A dialog that never settles is cancelled all the same (and not noted),
    // so that the test goes on to fail.
    const bool late = std::chrono::steady_clock::now() > give_up_;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l != nullptr; l = l->next) {
      GtkWidget* top = GTK_WIDGET(l->data);
      if (!gtk_widget_get_mapped(top) || !gtk_window_get_modal(GTK_WINDOW(top))) continue;
      if (late) {
        cancel(top);
        break;
      }
      if (!outer_rect(top, last_)) continue;
      const char* title = gtk_window_get_title(GTK_WINDOW(top));
      seen.push_back({title != nullptr ? title : "", last_, guitest::work_area_of(top)});
      last_ = Rect{};
      cancel(top);
      break;
    }
    g_list_free(all);
  }
  static void cancel(GtkWidget* top) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog != nullptr && w->m_widget == top && dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
        return;
      }
    if (GTK_IS_DIALOG(top)) gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_CANCEL);
  }
  std::chrono::steady_clock::time_point give_up_;
  wxTimer timer_;
  Rect last_;
};

// Each kind of dialog the program opens (a text, a number, a folder, a file,
// a colour, an outcome), with the main window at its largest mode.
TEST(SmallScreenWindow, EveryKindOfDialogOpensWithinTheWorkArea) {
  Started run;
  ASSERT_TRUE(run.start());
  Rect main;
  ASSERT_TRUE(settled(g_main_frame, main));
  struct Opening {
    const char* what;
    std::function<void()> open;
  } openings[] = {
      {"a text (the help's keyword search)", [] { guitest::send_menu_command(ID_HELP_SEARCH); }},
      {"a number (the image file index)", [] { guitest::send_menu_command(200); }},
      {"a folder (the image folder)", [] { guitest::send_menu_command(199); }},
      {"a file (the cube file)", [] { ask_cube_file(g_main_frame); }},
      {"a colour (the frame's background)", [] { guitest::send_menu_command(ID_FRAME_COLOUR); }},
      {"an outcome", [] { run_outcome_dialog_on(g_main_frame); }},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    ModalLook look;
    o.open();
    ASSERT_EQ(look.seen.size(), 1u);
    const ModalLook::Seen& s = look.seen[0];
    EXPECT_TRUE(guitest::rect_within(s.outer, s.area)) << s.title << ": " << text_of(s.outer) << " in "
                                                       << text_of(s.area);
  }
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

}  // namespace
