// The puzzle file explorer in the real program: opened from the main window
// in its three modes; its sorted trees, its lists and their rows, the check
// boxes and the side switch; selection, double click and wheel posting loads
// to the engine (held parked while the test reads the posted words), and a
// few loads the engine carries out; the two pop-up menus read through the
// menu hook; the list refill the engine asks for on its own thread.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/handover.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/tools/explorer_window.h"
#include "platform/engine_thread.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

namespace fs = std::filesystem;

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The program with its home prepared by prepare, the engine idle.
struct Started : guitest::Started {
  using guitest::Started::Started;
  ~Started() { set_explorer_menu_hook(nullptr); }
};

bool explorer_up() { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }

int explorer_windows() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<D_POP5*>(w) != nullptr && !wxTheApp->IsScheduledForDestruction(w)) n++;
  return n;
}

std::vector<std::string> rows(RowList* list) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < list->GetCount(); i++) out.push_back(list->GetString(i).ToStdString());
  return out;
}

std::vector<int> selected(RowList* list) {
  wxArrayInt s;
  list->GetSelections(s);
  return std::vector<int>(s.begin(), s.end());
}

// Side s's entries as relative paths, with '*' after a bold one.
std::vector<std::string> entries(int s) {
  std::vector<std::string> out;
  for (int i = 0; i < g_side_item_count[s]; i++)
    out.push_back(g_side_paths[s][i] + (g_side_tree[s]->IsBold(g_side_items[s][i]) ? "*" : ""));
  return out;
}

wxTreeItemId entry_item(int s, const std::string& relative) {
  for (int i = 0; i < g_side_item_count[s]; i++)
    if (g_side_paths[s][i] == relative) return g_side_items[s][i];
  return wxTreeItemId();
}

void list_event(wxEventType type) {
  wxCommandEvent e(type, ID_EXPLORER_LIST);
  e.SetEventObject(g_explorer_list);
  g_explorer_window->GetEventHandler()->ProcessEvent(e);
}

void pick_row(int row, wxEventType type) {
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(row);
  list_event(type);
}

void wheel(int rotation, bool shift) {
  wxMouseEvent e(wxEVT_MOUSEWHEEL);
  e.m_wheelRotation = rotation;
  e.m_wheelDelta = 120;
  e.m_shiftDown = shift;
  e.SetEventObject(g_explorer_list);
  g_explorer_list->GetEventHandler()->ProcessEvent(e);
}

// The menu the last right click brought, as "title: [label] [-disabled] |".
std::string g_menu_seen;
void remember_menu(wxWindow* /*window*/, wxMenu* menu) {
  std::string out = menu->GetTitle().ToStdString() + ":";
  wxMenuItemList items = menu->GetMenuItems();
  // GTK shows the title as the first item, with a separator under it.
  if (!items.empty() && items.front()->GetItemLabelText() == menu->GetTitle()) {
    items.pop_front();
    if (!items.empty() && items.front()->IsSeparator()) items.pop_front();
  }
  for (wxMenuItem* item : items) {
    if (item->IsSeparator()) {
      out += " |";
      continue;
    }
    out += std::string(" [") + (item->IsEnabled() ? "" : "-") + item->GetItemLabelText().ToStdString() + "]";
  }
  g_menu_seen = out;
}

void right_click(wxWindow* w, const wxPoint& at) {
  wxMouseEvent e(wxEVT_RIGHT_DOWN);
  e.SetPosition(at);
  e.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(e);
}

// A load posted and not yet taken is forgotten; the row the next one asks
// for is read from g_reload_index (the current puzzle's index changes only
// once a load is done).
void clear_posted_load() {
  g_reload = 0;
  g_reload_index = -2;
}

// ---- Puzzle files: tree, list, loading and the opener --------------------------------------------------

void puzzle_folder(const HomeCopy& home) {
  const std::string p = home.file("puzzle");
  fs::create_directories(p + "/A");
  fs::create_directories(p + "/B");
  guitest::write_titled_pfile(p + "/A/x.sud", 3, "X", 0);
  guitest::write_titled_pfile(p + "/y.sud", 40, "Y", 0);
  write_text(p + "/notes.txt", "notes");
  guitest::write_titled_pfile(p + "/old.sud.bak", 1, "Old", 0);
  guitest::write_titled_pfile(p + "/big.sud", 2000, "Big", 0);
}

