// Every label, button, check box, radio button and text field of the main
// window and of the tool windows, in their modes, is at least as large as GTK
// needs to show its text with the font in use, every tree shows its items'
// texts whole, and no control lies over a sibling; the score of a solved
// puzzle can be read whole.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "gui/main/bmp_but.h"
#include "gui/main/control_fit.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/tool_windows.h"
#include "gui/main/toolbar.h"
#include "gui/tools/explorer_window.h"
#include "gui/tools/logic_pref_editor.h"
#include "gui/tools/logic_pref_tree.h"
#include "gui/tools/navigator.h"
#include "gui/tools/outcome_dialog.h"
#include "gui/tools/solver_window.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::pump_until;
using guitest::Started;

// Every control shown on the screen stands where the program put it: GTK
// has laid out what the last changes asked for.
bool shown_laid_out(wxWindow* top) {
  for (wxWindow* c : top->GetChildren()) {
    if (!c->IsShownOnScreen() || c->IsTopLevel()) continue;
    if (!guitest::laid_out(c) || !shown_laid_out(c)) return false;
  }
  return true;
}

void wait_laid_out(wxWindow* top) {
  guitest::sync_input();
  EXPECT_TRUE(pump_until([top] { return shown_laid_out(top); })) << "not laid out";
}

std::string describe(const wxWindow* w) {
  std::string label = w->GetLabel().utf8_string();
  if (const auto* t = dynamic_cast<const wxTextCtrl*>(w)) label = t->GetValue().utf8_string();
  return wxString(w->GetClassInfo()->GetClassName()).utf8_string() + " \"" + label + "\"";
}

std::string text_of(const wxRect& r) {
  return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height) + ")";
}

// A text field's size for its text: the width the library gives for the
// text's extent; the height its best one (under GTK the height the library
// gives with the width grows with the field's present height).
wxSize field_need(wxTextCtrl* t, const wxString& text) {
  return wxSize(t->GetSizeFromTextSize(t->GetTextExtent(text).x).x, t->GetBestSize().y);
}

// The size GTK needs for the control's text; (0, 0) for kinds not checked.
wxSize needed_size(wxWindow* w) {
  if (auto* t = dynamic_cast<wxTextCtrl*>(w)) {
    if (t->IsMultiLine()) return wxSize(0, 0);
    return field_need(t, t->GetValue());
  }
  if (dynamic_cast<wxStaticText*>(w) != nullptr || dynamic_cast<wxButton*>(w) != nullptr ||
      dynamic_cast<wxCheckBox*>(w) != nullptr || dynamic_cast<wxRadioButton*>(w) != nullptr)
    return w->GetBestSize();
  return wxSize(0, 0);
}

bool holds_controls(const wxWindow* w) {
  return w->IsTopLevel() || dynamic_cast<const wxPanel*>(w) != nullptr || dynamic_cast<const wxNotebook*>(w) != nullptr ||
         dynamic_cast<const wxNotebook*>(w->GetParent()) != nullptr;
}

// The items in a tree's expanded branches (a hidden root left out).
void shown_items(const wxTreeCtrl* tree, const wxTreeItemId& parent, std::vector<wxTreeItemId>& out) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie)) {
    out.push_back(c);
    if (tree->IsExpanded(c)) shown_items(tree, c, out);
  }
}
std::vector<wxTreeItemId> shown_items(const wxTreeCtrl* tree) {
  std::vector<wxTreeItemId> out;
  const wxTreeItemId root = tree->GetRootItem();
  if (!root.IsOk()) return out;
  if (!tree->HasFlag(wxTR_HIDE_ROOT)) out.push_back(root);
  if (tree->HasFlag(wxTR_HIDE_ROOT) || tree->IsExpanded(root)) shown_items(tree, root, out);
  return out;
}

// What a tree shows on the screen: its client area as far as its parents'
// client areas let it be seen.
wxRect seen_on_screen(wxWindow* tree) {
  wxRect seen(tree->ClientToScreen(wxPoint(0, 0)), tree->GetClientSize());
  for (wxWindow* p = tree->GetParent(); p != nullptr; p = p->GetParent()) {
    seen.Intersect(wxRect(p->ClientToScreen(wxPoint(0, 0)), p->GetClientSize()));
    if (p->IsTopLevel()) break;
  }
  return seen;
}

