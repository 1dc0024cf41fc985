/*
 * Fills tree controls from arrays of row and state entries, lets the user edit them with the
 * mouse, and writes the result back. build_logic_tree turns an array into items, each with a
 * PrefItem holding its row, level and state; later code reads those rather than the item's text.
 * Right clicks change states and then refresh images before storing, while drags reorder siblings
 * by copying and deleting, then store. StoreTree flattens the items in display order, parents
 * ahead of children, so that the next build can hang them up again. The g_drag_ globals carry a
 * drag from OnBeginDrag through OnMotion to OnEndDrag and must be cleared before the items they
 * name are deleted.
 */
#include "gui/tools/logic_pref_tree.h"

#include <wx/cursor.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include <algorithm>
#include <vector>

#include "engine/gui_api.h"

PTree* g_logic_trees[LOGIC_TREES] = {};
wxImageList* g_logic_tree_images = nullptr;

// Set only once OnBeginDrag has filled in the tree, item and parent below; OnMotion ignores the
// mouse while it is 0.
int g_drag_active = 0;
PTree* g_drag_tree = nullptr;
wxTreeItemId g_drag_item;
// The dragged item's parent, noted when the drag starts. A drop counts only on this item or on one
// of its direct children, so an item never changes parent.
wxTreeItemId g_drag_parent;
wxTreeItemId g_drop_item;
PTree* g_event_tree = nullptr;

namespace {

// Walks take at most this many children under one node.
constexpr int kMaxChildren = 999;
// The walks reach this many levels below the item they start from.
constexpr int kWalkDepth = 3;

// The children of item, at most kMaxChildren of them.
std::vector<wxTreeItemId> children_of(const wxTreeCtrl* tree, const wxTreeItemId& item) {
  std::vector<wxTreeItemId> out;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk() && static_cast<int>(out.size()) < kMaxChildren;
       c = tree->GetNextChild(item, cookie))
    out.push_back(c);
  return out;
}

int tree_index(const wxWindow* tree) { return tree->GetId() - ID_LOGIC_TREE_FIRST; }

// Null for an id outside the range as well as for a tree that is not there, so one null test
// covers both. Id 11113 gives index 2.
PTree* tree_of_id(int id) {
  const int index = id - ID_LOGIC_TREE_FIRST;
  return index >= 0 && index < LOGIC_TREES ? g_logic_trees[index] : nullptr;
}

// State 3 gives 8. Anything outside 0-63, such as the -1 of an item without data, gives 0, because
// a shift by that amount is undefined.
uint64_t state_bit(int state) { return state >= 0 && state < 64 ? uint64_t{1} << state : 0; }

// Images and node states below item (at depth 1-4 of the walk), children
// first; the mask of the states of the walk's ends under it (its own state
// when it is an end).
uint64_t update_icons(PTree* tree, const wxTreeItemId& item, int depth) {
  const int state = tree->State(item);
  // Depth 4 is the last level looked at, so an item there counts as an end even if it has
  // children.
  const std::vector<wxTreeItemId> kids = depth < 4 ? children_of(tree, item) : std::vector<wxTreeItemId>{};
  uint64_t below = 0;
  for (const wxTreeItemId& c : kids) below |= update_icons(tree, c, depth + 1);
  // A parent passes on only what lies below it, never its own state: children in states 1 and 3
  // give 2 | 8 = 10, whatever the parent holds.
  const uint64_t contribution = kids.empty() ? state_bit(state) : below;

  int image = tree->GetItemImage(item);
  if (image < 0) return contribution;
  // The current image tells the kinds apart: 0-3 marks a plain item, anything higher a node, and a
  // negative one is left alone though its states still count above.
  if (image <= 3) {
    image = logic_item_image(state);
  } else if (depth == 4) {
    image = logic_leaf_node_image(state);
  } else if (kids.empty() && (state < 0 || state >= 4)) {
    // A childless node whose state is outside 0-3 takes its image from the state alone, with a
    // missing state shown as 0.
    image = logic_leaf_node_image(state < 0 ? 0 : state);
  } else {
    int common = -1;
    image = logic_node_image(contribution, state, common);
    // When logic_node_image reports a common state, the node takes it over. This changes data and
    // not just looks, so a store has to come after the icon update to save it.
    if (common >= 0) tree->SetState(item, common);
  }
  tree->SetImages(item, image);
  return contribution;
}

