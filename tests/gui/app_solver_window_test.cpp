// The step-solver window in the real program: opened through its menu item
// and toolbar button; its controls, menus, layout and settings driven with
// real clicks and typing (wxUIActionSimulator) where GTK lets a bare X server
// deliver them; screenshots checked by pixel statistics; the engine's calls
// into it from another thread while it opens and closes; its settings while a
// long operation holds the engine.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cshelp.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "gui/main/bmp_but.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/menu_bar.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/toolbar.h"
#include "gui/main/tool_windows.h"
#include "gui/tools/solver_window.h"
#include "platform/engine_thread.h"
#include "platform/model_lock.h"
#include "tests/gui/app_harness.h"

// The step solver's count of listed paths (its header's option names clash
// with the window's own).
extern int g_listed_paths;

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The preference file of the home, changed before the program starts.
void write_prefs(const HomeCopy& home, const std::function<void(Defs&)>& change) {
  const std::string bytes = guitest::read_file(home.file("vorelbak.dfs"));
  ASSERT_EQ(bytes.size(), static_cast<size_t>(DEFS_SIZE));
  Defs d;
  defs_from_bytes(d, reinterpret_cast<const uint8_t*>(bytes.data()));
  change(d);
  ASSERT_TRUE(write_defs_file(home.file("vorel.dfs").c_str(), d));
}

// The program with the engine idle, its frame on the screen.
struct Started : guitest::Started {
  explicit Started(const std::function<void(Defs&)>& prefs = nullptr)
      : guitest::Started([&prefs](const HomeCopy& home) {
          if (prefs) write_prefs(home, prefs);
        }) {}
};

D_POP* win() { return g_solver_window; }

// Open and its controls built, on the screen.
bool window_up() { return solver_window_live() && win()->IsShown(); }

// The D_POP windows that exist.
int solver_windows() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<D_POP*>(w) != nullptr) n++;
  return n;
}

bool open_by_menu() {
  guitest::CommandArrivals arrivals;
  return guitest::click_menu_item(arrivals, MENU_VOREL, 68) && pump_until(window_up);
}

bool open_by_button() {
  guitest::CommandArrivals arrivals;
  return guitest::click_toolbar_button(arrivals, 68) && pump_until(window_up);
}

// Closes the window as its close box does and waits until it is gone.
bool close_window() {
  if (!g_solver_window_open) return true;
  win()->Close();
  return pump_until([] { return !g_solver_window_open && solver_windows() == 0; });
}

// A real click in the middle of a control of the window.
void click(wxWindow* w) { EXPECT_TRUE(guitest::click_middle(w)); }

// Clicks a check box or radio button and waits for its new state.
bool click_check(wxCheckBox* box) {
  const bool before = box->GetValue();
  click(box);
  return pump_until([&] { return box->GetValue() != before; });
}
bool click_radio(wxRadioButton* radio) {
  click(radio);
  return pump_until([&] { return radio->GetValue(); });
}

// Counts the menu commands that reach the window (and lets them go on).
struct WindowArrivals : wxEvtHandler {
  int count = 0;
  WindowArrivals() {
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
      count++;
      e.Skip();
    });
    win()->PushEventHandler(this);
  }
  ~WindowArrivals() override {
    if (solver_window_live() && win()->GetEventHandler() == this) win()->PopEventHandler(false);
  }
};

// A real click on item id of the window's menu at place top on its bar.
bool click_window_menu(int top, int id) {
  wxMenu* menu = g_solver_menu_bar->GetMenu(top);
  wxMenuItem* item = menu->FindItem(id);
  if (item == nullptr) return false;
  WindowArrivals arrivals;
  wxUIActionSimulator sim;
  const xtest::Rect title = guitest::gtk_screen_rect(menu->m_owner);
  sim.MouseMove(title.x + title.width / 2, title.y + title.height / 2);
  guitest::sync_input();
  sim.MouseClick();
  GtkWidget* w = item->GetMenuItem();
  if (!pump_until([&] { return guitest::menu_laid_out(menu->m_menu) && gtk_widget_get_mapped(w); })) return false;
  if (!guitest::click_open_menu_item(w)) return false;
  return pump_until([&] { return arrivals.count > 0 && !gtk_widget_get_mapped(w); });
}

// A menu item's event as GTK sends it after a click: the check turned over
// first. For ids no item carries, the event alone.
void send_window_menu(int id) {
  wxMenuItem* item = g_solver_menu_bar->FindItem(id);
  if (item == nullptr && g_solver_favor_menu != nullptr) item = g_solver_favor_menu->FindItem(id);
  wxCommandEvent e(wxEVT_MENU, id);
  if (item != nullptr && item->IsCheckable()) {
    item->Check(!item->IsChecked());
    e.SetInt(item->IsChecked() ? 1 : 0);
  }
  win()->GetEventHandler()->ProcessEvent(e);
}

bool favor_checked(int id) { return g_solver_favor_menu->FindItem(id)->IsChecked(); }

std::string text_of(const wxWindow* w) { return w->GetLabel().utf8_string(); }

// The solution list's background (the frame colour may lie close to it:
// the counts take the list's own colour within 1).
constexpr int kListRgb = SOLUTION_LIST_BACKGROUND;

bool gtk_complained(const std::string& err) {
  return err.find("Gtk-WARNING") != std::string::npos || err.find("Gtk-CRITICAL") != std::string::npos;
}

// ---- Opening ---------------------------------------------------------------------------------------