TEST(ExplorerPuzzleFiles, SortedTreeCurrentFileListsAndOpener) {
  Started s(puzzle_folder);
  ASSERT_TRUE(s.start());
  // The default file was made by the engine after the frame read the index:
  // read it again and load its first puzzle, which the store then remembers
  // as the last one (that marks the current row).
  {
    EnginePark park;
    ASSERT_TRUE(static_cast<bool>(park));
    refresh_puzzle_list(2);
    post_reload(0, LOAD_PFILE);
  }
  ASSERT_TRUE(pump_until([] {
    EnginePark query(EnginePark::kQuery);
    return query && is_last_pfile() != 0;
  }));
  // The opener through the real menu item.
  {
    guitest::CommandArrivals arrivals;
    ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_VOREL, ID_OPEN_EXPLORER));
  }
  ASSERT_TRUE(pump_until(explorer_up));
  EXPECT_EQ(+g_explorer_mode, 1);
  EXPECT_TRUE(fs::is_directory(s.home.file("_temp")));
  EXPECT_FALSE(g_puzzle_combo->IsEnabled());
  // Both sides: folders first, then puzzle files, sorted; notes.txt left out;
  // the current file bold and selected.
  const std::vector<std::string> expected = {"*", "A*", "A/x.sud", "B*", "big.sud", "old.sud.bak", "voreln.sud*",
                                             "y.sud"};
  EXPECT_EQ(entries(0), expected);
  EXPECT_EQ(entries(1), expected);
  EXPECT_EQ(g_side_tree[0]->GetSelection(), entry_item(0, "voreln.sud"));
  EXPECT_EQ(g_explorer_notebook->GetPageCount(), 2u);
  EXPECT_EQ(g_explorer_notebook->GetPageText(0), "Puzzles");
  EXPECT_EQ(g_explorer_notebook->GetPageText(1), "Puzzles");
  EXPECT_TRUE(g_side_list[0]->HasFlag(wxLB_EXTENDED));
  EXPECT_TRUE(g_side_list[0]->IsShown());
  EXPECT_FALSE(g_side_list[1]->IsShown());
  // The template's four puzzles and the closing row; the first is current.
  std::vector<std::string> list = rows(g_side_list[0]);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].substr(0, 6), "1  ==>");
  EXPECT_EQ(list[1].substr(0, 4), "2   ");
  EXPECT_EQ(list[4], "<new case 5>");
  EXPECT_EQ(current_list_row(g_side_list[0]), 0);
  EXPECT_TRUE(g_restore_button->IsEnabled());
  EXPECT_FALSE(g_explorer_window->keep_button->IsEnabled());
  EXPECT_TRUE(g_check_no_confirmation->IsEnabled());
  // The row height came from the list on the screen.
  EXPECT_TRUE(pump_until([] { return explorer_measure_rows(); }));
  EXPECT_GE(g_list_row_height, 10);
  EXPECT_LE(g_list_row_height, 22);
  EXPECT_EQ(g_list_page_rows, (442 + g_list_row_height) / g_list_row_height);

  // The opener with one open: the toolbar button raises it, the library item
  // names the open one; nothing else opens.
  {
    guitest::CommandArrivals arrivals;
    EXPECT_TRUE(guitest::click_toolbar_button(arrivals, ID_OPEN_EXPLORER_BUTTON));
  }
  guitest::message_boxes().answers.push_back(wxID_OK);
  const size_t boxes = guitest::message_boxes().seen.size();
  guitest::send_menu_command(ID_OPEN_LIBRARY);
  ASSERT_EQ(guitest::message_boxes().seen.size(), boxes + 1);
  EXPECT_EQ(guitest::message_boxes().seen.back().caption, "Switch Windows");
  EXPECT_EQ(guitest::message_boxes().seen.back().text, "Please exit the Puzzle Explorer first.");
  EXPECT_EQ(explorer_windows(), 1);
  EXPECT_EQ(+g_explorer_mode, 1);

  // A click only selects; a double click posts the load and enables "Keep
  // and Exit". The current puzzle stays marked until the load is done.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    clear_posted_load();
    pick_row(2, wxEVT_LISTBOX);
    EXPECT_EQ(+g_reload, 0);
    EXPECT_EQ(+g_puzzle_sel, 2);
    pick_row(2, wxEVT_LISTBOX_DCLICK);
    EXPECT_EQ(+g_reload, 1);
    EXPECT_EQ(+g_load_kind, LOAD_PFILE);
    EXPECT_EQ(+g_reload_index, 2);
    EXPECT_EQ(+g_puzzle_index, 0);
    EXPECT_TRUE(g_explorer_window->keep_button->IsEnabled());
    EXPECT_EQ(current_list_row(g_side_list[0]), 0);
  }
  // The engine loads it; the lists mark it, and both sides show the same
  // file: the other list follows.
  ASSERT_TRUE(pump_until(
      [] {
        EnginePark query(EnginePark::kQuery);
        return query && g_reload == 0 && std::strcmp(g_puzzle_title, "Sample 3") == 0;
      }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  EXPECT_EQ(current_list_row(g_side_list[0]), 2);
  EXPECT_EQ(rows(g_side_list[1]), rows(g_side_list[0]));
  EXPECT_EQ(selected(g_side_list[1]), std::vector<int>{2});

  // The wheel moves the selection, loading only with Shift; it stops on the
  // closing row and on row 0.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_just_loaded = 0;
    clear_posted_load();
    pick_row(2, wxEVT_LISTBOX);
    wheel(-120, false);
    EXPECT_EQ(selected(g_explorer_list), std::vector<int>{3});
    EXPECT_EQ(+g_reload, 0);
    wheel(-120, true);
    EXPECT_EQ(selected(g_explorer_list), std::vector<int>{4});  // the closing row: nothing to load
    EXPECT_EQ(+g_reload, 0);
    wheel(-120, true);
    EXPECT_EQ(selected(g_explorer_list), std::vector<int>{4});
    wheel(120, true);
    EXPECT_EQ(selected(g_explorer_list), std::vector<int>{3});
    EXPECT_EQ(+g_reload, 1);
    EXPECT_EQ(+g_reload_index, 3);
    clear_posted_load();
    pick_row(0, wxEVT_LISTBOX);
    wheel(120, true);
    EXPECT_EQ(selected(g_explorer_list), std::vector<int>{0});
    EXPECT_EQ(+g_reload, 0);
  }

  // The list's pop-up: two rows, one row, the closing row alone; nothing
  // over an unselected row.
  set_explorer_menu_hook(remember_menu);
  g_interface_level = 0;
  // GTK lays the rows out when the event loop runs. The centre of a row: the
  // middle of the pixels at which GTK itself places it.
  auto centre_of = [](int row) {
    EXPECT_TRUE(pump_until([] { return g_explorer_list->GetTopItem() >= 0; }));
    EXPECT_TRUE(explorer_measure_rows());
    int first = -1, last = -1;
    for (int y = 0; y < g_explorer_list->GetClientSize().y; y++)
      if (g_explorer_list->HitTest(wxPoint(40, y)) == row) {
        if (first < 0) first = y;
        last = y;
      }
    EXPECT_GE(first, 0) << "row " << row;
    return wxPoint(40, (first + last) / 2);
  };
  struct MenuCase {
    std::vector<int> rows;
    int click;
    const char* menu;
  };
  const MenuCase menus[] = {
      {{1, 2}, 2,
       "Edit 2 Puzzles: [-Edit Puzzle Info] [Copy 2 Puzzles] [Cut 2 Puzzles] [Delete 2 Puzzles] | [-Paste Before "
       "Here] [-Paste After Here] | [-Save Puzzle to Selected] [-Save Before Selected] [-Save After Selected] [-Save "
       "as New Puzzle]"},
      {{1}, 1,
       "Edit 1 Puzzle : [Edit Puzzle Info] [Copy 1 Puzzle ] [Cut 1 Puzzle ] [Delete 1 Puzzle ] | [-Paste Before "
       "Here] [-Paste After Here] | [Save Puzzle to Selected] [Save Before Selected] [Save After Selected] [Save as "
       "New Puzzle]"},
      {{4}, 4,
       "Edit 1 Puzzle : [-Edit Puzzle Info] [-Copy 1 Puzzle ] [-Cut 1 Puzzle ] [-Delete 1 Puzzle ] | [-Paste Before "
       "Here] [-Paste After Here] | [-Save Puzzle to Selected] [-Save Before Selected] [-Save After Selected] [Save "
       "as New Puzzle]"},
      {{1}, 3, ""},
  };
  for (const MenuCase& c : menus) {
    g_menu_seen.clear();
    g_explorer_list->DeselectAll();
    for (int r : c.rows) g_explorer_list->SetSelection(r);
    const wxPoint at = centre_of(c.click);
    right_click(g_explorer_list, at);
    EXPECT_EQ(g_menu_seen, c.menu) << "click on row " << c.click;
  }

  // The tree's pop-up on the root: only the pastes (when something was
  // copied) and the two new items.
  g_side_tree[0]->SelectItem(g_side_items[0][0]);
  g_menu_seen.clear();
  right_click(g_side_tree[0], wxPoint(5, 5));
  EXPECT_EQ(g_menu_seen,
            "Edit Directory: [-Rename Dir] | [-Copy Dir] [-Cut Dir] [-Delete Dir] | [-Paste File] [-Paste File As] | "
            "[New File] [New Dir]");
  g_copied_entry_state = 2;
  right_click(g_side_tree[0], wxPoint(5, 5));
  EXPECT_EQ(g_menu_seen,
            "Edit Directory: [-Rename Dir] | [-Copy Dir] [-Cut Dir] [-Delete Dir] | [Paste File] [Paste File As] | "
            "[New File] [New Dir]");
  g_copied_entry_state = 0;

  // A folder after a file: only the closing row, the file no longer bold; the
  // title names the folder.
  g_side_tree[0]->SelectItem(entry_item(0, "B"));
  EXPECT_EQ(rows(g_side_list[0]), std::vector<std::string>{"<no puzzle file selected>"});
  EXPECT_FALSE(g_side_tree[0]->IsBold(entry_item(0, "voreln.sud")));
  EXPECT_EQ(g_explorer_window->GetTitle().ToStdString(), "Puzzle File Explore: " + s.home.file("puzzle/B"));

  // The 2000-puzzle file: 2000 rows and the closing row.
  g_side_tree[0]->SelectItem(entry_item(0, "big.sud"));
  list = rows(g_side_list[0]);
  ASSERT_EQ(list.size(), 2001u);
  EXPECT_EQ(list.back(), "<new case 2001>");

  // A right click on the centre of row 20 of a 40-row list opens the menu for
  // row 20.
  g_side_tree[0]->SelectItem(entry_item(0, "y.sud"));
  ASSERT_EQ(g_explorer_list->GetCount(), 41u);
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(20);
  g_menu_seen.clear();
  right_click(g_explorer_list, centre_of(20));
  EXPECT_EQ(g_menu_seen.substr(0, 15), "Edit 1 Puzzle :");
  EXPECT_EQ(+g_puzzle_sel, 20);

  // reload_explorer_side keeps the expanded folders, the selection by path
  // and the scroll position.
  g_side_tree[0]->Expand(entry_item(0, "A"));
  g_side_tree[0]->SelectItem(entry_item(0, "A/x.sud"));
  std::strcpy(g_reselect_name, "A/x.sud");
  reload_explorer_side(0, 0);
  // The other side keeps its selection by its path.
  EXPECT_EQ(g_side_tree[1]->GetSelection(), entry_item(1, "voreln.sud"));
  EXPECT_TRUE(g_side_tree[0]->IsExpanded(entry_item(0, "A")));
  EXPECT_EQ(g_side_tree[0]->GetSelection(), entry_item(0, "A/x.sud"));
  EXPECT_TRUE(g_side_tree[0]->IsBold(entry_item(0, "A/x.sud")));
  EXPECT_EQ(rows(g_side_list[0]).size(), 4u);

  // A path too long for the explorer is not opened; the side keeps its file.
  const std::string before = g_side_file[0];
  const std::string long_name(598 - std::strlen(g_side_root_dir[0]), 'n');
  EXPECT_EQ(explorer_open_file(g_side_root_dir[0], long_name.c_str(), 0), 0);
  EXPECT_NE(log_contents().find("Pop5:long file\n"), std::string::npos);
  EXPECT_EQ(before, g_side_file[0]);

  // A refill the engine thread asks for lands on the GUI thread.
  g_explorer_list->Clear();
  std::thread engine_side([] { refresh_puzzle_list(1); });
  engine_side.join();
  EXPECT_EQ(g_explorer_list->GetCount(), 0u);
  EXPECT_TRUE(pump_until([] { return g_explorer_list->GetCount() == 4u; }));
}

