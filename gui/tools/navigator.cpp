#include "gui/tools/navigator.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/notation.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "gui/main/colours.h"
#include "gui/main/engine_park.h"
#include "gui/main/input.h"
#include "gui/tools/core/solver_settings.h"

SharedWord<int> g_navigator_open{0};
int g_navigator_ready = 0;
D_POP6* g_navigator_window = nullptr;

// Each box carries what the engine does with its bit.
const char* const g_nav_flag_labels[NAV_FLAG_BOXES] = {
    "Time, ms.",         // 0: trace time limit
    "Length, sets",      // 1: trace length limit
    "Logic Size, P",     // 2: trace permutation limit
    "Time, ms.",         // 3: reduction time limit
    "Length, sets",      // 4: reduction length limit
    "Logic size, kP",    // 5: reduction permutation limit
    "Select 1 Node",     // 6: the one-candidate selector names the node
    "Use only p",        // 7: node traces only for the selected node
    "Allow N cand.",     // 8
    "Use only p",        // 9
    "No Duplicates",     // 10: duplicate permutations are looked for
    "Skip Assign Count", // 11: the assignments are not counted
    nullptr,             // 12: "Use Marks" (2007)
    "Nodes",             // 13: trace nodes instead of sets
    "Do Recheck",        // 14: the reduction re-checks the needed truths
    "Solve True",        // 15: also the candidates of the solution
    "Start False",       // 16: with 15, node traces start from the candidate taken as false
    "All Sets",          // 17: the whole set range
    "Marks 2X",          // 18: a mark must shorten a trace by more than one step
    "Best Minimum",      // 19: length limit from the best result so far
    "Matrix",            // 20
};
const char* const g_nav_radio_labels[NAV_FLAG_RADIOS] = {"Best Length", "Best Perms", "Best Len x Perms"};