// Item and everything down to three levels below it take the state.
void set_subtree_state(PTree* tree, const wxTreeItemId& item, int state, int levels_left) {
  tree->SetState(item, state);
  if (levels_left == 0) return;
  for (const wxTreeItemId& c : children_of(tree, item)) set_subtree_state(tree, c, state, levels_left - 1);
}

// A copy of from (text, image, row, level, state) under parent at position
// before (-1: last), with its children and grandchildren.
wxTreeItemId copy_item(PTree* tree, const wxTreeItemId& from, const wxTreeItemId& parent, int before,
                       int levels_left) {
  const int image = tree->GetItemImage(from);
  // The tree owns an item's data and deletes it with the item, so each copy needs a PrefItem of
  // its own; sharing one would leave the copy with freed data once the source is deleted.
  auto* data = new PrefItem(tree->Row(from), tree->Level(from), tree->State(from));
  const wxTreeItemId copy = before < 0 ? tree->AppendItem(parent, tree->GetItemText(from), image, image, data)
                                       : tree->InsertItem(parent, static_cast<size_t>(before),
                                                          tree->GetItemText(from), image, image, data);
  if (levels_left > 0)
    for (const wxTreeItemId& c : children_of(tree, from)) copy_item(tree, c, copy, -1, levels_left - 1);
  return copy;
}

// Like copy_item, but placed directly behind a sibling. The children are copied with one more
// level to go, which again gives children and grandchildren.
wxTreeItemId copy_after(PTree* tree, const wxTreeItemId& from, const wxTreeItemId& after) {
  const int image = tree->GetItemImage(from);
  auto* data = new PrefItem(tree->Row(from), tree->Level(from), tree->State(from));
  const wxTreeItemId copy =
      tree->InsertItem(tree->GetItemParent(after), after, tree->GetItemText(from), image, image, data);
  for (const wxTreeItemId& c : children_of(tree, from)) copy_item(tree, c, copy, -1, 1);
  return copy;
}

// Writes each item ahead of its own children and returns the next free index. That order matters:
// build_logic_tree attaches an entry to the latest root, group or subgroup before it.
int store_walk(PTree* tree, const wxTreeItemId& item, int levels_left, uint16_t* array, int n, int length,
               bool& stop) {
  for (const wxTreeItemId& c : children_of(tree, item)) {
    // Set by a deeper call that ran out of room; the check ends the loops of all the outer calls
    // too.
    if (stop) return n;
    array[n] = static_cast<uint16_t>(logic_entry(tree->Row(c), tree->State(c)));
    n++;
    if (n > length) {
      log_text("tree too long\n", 3);
      stop = true;
      return n;
    }
    if (levels_left > 1) n = store_walk(tree, c, levels_left - 1, array, n, length, stop);
  }
  return n;
}

}  // namespace

// ---- The control ------------------------------------------------------------------------------

#define PTREE_EVENTS(id)                         \
  EVT_TREE_BEGIN_DRAG(id, PTree::OnBeginDrag)    \
  EVT_TREE_END_DRAG(id, PTree::OnEndDrag)        \
  EVT_TREE_ITEM_RIGHT_CLICK(id, PTree::OnItemRightClick)

// Every control lists all four ids, and the handlers look the tree up from the event's id instead
// of using this.
wxBEGIN_EVENT_TABLE(PTree, wxTreeCtrl)
  PTREE_EVENTS(11111)
  PTREE_EVENTS(11112)
  PTREE_EVENTS(11113)
  PTREE_EVENTS(11114)
  EVT_MOTION(PTree::OnMotion)