// The screen span of each item's text in a tree's expanded branches (the
// tree's own place for it, with the font in use), in its scrolled place and
// from the left end of what the tree scrolls over.
struct ItemSpan {
  std::string text;
  wxRect shown;  // on the screen
  int from = 0;  // in the tree's scrolled area
};
std::vector<ItemSpan> item_spans(wxTreeCtrl* tree) {
  std::vector<ItemSpan> out;
  const wxPoint origin = tree->ClientToScreen(wxPoint(0, 0));
  for (const wxTreeItemId& item : shown_items(tree)) {
    wxRect r;
    if (!tree->GetBoundingRect(item, r, true)) continue;
    const int from = tree->CalcUnscrolledPosition(r.GetTopLeft()).x;
    r.Offset(origin);
    out.push_back({tree->GetItemText(item).utf8_string(), r, from});
  }
  return out;
}

std::string tree_name(const wxTreeCtrl* tree) { return "tree " + std::to_string(tree->GetId()); }

// A tree is seen whole (its parents cut nothing off, its scroll bars
// included), and the text of every item in its expanded branches lies in
// what it scrolls over.
void collect_tree_faults(wxTreeCtrl* tree, const std::string& where, std::vector<std::string>& faults) {
  const wxRect client(tree->ClientToScreen(wxPoint(0, 0)), tree->GetClientSize());
  const wxRect seen = seen_on_screen(tree);
  if (seen != client)
    faults.push_back(where + ": " + tree_name(tree) + " " + text_of(client) + " is seen only " + text_of(seen));
  const int reach = std::max(tree->GetClientSize().x, tree->GetVirtualSize().x);
  for (const ItemSpan& i : item_spans(tree))
    if (i.from < 0 || i.from + i.shown.width > reach)
      faults.push_back(where + ": " + tree_name(tree) + " item \"" + i.text + "\" spans " + std::to_string(i.from) +
                       ".." + std::to_string(i.from + i.shown.width - 1) + " of the tree's " +
                       std::to_string(reach));
}

// The stricter rule of trees with a fixed set of items: each item's text is
// shown whole without scrolling sideways.
std::vector<std::string> tree_text_cuts(wxTreeCtrl* tree, const std::string& where) {
  std::vector<std::string> faults;
  const wxRect seen = seen_on_screen(tree);
  for (const ItemSpan& i : item_spans(tree))
    if (i.shown.x < seen.x || i.shown.GetRight() > seen.GetRight())
      faults.push_back(where + ": " + tree_name(tree) + " item \"" + i.text + "\" spans x " +
                       std::to_string(i.shown.x) + ".." + std::to_string(i.shown.GetRight()) + ", the tree shows " +
                       std::to_string(seen.x) + ".." + std::to_string(seen.GetRight()));
  return faults;
}

// The faults under parent: shown controls smaller than they need, shown
// siblings that overlap. The status bar and the menu bar lie outside the
// client area.
void collect_faults(wxWindow* parent, const std::string& where, std::vector<std::string>& faults) {
  std::vector<wxWindow*> shown;
  for (wxWindow* c : parent->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel() || dynamic_cast<wxStatusBar*>(c) != nullptr) continue;
    if (dynamic_cast<wxMenuBar*>(c) != nullptr) continue;
    shown.push_back(c);
    const wxSize need = needed_size(c), have = c->GetSize();
    if (need.x > have.x || need.y > have.y)
      faults.push_back(where + ": " + describe(c) + " is " + std::to_string(have.x) + "x" + std::to_string(have.y) +
                       ", needs " + std::to_string(need.x) + "x" + std::to_string(need.y));
    if (auto* tree = dynamic_cast<wxTreeCtrl*>(c); tree != nullptr && c->IsShownOnScreen())
      collect_tree_faults(tree, where, faults);
    if (holds_controls(c)) collect_faults(c, where, faults);
  }
  if (dynamic_cast<wxNotebook*>(parent) != nullptr) return;  // its pages share one place
  for (size_t i = 0; i < shown.size(); i++)
    for (size_t j = i + 1; j < shown.size(); j++) {
      const wxRect a = shown[i]->GetRect(), b = shown[j]->GetRect();
      // A static box frames the controls inside it.
      if ((dynamic_cast<wxStaticBox*>(shown[i]) != nullptr && a.Contains(b)) ||
          (dynamic_cast<wxStaticBox*>(shown[j]) != nullptr && b.Contains(a)))
        continue;
      if (a.Intersects(b))
        faults.push_back(where + ": " + describe(shown[i]) + " " + text_of(a) + " overlaps " + describe(shown[j]) +
                         " " + text_of(b));
    }
}