namespace {

const wxColour kSaveColour(204, 221, 238);

wxCheckBox* g_flag_boxes[NAV_FLAG_BOXES] = {};
wxRadioButton* g_flag_radios[NAV_FLAG_RADIOS] = {};
wxRadioBox* g_order_box = nullptr;          // 2006
wxRadioBox* g_retrace_order_box = nullptr;  // 2008
wxRadioBox* g_retrace_mode_box = nullptr;   // 2009
wxTextCtrl* g_fields[10] = {};              // 2012-2021
wxButton* g_buttons[6] = {};                // 2000-2005

// The settings last shown or stored: what the controls go back to when an
// edit is refused while a long operation runs (only the navigator writes
// the settings then).
NavSettings g_shown{};
// The field whose edit was refused: the busy line is logged once per edit.
int g_refused_field = 0;

struct BoxPlace {
  int x, y;
  int label_x;  // 0: the box's label is another control's text
};
// The boxes of bits 0-20 (bit 12 is "Use Marks", made apart).
constexpr BoxPlace kBoxPlaces[NAV_FLAG_BOXES] = {
    {25, 45, 0},    {25, 67, 0},    {25, 89, 0},    {25, 375, 0},   {25, 397, 0},   {25, 419, 0},
    {25, 280, 45},  {115, 280, 0},  {25, 302, 45},  {115, 302, 0},  {242, 291, 262}, {242, 309, 262},
    {280, 140, 300}, {340, 100, 295}, {242, 327, 262}, {280, 186, 300}, {280, 204, 300}, {340, 86, 295},
    {280, 158, 300}, {242, 273, 262}, {242, 255, 262},
};
constexpr int kRadioY[NAV_FLAG_RADIOS] = {470, 488, 506};

struct FieldPlace {
  int id;
  const char* label;
  int label_x, label_y;
  int x, y, width;
};
constexpr FieldPlace kSearchFields[] = {
    {ID_NAV_MAX_MS, "Time, ms.", 115, 45, 55, 45, 50},
    {ID_NAV_MAX_LENGTH, "Length, sets", 115, 67, 55, 67, 30},
    {ID_NAV_MAX_PERMS, "Logic Size, P", 115, 89, 55, 89, 50},
};
constexpr FieldPlace kSelectorFields[] = {
    {ID_NAV_SELECT_1, "Use only p", 139, 280, 195, 278, 30},
    {ID_NAV_SELECT_N, "Use only p", 139, 302, 195, 300, 30},
};
constexpr FieldPlace kRetraceFields[] = {
    {ID_NAV_RETRACE_MS, "Time, ms.", 115, 375, 55, 375, 50},
    {ID_NAV_RETRACE_LENGTH, "Length, sets", 115, 397, 55, 397, 30},
    {ID_NAV_RETRACE_KPERMS, "Logic size, kP", 115, 419, 55, 419, 50},
};


wxTextCtrl*& field_slot(int id) { return g_fields[id - ID_NAV_START]; }
bool is_field(int id) { return id >= ID_NAV_START && id <= ID_NAV_SELECT_N; }

// Text without events, keeping the insertion point.
void write_text(wxTextCtrl* field, const wxString& text) {
  if (field == nullptr) return;
  const long point = field->GetInsertionPoint();
  field->ChangeValue(text);
  field->SetInsertionPoint(std::min(point, field->GetLastPosition()));
}

wxString decimal(long long v) { return wxString::Format("%lld", v); }

// The number a field shows for the setting.
wxString field_text(int id, const NavSettings& s) {
  const TraceLimits& l = s.limits;
  switch (id) {
    case ID_NAV_START:
      return nav_set_name(l.range_start);
    case ID_NAV_END:
      return nav_set_name(l.range_end);
    case ID_NAV_MAX_MS:
      return decimal(l.max_ms);
    case ID_NAV_MAX_LENGTH:
      return decimal(l.max_length);
    case ID_NAV_MAX_PERMS:
      return decimal(l.max_perms);
    case ID_NAV_RETRACE_MS:
      return decimal(l.retrace_max_ms);
    case ID_NAV_RETRACE_LENGTH:
      return decimal(l.retrace_max_length);
    case ID_NAV_RETRACE_KPERMS:
      return decimal(l.retrace_max_kperms);
    case ID_NAV_SELECT_1:
      return decimal(nav_selector_shown(l.select_1));
    case ID_NAV_SELECT_N:
      return decimal(nav_selector_shown(l.select_n));
    default:
      return wxEmptyString;
  }
}

// Stores with the engine parked, the copy kept in step; false when a long
// operation runs. field: a text field's id, whose busy line is logged once
// per edit; 0 for a click, which logs it every time.
template <class F>
bool store(int field, F&& f) {
  EnginePark park(EnginePark::kQuery);
  if (!park) {
    if (field == 0 || g_refused_field != field) log_text(ENGINE_BUSY_TEXT, 3);
    g_refused_field = field;
    return false;
  }
  if (field == g_refused_field) g_refused_field = 0;
  f();
  g_shown = nav_settings_now();
  return true;
}

int typed_number(wxTextCtrl* field) { return parse_number(field->GetValue().utf8_string().c_str()); }

// A limit field's command: the rule's value stored (engine parked), the
// field rewritten where the rule says.
void limit_command(int id, wxTextCtrl* field) {
  const int typed = typed_number(field);
  NavStore s{};
  switch (id) {
    case ID_NAV_MAX_MS:
    case ID_NAV_RETRACE_MS:
      s = nav_time_limit(typed);
      break;
    case ID_NAV_MAX_LENGTH:
    case ID_NAV_RETRACE_LENGTH:
      s = nav_length_limit(typed);
      break;
    case ID_NAV_MAX_PERMS:
    case ID_NAV_RETRACE_KPERMS:
      s = nav_perm_limit(typed);
      break;
    default:
      s = nav_candidate_selector(typed);
      break;
  }
  const bool stored = store(id, [id, &s] {
    TraceLimits& l = g_trace_limits;
    switch (id) {
      case ID_NAV_MAX_MS:
        l.max_ms = static_cast<uint16_t>(s.value);
        break;
      case ID_NAV_RETRACE_MS:
        l.retrace_max_ms = static_cast<uint16_t>(s.value);
        break;
      case ID_NAV_MAX_LENGTH:
        l.max_length = static_cast<uint16_t>(s.value);
        break;
      case ID_NAV_RETRACE_LENGTH:
        l.retrace_max_length = static_cast<uint16_t>(s.value);
        break;
      case ID_NAV_MAX_PERMS:
        l.max_perms = static_cast<uint32_t>(s.value);
        break;
      case ID_NAV_RETRACE_KPERMS:
        l.retrace_max_kperms = static_cast<uint32_t>(s.value);
        break;
      case ID_NAV_SELECT_1:
        l.select_1 = static_cast<int16_t>(s.value);
        break;
      case ID_NAV_SELECT_N:
        l.select_n = static_cast<int16_t>(s.value);
        break;
      default:
        break;
    }
  });
  if (stored && s.rewrite) write_text(field, decimal(s.value));
  field->Refresh();
}

// A run: its kind first, then the command that the engine takes with it.
void post_run(int kind) {
  g_trace_kind.store(kind, std::memory_order_relaxed);
  post_user_command(CMD_CHAOS);
}

}  // namespace