TEST(ExplorerPuzzleFiles, CloseRequestWithTheExplorerOpenEndsTheProgram) {
  Started s;
  ASSERT_TRUE(s.start());
  guitest::send_button_click(ID_OPEN_EXPLORER_BUTTON);
  ASSERT_TRUE(pump_until(explorer_up));
  fs::remove(s.home.file("vorel.dfs"));
  g_exit_confirmed = 1;
  wxCloseEvent close(wxEVT_CLOSE_WINDOW, g_main_frame->GetId());
  close.SetEventObject(g_main_frame);
  close.SetCanVeto(true);
  g_main_frame->GetEventHandler()->ProcessEvent(close);
  ASSERT_TRUE(pump_until([&s] { return s.app->frame_gone(); }));
  // The engine stopped within the close's wait: it ended, not left behind.
  EXPECT_FALSE(platform::engine_thread_alive());
  EXPECT_EQ(+g_explorer_mode, 0);
  s.app->finish();
  EXPECT_TRUE(fs::exists(s.home.file("vorel.dfs")));
}

// Without a current puzzle the explorer's modes that work on records ask
// for a save and open nothing; the methods library's viewer, which writes
// nothing, opens.
TEST(ExplorerPuzzleFiles, WithoutACurrentPuzzleEveryIdShowsOnlyItsBox) {
  Started s;
  ASSERT_TRUE(s.start());
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_puzzle_index = -1;
  }
  for (int id : {ID_OPEN_EXPLORER, ID_EDIT_LIBRARY}) {
    guitest::message_boxes().answers.push_back(wxID_OK);
    const size_t boxes = guitest::message_boxes().seen.size();
    guitest::send_menu_command(id);
    ASSERT_EQ(guitest::message_boxes().seen.size(), boxes + 1) << id;
    EXPECT_EQ(guitest::message_boxes().seen.back().caption, "Explorer");
    EXPECT_EQ(guitest::message_boxes().seen.back().text, "Please save the current puzzle first");
    EXPECT_EQ(explorer_windows(), 0);
    EXPECT_EQ(+g_explorer_mode, 0);
  }
  const size_t boxes = guitest::message_boxes().seen.size();
  guitest::send_menu_command(ID_OPEN_LIBRARY);
  EXPECT_TRUE(pump_until(explorer_up));
  EXPECT_EQ(+g_explorer_mode, 2);
  EXPECT_EQ(guitest::message_boxes().seen.size(), boxes);
}

