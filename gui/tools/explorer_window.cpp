#include "gui/tools/explorer_window.h"

#include <sys/stat.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/pfile_known.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/app.h"
#include "gui/main/bitmap_files.h"
#include "gui/main/colours.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/message_box.h"
#include "gui/main/sim_frame.h"
#include "gui/tools/explorer_files.h"
#include "gui/tools/explorer_puzzles.h"
#include "gui/tools/tool_controls.h"
#include "platform/entry_paths.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/paths.h"

// ---- State --------------------------------------------------------------------------------------------
D_POP5* g_explorer_window = nullptr;
SharedWord<int> g_explorer_mode{0};
int g_explorer_editable = 0;
int g_explorer_sample_library = 0;
wxNotebook* g_explorer_notebook = nullptr;
wxPanel* g_side_page[2] = {};
TTree* g_side_tree[2] = {};
YList* g_side_list[2] = {};
wxCheckBox* g_check_open_3d = nullptr;
wxCheckBox* g_check_open_2d = nullptr;
wxCheckBox* g_check_no_confirmation = nullptr;
wxButton* g_restore_button = nullptr;
int g_no_file_confirmation = 0;
int g_explorer_restore = 1;
uint8_t g_keep_enabled = 0;
int g_explorer_ready = 0;
long g_explorer_list_style = 0;
int g_list_row_height = EXPLORER_DEFAULT_ROW_HEIGHT;
int g_list_page_rows = EXPLORER_START_PAGE_ROWS;

char g_side_root_dir[2][EXPLORER_ROOT_SIZE];
std::vector<std::string> g_side_paths[2];
wxTreeItemId g_side_items[2][EXPLORER_MAX_ENTRIES];
int g_side_item_count[2];
char g_side_dir[2][EXPLORER_NAME_SIZE];
char g_side_file[2][EXPLORER_NAME_SIZE];
int g_side_puzzle_count[2];
int g_side_file_open[2];
wxTreeItemId g_side_file_item[2];
int g_side_sel_row[2];

int g_explorer_side = 0;
TTree* g_explorer_tree = nullptr;
YList* g_explorer_list = nullptr;
std::vector<std::string>* g_tree_paths = &g_side_paths[0];
wxTreeItemId* g_tree_items = g_side_items[0];
int g_tree_item_count = 0;

int g_scan_root_len = 0;
int g_tree_parent[11];
char g_scan_target[EXPLORER_NAME_SIZE];
int g_scan_match = -1;
std::vector<std::string> g_expanded_paths;
char g_reselect_name[EXPLORER_NAME_SIZE];
char g_default_pfile_path[EXPLORER_ROOT_SIZE];
wxTreeItemId g_popup_tree_item;
std::vector<int> g_list_selections;
uint8_t g_list_sync = 0;
uint16_t g_copied_puzzles[EXPLORER_MAX_SELECTION];
int g_copied_puzzle_count = 0;
int g_copied_entry_state = 0;
char g_copied_entry_temp[EXPLORER_NAME_SIZE];
char g_copied_entry_name[EXPLORER_NAME_SIZE];

