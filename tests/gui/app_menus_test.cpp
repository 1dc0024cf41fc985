// The menu bar in the real program: the bar as built from the item tables in
// the full and the simple interface, the titles and the enable functions
// (also called from another thread), and real use: a menu opened by a click
// on its title, items chosen by keys and by their accelerators, the help
// texts in the status bar and the pictures of the VOREL menu on the screen.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "gui/main/bmp_but.h"
#include "gui/main/commands.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

std::string utf8(const wxString& s) { return s.utf8_string(); }

// Runs the calls queued for the GUI thread.
bool handed_over() {
  return pump_until([] { return gui_handover().queued() == 0; });
}

// The program with the engine past its start, its frame on the screen.
using guitest::Started;

MenuItemKind kind_of(const wxMenuItem* item) {
  if (item->IsSeparator()) return ITEM_SEPARATOR;
  if (item->IsSubMenu()) return ITEM_SUBMENU;
  if (item->GetKind() == wxITEM_CHECK) return ITEM_CHECK;
  if (item->GetKind() == wxITEM_RADIO) return ITEM_RADIO;
  return ITEM_NORMAL;
}

// Compares a built menu with table k row by row (its sub-menus with their
// tables); counts the items.
int expect_menu_from_table(const wxMenu* menu, int k, bool full) {
  const MenuTable& table = g_menu_tables[k];
  std::vector<const MenuRow*> rows;
  for (size_t i = 0; i < table.count; i++)
    if (full || table.rows[i].level == ALWAYS) rows.push_back(&table.rows[i]);
  const wxMenuItemList& items = menu->GetMenuItems();
  EXPECT_EQ(items.size(), rows.size()) << "menu " << k;
  int n = 0;
  size_t i = 0;
  for (const wxMenuItem* item : items) {
    if (i >= rows.size()) break;
    const MenuRow& row = *rows[i++];
    SCOPED_TRACE(::testing::Message() << "menu " << k << " row " << i << " " << (row.label ? row.label : "-"));
    n++;
    EXPECT_EQ(kind_of(item), row.kind);
    if (row.kind == ITEM_SEPARATOR) continue;
    EXPECT_EQ(item->GetId(), row.id);
    EXPECT_EQ(utf8(item->GetItemLabel()), row.label);
    EXPECT_EQ(utf8(item->GetHelp()), row.help != nullptr ? row.help : "");
    if (row.kind == ITEM_SUBMENU && item->GetSubMenu() != nullptr)
      n += expect_menu_from_table(item->GetSubMenu(), row.submenu, full);
  }
  return n;
}

// Every item of a menu and its sub-menus.
void all_items(const wxMenu* menu, std::vector<const wxMenuItem*>& out) {
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    out.push_back(item);
    if (item->GetSubMenu() != nullptr) all_items(item->GetSubMenu(), out);
  }
}

std::vector<const wxMenuItem*> bar_items() {
  std::vector<const wxMenuItem*> out;
  for (size_t p = 0; p < g_menu_bar->GetMenuCount(); p++) all_items(g_menu_bar->GetMenu(p), out);
  return out;
}

std::vector<std::string> titles() {
  std::vector<std::string> t;
  for (size_t p = 0; p < g_menu_bar->GetMenuCount(); p++) t.push_back(utf8(g_menu_bar->GetMenuLabelText(p)));
  return t;
}

bool enabled(int id) { return g_menu_bar->FindItem(id) != nullptr && g_menu_bar->FindItem(id)->IsEnabled(); }

// The command items of the tables, by id, independent of the tables' code.
const std::set<int> kCommandIds = {
    3,   4,   5,   6,   7,   9,   11,  17,  23,  24,  25,  28,  29,  30,  32,  33,  34,  39,  40,  45,  46,  52,
    53,  54,  55,  56,  59,  60,  61,  62,  68,  71,  78,  79,  80,  81,  82,  84,  85,  87,  88,  89,  90,  93,
    94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
    116, 117, 125, 126, 127, 130, 132, 133, 134, 135, 136, 139, 142, 144, 145, 146, 147, 148, 149, 150, 151, 152,
    153, 154, 155, 157, 158, 159, 160, 161, 162, 163, 164, 165, 167, 168, 169, 170, 171, 180, 181, 182, 183, 184,
    186, 187, 188, 191, 192, 193, 196, 197, 199, 200, 201, 204, 206, 210, 211, 212, 214, 216, 217, 218, 219, 220,
    222, 223, 224, 225, 226, 227, 233, 234, 235, 236, 237, 238, 239, 241, 242, 5006, ID_COMPACT_LAYOUT};
// What the full interface adds.
const std::set<int> kFullOnlyIds = {186, 187, 225, 226, 227, 95, 94, 93, 212, 216, 192, 193, 102, 103, 104, 105, 106};