std::vector<std::string> faults_of(wxWindow* top, const std::string& where) {
  std::vector<std::string> faults;
  collect_faults(top, where, faults);
  // The controls lie inside the client area.
  const wxSize client = top->GetClientSize();
  for (wxWindow* c : top->GetChildren()) {
    if (!c->IsShown() || c->IsTopLevel() || dynamic_cast<wxStatusBar*>(c) != nullptr ||
        dynamic_cast<wxMenuBar*>(c) != nullptr)
      continue;
    const wxRect r = c->GetRect();
    if (r.GetRight() >= client.x || r.GetBottom() >= client.y)
      faults.push_back(where + ": " + describe(c) + " " + text_of(r) + " reaches out of the client area " +
                       std::to_string(client.x) + "x" + std::to_string(client.y));
  }
  return faults;
}

std::string joined(const std::vector<std::string>& faults) {
  std::string s;
  for (const std::string& f : faults) s += "  " + f + "\n";
  return s;
}

void expect_fits(wxWindow* top, const std::string& where) {
  wait_laid_out(top);
  const std::vector<std::string> faults = faults_of(top, where);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

bool idle_queue() {
  return pump_until([] { return true; });
}

// ---- The fit itself, on a small window ----------------------------------------------------

// Fields stacked in a column beside a tall group and a box that holds two
// more: each grows to GTK's height, but nothing moves further down than the
// growth above it asks, and fitting again changes nothing.
TEST(ControlFit, StackedFieldsBesideAGroupMoveOnlyAsFarAsTheyGrow) {
  Started s;
  ASSERT_TRUE(s.start());
  auto* frame = new wxFrame(g_main_frame, wxID_ANY, "fit", wxDefaultPosition, wxSize(400, 300));
  auto* caption = new wxStaticText(frame, wxID_ANY, "Limits:", wxPoint(20, 20), wxSize(-1, 13));
  auto* first = new wxTextCtrl(frame, wxID_ANY, "999", wxPoint(55, 45), wxSize(50, 18));
  auto* second = new wxTextCtrl(frame, wxID_ANY, "100", wxPoint(55, 67), wxSize(50, 18));
  const wxString modes[4] = {"Mode 0", "Mode 1", "Mode 2", "Mode 3"};
  auto* group = new wxRadioBox(frame, wxID_ANY, "Order:", wxPoint(200, 20), wxDefaultSize, 4, modes, 1);
  new wxStaticBox(frame, wxID_ANY, "Range", wxPoint(285, 20), wxSize(100, 70));
  auto* start = new wxTextCtrl(frame, wxID_ANY, "N11", wxPoint(340, 40), wxSize(30, 21));
  auto* end = new wxTextCtrl(frame, wxID_ANY, "N99", wxPoint(340, 60), wxSize(30, 21));
  ControlFit fit;
  fit.capture(frame);
  fit.apply();
  frame->Show();
  wait_laid_out(frame);
  std::vector<wxRect> once;
  for (wxWindow* c : frame->GetChildren()) once.push_back(c->GetRect());
  expect_fits(frame, "small window");
  EXPECT_EQ(caption->GetPosition().y, 20);
  EXPECT_EQ(group->GetPosition().y, 20);
  // The caption's growth fits in the gap designed under it.
  EXPECT_GT(first->GetPosition().y, caption->GetRect().GetBottom());
  EXPECT_EQ(first->GetPosition().y, 45);
  EXPECT_GT(second->GetPosition().y, first->GetRect().GetBottom());
  EXPECT_LE(second->GetPosition().y, first->GetRect().GetBottom() + 8);
  EXPECT_GT(end->GetPosition().y, start->GetRect().GetBottom());
  EXPECT_LE(end->GetPosition().y, start->GetRect().GetBottom() + 8);
  EXPECT_LE(start->GetPosition().y, 45);
  fit.apply();
  wait_laid_out(frame);
  size_t i = 0;
  for (wxWindow* c : frame->GetChildren()) EXPECT_EQ(c->GetRect(), once[i++]) << describe(c);
  frame->Destroy();
}

// ---- The main window ----------------------------------------------------------------------

// The grid size of the menu item id, in the compact or the full layout.
void set_size_mode(int id, bool compact) {
  guitest::send_menu_command(id, 1);
  if (((g_defs.settings & 0x0800) != 0) != compact) {
    wxMaximizeEvent max(g_main_frame->GetId());
    max.SetEventObject(g_main_frame);
    g_main_frame->GetEventHandler()->ProcessEvent(max);
  }
}

constexpr int kGridSizeItems[] = {ID_GRID_504, ID_GRID_432, ID_GRID_396, ID_GRID_360};

TEST(ControlFit, TheMainWindowInEverySizeMode) {
  Started s;
  ASSERT_TRUE(s.start());
  for (int compact = 0; compact < 2; compact++)
    for (int id : kGridSizeItems) {
      set_size_mode(id, compact != 0);
      ASSERT_EQ((g_defs.settings & 0x0800) != 0, compact != 0);
      expect_fits(g_main_frame, "main window, grid " + std::to_string(id) + (compact ? ", compact" : ", full"));
    }
}

// In every size mode (the compact layout gives the list 50 pixels) the
// puzzle list's text area shows the loaded puzzle's three-digit number, its
// mark and the first letters of its title, and no toolbar button covers it.
TEST(ControlFit, ThePuzzleListShowsANumberAndATitleInEverySizeMode) {
  std::vector<guitest::Puzzle> puzzles;
  for (int i = 1; i <= 120; i++) puzzles.push_back({"Moderate " + std::to_string(i), ""});
  Started s(puzzles, 110);
  ASSERT_TRUE(s.start());
  const wxString row = g_puzzle_combo->GetValue();
  ASSERT_TRUE(row.StartsWith("111--> Moderate")) << row.utf8_string();
  const wxString shown = row.Left(std::string("111--> Mod").size());
  for (int compact = 0; compact < 2; compact++)
    for (int id : kGridSizeItems) {
      set_size_mode(id, compact != 0);
      ASSERT_EQ((g_defs.settings & 0x0800) != 0, compact != 0);
      const std::string where = "grid " + std::to_string(id) + (compact ? ", compact" : ", full");
      SCOPED_TRACE(where);
      expect_fits(g_main_frame, "main window, " + where);
      // The text is drawn a few pixels into the text area.
      EXPECT_GE(g_puzzle_combo->GetTextRect().width, g_puzzle_combo->GetTextExtent(shown).x + 3);
      const wxRect list = g_puzzle_combo->GetRect();
      for (BmpBut* b : g_toolbar_buttons) {
        if (b == nullptr || !b->IsShown()) continue;
        EXPECT_FALSE(b->GetRect().Intersects(list)) << describe(b);
      }
    }
}

// ---- The step-solver window -----------------------------------------------------------------

bool solver_up() { return solver_window_live() && g_solver_window->IsShown(); }

bool open_solver() {
  for (int attempt = 0; attempt < 20 && !g_solver_window_open; attempt++) guitest::send_menu_command(68);
  return pump_until(solver_up);
}

void click_radio(wxRadioButton* r) {
  r->SetValue(true);
  wxCommandEvent ev(wxEVT_RADIOBUTTON, r->GetId());
  ev.SetEventObject(r);
  ev.SetInt(1);
  r->GetEventHandler()->ProcessEvent(ev);
}

void click_check(wxCheckBox* c, bool on) {
  c->SetValue(on);
  wxCommandEvent ev(wxEVT_CHECKBOX, c->GetId());
  ev.SetEventObject(c);
  ev.SetInt(on ? 1 : 0);
  c->GetEventHandler()->ProcessEvent(ev);
}

TEST(ControlFit, TheSolverWindowInItsModesAndMethods) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_solver());
  D_POP* w = g_solver_window;
  for (int automatic : {1, 0})
    for (int method = 0; method < 3; method++) {
      click_check(w->auto_box, automatic != 0);
      click_radio(w->method_radios[method]);
      ASSERT_EQ(methodflag, method);
      expect_fits(w, "solver, method " + std::to_string(method) + (automatic ? ", auto" : ", manual"));
    }
  // The texts the buttons take while a search runs and for a later step.
  w->SetSearchButtonsAt(0, 1, 12);
  expect_fits(w, "solver, searching");
  w->SetSearchButtonsAt(1, 1, 12);
  expect_fits(w, "solver, step 13");
  // The simple interface.
  guitest::send_menu_command(ID_SIMPLE_INTERFACE, 1);
  ASSERT_EQ(g_interface_level, 0);
  ASSERT_TRUE(idle_queue());
  expect_fits(w, "solver, simple interface");
  w->Close();
  ASSERT_TRUE(pump_until([] { return !g_solver_window_open; }));
  ASSERT_TRUE(open_solver());
  expect_fits(g_solver_window, "solver opened in the simple interface");
  g_solver_window->Close();
  ASSERT_TRUE(pump_until([] { return !g_solver_window_open; }));
}