// ---- The sample library -----------------------------------------------------------------------------------

void library_folder(const HomeCopy& home) {
  const std::string l = home.file("library");
  guitest::write_titled_pfile(l + "/01_Easy_ones.sud", 4, "Easy ", 2);
  guitest::write_titled_pfile(l + "/12345.sud", 0, "", 0);
}

TEST(ExplorerLibrary, SinglePageLoadsOnEveryClickAndWheelStep) {
  Started s(library_folder);
  ASSERT_TRUE(s.start());
  guitest::send_menu_command(ID_OPEN_LIBRARY);
  ASSERT_TRUE(pump_until(explorer_up));
  EXPECT_EQ(+g_explorer_mode, 2);
  EXPECT_EQ(g_explorer_notebook->GetPageCount(), 1u);
  EXPECT_EQ(g_explorer_notebook->GetPageText(0), "Library");
  EXPECT_EQ(g_side_list[1], nullptr);
  EXPECT_TRUE(g_side_list[0]->HasFlag(wxLB_SINGLE));
  EXPECT_FALSE(g_check_no_confirmation->IsEnabled());
  // Labels without the leading digits; the current file lies outside.
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "01_Easy_ones.sud")), "Easy ones.sud");
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "12345.sud")), "5.sud");
  EXPECT_EQ(rows(g_side_list[0]), std::vector<std::string>{"<no puzzle file selected>"});
  // No selection: the bare prefix.
  g_side_tree[0]->Unselect();
  update_explorer_title();
  EXPECT_EQ(g_explorer_window->GetTitle(), "Sample Library: ");
  // The tree pop-up does nothing in the library.
  set_explorer_menu_hook(remember_menu);
  g_menu_seen.clear();
  g_side_tree[0]->SelectItem(g_side_items[0][0]);
  right_click(g_side_tree[0], wxPoint(5, 5));
  EXPECT_EQ(g_menu_seen, "");
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    // A file with puzzles loads its stored current puzzle at once.
    clear_posted_load();
    g_side_tree[0]->SelectItem(entry_item(0, "01_Easy_ones.sud"));
    EXPECT_EQ(+g_reload, 1);
    EXPECT_EQ(+g_reload_index, 2);
    // Its puzzles only: the viewer's list has no row for a new one.
    EXPECT_EQ(rows(g_side_list[0]).size(), 4u);
    // A single click loads; so does each wheel step, without Shift.
    clear_posted_load();
    pick_row(1, wxEVT_LISTBOX);
    EXPECT_EQ(+g_reload, 1);
    EXPECT_EQ(+g_reload_index, 1);
    clear_posted_load();
    g_just_loaded = 0;
    wheel(-120, false);
    EXPECT_EQ(+g_reload, 1);
    EXPECT_EQ(+g_reload_index, 2);
    // An empty file loads nothing and lists nothing.
    clear_posted_load();
    g_side_tree[0]->SelectItem(entry_item(0, "12345.sud"));
    EXPECT_EQ(+g_reload, 0);
    EXPECT_EQ(rows(g_side_list[0]), std::vector<std::string>{});
  }
  // The view boxes: ticking one unticks the other.
  auto tick = [](wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetInt(on ? 1 : 0);
    e.SetEventObject(box);
    g_explorer_window->GetEventHandler()->ProcessEvent(e);
  };
  tick(g_check_open_3d, true);
  EXPECT_EQ(+g_explorer_view_preset, 1);
  tick(g_check_open_2d, true);
  EXPECT_EQ(+g_explorer_view_preset, 2);
  EXPECT_FALSE(g_check_open_3d->GetValue());
  tick(g_check_open_2d, false);
  EXPECT_EQ(+g_explorer_view_preset, 0);
}