namespace {

// 1 once the row height came from a list on the screen.
bool g_rows_measured = false;

constexpr int kFrameWidth = 690;
constexpr int kFrameHeight = 560;
constexpr char kTempFolder[] = "_temp";

// File names are bytes: wx's file-name conversion keeps every byte, also of
// names that are not UTF-8.
wxString wx_path(const std::string& path) { return wxString(path.c_str(), *wxConvFileName); }

void copy_cut(char* field, size_t size, const std::string& text) {
  std::snprintf(field, size, "%s", text.c_str());
}

wxColour colour_bgr(int c) { return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

const char* title_prefix() {
  if (g_explorer_mode == 3) return "Edit Library: ";
  if (g_explorer_mode == 2) return "Sample Library: ";
  return "Puzzle File Explore: ";
}

void read_selections(RowList* list) {
  wxArrayInt sel;
  list->GetSelections(sel);
  g_list_selections.assign(sel.begin(), sel.end());
}

// The next and the previous item in the order the tree shows its items (the
// children of collapsed items do not count), whether or not they are scrolled
// into the window.
wxTreeItemId next_shown(wxTreeCtrl* tree, wxTreeItemId item) {
  if (tree->ItemHasChildren(item) && tree->IsExpanded(item)) {
    wxTreeItemIdValue cookie;
    wxTreeItemId child = tree->GetFirstChild(item, cookie);
    if (child.IsOk()) return child;
  }
  while (item.IsOk()) {
    wxTreeItemId next = tree->GetNextSibling(item);
    if (next.IsOk()) return next;
    item = tree->GetItemParent(item);
  }
  return wxTreeItemId();
}

wxTreeItemId prev_shown(wxTreeCtrl* tree, wxTreeItemId item) {
  wxTreeItemId prev = tree->GetPrevSibling(item);
  if (!prev.IsOk()) return tree->GetItemParent(item);
  while (tree->ItemHasChildren(prev) && tree->IsExpanded(prev)) {
    wxTreeItemId last = tree->GetLastChild(prev);
    if (!last.IsOk()) break;
    prev = last;
  }
  return prev;
}

int entry_of(int side, const wxTreeItemId& item) {
  if (!item.IsOk()) return -1;
  for (int i = 0; i < g_side_item_count[side]; i++)
    if (g_side_items[side][i] == item) return i;
  return -1;
}

wxMenu* to_wx_menu(const ExplorerMenu& m) {
  auto* menu = new wxMenu(wxString::FromUTF8(m.title));
  for (const ExplorerMenuItem& item : m.items) {
    if (item.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    menu->Append(item.id, wxString::FromUTF8(item.label), wxEmptyString);
    menu->Enable(item.id, item.enabled);
  }
  return menu;
}

ExplorerMenuHook g_menu_hook = nullptr;

void pop_up(wxWindow* window, wxMenu* menu, const wxPoint& at) {
  if (g_menu_hook != nullptr)
    g_menu_hook(window, menu);
  else
    window->PopupMenu(menu, at);
}

// The main frame's close path, once the engine has stopped: the explorer's
// own closing steps (the puzzle clipboard file deleted, the puzzle put back,
// a cut entry that was never pasted returned to its place), then the window
// goes. The flag is cleared first, so that the steps leave the window alone.
void close_for_exit() {
  if (g_explorer_mode == 0) return;
  g_explorer_mode = 0;
  explorer_closing();
  if (g_explorer_window != nullptr) g_explorer_window->Destroy();
}

}  // namespace

void set_explorer_menu_hook(ExplorerMenuHook hook) { g_menu_hook = hook; }

bool explorer_live() {
  return g_explorer_mode != 0 && g_explorer_window != nullptr &&
         !wxTheApp->IsScheduledForDestruction(g_explorer_window);
}

bool explorer_measure_rows() {
  RowList* list = g_explorer_list != nullptr ? g_explorer_list : g_side_list[0];
  if (list == nullptr) return false;
  g_list_row_height = explorer_row_height(list->row_height());
  g_list_page_rows = explorer_page_rows(g_list_row_height);
  g_rows_measured = true;
  return true;
}

// ---- Event tables -------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(D_POP5, wxFrame)
  EVT_ENTER_WINDOW(D_POP5::OnPassMouse)
  EVT_WINDOW_DESTROY(D_POP5::OnPassDestroy)
  EVT_CLOSE(D_POP5::OnClose)
  EVT_CHECKBOX(ID_EXPLORER_OPEN_3D, D_POP5::OnCommand)
  EVT_CHECKBOX(ID_EXPLORER_OPEN_2D, D_POP5::OnCommand)
  EVT_CHECKBOX(ID_EXPLORER_NO_CONFIRM, D_POP5::OnCommand)
  EVT_LISTBOX(ID_EXPLORER_LIST, D_POP5::OnListSelect)
  EVT_LISTBOX_DCLICK(ID_EXPLORER_LIST, D_POP5::OnListDoubleClick)
  wx__DECLARE_EVT1(wxEVT_NOTEBOOK_PAGE_CHANGED, ID_EXPLORER_NOTEBOOK, wxCommandEventHandler(D_POP5::OnCommand))
  EVT_MENU(ID_LIST_CUT, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_COPY, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_DELETE, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_PASTE_BEFORE, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_PASTE_AFTER, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_EDIT_INFO, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_CUT, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_COPY, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_DELETE, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_PASTE, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_PASTE_AS, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_RENAME, D_POP5::OnCommand)
  EVT_BUTTON(ID_EXPLORER_SET_BROWSER, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_NEW_FILE, D_POP5::OnCommand)
  EVT_MENU(ID_TREE_NEW_DIR, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_SAVE_AFTER, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_SAVE_BEFORE, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_SAVE_TO, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_GOTO_URL, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_EDIT_URL, D_POP5::OnCommand)
  EVT_MENU(ID_LIST_SAVE_NEW, D_POP5::OnCommand)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(D_POP5Evt, wxEvtHandler)
  EVT_LEFT_DOWN(D_POP5Evt::OnLeftDown)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(TTree, wxTreeCtrl)
  EVT_TREE_SEL_CHANGED(ID_EXPLORER_TREE, TTree::OnSelChanged)
  EVT_LEAVE_WINDOW(TTree::OnMouse)
  EVT_LEFT_DCLICK(TTree::OnMouse)
  EVT_RIGHT_DOWN(TTree::OnRightDown)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(YList, RowList)
  EVT_LEAVE_WINDOW(YList::OnMouse)
  EVT_RIGHT_DOWN(YList::OnRightDown)
wxEND_EVENT_TABLE()

TTree::TTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style) {}

YList::YList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : RowList(parent, id, pos, size, style) {
  // The wheel reaches OnMouse before the list's scrolling sees it: a wheel
  // step that moved the selection does not scroll the list as well.
  auto* wheel = new wxEvtHandler();
  wheel->Bind(wxEVT_MOUSEWHEEL, &YList::OnMouse, this);
  PushEventHandler(wheel);
}

YList::~YList() { PopEventHandler(true); }

// ---- The window ---------------------------------------------------------------------------------------

D_POP5::D_POP5(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name) {
  // The explorer's own calls during the build (the list fills that the
  // puzzle list refill makes) find it already.
  g_explorer_window = this;
  if (pos == wxDefaultPosition && size == wxDefaultSize)
    SetSize(0, 0, kFrameWidth, kFrameHeight, wxSIZE_AUTO);
  else if (size == wxDefaultSize)
    SetSize(kFrameWidth, kFrameHeight);
  set_tool_window_closer(CLOSE_EXPLORER, close_for_exit);
  CreateControls();
}

void D_POP5::OnPassMouse(wxMouseEvent& event) { event.Skip(); }
void D_POP5::OnPassDestroy(wxWindowDestroyEvent& event) { event.Skip(); }

namespace {

constexpr long kTreeStyle = wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT;
const wxColour kLeftColour(244, 240, 236);
const wxColour kRightColour(236, 240, 244);

constexpr int kPageWidth = 250, kPageHeight = 465;
constexpr int kTreeWidth = 246;

wxPanel* add_page(int side, const char* label) {
  auto* page = new wxPanel(g_explorer_notebook, wxID_ANY, wxPoint(0, 0), wxSize(kPageWidth, kPageHeight));
  g_explorer_notebook->AddPage(page, label, false);
  g_explorer_side = side;
  g_explorer_notebook->SetSelection(static_cast<size_t>(side));
  return page;
}

YList* make_list(wxWindow* parent, const wxColour& colour) {
  auto* list = new YList(parent, ID_EXPLORER_LIST, wxPoint(270, 35), wxSize(400, 447), g_explorer_list_style);
  list->SetBackgroundColour(colour);
  return list;
}

TTree* make_tree(wxWindow* page, int height, const wxColour& colour) {
  auto* tree = new TTree(page, ID_EXPLORER_TREE, wxPoint(2, 2), wxSize(kTreeWidth, height), kTreeStyle);
  tree->SetBackgroundColour(colour);
  // The tree fills the page the notebook gives it, with the margins it was
  // made with.
  fill_page(page, tree, wxSize(kPageWidth - kTreeWidth, kPageHeight - height));
  return tree;
}

void fill_side(int side) {
  copy_cut(g_scan_target, sizeof g_scan_target, platform::join_path(g_pfile_dir, g_pfile_name));
  fill_directory_tree(g_side_tree[side], g_side_list[side], g_side_paths[side], side, g_side_items[side],
                      g_side_item_count[side], g_side_root_dir[side]);
}

}  // namespace

void D_POP5::CreateControls() {
  // 1. The title, from the current puzzle file; the viewer's from the
  // library it shows (it shows no file of the user's), until a file is
  // chosen in its tree.
  const std::string current =
      g_explorer_mode == 2 ? std::string(g_library_dir) : platform::join_path(g_pfile_dir, g_pfile_name);
  SetTitle(wxString(g_explorer_mode == 2 || g_explorer_mode == 3 ? "Sample Library: " : "Puzzle File Explore: ") +
           wx_path(current));
  // 2.
  copy_cut(g_default_pfile_path, sizeof g_default_pfile_path,
           platform::join_path(g_explorer_start_dir, DEFAULT_PFILE_NAME));
  // 3. The state of one opening.
  g_explorer_restore = 1;
  g_explorer_ready = 0;
  g_copied_puzzle_count = 0;
  g_copied_entry_state = 0;
  g_no_file_confirmation = 0;
  g_list_sync = 0;
  for (int s = 0; s < 2; s++) {
    g_side_tree[s] = nullptr;
    g_side_list[s] = nullptr;
    g_side_page[s] = nullptr;
    g_side_item_count[s] = 0;
    g_side_file_item[s] = wxTreeItemId();
    g_side_dir[s][0] = 0;
    g_side_file[s][0] = 0;
    g_side_paths[s].clear();
  }
  g_explorer_notebook = nullptr;
  g_explorer_tree = nullptr;
  g_explorer_list = nullptr;
  g_tree_item_count = 0;

  // 4. The controls of the frame.
  browser_button = new wxButton(this, ID_EXPLORER_SET_BROWSER, "Set Browser", wxPoint(40, 495), wxSize(90, 20));
  keep_button = new wxButton(this, wxID_ANY, "Keep and Exit", wxPoint(450, 495), wxSize(80, 20));
  keep_button->PushEventHandler(new D_POP5Evt(this));
  g_restore_button = new wxButton(this, wxID_ANY, "Exit and Restore", wxPoint(540, 495), wxSize(100, 20));
  g_restore_button->PushEventHandler(new D_POP5Evt(this));
  // A grid in the buffer (the viewer opens over one) comes back from the
  // backup as well.
  g_restore_button->Enable(g_puzzle_index != -1 || haveorgiload != 0);
  SetBackgroundColour(colour_bgr(g_frame_colour));

  g_check_no_confirmation = make_check(this, ID_EXPLORER_NO_CONFIRM, 300, 12);
  g_check_no_confirmation->Enable(!(g_explorer_sample_library == 1 || g_explorer_editable == 0));
  new wxStaticText(this, wxID_ANY, "No File Confirmation", wxPoint(320, 12), wxSize(150, 13));
  g_check_open_3d = make_check(this, ID_EXPLORER_OPEN_3D, 470, 12);
  new wxStaticText(this, wxID_ANY, "Open 3D:", wxPoint(490, 12), wxSize(80, 13));
  g_check_open_2d = make_check(this, ID_EXPLORER_OPEN_2D, 560, 12);
  new wxStaticText(this, wxID_ANY, "Open 2D:", wxPoint(580, 12), wxSize(80, 13));

  g_explorer_notebook = new wxNotebook(this, ID_EXPLORER_NOTEBOOK, wxPoint(10, 15), wxSize(250, 465));
  // The viewer has one side: nothing to choose.
  if (g_explorer_editable == 1) g_explorer_notebook->SetToolTip("Choose Left or Right Directory Listing");
  g_explorer_notebook->SetBackgroundColour(colour_bgr(g_frame_colour));

  // 5. Single selection in the sample library, extended otherwise.
  g_explorer_list_style =
      wxALWAYS_SHOW_SB | (g_explorer_sample_library == 1 ? wxLB_SINGLE : wxLB_EXTENDED | wxLB_MULTIPLE);

  // 6. The page of side 0, its tree and its list.
  g_side_page[0] = add_page(0, g_explorer_folder == 1 ? "Library" : "Puzzles");
  g_side_tree[0] = make_tree(g_side_page[0], 461, kLeftColour);
  g_side_list[0] = make_list(this, kLeftColour);

  // 7. The row height, the list's own.
  explorer_measure_rows();

  // 8. Side 0.
  g_explorer_tree = g_side_tree[0];
  g_explorer_list = g_side_list[0];
  fill_side(0);
  const wxTreeItemId root0 = g_side_tree[0]->GetRootItem();
  if (root0.IsOk()) g_side_tree[0]->Expand(root0);
  if (g_side_item_count[0] > 0 && g_side_items[0][g_side_item_count[0] - 1].IsOk())
    g_side_tree[0]->EnsureVisible(g_side_items[0][g_side_item_count[0] - 1]);

  // 9. Side 1.
  if (g_explorer_editable == 1) {
    g_side_page[1] = add_page(1, g_explorer_folder == 0 ? "Puzzles" : "Library");
    g_side_tree[1] = make_tree(g_side_page[1], 463, kRightColour);
    g_side_list[1] = make_list(this, kRightColour);
    fill_side(1);
    g_side_list[1]->Hide();
    const wxTreeItemId root1 = g_side_tree[1]->GetRootItem();
    if (root1.IsOk()) g_side_tree[1]->Expand(root1);
  }

  // 10. Side 0 is current.
  g_explorer_side = 0;
  g_explorer_notebook->SetSelection(0);
  g_side_puzzle_count[0] = g_side_puzzle_count[1] = g_puzzle_count;
  explorer_select_side(0);

  // 11. The folder that holds cut and copied entries, which only the tree's
  // commands use: the methods library's viewer has none of them.
  const std::string temp = platform::join_path(g_home_dir, kTempFolder);
  if (g_explorer_editable != 0 && !platform::path_exists(temp)) platform::call_mkdir(temp, 0777);
  g_keep_enabled = 0;
  g_explorer_ready = 1;

  // 12. Icon, buttons, colour, the view preset; centred.
  if (platform::path_exists(EXPLORER_ICON_FILE)) {
    wxLogNull quiet;
    wxIcon icon;
    if (icon.LoadFile(EXPLORER_ICON_FILE, wxBITMAP_TYPE_ICO) && icon.IsOk()) SetIcon(icon);
  }
  browser_button->Show(g_interface_level != 0);
  keep_button->Disable();
  SetBackgroundColour(colour_bgr(g_frame_colour));
  g_explorer_view_preset = 0;
  // The places above are least places: the controls grow to their texts.
  fit.capture(this);
  fit.apply();
  Centre(wxBOTH);
  Refresh();
}

D_POP5::~D_POP5() {
  g_explorer_ready = 0;
  for (wxButton* b : {g_restore_button, keep_button})
    if (b != nullptr && b->GetEventHandler() != b) b->PopEventHandler(true);
  for (int s = 0; s < 2; s++)
    if (g_side_list[s] != nullptr) g_side_list[s]->Destroy();
  for (int s = 0; s < 2; s++)
    if (g_side_tree[s] != nullptr) g_side_tree[s]->Destroy();
  // The notebook deletes the pages it holds.
  if (g_explorer_notebook != nullptr) {
    g_explorer_notebook->DeleteAllPages();
    g_explorer_notebook->Destroy();
  } else {
    for (int s = 0; s < 2; s++)
      if (g_side_page[s] != nullptr) g_side_page[s]->Destroy();
  }
  g_list_selections.clear();
  g_side_paths[0].clear();
  g_side_paths[1].clear();
  g_expanded_paths.clear();
  g_explorer_mode = 0;
  g_redraw = 1;
}

void update_explorer_title() {
  if (g_explorer_window == nullptr || g_explorer_tree == nullptr) return;
  const wxString prefix = title_prefix();
  const wxTreeItemId sel = g_explorer_tree->GetSelection();
  if (!sel.IsOk()) {
    g_explorer_window->SetTitle(prefix);
    return;
  }
  for (int i = 0; i < g_tree_item_count; i++)
    if (g_tree_items[i] == sel && i < static_cast<int>(g_tree_paths->size())) {
      g_explorer_window->SetTitle(prefix +
                                  wx_path(platform::join_path(g_side_root_dir[g_explorer_side], (*g_tree_paths)[i])));
      return;
    }
  g_explorer_window->SetTitle(prefix + " ***");
}

void explorer_select_side(int side) {
  const int s = side == 1 ? 1 : 0;
  copy_cut(g_pfile_name, sizeof g_pfile_name, g_side_file[s]);
  copy_cut(g_pfile_dir, sizeof g_pfile_dir, g_side_dir[s]);
  // The count is the one of g_explorer_side: the callers set it first.
  g_puzzle_count = g_side_puzzle_count[g_explorer_side == 1 ? 1 : 0];
  g_explorer_tree = g_side_tree[s];
  g_explorer_list = g_side_list[s];
  g_tree_paths = &g_side_paths[s];
  g_tree_items = g_side_items[s];
  g_tree_item_count = g_side_item_count[s];
}

void explorer_apply_mode() {
  if (g_explorer_window != nullptr && g_explorer_window->browser_button != nullptr) {
    g_explorer_window->browser_button->Show(g_interface_level != 0);
    g_explorer_window->fit.apply();
  }
}

void ask_switch_explorer(wxWindow* parent, int mode) {
  static const char* const kMessages[4] = {"", "Please exit the Puzzle Explorer first.",
                                           "Please exit the Library Viewer first.",
                                           "Please exit the Library Editor first."};
  const int open = g_explorer_mode;
  if (open < 1 || open > 3) return;
  if (open == mode) {
    if (g_explorer_window != nullptr) {
      if (g_explorer_window->IsIconized()) g_explorer_window->Iconize(false);
      g_explorer_window->Raise();
    }
    return;
  }
  message_box(parent, kMessages[open], "Switch Windows", wxOK);
}

void D_POP5::OnCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  if (id < ID_EXPLORER_OPEN_3D || id > ID_TREE_NEW_DIR) return;
  // Each list shows what the command left once, at its end.
  ListBatch batch;
  switch (id) {
    case ID_EXPLORER_OPEN_3D:
      if (event.IsChecked()) {
        g_explorer_view_preset = 1;
        g_check_open_2d->SetValue(false);
      } else {
        g_explorer_view_preset = 0;
      }
      break;
    case ID_EXPLORER_OPEN_2D:
      if (event.IsChecked()) {
        g_explorer_view_preset = 2;
        g_check_open_3d->SetValue(false);
      } else {
        g_explorer_view_preset = 0;
      }
      break;
    case ID_EXPLORER_NO_CONFIRM:
      g_no_file_confirmation = event.IsChecked() ? 1 : 0;
      break;
    case ID_EXPLORER_NOTEBOOK: {
      const int page = g_explorer_notebook != nullptr ? g_explorer_notebook->GetSelection() : 0;
      const int before = g_explorer_side;
      g_explorer_side = page == 1 ? 1 : 0;
      if (!g_explorer_editable || g_explorer_ready != 1) break;
      // The side's file becomes the engine's current puzzle file: refused
      // while a long operation runs, and the page shown before comes back.
      EnginePark park;
      if (!park) {
        g_explorer_side = before;
        g_explorer_notebook->ChangeSelection(static_cast<size_t>(before));
        break;
      }
      explorer_select_side(g_explorer_side);
      if (g_side_list[0] != nullptr) g_side_list[0]->Show(g_explorer_side == 0);
      if (g_side_list[1] != nullptr) g_side_list[1]->Show(g_explorer_side == 1);
      // The side's list is read again as it comes up: the file may have
      // changed since it was read, also where a command on the other side
      // or on the puzzle's own file found that change, and a command by row
      // acts on the rows as they are shown now. Its marked row is the one
      // of a file opened (the puzzle's own row in its own file, else the
      // file's last puzzle used); the row it had selected (which followed
      // the file's changes) is selected again.
      if (g_side_file_open[g_explorer_side] == 1) {
        refresh_puzzle_list(2);
        g_puzzle_sel = g_side_sel_row[g_explorer_side];
        refresh_puzzle_list(5);
      }
      update_explorer_title();
      break;
    }
    default:
      // The tree menu's commands and "Set Browser", then the list menu's.
      if (explorer_file_command(id)) break;
      if (explorer_puzzle_command(id)) break;
      break;
  }
}