wxCheckBox* nav_flag_box(int bit) { return bit >= 0 && bit < NAV_FLAG_BOXES ? g_flag_boxes[bit] : nullptr; }
wxRadioButton* nav_flag_radio(int k) { return k >= 0 && k < NAV_FLAG_RADIOS ? g_flag_radios[k] : nullptr; }
wxRadioBox* nav_radio_box(int id) {
  return id == ID_NAV_ORDER ? g_order_box
         : id == ID_NAV_RETRACE_ORDER ? g_retrace_order_box
         : id == ID_NAV_RETRACE_MODE  ? g_retrace_mode_box
                                      : nullptr;
}
wxTextCtrl* nav_field(int id) { return is_field(id) ? field_slot(id) : nullptr; }
wxButton* nav_button(int id) { return id >= ID_NAV_RETRACE && id <= ID_NAV_EXIT ? g_buttons[id - ID_NAV_RETRACE] : nullptr; }

// ---- The range fields and the unused handler ------------------------------------------------------

wxBEGIN_EVENT_TABLE(PTextCtrl, wxTextCtrl)
  EVT_KILL_FOCUS(PTextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

PTextCtrl::PTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size)
    : wxTextCtrl(parent, id, value, pos, size) {}

void PTextCtrl::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  const int id = GetId();
  if (g_navigator_ready != 1 || (id != ID_NAV_START && id != ID_NAV_END)) return;
  const int set = parse_set_name(GetValue().utf8_string().c_str(), nullptr, '1');
  if (set >= 0 && set <= 325)
    store(0, [id, set] {
      if (id == ID_NAV_START)
        g_trace_limits.range_start = static_cast<int16_t>(set);
      else
        g_trace_limits.range_end = static_cast<int16_t>(set);
    });
  write_text(this, field_text(id, g_shown));
}

wxBEGIN_EVENT_TABLE(D_POP6Evt, wxEvtHandler)
  EVT_LEFT_DOWN(D_POP6Evt::OnLeftDown)
wxEND_EVENT_TABLE()

void D_POP6Evt::OnLeftDown(wxMouseEvent& event) {
  if (pop != nullptr)
    pop->OnLeftDown(event);
  else
    event.Skip();
}

// ---- The window ----------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(D_POP6, wxFrame)
  EVT_COMMAND_RANGE(ID_NAV_RETRACE, ID_NAV_EXIT, wxEVT_BUTTON, D_POP6::OnCommand)
  EVT_RADIOBOX(ID_NAV_ORDER, D_POP6::OnCommand)
  EVT_RADIOBOX(ID_NAV_RETRACE_ORDER, D_POP6::OnCommand)
  EVT_RADIOBOX(ID_NAV_RETRACE_MODE, D_POP6::OnCommand)
  EVT_RADIOBOX(ID_NAV_NONE, D_POP6::OnCommand)
  EVT_CHECKBOX(ID_NAV_FLAG, D_POP6::OnCommand)
  EVT_CHECKBOX(ID_NAV_USE_MARKS, D_POP6::OnCommand)
  EVT_RADIOBUTTON(ID_NAV_FLAG, D_POP6::OnCommand)
  EVT_COMMAND_RANGE(ID_NAV_MAX_MS, ID_NAV_SELECT_N, wxEVT_TEXT, D_POP6::OnCommand)
  EVT_CLOSE(D_POP6::OnClose)
  EVT_LEFT_DOWN(D_POP6::OnLeftDown)
  EVT_WINDOW_CREATE(D_POP6::OnCreate)
  EVT_WINDOW_DESTROY(D_POP6::OnDestroy)
wxEND_EVENT_TABLE()

D_POP6::D_POP6(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name) {
  g_navigator_open = 1;
  if (pos == wxDefaultPosition && size == wxDefaultSize)
    SetSize(0, 0, NAVIGATOR_WIDTH, NAVIGATOR_HEIGHT);
  else if (size == wxDefaultSize)
    SetSize(NAVIGATOR_WIDTH, NAVIGATOR_HEIGHT);
  SetBackgroundColour(frame_colour());
  // A run started here is stopped by Escape here too.
  route_escape_to_stop(this);
  BeginCreate();
  CreateControls();
  EndCreate();
  CentreFrame();
}

