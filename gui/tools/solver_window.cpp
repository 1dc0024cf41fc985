/*
 * Builds the solver window and keeps its controls in step with the stored solver settings. A
 * control event goes to a handler that reads the controls, stores what they say and then shows the
 * stored values again, so a write that was refused puts the control back. The engine reads the
 * solver fields of g_defs while it searches, so the handlers change them through
 * with_engine_parked, which can refuse. Helpers and window share globals for the fields, labels
 * and menus: CreateControls fills them, the destructor clears them. Option events and number
 * fields store nothing until g_solver_controls_ready is set at the end of the build.
 */
#include "gui/tools/solver_window.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/step_history.h"
#include "engine/model/defs.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "gui/main/bitmap_files.h"
#include "gui/main/bmp_but.h"
#include "gui/main/colours.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/input.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/toolbar.h"
#include "gui/tools/core/solver_report.h"
#include "gui/tools/logic_pref_editor.h"
#include "gui/tools/tool_controls.h"
#include "platform/files.h"
#include "platform/model_lock.h"

D_POP* g_solver_window = nullptr;
// 1 only between the end of CreateControls and the start of the destructor. While it is 0, option
// events and fields that lose the focus store nothing, and solver_window_live is false.
int g_solver_controls_ready = 0;
// Two bits: 1 is set while no search runs, 2 while Apply can be used. So 3 is idle with something
// to apply, 1 idle with nothing to apply, and 0 a search under way. The destructor stops the
// search when bit 1 is clear.
int g_solver_button_state = 0;
// Copied from g_frame_colour when the window is made, and read again for the arrow buttons. It
// goes through colour_from_bgr, not rgb(), because its bytes are in the other order.
int g_solver_colour = 0;
wxMenuBar* g_solver_menu_bar = nullptr;
wxMenu* g_solver_settings_menu = nullptr;
wxMenu* g_solver_favor_menu = nullptr;
wxStaticText* g_solver_auto_label = nullptr;
wxStaticText* g_solver_mode_label = nullptr;
wxStaticText* g_solver_found_label = nullptr;
wxStaticText* g_solver_time_label = nullptr;
STextCtrl* g_field_min_truths = nullptr;
STextCtrl* g_field_max_truths = nullptr;
STextCtrl* g_field_min_perms = nullptr;
STextCtrl* g_field_max_perms = nullptr;
STextCtrl* g_field_link_width = nullptr;
STextCtrl* g_field_forward_width = nullptr;
// Filled in the order the labels are made. SetLayout and ShowPermControls pick labels by index, so
// the order is part of the contract.
wxStaticText* g_solver_manual_labels[MANUAL_LABELS] = {};
int g_solver_manual_label_count = 0;
// Half-open range of indexes into g_solver_manual_labels: the label at the end index is already
// outside. These labels follow ShowPermControls instead of the general manual section.
int g_solver_perm_labels_first = PERM_LABELS_FIRST;
int g_solver_perm_labels_end = PERM_LABELS_END;
// The last value ShowPermControls acted on. -1 equals neither 0 nor 1, so the first call after a
// build takes effect.
int g_solver_perm_shown = -1;