TEST(SolverWindowOpening, FullInterfaceControlsMenusAndStoredSettings) {
  // Method 3 and the notation display stored; the file's Auto bit clear
  // (every load sets it).
  Started s([](Defs& d) {
    d.solver_select = 0x30;
    d.solver_options = SOLVER_OPT_NOTATION | SOLVER_OPT_RANK0;
    d.method_options[2] = 0x0008;
    d.min_perms = 0;
    d.max_perms = -3;
    d.max_truths = 17;
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_by_menu());
  D_POP* w = win();
  EXPECT_EQ(w->GetTitle().utf8_string(), "Tessel Sudoku Solver");
  EXPECT_EQ(solver_windows(), 1);
  EXPECT_EQ(w->GetParent(), g_main_frame);
  // A caption with a close box, which a Linux window manager shows only when
  // asked; no resize border, no minimise or maximise box.
  const long style = w->GetWindowStyleFlag();
  EXPECT_EQ(style & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
  EXPECT_EQ(style & (wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX), 0);

  // The stored method 3 opens as 2, whose own options the boxes show; the
  // notation display is off, the Auto bit on (the load set it).
  EXPECT_EQ(g_solver_method_max, 2);
  EXPECT_EQ(methodflag, 2);
  EXPECT_TRUE(w->method_radios[2]->GetValue());
  EXPECT_FALSE(w->method_radios[3]->IsShown());
  EXPECT_FALSE(w->method_labels[3]->IsShown());
  for (int m = 0; m < 3; m++) EXPECT_TRUE(w->method_radios[m]->IsShown()) << m;
  EXPECT_EQ(g_defs.solver_options & SOLVER_OPT_NOTATION, 0);
  EXPECT_NE(g_defs.solver_options & SOLVER_OPT_AUTO, 0);
  EXPECT_FALSE(g_solver_settings_menu->IsChecked(ID_SHOW_NOTATION));
  EXPECT_EQ(g_solver_method_options, 0x0008);
  EXPECT_FALSE(w->option_boxes[0]->GetValue());
  EXPECT_TRUE(w->option_boxes[1]->GetValue());
  EXPECT_EQ(text_of(w->option_labels[1]), "Internal Loops");
  EXPECT_EQ(text_of(w->option_labels[2]), "Overlap Truths");
  EXPECT_FALSE(w->option_boxes[4]->IsShown());
  EXPECT_TRUE(w->auto_box->IsShown() && w->auto_box->GetValue());
  EXPECT_TRUE(w->rank0_box->GetValue());
  // The fields show the stored limits, the permutation limits raised to 1.
  EXPECT_EQ(g_field_max_truths->GetValue(), "17");
  EXPECT_EQ(g_field_min_perms->GetValue(), "1");
  EXPECT_EQ(g_field_max_perms->GetValue(), "1");
  EXPECT_EQ(g_defs.max_perms, 1);

  // The menus: " Settings " with the full interface's preference item,
  // " Favor " greyed out for method 2; the Favor items in their order.
  ASSERT_EQ(g_solver_menu_bar->GetMenuCount(), 2u);
  EXPECT_EQ(g_solver_menu_bar->GetMenuLabel(0), " Settings ");
  EXPECT_EQ(g_solver_menu_bar->GetMenuLabel(1), " Favor ");
  EXPECT_EQ(g_solver_menu_bar->GetMenu(1), g_solver_favor_menu);
  EXPECT_FALSE(g_solver_menu_bar->IsEnabledTop(1));
  EXPECT_NE(g_solver_settings_menu->FindItem(ID_LOGIC_PREFERENCES), nullptr);
  EXPECT_EQ(g_solver_favor_menu->FindItem(4608)->GetItemLabelText(), "XY/XYZ-Wings");
  EXPECT_EQ(g_solver_favor_menu->FindItem(4610)->GetItemLabelText(), "Purple Cows");

  // Idle, Apply Path disabled; the toolbar's Apply button unusable while the
  // window is open; the icon.
  EXPECT_EQ(g_solver_button_state, 1);
  EXPECT_FALSE(w->apply_button->IsEnabled());
  EXPECT_FALSE(g_toolbar_buttons[TB_APPLY]->IsEnabled());
  EXPECT_TRUE(w->GetIcon().IsOk());
  EXPECT_EQ(w->GetIcon().GetWidth(), 32);
  // The arrow buttons' pictures: up and down for the steps, left and right
  // for the paths.
  EXPECT_TRUE(w->step_back_button->GetBitmapLabel().IsSameAs(g_bitmaps[65]));
  EXPECT_TRUE(w->step_next_button->GetBitmapLabel().IsSameAs(g_bitmaps[66]));
  EXPECT_TRUE(w->path_back_button->GetBitmapLabel().IsSameAs(g_bitmaps[8]));
  EXPECT_TRUE(w->path_next_button->GetBitmapLabel().IsSameAs(g_bitmaps[9]));
  // Tool tips and context help.
  EXPECT_EQ(w->method_radios[1]->GetToolTipText(), "Solve puzzle using nrczt chains.");
  EXPECT_EQ(w->option_boxes[1]->GetToolTipText(), "Allow LLC[n] to see RLC[n-j] where j > 1. (default off)");
  ASSERT_NE(wxHelpProvider::Get(), nullptr);
  EXPECT_TRUE(wxHelpProvider::Get()->GetHelp(w->find_button).StartsWith("This button will find one or more"));
  EXPECT_TRUE(
      wxHelpProvider::Get()->GetHelp(w->cand_truth_boxes[1]).StartsWith("This checkbox allows truths to have 2"));
  // Check boxes at least the size their GTK indicator needs.
  const wxSize box = w->auto_box->GetSize();
  EXPECT_GE(box.x, 13);
  EXPECT_GE(box.y, 13);

  // The screen: the frame colour around the controls, the Find and Solve
  // buttons' colours, the list's background under the buttons (the
  // automatic layout), the arrow buttons' pictures.
  ASSERT_TRUE(pump_until([w] { return guitest::laid_out(w->solution_list) && guitest::laid_out(w->solve_button); }));
  xtest::Capture shot = guitest::steady_capture(guitest::screen_rect_of_client(w));
  guitest::save_capture(shot, "opened");
  const int pixels = shot.width * shot.height;
  ASSERT_GT(pixels, 0);
  EXPECT_GT(guitest::count_near(shot, kListRgb, 1), 300 * 100);  // the list, 467 x 345 less its text
  const int bgr = g_solver_colour;
  const int frame_rgb = (bgr & 0xff) << 16 | (bgr & 0xff00) | (bgr >> 16 & 0xff);
  EXPECT_GT(guitest::count_near(shot, frame_rgb, 1), pixels / 5);
  // Find and Solve in their idle colours (each some 80 x 20 less its text).
  EXPECT_GT(guitest::count_near(shot, FIND_IDLE_BACKGROUND, 3), 400);
  EXPECT_GT(guitest::count_near(shot, SOLVE_IDLE_BACKGROUND, 3), 600);

  EXPECT_FALSE(gtk_complained(s.err.text())) << s.err.text();

  // Closed: the flag and the method go to 0, the Apply button is back.
  ASSERT_TRUE(close_window());
  EXPECT_EQ(methodflag, 0);
  EXPECT_EQ(g_solver_window, w);  // kept
}

// ---- Helpers of the later tests --------------------------------------------------------------------

bool idle_queue() { return pump_until([] { return gui_handover().queued() == 0; }); }

size_t log_count(const std::string& line) { return count_of(log_contents(), line); }

// Types text into a number field as a user does: a click into it, its text
// selected, the text typed; then a click into next takes the focus away,
// which stores the field. True once the field lost the focus.
bool type_into(STextCtrl* field, const std::string& text, wxWindow* next) {
  click(field);
  if (!pump_until([field] { return wxWindow::FindFocus() == field; })) return false;
  field->SelectAll();
  wxUIActionSimulator sim;
  sim.Text(text.c_str());
  if (!pump_until([field, &text] { return field->GetValue().utf8_string() == text; })) return false;
  click(next);
  return pump_until([next] { return wxWindow::FindFocus() == next; });
}

// A field the window keeps hidden (the permutation fields belong to a
// method it does not offer): its text set and its focus-lost event sent to
// it, as GTK would send it.
void lose_focus_with(STextCtrl* field, const char* text) {
  field->ChangeValue(text);
  wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
  lost.SetEventObject(field);
  field->GetEventHandler()->ProcessEvent(lost);
}

// Switches the window to the manual mode with a click on the Auto box.
bool manual_mode() {
  return win()->auto_box->GetValue() ? click_check(win()->auto_box) && (g_defs.solver_options & SOLVER_OPT_AUTO) == 0
                                     : true;
}

// A stand-in for the engine's thread: marked as the engine thread, it takes
// the model lock as the engine does.
using guitest::EngineStandIn;

// ---- Opening ---------------------------------------------------------------------------------------

TEST(SolverWindowOpening, FirstListLineNotationOffAndOneWindowFromMenuAndButton) {
  Started s;
  ASSERT_TRUE(s.start());
  struct Case {
    const char* class_name;
    const char* first_line;
    bool by_button;
  } cases[] = {
      {"", "[--] 1. \n", true},
      {"Finned X-Wing", "[  0] 1. Finned X-Wing  (Apply, All, Solve)\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.class_name);
    {
      // The engine held while the window opens: it cannot name a logic of its
      // own in between. The notation display is on before each opening.
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      name_logic(c.class_name);
      g_defs.solver_options |= SOLVER_OPT_NOTATION;
      ASSERT_TRUE(c.by_button ? open_by_button() : open_by_menu());
      EXPECT_EQ(win()->solution_list->GetValue().utf8_string(), c.first_line);
      EXPECT_EQ(g_defs.solver_options & SOLVER_OPT_NOTATION, 0);
      // The step history starts afresh with the grid as step 0.
      EXPECT_EQ(g_step_total, 0);
      EXPECT_EQ(g_step_shown, 0);
      EXPECT_EQ(std::memcmp(g_step_grids[0], g_cube, NCANDS), 0);
    }
    // The menu item and the button again: the same window, raised.
    D_POP* first = win();
    ASSERT_TRUE(open_by_menu());
    ASSERT_TRUE(open_by_button());
    EXPECT_EQ(win(), first);
    EXPECT_EQ(solver_windows(), 1);
    ASSERT_TRUE(close_window());
  }
  // Closed and opened again before the closed window is deleted: the new
  // window stands, with its state, once the old one has gone.
  ASSERT_TRUE(open_by_menu());
  win()->Close();
  guitest::send_menu_command(68);
  ASSERT_TRUE(pump_until(window_up));
  // The closed window's deletion, queued, has run.
  guitest::sync_input();
  EXPECT_EQ(solver_windows(), 1);
  EXPECT_TRUE(window_up());
  EXPECT_NE(g_solver_favor_menu, nullptr);
  EXPECT_EQ(g_solver_menu_bar, win()->GetMenuBar());
  ASSERT_TRUE(close_window());
}

// F10 typed into the solution list, which takes the other special keys for
// itself, opens the window's first menu as in every GTK window; Escape
// closes it again.
TEST(SolverWindowOpening, F10OpensTheWindowsFirstMenu) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_by_button());
  wxMenu* first = g_solver_menu_bar->GetMenu(0);
  // The keys go to the solution list, as after a click into it.
  click(win()->solution_list);
  ASSERT_TRUE(pump_until([] { return guitest::has_keyboard(win()) && wxWindow::FindFocus() == win()->solution_list; }));
  wxUIActionSimulator sim;
  sim.Char(WXK_F10);
  guitest::sync_input();
  EXPECT_TRUE(pump_until([first] { return guitest::menu_laid_out(first->m_menu); }));
  sim.Char(WXK_ESCAPE);
  guitest::sync_input();
  EXPECT_TRUE(pump_until([first] { return !gtk_widget_get_mapped(first->m_menu); }));
  ASSERT_TRUE(close_window());
}

// ---- The simple interface ---------------------------------------------------------------------------

TEST(SolverWindowSimple, NoAutoBoxNoMethodsNoFavorMenuAndBackToTheSameMenuOnce) {
  Started s([](Defs& d) { d.solver_select = 0x10; });
  ASSERT_TRUE(s.start());
  guitest::send_menu_command(ID_SIMPLE_INTERFACE, 1);
  ASSERT_EQ(g_interface_level, 0);
  ASSERT_TRUE(idle_queue());
  guitest::send_menu_command(68);
  ASSERT_TRUE(pump_until(window_up));
  D_POP* w = win();
  EXPECT_FALSE(w->auto_box->IsShown());
  EXPECT_FALSE(g_solver_auto_label->IsShown());
  EXPECT_FALSE(g_solver_mode_label->IsShown());
  for (int m = 0; m < SOLVER_METHODS; m++) {
    EXPECT_FALSE(w->method_radios[m]->IsShown()) << m;
    EXPECT_FALSE(w->method_labels[m]->IsShown()) << m;
  }
  EXPECT_EQ(methodflag, 0);  // the stored method 1 is not used
  EXPECT_EQ(g_solver_menu_bar->GetMenuCount(), 1u);
  wxMenu* favor = g_solver_favor_menu;
  ASSERT_NE(favor, nullptr);
  EXPECT_FALSE(favor->IsAttached());
  EXPECT_EQ(g_solver_settings_menu->FindItem(ID_LOGIC_PREFERENCES), nullptr);
  // The automatic layout: the buttons above the list.
  const int list_y = w->solution_list->GetPosition().y;
  EXPECT_GT(list_y, w->find_button->GetRect().GetBottom());
  EXPECT_FALSE(w->rank0_box->IsShown());

  // Full, simple and full again: the same menu object comes back, once.
  for (int round = 0; round < 2; round++) {
    guitest::send_menu_command(ID_SIMPLE_INTERFACE, 0);
    ASSERT_TRUE(idle_queue());
    ASSERT_EQ(g_solver_menu_bar->GetMenuCount(), 2u);
    EXPECT_EQ(g_solver_menu_bar->GetMenu(1), favor);
    EXPECT_EQ(g_solver_menu_bar->GetMenuLabel(1), " Favor ");
    EXPECT_TRUE(w->auto_box->IsShown());
    EXPECT_TRUE(g_solver_auto_label->IsShown());
    for (int m = 0; m < 3; m++) EXPECT_TRUE(w->method_radios[m]->IsShown()) << m;
    EXPECT_FALSE(w->method_radios[3]->IsShown());
    guitest::send_menu_command(ID_SIMPLE_INTERFACE, 1);
    ASSERT_TRUE(idle_queue());
    EXPECT_EQ(g_solver_menu_bar->GetMenuCount(), 1u);
    EXPECT_EQ(g_solver_favor_menu, favor);
    EXPECT_FALSE(w->auto_box->IsShown());
    EXPECT_EQ(methodflag, 0);
    EXPECT_EQ(w->solution_list->GetPosition().y, list_y);
  }
  // Closed with the menu off the bar: the window deletes it.
  ASSERT_TRUE(close_window());
  EXPECT_EQ(g_solver_favor_menu, nullptr);
  EXPECT_FALSE(gtk_complained(s.err.text())) << s.err.text();
}

// ---- Layout ---------------------------------------------------------------------------------------------

TEST(SolverWindowLayout, TheAutoBoxMovesTheListAndButtonsAndShowsTheManualControls) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_by_menu());
  D_POP* w = win();
  ASSERT_TRUE(w->auto_box->GetValue());
  const auto laid_out = [w] {
    return guitest::laid_out(w->solution_list) && guitest::laid_out(w->find_button) &&
           guitest::laid_out(w->print_button);
  };
  ASSERT_TRUE(pump_until(laid_out));
  // The places are fitted to the font: the list and the three buttons keep
  // their columns, the buttons stand above the list, in the manual layout
  // below the manual controls, and the bottom row below the list.
  const wxRect auto_list = w->solution_list->GetRect();
  const wxRect auto_find = w->find_button->GetRect();
  EXPECT_EQ(auto_list.x, 20);
  EXPECT_GE(auto_list.width, 467);
  EXPECT_GE(auto_list.y, auto_find.GetBottom() + 1);
  EXPECT_GE(auto_list.height, 345);

  for (bool auto_on : {false, true}) {
    SCOPED_TRACE(auto_on ? "automatic" : "manual");
    ASSERT_TRUE(click_check(w->auto_box));
    EXPECT_EQ(w->auto_box->GetValue(), auto_on);
    EXPECT_EQ((g_defs.solver_options & SOLVER_OPT_AUTO) != 0, auto_on);
    ASSERT_TRUE(pump_until(laid_out));
    const wxRect list = w->solution_list->GetRect();
    EXPECT_EQ(list.x, auto_list.x);
    EXPECT_EQ(list.width, auto_list.width);
    EXPECT_GT(w->print_button->GetPosition().y, list.GetBottom());
    EXPECT_GT(w->exit_button->GetPosition().y, list.GetBottom());
    const wxRect find = w->find_button->GetRect();
    EXPECT_GE(list.y, find.GetBottom() + 1);
    for (wxButton* b : {w->find_button, w->apply_button, w->solve_button})
      EXPECT_EQ(b->GetPosition().y, find.y);
    EXPECT_LT(w->find_button->GetRect().GetRight(), w->apply_button->GetPosition().x);
    EXPECT_LT(w->apply_button->GetRect().GetRight(), w->solve_button->GetPosition().x);
    // The linking label stands in the buttons' row, left of them.
    const wxRect link = w->linking_label->GetRect();
    EXPECT_GE(link.y, find.y);
    EXPECT_LE(link.y, find.GetBottom());
    EXPECT_LT(link.GetRight(), find.x);
    if (auto_on) {
      EXPECT_EQ(list, auto_list);
      EXPECT_EQ(find, auto_find);
    } else {
      EXPECT_GT(list.y, auto_list.y);
      EXPECT_GT(find.y, w->cand_truth_boxes[7]->GetRect().GetBottom());
      EXPECT_GT(find.y, w->truth_type_boxes[3]->GetRect().GetBottom());
    }
    EXPECT_EQ(w->rank0_box->IsShown(), !auto_on);
    EXPECT_EQ(g_field_min_truths->IsShown(), !auto_on);
    EXPECT_EQ(w->truth_type_radios[0]->IsShown(), !auto_on);
    EXPECT_EQ(w->cand_truth_boxes[7]->IsShown(), !auto_on);
    EXPECT_EQ(g_solver_manual_labels[0]->IsShown(), !auto_on);  // "Allow"
    // The permutation fields belong to method 3, which is not offered.
    EXPECT_FALSE(g_field_max_perms->IsShown());
    EXPECT_FALSE(g_solver_manual_labels[PERM_LABELS_FIRST]->IsShown());
    EXPECT_EQ(w->solve_button->IsEnabled(), auto_on);
    EXPECT_EQ(g_field_min_truths->IsEnabled(), !auto_on);
  }
  // The band between the buttons' two places: the list in the automatic
  // layout, the manual controls in the manual one.
  ASSERT_TRUE(click_check(w->auto_box));
  ASSERT_TRUE(pump_until(laid_out));
  const int manual_find_y = w->find_button->GetPosition().y;
  const xtest::Rect client = guitest::screen_rect_of_client(w);
  const xtest::Rect band{client.x + 25, client.y + auto_list.y + 5, 450, manual_find_y - auto_list.y - 10};
  ASSERT_GT(band.height, 40);
  const int area = band.width * band.height;
  guitest::save_capture(guitest::steady_capture(client), "manual");
  EXPECT_LT(guitest::count_near(guitest::steady_capture(band), kListRgb, 1), area / 10);
  ASSERT_TRUE(click_check(w->auto_box));
  ASSERT_TRUE(pump_until(laid_out));
  guitest::save_capture(guitest::steady_capture(client), "automatic");
  EXPECT_GT(guitest::count_near(guitest::steady_capture(band), kListRgb, 1), area * 9 / 10);
}