TEST(ControlFit, TheScoreOfASolvedPuzzleShowsWhole) {
  Started s({{"Easy one", ""}}, 0);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_solver());
  D_POP* w = g_solver_window;
  click_check(w->auto_box, true);
  {
    wxUIActionSimulator sim;
    const wxRect r = w->solve_button->GetScreenRect();
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    guitest::sync_input();
    sim.MouseClick();
  }
  ASSERT_TRUE(pump_until([w] { return w->score_box->GetValue().StartsWith("Total="); }, 60000));
  ASSERT_TRUE(pump_until([] { return (g_solver_button_state & 1) != 0; }, 60000));
  const wxString score = w->score_box->GetValue();
  SCOPED_TRACE(score.utf8_string());
  const wxSize need = field_need(w->score_box, score);
  EXPECT_GE(w->score_box->GetSize().x, need.x);
  EXPECT_GE(w->score_box->GetSize().y, need.y);
  expect_fits(w, "solver, solved");
  w->Close();
  ASSERT_TRUE(pump_until([] { return !g_solver_window_open; }));
}

// ---- The explorer -------------------------------------------------------------------------------

bool explorer_up() { return g_explorer_mode != 0 && g_explorer_window != nullptr && g_explorer_window->IsShown(); }

TEST(ControlFit, TheExplorerInItsThreeModes) {
  Started s;
  ASSERT_TRUE(s.start());
  for (int id : {ID_OPEN_EXPLORER, ID_OPEN_LIBRARY, ID_EDIT_LIBRARY}) {
    guitest::send_menu_command(id);
    ASSERT_TRUE(pump_until(explorer_up)) << id << ", the log:\n" << guitest::log_contents();
    expect_fits(g_explorer_window, "explorer, mode " + std::to_string(+g_explorer_mode));
    g_explorer_window->Close();
    ASSERT_TRUE(pump_until([] { return g_explorer_mode == 0; })) << id;
    ASSERT_TRUE(idle_queue());
  }
}

