// The sample library the build wrote, in the real program: the explorer
// opened on it lists the method folders and files in the library's order
// with their labels, and a file opened there loads its first puzzle with the
// grid of its step.
#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/treectrl.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/grid.h"
#include "engine/model/results.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/sim_frame.h"
#include "gui/tools/explorer_window.h"
#include "tests/gui/app_harness.h"
#include "tools/library_logic.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

namespace fs = std::filesystem;

bool explorer_up() { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }

// The program on a fresh copy of the home folder, its first load over.
using guitest::Started;

std::vector<std::string> rows(wxListBox* list) {
  std::vector<std::string> out;
  for (unsigned i = 0; i < list->GetCount(); i++) out.push_back(list->GetString(i).ToStdString());
  return out;
}

wxTreeItemId entry_item(int s, const std::string& relative) {
  for (int i = 0; i < g_side_item_count[s]; i++)
    if (g_side_paths[s][i] == relative) return g_side_items[s][i];
  return wxTreeItemId();
}

// The label of a library entry as the generator numbers them: two digits and
// '_' before the name, '_' for a blank.
std::string label_of(const std::string& relative) {
  std::string name = relative.substr(relative.rfind('/') + 1);
  name = name.substr(3);
  for (char& ch : name)
    if (ch == '_') ch = ' ';
  return name;
}

// Titles and cubes of a puzzle file's records.
struct Record {
  std::string title;
  std::string cube;
};
std::vector<Record> records_of(const std::string& path) {
  const std::string bytes = guitest::read_file(path);
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(bytes.data()));
  std::vector<Record> out;
  for (int i = 0; i < h.count; i++) {
    const size_t at = PFILE_HEADER_SIZE + static_cast<size_t>(i) * g_record_size;
    PfileEntry e{};
    entry_from_bytes(e, reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    out.push_back({e.title, bytes.substr(at + REC_CUBE, CUBE_BYTES)});
  }
  return out;
}

TEST(ExplorerPuzzlesLibrary, ListsTheMethodsInOrderAndLoadsAFilesFirstPuzzle) {
  Started s;
  ASSERT_TRUE(s.start());
  guitest::send_menu_command(ID_OPEN_LIBRARY);
  ASSERT_TRUE(pump_until(explorer_up));
  EXPECT_EQ(+g_explorer_mode, 2);

  // Every file the generator wrote, in the order of its list, each folder
  // before its files; the root first.
  std::vector<std::string> expected = {""};
  for (const library::Method& m : library::methods()) {
    const std::string file = m.file;
    if (!fs::exists(s.home.file("library/" + file))) continue;
    const std::string folder = file.substr(0, file.find('/'));
    if (expected.back().rfind(folder, 0) != 0) expected.push_back(folder);
    expected.push_back(file);
  }
  ASSERT_GT(expected.size(), 2u);
  const std::vector<std::string> listed(g_side_paths[0].begin(), g_side_paths[0].begin() + g_side_item_count[0]);
  EXPECT_EQ(listed, expected);
  for (size_t i = 1; i < expected.size(); i++)
    EXPECT_EQ(g_side_tree[0]->GetItemText(g_side_items[0][i]).ToStdString(), label_of(expected[i])) << expected[i];
  // A few labels as the user reads them.
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "01_Basics")), "Basics");
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "04_Single_Digit")), "Single Digit");
  EXPECT_EQ(g_side_tree[0]->GetItemText(entry_item(0, "03_Fish/01_X-Wing.sud")), "X-Wing.sud");

  // Opening a file loads its first puzzle (the one its header names) with
  // the grid of its step; the list shows the file's titles.
  const std::string file = "03_Fish/01_X-Wing.sud";
  const std::vector<Record> records = records_of(s.home.file("library/" + file));
  ASSERT_FALSE(records.empty());
  g_side_tree[0]->SelectItem(entry_item(0, file));
  ASSERT_TRUE(pump_until([&] {
    EnginePark query(EnginePark::kQuery);
    return query && g_reload == 0 && g_stop != 0 && gui_handover().queued() == 0 &&
           std::strcmp(g_pfile_name, "01_X-Wing.sud") == 0 && records[0].title == g_puzzle_title;
  }));
  // The view evaluates the loaded working logic and names it as the title
  // does (the classifier leaves a blank after some names).
  // The name is read with the engine parked.
  std::string shown;
  auto named = [&] {
    with_engine_parked([&] { shown = g_class_name; }, EnginePark::kQuery);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown == records[0].title;
  };
  EXPECT_TRUE(pump_until(named)) << shown;
  std::vector<std::string> list = rows(g_side_list[0]);
  ASSERT_EQ(list.size(), records.size() + 1);
  for (size_t i = 0; i < records.size(); i++)
    EXPECT_NE(list[i].find(records[i].title), std::string::npos) << list[i];
  EXPECT_EQ(list.back(), "<new case " + std::to_string(records.size() + 1) + ">");
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    EXPECT_EQ(g_case_num, 0);
    std::string cube(CUBE_BYTES, '\0');
    for (int c = 0; c < CUBE_BYTES; c++) cube[c] = static_cast<char>(g_cube[c] & CUBE_STATE_MASK);
    EXPECT_TRUE(cube == records[0].cube);
  }
}

}  // namespace