// ---- Directory tree ---------------------------------------------------------------------------------------

void fill_directory_tree(TTree* tree, YList* list, std::vector<std::string>& paths, int side, wxTreeItemId* items,
                         int& count, const char* root) {
  // 1.
  g_tree_items = items;
  g_tree_parent[1] = 0;
  g_explorer_tree = tree;
  g_explorer_list = list;
  g_explorer_side = side;
  // 2. The view start of the tree, a scrolled window.
  int view_x = 0, view_y = 0;
  tree->GetViewStart(&view_x, &view_y);
  // 3. The expanded folders, by relative path.
  g_expanded_paths.clear();
  if (g_side_item_count[side] > static_cast<int>(tree->GetCount()) ||
      g_side_item_count[side] > static_cast<int>(paths.size())) {
    log_text(side == 0 ? "GE:cross check A\n" : "GE:cross check B\n", 3);
  } else {
    for (int i = 0; i < g_side_item_count[side]; i++)
      if (items[i].IsOk() && tree->IsExpanded(items[i])) g_expanded_paths.push_back(paths[i]);
  }
  // 4.
  g_scan_root_len = static_cast<int>(std::strlen(root)) + 1;
  paths.clear();
  paths.emplace_back();
  g_tree_item_count = 0;
  g_scan_match = -1;
  g_side_file_open[side] = 0;
  // 5. The root, entry 0.
  // The side's file item and the pop-up's entry go with the others (the
  // walk finds the file's again where it still stands): an id kept would
  // name a freed item.
  if (entry_of(side, g_popup_tree_item) >= 0) g_popup_tree_item = wxTreeItemId();
  tree->DeleteAllItems();
  for (int i = 0; i < EXPLORER_MAX_ENTRIES; i++) items[i] = wxTreeItemId();
  g_side_file_item[side] = wxTreeItemId();
  items[0] = tree->AddRoot(wx_path(root));
  tree->SetItemBold(items[0]);
  g_tree_item_count = 1;
  // 6. and 7. The walk, folder by folder in a fixed order.
  wxDirTraverserS traverser(&paths);
  const bool opened = sorted_walk(
      root, [&traverser](const std::string& p) { return static_cast<int>(traverser.OnDir(wx_path(p))); },
      [&traverser](const std::string& p) { return static_cast<int>(traverser.OnFile(wx_path(p))); });
  if (!opened) {
    log_text("Can't open directory\n", 3);
    count = 1;
    return;
  }
  // 8.
  count = g_tree_item_count;
  // 9. The closing item, not an entry.
  tree->AppendItem(items[0], "end");
  // 10. The wanted puzzle file, or a list without a file.
  if (g_scan_match != -1 && g_side_file_open[side] == 1)
    explorer_open_file(root, paths[g_scan_match].c_str(), side);
  else
    fill_puzzle_list(g_puzzle_index, 0);
  // 11. The folders expanded before.
  if (count > static_cast<int>(paths.size())) {
    log_text("SE:cross check B\n", 3);
  } else {
    for (int i = 0; i < count; i++)
      if (items[i].IsOk() &&
          std::find(g_expanded_paths.begin(), g_expanded_paths.end(), paths[i]) != g_expanded_paths.end())
        tree->Expand(items[i]);
  }
  // 12.
  tree->Scroll(view_x, view_y);
}

