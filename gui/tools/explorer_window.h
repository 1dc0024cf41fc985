// The puzzle file explorer, "Puzzle File Explore": a tool frame with two sides
// (the two pages of a notebook), each with a directory tree of its root folder
// and a puzzle list of the file open on it. The main window opens it in one of
// three modes: the puzzle files of the "puzzle" folder (1), the read-only
// sample library of the "library" folder (2), or the edit library with the
// puzzle folder on the left and the library on the right (3).
//
// Threads: everything here runs on the GUI thread. Its reads of the puzzle
// store and its writes of the engine's current-file state run with the engine
// parked; while a long operation runs they are refused with the busy line and
// the window stays as it was. A list refill the engine asks for on its own
// thread is handed to the GUI thread (gui/main/puzzle_list.cpp).
#pragma once

#include <wx/dir.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/puzzle_file.h"
#include "engine/model/shared_word.h"
#include "gui/main/control_fit.h"
#include "gui/main/puzzle_rows.h"
#include "gui/tools/core/explorer_core.h"

class wxButton;
class wxCheckBox;
class wxMenu;
class wxNotebook;
class wxPanel;

class D_POP5 : public wxFrame {
 public:
  D_POP5(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
         const wxString& name);
  ~D_POP5() override;

  void CreateControls();
  // The check boxes, the notebook's page change, the two pop-up menus' items
  // and "Set Browser".
  void OnCommand(wxCommandEvent& event);
  void OnListSelect(wxCommandEvent& event);
  void OnListDoubleClick(wxCommandEvent& event);
  // Mouse entering the window and the window's destruction: passed on.
  void OnPassMouse(wxMouseEvent& event);
  void OnPassDestroy(wxWindowDestroyEvent& event);
  // A left click on one of the exit buttons: closes the window, keeping the
  // last loaded puzzle ("Keep and Exit") or restoring the one of the opening.
  void OnLeftDown(wxMouseEvent& event);
  // The close event: the window goes and explorer_closing runs.
  void OnClose(wxCloseEvent& event);

  wxButton* keep_button = nullptr;     // "Keep and Exit"
  // The controls fitted to their texts, the window to them.
  ControlFit fit;
  wxButton* browser_button = nullptr;  // "Set Browser"

 private:
  wxDECLARE_EVENT_TABLE();
};

// Pushed onto the two exit buttons: their left clicks go to the explorer.
class D_POP5Evt : public wxEvtHandler {
 public:
  explicit D_POP5Evt(D_POP5* owner) : pop(owner) {}
  void OnLeftDown(wxMouseEvent& event);
  D_POP5* pop;

 private:
  wxDECLARE_EVENT_TABLE();
};

