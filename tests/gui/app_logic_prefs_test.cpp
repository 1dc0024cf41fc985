// The logic preference editor in the real program: opened from the
// step-solver window's menu item, its four trees built from the preference
// arrays, states cycled by right clicks, items moved by dragging, Save and
// Restore between the arrays, and the logic-settings file written at exit.
//
// A bare X server does not deliver GTK's right clicks and drags on the
// generic tree reliably, so the tests send the tree's own events (right
// click, begin drag, end drag) to the tree's handler, with the selection set
// first as a click would set it.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "gui/main/handover.h"
#include "gui/main/sim_frame.h"
#include "gui/tools/core/solver_settings.h"
#include "gui/tools/logic_pref_editor.h"
#include "gui/tools/logic_pref_tree.h"
#include "gui/tools/solver_window.h"
#include "tests/gui/app_harness.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

// The program with the engine idle and the step-solver window open.
struct Started : guitest::Started {
  bool open_solver() {
    {
      // The opener parks the engine; a busy machine's start-up evaluation
      // could refuse it, so the test holds the engine while it opens.
      auto park = guitest::park_for_test();
      if (!park) return false;
      guitest::send_menu_command(68);
    }
    return pump_until([] { return solver_window_live() && g_solver_window->IsShown(); });
  }
};

int editors() {
  int n = 0;
  for (wxWindow* w : wxTopLevelWindows)
    if (dynamic_cast<D_POP2*>(w) != nullptr && !wxTheApp->IsScheduledForDestruction(w)) n++;
  return n;
}

void menu_3341() {
  wxCommandEvent ev(wxEVT_MENU, ID_LOGIC_PREFERENCES);
  ev.SetEventObject(g_solver_window);
  g_solver_window->GetEventHandler()->ProcessEvent(ev);
}

bool open_editor() {
  menu_3341();
  return pump_until([] { return g_logic_editor_open && g_logic_editor_window != nullptr &&
                                g_logic_editor_window->IsShown() && g_logic_trees[0] != nullptr; });
}

std::vector<wxTreeItemId> kids(PTree* tree, const wxTreeItemId& item) {
  std::vector<wxTreeItemId> out;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
    out.push_back(c);
  return out;
}

void walk(PTree* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out) {
  for (const wxTreeItemId& c : kids(tree, item)) {
    out.push_back(c);
    walk(tree, c, out);
  }
}

// Every item of the tree, depth-first (the hidden root left out).
std::vector<wxTreeItemId> items(PTree* tree) {
  std::vector<wxTreeItemId> out;
  walk(tree, tree->GetRootItem(), out);
  return out;
}

wxTreeItemId by_row(PTree* tree, int row) {
  for (const wxTreeItemId& item : items(tree))
    if (tree->Row(item) == row) return item;
  return {};
}

std::vector<int> child_rows(PTree* tree, int row) {
  std::vector<int> out;
  for (const wxTreeItemId& c : kids(tree, by_row(tree, row))) out.push_back(tree->Row(c));
  return out;
}

void select_only(PTree* tree, std::initializer_list<int> rows) {
  tree->UnselectAll();
  for (int row : rows) tree->SelectItem(by_row(tree, row), true);
}

void right_click(PTree* tree) {
  wxTreeEvent ev(wxEVT_TREE_ITEM_RIGHT_CLICK, tree, tree->GetFocusedItem());
  tree->GetEventHandler()->ProcessEvent(ev);
}

// A drag of the item of row from, dropped on the item of row onto (-1: on
// empty space); whether the tree let the drag begin.
bool drag(PTree* tree, int from, int onto) {
  wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree, by_row(tree, from));
  begin.Veto();
  tree->GetEventHandler()->ProcessEvent(begin);
  if (!begin.IsAllowed()) return false;
  wxTreeEvent end(wxEVT_TREE_END_DRAG, tree, onto < 0 ? wxTreeItemId() : by_row(tree, onto));
  tree->GetEventHandler()->ProcessEvent(end);
  return true;
}

void press(wxButton* button) {
  wxMouseEvent ev(wxEVT_LEFT_DOWN);
  ev.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(ev);
}