namespace {

// The relative path of a path the walk reported; false when the path is not
// below the root.
bool relative_of(const wxString& path, std::string& relative) {
  const std::string full = path_bytes(path);
  if (static_cast<int>(full.size()) <= g_scan_root_len) return false;
  relative = full.substr(static_cast<size_t>(g_scan_root_len));
  return true;
}

}  // namespace

wxDirTraverseResult wxDirTraverserS::OnDir(const wxString& path) {
  // 1.
  if (g_tree_item_count >= EXPLORER_MAX_ENTRIES) return wxDIR_STOP;
  // 2.
  std::string relative;
  if (!relative_of(path, relative)) return wxDIR_CONTINUE;
  copy_cut(name, sizeof name, relative);
  level = path_depth(name) + 1;
  // 3.
  path_list->push_back(name);
  const int index = g_tree_item_count++;
  // 4.
  const std::string label = tree_label_from_path(name, g_explorer_folder == 1);
  copy_cut(name, sizeof name, label);
  const wxTreeItemId item = g_explorer_tree->AppendItem(g_tree_items[g_tree_parent[level]], wx_path(name));
  last_item = item;
  g_tree_items[index] = item;
  // 5. to 7.
  highlight_current_file(path_bytes(path), item, 0);
  g_explorer_tree->SetItemBold(item);
  g_tree_parent[level + 1] = index;
  // 8.
  return g_tree_item_count < EXPLORER_MAX_ENTRIES ? wxDIR_CONTINUE : wxDIR_STOP;
}