namespace {

// The step the window shows, as last read (GUI thread only): read again
// whenever the model lock can be had at once, else the last value stands.
int g_step_seen = 0;

// Never waits for the lock, so a busy engine cannot stall the GUI; the price is that the step
// returned may be an older one. The held case comes first, so no second lock is tried on top of
// one already held.
int shown_step_now() {
  if (platform::model_held()) return g_step_seen = g_step_shown;
  if (platform::ModelTryLock lock; lock) g_step_seen = g_step_shown;
  return g_step_seen;
}

// Takes red in the high byte: 0xFF8000 gives red 255, green 128, blue 0.
wxColour rgb(int c) { return wxColour((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

wxPoint at(const SolverPlace& p) { return wxPoint(p.x, p.y); }

// wxST_NO_AUTORESIZE keeps a label's size when its text changes later; making room for longer
// texts is left to fit_. The parent window owns the label and deletes it.
wxStaticText* make_label(wxWindow* parent, const SolverLabel& l) {
  auto* t = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(l.text), at(l.place),
                             wxSize(l.place.width, l.place.height), wxST_NO_AUTORESIZE);
  if (l.colour != NO_COLOUR) t->SetForegroundColour(rgb(l.colour));
  return t;
}

// Radio buttons are designed 13 x 13 at their place, as the check boxes
// (make_check): the window's fit gives them the size GTK asks for before
// they are shown.
wxRadioButton* make_radio(wxWindow* parent, int x, int y, bool first_of_group) {
  // A button with wxRB_GROUP opens a group, and those made after it without the flag join that
  // group. The order of creation therefore decides which buttons exclude each other. They share
  // one id, so a handler must tell them apart by object.
  return new wxRadioButton(parent, ID_SOLVER_RADIO, wxEmptyString, wxPoint(x, y), wxSize(13, 13),
                           first_of_group ? wxRB_GROUP : 0);
}

wxString utf8(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// The button gets no fixed id, so the window's event table has no entry for it; left presses are
// caught by the D_POPEvt handler that CreateControls pushes onto it.
wxButton* make_button(wxWindow* parent, const SolverButton& b) {
  auto* button = new wxButton(parent, wxID_ANY, wxString::FromUTF8(b.text), at(b.place),
                              wxSize(b.place.width, b.place.height));
  if (b.background != NO_COLOUR) button->SetBackgroundColour(rgb(b.background));
  if (b.tip != nullptr) button->SetToolTip(wxString::FromUTF8(b.tip));
  if (b.help != nullptr) button->SetHelpText(wxString::FromUTF8(b.help));
  return button;
}

// A null text leaves the one set earlier in place; it does not clear it. This matters where the
// texts are set again for another method.
void set_tip_and_help(wxWindow* w, const char* tip, const char* help) {
  if (w == nullptr) return;
  if (tip != nullptr) w->SetToolTip(wxString::FromUTF8(tip));
  if (help != nullptr) w->SetHelpText(wxString::FromUTF8(help));
}

// The global of each number field, by id - ID_FIELD_MIN_TRUTHS.
STextCtrl** const kFieldSlots[NUMBER_FIELDS] = {&g_field_min_truths, &g_field_max_truths, &g_field_min_perms,
                                                &g_field_max_perms,  &g_field_link_width, &g_field_forward_width};

// The field ids must run on without gaps in the order of kFieldSlots: ID_FIELD_MIN_TRUTHS + 2
// gives g_field_min_perms. An id outside the range gives null, and so does a field that is not
// made yet, which show, enable and write_number accept.
STextCtrl* field_of(int id) {
  const int i = id - ID_FIELD_MIN_TRUTHS;
  return i >= 0 && i < NUMBER_FIELDS ? *kFieldSlots[i] : nullptr;
}

// The value a field shows for the stored one: the permutation and width
// limits show at least 1.
int shown_number(int id) {
  const NumberField* f = number_field(id);
  const int v = stored_number(id);
  // With a low of 1, a stored 0 or -5 is shown as 1 and a stored 7 as 7. With a low of 0 or less
  // the stored value is shown as it is.
  return f != nullptr && f->low >= 1 && v <= 0 ? 1 : v;
}

// Writes the value as "%d", keeping the insertion point.
void write_number(wxTextCtrl* field, int value) {
  if (field == nullptr) return;
  const long point = field->GetInsertionPoint();
  // ChangeValue sends no text event, unlike SetValue, so a value written by the program does not
  // come back as if the user had typed it.
  field->ChangeValue(wxString::Format("%d", value));
  // The new text may be shorter than the old one: with the point at 4 in "1234" and a new text of
  // "1", the point goes to 1.
  field->SetInsertionPoint(std::min(point, field->GetLastPosition()));
}

void show(wxWindow* w, bool on) {
  if (w != nullptr) w->Show(on);
}

void enable(wxWindow* w, bool on) {
  if (w != nullptr) w->Enable(on);
}

// An item can be absent, since build_menu leaves some rows out at level 0; it is then passed over.
// Only a checkable item may be given a check mark.
void check_item(wxMenu* menu, int id, bool on) {
  if (menu == nullptr) return;
  wxMenuItem* item = menu->FindItem(id);
  if (item != nullptr && item->IsCheckable()) item->Check(on);
}

// An absent menu or item counts as not checked.
bool item_checked(wxMenu* menu, int id) {
  if (menu == nullptr) return false;
  wxMenuItem* item = menu->FindItem(id);
  return item != nullptr && item->IsChecked();
}

// The level at the time of the call decides which rows exist: a full_only row is left out at level
// 0. The menu belongs to the caller until it is appended to a bar.
wxMenu* build_menu(const SolverMenuRow* rows, int count, int level) {
  auto* menu = new wxMenu;
  for (int i = 0; i < count; i++) {
    const SolverMenuRow& r = rows[i];
    if (r.full_only && level == 0) continue;
    const wxString help = r.help != nullptr ? wxString::FromUTF8(r.help) : wxString();
    switch (r.kind) {
      case SOLVER_ITEM_CHECK:
        menu->AppendCheckItem(r.id, wxString::FromUTF8(r.label), help);
        break;
      case SOLVER_ITEM_NORMAL:
        menu->Append(r.id, wxString::FromUTF8(r.label), help);
        break;
      case SOLVER_ITEM_SEPARATOR:
        menu->AppendSeparator();
        break;
    }
  }
  return menu;
}

// The Favor menu (the bar's second) is enabled for method 0 only.
void enable_favor_menu(int method) {
  // At level 0 the bar holds only one menu, and index 1 would then name none; hence the count is
  // tested first.
  if (g_solver_menu_bar != nullptr && g_solver_menu_bar->GetMenuCount() > 1)
    g_solver_menu_bar->EnableTop(1, method == 0);
}

// g_solver_method_options follows the method; the engine reads it during a
// find or solve, so it changes only with the engine parked (a change that
// meets a long operation waits for the next transfer).
void set_method_options(int method) {
  // The clamp keeps the index inside the table for a method out of range: -1 reads entry 0, and
  // one too large reads the last entry.
  const uint16_t options = g_defs.method_options[std::clamp(method, 0, SOLVER_METHODS - 1)];
  // Nothing to change means the engine need not be parked, which matters because this runs at each
  // refresh of the option controls.
  if (g_solver_method_options == options) return;
  with_engine_parked([options] { g_solver_method_options = options; }, EnginePark::kQuery);
}

// The main frame's close path: the flag first, then the window.
void close_for_exit() {
  // With the flag cleared first, solver_window_live is false while the window goes, so label
  // updates that arrive meanwhile pass it by. Close(true) tells the close handler that it cannot
  // veto, and a second call returns here.
  if (!g_solver_window_open) return;
  g_solver_window_open = 0;
  if (g_solver_window != nullptr) g_solver_window->Close(true);
}

}  // namespace

// ---- The controls' own classes -------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(D_POPEvt, wxEvtHandler)
  EVT_LEFT_DOWN(D_POPEvt::OnLeftDown)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(LTextCtrl, wxTextCtrl)
  EVT_KILL_FOCUS(LTextCtrl::OnKillFocus)
  EVT_LEFT_UP(LTextCtrl::OnLeftUp)
wxEND_EVENT_TABLE()

LTextCtrl::LTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                     long style)
    : wxTextCtrl(parent, id, value, pos, size, style) {}

// Skip hands the event on to the native control, which needs to see the loss of focus for its own
// caret and selection.
void LTextCtrl::OnKillFocus(wxFocusEvent& event) { event.Skip(); }

wxBEGIN_EVENT_TABLE(STextCtrl, wxTextCtrl)
  EVT_KILL_FOCUS(STextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

STextCtrl::STextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(parent, id, value, pos, size) {}

// Takes the number when the focus leaves, so a half-typed value is neither limited nor stored. The
// text is parsed, brought within the limits for the current method, stored, and written back, so
// the user sees the number that counts.
void STextCtrl::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  const int id = GetId();
  // The fields can lose the focus while the window is being built or taken down; the flag is 0
  // then and nothing is stored.
  if (!g_solver_controls_ready || number_field(id) == nullptr) return;
  const int value = limit_number(id, parse_number(GetValue().utf8_string().c_str()), methodflag);
  // The step solver reads the limits while it runs: stored with the engine
  // parked, refused (with the busy line) while a long operation runs, and the
  // field then shows the stored value again.
  const bool stored = with_engine_parked([id, value] { store_number(id, value); });
  write_number(this, stored ? value : shown_number(id));
}

// ---- The window -------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(D_POP, wxFrame)
  EVT_RADIOBUTTON(ID_SOLVER_RADIO, D_POP::OnOptionChanged)
  EVT_MENU(ID_FAVOR_CLEAR, D_POP::OnMenu)
  EVT_MENU(ID_SHOW_NOTATION, D_POP::OnMenu)
  EVT_MENU(ID_IGNORE_BOXLINE, D_POP::OnMenu)
  EVT_MENU(ID_NO_MULTI_ELIM, D_POP::OnMenu)
  EVT_MENU(ID_RANK0_ITEM, D_POP::OnMenu)
  EVT_COMMAND_RANGE(ID_SOLVER_OPTION_FIRST, ID_SOLVER_OPTION_LAST, wxEVT_CHECKBOX, D_POP::OnOptionChanged)
  EVT_COMMAND_RANGE(ID_SOLVER_OPTION_FIRST, ID_SOLVER_OPTION_LAST, wxEVT_TEXT, D_POP::OnOptionChanged)
  EVT_MENU_RANGE(ID_FAVOR_FIRST, ID_FAVOR_END, D_POP::OnMenu)
  EVT_BUTTON(ID_SOLVER_PATH_BACK, D_POP::OnNavButton)
  EVT_BUTTON(ID_SOLVER_PATH_NEXT, D_POP::OnNavButton)
  EVT_BUTTON(ID_SOLVER_STEP_BACK, D_POP::OnNavButton)
  EVT_BUTTON(ID_SOLVER_STEP_NEXT, D_POP::OnNavButton)
  EVT_KEY_DOWN(D_POP::OnKeyDown)
  EVT_CLOSE(D_POP::OnClose)
  EVT_MENU(ID_LOGIC_PREFERENCES, D_POP::OnLogicPreferences)
wxEND_EVENT_TABLE()

D_POP::D_POP(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
             long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name) {
  // Replaces the size and position passed in; EndCreate centres the frame afterwards.
  SetSize(0, 0, SOLVER_FRAME_WIDTH, SOLVER_FRAME_HEIGHT);
  // Must precede CreateControls, which gives the arrow buttons this colour as their background.
  g_solver_colour = g_frame_colour;
  SetBackgroundColour(colour_from_bgr(g_solver_colour));
  set_tool_window_closer(CLOSE_SOLVER, close_for_exit);
  // A find or solve started here is stopped by Escape here too.
  route_escape_to_stop(this);
  BeginCreate();
  CreateControls();
  EndCreate();
}

// Marks the window open before any control exists. solver_window_live still says no, because it
// also asks for g_solver_controls_ready.
void D_POP::BeginCreate() { g_solver_window_open = 1; }

// Runs after CreateControls, so the centring goes by the size the frame has with its controls
// fitted.
void D_POP::EndCreate() {
  g_solver_window_open = 1;
  Centre(wxBOTH);
  Refresh();
}

// Clears both flags before anything else, so that focus events and label updates during the
// teardown find no live window. The child controls still exist throughout this body, as wxWidgets
// deletes them in the base destructor.
D_POP::~D_POP() {
  g_solver_controls_ready = 0;
  g_solver_window_open = 0;
  methodflag = 0;
  // The logic preference editor, when open, goes with it.
  close_logic_editor();
  // A search that runs, or was asked for and has not begun, is stopped, and
  // the list's settle ends with it.
  if (!(g_solver_button_state & 1)) stop_long_operation();
  forget_list_settle();
  // wxWidgets requires pushed handlers to be taken off before a window is destroyed. A handler
  // other than the window itself shows that one was pushed, and PopEventHandler(true) also deletes
  // it.
  for (wxWindow* w : {static_cast<wxWindow*>(exit_button), static_cast<wxWindow*>(find_button),
                      static_cast<wxWindow*>(solve_button), static_cast<wxWindow*>(apply_button),
                      static_cast<wxWindow*>(print_button), static_cast<wxWindow*>(solution_list)})
    if (w != nullptr && w->GetEventHandler() != w) w->PopEventHandler(true);
  // The toolbar's Apply button is usable again.
  update_apply_button();
  // The bar deletes the menus it holds; the Favor menu kept off it goes here.
  if (g_solver_favor_menu != nullptr && !g_solver_favor_menu->IsAttached()) delete g_solver_favor_menu;
  g_solver_favor_menu = nullptr;
  g_solver_settings_menu = nullptr;
  g_solver_menu_bar = nullptr;
  // The controls behind these pointers are deleted right after this body. The helpers test for
  // null, so cleared globals turn a late call into one that does nothing.
  for (STextCtrl** slot : kFieldSlots) *slot = nullptr;
  std::fill(g_solver_manual_labels, g_solver_manual_labels + MANUAL_LABELS, nullptr);
  g_solver_manual_label_count = 0;
  g_solver_auto_label = g_solver_mode_label = g_solver_found_label = g_solver_time_label = nullptr;
}

// Makes all controls first, then measures them, then fills them from the settings, and only then
// sets the ready flag. The order of creation also fixes the radio groups and the label indexes, so
// moving a control can change more than its place.
void D_POP::CreateControls() {
  const int level = g_interface_level;

  // 1. The resets.
  g_solve_from_window = 0;
  g_step_selection_pending = 0;
  g_classify_off = 0;
  // Steps count from 0, so -1 matches none and the first step shown counts as new.
  g_solution_list_step = -1;
  g_solver_perm_shown = -1;
  g_solver_controls_ready = 0;
  g_list_step_in_view = -1;
  SetTitle(kSolverTitle);

  // 2. The grid now is the state that closing the window without a search
  // goes back to.
  push_undo(1, 1);

  // 3. Method 3 is not offered; the notation display starts off.
  g_solver_method_max = 2;
  methodflag = stored_method(g_defs.solver_select, level, g_solver_method_max);
  g_solver_method_options = g_defs.method_options[methodflag];
  g_defs.solver_options = static_cast<uint16_t>(g_defs.solver_options & ~SOLVER_OPT_NOTATION);

  // 4. The controls.
  auto_box = make_check(this, ID_SOLVER_AUTO, kAutoBoxPlace.x, kAutoBoxPlace.y);
  g_solver_auto_label = make_label(this, kAutoLabel);
  g_solver_mode_label = make_label(this, kModeLabel);
  set_tip_and_help(auto_box, kAutoBoxTip, kAutoBoxHelp);
  // At level 0 the controls are made and hidden, not left out: the other methods use these
  // pointers without testing them, and solver_window_apply_mode can show them later.
  if (level == 0) {
    auto_box->Hide();
    g_solver_auto_label->Hide();
    g_solver_mode_label->Hide();
  }

  // The first method button opens the group and the rest join it, so one method at a time is
  // selected.
  for (int m = 0; m < SOLVER_METHODS; m++) {
    const SolverMethodRow& row = kMethodRows[m];
    method_radios[m] = make_radio(this, METHOD_RADIO_X, row.y, m == 0);
    method_labels[m] = make_label(this, {row.label, {METHOD_LABEL_X, row.y, METHOD_LABEL_WIDTH, 13}, NO_COLOUR});
    method_radios[m]->SetToolTip(wxString::FromUTF8(row.tip));
  }
  // "Permutation Strings" is shown only above the full interface's level.
  method_radios[3]->Show(level > 2);
  method_labels[3]->Show(level > 2);
  if (level == 0)
    for (int m = 0; m < SOLVER_METHODS; m++) {
      method_radios[m]->Hide();
      method_labels[m]->Hide();
    }

  // There is no box at index 3; each loop over the option boxes uses this same list and must go on
  // skipping it. The placeholder text is replaced by UpdateMethodLabels before the build ends.
  for (int k : {0, 1, 2, 4, 5}) {
    option_boxes[k] = make_check(this, ID_SOLVER_OPTION, OPTION_BOX_X, kOptionBoxY[k]);
    option_labels[k] =
        make_label(this, {kOptionPlaceholder, {OPTION_LABEL_X, kOptionBoxY[k], OPTION_LABEL_WIDTH, 13}, NO_COLOUR});
  }

  make_label(this, kScoreCaption);
  score_box = new wxTextCtrl(this, wxID_ANY, kScoreBoxText, at(kScoreBoxPlace),
                             wxSize(kScoreBoxPlace.width, kScoreBoxPlace.height));
  g_solver_found_label = make_label(this, kFoundLabel);
  g_solver_time_label = make_label(this, kTimeLabel);
  linking_label = make_label(this, kLinkingLabel);
  score_box->SetHelpText(wxString::FromUTF8(kScoreBoxHelp));

  // The manual section: the fields in their rows, between their labels.
  int label = 0;
  // Each call takes the next entry of kManualLabels, so the calls must follow that table. "Allow"
  // gets index 0, "Perms" 3, "Forward" 7 and "Report only Rank 0" 8; a label added in between
  // shifts those after it, and the range of permutation labels with them.
  auto next_label = [this, &label] {
    g_solver_manual_labels[label] = make_label(this, kManualLabels[label]);
    label++;
  };
  // The id must be one number_field knows, as its result is used untested. The new field is put in
  // its global slot, where field_of finds it.
  auto field = [this](int id) {
    const NumberField* f = number_field(id);
    auto* box = new STextCtrl(this, id, kNumberFieldStart, wxPoint(f->x, f->y),
                              wxSize(NUMBER_FIELD_SIDE, NUMBER_FIELD_SIDE));
    set_tip_and_help(box, f->tip, f->tip);
    *kFieldSlots[id - ID_FIELD_MIN_TRUTHS] = box;
  };
  next_label();  // "Allow"
  field(ID_FIELD_MIN_TRUTHS);
  next_label();  // " to "
  field(ID_FIELD_MAX_TRUTHS);
  next_label();  // "Truths"
  next_label();  // "Perms"
  field(ID_FIELD_MIN_PERMS);
  next_label();  // " to "
  field(ID_FIELD_MAX_PERMS);
  next_label();  // " Maximum"
  next_label();  // "Link"
  field(ID_FIELD_LINK_WIDTH);
  field(ID_FIELD_FORWARD_WIDTH);
  next_label();  // "Forward"
  rank0_box = make_check(this, ID_SOLVER_OPTION, kRank0BoxPlace.x, kRank0BoxPlace.y);
  set_tip_and_help(rank0_box, kRank0Help, kRank0Help);
  next_label();  // "Report only Rank 0"

  // The flag on the first button opens a second group, so the truth type and the method are chosen
  // independently.
  for (int t = 0; t < TRUTH_TYPES; t++) {
    truth_type_radios[t] = make_radio(this, TRUTH_RADIO_X, TRUTH_RADIO_Y + SOLVER_ROW_STEP * t, t == 0);
    truth_type_radios[t]->SetHelpText(wxString::FromUTF8(kTruthTypeHelp[t]));
    next_label();
  }
  for (int t = 0; t < TRUTH_TYPES; t++) {
    truth_type_boxes[t] = make_check(this, ID_SOLVER_OPTION, TRUTH_CHECK_X, TRUTH_CHECK_Y + SOLVER_ROW_STEP * t);
    next_label();
  }
  for (int k = 0; k < TRUTH_SIZES; k++) {
    cand_truth_boxes[k] = make_check(this, ID_SOLVER_TRUTH_SIZE, TRUTH_SIZE_X, TRUTH_SIZE_Y + SOLVER_ROW_STEP * k);
    cand_truth_boxes[k]->SetHelpText(wxString::FromUTF8(kTruthSizeHelp[k]));
    next_label();
  }
  // The loops over the labels stop at this count, not at the size of the array.
  g_solver_manual_label_count = label;
  g_solver_perm_labels_first = PERM_LABELS_FIRST;
  g_solver_perm_labels_end = PERM_LABELS_END;

  // The three search buttons, the list and the bottom row.
  find_button = make_button(this, kFindButton);
  apply_button = make_button(this, kApplyButton);
  // Matches the button state set at the end of the build, where the Apply bit is clear.
  apply_button->Disable();
  solve_button = make_button(this, kSolveButton);
  // The pushed handler sees a press before the button does. Each push here needs its pop in the
  // destructor.
  for (wxButton* b : {find_button, apply_button, solve_button}) b->PushEventHandler(new D_POPEvt(this));

  solution_list = new LTextCtrl(this, ID_SOLUTION_LIST, wxEmptyString, at(kSolutionListPlace),
                                wxSize(kSolutionListPlace.width, kSolutionListPlace.height),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_WORDWRAP);
  wrap_list_only(solution_list);
  solution_list->SetBackgroundColour(rgb(SOLUTION_LIST_BACKGROUND));
  solution_list->Clear();
  solution_list->PushEventHandler(new D_POPEvt(this));
  // The list's keys go to the window's handler, run on the window.
  solution_list->Bind(wxEVT_KEY_DOWN, &D_POP::OnKeyDown, this);
  solution_list->AppendText(wxString::FromUTF8(first_list_line(g_class_name).c_str()));

  exit_button = make_button(this, kExitButton);
  exit_button->PushEventHandler(new D_POPEvt(this));
  print_button = make_button(this, kPrintButton);
  print_button->PushEventHandler(new D_POPEvt(this));

  make_label(this, kStepCaption);
  // The order must be that of kArrowButtons: 0 and 1 are the step arrows, 2 and 3 the path arrows.
  PictureButton** arrows[4] = {&step_back_button, &step_next_button, &path_back_button, &path_next_button};
  const wxColour arrow_background = colour_from_bgr(g_solver_colour);
  auto make_arrow = [this, &arrows, &arrow_background](int i) {
    const ArrowButton& a = kArrowButtons[i];
    auto* b = new PictureButton(this, a.id, g_bitmaps[a.first_normal], at(a.place),
                                wxSize(a.place.width, a.place.height));
    b->SetBitmapPressed(g_bitmaps[a.first_pressed]);
    b->SetBitmapLabel(g_bitmaps[a.normal]);
    b->SetBitmapPressed(g_bitmaps[a.pressed]);
    b->SetBitmapDisabled(g_bitmaps[a.disabled]);
    b->SetBackgroundColour(arrow_background);
    b->SetToolTip(wxString::FromUTF8(a.tip));
    *arrows[i] = b;
  };
  make_arrow(0);
  make_arrow(1);
  step_counter = make_label(this, kStepCounter);
  step_counter->SetBackgroundColour(rgb(COUNTER_BACKGROUND));
  // Steps and paths are stored from 0 and shown from 1: index 4 with a total of 9 reads "5/9".
  step_counter->SetLabel(wxString::Format("%d/%d", g_step_shown + 1, g_step_total));
  make_label(this, kPathCaption);
  make_arrow(2);
  make_arrow(3);
  path_counter = make_label(this, kPathCounter);
  path_counter->SetBackgroundColour(rgb(COUNTER_BACKGROUND));
  path_counter->SetLabel(wxString::Format("%d/%d", g_cur_path + 1, static_cast<int>(g_path_count)));

  // 5. The menus; the simple interface keeps the Favor menu off the bar.
  g_solver_settings_menu = build_menu(kSettingsMenuRows, SETTINGS_MENU_ROWS, level);
  g_solver_favor_menu = build_menu(kFavorMenuRows, FAVOR_MENU_ROWS, level);
  g_solver_menu_bar = new wxMenuBar;
  g_solver_menu_bar->Append(g_solver_settings_menu, kSettingsMenuTitle);
  g_solver_menu_bar->Append(g_solver_favor_menu, kFavorMenuTitle);
  // Remove hands the menu back undeleted, so g_solver_favor_menu stays valid and can be inserted
  // again when the level rises.
  if (level == 0) g_solver_menu_bar->Remove(1);
  SetMenuBar(g_solver_menu_bar);
  enable_favor_menu(methodflag);

  // The places above are least places: the controls grow to the texts they
  // show with the font in use, the widest of those they take at other times.
  fit_.capture(this);
  fit_.texts(find_button, {kFindIdleText, wxString::FromUTF8(kFindButton.text), kStopText});
  // The numbers here serve only for measuring: they are long and made of wide digits, so that real
  // values fit without the button having to grow.
  fit_.texts(solve_button, {utf8(idle_solve_text(887)), utf8(report_solve_text(887, 887)),
                            wxString::FromUTF8(kSolveButton.text), kStopText});
  fit_.texts(score_box, {utf8(solver_score_text(888, 88, 88.88))});
  fit_.texts(g_solver_found_label, {utf8(solver_found_text(88888))});
  fit_.texts(g_solver_time_label, {utf8(solver_time_text(888.88)), utf8(solver_time_text(88888888.8))});
  fit_.texts(linking_label, {"Linking Step 888"});
  fit_.texts(step_counter, {"888/888"});
  fit_.texts(path_counter, {"8888/8888"});
  // Each label is measured with its text for every method that has one, so a change of method
  // finds room enough. A method without a text for the box is left out.
  for (int k : {0, 1, 2, 4, 5}) {
    std::vector<wxString> labels;
    for (int m = 0; m < SOLVER_METHODS; m++)
      if (const char* l = option_text(m, k).label) labels.push_back(wxString::FromUTF8(l));
    fit_.texts(option_labels[k], labels);
  }
  // The larger of high and high_method is measured, so the field has room whichever of them
  // applies.
  for (const NumberField& f : kNumberFields)
    fit_.texts(field_of(f.id), {wxString::Format("%d", std::max(f.high, f.high_method)),
                                wxString::Format("%d", f.low), kNumberFieldStart});

  // 6. The step history starts afresh with the grid as step 0; the settings
  // into the controls; the toolbar's Apply button is unusable while the
  // window is open.
  g_solver_window_open = 1;
  g_step_shown = 0;
  // The index goes back to 0 before save_grid_step, so that the grid is recorded as the first step
  // and not after older ones.
  set_step_index(0);
  save_grid_step();
  SettingsToControls(0);
  update_apply_button();
  // Level 0 always gets the automatic layout, since its Auto box is hidden and the user could not
  // leave the manual one.
  SetLayout((g_defs.solver_options & SOLVER_OPT_AUTO) || level == 0 ? 1 : 0);
  UpdateMethodLabels(0);

  // 7. The icon; idle; ready.
  bool icon_set = false;
  if (platform::path_exists(SOLVER_ICON_FILE)) {
    // While this object lives, wxWidgets keeps its own error messages to itself; an icon that
    // cannot be read leads only to the log line below.
    wxLogNull quiet;
    wxIcon icon;
    if (icon.LoadFile(SOLVER_ICON_FILE, wxBITMAP_TYPE_ICO) && icon.IsOk()) {
      SetIcon(icon);
      icon_set = true;
    }
  }
  if (!icon_set) {
    char line[512];
    std::snprintf(line, sizeof line, kBitmapLoadFailure, SOLVER_ICON_FILE);
    log_text(line, 3);
  }
  g_solver_button_state = 1;
  g_step_seen = g_step_shown;
  // Set only once the controls show the stored settings. Any earlier, an event could store a
  // half-filled set of controls over them.
  g_solver_controls_ready = 1;
  Refresh();
}

// Works out the method from the stored settings, not from the radio buttons, so a change must be
// stored before this is called. It then sets the texts, the Favor menu and the permutation
// controls for that method, and refits because the new labels may differ in width.
void D_POP::UpdateMethodLabels(int refresh) {
  const int method = stored_method(g_defs.solver_select, g_interface_level, g_solver_method_max);
  methodflag = method;
  set_method_options(method);
  // Boxes 4 and 5 belong to method 3. They are shown here for the relabelling and hidden again
  // below for the other methods.
  for (int k : {4, 5}) {
    show(option_boxes[k], true);
    show(option_labels[k], true);
  }
  for (int k : {0, 1, 2, 4, 5}) {
    const OptionText& t = option_text(method, k);
    // A method without a text for this box leaves its label, tip and help as they were.
    if (t.label == nullptr) continue;
    option_labels[k]->SetLabel(wxString::FromUTF8(t.label));
    if (t.colour != NO_COLOUR) option_labels[k]->SetForegroundColour(rgb(t.colour));
    set_tip_and_help(option_boxes[k], t.tip, t.help);
    set_tip_and_help(option_labels[k], t.tip, nullptr);
  }
  if (method != 3)
    for (int k : {4, 5}) {
      show(option_boxes[k], false);
      show(option_labels[k], false);
    }
  enable_favor_menu(method);
  ShowPermControls(method == 3 && !(g_defs.solver_options & SOLVER_OPT_AUTO) ? 1 : 0);
  Refit();
  if (refresh) Refresh();
}

// solver_enabling makes the decision; this only carries it out. Two of its inputs come from the
// controls themselves, the Auto box and the by-boxes radio button, so these must show the right
// state before the call.
void D_POP::UpdateEnabling() {
  const SolverEnabling e =
      solver_enabling(g_interface_level, g_defs.solver_options, methodflag, g_solver_method_options,
                      auto_box->GetValue(), truth_type_radios[TRUTH_TYPE_BY_BOXES]->GetValue());
  enable(g_field_min_truths, e.truth_fields);
  enable(g_field_max_truths, e.truth_fields);
  enable(rank0_box, e.truth_fields);
  for (wxRadioButton* r : truth_type_radios) enable(r, e.truth_fields);
  for (wxCheckBox* b : cand_truth_boxes) enable(b, e.truth_fields);
  enable(g_field_min_perms, e.perm_fields);
  enable(g_field_max_perms, e.perm_fields);
  enable(g_field_link_width, e.link_width);
  enable(g_field_forward_width, e.forward_width);
  enable(solve_button, e.solve);
  for (wxCheckBox* b : truth_type_boxes) enable(b, e.truth_checks);
}

// Switches between the automatic layout (1) and the manual one (0): moves the list and the search
// buttons, then shows or hides the manual section. The Auto bit itself is not stored here; callers
// do that first.
void D_POP::SetLayout(int auto_mode) {
  const SolverLayout l = solver_layout(auto_mode);
  // Only the list's height and vertical place depend on the layout; its present width is read and
  // passed back unchanged.
  const wxRect list = solution_list->GetRect();
  fit_.place(solution_list, kSolutionListPlace.x, l.list_y, list.width, l.list_height);
  UpdateEnabling();
  fit_.place(linking_label, kLinkingLabel.place.x, l.linking_y);
  fit_.place(find_button, kFindButton.place.x, l.buttons_y);
  fit_.place(apply_button, kApplyButton.place.x, l.buttons_y);
  fit_.place(solve_button, kSolveButton.place.x, l.buttons_y);
  for (wxButton* b : {find_button, apply_button, solve_button}) b->Refresh();
  ShowPermControls(auto_mode == 0 && methodflag == 3 ? 1 : 0);
  const bool manual = auto_mode == 0;
  show(rank0_box, manual);
  show(g_field_min_truths, manual);
  show(g_field_max_truths, manual);
  // The permutation labels are skipped because they also depend on the method. Shown here, they
  // would appear in the manual layout for methods that do not use them.
  for (int i = 0; i < g_solver_manual_label_count; i++)
    if (i < g_solver_perm_labels_first || i >= g_solver_perm_labels_end) show(g_solver_manual_labels[i], manual);
  for (wxCheckBox* b : cand_truth_boxes) show(b, manual);
  for (wxRadioButton* r : truth_type_radios) show(r, manual);
  for (wxCheckBox* b : truth_type_boxes) show(b, manual);
  // ShowPermControls returns without a refit when its state is unchanged, and more controls were
  // shown or hidden after it, so the fit is applied again.
  Refit();
}

void D_POP::Refit() { fit_.apply(); }

// Does nothing when the state is already the one asked for. Code that makes the controls anew must
// therefore set g_solver_perm_shown back to -1, as CreateControls does.
void D_POP::ShowPermControls(int show_them) {
  if (show_them == g_solver_perm_shown) return;
  const bool on = show_them != 0;
  for (int i = g_solver_perm_labels_first; i < g_solver_perm_labels_end && i < g_solver_manual_label_count; i++)
    show(g_solver_manual_labels[i], on);
  // Relies on the ids of the four permutation and width fields following one another.
  for (int id = ID_FIELD_MIN_PERMS; id <= ID_FIELD_FORWARD_WIDTH; id++) show(field_of(id), on);
  g_solver_perm_shown = show_them;
  Refit();
}

// For callers that do not know the step. The one used may be slightly old if the model lock is
// taken; a caller that has the step passes it to SetSearchButtonsAt.
void D_POP::SetSearchButtons(int idle, int can_apply) { SetSearchButtonsAt(idle, can_apply, shown_step_now()); }

// Keeps g_solver_button_state and the look of the three buttons together. From state 3, a call
// with idle 0 and can_apply 0 gives 0; one with idle 1 and can_apply 1 gives 3.
void D_POP::SetSearchButtonsAt(int idle, int can_apply, int step_shown) {
  if (idle) {
    g_solver_button_state |= 1;
    find_button->SetBackgroundColour(rgb(FIND_IDLE_BACKGROUND));
    find_button->SetLabel(kFindIdleText);
    solve_button->SetLabel(wxString::FromUTF8(idle_solve_text(step_shown).c_str()));
    solve_button->SetBackgroundColour(rgb(SOLVE_IDLE_BACKGROUND));
  } else {
    g_solver_button_state &= ~1;
    find_button->SetBackgroundColour(rgb(SEARCH_BACKGROUND));
    find_button->SetLabel(kStopText);
    // In automatic mode both Find and Solve turn into Stop. In manual mode only Find does, and
    // Solve keeps its text and colour.
    if (g_defs.solver_options & SOLVER_OPT_AUTO) {
      solve_button->SetBackgroundColour(rgb(SEARCH_BACKGROUND));
      solve_button->SetLabel(kStopText);
    }
  }
  if (can_apply) {
    g_solver_button_state |= 2;
    apply_button->Enable();
  } else {
    g_solver_button_state &= ~2;
    apply_button->Disable();
  }
  find_button->Refresh();
  solve_button->Refresh();
}

// Takes both numbers from the caller and reads no shared step here, so a label asked for by
// another thread shows the step that thread saw.
void D_POP::SetSolveLabel(int step, int step_shown) {
  solve_button->SetLabel(wxString::FromUTF8(report_solve_text(step, step_shown).c_str()));
}

// ---- Settings ----------------------------------------------------------------------------------------

SolverControls D_POP::read_controls() const {
  // Only gathers what the controls show; nothing is stored. ControlsToSettings decides which parts
  // of the result are used.
  SolverControls c;
  c.auto_box = auto_box->GetValue();
  c.rank0 = rank0_box->GetValue();
  for (int k : {0, 1, 2, 4, 5}) c.option[k] = option_boxes[k]->GetValue();
  c.notation = item_checked(g_solver_settings_menu, ID_SHOW_NOTATION);
  for (int t = 0; t < TRUTH_TYPES; t++) c.truth_checks[t] = truth_type_boxes[t]->GetValue();
  // The stored truth choice may be one that no button stands for. It is then passed through from
  // the low four bits, so that storing another option does not overwrite it: with solver_select
  // 0x27 the choice stays 7.
  if (keep_truth_choice_) {
    c.truth_radio = g_defs.solver_select & 0xf;
  } else {
    for (int t = TRUTH_TYPES - 1; t >= 0; t--)
      if (truth_type_radios[t]->GetValue()) c.truth_radio = t;
  }
  // Counting down leaves the lowest selected button as the result, and with none selected the
  // default of SolverControls stands. The truth buttons above are read in the same way.
  for (int m = SOLVER_METHODS - 1; m >= 0; m--)
    if (method_radios[m]->GetValue()) c.method_radio = m;
  for (int k = 0; k < TRUTH_SIZES; k++) c.truth_size[k] = cand_truth_boxes[k]->GetValue();
  return c;
}

// Both radio groups send the same id, so the sender is recognised by its address.
bool D_POP::is_truth_radio(const wxObject* object) const {
  for (const wxRadioButton* r : truth_type_radios)
    if (r == object) return true;
  return false;
}

// Part 0 stores all that is handled here, 1 the options and choices, 3 the truth sizes; another
// part stores nothing. The number fields are not included, as each stores itself when it loses the
// focus.
void D_POP::ControlsToSettings(int part) {
  const SolverControls c = read_controls();
  // 1. The truth sizes: a shared word, written at once.
  if (part == 0 || part == 3) g_truth_size_mask = truth_size_mask_of(c.truth_size);
  if (part != 0 && part != 1) return;
  // 3-5. The record's solver fields, which the engine reads while it
  // searches: with the engine parked, or refused and the stored settings
  // shown again.
  if (!with_engine_parked([&c] { store_option_controls(c, g_interface_level, g_solver_method_max); })) {
    // Cannot loop: SettingsToControls only writes to the controls and never calls back into this
    // method.
    SettingsToControls(part);
    return;
  }
  // The low four bits of solver_select hold the truth type. The check boxes matter only for the
  // by-boxes choice; UpdateEnabling below then has the last word, with Auto and the level taken
  // into account.
  const bool by_boxes = (g_defs.solver_select & 0xf) == TRUTH_TYPE_BY_BOXES;
  for (wxCheckBox* b : truth_type_boxes) {
    b->Enable(by_boxes);
    b->Refresh();
  }
  // 6.
  UpdateEnabling();
}

void D_POP::show_number_fields() {
  for (const NumberField& f : kNumberFields) write_number(field_of(f.id), shown_number(f.id));
}

void D_POP::show_menu_checks() {
  // Read once, so that both check marks come from the same value even if another thread changes
  // the mode in between.
  const uint32_t mode = g_logic_mode;
  check_item(g_solver_settings_menu, ID_IGNORE_BOXLINE, mode & MODE_IGNORE_BOXLINE);
  check_item(g_solver_settings_menu, ID_NO_MULTI_ELIM, mode & MODE_NO_MULTI_ELIM);
  const int32_t favor = g_defs.favor;
  // Bit i belongs to the item ID_FAVOR_FIRST + i: a favor of 5 checks the first and the third
  // item.
  for (int i = 0; i < FAVOR_BITS; i++) check_item(g_solver_favor_menu, ID_FAVOR_FIRST + i, (favor >> i) & 1);
}

// The counterpart of ControlsToSettings with the same part numbers. Whatever the part, the menu
// checks are shown again, so a part such as 4 updates only those and, after a load, the layout.
void D_POP::SettingsToControls(int part) {
  const int level = g_interface_level;
  // 1. The number fields; the permutation and width limits of 0 or less
  // become 1 (with the engine parked; shown as 1 either way).
  if (part == 0) {
    if (g_defs.min_perms <= 0 || g_defs.max_perms <= 0 || g_defs.link_width <= 0 || g_defs.forward_width <= 0)
      with_engine_parked(raise_nonpositive_limits, EnginePark::kQuery);
    show_number_fields();
  }
  // 2. The truth sizes.
  if (part == 0 || part == 3)
    for (int k = 0; k < TRUTH_SIZES; k++) cand_truth_boxes[k]->SetValue(g_truth_size_mask & (1u << (k + 1)));
  // 3. The buttons and boxes.
  if (part == 0 || part == 1) {
    const int method = stored_method(g_defs.solver_select, level, g_solver_method_max);
    methodflag = method;
    set_method_options(method);
    const SolverControls c = controls_of_settings(method);
    // GTK keeps one button of a group selected: a stored choice above 3
    // leaves the group as it is, and the choice is kept until a button is
    // picked.
    keep_truth_choice_ = c.truth_radio < 0;
    if (c.truth_radio >= 0) truth_type_radios[c.truth_radio]->SetValue(true);
    method_radios[method]->SetValue(true);
    auto_box->SetValue(c.auto_box);
    rank0_box->SetValue(c.rank0);
    for (int k : {0, 1, 2, 4, 5}) option_boxes[k]->SetValue(c.option[k]);
    check_item(g_solver_settings_menu, ID_SHOW_NOTATION, c.notation);
    // Reads the Auto box and the radio button, so it must come after both were set from the stored
    // settings above.
    const bool checks_on =
        !auto_box->GetValue() && truth_type_radios[TRUTH_TYPE_BY_BOXES]->GetValue() && level != 0;
    for (int t = 0; t < TRUTH_TYPES; t++) {
      truth_type_boxes[t]->SetValue(c.truth_checks[t]);
      truth_type_boxes[t]->Enable(checks_on);
      truth_type_boxes[t]->Refresh();
    }
  }
  // 4.
  if (part == 0) UpdateEnabling();
  // 5. The menu checks.
  show_menu_checks();
  // 6. After a load the layout follows the stored Auto bit.
  if (g_just_loaded && level != 0) SetLayout(g_defs.solver_options & SOLVER_OPT_AUTO ? 1 : 0);
}

void D_POP::ShowSettings() { SettingsToControls(0); }

// Each case stores the controls and then shows the stored settings again, which undoes on screen
// what could not be stored. The notation bit is compared before and after, so the report is redone
// only when that bit has changed.
void D_POP::OnOptionChanged(wxCommandEvent& event) {
  const bool notation_before = g_defs.solver_options & SOLVER_OPT_NOTATION;
  if (g_solver_controls_ready) {
    switch (event.GetId()) {
      case ID_SOLVER_RADIO: {
        // Must come before ControlsToSettings: with the flag still set, read_controls would return
        // the old choice and the user's click would be lost.
        if (is_truth_radio(event.GetEventObject())) keep_truth_choice_ = false;
        // The method is in bits 4 to 7 of solver_select: 0x23 means method 2 with truth type 3.
        // The stored value is compared, not the button, so a refused change leaves the labels
        // alone.
        const int method_before = (g_defs.solver_select >> 4) & 0xf;
        ControlsToSettings(1);
        SettingsToControls(1);
        if (((g_defs.solver_select >> 4) & 0xf) != method_before) {
          UpdateMethodLabels(1);
          UpdateEnabling();
        }
        break;
      }
      case ID_SOLVER_OPTION:
        ControlsToSettings(1);
        SettingsToControls(1);
        break;
      case ID_SOLVER_TRUTH_SIZE:
        ControlsToSettings(3);
        SettingsToControls(3);
        break;
      case ID_SOLVER_MENU_CHECKS:
        // Part 4 stores nothing; the call after it sets the menu checks from the stored state.
        ControlsToSettings(4);
        SettingsToControls(4);
        break;
      case ID_SOLVER_AUTO:
        if (g_interface_level != 0) {
          // The layout changes only once the bit is stored. When that is refused, the box goes
          // back to the stored bit and the layout stays.
          const bool on = auto_box->GetValue();
          if (with_engine_parked([on] { set_solver_option_bits(SOLVER_OPT_AUTO, on); }))
            SetLayout(on ? 1 : 0);
          else
            auto_box->SetValue(g_defs.solver_options & SOLVER_OPT_AUTO);
        }
        break;
      case ID_SOLVER_IGNORE_SINGLES:
        // Only with its box, which this window does not make.
        if (ignore_singles_box != nullptr) {
          if (ignore_singles_box->GetValue())
            g_logic_mode.fetch_or(MODE_IGNORE_SINGLES);
          else
            g_logic_mode.fetch_and(~static_cast<uint32_t>(MODE_IGNORE_SINGLES));
          check_ignore_singles();
        }
        break;
      default:
        break;
    }
  }
  if (static_cast<bool>(g_defs.solver_options & SOLVER_OPT_NOTATION) != notation_before) solver_report(4, 0);
  event.Skip();
}

// The check mark has already changed when this runs. Where the engine refuses the new setting, the
// marks are put back from the stored values.
void D_POP::OnMenu(wxCommandEvent& event) {
  const int id = event.GetId();
  wxMenuItem* item = g_solver_menu_bar != nullptr ? g_solver_menu_bar->FindItem(id) : nullptr;
  // At level 0 the Favor menu is off the bar, so a search of the bar does not find its items.
  if (item == nullptr && g_solver_favor_menu != nullptr) item = g_solver_favor_menu->FindItem(id);
  const bool checked = item != nullptr && item->IsCheckable() ? item->IsChecked() : event.IsChecked();
  // g_logic_mode is shared, so one bit is set or cleared in a single atomic step; reading and
  // writing separately could lose a bit changed by another thread. The engine is not parked for
  // this.
  auto set_mode_bit = [checked](uint32_t bit) {
    if (checked)
      g_logic_mode.fetch_or(bit);
    else
      g_logic_mode.fetch_and(~bit);
  };
  switch (id) {
    case ID_SHOW_NOTATION:
      // read_controls takes the notation from this item's check mark, so the usual path stores it.
      // It must run before the report, which is then made with the new setting.
      ControlsToSettings(1);
      solver_report(8, 0);
      break;
    case ID_IGNORE_BOXLINE:
      set_mode_bit(MODE_IGNORE_BOXLINE);
      break;
    case ID_FAVOR_CLEAR:
      // The marks are cleared only after the stored value is. On refusal they are restored, and
      // the stored choice stays.
      if (with_engine_parked([] { g_defs.favor = 0; })) {
        for (int i = ID_FAVOR_FIRST; i <= ID_FAVOR_LAST; i++) check_item(g_solver_favor_menu, i, false);
      } else {
        show_menu_checks();
      }
      break;
    case ID_NO_MULTI_ELIM:
      set_mode_bit(MODE_NO_MULTI_ELIM);
      break;
    case ID_RANK0_ITEM:
      if (!with_engine_parked([checked] { set_solver_option_bits(SOLVER_OPT_RANK0, checked); })) show_menu_checks();
      break;
    default:
      // The event table's range ends at ID_FAVOR_END, so the id is tested again here; one past
      // ID_FAVOR_LAST changes nothing. The new value is worked out while the engine is parked,
      // from the favor stored at that moment.
      if (id >= ID_FAVOR_FIRST && id <= ID_FAVOR_LAST &&
          !with_engine_parked([id, checked] { g_defs.favor = favor_after(g_defs.favor, id, checked); }))
        show_menu_checks();
      break;
  }
  event.Skip();
}

// ---- Free functions -----------------------------------------------------------------------------------

bool solver_window_live() { return g_solver_window_open && g_solver_controls_ready && g_solver_window != nullptr; }

// Fits a live window to the present g_interface_level without building it again: controls are
// shown or hidden and the Favor menu is put on the bar or taken off. The counts tested keep it
// from being inserted or removed twice, so repeated calls do no harm.
void solver_window_apply_mode() {
  if (!solver_window_live()) return;
  D_POP* w = g_solver_window;
  const int level = g_interface_level;
  if (level != 0) {
    show(w->auto_box, true);
    if (g_solver_menu_bar != nullptr && g_solver_menu_bar->GetMenuCount() == 1 && g_solver_favor_menu != nullptr)
      g_solver_menu_bar->Insert(1, g_solver_favor_menu, kFavorMenuTitle);
  } else {
    w->SetLayout(1);
    show(w->auto_box, false);
    if (g_solver_menu_bar != nullptr && g_solver_menu_bar->GetMenuCount() > 1) g_solver_menu_bar->Remove(1);
    // Only the working method goes to 0; the one stored in g_defs stays.
    methodflag = 0;
  }
  show(g_solver_auto_label, level != 0);
  show(g_solver_mode_label, level != 0);
  // Methods 0 to 2 appear at any level but 0, while method 3 needs a level above 2.
  for (int m = 0; m < 3; m++) {
    show(w->method_radios[m], level != 0);
    show(w->method_labels[m], level != 0);
  }
  show(w->method_radios[3], level > 2);
  show(w->method_labels[3], level > 2);
  w->Refit();
}

// May be called from any thread. Off the GUI thread, the step shown is read at once and sent along
// by value, and the window is tested only when the queued call runs, since it may have closed by
// then.
void set_solve_label(int step) {
  if (!on_gui_thread()) {
    const int shown = g_step_shown;
    run_on_gui([step, shown] {
      if (solver_window_live()) g_solver_window->SetSolveLabel(step, shown);
    });
    return;
  }
  if (solver_window_live()) g_solver_window->SetSolveLabel(step, shown_step_now());
}