// ---- The preference editor, the navigator, the outcome dialog ---------------------------------------

bool open_preference_editor() {
  if (!open_solver()) return false;
  wxCommandEvent ev(wxEVT_MENU, ID_LOGIC_PREFERENCES);
  ev.SetEventObject(g_solver_window);
  g_solver_window->GetEventHandler()->ProcessEvent(ev);
  return pump_until(
      [] { return g_logic_editor_open && g_logic_editor_window != nullptr && g_logic_editor_window->IsShown(); });
}

// Every tree's branches open, once the trees have placed their items.
bool expand_trees() {
  for (PTree* tree : g_logic_trees)
    if (tree != nullptr) tree->ExpandAll();
  return pump_until([] {
    for (PTree* tree : g_logic_trees) {
      if (tree == nullptr) continue;
      for (const wxTreeItemId& item : shown_items(tree)) {
        wxRect r;
        if (!tree->GetBoundingRect(item, r, true) || r.width <= 0) return false;
      }
    }
    return true;
  });
}

// The editor with its trees opened, on each page of its right notebook: it
// fits, and its trees show every item's text whole.
void expect_editor_fits(const std::string& where) {
  for (int page = 0; page < static_cast<int>(g_logic_user_book->GetPageCount()); page++) {
    g_logic_user_book->SetSelection(page);
    const std::string here = where + ", page " + std::to_string(page);
    expect_fits(g_logic_editor_window, here);
    std::vector<std::string> cuts;
    for (PTree* tree : g_logic_trees)
      if (tree->IsShownOnScreen())
        for (const std::string& f : tree_text_cuts(tree, here)) cuts.push_back(f);
    EXPECT_TRUE(cuts.empty()) << joined(cuts);
  }
  g_logic_user_book->SetSelection(0);
}