// ---- Settings ----------------------------------------------------------------------------------------

TEST(SolverSettingsFields, TypedNumbersAreLimitedByMethodStoredAndShown) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_by_menu());
  D_POP* w = win();
  ASSERT_TRUE(manual_mode());
  struct Case {
    int method;
    const char* typed;
    const char* shown;
  } cases[] = {{0, "60", "23"}, {1, "60", "39"}, {2, "60", "39"}, {0, "7", "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " " + c.typed);
    ASSERT_TRUE(click_radio(w->method_radios[c.method]));
    ASSERT_EQ(methodflag, c.method);
    ASSERT_TRUE(type_into(g_field_min_truths, c.typed, g_field_max_truths));
    ASSERT_TRUE(pump_until([&] { return g_field_min_truths->GetValue().utf8_string() == c.shown; }))
        << g_field_min_truths->GetValue().utf8_string();
    EXPECT_EQ(std::to_string(g_defs.min_truths), c.shown);
  }
  // No digits give 0.
  ASSERT_TRUE(type_into(g_field_max_truths, "abc", g_field_min_truths));
  ASSERT_TRUE(pump_until([] { return g_field_max_truths->GetValue() == "0"; }));
  EXPECT_EQ(g_defs.max_truths, 0);
  // The hidden permutation and width fields keep their limits too (their
  // focus-lost event sent: a hidden field takes no typing).
  struct Hidden {
    STextCtrl* field;
    const char* text;
    const char* shown;
  } hidden[] = {{g_field_max_perms, "-5", "1"}, {g_field_min_perms, "abc", "1"},
                {g_field_link_width, "9", "5"}, {g_field_forward_width, "3", "3"}};
  for (const Hidden& h : hidden) {
    lose_focus_with(h.field, h.text);
    EXPECT_EQ(h.field->GetValue().utf8_string(), h.shown) << h.text;
  }
  EXPECT_EQ(g_defs.max_perms, 1);
  EXPECT_EQ(g_defs.min_perms, 1);
  EXPECT_EQ(g_defs.link_width, 5);
  EXPECT_EQ(g_defs.forward_width, 3);
}