// The accelerators: id, modifiers, key.
struct Accel {
  int id, flags, key;
};
const Accel kAccels[] = {
    {188, wxACCEL_CTRL, 'O'},  {222, wxACCEL_ALT, 'D'},  {223, wxACCEL_CTRL, 'S'},
    {218, wxACCEL_CTRL, 'A'},  {225, wxACCEL_CTRL, 'U'}, {226, wxACCEL_CTRL, 'G'},
    {5006, wxACCEL_ALT, 'X'},  {148, wxACCEL_CTRL, 'V'}, {159, wxACCEL_CTRL, 'C'},
    {85, wxACCEL_NORMAL, WXK_F12}, {23, wxACCEL_NORMAL, WXK_F4}, {234, wxACCEL_CTRL, 'Q'},
    {238, wxACCEL_CTRL, 'M'},  {241, wxACCEL_CTRL, 'Z'}, {242, wxACCEL_SHIFT | wxACCEL_CTRL, 'Z'},
};

// ---- The bar from its tables ---------------------------------------------------------------

TEST(MenuBar, TheBarFromTheItemTablesInTheFullAndTheSimpleInterface) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_NE(g_menu_bar, nullptr);
  EXPECT_EQ(g_main_frame->GetMenuBar(), g_menu_bar);

  // The full interface: eleven menus, every row of the tables in order, with
  // the sub-menus where their entries stand.
  ASSERT_EQ(g_menu_bar->GetMenuCount(), 11u);
  int items = 0;
  for (int k = 0; k < TOP_MENUS; k++) items += expect_menu_from_table(g_menu_bar->GetMenu(k), k, true);
  // 205 rows of the tables, and the separator and "Compact Layout" added to
  // "Grid Size".
  EXPECT_EQ(items, 207);
  {
    // The menus as long as the tables have them: rows per menu, separators
    // included.
    const int rows[ALL_MENUS] = {23, 7, 5, 12, 17, 15, 7, 14, 15, 10, 10, 11, 4, 2, 11, 6, 5, 3, 12, 6, 5, 7};
    for (int k = 0; k < ALL_MENUS; k++) EXPECT_EQ(g_menu_tables[k].count, static_cast<size_t>(rows[k])) << k;
  }

  const std::vector<const wxMenuItem*> all = bar_items();
  std::set<int> ids;
  std::map<int, const wxMenuItem*> by_id;
  int submenus = 0;
  for (const wxMenuItem* item : all) {
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) {
      submenus++;
      continue;
    }
    EXPECT_TRUE(ids.insert(item->GetId()).second) << "id twice: " << item->GetId();
    by_id[item->GetId()] = item;
  }
  EXPECT_EQ(submenus, 11);
  EXPECT_EQ(ids, kCommandIds);

  // Sub-menu entries: 577, "Internal Settings" 12; help "." in the Puzzle
  // and Copy/Paste menus.
  for (int top : {MENU_PUZZLE, MENU_COPY_PASTE, MENU_ASSUME, MENU_LOGIC_TOOLS, MENU_SETTINGS, MENU_STYLE}) {
    std::vector<const wxMenuItem*> entries;
    for (const wxMenuItem* item : g_menu_bar->GetMenu(top)->GetMenuItems())
      if (item->IsSubMenu()) entries.push_back(item);
    for (const wxMenuItem* e : entries) {
      SCOPED_TRACE(utf8(e->GetItemLabel()));
      EXPECT_EQ(e->GetId(), top == MENU_LOGIC_TOOLS ? 12 : 577);
      if (top == MENU_PUZZLE || top == MENU_COPY_PASTE) {
        EXPECT_EQ(utf8(e->GetHelp()), ".");
      }
    }
  }
  // "Image Background Color" sits inside "Save Images".
  {
    const wxMenuItem* save_images = g_menu_bar->GetMenu(MENU_PUZZLE)->FindItemByPosition(0);
    ASSERT_TRUE(save_images->IsSubMenu());
    EXPECT_NE(save_images->GetSubMenu()->FindItem(160), nullptr);
  }

  // The system's texts as they stand, typos, blanks and tabs included.
  {
    struct Text {
      int id;
      const char* label;
      const char* help;
    } texts[] = {
        {187, "Retrieve Logic Diagram", "Retrieve the current  truth/link interconnect diagram from file, if present."},
        {149, "Truth/Link Solution",
         "Paste an ASCII truth/link set list, using uddpercase RCNB for truths and lowercase rcnb for links."},
        {148, "Paste Grid + Puzzle \tCtrl-V",
         "Paste a puzzle or a pencilmark grid from the clipboard, overwrites current puzzle."},
        {60, "[T] Draw Logic as Truths, ",
         "Manually place and edit both truths and links. The results are automatically analyzed."},
        {61, "[A] Draw Logic as Truths, Auto",
         "Enter logic as truths.  Linking is done automatically. If eliminations are found, un-needed links are "
         "removed.."},
        {34, "*Find Base/Cover Sets ", "Try to find a new set of base and cover sets."},
        {139, "Hide Diagram Eliminations", "Do not include eliminations in the truth/tink interconnect diagrams."},
        {125, "Default (nice) Styles", "Clear all of the aobe settings, no effect on logic."},
        {46, "Freeze 3D on entry", "Show some extra graphical outputs during searches, i.e.,."},
        {191, "Run the Visualizer", "Show graphical solution steps for some long analysis, puzzle generation etc. "},
        {56, "Add Candidates, Exit (Shift_Enter)",
         "Fill the work in the Candidate Editor with extra candidates, save, and exit"},
        {242, "Redo Last Change \tShift-Ctrl-Z", "Redo the last elimination or assignment."},
        {5006, "Exit\tAlt-X", "Exit the program."},
    };
    for (const Text& t : texts) {
      SCOPED_TRACE(t.id);
      ASSERT_TRUE(by_id.count(t.id));
      EXPECT_EQ(utf8(by_id[t.id]->GetItemLabel()), t.label);
      EXPECT_EQ(utf8(by_id[t.id]->GetHelp()), t.help);
    }
    // Our own help texts where the items have none.
    for (int id : {78, 79, 80, 81, static_cast<int>(ID_COMPACT_LAYOUT)}) EXPECT_FALSE(by_id[id]->GetHelp().empty()) << id;
    const wxMenuItem* preferences = g_menu_bar->GetMenu(MENU_SETTINGS)->FindItemByPosition(2);
    EXPECT_EQ(utf8(preferences->GetItemLabelText()), "Preferences");
    EXPECT_FALSE(preferences->GetHelp().empty());
    EXPECT_EQ(kind_of(by_id[ID_COMPACT_LAYOUT]), ITEM_CHECK);
  }

  // The accelerators as the library reads them, and no others.
  {
    std::set<int> with_accel;
    for (const Accel& a : kAccels) {
      SCOPED_TRACE(a.id);
      std::unique_ptr<wxAcceleratorEntry> accel(by_id[a.id]->GetAccel());
      ASSERT_NE(accel, nullptr);
      EXPECT_EQ(accel->GetFlags(), a.flags);
      EXPECT_EQ(accel->GetKeyCode(), a.key);
      with_accel.insert(a.id);
    }
    for (const auto& [id, item] : by_id) {
      if (with_accel.count(id)) continue;
      std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
      EXPECT_EQ(accel, nullptr) << id;
    }
  }

  // The first states, as the engine's menu sync after the first load leaves
  // them: the 3D items from the style word, no assumption to remove.
  EXPECT_EQ(g_menu_bar->IsChecked(132), (g_style_flags & STYLE_VALUES) != 0);
  EXPECT_EQ(g_menu_bar->IsChecked(133), (g_style_flags & STYLE_CUBES) != 0);
  EXPECT_TRUE(g_menu_bar->IsChecked((g_style_flags & STYLE_LARGER)    ? 144
                                    : (g_style_flags & STYLE_SMALLER) ? 146
                                                                      : 145));
  EXPECT_FALSE(enabled(180));
  EXPECT_FALSE(enabled(170));
  EXPECT_TRUE(enabled(169));

  // The radio groups: checking one item unchecks the rest of its group only.
  {
    const std::vector<std::vector<int>> groups = {{59, 61, 60},
                                                  {102, 103, 104, 105, 106},
                                                  {107, 108, 109, 110, 111, 112, 113, 114, 115},
                                                  {78, 79, 80, 81},
                                                  {144, 145, 146},
                                                  {160, 161, 162, 163}};
    for (const auto& group : groups)
      for (int id : group) EXPECT_EQ(kind_of(by_id[id]), ITEM_RADIO) << id;
    for (size_t g = 0; g < groups.size(); g++) {
      for (int chosen : groups[g]) {
        SCOPED_TRACE(chosen);
        // The first items of the other groups are checked first.
        for (size_t h = 0; h < groups.size(); h++)
          if (h != g) g_menu_bar->Check(groups[h][0], true);
        g_menu_bar->Check(chosen, true);
        for (int id : groups[g]) EXPECT_EQ(g_menu_bar->IsChecked(id), id == chosen) << id;
        for (size_t h = 0; h < groups.size(); h++) {
          if (h != g) {
            EXPECT_TRUE(g_menu_bar->IsChecked(groups[h][0]));
          }
        }
      }
    }
  }

  // The VOREL menu's first three items, with their pictures; the help text is
  // "hello".
  {
    const struct {
      int id, bitmap;
    } pictures[] = {{68, 59}, {71, 68}, {165, 58}};
    for (const auto& p : pictures) {
      SCOPED_TRACE(p.id);
      const wxMenuItem* item = by_id[p.id];
      EXPECT_EQ(utf8(item->GetHelp()), "hello");
      EXPECT_TRUE(item->GetBitmap().IsOk());
      EXPECT_EQ(item->GetBitmap().GetSize(), wxSize(16, 16));
      GtkWidget* w = item->GetMenuItem();
      ASSERT_TRUE(GTK_IS_IMAGE_MENU_ITEM(w));
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      EXPECT_TRUE(gtk_image_menu_item_get_always_show_image(GTK_IMAGE_MENU_ITEM(w)));
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    // Only these three: the Exit item keeps GTK's own look.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* exit = by_id[5006]->GetMenuItem();
    EXPECT_FALSE(GTK_IS_IMAGE_MENU_ITEM(exit) && gtk_image_menu_item_get_always_show_image(GTK_IMAGE_MENU_ITEM(exit)));
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  // The simple interface: ten menus, no Assume menu, none of the full items,
  // and no separator left standing at an end or beside another.
  g_interface_level = 0;
  build_menu_bar(1);
  ASSERT_NE(g_menu_bar, nullptr);
  EXPECT_EQ(g_main_frame->GetMenuBar(), g_menu_bar);
  ASSERT_EQ(g_menu_bar->GetMenuCount(), 10u);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Puzzle", "Copy/Paste", "Edit", "LogicView", "LogicTools", "VOREL",
                                                "Execute", "Settings", "Style", "Help"}));
  for (int k = 0; k < TOP_MENUS; k++) {
    if (k == MENU_ASSUME) continue;
    expect_menu_from_table(g_menu_bar->GetMenu(k < MENU_ASSUME ? k : k - 1), k, false);
  }
  for (int id : kFullOnlyIds) EXPECT_EQ(g_menu_bar->FindItem(id), nullptr) << id;
  for (int id : {182, 183, 184, 181, 180}) EXPECT_EQ(g_menu_bar->FindItem(id), nullptr) << id;
  for (size_t p = 0; p < g_menu_bar->GetMenuCount(); p++) {
    std::vector<const wxMenuItem*> items;
    for (const wxMenuItem* item : g_menu_bar->GetMenu(p)->GetMenuItems()) items.push_back(item);
    for (size_t i = 0; i < items.size(); i++) {
      if (!items[i]->IsSeparator()) continue;
      EXPECT_TRUE(i > 0 && i + 1 < items.size() && !items[i + 1]->IsSeparator()) << "menu " << p << " item " << i;
    }
  }
  // Enabling the Assume items, which are not on the bar, does nothing.
  enable_remove_assumptions(1);
  enable_menu_item(182, false);
  check_menu_item(212, true);
  // Short titles with ten menus skip the Assume row.
  set_menu_titles(1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"Puzzle", "Copy", "Edit", "View", "Tools", "VOREL", "Exec", "Set",
                                                "Style", "Help"}));

  // And the full interface again.
  g_interface_level = 2;
  build_menu_bar(1);
  EXPECT_EQ(g_menu_bar->GetMenuCount(), 11u);
  EXPECT_EQ(bar_items().size(), all.size());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Puzzle", "Copy/Paste", "Edit", "Assume", "LogicView", "LogicTools",
                                                "VOREL", "Execute", "Settings", "Style", "Help"}));
}