// ---- The edit library ---------------------------------------------------------------------------------------

TEST(ExplorerEditLibrary, TitlesAndTheSideSwitch) {
  Started s(library_folder);
  ASSERT_TRUE(s.start());
  // Id 72 has no control: its event.
  guitest::send_menu_command(ID_EDIT_LIBRARY);
  ASSERT_TRUE(pump_until(explorer_up));
  EXPECT_EQ(+g_explorer_mode, 3);
  EXPECT_EQ(g_explorer_window->GetTitle().ToStdString().rfind("Sample Library: ", 0), 0u);
  EXPECT_EQ(g_explorer_notebook->GetPageText(0), "Puzzles");
  EXPECT_EQ(g_explorer_notebook->GetPageText(1), "Library");
  update_explorer_title();
  EXPECT_EQ(g_explorer_window->GetTitle().ToStdString(),
            "Edit Library: " + s.home.file("puzzle/voreln.sud"));
  // The second page: its list and tree, and its file current.
  g_explorer_notebook->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 1; }));
  EXPECT_EQ(g_explorer_list, g_side_list[1]);
  EXPECT_EQ(g_explorer_tree, g_side_tree[1]);
  EXPECT_TRUE(g_side_list[1]->IsShown());
  EXPECT_FALSE(g_side_list[0]->IsShown());
  g_side_tree[1]->SelectItem(entry_item(1, "01_Easy_ones.sud"));
  EXPECT_STREQ(g_pfile_name, "01_Easy_ones.sud");
  EXPECT_EQ(g_explorer_window->GetTitle().ToStdString(),
            "Edit Library: " + s.home.file("library/01_Easy_ones.sud"));
  // The closing "end" item is no entry.
  g_side_tree[1]->SelectItem(g_side_tree[1]->GetLastChild(g_side_items[1][0]));
  update_explorer_title();
  EXPECT_EQ(g_explorer_window->GetTitle(), "Edit Library:  ***");
  // And back.
  g_explorer_notebook->SetSelection(0);
  ASSERT_TRUE(pump_until([] { return g_explorer_side == 0; }));
  EXPECT_STREQ(g_pfile_name, "voreln.sud");
  EXPECT_TRUE(g_side_list[0]->IsShown());
  EXPECT_FALSE(g_side_list[1]->IsShown());
}

}  // namespace
