// The logic preference trees: one tree control per preference array, built
// from its array, its states cycled by right clicks and its items reordered
// by dragging within the tree; every edit is stored back into the array at
// once. The four trees live in the logic preference editor
// (gui/tools/logic_pref_editor.h), which owns their shared image list.
//
// Each item carries its table row, its level as built (0-7) and its state in
// its item data (PrefItem). The control has a hidden root: the tree's own
// root ("Current Settings", ...) is its first top-level item, so that an
// array naming a second root can show one beside it.
#pragma once

#include <wx/treectrl.h>

#include "gui/tools/core/logic_prefs.h"

class wxImageList;

inline constexpr int ID_LOGIC_TREE_FIRST = 11111;  // tree index = id - 11111
inline constexpr int ID_LOGIC_TREE_LAST = 11114;

struct PrefItem : public wxTreeItemData {
  PrefItem(int r, int l, int s) : row(r), level(l), state(s) {}
  int row, level, state;
};

class PTree : public wxTreeCtrl {
 public:
  PTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
        const wxString& name);

  // The images of the tree and the states of its nodes from their items.
  static void UpdateParentIcons(PTree* tree);
  // The tree into the array of index 0-2 (any other index: nothing).
  static void StoreTree(PTree* tree, int index);

  void OnItemRightClick(wxTreeEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnEndDrag(wxTreeEvent& event);
  void OnMotion(wxMouseEvent& event);

  // The tree's root: its first top-level item (invalid when it has none).
  wxTreeItemId TopItem() const;
  // An item's row, level and state (-1 for an item without data).
  int Row(const wxTreeItemId& item) const;
  int Level(const wxTreeItemId& item) const;
  int State(const wxTreeItemId& item) const;
  void SetState(const wxTreeItemId& item, int state);
  // The item's image, normal and selected alike.
  void SetImages(const wxTreeItemId& item, int image);
  // The width that shows every item's text whole, expanded or not, with the
  // font in use and room for the vertical scroll bar.
  int ItemsWidth();

 private:
  wxDECLARE_EVENT_TABLE();
};

// The four trees, by index (id - 11111); null while the editor is closed.
extern PTree* g_logic_trees[LOGIC_TREES];
// The image list the editor makes for the trees.
extern wxImageList* g_logic_tree_images;

// The drag state: one drag at a time in the whole editor.
extern int g_drag_active;
extern PTree* g_drag_tree;
extern wxTreeItemId g_drag_item;
extern wxTreeItemId g_drag_parent;
extern wxTreeItemId g_drop_item;
// The tree of the last right click or end of a drag.
extern PTree* g_event_tree;
void reset_logic_drag();

// Rebuilds tree index from its array (index 3: from table positions) over
// length entries; attach gives it the shared image list.
void build_logic_tree(int index, int length, int attach);