wxDirTraverseResult wxDirTraverserS::OnFile(const wxString& path) {
  // 1. Puzzle files only.
  std::string relative;
  if (!relative_of(path, relative)) return wxDIR_CONTINUE;
  copy_cut(name, sizeof name, relative);
  if (std::strstr(name, ".sud") == nullptr) return wxDIR_CONTINUE;
  // 2.
  if (g_tree_item_count >= EXPLORER_MAX_ENTRIES) return wxDIR_STOP;
  // 3.
  path_list->push_back(name);
  level = path_depth(name);
  const int index = g_tree_item_count++;
  // 4.
  const std::string label = tree_label_from_path(name, g_explorer_folder == 1);
  copy_cut(name, sizeof name, label);
  const wxTreeItemId item = g_explorer_tree->AppendItem(g_tree_items[g_tree_parent[level + 1]], wx_path(name));
  last_item = item;
  g_tree_items[index] = item;
  // 5.
  highlight_current_file(path_bytes(path), item, 1);
  // 6.
  return g_tree_item_count < EXPLORER_MAX_ENTRIES ? wxDIR_CONTINUE : wxDIR_STOP;
}

void highlight_current_file(const std::string& full_path, const wxTreeItemId& item, int is_file) {
  if (full_path != g_scan_target) return;
  g_scan_match = g_tree_item_count - 1;
  g_side_file_open[g_explorer_side] = is_file;
  // The selection event is dropped while g_explorer_ready is 0.
  g_explorer_tree->SelectItem(item);
  if (is_file == 1) g_side_file_item[g_explorer_side] = item;
  g_explorer_tree->SetItemBold(item);
  g_explorer_tree->EnsureVisible(item);
}

