#include "tests/gui/board_clicks.h"

#include <gtk/gtk.h>

#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/protocol.h"
#include "engine/view/palette.h"
#include "gui/main/grid_menu.h"
#include "gui/main/input.h"
#include "gui/main/puzzle_rows.h"
#include "gui/main/sim_panel.h"
#include "tests/gui/app_harness.h"

namespace guitest {

namespace {

using Clock = std::chrono::steady_clock;

// The inset of the flat board in the engine's canvas.
constexpr int kBoardInset = 60;

void hold_modifiers(wxUIActionSimulator& sim, int modifiers, bool down) {
  static const int kKeys[][2] = {{wxMOD_SHIFT, WXK_SHIFT}, {wxMOD_ALT, WXK_ALT}, {wxMOD_CONTROL, WXK_CONTROL}};
  for (const auto& k : kKeys)
    if (modifiers & k[0]) down ? sim.KeyDown(k[1]) : sim.KeyUp(k[1]);
}

}  // namespace

bool load_grid(const char* digits) {
  {
    auto park = park_for_test();
    if (!park) return false;
    for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(digits[i] - '0');
    digits_to_cube();
    for (int i = 0; i < 81; i++)
      if (SUD[i / 9][i % 9] != 0) eliminate_peers(cand_index(i / 9, i % 9, SUD[i / 9][i % 9] - 1));
    g_request = REQ_REBUILD;
  }
  return pump_until([] { return g_request == 0 && g_stop == 1; });
}

void settle(int ms) {
  pump_until([] { return false; }, ms);
}

wxPoint candidate_point(int row, int col, int digit) {
  const int pitch = g_cell_pitch;
  const int x = col * pitch + (2 * (digit % 3) + 1) * pitch / 6;
  const int y = row * pitch + (2 * (digit / 3) + 1) * pitch / 6;
  const int half = g_board_size / 2;
  return wxPoint(x - g_view_left + half + g_display_x - kBoardInset, y - g_view_top + half + g_display_y - kBoardInset);
}

wxPoint panel_to_screen(const wxPoint& p) { return g_main_panel->ClientToScreen(p); }

namespace {

// The last click made here: GTK takes a press near it within its
// double-click time for the second one of a double click, and a press near a
// double click within twice that time from its first press for the third of
// a triple one (which ends the double click that follows it).
struct LastClick {
  wxPoint at;
  Clock::time_point when;
  bool made = false;
  bool double_click = false;
};
LastClick& last_click() {
  static LastClick last;
  return last;
}

// Waits until a press at the point starts a click of its own: away from
// the last click, or GTK's double-click time after it (twice that after a
// double click).
void wait_out_double_click(const wxPoint& at) {
  const LastClick& last = last_click();
  if (!last.made) return;
  gint time_ms = 400, distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &time_ms, "gtk-double-click-distance", &distance,
               nullptr);
  if (std::abs(at.x - last.at.x) > distance || std::abs(at.y - last.at.y) > distance) return;
  const auto free_at = last.when + std::chrono::milliseconds((last.double_click ? 2 : 1) * time_ms + 100);
  pump_until([free_at] { return Clock::now() >= free_at; });
}

}  // namespace

void click_at(const wxPoint& screen, int button, int modifiers, bool double_click) {
  wait_out_double_click(screen);
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  sync_input();
  hold_modifiers(sim, modifiers, true);
  if (double_click)
    sim.MouseDblClick(button);
  else
    sim.MouseClick(button);
  hold_modifiers(sim, modifiers, false);
  // The clicks are on the server now: their time is what GTK compares.
  xtest::sync_server();
  last_click() = {screen, Clock::now(), true, double_click};
  sync_input();
  // A right press that waits for a second one goes on once the double-click
  // time has passed (its pop-up then opens and closes in that wait).
  if (button == wxMOUSE_BTN_RIGHT && !double_click) pump_until([] { return !right_press_waiting(); });
}

void start_drag_at(const wxPoint& screen, int modifiers) {
  wait_out_double_click(screen);
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  sync_input();
  hold_modifiers(sim, modifiers, true);
  sync_input();
  sim.MouseDown();
  xtest::sync_server();
  last_click() = {screen, Clock::now(), true, false};
  sync_input();
}

void click_candidate(int row, int col, int digit, int button, int modifiers, bool double_click) {
  click_at(panel_to_screen(candidate_point(row, col, digit)), button, modifiers, double_click);
}

bool click_tree_item(wxTreeCtrl* tree, const wxTreeItemId& item, int button) {
  if (!item.IsOk()) return false;
  tree->EnsureVisible(item);
  wxRect r;
  if (!pump_until([&] { return laid_out(tree) && tree->GetBoundingRect(item, r, true); })) return false;
  click_at(tree->ClientToScreen(wxPoint(r.x + std::min(r.width / 2, 20), r.y + r.height / 2)), button);
  return true;
}