TEST(SolverSettingsOptions, EachMethodShowsItsOwnOptionsAndTheTruthTypeBoxesFollowTheManualChoice) {
  Started s([](Defs& d) {
    d.solver_select = 0x07;  // a truth-type choice no button stands for
    d.method_options[0] = 0;
    d.method_options[1] = 0x0010;
    d.solver_options = 0;
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_by_menu());
  D_POP* w = win();
  // The truth-type boxes: disabled in the automatic mode, and in the manual
  // mode until "Use Truth Types" is chosen.
  EXPECT_FALSE(w->truth_type_boxes[0]->IsEnabled());
  ASSERT_TRUE(manual_mode());
  EXPECT_FALSE(w->truth_type_boxes[0]->IsEnabled());
  // The stored choice 7 selects no button (GTK keeps one of the group
  // selected): it stays through other changes until a button is picked.
  ASSERT_TRUE(click_check(w->rank0_box));
  EXPECT_EQ(g_defs.solver_select & 0xf, 7);
  ASSERT_TRUE(click_check(w->rank0_box));
  EXPECT_EQ(g_defs.solver_select & 0xf, 7);
  ASSERT_TRUE(click_radio(w->truth_type_radios[3]));
  EXPECT_EQ(g_defs.solver_select & 0xf, 3);
  EXPECT_TRUE(w->truth_type_boxes[0]->IsEnabled());
  ASSERT_TRUE(click_check(w->truth_type_boxes[2]));  // "Cells"
  ASSERT_TRUE(click_check(w->rank0_box));
  ASSERT_TRUE(click_check(w->option_boxes[0]));  // "Tough Puzzles"
  EXPECT_EQ(g_defs.solver_options, 0x0400 | SOLVER_OPT_RANK0 | option_box_bit(0));
  EXPECT_EQ(g_defs.method_options[0], option_box_bit(0));
  EXPECT_EQ(text_of(w->option_labels[0]), "Tough Puzzles");
  EXPECT_TRUE(g_solver_menu_bar->IsEnabledTop(1));

  // Method 1: its own option boxes and labels; the Favor menu greyed out;
  // the Auto, rank-0 and truth-type boxes as they were.
  ASSERT_TRUE(click_radio(w->method_radios[1]));
  EXPECT_EQ(methodflag, 1);
  EXPECT_EQ(g_solver_method_options, 0x0010);
  EXPECT_EQ(text_of(w->option_labels[0]), "Group Links");
  EXPECT_EQ(text_of(w->option_labels[1]), "No Internal Loops");
  EXPECT_FALSE(w->option_boxes[0]->GetValue());
  EXPECT_TRUE(w->option_boxes[2]->GetValue());
  EXPECT_FALSE(g_solver_menu_bar->IsEnabledTop(1));
  EXPECT_FALSE(w->auto_box->GetValue());
  EXPECT_TRUE(w->rank0_box->GetValue());
  EXPECT_TRUE(w->truth_type_boxes[2]->GetValue());
  EXPECT_TRUE(w->truth_type_radios[3]->GetValue());
  EXPECT_EQ(g_defs.method_options[0], option_box_bit(0));

  // Back to method 0: its option back on the box.
  ASSERT_TRUE(click_radio(w->method_radios[0]));
  EXPECT_EQ(methodflag, 0);
  EXPECT_EQ(text_of(w->option_labels[0]), "Tough Puzzles");
  EXPECT_TRUE(w->option_boxes[0]->GetValue());
  EXPECT_FALSE(w->option_boxes[2]->GetValue());
  EXPECT_EQ(g_defs.method_options[1], 0x0010);
  EXPECT_TRUE(g_solver_menu_bar->IsEnabledTop(1));

  // Another truth type: the truth-type boxes disabled again; the Auto box
  // on disables them too.
  ASSERT_TRUE(click_radio(w->truth_type_radios[1]));
  EXPECT_FALSE(w->truth_type_boxes[0]->IsEnabled());
  ASSERT_TRUE(click_radio(w->truth_type_radios[3]));
  EXPECT_TRUE(w->truth_type_boxes[0]->IsEnabled());
  ASSERT_TRUE(click_check(w->auto_box));
  EXPECT_FALSE(w->truth_type_boxes[0]->IsEnabled());
}

TEST(SolverSettingsMenus, FavorItemsClearAllTruthSizesAndTheStoredRecord) {
  Started s([](Defs& d) {
    d.favor = 0;
    d.solver_select = 0;
  });
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_by_menu());
  D_POP* w = win();
  ASSERT_TRUE(click_window_menu(1, 4601));  // "Fish"
  EXPECT_EQ(g_defs.favor, 2);
  EXPECT_TRUE(favor_checked(4601));
  send_window_menu(4610);  // "Purple Cows"
  EXPECT_EQ(g_defs.favor, 2 | 1 << 10);
  send_window_menu(4608);  // "XY/XYZ-Wings"
  EXPECT_EQ(g_defs.favor, 2 | 1 << 10 | 1 << 8);
  ASSERT_TRUE(click_window_menu(1, ID_FAVOR_CLEAR));
  EXPECT_EQ(g_defs.favor, 0);
  for (int id = ID_FAVOR_FIRST; id <= ID_FAVOR_LAST; id++) EXPECT_FALSE(favor_checked(id)) << id;

  // The Settings menu: the two logic-mode bits and the notation bit.
  const uint32_t mode = g_logic_mode;
  ASSERT_TRUE(click_window_menu(0, ID_IGNORE_BOXLINE));
  EXPECT_EQ(g_logic_mode & MODE_IGNORE_BOXLINE, (mode & MODE_IGNORE_BOXLINE) ^ MODE_IGNORE_BOXLINE);
  send_window_menu(ID_NO_MULTI_ELIM);
  EXPECT_EQ(g_logic_mode & MODE_NO_MULTI_ELIM, (mode & MODE_NO_MULTI_ELIM) ^ MODE_NO_MULTI_ELIM);
  send_window_menu(ID_SHOW_NOTATION);
  EXPECT_NE(g_defs.solver_options & SOLVER_OPT_NOTATION, 0);
  send_window_menu(ID_SHOW_NOTATION);
  EXPECT_EQ(g_defs.solver_options & SOLVER_OPT_NOTATION, 0);

  // Every truth-size box checked.
  ASSERT_TRUE(manual_mode());
  for (wxCheckBox* box : w->cand_truth_boxes)
    if (!box->GetValue()) {
      ASSERT_TRUE(click_check(box));
    }
  EXPECT_EQ(g_truth_size_mask, 0x1fe);

  // Method 1 with "Single Digit", saved: the select word in the file.
  ASSERT_TRUE(click_radio(w->method_radios[1]));
  ASSERT_TRUE(click_radio(w->truth_type_radios[1]));
  EXPECT_EQ(g_defs.solver_select, 0x11);
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    save_defs();
  }
  const std::string file = guitest::read_file(s.home.file("vorel.dfs"));
  ASSERT_EQ(file.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(static_cast<uint8_t>(file[0x2d6]), 0x11);
  EXPECT_EQ(static_cast<uint8_t>(file[0x2d7]), 0x00);
}