void reload_explorer_side(int mode, int both) {
  // 1.
  g_explorer_ready = 0;
  const int saved = g_explorer_side;
  g_side_puzzle_count[0] = g_side_puzzle_count[1] = 0;
  // 2.
  wxTreeItemId sel[2];
  if (g_side_tree[0] != nullptr) sel[0] = g_side_tree[0]->GetSelection();
  if (g_explorer_editable == 1 && g_side_tree[1] != nullptr) sel[1] = g_side_tree[1]->GetSelection();
  // 3. The selected entry went: a neighbouring entry that is not bold, else
  // the parent folder.
  if (mode == 1 && g_explorer_tree != nullptr && sel[saved].IsOk()) {
    const wxTreeItemId s = sel[saved];
    wxTreeItemId next = next_shown(g_explorer_tree, s);
    if (!next.IsOk() || g_explorer_tree->IsBold(next)) {
      next = prev_shown(g_explorer_tree, s);
      if (!next.IsOk() || g_explorer_tree->IsBold(next)) {
        next = g_explorer_tree->GetItemParent(s);
        g_side_file_item[saved] = wxTreeItemId();
      }
    }
    sel[saved] = next;
  }
  // 4. and 5. The names to select again.
  std::string name[2];
  for (int s = 0; s < 2; s++) {
    const int i = entry_of(s, sel[s]);
    if (i >= 0 && i < static_cast<int>(g_side_paths[s].size())) name[s] = g_side_paths[s][i];
  }
  if (mode == 0 || mode == 2) {
    if (both != 0)
      name[0] = name[1] = g_reselect_name;
    else
      name[saved] = g_reselect_name;
  }
  // 6. and 7. Both trees again; an empty name selects nothing. The current
  // side comes last: the file it opens is then the current puzzle file, the
  // one whose index the store holds and the main window's list shows, and
  // the scan state is its own.
  if (g_explorer_editable != 1) g_side_item_count[1] = 0;
  for (const int s : {1 - saved, saved}) {
    if (s == 1 && g_explorer_editable != 1) continue;
    if (g_side_tree[s] == nullptr) continue;
    g_explorer_side = s;
    copy_cut(g_scan_target, sizeof g_scan_target,
             name[s].empty() ? std::string(g_side_root_dir[s]) + "/" : platform::join_path(g_side_root_dir[s], name[s]));
    const bool hide = saved == 0;
    if (hide) g_side_tree[s]->Hide();
    fill_directory_tree(g_side_tree[s], g_side_list[s], g_side_paths[s], s, g_side_items[s], g_side_item_count[s],
                        g_side_root_dir[s]);
    if (hide) g_side_tree[s]->Show();
  }
  // 8.
  g_explorer_side = saved;
  explorer_select_side(saved);
  update_explorer_title();
  g_explorer_ready = 1;
}

int tree_item_index(const wxTreeItemId& item) {
  if (!item.IsOk()) return -1;
  for (int i = 0; i < g_tree_item_count; i++)
    if (g_tree_items[i] == item) return i;
  return -1;
}

wxMenu* make_tree_menu() {
  const int i = tree_item_index(g_popup_tree_item);
  if (i < 0 || g_explorer_tree == nullptr || i >= static_cast<int>(g_tree_paths->size())) return nullptr;
  const std::string full = platform::join_path(g_side_root_dir[g_explorer_side], (*g_tree_paths)[i]);
  const bool is_default = full == g_default_pfile_path;
  const bool is_folder = !g_explorer_tree->GetItemText(g_popup_tree_item).Contains(".sud");
  return to_wx_menu(tree_menu(i == 0, is_default, is_folder, g_copied_entry_state));
}

void TTree::OnRightDown(wxMouseEvent& event) {
  // 1.
  if (g_explorer_folder == 1 || g_explorer_tree == nullptr) {
    event.Skip();
    return;
  }
  // 2. The menu acts on the selection, not on the item under the pointer.
  const wxTreeItemId s = g_explorer_tree->GetSelection();
  if (!s.IsOk()) {
    event.Skip();
    return;
  }
  if (tree_item_index(s) < 0) return;
  // 3. to 5.
  g_popup_tree_item = s;
  wxMenu* menu = make_tree_menu();
  if (menu == nullptr) return;
  pop_up(this, menu, event.GetPosition() + wxPoint(5, 5));
  delete menu;
  // Not passed on: the tree control would then select the item under the
  // pointer, and the command may have refilled the tree, so that it would
  // take the new entry's selection away (or open another file).
}

void TTree::OnMouse(wxMouseEvent& event) {
  if (event.Leaving() && g_explorer_list != nullptr && g_explorer_list->HasCapture()) g_explorer_list->ReleaseMouse();
  event.Skip();
}

// ---- Puzzle lists ------------------------------------------------------------------------------------------

namespace {

// The puzzle viewed last in each file of the methods library during this
// run, by the file's resolved path.
std::map<std::string, int> g_library_positions;

}  // namespace

void note_library_position() {
  if (g_explorer_sample_library != 1 || g_puzzle_index < 0 || is_last_pfile() == 0) return;
  const std::string file = current_pfile_path();
  if (is_library_file(file)) g_library_positions[platform::resolved_path(file)] = g_puzzle_index;
}