// ---- Titles and enables ----------------------------------------------------------------------------

TEST(MenuBar, TitlesAndTheEnableFunctionsAlsoFromAnotherThread) {
  Started run;
  ASSERT_TRUE(run.start());
  const std::vector<std::string> long_titles = {"Puzzle", "Copy/Paste", "Edit",     "Assume", "LogicView", "LogicTools",
                                                "VOREL",  "Execute",    "Settings", "Style",  "Help"};
  const std::vector<std::string> short_titles = {"Puzzle", "Copy", "Edit", "Assume", "View", "Tools",
                                                 "VOREL",  "Exec", "Set",  "Style",  "Help"};
  EXPECT_EQ(titles(), long_titles);
  set_menu_titles(1);
  EXPECT_EQ(titles(), short_titles);
  set_menu_titles(0);
  EXPECT_EQ(titles(), long_titles);

  // The layout's relayout: short titles and the "Compact Layout" check in the
  // compact layout, with the region items off; back in the full layout 169 is
  // on again and 170 follows the last region (none yet).
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    const uint16_t settings = g_defs.settings;
    g_defs.settings = settings | PREF_COMPACT;
    relayout_main_window(0);
    EXPECT_EQ(titles(), short_titles);
    EXPECT_TRUE(g_menu_bar->IsChecked(ID_COMPACT_LAYOUT));
    EXPECT_FALSE(enabled(169));
    EXPECT_FALSE(enabled(170));
    g_defs.settings = settings & ~PREF_COMPACT;
    relayout_main_window(0);
    EXPECT_EQ(titles(), long_titles);
    EXPECT_FALSE(g_menu_bar->IsChecked(ID_COMPACT_LAYOUT));
    EXPECT_TRUE(enabled(169));
    EXPECT_FALSE(enabled(170));
    // The item itself switches the layout.
    wxCommandEvent item(wxEVT_MENU, ID_COMPACT_LAYOUT);
    g_main_frame->GetEventHandler()->ProcessEvent(item);
    EXPECT_EQ(g_defs.settings & PREF_COMPACT, PREF_COMPACT);
    EXPECT_EQ(titles(), short_titles);
    g_main_frame->GetEventHandler()->ProcessEvent(item);
    EXPECT_EQ(titles(), long_titles);
    g_defs.settings = settings;
  }

  // Top menus: the candidate editor's mask leaves Edit and Help; bit 11 names
  // no menu.
  auto top_enabled = [] {
    std::vector<bool> on;
    for (size_t p = 0; p < g_menu_bar->GetMenuCount(); p++) on.push_back(g_menu_bar->IsEnabledTop(p));
    return on;
  };
  enable_top_menus(4095, 3076);
  EXPECT_EQ(top_enabled(), (std::vector<bool>{false, false, true, false, false, false, false, false, false, false, true}));
  enable_top_menus(1 << 5, 0xffff);
  EXPECT_TRUE(g_menu_bar->IsEnabledTop(5));
  EXPECT_FALSE(g_menu_bar->IsEnabledTop(4));
  enable_top_menus(4095, 4095);
  EXPECT_EQ(top_enabled(), std::vector<bool>(11, true));

  // Single items: an id nothing carries and a check of a normal item are
  // ignored (the harness fails on the library's assertions).
  enable_menu_item(9999, false);
  check_menu_item(9999, true);
  check_menu_item(62, true);
  EXPECT_FALSE(menu_item_checked(62));
  EXPECT_FALSE(menu_item_checked(9999));
  check_menu_item(97, true);
  EXPECT_TRUE(menu_item_checked(97));
  check_menu_item(97, false);
  EXPECT_FALSE(menu_item_checked(97));

  enable_remove_assumptions(1);
  EXPECT_TRUE(enabled(180));
  enable_remove_assumptions(2);
  EXPECT_FALSE(enabled(180));
  enable_remove_assumptions(1);
  enable_remove_assumptions(0);
  EXPECT_FALSE(enabled(180));

  enable_save_menu(0);
  for (int id : {222, 217, 220, 219, 218}) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(188));
  EXPECT_TRUE(enabled(223));
  enable_save_menu(1);
  for (int id : {222, 217, 220, 219, 218}) EXPECT_TRUE(enabled(id)) << id;
  enable_resave_menu(0);
  for (int id : {223, 224, 225}) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_TRUE(enabled(218));
  enable_resave_menu(1);
  for (int id : {223, 224, 225}) EXPECT_TRUE(enabled(id)) << id;
  enable_menu_pair(3, 0);  // no item carries its ids

  // The edit-mode items go with their toolbar buttons.
  auto button = [](int id) {
    for (BmpBut* b : g_toolbar_buttons)
      if (b->GetId() == id) return b;
    return static_cast<BmpBut*>(nullptr);
  };
  const bool apply_enabled = button(66)->IsEnabled();
  enable_edit_mode_menu(0);
  for (int id : {59, 60, 61}) EXPECT_FALSE(enabled(id)) << id;
  for (int id : {63, 64, 65}) EXPECT_FALSE(button(id)->IsEnabled()) << id;
  EXPECT_EQ(button(66)->IsEnabled(), apply_enabled);
  enable_edit_mode_menu(1);
  for (int id : {59, 60, 61}) EXPECT_TRUE(enabled(id)) << id;
  for (int id : {63, 64, 65}) EXPECT_TRUE(button(id)->IsEnabled()) << id;

  // The engine's calls from its own thread wait for the GUI thread; the
  // candidate editor's halves of the Edit menu.
  auto park = guitest::park_for_test();
  ASSERT_TRUE(park);
  std::thread([] {
    enable_top_menus(4095, 3076);
    enable_cand_edit_menu(1);
    enable_cover_group_menu(1);
  }).join();
  EXPECT_TRUE(g_menu_bar->IsEnabledTop(0));
  EXPECT_TRUE(enabled(52));
  ASSERT_TRUE(handed_over());
  EXPECT_FALSE(g_menu_bar->IsEnabledTop(0));
  EXPECT_TRUE(g_menu_bar->IsEnabledTop(2));
  for (int id : {52, 53}) EXPECT_FALSE(enabled(id)) << id;
  for (int id : {54, 55, 56}) EXPECT_TRUE(enabled(id)) << id;
  for (int id : {28, 29, 30}) EXPECT_TRUE(enabled(id)) << id;
  enable_cand_edit_menu(0);
  for (int id : {52, 53}) EXPECT_TRUE(enabled(id)) << id;
  for (int id : {54, 55, 56}) EXPECT_FALSE(enabled(id)) << id;
  enable_top_menus(4095, 4095);

  // end_cover_group_edit: outside the cover-group mode nothing changes.
  const uint32_t mode = g_logic_mode;
  const int request = g_request;
  enable_menu_item(59, false);
  g_logic_mode = (mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_TRUTHS | MODE_AUTO;
  g_request = 0;
  std::thread([] { end_cover_group_edit(REQ_EDIT_GROUP); }).join();
  ASSERT_TRUE(handed_over());
  EXPECT_EQ(g_request, 0);
  EXPECT_EQ(g_logic_mode & MODE_AUTO, static_cast<uint32_t>(MODE_AUTO));
  EXPECT_FALSE(enabled(59));
  EXPECT_TRUE(enabled(28));
  // In it: the request and the mode at once on the calling thread, the menus
  // once the GUI thread runs.
  g_logic_mode = (mode & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_COVER_GROUPS | MODE_AUTO;
  enable_menu_item(62, false);
  std::thread([] {
    end_cover_group_edit(REQ_EDIT_ALL_GROUPS);
    EXPECT_EQ(g_request, REQ_EDIT_ALL_GROUPS);
    EXPECT_EQ(g_logic_mode & MODE_AUTO, 0u);
  }).join();
  EXPECT_FALSE(enabled(59));
  ASSERT_TRUE(handed_over());
  for (int id : {59, 60, 61, 62}) EXPECT_TRUE(enabled(id)) << id;
  for (int id : {28, 29, 30}) EXPECT_FALSE(enabled(id)) << id;
  EXPECT_EQ(g_logic_mode & MODE_COVER_GROUPS, static_cast<uint32_t>(MODE_COVER_GROUPS));
  g_logic_mode = mode;
  g_request = request;
}

// ---- Real use --------------------------------------------------------------------------------------

// Menu commands, recorded in front of the frame and stopped there: no command
// runs (Alt-X would end the program).
struct MenuRecorder : wxEvtHandler {
  std::vector<int> ids;
  MenuRecorder() {
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ids.push_back(e.GetId()); });
    g_main_frame->PushEventHandler(this);
  }
  ~MenuRecorder() override {
    if (g_main_frame != nullptr && g_main_frame->GetEventHandler() == this) g_main_frame->PopEventHandler(false);
  }
};