std::vector<uint16_t> array_of(int index) {
  const uint16_t* a = logic_pref_array(index);
  return std::vector<uint16_t>(a, a + 256);
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(LogicPrefsEditor, OpensOnceWithFourFreshTreesAndLabelsForUser1) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.open_solver());
  ASSERT_TRUE(open_editor());
  D_POP2* first = g_logic_editor_window;
  // The opener runs in the command; what it queued has run too.
  menu_3341();
  guitest::sync_input();
  EXPECT_EQ(editors(), 1);
  EXPECT_EQ(g_logic_editor_window, first);
  EXPECT_EQ(first->GetTitle(), "Logic Preference Editor");
  // The designed size is the least: the window grows to its controls' texts.
  EXPECT_GE(first->GetSize().x, LOGIC_EDITOR_WIDTH);
  EXPECT_GE(first->GetSize().y, LOGIC_EDITOR_HEIGHT);

  EXPECT_EQ(first->save_button->GetLabel(), "Save Current to User 1");
  EXPECT_EQ(first->restore_button->GetLabel(), "Restore User 1 to Current");
  EXPECT_TRUE(first->save_button->IsEnabled());
  EXPECT_EQ(g_logic_user_page, 0);
  EXPECT_EQ(g_logic_pref_count, 105);
  ASSERT_NE(g_logic_tree_images, nullptr);
  EXPECT_EQ(g_logic_tree_images->GetImageCount(), LOGIC_TREE_IMAGES);
  // Every icon came from its file: no placeholder was logged.
  EXPECT_EQ(log_contents().find("Can't load bitmap bitmaps/"), std::string::npos) << log_contents();
  EXPECT_EQ(g_logic_user_book->GetPageCount(), 3u);
  EXPECT_EQ(g_logic_current_book->GetPageText(0), "Current Settings");

  for (int index = 0; index < LOGIC_TREES; index++) {
    SCOPED_TRACE(index);
    PTree* tree = g_logic_trees[index];
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetId(), 11111 + index);
    EXPECT_EQ(items(tree).size(), 105u);
    const wxTreeItemId root = tree->TopItem();
    EXPECT_EQ(kids(tree, tree->GetRootItem()).size(), 1u);
    EXPECT_EQ(tree->GetItemText(root), g_logic_tree_titles[index]);
    EXPECT_TRUE(tree->IsBold(root));
    EXPECT_TRUE(tree->IsExpanded(root));
    const std::vector<wxTreeItemId> groups = kids(tree, root);
    EXPECT_EQ(groups.size(), 18u);
    for (const wxTreeItemId& g : groups) EXPECT_FALSE(tree->IsExpanded(g));
    EXPECT_EQ(child_rows(tree, 102), (std::vector<int>{103, 104}));  // "Miscellaneous"
    EXPECT_EQ(child_rows(tree, 14), (std::vector<int>{15, 16, 20, 21, 25, 29, 33, 37}));
    EXPECT_EQ(tree->GetItemText(by_row(tree, 15)), "Purple Cows1");
    EXPECT_EQ(child_rows(tree, 16), (std::vector<int>{17, 18, 19}));
    // All in state 1: items image 1, nodes image 5.
    EXPECT_EQ(tree->GetItemImage(by_row(tree, 2)), 1);
    EXPECT_EQ(tree->GetItemImage(by_row(tree, 2), wxTreeItemIcon_Selected), 1);
    EXPECT_EQ(tree->GetItemImage(by_row(tree, 1)), 5);
    EXPECT_EQ(tree->GetItemImage(root), 5);
    EXPECT_EQ(tree->State(root), 1);
  }

  // Closing the step-solver window takes the editor with it.
  g_solver_window->Close(true);
  ASSERT_TRUE(pump_until([] { return !g_solver_window_open && editors() == 0; }));
  EXPECT_EQ(g_logic_editor_open, 0);
  EXPECT_EQ(g_logic_trees[0], nullptr);
  EXPECT_EQ(g_logic_tree_images, nullptr);
}