wxEND_EVENT_TABLE()

PTree::PTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
             const wxString& name)
    : wxTreeCtrl(parent, id, pos, size, style, wxDefaultValidator, name) {}

wxTreeItemId PTree::TopItem() const {
  const wxTreeItemId hidden = GetRootItem();
  if (!hidden.IsOk()) return {};
  wxTreeItemIdValue cookie;
  return GetFirstChild(hidden, cookie);
}

// The cast relies on all item data in these trees being a PrefItem. The hidden root has none and
// reads as -1.
int PTree::Row(const wxTreeItemId& item) const {
  auto* d = item.IsOk() ? static_cast<PrefItem*>(GetItemData(item)) : nullptr;
  return d != nullptr ? d->row : -1;
}

int PTree::Level(const wxTreeItemId& item) const {
  auto* d = item.IsOk() ? static_cast<PrefItem*>(GetItemData(item)) : nullptr;
  return d != nullptr ? d->level : -1;
}

int PTree::State(const wxTreeItemId& item) const {
  auto* d = item.IsOk() ? static_cast<PrefItem*>(GetItemData(item)) : nullptr;
  return d != nullptr ? d->state : -1;
}

void PTree::SetState(const wxTreeItemId& item, int state) {
  auto* d = item.IsOk() ? static_cast<PrefItem*>(GetItemData(item)) : nullptr;
  if (d != nullptr) d->state = state;
}

void PTree::SetImages(const wxTreeItemId& item, int image) {
  SetItemImage(item, image, wxTreeItemIcon_Normal);
  SetItemImage(item, image, wxTreeItemIcon_Selected);
}

// Measures every item, collapsed ones too, so the result does not depend on what is expanded. With
// the first text at x 40 and an indent of 15, a grandchild 100 wide ends at 40 + 2 * 15 + 100 =
// 170, before the margin and scroll bar are added.
int PTree::ItemsWidth() {
  const wxTreeItemId top = TopItem();
  if (!top.IsOk()) return 0;
  // Where the tree puts the first top-level item's text: each level below
  // starts one indent further right.
  CalculatePositions();
  wxRect r;
  if (!GetBoundingRect(top, r, true)) return 0;
  // The rectangle moves with scrolling; converting it back keeps the width the same wherever the
  // tree is scrolled to.
  const int left = CalcUnscrolledPosition(r.GetTopLeft()).x;
  const int indent = static_cast<int>(GetIndent());
  const wxFont normal = GetFont(), bold = normal.Bold();
  int right = 0;
  const auto walk = [&](const auto& self, const wxTreeItemId& parent, int depth) -> void {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk(); c = GetNextChild(parent, cookie)) {
      int width = 0, height = 0;
      GetTextExtent(GetItemText(c), &width, &height, nullptr, nullptr, IsBold(c) ? &bold : &normal);
      right = std::max(right, left + depth * indent + width);
      self(self, c, depth + 1);
    }
  };
  walk(walk, GetRootItem(), 0);
  // A few pixels past the text, as the selection's highlight reaches.
  constexpr int kTextEnd = 4;
  return right + kTextEnd + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
}

// Starts at the first top-level item only; another root beside it is not visited.
void PTree::UpdateParentIcons(PTree* tree) {
  if (tree == nullptr) return;
  const wxTreeItemId root = tree->TopItem();
  if (root.IsOk()) update_icons(tree, root, 1);
}

