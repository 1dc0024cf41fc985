// The main panel's counters after a puzzle comes back in the real program:
// the explorer's load kept with "Keep and Exit", Load Puzzle (Ctrl-O), a
// pick in the puzzle list loaded with the toolbar's Load button, the next
// and the previous puzzle (Shift with the path arrows) and a paste. Once
// every message of the engine's has been handled, each counter shows the
// figure of the state on the board, whichever of the panel's two routes (the
// counters event, the texts that come with a frame) the GUI thread took last.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "gui/tools/explorer_window.h"
#include "tests/gui/app_harness.h"
#include "tests/support/panel_counters.h"

namespace {

using guitest::log_contents;
using guitest::pump_until;

// The library file of the walk, and its puzzle whose stored path removes
// one candidate.
constexpr char kFile[] = "05_Wings/02_XYZ-Wing.sud";
constexpr int kRow = 1;

constexpr int kEliminationsSlot = 5;

bool explorer_up() { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }

wxTreeItemId entry_item(const std::string& relative) {
  for (int i = 0; i < g_side_item_count[0]; i++)
    if (g_side_paths[0][static_cast<size_t>(i)] == relative) return g_side_items[0][i];
  return wxTreeItemId();
}

size_t count_of(const std::string& part) {
  const std::string text = log_contents();
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

std::vector<std::string> shown_labels() {
  std::vector<std::string> out;
  for (int i = 0; i < COUNTERS; i++) out.push_back(g_counter_labels[i]->GetLabel().utf8_string());
  return out;
}
std::vector<std::string> shown_values() {
  std::vector<std::string> out;
  for (int i = 0; i < COUNTERS; i++) out.push_back(g_counter_values[i]->GetLabel().utf8_string());
  return out;
}

// Every message of the engine's handled: the engine idle, its frames painted
// and no event of any handler waiting.
bool settled() {
  return guitest::wait_engine_idle() &&
         pump_until([] { return guitest::frames_painted() && !wxTheApp->HasPendingEvents(); });
}

// The counters as shown beside the engine's own texts and the variables
// their labels name, read with the engine parked: the lines that differ.
std::string disagreements() {
  const std::vector<std::string> labels = shown_labels(), values = shown_values();
  auto park = guitest::park_for_test();
  if (!park) return "the engine could not be parked";
  std::string out = counters::disagreements(labels, values);
  if (labels != counters::engine_labels()) out += "labels other than the engine's\n";
  if (values != counters::engine_values()) out += "values other than the engine's\n";
  return out;
}

int engine_puzzle_index() {
  auto park = guitest::park_for_test();
  return park ? +g_puzzle_index : -1;
}

// The load that act makes (one more "Load Grid" in the log), then the
// counters once everything is in.
void expect_counters_after_load(const char* what, const std::function<void()>& act, int row) {
  SCOPED_TRACE(what);
  const size_t loads = count_of("Load Grid\n");
  act();
  ASSERT_TRUE(pump_until([&] { return count_of("Load Grid\n") > loads; })) << log_contents();
  ASSERT_TRUE(settled());
  EXPECT_EQ(engine_puzzle_index(), row);
  EXPECT_EQ(disagreements(), "");
  if (row == kRow) {
    EXPECT_EQ(shown_values()[kEliminationsSlot], "1");
  }
}

// The puzzle of the walk made current: the library opened, its XYZ-Wing
// file chosen and its second puzzle clicked (a click loads in the library),
// then "Keep and Exit" clicked.
void keep_library_puzzle() {
  guitest::send_menu_command(ID_OPEN_LIBRARY);
  ASSERT_TRUE(pump_until(explorer_up));
  g_side_tree[0]->SelectItem(entry_item(kFile));
  ASSERT_TRUE(pump_until([] {
    EnginePark query(EnginePark::kQuery);
    return query && g_reload == 0 && std::strcmp(g_pfile_name, "02_XYZ-Wing.sud") == 0;
  }));
  ASSERT_TRUE(settled());
  // The explorer posts the load of the row it loads (its log says nothing).
  g_explorer_list->DeselectAll();
  g_explorer_list->SetSelection(kRow);
  wxCommandEvent picked(wxEVT_LISTBOX, g_explorer_list->GetId());
  picked.SetInt(kRow);
  picked.SetEventObject(g_explorer_list);
  g_explorer_list->GetEventHandler()->ProcessEvent(picked);
  ASSERT_TRUE(pump_until([] {
    EnginePark query(EnginePark::kQuery);
    return query && g_reload == 0 && g_puzzle_index == kRow;
  }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(disagreements(), "");
  ASSERT_TRUE(guitest::click_middle(g_explorer_window->keep_button));
  ASSERT_TRUE(pump_until([] { return !explorer_live(); }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(engine_puzzle_index(), kRow);
  EXPECT_EQ(disagreements(), "");
  EXPECT_EQ(shown_values()[kEliminationsSlot], "1");
}

TEST(CountersAfterALoad, CtrlOAfterTheExplorersPuzzleShowsItsElimination) {
  guitest::Started s;
  ASSERT_TRUE(s.start());
  ASSERT_NO_FATAL_FAILURE(keep_library_puzzle());
  // Load Puzzle with the real keys, twice: the state shown is the same, and
  // so are its counters.
  guitest::CommandArrivals arrivals;
  for (int round = 0; round < 2; round++)
    ASSERT_NO_FATAL_FAILURE(expect_counters_after_load(
        "Ctrl-O", [&] { ASSERT_TRUE(guitest::press_accelerator(arrivals, 'O', wxMOD_CONTROL)); }, kRow));
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_elim_count, 1);
  }
}

TEST(CountersAfterALoad, EveryWayBackToAPuzzleShowsItsCounters) {
  guitest::Started s;
  ASSERT_TRUE(s.start());
  ASSERT_NO_FATAL_FAILURE(keep_library_puzzle());
  guitest::CommandArrivals arrivals;
  const auto shift_arrow = [&](int id) { ASSERT_TRUE(guitest::click_toolbar_button(arrivals, id, wxMOD_SHIFT)); };
  ASSERT_NO_FATAL_FAILURE(expect_counters_after_load(
      "the list's first row and Load",
      [&] {
        guitest::pick_list_row(0);
        ASSERT_TRUE(guitest::click_toolbar_button(arrivals, ID_LOAD_BUTTON));
      },
      0));
  ASSERT_NO_FATAL_FAILURE(
      expect_counters_after_load("the next puzzle", [&] { shift_arrow(ID_NEXT_PATH); }, kRow));
  ASSERT_NO_FATAL_FAILURE(
      expect_counters_after_load("the previous puzzle", [&] { shift_arrow(ID_PREV_PATH); }, 0));
  ASSERT_NO_FATAL_FAILURE(
      expect_counters_after_load("the next puzzle again", [&] { shift_arrow(ID_NEXT_PATH); }, kRow));

  // A paste of the program's own copy of the state shown.
  const size_t copies = count_of("Copy PM grid & puzzle\n");
  ASSERT_TRUE(guitest::press_accelerator(arrivals, 'C', wxMOD_CONTROL));
  ASSERT_TRUE(pump_until([&] { return count_of("Copy PM grid & puzzle\n") == copies + 1; }));
  const size_t inputs = count_of("Input ");
  guitest::message_boxes().answers = {wxID_OK};
  ASSERT_TRUE(guitest::press_accelerator(arrivals, 'V', wxMOD_CONTROL));
  guitest::message_boxes().answers.clear();
  ASSERT_TRUE(pump_until([&] { return count_of("Input ") == inputs + 1; })) << log_contents();
  ASSERT_TRUE(settled());
  EXPECT_EQ(disagreements(), "");
}

// The two routes made to cross on purpose: the texts of a frame and a
// counters event, each copied on a thread standing in for the engine, the
// older one handled last by the GUI thread. The newer copy stays.
TEST(CountersAfterALoad, TheNewerCopyStaysWhicheverRouteTheGuiThreadHandlesLast) {
  guitest::Started s;
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(settled());
  const auto fill = [](const char* word) {
    for (int i = 0; i < PANEL_SLOTS; i++) std::snprintf(g_panel_values[i], PANEL_TEXT_SIZE, "%s%d", word, i);
  };
  const auto frame = [] {
    g_panel_dirty |= PANEL_VALUES;
    draw_view_image();
  };
  const auto event = [] { gui_callback(CB_COUNTERS_CHANGED, PANEL_VALUES); };
  const auto handle_frame = [] { gui_handover().drain(); };
  const auto handle_event = [] { static_cast<wxEvtHandler*>(g_main_panel)->ProcessPendingEvents(); };
  struct Case {
    const char* what;
    bool frame_older;
  } cases[] = {{"an event copied before a frame, handled after it", false},
               {"a frame copied before an event, handled after it", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    char kept[PANEL_SLOTS][PANEL_TEXT_SIZE];
    std::memcpy(kept, g_panel_values, sizeof kept);
    std::thread([&] {
      fill("old");
      c.frame_older ? frame() : event();
      fill("new");
      c.frame_older ? event() : frame();
    }).join();
    ASSERT_EQ(gui_handover().queued(), 1u) << "the frame's paint";
    // The newer route first.
    if (c.frame_older) {
      handle_event();
      handle_frame();
    } else {
      handle_frame();
      handle_event();
    }
    std::vector<std::string> newer;
    for (int i = 0; i < COUNTERS; i++) newer.push_back("new" + std::to_string(i));
    EXPECT_EQ(shown_values(), newer);
    // The engine's own texts again, shown by its next frame.
    std::memcpy(g_panel_values, kept, sizeof kept);
    g_panel_dirty |= PANEL_VALUES;
    g_redraw = 1;
    park.reset();
    ASSERT_TRUE(settled());
    EXPECT_EQ(disagreements(), "");
  }
}

}  // namespace