TEST(LogicPrefsTree, RightClicksCycleTheSelectedItemsAndStoreTheTree) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.open_solver());
  ASSERT_TRUE(open_editor());
  PTree* tree = g_logic_trees[0];
  const uint16_t* current = g_logic_pref_current;

  // A group in state 1: it and its methods become 2; the root is mixed with
  // state 2 among its ends.
  select_only(tree, {1});
  right_click(tree);
  for (int row : {1, 2, 3}) EXPECT_EQ(tree->State(by_row(tree, row)), 2) << row;
  EXPECT_EQ(tree->GetItemImage(by_row(tree, 1)), 6);
  EXPECT_EQ(tree->GetItemImage(by_row(tree, 2)), 2);
  EXPECT_EQ(tree->GetItemImage(tree->TopItem()), 8);
  EXPECT_EQ(tree->State(by_row(tree, 5)), 1);
  for (int pos : {1, 2, 3}) EXPECT_EQ(current[pos], pos * 64 + 2) << pos;
  EXPECT_EQ(current[4], 4 * 64 + 1);

  // Two selected, in states 0 and 1: both take 1, the successor of the first.
  select_only(tree, {5});
  right_click(tree);  // 1 -> 2
  right_click(tree);  // 2 -> 0
  ASSERT_EQ(tree->State(by_row(tree, 5)), 0);
  EXPECT_EQ(current[5], 5 * 64 + 0);
  select_only(tree, {5, 6});
  right_click(tree);
  EXPECT_EQ(tree->State(by_row(tree, 5)), 1);
  EXPECT_EQ(tree->State(by_row(tree, 6)), 1);

  // Nothing selected: nothing is stored (the array's stale entry stays).
  tree->UnselectAll();
  g_logic_pref_current[104] = 104 * 64 + 2;
  right_click(tree);
  EXPECT_EQ(g_logic_pref_current[104], 104 * 64 + 2);
  EXPECT_EQ(tree->State(by_row(tree, 104)), 1);

  // State 3 read from the array: image 3 on the items, 7 on their group,
  // which takes state 3 too; a right click turns it to 0.
  g_logic_pref_current[5] = 5 * 64 + 3;
  g_logic_pref_current[6] = 6 * 64 + 3;
  build_logic_tree(0, g_logic_pref_count, 0);
  EXPECT_EQ(tree->GetItemImage(by_row(tree, 5)), 3);
  EXPECT_EQ(tree->GetItemImage(by_row(tree, 4)), 7);
  EXPECT_EQ(tree->State(by_row(tree, 4)), 3);
  select_only(tree, {5});
  right_click(tree);
  EXPECT_EQ(tree->State(by_row(tree, 5)), 0);
  EXPECT_EQ(current[5], 5 * 64 + 0);
  EXPECT_EQ(tree->GetItemImage(by_row(tree, 4)), 7);  // 0 and 3 below it

  // The Default tree ignores right clicks.
  PTree* defaults = g_logic_trees[3];
  select_only(defaults, {2});
  right_click(defaults);
  EXPECT_EQ(defaults->State(by_row(defaults, 2)), 1);
  EXPECT_EQ(g_logic_pref_default[2], 2 * 64 + 1);
}