void PTree::StoreTree(PTree* tree, int index) {
  if (tree == nullptr || index < 0 || index > 2) return;
  const wxTreeItemId root = tree->TopItem();
  // Row gives -1 for an invalid item, so this stops an empty tree as well as one whose first item
  // is not row 0, before the array is touched.
  if (tree->Row(root) != 0) {
    log_text("bad root id\n", 3);
    return;
  }
  uint16_t* array = logic_pref_array(index);
  const int length = g_logic_pref_count;
  array[0] = static_cast<uint16_t>(logic_entry(0, tree->State(root)));
  if (length < 1) {
    log_text("tree too long\n", 3);
    return;
  }
  bool stop = false;
  store_walk(tree, root, kWalkDepth, array, 1, length, stop);
}

void PTree::OnItemRightClick(wxTreeEvent& event) {
  event.Skip();
  PTree* tree = tree_of_id(event.GetId());
  g_event_tree = tree;
  if (tree == nullptr || tree_index(tree) > 2) return;
  wxArrayTreeItemIds selected;
  if (tree->GetSelections(selected) == 0) return;
  // The first selected item decides: with states 1 and 2 selected in that order, both go to the
  // state that follows 1.
  const int state = logic_next_state(tree->State(selected[0]));
  for (const wxTreeItemId item : selected) set_subtree_state(tree, item, state, kWalkDepth);
  // Must run before StoreTree, since it can change the states of nodes above the clicked items.
  UpdateParentIcons(tree);
  StoreTree(tree, tree_index(tree));
}

void PTree::OnBeginDrag(wxTreeEvent& event) {
  g_drag_active = 0;
  PTree* tree = tree_of_id(event.GetId());
  const wxTreeItemId item = event.GetItem();
  // Returning without Allow() refuses the drag, as tree drags are vetoed by default. The top item
  // stays put because StoreTree expects it first.
  if (tree == nullptr || tree_index(tree) > 2 || !item.IsOk() || item == tree->TopItem()) return;
  g_drag_tree = tree;
  g_drag_item = item;
  g_drag_parent = tree->GetItemParent(item);
  event.Allow();
  g_drag_active = 1;
}

void PTree::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!event.ButtonIsDown(wxMOUSE_BTN_ANY) || !g_drag_active || g_drag_tree == nullptr) return;
  wxWindow* source = dynamic_cast<wxWindow*>(event.GetEventObject());
  wxPoint at = event.GetPosition();
  // The position is relative to the window that sent the event, while HitTest wants the dragged
  // tree's own coordinates.
  if (source != nullptr && source != g_drag_tree) at = g_drag_tree->ScreenToClient(source->ClientToScreen(at));
  int flags = 0;
  const wxTreeItemId hit = g_drag_tree->HitTest(at, flags);
  // The cursor foretells what OnEndDrag will do: the left pointer means first child of the parent,
  // the arrow means right behind that sibling, and no entry means the drop is ignored. Keep the
  // two in step.
  wxStockCursor cursor = wxCURSOR_NO_ENTRY;
  if (hit.IsOk() && hit == g_drag_parent)
    cursor = wxCURSOR_POINT_LEFT;
  else if (hit.IsOk() && g_drag_tree->GetItemParent(hit) == g_drag_parent)
    cursor = wxCURSOR_ARROW;
  g_drag_tree->SetCursor(wxCursor(cursor));
}

void PTree::OnEndDrag(wxTreeEvent& event) {
  g_drag_active = 0;
  g_drop_item = event.GetItem();
  g_event_tree = tree_of_id(event.GetId());
  if (g_drag_tree != nullptr) g_drag_tree->SetCursor(wxCursor(wxCURSOR_ARROW));
  PTree* tree = g_drag_tree;
  if (tree == nullptr || g_event_tree != tree || !g_drag_item.IsOk()) return;
  const int index = tree_index(tree);
  if (!g_drop_item.IsOk()) {
    StoreTree(tree, index);
    return;
  }
  wxTreeItemId copy;
  if (tree->GetItemParent(g_drop_item) == g_drag_parent)
    copy = copy_after(tree, g_drag_item, g_drop_item);
  else if (g_drop_item == g_drag_parent)
    copy = copy_item(tree, g_drag_item, g_drag_parent, 0, 2);
  else
    return;
  // Only now, as the copy reads from the original. It must also precede StoreTree, or the item
  // would be saved twice. The parent stays the same, so the states gathered above it do not
  // change.
  tree->Delete(g_drag_item);
  g_drag_item = wxTreeItemId();
  tree->Collapse(copy);
  tree->UnselectItem(copy);
  StoreTree(tree, index);
}