// ---- Closing -----------------------------------------------------------------------------------------

TEST(SolverWindowClose, DestroyedWhileASearchRunsItStopsItAndWhileIdleLeavesTheStopFlag) {
  Started s;
  ASSERT_TRUE(s.start());
  {
    // The engine held: a search starts as Find will start it (the command
    // stored, the buttons to their searching look), and the engine's find
    // sets g_stop to 0 while it runs.
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_TRUE(open_by_menu());
    g_command = CMD_FIND;
    win()->SetSearchButtons(0, 0);
    EXPECT_EQ(g_solver_button_state, 0);
    EXPECT_EQ(text_of(win()->find_button), "Stop ..");
    EXPECT_EQ(text_of(win()->solve_button), "Stop ..");  // the Auto bit is set
    EXPECT_FALSE(win()->apply_button->IsEnabled());
    g_stop = 0;
    ASSERT_TRUE(close_window());
    EXPECT_EQ(g_stop, 1);
    g_command = 0;
  }
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    ASSERT_TRUE(open_by_menu());
    win()->SetSearchButtons(0, 0);
    win()->SetSearchButtons(1, 1);
    EXPECT_EQ(g_solver_button_state, 3);
    EXPECT_EQ(text_of(win()->find_button), "Find in grid");
    EXPECT_EQ(text_of(win()->solve_button), "Solve Puzzle ...");
    EXPECT_TRUE(win()->apply_button->IsEnabled());
    g_stop = 0;  // the idle window does not touch it
    ASSERT_TRUE(close_window());
    EXPECT_EQ(g_stop, 0);
    g_stop = 1;
  }
}