TEST(LogicPrefsTree, DragsMoveWithinTheParentAndStoreTheTree) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.open_solver());
  ASSERT_TRUE(open_editor());
  PTree* tree = g_logic_trees[1];
  const uint16_t* user1 = g_logic_pref_user1;

  // Onto the parent: first place; onto a sibling: right after it.
  ASSERT_TRUE(drag(tree, 47, 44));
  EXPECT_EQ(child_rows(tree, 44), (std::vector<int>{47, 45, 46, 48}));
  EXPECT_EQ(user1[45], 47 * 64 + 1);
  EXPECT_EQ(user1[46], 45 * 64 + 1);
  ASSERT_TRUE(drag(tree, 45, 48));
  EXPECT_EQ(child_rows(tree, 44), (std::vector<int>{47, 46, 48, 45}));
  EXPECT_EQ(user1[48], 45 * 64 + 1);
  EXPECT_EQ(items(tree).size(), 105u);

  // Onto an item of another group: nothing moves, nothing is stored.
  g_logic_pref_user1[104] = 104 * 64 + 2;
  ASSERT_TRUE(drag(tree, 46, 2));
  EXPECT_EQ(child_rows(tree, 44), (std::vector<int>{47, 46, 48, 45}));
  EXPECT_EQ(user1[104], 104 * 64 + 2);
  // Onto empty space: nothing moves, the tree is stored unchanged.
  ASSERT_TRUE(drag(tree, 46, -1));
  EXPECT_EQ(child_rows(tree, 44), (std::vector<int>{47, 46, 48, 45}));
  EXPECT_EQ(user1[104], 104 * 64 + 1);

  // A group moves with its sub-groups and their methods, collapsed.
  ASSERT_TRUE(drag(tree, 14, 0));
  const std::vector<wxTreeItemId> groups = kids(tree, tree->TopItem());
  ASSERT_EQ(tree->Row(groups[0]), 14);
  EXPECT_FALSE(tree->IsExpanded(groups[0]));
  EXPECT_EQ(child_rows(tree, 14), (std::vector<int>{15, 16, 20, 21, 25, 29, 33, 37}));
  EXPECT_EQ(child_rows(tree, 37), (std::vector<int>{38, 39}));
  EXPECT_EQ(items(tree).size(), 105u);
  EXPECT_EQ(user1[1], 14 * 64 + 1);

  // The root and the Default tree's items cannot be dragged.
  EXPECT_FALSE(drag(tree, 0, 1));
  EXPECT_FALSE(drag(g_logic_trees[3], 2, 3));
  EXPECT_EQ(g_drag_active, 0);

  // Build, store and build again give the same array and the same tree.
  const std::vector<uint16_t> stored = array_of(1);
  std::vector<wxString> texts;
  for (const wxTreeItemId& item : items(tree)) texts.push_back(tree->GetItemText(item));
  build_logic_tree(1, g_logic_pref_count, 0);
  PTree::StoreTree(tree, 1);
  EXPECT_EQ(array_of(1), stored);
  build_logic_tree(1, g_logic_pref_count, 0);
  std::vector<wxString> again;
  for (const wxTreeItemId& item : items(tree)) again.push_back(tree->GetItemText(item));
  EXPECT_EQ(again, texts);
}

TEST(LogicPrefsTree, RowsOutOfRangeStartASecondRootThatIsNeverStored) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.open_solver());
  ASSERT_TRUE(open_editor());
  PTree* tree = g_logic_trees[2];
  g_logic_pref_user2[10] = 105 * 64 + 1;
  build_logic_tree(2, g_logic_pref_count, 0);
  EXPECT_EQ(count_of(log_contents(), "settings oor\n"), 1u);
  const std::vector<wxTreeItemId> tops = kids(tree, tree->GetRootItem());
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(tree->GetItemText(tops[1]), "User 2");
  EXPECT_EQ(kids(tree, tops[0]).size(), 3u);   // the groups before the entry
  EXPECT_EQ(kids(tree, tops[1]).size(), 17u);  // the methods and groups after it
  // A store writes the first root's subtree only: ten entries.
  g_logic_pref_user2[11] = 0x7777;
  PTree::StoreTree(tree, 2);
  EXPECT_EQ(g_logic_pref_user2[9], 9 * 64 + 1);
  EXPECT_EQ(g_logic_pref_user2[10], 105 * 64 + 1);
  EXPECT_EQ(g_logic_pref_user2[11], 0x7777);

  // A first entry that is no root: its groups stand at the top level, and a
  // store refuses the tree.
  g_logic_pref_user2[0] = 1 * 64 + 1;
  build_logic_tree(2, g_logic_pref_count, 0);
  EXPECT_EQ(tree->GetItemText(tree->TopItem()), "Singles");
  PTree::StoreTree(tree, 2);
  EXPECT_EQ(count_of(log_contents(), "bad root id\n"), 1u);
  EXPECT_EQ(g_logic_pref_user2[0], 1 * 64 + 1);
}

