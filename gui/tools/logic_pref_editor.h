// The logic preference editor, "Logic Preference Editor": the four
// preference arrays as four trees on two notebooks (the current settings on
// the left; User 1, User 2 and the defaults on the right), with Save (current
// into the user slot shown) and Restore (the slot shown into the current
// settings). Opened from the step-solver window's Settings menu; at most one
// exists. Everything here runs on the GUI thread; the engine never touches
// the preference arrays.
#pragma once

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/main/control_fit.h"
#include "gui/tools/core/logic_prefs.h"

class wxBookCtrlEvent;
class wxButton;
class wxNotebook;
class D_POP2;

inline constexpr int ID_LOGIC_USER_BOOK = 11120;
inline constexpr int ID_LOGIC_CURRENT_BOOK = 11121;
inline constexpr int LOGIC_EDITOR_WIDTH = 460;
inline constexpr int LOGIC_EDITOR_HEIGHT = 555;

// Pushed onto Save, Restore and Exit: the left button going down on one of
// them reaches the editor's D_POP2::OnButton.
class D_POP2Evt : public wxEvtHandler {
 public:
  explicit D_POP2Evt(D_POP2* owner) : pop(owner) {}
  void OnLeftDown(wxMouseEvent& event);
  D_POP2* pop;

 private:
  wxDECLARE_EVENT_TABLE();
};

// The panel each tree stands on.
class Vpanel0 : public wxPanel {
 public:
  Vpanel0(wxWindow* parent, int, int, int width, int height);
};

class D_POP2 : public wxFrame {
 public:
  D_POP2(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
         const wxString& name);
  ~D_POP2() override;

  void CreateControls();
  void OnClose(wxCloseEvent& event);
  // Save, Restore or Exit, by the event's object; the event goes on.
  void OnButton(wxMouseEvent& event);
  void OnCreate(wxWindowCreateEvent& event);
  void OnDestroy(wxWindowDestroyEvent& event);
  // The right notebook's page: the slot Save and Restore act on.
  void OnPageChanged(wxBookCtrlEvent& event);
  // The labels and enabling of Save and Restore for page.
  void LabelButtons(int page);
  // The controls fitted again (a rebuilt tree may need another width).
  void Refit();

  wxButton* exit_button = nullptr;
  wxButton* save_button = nullptr;
  wxButton* restore_button = nullptr;

 private:
  ControlFit fit_;
  wxDECLARE_EVENT_TABLE();
};

extern int g_logic_editor_open;
extern D_POP2* g_logic_editor_window;
extern int g_logic_user_page;  // 0 "User 1", 1 "User 2", 2 "Default"
extern wxNotebook* g_logic_user_book;
extern wxNotebook* g_logic_current_book;
extern int g_logic_default_tree_colour;  // 0xBBGGRR
extern wxBitmap g_logic_tree_bitmaps[LOGIC_TREE_IMAGES];

// The ten icons into the trees' image list and, scaled to size x size, into
// the legend's bitmaps; a missing icon gets a placeholder in its slot.
void load_logic_tree_icons(wxWindow* window, int size);

// Opens the editor on parent, or raises the open one.
void open_logic_editor(wxWindow* parent);
// Closes an open editor (its flag cleared first).
void close_logic_editor();