D_POP6::~D_POP6() {
  g_navigator_ready = 0;
  g_navigator_open = 0;
  if (g_navigator_window == this) g_navigator_window = nullptr;
  std::fill(std::begin(g_flag_boxes), std::end(g_flag_boxes), nullptr);
  std::fill(std::begin(g_flag_radios), std::end(g_flag_radios), nullptr);
  std::fill(std::begin(g_fields), std::end(g_fields), nullptr);
  std::fill(std::begin(g_buttons), std::end(g_buttons), nullptr);
  g_order_box = g_retrace_order_box = g_retrace_mode_box = nullptr;
  g_refused_field = 0;
}

void D_POP6::CentreFrame() { Centre(wxBOTH); }

void D_POP6::CreateControls() {
  SetTitle("VOREL Chaotic Search Navigator");
  g_navigator_ready = 0;
  auto text = [this](const char* label, int x, int y, int width = -1) {
    return new wxStaticText(this, wxID_ANY, label, wxPoint(x, y), wxSize(width, 13));
  };
  auto number = [this](const FieldPlace& f) {
    new wxStaticText(this, wxID_ANY, f.label, wxPoint(f.label_x, f.label_y), wxSize(-1, 13));
    auto* field = new wxTextCtrl(this, f.id, "2", wxPoint(f.x, f.y), wxSize(f.width, 18));
    field->Bind(wxEVT_KILL_FOCUS, &D_POP6::OnFieldKillFocus, this);
    field_slot(f.id) = field;
  };
  auto button = [this](int id, const char* label, int x, int y, int width) {
    g_buttons[id - ID_NAV_RETRACE] = new wxButton(this, id, label, wxPoint(x, y), wxSize(width, 20));
  };
  auto check = [this, &text](int bit, int id) {
    const BoxPlace& p = kBoxPlaces[bit];
    // Designed 13 x 13; the fit below gives it the size GTK asks for.
    g_flag_boxes[bit] = new wxCheckBox(this, id, wxEmptyString, wxPoint(p.x, p.y), wxSize(13, 13));
    const char* label = bit == NAV_MARKS_SLOT ? "Use Marks" : g_nav_flag_labels[bit];
    if (p.label_x != 0) text(label, p.label_x, p.y);
  };
  const wxString modes[4] = {"Mode 0", "Mode 1", "Mode 2", "Mode 3"};

  // The line and the search limits.
  new wxStaticLine(this, wxID_ANY, wxPoint(0, 0), wxSize(NAVIGATOR_WIDTH, -1), wxLI_HORIZONTAL);
  text("Search Limits:", 20, 20);
  for (const FieldPlace& f : kSearchFields) number(f);
  // The run buttons 2001-2004.
  button(ID_NAV_SCAN, "Scan Trace", 45, 146, 100);
  button(ID_NAV_TRACE_RETRACE, "Trace + Retrace", 45, 191, 100);
  button(ID_NAV_MARKS, "T Marks", 200, 145, 60);
  button(ID_NAV_SOLVE, "Solve", 200, 191, 60);
  // The candidate selector.
  text("Candidate Selector:", 20, 255);
  for (const FieldPlace& f : kSelectorFields) number(f);
  // The retrace limits.
  text("Retrace Time Limits", 20, 350);
  for (const FieldPlace& f : kRetraceFields) number(f);
  // The search order.
  g_order_box = new wxRadioBox(this, ID_NAV_ORDER, "Order:", wxPoint(200, 20), wxDefaultSize, 4, modes, 1,
                               wxRA_SPECIFY_COLS);
  // The search range with its fields and boxes.
  new wxStaticBox(this, wxID_ANY, "Search Range", wxPoint(285, 20), wxSize(100, 100));
  text("Start", 295, 45, 40);
  field_slot(ID_NAV_START) = new PTextCtrl(this, ID_NAV_START, "Texx", wxPoint(340, 40), wxSize(30, 21));
  text("End", 295, 65, 40);
  field_slot(ID_NAV_END) = new PTextCtrl(this, ID_NAV_END, "Texx", wxPoint(340, 60), wxSize(30, 21));
  check(17, ID_NAV_FLAG);
  check(13, ID_NAV_FLAG);
  // The retrace radio boxes.
  g_retrace_order_box = new wxRadioBox(this, ID_NAV_RETRACE_ORDER, "Order:", wxPoint(200, 350), wxDefaultSize,
                                       4, modes, 1, wxRA_SPECIFY_COLS);
  const wxString retrace[4] = {"Get All Nodes", "Use 1st Node", "Auto 1 Node", "Auto N Node"};
  g_retrace_mode_box = new wxRadioBox(this, ID_NAV_RETRACE_MODE, "Retrace:", wxPoint(285, 350), wxSize(95, -1), 4,
                                      retrace, 1, wxRA_SPECIFY_COLS);
  // The column at x 280 ("Use Marks" first), then the one at x 242.
  check(NAV_MARKS_SLOT, ID_NAV_USE_MARKS);
  for (int bit : {18, 15, 16}) check(bit, ID_NAV_FLAG);
  for (int bit : {20, 19, 10, 11, 14}) check(bit, ID_NAV_FLAG);
  // The remaining boxes of the limits and the selectors.
  for (int bit : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) check(bit, ID_NAV_FLAG);
  // The three radio buttons.
  for (int k = 0; k < NAV_FLAG_RADIOS; k++) {
    g_flag_radios[k] = new wxRadioButton(this, ID_NAV_FLAG, wxEmptyString, wxPoint(25, kRadioY[k]), wxSize(13, 13),
                                         k == 0 ? wxRB_GROUP : 0);
    text(g_nav_radio_labels[k], 45, kRadioY[k]);
  }
  button(ID_NAV_EXIT, "Exit", 300, 510, 60);
  button(ID_NAV_RETRACE, "Retrace", 150, 510, 100);

  SetBackgroundColour(frame_colour());
  SettingsToControls();
  // The places above are least places: the controls grow to the texts they
  // show with the font in use, the fields to the widest number they hold.
  fit_.capture(this);
  std::vector<wxString> set_names;
  // Every set's name and the one beyond them ("***").
  for (int set = 0; set <= NSETS; set++) set_names.push_back(wxString::FromUTF8(nav_set_name(set).c_str()));
  fit_.texts(field_slot(ID_NAV_START), set_names);
  fit_.texts(field_slot(ID_NAV_END), set_names);
  for (int id : {ID_NAV_MAX_MS, ID_NAV_MAX_LENGTH, ID_NAV_RETRACE_MS, ID_NAV_RETRACE_LENGTH})
    fit_.texts(field_slot(id), {decimal(UINT16_MAX)});
  for (int id : {ID_NAV_MAX_PERMS, ID_NAV_RETRACE_KPERMS}) fit_.texts(field_slot(id), {decimal(NAV_MAX_PERMS)});
  for (int id : {ID_NAV_SELECT_1, ID_NAV_SELECT_N}) fit_.texts(field_slot(id), {decimal(NAV_NO_CANDIDATE), "-9"});
  fit_.apply();
  Refresh();
  g_navigator_ready = 1;
}