// ---- The opener and the refreshers -------------------------------------------------------------------------

TEST(SolverWindowOpener, RefreshersAndTheMainFramesCloseWithTheWindowOpen) {
  Started s;
  ASSERT_TRUE(s.start());
  auto set_history = [](int n) {
    g_step_cursor = g_step_last = g_step_shown = n;
    g_step_total = n;
    std::memset(g_step_grids[0], 0, NCANDS);
  };
  // No window: nothing changes.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    set_history(4);
  }
  refresh_tool_windows();
  solver_window_ready();
  ASSERT_TRUE(idle_queue());
  EXPECT_EQ(g_step_total, 4);
  EXPECT_EQ(g_step_shown, 4);

  // Open: the history starts afresh and the stored settings are shown.
  ASSERT_TRUE(open_by_button());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    set_history(3);
    g_defs.max_truths = 19;
  }
  refresh_tool_windows();
  ASSERT_TRUE(idle_queue());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_step_total, 0);
    EXPECT_EQ(g_step_shown, 0);
    EXPECT_EQ(std::memcmp(g_step_grids[0], g_cube, NCANDS), 0);
  }
  EXPECT_EQ(g_field_max_truths->GetValue(), "19");
  // The end of a search: idle again, and Apply Path by its rule: on only
  // while the shown step lists found paths to choose from.
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "paths listed" : "no paths listed");
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      if (listed) {
        // Step 0 of two, with three listed paths.
        g_step_cursor = g_step_shown = 0;
        g_step_last = g_step_total = 2;
        g_step_statuses[0] = StepStatus{};
        std::snprintf(g_step_statuses[0].status_line, sizeof g_step_statuses[0].status_line, "path[2] X. ");
        g_path_count = 3;
        g_listed_paths = 3;
      }
    }
    win()->SetSearchButtons(0, 0);
    solver_window_ready();
    ASSERT_TRUE(idle_queue());
    EXPECT_EQ(g_solver_button_state, listed ? 3 : 1);
    EXPECT_EQ(win()->apply_button->IsEnabled(), listed);
    EXPECT_EQ(text_of(win()->find_button), "Find in grid");
  }

  // The main frame's close request, as a window manager's close box sends
  // it: the engine stops within the close's wait (it ends, it is not left
  // behind), the window closes and the preferences are written.
  guitest::message_boxes().answers.push_back(wxID_OK);
  g_main_frame->Close();
  ASSERT_TRUE(pump_until([&s] { return s.app->frame_gone(); }));
  EXPECT_FALSE(platform::engine_thread_alive());
  EXPECT_EQ(g_solver_window_open, 0);
  EXPECT_EQ(solver_windows(), 0);
  s.app->finish();
  const std::string file = guitest::read_file(s.home.file("vorel.dfs"));
  ASSERT_EQ(file.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(static_cast<uint8_t>(file[0x2d8]), 19);
}