int explorer_open_file(const char* root, const char* relative, int side) {
  // 1.
  if (std::strlen(root) + std::strlen(relative) > static_cast<size_t>(EXPLORER_MAX_PATH)) {
    log_text("Pop5:long file\n", 3);
    return 0;
  }
  // The viewer leaves the file it shows: where the user was in it.
  note_library_position();
  // 2. The folder and the name become the current puzzle file.
  const std::string full = platform::join_path(root, relative);
  const size_t cut = full.rfind('/');
  copy_cut(g_pfile_name, sizeof g_pfile_name, cut == std::string::npos ? full : full.substr(cut + 1));
  copy_cut(g_pfile_dir, sizeof g_pfile_dir, cut == std::string::npos ? std::string() : full.substr(0, cut));
  // 3. Its index, the main list and this list.
  refresh_puzzle_list(2);
  // 4.
  const int s = side == 1 ? 1 : 0;
  g_side_puzzle_count[s] = g_puzzle_count;
  copy_cut(g_side_file[s], sizeof g_side_file[s], g_pfile_name);
  copy_cut(g_side_dir[s], sizeof g_side_dir[s], g_pfile_dir);
  // 5. The sample library loads at once the puzzle viewed last in the file
  // in this run, else the file's stored current puzzle.
  if (g_explorer_sample_library == 1 && g_explorer_editable == 0 && g_puzzle_count > 0) {
    const auto viewed = g_library_positions.find(platform::resolved_path(full));
    if (viewed != g_library_positions.end() && viewed->second < g_puzzle_count) {
      g_puzzle_index = viewed->second;
      g_puzzle_sel = viewed->second;
      refresh_puzzle_list(1);
    }
    post_reload(g_puzzle_index, LOAD_PFILE);
  }
  return 1;
}

void fill_puzzle_list(int sel, int from_file) {
  YList* list = g_explorer_list;
  if (list == nullptr) return;
  // The rows come from the store's index.
  EnginePark park(EnginePark::kQuery);
  if (!park) return;
  if (!g_rows_measured) explorer_measure_rows();
  const int side = g_explorer_side == 1 ? 1 : 0;
  // 1.
  if (g_side_file_open[side] == 0) {
    g_puzzle_sel = 0;
    g_side_puzzle_count[side] = 0;
  } else if (from_file != 0) {
    g_side_puzzle_count[side] = g_puzzle_count;
  }
  // 2.
  const int n = std::clamp(g_side_puzzle_count[side], 0, EXPLORER_MAX_ROWS);
  // 3.
  const int top = list->shown_top();
  // 4. The rows. The current puzzle is marked, or the rows starred
  // while it is no record, only when the file is the one the last loaded
  // puzzle came from. The viewer's list only shows the file's puzzles: no
  // row for a new one.
  const int current = g_puzzle_index;
  const bool last_file = is_last_pfile() != 0;
  const bool own_file = havelastload == 0 || last_file;
  const bool open = g_side_file_open[side] != 0;
  const bool viewer = g_explorer_sample_library == 1 && g_explorer_editable == 0;
  PuzzleRows rows;
  rows.form = PuzzleRows::Form::kExplorer;
  rows.count = n;
  rows.titles = index_titles(n);
  rows.starred = current == -1 && own_file;
  rows.marked = current != -1 && last_file ? current : -1;
  rows.urls = g_interface_level != 0;
  rows.closing = viewer && open ? PuzzleRows::Closing::kNone
                 : open         ? PuzzleRows::Closing::kNewCase
                                : PuzzleRows::Closing::kNoFile;
  // 5.
  if (sel != -1) g_puzzle_sel = sel;
  const int row = g_puzzle_sel;
  g_side_sel_row[side] = row;
  const auto centred = [row, top](RowList* l) { YList::KeepSelectionCentred(static_cast<YList*>(l), row, top); };
  list->show(rows, row, centred);
  // 6. The other side's list.
  if (g_list_sync != 0) {
    const int other = 1 - side;
    YList* o = g_side_list[other];
    if (o != nullptr && g_list_sync == 2) {
      g_side_puzzle_count[other] = g_side_puzzle_count[side];
      g_side_sel_row[other] = row;
      o->show(rows, row, centred);
    } else if (o != nullptr && g_list_sync == 1) {
      // Its current puzzle's mark goes.
      PuzzleRows unmarked = o->rows();
      unmarked.marked = -1;
      o->show(std::move(unmarked));
    }
    g_list_sync = 0;
  }
}

void puzzle_rows_moved(const char* path, const int* map, int n, int outside) {
  if (path == nullptr || map == nullptr || n <= 0) return;
  RowMap rows(map, map + n);
  std::string file(path);
  // The explorer's state is the GUI thread's.
  run_on_gui([file = std::move(file), rows = std::move(rows), outside] {
    const std::string key = pfile_key(file);
    for (int s = 0; s < 2; s++) {
      if (g_side_file_open[s] == 0) continue;
      if (pfile_key(platform::join_path(g_side_dir[s], g_side_file[s])) != key) continue;
      g_side_sel_row[s] = selection_through(rows, g_side_sel_row[s], outside != 0);
    }
  });
}

bool explorer_list_shows_current_file() {
  if (!explorer_live()) return false;
  const int side = g_explorer_side == 1 ? 1 : 0;
  // The file by the entry it is: the side may name it through a link.
  return g_side_file_open[side] != 0 &&
         platform::same_entry(platform::join_path(g_side_dir[side], g_side_file[side]), current_pfile_path());
}

namespace {

void scroll_to_first(YList* list, int first) {
  const int count = static_cast<int>(list->GetCount());
  if (count == 0) return;
  list->SetFirstItem(std::clamp(first, 0, count - 1));
}

}  // namespace

void YList::KeepSelectionCentred(YList* list, int row, int top) {
  scroll_to_first(list, first_row_centred(row, top, g_list_page_rows));
}

void YList::KeepSelectionVisible(YList* list, int row, int top) {
  scroll_to_first(list, first_row_visible(row, top, g_list_page_rows));
}

wxMenu* make_list_menu() {
  const int side = g_explorer_side == 1 ? 1 : 0;
  const int n = static_cast<int>(g_list_selections.size());
  if (n == 0) return nullptr;
  bool url_ok = false;
  if (EnginePark park(EnginePark::kQuery); park) url_ok = is_http_url(g_puzzle_url) != 0;
  return to_wx_menu(list_menu(n, g_list_selections[0], g_side_puzzle_count[side], g_interface_level != 0, url_ok,
                              g_copied_puzzle_count));
}