void D_POP6::SettingsToControls() {
  // While a long operation runs nothing but the navigator writes the
  // settings (a run only reads them), so they are read as they stand.
  if (!with_engine_parked([] { g_shown = nav_settings_now(); }, EnginePark::kQuery)) g_shown = nav_settings_now();
  ShowSettings(g_shown);
}

void D_POP6::ShowSettings(const NavSettings& s) {
  g_shown = s;
  if (g_order_box != nullptr) g_order_box->SetSelection(s.option & 3);
  if (g_retrace_order_box != nullptr && s.tie_mode < g_retrace_order_box->GetCount())
    g_retrace_order_box->SetSelection(s.tie_mode);
  if (g_retrace_mode_box != nullptr && s.seed_mode < g_retrace_mode_box->GetCount())
    g_retrace_mode_box->SetSelection(s.seed_mode);
  for (int bit = 0; bit < NAV_FLAG_BOXES; bit++)
    if (g_flag_boxes[bit] != nullptr) g_flag_boxes[bit]->SetValue((s.flags >> bit) & 1);
  if (g_flag_boxes[NAV_MARKS_SLOT] != nullptr) g_flag_boxes[NAV_MARKS_SLOT]->SetValue((s.option >> 2) & 1);
  // GTK keeps one button of a group set: a radio button is set only for its
  // bit, and none is cleared by hand.
  for (int k = 0; k < NAV_FLAG_RADIOS; k++)
    if (g_flag_radios[k] != nullptr && ((s.flags >> (NAV_FIRST_RADIO_BIT + k)) & 1)) g_flag_radios[k]->SetValue(true);
  for (int id = ID_NAV_START; id <= ID_NAV_SELECT_N; id++) {
    wxTextCtrl* field = field_slot(id);
    if (field == nullptr) continue;
    write_text(field, field_text(id, s));
    field->Refresh();
  }
}