bool click_list_row(RowList* list, int row) {
  if (row < 0 || row >= static_cast<int>(list->GetCount())) return false;
  list->EnsureVisible(row);
  int first = -1, last = -1;
  const bool shown = pump_until([&] {
    if (!laid_out(list)) return false;
    first = last = -1;
    for (int y = 0; y < list->GetClientSize().y; y++)
      if (list->HitTest(wxPoint(8, y)) == row) {
        if (first < 0) first = y;
        last = y;
      }
    return first >= 0;
  });
  if (!shown) return false;
  click_at(list->ClientToScreen(wxPoint(8, (first + last) / 2)), wxMOUSE_BTN_LEFT);
  return true;
}

bool shift_wheel_at(const wxPoint& screen, bool forward) {
  InputArrivals input;
  wxUIActionSimulator sim;
  sim.MouseMove(screen);
  sync_input();
  sim.KeyDown(WXK_SHIFT);
  if (!pump_until([] { return (g_modifiers & MOD_SHIFT) != 0; })) return false;
  const bool sent = std::system(forward ? "xdotool click 5" : "xdotool click 4") == 0;
  const bool arrived = sent && pump_until([&] { return input.wheels > 0; });
  sim.KeyUp(WXK_SHIFT);
  sync_input();
  return arrived;
}

std::vector<MenuLine> shown_lines(wxMenu* menu) {
  std::vector<MenuLine> lines;
  if (menu == nullptr || menu->m_menu == nullptr) return lines;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu->m_menu));
  for (GList* l = children; l != nullptr; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (!gtk_widget_get_visible(w)) continue;
    MenuLine line;
    line.separator = GTK_IS_SEPARATOR_MENU_ITEM(w);
    line.sensitive = gtk_widget_get_sensitive(w);
    if (!line.separator && GTK_IS_MENU_ITEM(w)) {
      const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
      line.label = label != nullptr ? label : "";
      // An item with a picture keeps its text in a label of its own.
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
      if (line.label.empty() && child != nullptr && GTK_IS_LABEL(child)) line.label = gtk_label_get_text(GTK_LABEL(child));
      if (child != nullptr && GTK_IS_LABEL(child)) {
        PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(child));
        if (attributes != nullptr) {
          PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
          const PangoAttribute* weight = pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT);
          line.bold = weight != nullptr && reinterpret_cast<const PangoAttrInt*>(weight)->value >= PANGO_WEIGHT_BOLD;
          pango_attr_iterator_destroy(it);
        }
      }
      line.submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w)) != nullptr;
    }
    lines.push_back(line);
  }
  g_list_free(children);
  return lines;
}

bool menu_shown(wxMenu* menu) { return menu != nullptr && menu->m_menu != nullptr && gtk_widget_get_mapped(menu->m_menu); }

wxRect item_screen_rect(wxMenu* menu, int id) {
  wxMenuItem* item = menu->FindChildItem(id);
  if (item == nullptr || item->GetMenuItem() == nullptr) return wxRect();
  const xtest::Rect r = guitest::gtk_screen_rect(item->GetMenuItem());
  return wxRect(r.x, r.y, r.width, r.height);
}

// ---- The pop-up's driver ------------------------------------------------------------

GridMenuDriver::GridMenuDriver(std::function<void(wxMenu* menu)> act) : act_(std::move(act)) {
  auto* timer = new wxTimer;
  timer_ = timer;
  auto acted = std::make_shared<Clock::time_point>();
  timer->Bind(wxEVT_TIMER, [this, acted](wxTimerEvent&) {
    SxMenu* menu = g_shown_grid_menu;
    if (menu == nullptr || !menu_laid_out(menu->m_menu)) return;
    if (!ran_) {
      ran_ = true;
      *acted = Clock::now();
      act_(menu);
      return;
    }
    // A pop-up that the act left open is closed, so that a failing test
    // does not hang in it.
    if (Clock::now() - *acted > std::chrono::milliseconds(step_deadline_ms() / 4)) close_grid_menu();
  });
  timer->Start(50);
}

GridMenuDriver::~GridMenuDriver() { delete static_cast<wxTimer*>(timer_); }

namespace {
// The menus of the pop-up (itself and its sub-menus) on the screen.
int open_levels(wxMenu* menu) {
  if (!menu_shown(menu)) return 0;
  int n = 1;
  for (wxMenuItem* item : menu->GetMenuItems())
    if (item->GetSubMenu() != nullptr) n += open_levels(item->GetSubMenu());
  return n;
}
}  // namespace

void close_grid_menu() {
  wxUIActionSimulator sim;
  // GTK's menus take Escape only without modifier keys.
  hold_modifiers(sim, wxMOD_SHIFT | wxMOD_ALT | wxMOD_CONTROL, false);
  // Each Escape closes one menu, the innermost.
  for (int i = 0; i < 5 && g_shown_grid_menu != nullptr && menu_shown(g_shown_grid_menu); i++) {
    const int levels = open_levels(g_shown_grid_menu);
    sim.Char(WXK_ESCAPE);
    pump_until([levels] { return g_shown_grid_menu == nullptr || open_levels(g_shown_grid_menu) < levels; });
  }
}

void choose_menu_item(wxMenu* menu, int id) {
  wxMenuItem* item = menu->FindChildItem(id);
  if (item == nullptr || item->GetMenuItem() == nullptr) return;
  click_open_menu_item(item->GetMenuItem());
}

}  // namespace guitest
