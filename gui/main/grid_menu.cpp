#include "gui/main/grid_menu.h"

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/popup_edit.h"
#include "engine/view/view_control.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/menu_bar.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/input.h"
#include "gui/main/toolbar.h"

const char* const g_digit_labels[9] = {"Digit 1", "Digit 2", "Digit 3", "Digit 4", "Digit 5",
                                       "Digit 6", "Digit 7", "Digit 8", "Digit 9"};
const char* const g_set_labels[5] = {"Row", "Column", "Cell", "Box", "Clear All"};
const char* const g_plane_labels[4] = {"RC  Plane", "RCB Plane", "RN  Plane", "CN  Plane"};
const char* const g_hatch_labels[5] = {"Color 1", "Color 2", "Color 3", "Color 4", "Color 5"};

int g_last_popup_command = 0;
SxMenu* g_shown_grid_menu = nullptr;

namespace {

constexpr char kProvisionalTitle[] = "  VOREL";
constexpr char kClearAllLogic[] = "Clear All Logic\n";
constexpr char kMenuPress[] = "MenuM butdown\n";
// The pictures of the "Mark Cell" items (colours 1-5) and of "Clear
// Eliminations", by their number among the bitmaps.
constexpr int kMarkCellPicture = 80;
constexpr int kClearElimsPicture = 101;
constexpr int kSwatchSide = 16;
constexpr int kSwatchFrame = 0x404040;

}  // namespace

// ---- SxMenu -----------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(SxMenu, wxMenu)
  EVT_RIGHT_DOWN(SxMenu::OnMouse)
  EVT_LEFT_DOWN(SxMenu::OnMouse)
  EVT_MENU(280, SxMenu::OnCommand)
  EVT_MENU(279, SxMenu::OnCommand)
  EVT_MENU(278, SxMenu::OnCommand)
  EVT_MENU(284, SxMenu::OnCommand)
  EVT_MENU(285, SxMenu::OnCommand)
  EVT_MENU(286, SxMenu::OnCommand)
  EVT_MENU(287, SxMenu::OnCommand)
  EVT_MENU(281, SxMenu::OnCommand)
  EVT_MENU(282, SxMenu::OnCommand)
  EVT_MENU(283, SxMenu::OnCommand)
  EVT_MENU(301, SxMenu::OnCommand)
  EVT_MENU_RANGE(302, 310, SxMenu::OnCommand)
  EVT_MENU_RANGE(403, 411, SxMenu::OnCommand)
  EVT_MENU_RANGE(434, 444, SxMenu::OnCommand)
  EVT_MENU_RANGE(535, 544, SxMenu::OnCommand)
  EVT_MENU_RANGE(556, 565, SxMenu::OnCommand)
  EVT_MENU(288, SxMenu::OnCommand)
  EVT_MENU(291, SxMenu::OnCommand)
  EVT_MENU(292, SxMenu::OnCommand)
  EVT_MENU(300, SxMenu::OnCommand)
  EVT_MENU(299, SxMenu::OnCommand)
  EVT_MENU(293, SxMenu::OnCommand)
  EVT_MENU(289, SxMenu::OnCommand)
  EVT_MENU(290, SxMenu::OnCommand)
  EVT_MENU_RANGE(246, 276, SxMenu::OnCommand)
wxEND_EVENT_TABLE()

SxMenu::SxMenu(const wxString& title, long style) : wxMenu(title, style) { init(); }

SxMenu::SxMenu(long style) : wxMenu(style) { init(); }

void SxMenu::init() {
  bold_menu_title(this);
  // The key-down of the pop-up goes to the main frame's key handler.
  Bind(wxEVT_KEY_DOWN, main_frame_key);
}

void SxMenu::OnMouse(wxMouseEvent& event) {
  note_route(Route::kGridMenuMouse);
  log_text(kMenuPress, 5);
  event.Skip();
}