void D_POP6::OnCommand(wxCommandEvent& event) {
  if (g_navigator_ready != 1) return;
  wxButton* solve = g_buttons[ID_NAV_SOLVE - ID_NAV_RETRACE];
  if (solve != nullptr) {
    solve->SetLabel("Solve");
    solve->SetBackgroundColour(frame_colour());
  }
  const int id = event.GetId();
  switch (id) {
    case ID_NAV_RETRACE:
    case ID_NAV_SCAN:
    case ID_NAV_TRACE_RETRACE:
    case ID_NAV_MARKS:
      // A run that goes on or was asked for a moment ago is stopped.
      if (!start_control_stops_operation()) post_run(kNavRunKind[id - ID_NAV_RETRACE]);
      break;
    case ID_NAV_SOLVE:
      if (start_control_stops_operation()) break;
      if (g_trace_kind == NAV_NODE_PATH_KIND) {
        g_trace_kind = NAV_NODE_PATH_NEXT_KIND;
      } else if (solve != nullptr) {
        solve->SetLabel("Save");
        solve->SetBackgroundColour(kSaveColour);
        post_run(NAV_SOLVE_KIND);
      }
      break;
    case ID_NAV_EXIT:
      g_navigator_open = 0;
      Close(true);
      break;
    case ID_NAV_ORDER:
    case ID_NAV_USE_MARKS: {
      const int option = g_order_box->GetSelection() + 4 * (g_flag_boxes[NAV_MARKS_SLOT]->GetValue() ? 1 : 0);
      if (!store(0, [option] { g_trace_option = static_cast<uint8_t>(option); })) ShowSettings(g_shown);
      break;
    }
    case ID_NAV_RETRACE_ORDER: {
      const int sel = g_retrace_order_box->GetSelection();
      if (!store(0, [sel] { g_trace_tie_mode = static_cast<uint8_t>(sel); })) ShowSettings(g_shown);
      break;
    }
    case ID_NAV_RETRACE_MODE: {
      const int sel = g_retrace_mode_box->GetSelection();
      if (!store(0, [sel] { g_trace_seed_mode = static_cast<uint8_t>(sel); })) ShowSettings(g_shown);
      break;
    }
    case ID_NAV_FLAG: {
      bool boxes[NAV_FLAG_BOXES] = {};
      bool radios[NAV_FLAG_RADIOS] = {};
      for (int bit = 0; bit < NAV_FLAG_BOXES; bit++)
        boxes[bit] = g_flag_boxes[bit] != nullptr && g_flag_boxes[bit]->GetValue();
      for (int k = 0; k < NAV_FLAG_RADIOS; k++) radios[k] = g_flag_radios[k] != nullptr && g_flag_radios[k]->GetValue();
      const int32_t flags = nav_flags_from_controls(boxes, radios);
      if (!store(0, [flags] { g_trace_flags = flags; })) ShowSettings(g_shown);
      break;
    }
    default:
      if (id >= ID_NAV_MAX_MS && id <= ID_NAV_SELECT_N && field_slot(id) != nullptr) limit_command(id, field_slot(id));
      break;
  }
}

void D_POP6::OnFieldKillFocus(wxFocusEvent& event) {
  event.Skip();
  const int id = event.GetId();
  if (g_navigator_ready != 1 || g_refused_field != id || !is_field(id)) return;
  // The edit was refused: the field shows the stored value again.
  g_refused_field = 0;
  write_text(field_slot(id), field_text(id, g_shown));
}

void D_POP6::OnClose(wxCloseEvent& event) {
  if (event.GetEventObject() == this || event.GetEventObject() == nullptr) g_navigator_ready = 0;
  event.Skip();
}

void D_POP6::OnLeftDown(wxMouseEvent& event) { event.Skip(); }
void D_POP6::OnCreate(wxWindowCreateEvent& event) { event.Skip(); }
void D_POP6::OnDestroy(wxWindowDestroyEvent& event) { event.Skip(); }