TEST(LogicPrefsEditor, SaveAndRestoreCopyWholeArraysAndTheFileKeepsThem) {
  Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.open_solver());
  ASSERT_TRUE(open_editor());
  D_POP2* w = g_logic_editor_window;

  // Save right after opening: current into User 1.
  select_only(g_logic_trees[0], {2});
  right_click(g_logic_trees[0]);
  press(w->save_button);
  EXPECT_EQ(array_of(1), array_of(0));
  EXPECT_EQ(g_logic_trees[1]->State(by_row(g_logic_trees[1], 2)), 2);
  EXPECT_NE(log_contents().find("Logic Settings Saved\n"), std::string::npos);

  // The Default page: Save disabled; Restore copies the defaults and
  // rebuilds only the current tree (User 2's open group stays open).
  PTree* user2 = g_logic_trees[2];
  user2->Expand(by_row(user2, 4));
  g_logic_user_book->SetSelection(2);
  ASSERT_TRUE(pump_until([] { return g_logic_user_page == 2; }));
  EXPECT_EQ(w->save_button->GetLabel(), "Save Current to Defaults");
  EXPECT_FALSE(w->save_button->IsEnabled());
  EXPECT_EQ(w->restore_button->GetLabel(), "Restore Defaults to Current");
  press(w->save_button);
  EXPECT_EQ(count_of(log_contents(), "Logic Settings Saved\n"), 1u);
  press(w->restore_button);
  EXPECT_EQ(array_of(0), array_of(3));
  EXPECT_EQ(g_logic_trees[0]->State(by_row(g_logic_trees[0], 2)), 1);
  EXPECT_TRUE(user2->IsExpanded(by_row(user2, 4)));
  EXPECT_NE(log_contents().find("Logic Settings Restored\n"), std::string::npos);

  // User 2 changed in its tree, then restored: the current tree shows its
  // order and states, and User 2 stays as it was.
  g_logic_user_book->SetSelection(1);
  ASSERT_TRUE(pump_until([] { return g_logic_user_page == 1; }));
  EXPECT_EQ(w->save_button->GetLabel(), "Save Current to User 2");
  EXPECT_EQ(w->restore_button->GetLabel(), "Restore User 2 to Current");
  ASSERT_TRUE(drag(user2, 51, 49));
  select_only(user2, {52});
  right_click(user2);
  const std::vector<uint16_t> user2_before = array_of(2);
  press(w->restore_button);
  EXPECT_EQ(array_of(0), user2_before);
  EXPECT_EQ(array_of(2), user2_before);
  EXPECT_EQ(child_rows(g_logic_trees[0], 49), (std::vector<int>{51, 50, 52, 53}));
  EXPECT_EQ(g_logic_trees[0]->State(by_row(g_logic_trees[0], 52)), 2);

  // Exit, then open again: the trees show what was left.
  press(w->exit_button);
  ASSERT_TRUE(pump_until([] { return editors() == 0; }));
  EXPECT_EQ(g_logic_editor_open, 0);
  ASSERT_TRUE(open_editor());
  EXPECT_EQ(child_rows(g_logic_trees[0], 49), (std::vector<int>{51, 50, 52, 53}));
  EXPECT_EQ(g_logic_trees[1]->State(by_row(g_logic_trees[1], 2)), 2);
  EXPECT_EQ(g_logic_editor_window->save_button->GetLabel(), "Save Current to User 1");

  // At exit the file holds the used length and the four arrays.
  const std::vector<uint16_t> user1 = array_of(1);
  s.stop();
  const std::string bytes = guitest::read_file(s.home.file("vlogic.set"));
  ASSERT_EQ(bytes.size(), 2056u);
  const unsigned char head[14] = {0x69, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x41, 0x00, 0x81, 0x00};
  EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
  // The arrays in the order default, current, user 1, user 2.
  const auto entry = [&bytes](int table, int i) {
    const size_t at = 8 + static_cast<size_t>(table) * 512 + static_cast<size_t>(i) * 2;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(entry(1, i), user2_before[i]) << i;
    EXPECT_EQ(entry(2, i), user1[i]) << i;
    EXPECT_EQ(entry(3, i), user2_before[i]) << i;
  }
}

TEST(LogicPrefsFile, WithoutTheEditorTheUsedLengthStaysZero) {
  Started s;
  ASSERT_TRUE(s.start());
  s.stop();
  const std::string bytes = guitest::read_file(s.home.file("vlogic.set"));
  ASSERT_EQ(bytes.size(), 2056u);
  EXPECT_EQ(bytes.substr(0, 8), std::string(8, '\0'));
}

}  // namespace