TEST(ControlFit, ThePreferenceEditorAndTheNavigator) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_preference_editor());
  expect_fits(g_logic_editor_window, "preference editor");
  ASSERT_TRUE(expand_trees());
  expect_editor_fits("preference editor, trees open");
  open_navigator(g_main_frame);
  ASSERT_TRUE(pump_until(
      [] { return g_navigator_ready == 1 && g_navigator_window != nullptr && g_navigator_window->IsShown(); }));
  expect_fits(g_navigator_window, "navigator");
}

// The user makes the editor larger, as through the window manager: its
// notebooks share the width it gains and both take the height, their trees
// with them, and everything still fits.
TEST(ControlFit, ThePreferenceEditorGrowsItsTreesWithTheWindow) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(open_preference_editor());
  D_POP2* w = g_logic_editor_window;
  ASSERT_TRUE(expand_trees());
  wait_laid_out(w);
  const wxSize client = w->GetClientSize();
  std::vector<wxSize> before;
  for (PTree* tree : g_logic_trees) before.push_back(tree->GetSize());

  constexpr int kWider = 160, kHigher = 120;
  const wxSize want(client.x + kWider, client.y + kHigher);
  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(w->m_widget));
  xtest::shell("xdotool windowsize " + std::to_string(xid) + " " + std::to_string(want.x) + " " +
               std::to_string(want.y));
  ASSERT_TRUE(pump_until([w, want] { return w->GetClientSize() == want; }))
      << "the editor is " << w->GetClientSize().x << "x" << w->GetClientSize().y;
  wait_laid_out(w);
  for (int i = 0; i < LOGIC_TREES; i++) {
    SCOPED_TRACE(i);
    const wxSize now = g_logic_trees[i]->GetSize();
    EXPECT_GE(now.x, before[i].x + kWider / 2 - 1);
    EXPECT_LE(now.x, before[i].x + kWider / 2);
    EXPECT_EQ(now.y, before[i].y + kHigher);
  }
  expect_editor_fits("preference editor, made larger");
}

// Runs act on the modal outcome dialog once it is up.
void when_modal(const std::function<void(D_POP8*)>& act) {
  wxTheApp->CallAfter([act] {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<D_POP8*>(w); d != nullptr && d->IsModal() && d->IsShown()) {
        act(d);
        return;
      }
    when_modal(act);
  });
}

TEST(ControlFit, TheOutcomeDialogOfEachKind) {
  Started s;
  ASSERT_TRUE(s.start());
  for (int kind = 0; kind <= 4; kind++) {
    bool seen = false;
    when_modal([kind, &seen](D_POP8* d) {
      expect_fits(d, "outcome dialog, kind " + std::to_string(kind));
      seen = true;
      d->EndModal(1);
    });
    EXPECT_EQ(run_outcome_dialog(kind), 1);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