// Item ids do not keep their items alive, so this has to run before a tree's items are deleted.
void reset_logic_drag() {
  g_drag_active = 0;
  g_drag_tree = nullptr;
  g_drag_item = g_drag_parent = g_drop_item = wxTreeItemId();
  g_event_tree = nullptr;
}

// ---- Building --------------------------------------------------------------------------------

void build_logic_tree(int index, int length, int attach) {
  if (index < 0 || index >= LOGIC_TREES) return;
  PTree* tree = g_logic_trees[index];
  if (tree == nullptr) return;
  // A drag that began on items about to go ends here.
  if (g_drag_tree == tree) reset_logic_drag();
  tree->DeleteAllItems();
  // SetImageList leaves ownership with the caller, which lets several trees share one list.
  if (attach) tree->SetImageList(g_logic_tree_images);
  const wxTreeItemId top = tree->AddRoot(wxEmptyString);
  const uint16_t* array = logic_pref_array(index);
  // An array that names no root first has its groups at the top level.
  wxTreeItemId root, group, subgroup, node;
  auto or_top = [&top](const wxTreeItemId& id) { return id.IsOk() ? id : top; };
  for (int pos = 0; pos < length; pos++) {
    int row, state;
    // Tree 3 never reads its array: it lists the table rows in order, all in state 1.
    if (index == 3) {
      row = pos;
      state = 1;
    } else {
      row = logic_entry_row(array[pos]);
      state = logic_entry_state(array[pos]);
      if (row >= length) {
        log_text("settings oor\n", 3);
        row = 0;
      }
    }
    if (row > LOGIC_METHOD_ROWS) row = 0;
    const int level = g_logic_methods[row].level & 7;
    wxTreeItemId item;
    const wxString name = wxString::FromUTF8(g_logic_methods[row].name);
    switch (level) {
      case LOGIC_ROOT:
        item = tree->AppendItem(top, g_logic_tree_titles[index], LOGIC_NODE_IMAGE, LOGIC_NODE_IMAGE);
        tree->SetItemBold(item, true);
        root = node = item;
        break;
      case LOGIC_GROUP:
        item = tree->AppendItem(or_top(root), name, LOGIC_NODE_IMAGE, LOGIC_NODE_IMAGE);
        group = node = item;
        break;
      case LOGIC_SUBGROUP:
        item = tree->AppendItem(or_top(group), name, LOGIC_NODE_IMAGE, LOGIC_NODE_IMAGE);
        subgroup = node = item;
        break;
      case LOGIC_BAD:
        log_text("bad group\n", 3);
        // Ends the loop. The continue also skips SetItemData below, which would otherwise get an
        // invalid item.
        pos = length;
        continue;
      default: {
        // The level names which kind of parent to use; any other level goes under the node added
        // last, whatever its kind.
        const wxTreeItemId parent = level == LOGIC_ITEM_UNDER_ROOT    ? root
                                    : level == LOGIC_ITEM_UNDER_GROUP ? group
                                    : level == LOGIC_ITEM_UNDER_SUBGROUP ? subgroup
                                                                          : node;
        // Image 0 makes update_icons treat this as a plain item and pick its image from its state.
        item = tree->AppendItem(or_top(parent), name, 0, 0);
        break;
      }
    }
    tree->SetItemData(item, new PrefItem(row, level, state));
  }
  if (root.IsOk()) tree->Expand(root);
  PTree::UpdateParentIcons(tree);
}