// The open menu's window on the screen.
bool menu_on_screen(const wxMenu* menu, xtest::Rect& r) {
  GtkWidget* top = gtk_widget_get_toplevel(menu->m_menu);
  if (top == nullptr || !gtk_widget_get_mapped(top)) return false;
  GdkWindow* window = gtk_widget_get_window(top);
  if (window == nullptr) return false;
  gdk_window_get_origin(window, &r.x, &r.y);
  r.width = gdk_window_get_width(window);
  r.height = gdk_window_get_height(window);
  return r.width > 1 && r.height > 1;
}

// Opens the top menu by a click on its title; returns once the menu is on
// the screen and laid out, so that keys go to it.
void click_title(int pos) {
  wxMenu* menu = g_menu_bar->GetMenu(pos);
  const xtest::Rect r = guitest::gtk_screen_rect(menu->m_owner);
  wxUIActionSimulator sim;
  sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
  guitest::sync_input();
  sim.MouseClick();
  EXPECT_TRUE(pump_until([menu] { return g_menu_open == 1 && guitest::menu_laid_out(menu->m_menu); }));
}

void press(int key, int modifiers = wxMOD_NONE) {
  wxUIActionSimulator sim;
  sim.Char(key, modifiers);
  guitest::sync_input();
}

// Whether the picture stands whole somewhere in the capture.
bool picture_in(const xtest::Capture& c, const wxBitmap& bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  const int w = image.GetWidth(), h = image.GetHeight();
  const unsigned char* p = image.GetData();
  for (int y0 = 0; y0 + h <= c.height; y0++)
    for (int x0 = 0; x0 + w <= c.width; x0++) {
      bool all = true;
      for (int y = 0; y < h && all; y++)
        for (int x = 0; x < w && all; x++) {
          const uint8_t* s = &c.rgb[(static_cast<size_t>(y0 + y) * c.width + x0 + x) * 3];
          const unsigned char* q = p + (static_cast<size_t>(y) * w + x) * 3;
          all = std::abs(s[0] - q[0]) <= 2 && std::abs(s[1] - q[1]) <= 2 && std::abs(s[2] - q[2]) <= 2;
        }
      if (all) return true;
    }
  return false;
}