namespace {

// One row of the command table; the first row that holds the id acts.
void run_grid_command(int id) {
  if (id >= 556 && id <= 564) {
    g_hover_digit = id - 556;
    remove_given();
  } else if (id >= 535 && id <= 543) {
    g_hover_digit = id - 535;
    assign_digit();
  } else if (id >= 302 && id <= 309) {
    mark_cells(id - 301);
  } else if (id >= 403 && id <= 410) {
    mark_hatch(id - 402);
  } else if (id >= 246 && id <= 270) {
    plane_command(id - 246);
  } else {
    switch (id) {
      case 278:
        clear_candidate(0);
        break;
      case 279:
        marked_cands_op(0);
        break;
      case 280:
        clear_eliminations(1);
        break;
      case 281:
        clear_candidate(1);
        break;
      case 282:
        vset_op(0);
        break;
      case 283:
        vset_op(2);
        break;
      case 284:
        marked_cands_op(1);
        break;
      case 285:
        marked_cands_op(2);
        break;
      case 286:
        vset_op(3);
        break;
      case 287:
        vset_op(1);
        break;
      case 288:
        assign_digit();
        break;
      case 289:
        unmark_cells();
        break;
      case 290:
        unmark_colour();
        break;
      case 300:
        g_redraw = 1;
        break;
      case 301:
        clear_all_logic(1);
        log_text(kClearAllLogic, 1);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void SxMenu::OnCommand(wxCommandEvent& event) {
  if (route_stops(Route::kGridMenuCommand)) return;
  int id = event.GetId();
  // Inside the pop-up the mouse handler's park holds the engine already.
  EnginePark park;
  if (!park) return;
  // 1. The operation raises the redraw or the re-evaluation itself when it
  // changes something.
  if (id != ID_GRID_REPEAT && id != ID_GRID_REDRAW) g_redraw = 0;
  // 2. The repeat runs the last command from the first row again.
  if (id == ID_GRID_REPEAT) id = g_last_popup_command;
  if (id != ID_GRID_REPEAT) run_grid_command(id);
  // 3-4.
  g_last_popup_command = id;
  clear_marks(3);
}

// ---- Building the pop-up -----------------------------------------------------------------------

namespace {

// A square of colour (0xRRGGBB) with a dark frame: the hatch items' picture.
wxBitmap colour_swatch(int rgb) {
  wxImage image(kSwatchSide, kSwatchSide);
  for (int y = 0; y < kSwatchSide; y++)
    for (int x = 0; x < kSwatchSide; x++) {
      const bool edge = x == 0 || y == 0 || x == kSwatchSide - 1 || y == kSwatchSide - 1;
      const int c = edge ? kSwatchFrame : rgb;
      image.SetRGB(x, y, (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
    }
  return wxBitmap(image, 24);
}

// Appends an item with a picture: the picture goes in before the item is
// appended (GTK makes an item that can show one only then), and GTK is told
// to show it.
wxMenuItem* append_with_picture(wxMenu* menu, int id, const wxString& label, const wxBitmap& picture) {
  auto* item = new wxMenuItem(menu, id, label);
  if (picture.IsOk()) item->SetBitmap(picture);
  menu->Append(item);
  if (picture.IsOk()) show_menu_item_picture(item);
  return item;
}

wxBitmap menu_picture(int n) { return n >= 0 && n < BITMAP_COUNT ? g_bitmaps[n] : wxBitmap(); }

// The hovered candidate's label: digit, 'r', row, 'c', column.
std::string hovered_label() {
  char buf[16] = {};
  const int n = cand_label(buf, g_hover_cand, 0, 0);
  std::string s(buf, n > 0 ? static_cast<size_t>(n) : 0);
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// What the pop-up is built from, read once, as the engine left it at the
// click.
struct MenuState {
  int kind = 0;
  int bits = 0;          // g_hover_bits
  int row = 0, col = 0;  // the hovered cell
  bool hidden = false;   // candidates hidden
  bool shift = false;
  bool view3d = false;
  uint32_t mode = 0;
  bool warn = false;     // "Warn On Errors"
  int marked_cands = 0;
  int marked_cells = 0;

  bool cover_groups() const { return (mode & MODE_COVER_GROUPS) != 0; }
  bool cell_menu() const { return !(kind & CUBE_OPEN) || hidden || shift; }
  bool has_value() const { return bits > 0xffff; }
};

MenuState read_state(int kind) {
  MenuState s;
  s.kind = kind;
  s.bits = g_hover_bits;
  s.row = g_hover_row;
  s.col = g_hover_col;
  s.hidden = (g_style_flags & STYLE_HIDE_CANDS) != 0;
  s.shift = (g_modifiers & MOD_SHIFT) != 0;
  s.view3d = g_view3d != 0;
  s.mode = g_logic_mode;
  s.warn = (g_defs.settings & PREF_GAME_MODE) != 0;
  s.marked_cands = count_marked_cands();
  s.marked_cells = count_marked_cells();
  return s;
}

// The pop-up's title, worked out before the menu is made.
wxString menu_title(const MenuState& s) {
  if (s.cell_menu()) {
    if (s.marked_cells >= 2) return wxString::Format(" %d Cells", s.marked_cells);
    if (s.view3d) return wxString::Format("Candidate %s", hovered_label().c_str());
    return wxString::Format("Cell r%dc%d", s.row + 1, s.col + 1);
  }
  if (s.marked_cands >= 2) return wxString::Format("%d Candidates", s.marked_cands);
  return wxString::Format("Candidate %s", hovered_label().c_str());
}

struct SubMenus {
  wxMenu* hatch;
  std::unique_ptr<SxMenu> set_digit, add_remove, base_set, cover_set, base_plane;
};

SubMenus build_sub_menus(const MenuState& s) {
  SubMenus m;
  // 1. The hatch colours: swatches of the light digit colours 1-5.
  m.hatch = new wxMenu;
  for (int i = 0; i < 5; i++) append_with_picture(m.hatch, ID_GRID_HATCH + i, g_hatch_labels[i], colour_swatch(g_digit_light[i + 1]));
  // 2-3. The set-digit list: with "Warn On Errors" only the open candidates.
  m.set_digit = std::make_unique<SxMenu>("Digit", 0);
  for (int n = 1; n <= 9; n++)
    if (!s.warn || (s.bits & (1 << (n + 1)))) m.set_digit->Append(534 + n, g_digit_labels[n - 1]);
  // 4. The add/remove list: a cell with a value lists the value's digit, a
  // cell without one the digits that are not open.
  uint32_t u = static_cast<uint32_t>(s.bits);
  if (u > 0xffff) u = ~u >> 16;
  m.add_remove = std::make_unique<SxMenu>("Digit", 0);
  for (int n = 1; n <= 9; n++)
    if (!(u & (1u << (n + 1)))) m.add_remove->Append(555 + n, g_digit_labels[n - 1]);
  // 5.
  m.base_set = std::make_unique<SxMenu>("Base Set", 0);
  m.cover_set = std::make_unique<SxMenu>("Cover set", 0);
  for (int i = 0; i < 5; i++) {
    m.base_set->Append(ID_GRID_BASE_SET + i, g_set_labels[i]);
    m.cover_set->Append(ID_GRID_BASE_SET + 5 + i, g_set_labels[i]);
  }
  m.base_plane = std::make_unique<SxMenu>("Base Set Plane", 0);
  for (int i = 0; i < 4; i++) m.base_plane->Append(266 + i, g_plane_labels[i]);
  return m;
}

wxMenuItem* append_sub(wxMenu* menu, int id, const char* label, std::unique_ptr<SxMenu>& sub) {
  return menu->Append(id, label, sub.release());
}

void fill_cell_menu(wxMenu* menu, const MenuState& s, SubMenus& m) {
  if (s.marked_cells <= 1) {
    // 1. The digit entries; the first is off in the cover-group mode.
    wxMenuItem* first = nullptr;
    if (!s.has_value()) {
      first = append_sub(menu, ID_GRID_DIGIT_ENTRY, "Set Digit", m.set_digit);
      if (!s.hidden) append_sub(menu, ID_GRID_DIGIT_ENTRY, "Add Candidate", m.add_remove);
    } else {
      first = append_sub(menu, ID_GRID_DIGIT_ENTRY, "Remove Given", m.add_remove);
    }
    if (s.cover_groups()) first->Enable(false);
    // 2.
    menu->AppendSeparator();
    menu->Append(ID_SUBMENU_ENTRY, "Mark Hatch", m.hatch);
    wxMenuItem* unmark = menu->Append(ID_GRID_UNMARK_CELLS, "Unmark Cell");
    wxMenuItem* unmark_colour = menu->Append(ID_GRID_UNMARK_COLOUR, "Unmark This Color");
    // 3. Unmarking wants a colour, and "This Color" another cell with it.
    const int colour = g_cell_colours[s.col * 9 + s.row];
    if (colour == 0) {
      unmark->Enable(false);
      unmark_colour->Enable(false);
    } else if (count_colour_cells(colour) <= 1) {
      unmark_colour->Enable(false);
    }
  } else {
    // Several cells: a separator first.
    menu->AppendSeparator();
    menu->Append(ID_SUBMENU_ENTRY, "Mark Hatchs", m.hatch);
    wxMenuItem* unmark = menu->Append(ID_GRID_UNMARK_CELLS, "Unmark Cells");
    wxMenuItem* unmark_colour = menu->Append(ID_GRID_UNMARK_COLOUR, "Unmark Color");
    if (count_colour_cells(0) == 81) {
      unmark->Enable(false);
      unmark_colour->Enable(false);
    }
  }
  // Both: the five colours.
  menu->AppendSeparator();
  for (int i = 0; i < 5; i++) append_with_picture(menu, ID_GRID_MARK_CELL + i, "Mark Cell", menu_picture(kMarkCellPicture + i));
}

void fill_candidate_menu(wxMenu* menu, const MenuState& s, SubMenus& m) {
  const bool groups = s.cover_groups();
  const bool one = s.marked_cands <= 1;
  // 2-3.
  wxMenuItem* set = menu->Append(ID_GRID_SET_CAND, "Set Candidate");
  if (groups || !one) set->Enable(false);
  wxMenuItem* clear =
      one ? menu->Append(ID_GRID_CLEAR_CAND, "Clear Candidate") : menu->Append(ID_GRID_CLEAR_CANDS, "Clear Candidates");
  if (groups) clear->Enable(false);
  // 4. Only on a candidate the logic eliminates, and with a solution.
  if (clear_eliminations(0) != 0 && g_solution_count != 0) {
    wxMenuItem* elims =
        append_with_picture(menu, ID_GRID_CLEAR_ELIMS, "Clear Eliminations", menu_picture(kClearElimsPicture));
    if (groups) elims->Enable(false);
  }
  // 5.
  menu->Append(ID_GRID_TOGGLE_MARK, one ? "Toggle Candidate Mark" : "Toggle Candidate Marks");
  // 6.
  menu->AppendSeparator();
  const bool truths = (s.mode & MODE_TRUTHS) != 0, automatic = (s.mode & MODE_AUTO) != 0;
  wxMenuItem* truth = append_sub(menu, ID_GRID_TRUTH_ENTRY, one ? "Add/Sub Truth" : "Add/Sub Multiple Truths", m.base_set);
  wxMenuItem* link = append_sub(menu, ID_GRID_LINK_ENTRY, one ? "Add/Sub Link" : "Add/Sub Multiple Links", m.cover_set);
  if (one) {
    wxMenuItem* plane = append_sub(menu, ID_GRID_PLANE_ENTRY, "Add/Sub Plane of Truths", m.base_plane);
    if (!truths) plane->Enable(false);
  }
  if (groups) truth->Enable(false);
  if (!truths || automatic) link->Enable(false);
  // 7.
  menu->AppendSeparator();
  if (one) {
    menu->Append(ID_GRID_TOGGLE_VSET, "Toggle in Virtual Set");
    menu->Append(ID_GRID_CLEAR_VSET, "Clear the Virtual Set");
    menu->AppendSeparator();
    menu->Append(ID_GRID_TOGGLE_AUR, "Toggle AUR Corner");
  } else {
    menu->Append(ID_GRID_BUILD_VSET, "Build Virtual Set");
    menu->Append(ID_GRID_CLEAR_VSET, "Clear the Virtual Set");
    menu->AppendSeparator();
    menu->Append(ID_GRID_TOGGLE_AUR, "Toggle AUR Corners");
  }
  // 8.
  menu->Append(ID_GRID_CLEAR_AURS, "Clear AUR Corners");
  menu->AppendSeparator();
  wxMenuItem* all = menu->Append(ID_GRID_CLEAR_LOGIC, "Clear All Logic");
  if (groups) all->Enable(false);
}

// Where the pop-up stands in the main frame's client area.
wxPoint menu_position(const MenuState& s) {
  if (s.view3d) return wxPoint(g_mouse_x + 20, g_mouse_y);
  const int x = g_board_size / 2 + g_display_x - g_view_left + (s.col + 1) * g_cell_pitch - 48;
  return wxPoint(x, g_mouse_y);
}

}  // namespace

void popup_grid_menu(wxWindow* /*panel*/, int kind) {
  SimFrame* frame = g_main_frame;
  if (frame == nullptr) return;
  // 6. What the menu is built from.
  const MenuState s = read_state(kind);
  // 1-5.
  SubMenus m = build_sub_menus(s);
  // 2, 7. The pop-up, made with its real title: GTK shows the title a menu
  // was constructed with.
  auto menu = std::make_unique<SxMenu>(menu_title(s), 0);
  if (s.cell_menu())
    fill_cell_menu(menu.get(), s, m);
  else
    fill_candidate_menu(menu.get(), s, m);
  // The hatch sub-menu is a plain menu: its commands go to the pop-up.
  SxMenu* popup = menu.get();
  m.hatch->Bind(wxEVT_MENU, [popup](wxCommandEvent& e) { popup->OnCommand(e); }, ID_GRID_HATCH, ID_GRID_HATCH + 8);
  if (m.hatch->GetParent() == nullptr) delete m.hatch;
  // 8.
  g_shown_grid_menu = popup;
  frame->PopupMenu(popup, menu_position(s));
  g_shown_grid_menu = nullptr;
}

void show_grid_menu(int kind) {
  if (on_gui_thread()) {
    popup_grid_menu(g_main_panel, kind);
    return;
  }
  // From the engine thread: shown on the GUI thread with the engine parked
  // there while it waits, as under the mouse handler.
  ask_gui<int>(
      [kind] {
        if (EnginePark park(EnginePark::kQuery); park) popup_grid_menu(g_main_panel, kind);
        return 0;
      },
      0);
}