class TTree : public wxTreeCtrl {
 public:
  TTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  void OnSelChanged(wxTreeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// A side's puzzle list: a virtual list of the file's rows (the wheel moves
// its selection, see OnMouse, before the list would scroll by it).
class YList : public RowList {
 public:
  YList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
  ~YList() override;
  void OnMouse(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  static void KeepSelectionCentred(YList* list, int row, int top);
  static void KeepSelectionVisible(YList* list, int row, int top);

 private:
  wxDECLARE_EVENT_TABLE();
};

// The traverser of one tree fill; the sorted walk calls it folder by folder.
class wxDirTraverserS : public wxDirTraverser {
 public:
  explicit wxDirTraverserS(std::vector<std::string>* paths) : path_list(paths) {}
  wxDirTraverseResult OnFile(const wxString& path) override;
  wxDirTraverseResult OnDir(const wxString& path) override;

  wxTreeItemId last_item;
  int level = 0;
  std::vector<std::string>* path_list;
  char name[EXPLORER_NAME_SIZE] = {};
};

// ---- The window and the mode ---------------------------------------------------------------------
extern D_POP5* g_explorer_window;
extern SharedWord<int> g_explorer_mode;  // 0 closed, 1 puzzle files, 2 sample library, 3 edit library
extern int g_explorer_editable;
extern int g_explorer_sample_library;
// (g_explorer_folder, which the engine reads too, is in engine/gui_api.h.)
extern wxNotebook* g_explorer_notebook;
extern wxPanel* g_side_page[2];
extern TTree* g_side_tree[2];
extern YList* g_side_list[2];
extern wxCheckBox* g_check_open_3d;
extern wxCheckBox* g_check_open_2d;
extern wxCheckBox* g_check_no_confirmation;
extern wxButton* g_restore_button;
extern int g_no_file_confirmation;
extern int g_explorer_restore;
extern uint8_t g_keep_enabled;
extern int g_explorer_ready;
extern long g_explorer_list_style;
extern int g_list_row_height;
extern int g_list_page_rows;

// ---- Per side -----------------------------------------------------------------------------------------
extern char g_side_root_dir[2][EXPLORER_ROOT_SIZE];
extern std::vector<std::string> g_side_paths[2];
extern wxTreeItemId g_side_items[2][EXPLORER_MAX_ENTRIES];
extern int g_side_item_count[2];
extern char g_side_dir[2][EXPLORER_NAME_SIZE];
extern char g_side_file[2][EXPLORER_NAME_SIZE];
extern int g_side_puzzle_count[2];
extern int g_side_file_open[2];
extern wxTreeItemId g_side_file_item[2];
extern int g_side_sel_row[2];

// ---- The current side ----------------------------------------------------------------------------------
extern int g_explorer_side;
extern TTree* g_explorer_tree;
extern YList* g_explorer_list;
extern std::vector<std::string>* g_tree_paths;
extern wxTreeItemId* g_tree_items;
extern int g_tree_item_count;

// ---- Scans, menus and copy buffers --------------------------------------------------------------------------
extern int g_scan_root_len;
extern int g_tree_parent[11];
extern char g_scan_target[EXPLORER_NAME_SIZE];
extern int g_scan_match;
extern std::vector<std::string> g_expanded_paths;
extern char g_reselect_name[EXPLORER_NAME_SIZE];
extern char g_default_pfile_path[EXPLORER_ROOT_SIZE];
extern wxTreeItemId g_popup_tree_item;
extern std::vector<int> g_list_selections;
extern uint8_t g_list_sync;
extern uint16_t g_copied_puzzles[EXPLORER_MAX_SELECTION];
extern int g_copied_puzzle_count;
extern int g_copied_entry_state;
extern char g_copied_entry_temp[EXPLORER_NAME_SIZE];
extern char g_copied_entry_name[EXPLORER_NAME_SIZE];

// ---- Window and sides ------------------------------------------------------------------------------------
void update_explorer_title();
void explorer_select_side(int side);
void explorer_apply_mode();
// The main frame's opener (SimFrame::OnExplorer, gui/main/tool_windows.cpp)
// with an explorer open: raises it, or names the open one.
void ask_switch_explorer(wxWindow* parent, int mode);
// True while an explorer window exists and is not being destroyed.
bool explorer_live();
// Measures the lists' row height once the list shows a row (GTK knows it
// only then); true when it was measured.
bool explorer_measure_rows();

// ---- Directory tree ----------------------------------------------------------------------------------------
void fill_directory_tree(TTree* tree, YList* list, std::vector<std::string>& paths, int side, wxTreeItemId* items,
                         int& count, const char* root);
void highlight_current_file(const std::string& full_path, const wxTreeItemId& item, int is_file);
// Both trees refilled after a file operation. Mode 1: the current side's
// selected entry went (cut or deleted) and a neighbour is selected; modes 0
// and 2: the entry g_reselect_name is selected, on both sides with both;
// mode 3: each side keeps its selection (entries came back elsewhere).
void reload_explorer_side(int mode, int both);
int tree_item_index(const wxTreeItemId& item);
// The tree's pop-up menu for g_popup_tree_item (the caller deletes it); null
// when that item is no entry.
wxMenu* make_tree_menu();

// Pops a pop-up menu up on window at pos; tests replace it (the hook gets the
// menu and answers nothing), so that they read the menu without a modal loop.
using ExplorerMenuHook = void (*)(wxWindow* window, wxMenu* menu);
void set_explorer_menu_hook(ExplorerMenuHook hook);

// ---- Puzzle lists ----------------------------------------------------------------------------------------
// In the methods library's viewer a file opens at the puzzle the user
// viewed last in it during this run (the viewer writes nothing into the
// library's files, also not their last puzzle used), else at the puzzle its
// header names. The position is noted whenever the viewer leaves a file:
// another file opened, the viewer closed.
int explorer_open_file(const char* root, const char* relative, int side);
// Notes the viewer's position in the file it shows (the engine parked).
void note_library_position();
void fill_puzzle_list(int sel, int from_file);
// True while the current side's list shows the current puzzle file (a side
// with no file open, or with another file than the current one, shows
// other rows). GUI thread, the engine parked (it reads the current file).
bool explorer_list_shows_current_file();
// The list's pop-up menu for the rows in g_list_selections (the caller
// deletes it).
wxMenu* make_list_menu();

// ---- Selection and loading --------------------------------------------------------------------------------
void explorer_load_puzzle(int n);
int current_list_row(YList* list);
void update_same_file_flag();