std::vector<std::string> status_fields() {
  std::vector<std::string> f;
  for (int i = 0; i < g_status_bar->GetFieldsCount(); i++) f.push_back(utf8(g_status_bar->GetStatusText(i)));
  return f;
}

TEST(MenuBar, MenusOpenedByClicksItemsChosenByKeysAndAccelerators) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(pump_until([] { return g_main_panel->views_shown() > 0; }));
  MenuRecorder recorder;
  auto menu_open = [] { return g_menu_open == 1; };

  // The Help menu opened by a click on its title; the keys walk it, the
  // status bar shows each highlighted item's help in its one field.
  click_title(MENU_HELP);
  ASSERT_TRUE(pump_until(menu_open));
  press(WXK_DOWN);
  EXPECT_TRUE(pump_until([] {
    return g_status_bar->GetFieldsCount() == 1 &&
           g_status_bar->GetStatusText(0) == "Context help for the toolbar items.";
  })) << status_fields()[0];
  press(WXK_DOWN);  // past the separator
  EXPECT_TRUE(pump_until([] {
    return g_status_bar->GetStatusText(0) == "HTML pages giving an overview of where to start with Vorel.";
  })) << status_fields()[0];
  press(WXK_RETURN);
  ASSERT_TRUE(pump_until([&] { return !recorder.ids.empty(); }));
  EXPECT_EQ(recorder.ids, std::vector<int>{5});
  // The menu closed, the engine's texts are back in the layout's fields.
  EXPECT_TRUE(pump_until([] { return g_menu_open == 0 && g_status_bar->GetFieldsCount() == 3; }));
  {
    const StatusTexts s = latest_status_texts();
    for (int i = 0; i < 3; i++) EXPECT_EQ(g_status_bar->GetStatusText(i), s.text[i]) << i;
  }

  // A sub-menu by keys: Settings, Grid Size, the compact layout item.
  recorder.ids.clear();
  click_title(MENU_SETTINGS);
  ASSERT_TRUE(pump_until(menu_open));
  auto status_is = [](const char* help) {
    return pump_until([help] { return g_status_bar->GetStatusText(0) == wxString::FromUTF8(help); });
  };
  press(WXK_DOWN);
  ASSERT_TRUE(status_is("Settings that control the puzzle maker."));
  press(WXK_DOWN);
  ASSERT_TRUE(status_is("Set the size of the screen grid and image output in pixels."));
  press(WXK_RIGHT);
  ASSERT_TRUE(status_is(g_menu_tables[SUB_GRID_SIZE].rows[0].help));
  for (int i = 1; i <= 3; i++) {
    press(WXK_DOWN);
    ASSERT_TRUE(status_is(g_menu_tables[SUB_GRID_SIZE].rows[i].help)) << i;
  }
  press(WXK_DOWN);  // past the separator
  ASSERT_TRUE(status_is(g_menu_tables[SUB_GRID_SIZE].rows[5].help));
  press(WXK_RETURN);
  ASSERT_TRUE(pump_until([&] { return !recorder.ids.empty(); }));
  EXPECT_EQ(recorder.ids, std::vector<int>{ID_COMPACT_LAYOUT});
  ASSERT_TRUE(pump_until([] { return g_menu_open == 0; }));

  // Every accelerator reaches its item, with the pointer over the panel
  // (the items that the engine's state disables enabled first).
  for (const Accel& a : kAccels) enable_menu_item(a.id, true);
  {
    wxUIActionSimulator sim;
    const wxRect panel = g_main_panel->GetScreenRect();
    sim.MouseMove(panel.x + panel.width / 2, panel.y + panel.height - 20);
    guitest::sync_input();
    for (const Accel& a : kAccels) {
      SCOPED_TRACE(a.id);
      recorder.ids.clear();
      int modifiers = 0;
      if (a.flags & wxACCEL_CTRL) modifiers |= wxMOD_CONTROL;
      if (a.flags & wxACCEL_ALT) modifiers |= wxMOD_ALT;
      if (a.flags & wxACCEL_SHIFT) modifiers |= wxMOD_SHIFT;
      sim.Char(a.key, modifiers);
      EXPECT_TRUE(pump_until([&] { return !recorder.ids.empty(); }));
      EXPECT_EQ(recorder.ids, std::vector<int>{a.id});
    }
    // Not while the item or its top menu is disabled, as a click could not
    // reach it either.
    recorder.ids.clear();
    guitest::InputArrivals keys;
    enable_menu_item(188, false);
    sim.Char('O', wxMOD_CONTROL);
    enable_top_menus(4095, 3076);  // the candidate editor's mask: Execute off
    sim.Char('Z', wxMOD_CONTROL);
    sim.Char(WXK_F12);
    sim.Char('Q', wxMOD_CONTROL);
    // Every key and modifier has come up again: seven releases.
    EXPECT_TRUE(pump_until([&] { return keys.key_ups >= 7; })) << keys.key_ups;
    EXPECT_TRUE(recorder.ids.empty()) << recorder.ids.size();
    enable_top_menus(4095, 4095);
    enable_menu_item(188, true);
    sim.Char('O', wxMOD_CONTROL);
    EXPECT_TRUE(pump_until([&] { return recorder.ids == std::vector<int>{188}; }));
  }

  // The VOREL menu on the screen: the three pictures beside their labels.
  click_title(MENU_VOREL);
  ASSERT_TRUE(pump_until(menu_open));
  xtest::Rect r;
  xtest::Capture shot;
  const wxMenu* vorel = g_menu_bar->GetMenu(MENU_VOREL);
  EXPECT_TRUE(pump_until(
      [&] {
        if (!menu_on_screen(vorel, r)) return false;
        shot = guitest::capture(r);
        return !shot.rgb.empty() && picture_in(shot, g_bitmaps[59]) && picture_in(shot, g_bitmaps[68]) &&
               picture_in(shot, g_bitmaps[58]);
      }))
      << "saved " << guitest::save_capture(shot, "vorel-menu");
  // Each on its own colour (with its label in bold).
  for (int rgb : {0xffcccc, 0xccffcc, 0xccccff}) {
    EXPECT_GT(guitest::count_near(shot, rgb, 2), r.width * 12) << std::hex << rgb;
  }
  press(WXK_ESCAPE);
  EXPECT_TRUE(pump_until([] { return g_menu_open == 0; }));
  EXPECT_TRUE(std::find(recorder.ids.begin(), recorder.ids.end(), 68) == recorder.ids.end());
}