void YList::OnRightDown(wxMouseEvent& event) {
  // 1.
  if (g_explorer_folder == 1) return;
  // 2.
  read_selections(this);
  const int n = static_cast<int>(g_list_selections.size());
  const int side = g_explorer_side == 1 ? 1 : 0;
  if (n == 0 || g_side_file_open[side] == 0) return;
  // 3.
  const int first = g_list_selections[0];
  if (n == 1) {
    g_side_sel_row[side] = first;
    g_puzzle_sel = first;
  }
  // 4. Only over a selected row.
  const int hit = HitTest(event.GetPosition());
  if (hit == wxNOT_FOUND ||
      std::find(g_list_selections.begin(), g_list_selections.end(), hit) == g_list_selections.end())
    return;
  // 5. and 6.
  wxMenu* menu = make_list_menu();
  if (menu == nullptr) return;
  pop_up(this, menu, event.GetPosition() + wxPoint(5, 5));
  delete menu;
  event.Skip();
}

// ---- Selection and loading ----------------------------------------------------------------------------------

void TTree::OnSelChanged(wxTreeEvent& event) {
  // 1.
  if (g_explorer_ready == 0) return;
  // 2.
  const wxTreeItemId item = event.GetItem();
  if (!item.IsOk() || event.GetId() != ID_EXPLORER_TREE) {
    event.Skip();
    return;
  }
  // 3.
  const int i = tree_item_index(item);
  if (i < 0 || i >= static_cast<int>(g_tree_paths->size())) {
    event.Skip();
    return;
  }
  // The engine's current file changes: refused while a long operation runs.
  EnginePark park;
  if (!park) {
    event.Skip();
    return;
  }
  const int side = g_explorer_side == 1 ? 1 : 0;
  const std::string relative = (*g_tree_paths)[i];
  if (relative.find(".sud") != std::string::npos) {
    // 4. A puzzle file.
    g_side_file_open[side] = 1;
    explorer_open_file(g_side_root_dir[side], relative.c_str(), side);
    if (g_side_file_item[side].IsOk() && g_side_file_item[side] != item)
      g_explorer_tree->SetItemBold(g_side_file_item[side], false);
    g_side_file_item[side] = item;
    g_explorer_tree->SetItemBold(item);
  } else {
    // 5. A folder.
    g_side_file_open[side] = 0;
    if (g_side_file_item[side].IsOk()) {
      g_explorer_tree->SetItemBold(g_side_file_item[side], false);
      fill_puzzle_list(0, 0);
    }
    g_side_file_item[side] = wxTreeItemId();
  }
  update_explorer_title();
  // 6.
  event.Skip();
}

void explorer_load_puzzle(int n) {
  const int side = g_explorer_side == 1 ? 1 : 0;
  if (n >= 0 && n < g_side_puzzle_count[side] && g_side_file_open[side] == 1) {
    // The engine's current puzzle changes: refused, and the window stays as
    // it was, while a long operation runs.
    EnginePark park;
    if (!park) return;
    // The load acts on the row of the list as it was read (nothing is read
    // again before it); once done, the puzzle is the grid's and the lists
    // mark it.
    g_puzzle_sel = n;
    update_same_file_flag();
    g_side_sel_row[side] = n;
    post_reload(n, LOAD_PFILE);
  }
  if (g_keep_enabled == 0 && g_explorer_window != nullptr && g_explorer_window->keep_button != nullptr) {
    g_explorer_window->keep_button->Enable();
    g_keep_enabled = 1;
  }
}

namespace {

void list_pick(bool load) {
  if (g_explorer_list == nullptr) return;
  read_selections(g_explorer_list);
  if (g_list_selections.size() != 1) return;
  const int row = g_list_selections[0];
  if (row < 0) return;
  g_puzzle_sel = row;
  g_side_sel_row[g_explorer_side == 1 ? 1 : 0] = row;
  if (load) explorer_load_puzzle(row);
}

}  // namespace

void D_POP5::OnListSelect(wxCommandEvent& /*event*/) { list_pick(g_explorer_sample_library == 1); }

void D_POP5::OnListDoubleClick(wxCommandEvent& /*event*/) { list_pick(true); }

void YList::OnMouse(wxMouseEvent& event) {
  // 1.
  const int rotation = event.GetWheelRotation();
  if (rotation == 0) {
    if (event.Leaving() && g_explorer_list != nullptr && g_explorer_list->HasCapture())
      g_explorer_list->ReleaseMouse();
    event.Skip();
    return;
  }
  // 2.
  wxArrayInt sel;
  GetSelections(sel);
  if (g_just_loaded != 0 || sel.size() != 1 || sel[0] < 0) {
    event.Skip();
    return;
  }
  // 3. Towards the user (negative) moves down.
  const int row = sel[0];
  int next = row;
  if (rotation < 0) {
    if (row >= static_cast<int>(GetCount()) - 1) {
      event.Skip();
      return;
    }
    next = row + 1;
  } else {
    if (row == 0) {
      event.Skip();
      return;
    }
    next = row - 1;
  }
  // 4.
  Deselect(row);
  SetSelection(next);
  g_puzzle_sel = next;
  g_side_sel_row[g_explorer_side == 1 ? 1 : 0] = next;
  KeepSelectionVisible(this, next + 2, std::max(0, GetTopItem()));
  // 5. Shift as the event found it.
  if (event.ShiftDown() || g_explorer_sample_library == 1) explorer_load_puzzle(next);
  // 6. Not passed on: the list does not scroll as well.
}

int current_list_row(YList* list) {
  if (list == nullptr) return -1;
  const PuzzleRows& rows = list->rows();
  return !rows.starred && rows.marked >= 0 && rows.marked < rows.count ? rows.marked : -1;
}

void update_same_file_flag() {
  if (g_explorer_editable == 0) {
    g_list_sync = 0;
    return;
  }
  g_list_sync = 1;
  // One file, also when the two sides reach it under two names (a link to
  // its folder on one of them): the other list shows the same rows.
  if (g_side_file_open[0] == g_side_file_open[1] &&
      (g_side_file_open[0] == 0 ? std::strcmp(g_side_file[0], g_side_file[1]) == 0 &&
                                      std::strcmp(g_side_dir[0], g_side_dir[1]) == 0
                                : platform::same_entry(platform::join_path(g_side_dir[0], g_side_file[0]),
                                                       platform::join_path(g_side_dir[1], g_side_file[1]))))
    g_list_sync = 2;
}
