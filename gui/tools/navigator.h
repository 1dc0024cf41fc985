// The chaotic search navigator, "VOREL Chaotic Search Navigator": the
// settings of the engine's trace and chaotic search in check boxes, radio
// boxes and number fields, and the buttons that start its runs (a run is
// CMD_CHAOS in g_command with its kind in g_trace_kind). At most one exists;
// open_navigator (gui/main/tool_windows.h) makes it.
//
// Threads: everything here runs on the GUI thread. The settings, which a run
// reads, are written with the engine parked; while a long operation runs an
// edit is refused with the busy line (once per field edit) and the controls
// show the stored settings again. The controls show a copy of the settings
// taken with the engine parked or, from the engine loop's refresh, on the
// engine's thread; filling them raises no events, so showing never stores.
#pragma once

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "engine/model/shared_word.h"
#include "gui/main/control_fit.h"
#include "gui/tools/core/navigator_rules.h"

class D_POP6;

// The two search-range fields (Start 2012, End 2013): read on losing focus.
class PTextCtrl : public wxTextCtrl {
 public:
  PTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size);
  void OnKillFocus(wxFocusEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// A left-button handler that forwards to its owner; none is ever made.
class D_POP6Evt : public wxEvtHandler {
 public:
  explicit D_POP6Evt(D_POP6* owner) : pop(owner) {}
  void OnLeftDown(wxMouseEvent& event);
  D_POP6* pop;

 private:
  wxDECLARE_EVENT_TABLE();
};

inline constexpr int NAVIGATOR_WIDTH = 400;
inline constexpr int NAVIGATOR_HEIGHT = 580;

class D_POP6 : public wxFrame {
 public:
  D_POP6(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
         const wxString& name);
  ~D_POP6() override;

  virtual void BeginCreate() {}
  virtual void EndCreate() {}
  // Centred on the parent in both directions.
  virtual void CentreFrame();

  void CreateControls();
  // The stored settings into the controls (read with the engine parked; the
  // last copy shown while a long operation runs).
  void SettingsToControls();
  // A copy of the settings into the controls, without events.
  void ShowSettings(const NavSettings& settings);

  void OnCommand(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnCreate(wxWindowCreateEvent& event);
  void OnDestroy(wxWindowDestroyEvent& event);
  // A number field lost the focus: a refused edit shows the stored value.
  void OnFieldKillFocus(wxFocusEvent& event);

 private:
  ControlFit fit_;
  wxDECLARE_EVENT_TABLE();
};

extern SharedWord<int> g_navigator_open;
extern int g_navigator_ready;
extern D_POP6* g_navigator_window;

// The labels of the boxes of g_trace_flags by bit (null: no box) and of the
// three radio buttons (bits 28-30).
extern const char* const g_nav_flag_labels[NAV_FLAG_BOXES];
extern const char* const g_nav_radio_labels[NAV_FLAG_RADIOS];

// The navigator's controls, for its handlers and its tests.
class wxButton;
class wxCheckBox;
class wxRadioBox;
class wxRadioButton;
wxCheckBox* nav_flag_box(int bit);  // bits 0-20; 12 is "Use Marks" (2007)
wxRadioButton* nav_flag_radio(int k);
wxRadioBox* nav_radio_box(int id);  // 2006, 2008, 2009
wxTextCtrl* nav_field(int id);      // 2012-2021
wxButton* nav_button(int id);       // 2000-2005