// The cube, read with the engine parked; empty when the park was refused.
std::vector<uint8_t> cube_now() {
  auto park = guitest::park_for_test();
  return park ? std::vector<uint8_t>(g_cube, g_cube + NCANDS) : std::vector<uint8_t>();
}

// The item the open GTK menu has selected, or null.
GtkWidget* selected_in(const wxMenu* menu) {
  return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(menu->m_menu));
}

// F10, the key that opens the menu bar in every GTK window, typed over the
// main window: the first menu opens, the arrows walk the bar and a menu, and
// Enter runs an item that has no key of its own (Transpose Grid, the last
// of Execute), which transposes the grid.
TEST(MenuBar, F10OpensTheFirstMenuAndTheArrowsAndEnterRunAnItemWithoutAKey) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(pump_until([] { return g_main_panel->views_shown() > 0; }));
  ASSERT_TRUE(guitest::wait_engine_idle());
  const std::vector<uint8_t> before = cube_now();
  ASSERT_FALSE(before.empty());
  guitest::CommandArrivals arrivals;
  wxMenu* execute = g_menu_bar->GetMenu(MENU_EXECUTE);
  wxMenuItem* transpose = execute->FindItem(ID_TRANSPOSE);
  ASSERT_NE(transpose, nullptr);
  ASSERT_TRUE(transpose->GetItemLabel().Find('\t') == wxNOT_FOUND) << "Transpose has a key of its own";

  // The pointer over the panel, away from the bar and the menus it opens:
  // the keys alone choose.
  wxUIActionSimulator sim;
  const wxRect panel = g_main_panel->GetScreenRect();
  sim.MouseMove(panel.x + panel.width / 2, panel.y + panel.height - 20);
  guitest::sync_input();
  ASSERT_TRUE(pump_until([] { return guitest::has_keyboard(g_main_frame); }));
  press(WXK_F10);
  ASSERT_TRUE(pump_until([] { return g_menu_open == 1 && guitest::menu_laid_out(g_menu_bar->GetMenu(0)->m_menu); }));
  for (int pos = 1; pos <= MENU_EXECUTE; pos++) {
    SCOPED_TRACE(pos);
    press(WXK_RIGHT);
    ASSERT_TRUE(pump_until([pos] { return guitest::menu_laid_out(g_menu_bar->GetMenu(pos)->m_menu); }));
  }
  // Up from the top of the menu comes round to its last item.
  for (int i = 0; i < 30 && selected_in(execute) != transpose->GetMenuItem(); i++) {
    GtkWidget* was = selected_in(execute);
    press(WXK_UP);
    pump_until([&] { return selected_in(execute) != was; });
  }
  ASSERT_EQ(selected_in(execute), transpose->GetMenuItem());
  press(WXK_RETURN);
  ASSERT_TRUE(pump_until([&] { return arrivals.count == 1 && g_menu_open == 0; }));
  // The grid transposed: each candidate at its mirrored cell.
  EXPECT_TRUE(pump_until([&] {
    if (!guitest::wait_engine_idle()) return false;
    const std::vector<uint8_t> after = cube_now();
    if (after.empty()) return false;
    for (int r = 0; r < 9; r++)
      for (int c = 0; c < 9; c++)
        for (int d = 0; d < 9; d++)
          if ((after[cand_index(r, c, d)] & CUBE_STATE_MASK) != (before[cand_index(c, r, d)] & CUBE_STATE_MASK))
            return false;
    return true;
  }));
}

}  // namespace