// ---- Threads -----------------------------------------------------------------------------------------

TEST(SolverWindowThreads, EngineCallsFromItsThreadWhileTheWindowOpensAndCloses) {
  Started s;
  ASSERT_TRUE(s.start());
  std::atomic<int> calls{0};
  {
    EngineStandIn engine([&calls](std::atomic<bool>& stop) {
      while (!stop) {
        platform::model_lock();
        refresh_tool_windows();
        solver_window_ready();
        set_solve_label(1);
        platform::model_unlock();
        calls++;
        // A short gap, as the engine leaves between two rebuilds: the
        // opener's park can take the lock in it.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        // An engine's rebuilds come no faster than the GUI thread shows
        // them: a few rounds of calls may wait for it, never an endless
        // queue, which on a busy machine would keep the GUI thread running
        // queued calls for as long as this thread makes them.
        while (!stop && gui_handover().queued() > 12) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    // At least 25 rounds and 10 windows opened; each wait has the step
    // deadline of its own. A round whose opener met the lock held past its
    // limit every time opens nothing: the rounds are bounded, so that
    // opens refused for good fail the count instead of looping.
    int opened = 0;
    for (int round = 0; round < 25 || (opened < 10 && round < 50); round++) {
      // The opener parks the engine; against two threads that take the lock
      // it may meet the lock held past its limit, and then opens nothing.
      for (int attempt = 0; attempt < 20 && !g_solver_window_open; attempt++) guitest::send_menu_command(68);
      if (!g_solver_window_open) continue;
      ASSERT_TRUE(pump_until(window_up));
      opened++;
      // A few of the engine's calls, more in some rounds than in others,
      // reach the open window before it closes.
      const int reached = calls + round % 7;
      ASSERT_TRUE(pump_until([&] { return calls >= reached; }));
      // Closed with the engine's calls queued behind it.
      win()->Close();
      ASSERT_TRUE(pump_until([] { return !g_solver_window_open && solver_windows() == 0; }));
    }
    EXPECT_GE(opened, 10);
  }
  EXPECT_GT(calls, 0);
  // What was queued after the last close finds no window and does nothing.
  ASSERT_TRUE(idle_queue());
  EXPECT_EQ(g_solver_window_open, 0);
  EXPECT_EQ(solver_windows(), 0);
}

TEST(SolverSettingsBusy, ChangesWhileALongOperationHoldsTheEngineAreRefusedAndShowTheStoredSettings) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_by_menu());
  D_POP* w = win();
  ASSERT_TRUE(manual_mode());
  ASSERT_TRUE(type_into(g_field_min_truths, "5", g_field_max_truths));
  ASSERT_TRUE(pump_until([] {
    EnginePark query(EnginePark::kQuery);
    return query && g_defs.min_truths == 5;
  }));
  const size_t busy_before = log_count("Engine busy: stop it first\n");
  const int32_t favor = g_defs.favor;
  const uint16_t options = g_defs.solver_options;
  {
    // A long operation: the lock held and g_stop 0 until it ends.
    guitest::LongOperation operation;
    ASSERT_TRUE(operation.started());
    // A field: refused, and the stored value shown again.
    auto busy = [] { return log_count("Engine busy: stop it first\n"); };
    ASSERT_TRUE(type_into(g_field_min_truths, "9", g_field_max_truths));
    ASSERT_TRUE(pump_until([] { return g_field_min_truths->GetValue() == "5"; }))
        << g_field_min_truths->GetValue().utf8_string();
    EXPECT_EQ(g_defs.min_truths, 5);
    EXPECT_GT(busy(), busy_before);
    // A check box: it shows the stored state again.
    const bool rank0 = w->rank0_box->GetValue();
    const size_t before_box = busy();
    click(w->rank0_box);
    ASSERT_TRUE(pump_until([&] { return busy() > before_box; }));
    guitest::sync_input();
    EXPECT_EQ(w->rank0_box->GetValue(), rank0);
    EXPECT_EQ(g_defs.solver_options, options);
    // A Favor item: its check goes back.
    const size_t before_item = busy();
    send_window_menu(4601);
    EXPECT_EQ(busy(), before_item + 1);
    EXPECT_FALSE(favor_checked(4601));
    EXPECT_EQ(g_defs.favor, favor);
  }
  // The operation over: the same change goes through.
  ASSERT_TRUE(type_into(g_field_min_truths, "9", g_field_max_truths));
  ASSERT_TRUE(pump_until([] {
    EnginePark query(EnginePark::kQuery);
    return query && g_defs.min_truths == 9;
  }));
  EXPECT_EQ(g_field_min_truths->GetValue(), "9");
}

}  // namespace
