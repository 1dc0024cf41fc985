// A soak test of the real window: a long seeded random sequence of what a
// user does (puzzles pasted and loaded, Shift+wheel over the board, keys,
// undo and redo, the solver and the explorer opened, used and closed, long
// work stopped, an image save cancelled at the overwrite question), and after
// each burst the checks of what must always hold: the program answers, the
// title and the puzzle list name the record whose givens are loaded (or say
// the puzzle is new), the solution agrees with every given, the counters show
// the engine's counts, and the board on the screen is what the engine draws
// from its grid now.
//
// VOREL_SOAK_SEED picks the sequence (printed, so that a failure replays) and
// VOREL_SOAK_LENGTH its number of actions; without them a short fixed
// sequence runs. scripts/soak.sh runs a long one.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/search_state.h"
#include "engine/view/mouse.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "gui/main/clipboard.h"
#include "gui/main/commands.h"
#include "gui/main/engine_dialogs.h"
#include "gui/main/handover.h"
#include "gui/main/images.h"
#include "gui/main/message_box.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/tools/core/explorer_core.h"
#include "gui/tools/explorer_window.h"
#include "gui/tools/solver_window.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/puzzle_fixture.h"
#include "tests/support/list_rows.h"

namespace {

namespace fs = std::filesystem;
using guitest::pump_until;

// ---- The puzzles ------------------------------------------------------------------------------

// The puzzles of a set of tests/data, the lines that are no comment.
std::vector<std::string> puzzles_of(const std::string& name) {
  std::vector<std::string> out;
  std::ifstream in(std::string(VOREL_TEST_DATA_DIR) + "/" + name);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.size() > 81) line.resize(81);
    if (line.size() == 81) out.push_back(line);
  }
  return out;
}

const std::vector<std::string>& forum_hardest() {
  static const std::vector<std::string> p = puzzles_of("forum_hardest_1106.txt");
  return p;
}
const std::vector<std::string>& magictour() {
  static const std::vector<std::string> p = puzzles_of("magictour_top1465.txt");
  return p;
}

// The digit of a cell in givens packed as the store packs them: one number
// per row, column 1 the units digit.
int given_at(const std::vector<int>& rows, int cell) {
  int v = rows[cell / 9];
  for (int c = 0; c < cell % 9; c++) v /= 10;
  return v % 10;
}

// The home's puzzle file: records of puzzles of their own, titled "M1" on,
// puzzle `current` loaded at start.
constexpr int kFilePuzzles = 10;
constexpr int kFileFirst = 20;  // the first of them in the magictour set

void write_soak_file(const std::string& home) {
  const std::string folder = home + "/puzzle";
  fs::remove(folder + "/" + DEFAULT_PFILE_NAME);
  copy_field(g_pfile_dir, sizeof g_pfile_dir, folder.c_str());
  copy_field(g_pfile_name, sizeof g_pfile_name, DEFAULT_PFILE_NAME);
  ASSERT_EQ(new_pfile(folder.c_str(), DEFAULT_PFILE_NAME), 1);
  for (int i = 0; i < kFilePuzzles; i++) {
    const std::string& line = magictour()[kFileFirst + i];
    for (int k = 0; k < 81; k++) SUD[k / 9][k % 9] = static_cast<uint8_t>(line[k] >= '1' && line[k] <= '9' ? line[k] - '0' : 0);
    digits_to_cube();
    pack_givens();
    g_puzzle_url[0] = 0;
    ASSERT_EQ(save_puzzle(-1, ("M" + std::to_string(i + 1)).c_str()), 1);
  }
  // The last save names the current puzzle: the first.
  const std::string& first = magictour()[kFileFirst];
  for (int k = 0; k < 81; k++) SUD[k / 9][k % 9] = static_cast<uint8_t>(first[k] >= '1' && first[k] <= '9' ? first[k] - '0' : 0);
  digits_to_cube();
  pack_givens();
  ASSERT_EQ(save_puzzle(0, "M1", list_now()), 1);
}

// The givens and id of record index of a puzzle file, from its bytes.
struct Record {
  bool ok = false;
  std::vector<int> givens;
  uint32_t id_lo = 0, id_hi = 0;
};

Record record_of(const std::string& path, int index) {
  Record r;
  const std::string b = guitest::read_file(path);
  const size_t at = PFILE_HEADER_SIZE + static_cast<size_t>(index) * g_record_size;
  if (index < 0 || at + RECORD_DATA_SIZE > b.size()) return r;
  const auto* p = reinterpret_cast<const uint8_t*>(b.data() + at);
  PfileEntry e{};
  entry_from_bytes(e, p);
  r.id_lo = e.id_lo;
  r.id_hi = e.id_hi;
  const auto word = [p](int offset) {
    const uint8_t* q = p + REC_SETTINGS + offset;
    return static_cast<int>(static_cast<uint32_t>(q[0]) | static_cast<uint32_t>(q[1]) << 8 |
                            static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[3]) << 24);
  };
  for (int row = 0; row < 8; row++) r.givens.push_back(word(BLOCK_GIVENS_1_8 + 4 * row));
  r.givens.push_back(word(BLOCK_GIVENS_9));
  r.ok = true;
  return r;
}

// ---- The settings of a run ------------------------------------------------------------------------

uint64_t soak_seed() {
  const char* v = std::getenv("VOREL_SOAK_SEED");
  return v != nullptr && *v != 0 ? std::strtoull(v, nullptr, 10) : 1;
}

int soak_length() {
  const char* v = std::getenv("VOREL_SOAK_LENGTH");
  const int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : 24;
}

// VOREL_SOAK_CHECK_EVERY=1 checks after every action (the same actions as
// without it): it finds the action after which a check first fails.
bool check_every_action() {
  const char* v = std::getenv("VOREL_SOAK_CHECK_EVERY");
  return v != nullptr && std::atoi(v) == 1;
}

// ---- The program, driven as a user drives it --------------------------------------------------------

// Answers the program's message boxes as the soak's user does: a pasted
// text is taken, an image is not overwritten, the program is not left;
// everything else is answered OK. Each box is noted.
struct BoxAnswers {
  std::vector<std::string> captions;
  int answer(const MessageBoxCall& call) {
    captions.push_back(call.caption);
    if (call.caption == kOverwriteCaption) return wxID_CANCEL;
    if (call.caption.rfind("Exit", 0) == 0) return wxID_CANCEL;
    return wxID_OK;
  }
};

class Soak {
 public:
  explicit Soak(uint64_t seed)
      : run_([](const guitest::HomeCopy& home) { write_soak_file(home.path()); }), rng_(seed) {}
  ~Soak() {
    set_message_box_hook(nullptr);
  }

  bool start() {
    set_message_box_hook([this](const MessageBoxCall& call) { return boxes_.answer(call); });
    if (!run_.start()) return false;
    shots_ = run_.home.file("shots");
    fs::create_directories(shots_);
    copy_field(g_image_dir, sizeof g_image_dir, shots_.c_str());
    // The name the image saves take stands there already: every save asks
    // whether to overwrite it, and is cancelled.
    std::ofstream(shots_ + "/soak.png") << "an image of before";
    return true;
  }

  // What was done, for the report of a failure.
  std::string trail() const {
    std::string t;
    for (const std::string& s : trail_) t += "  " + s + "\n";
    return t;
  }
  // With VOREL_SOAK_TRAIL set: what was done, the boxes asked and the log.
  void print_trail() const {
    if (std::getenv("VOREL_SOAK_TRAIL") == nullptr) return;
    std::string boxes;
    for (const std::string& c : boxes_.captions) boxes += " [" + c + "]";
    std::printf("soak trail:\n%sboxes:%s\nlog:\n%s\n", trail().c_str(), boxes.c_str(), guitest::log_contents().c_str());
  }

  // ---- The actions ----

  void paste(const std::string& puzzle) {
    note("paste " + puzzle);
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(puzzle));
    wxTheClipboard->Close();
    key('V', wxMOD_CONTROL);
  }

  void load_row(int row) {
    note("load row " + std::to_string(row + 1));
    guitest::pick_list_row(row);
    key('O', wxMOD_CONTROL);
  }

  // Shift+wheel over the board: down steps to the next puzzle, up to the
  // previous one.
  void shift_wheel(int down, int up) {
    note("Shift+wheel " + std::to_string(down) + " down, " + std::to_string(up) + " up");
    wxUIActionSimulator sim;
    sim.MouseMove(board_point());
    guitest::sync_input();
    sim.KeyDown(WXK_SHIFT);
    guitest::sync_input();
    for (const auto& [button, n] : {std::pair{5, down}, std::pair{4, up}}) {
      if (n == 0) continue;
      const std::string command =
          "xdotool click --repeat " + std::to_string(n) + " --delay 15 " + std::to_string(button);
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
    sim.KeyUp(WXK_SHIFT);
    guitest::sync_input();
  }

  void keys(int key_code, int modifiers, int times, const std::string& name) {
    note(name + (times > 1 ? " x" + std::to_string(times) : ""));
    for (int i = 0; i < times; i++) key(key_code, modifiers);
  }

  void command(int id, const std::string& name) {
    note(name);
    guitest::send_menu_command(id);
  }

  void toggle_solution() {
    note("Show Puzzle Solution");
    wxMenuItem* item = g_main_frame->GetMenuBar()->FindItem(ID_SHOW_SOLUTION);
    if (item == nullptr) return;
    item->Check(!item->IsChecked());
    guitest::send_menu_command(ID_SHOW_SOLUTION, item->IsChecked() ? 1 : 0);
  }

  // The solver window opened and a solve started from it, then the window
  // closed: once the solve is over, while it runs, or at once, before the
  // engine may have taken it.
  enum class SolverClose { kAfter, kWhileRunning, kAtOnce };
  void solve_in_solver(SolverClose when) {
    static const char* const kWhen[] = {"closed after", "closed while it runs", "closed at once"};
    note(std::string("solver: solve, ") + kWhen[static_cast<int>(when)]);
    for (int attempt = 0; attempt < 20 && !g_solver_window_open; attempt++) guitest::send_menu_command(68);
    if (!g_solver_window_open) return;  // refused: the engine was busy
    ASSERT_TRUE(pump_until([] { return solver_window_live() && g_solver_window->IsShown(); }));
    click(g_solver_window->solve_button);
    if (when != SolverClose::kAtOnce) {
      // The engine has taken the solve (unless the grid had nothing to solve).
      pump_until([] { return g_command == 0; });
    }
    if (when == SolverClose::kAfter) {
      // The solve is over once the engine stands idle again.
      EXPECT_TRUE(pump_until([] { return g_command == 0 && g_stop != 0 && g_solving == 0; }));
    }
    if (solver_window_live()) g_solver_window->Close();
    EXPECT_TRUE(pump_until([] { return !g_solver_window_open && !solver_window_live(); }));
  }

  // The explorer opened, a puzzle of the list loaded by a double click, and
  // closed with one of its three ways out.
  void explorer_visit(int row, int way) {
    static const char* const kWays[] = {"Keep and Exit", "Exit and Restore", "the close box"};
    note("explorer: row " + std::to_string(row + 1) + ", " + kWays[way]);
    guitest::send_menu_command(ID_OPEN_EXPLORER);
    if (!explorer_live()) return;  // no current puzzle: the program asks to save it first
    ASSERT_TRUE(pump_until([] { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }));
    if (row < static_cast<int>(g_explorer_list->GetCount())) {
      g_explorer_list->DeselectAll();
      g_explorer_list->SetSelection(row);
      wxCommandEvent e(wxEVT_LISTBOX_DCLICK, ID_EXPLORER_LIST);
      e.SetEventObject(g_explorer_list);
      g_explorer_window->GetEventHandler()->ProcessEvent(e);
      guitest::wait_engine_idle();
    }
    wxButton* button = way == 0 ? g_explorer_window->keep_button : way == 1 ? g_restore_button : nullptr;
    if (button != nullptr && button->IsEnabled())
      click(button);
    else
      g_explorer_window->Close();
    EXPECT_TRUE(pump_until([] { return !explorer_live(); }));
  }

  // Load of a row of the list asked for, and the explorer opened in the same
  // turn of the event loop, before the engine may have taken the load.
  void load_and_open_explorer(int row) {
    note("load row " + std::to_string(row + 1) + ", the explorer opened at once");
    guitest::pick_list_row(row);
    guitest::send_menu_command(ID_LOAD_PUZZLE);
    guitest::send_menu_command(ID_OPEN_EXPLORER);
    if (explorer_live()) {
      ASSERT_TRUE(pump_until([] { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }));
    }
  }

  // A Ctrl+Alt drag over rows (or columns) row_from and row_to of a band,
  // and right after it, before the engine may have exchanged them, the
  // explorer opened, a puzzle of its list loaded and the explorer left with
  // "Keep and Exit".
  void drag_then_explorer(int row_from, int row_to, int list_row) {
    morph_drag(row_from, 4, row_to, 4);
    note("explorer opened at once: row " + std::to_string(list_row + 1) + ", Keep and Exit");
    guitest::send_menu_command(ID_OPEN_EXPLORER);
    if (!explorer_live()) return;
    g_explorer_list->DeselectAll();
    g_explorer_list->SetSelection(list_row);
    wxCommandEvent e(wxEVT_LISTBOX_DCLICK, ID_EXPLORER_LIST);
    e.SetEventObject(g_explorer_list);
    g_explorer_window->GetEventHandler()->ProcessEvent(e);
    ASSERT_TRUE(pump_until([] { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }));
    guitest::wait_engine_idle();
    wxButton* keep = g_explorer_window->keep_button;
    if (keep->IsEnabled())
      click(keep);
    else
      g_explorer_window->Close();
    EXPECT_TRUE(pump_until([] { return !explorer_live(); }));
  }

  // The explorer's close box (its puzzle restored).
  void close_explorer() {
    note("explorer: the close box");
    if (!explorer_live()) return;
    g_explorer_window->Close();
    EXPECT_TRUE(pump_until([] { return !explorer_live(); }));
  }

  // Long work (the puzzle maker, from its toolbar button) stopped by
  // "*Stop" once it runs.
  void stop_long_work() {
    note("Make a New Puzzle, then Stop");
    guitest::send_button_click(ID_NEW_PUZZLE);
    pump_until([] { return g_request == 0; });
    guitest::send_menu_command(ID_STOP);
  }

  void save_image_cancelled() {
    note("Save Grid Image + Border, cancelled at the overwrite question");
    guitest::TextDialogDriver name(kImageNameCaption, std::string("soak"));
    guitest::send_menu_command(ID_SAVE_IMAGE_BORDER);
  }

  // A Ctrl+Alt drag on the board from one cell to another: the grid's rows
  // or columns follow it (a morph).
  void morph_drag(int row_from, int col_from, int row_to, int col_to) {
    note("Ctrl+Alt drag r" + std::to_string(row_from + 1) + "c" + std::to_string(col_from + 1) + " to r" +
         std::to_string(row_to + 1) + "c" + std::to_string(col_to + 1));
    guitest::start_drag_at(panel_point_of(row_from, col_from), wxMOD_ALT | wxMOD_CONTROL);
    wxUIActionSimulator sim;
    sim.MouseMove(panel_point_of(row_to, col_to));
    guitest::sync_input();
    sim.MouseUp();
    sim.KeyUp(WXK_CONTROL);
    sim.KeyUp(WXK_ALT);
    guitest::sync_input();
  }

  // A left click on a candidate or a cell of the board.
  void click_board(int row, int col) {
    note("click r" + std::to_string(row + 1) + "c" + std::to_string(col + 1));
    guitest::click_at(panel_point_of(row, col), wxMOUSE_BTN_LEFT);
  }

  int pick(int n) { return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng_)); }

  // One action of the random sequence.
  void random_action() {
    switch (pick(15)) {
      case 0:
      case 1:
        paste(pick(2) == 0 ? forum_hardest()[pick(40)] : magictour()[pick(40)]);
        break;
      case 2:
        load_row(pick(kFilePuzzles));
        break;
      case 3:
        shift_wheel(pick(26), pick(16));
        break;
      case 4:
        pick(2) ? keys(WXK_RIGHT, 0, 1 + pick(30), "Right") : keys(WXK_LEFT, 0, 1 + pick(30), "Left");
        break;
      case 5:
        keys('Z', wxMOD_CONTROL, 1 + pick(3), "Ctrl-Z");
        break;
      case 6:
        keys('Z', wxMOD_CONTROL | wxMOD_SHIFT, 1 + pick(2), "Shift-Ctrl-Z");
        break;
      case 7:
        keys(WXK_F12, 0, 1, "F12");
        break;
      case 8:
        keys(WXK_F4, 0, 1, "F4");
        break;
      case 9:
        pick(2) ? keys('Q', wxMOD_CONTROL, 1, "Ctrl-Q") : keys('M', wxMOD_CONTROL, 1, "Ctrl-M");
        break;
      case 10:
        solve_in_solver(static_cast<SolverClose>(pick(3)));
        break;
      case 11:
        explorer_visit(pick(kFilePuzzles), pick(3));
        break;
      case 12:
        pick(2) ? stop_long_work() : save_image_cancelled();
        break;
      case 13:
        pick(3) ? click_board(pick(9), pick(9)) : toggle_solution();
        break;
      case 14:
        if (pick(2) == 0) {
          command(ID_TRANSPOSE, "Transpose Grid");
        } else {
          // Within a band or a stack, as a morph moves rows and columns.
          const int band = 3 * pick(3), a = pick(3), b = (a + 1 + pick(2)) % 3, col = pick(9);
          pick(2) ? morph_drag(band + a, col, band + b, col) : morph_drag(col, band + a, col, band + b);
        }
        break;
    }
  }

  // ---- What must always hold ----

  // The program answers: any long work is stopped, the engine stands idle
  // within the deadline and the GUI has done what was handed to it.
  void settle_and_check(const std::string& where) {
    SCOPED_TRACE(where);
    // The pointer off the board, so that no hover mark comes and goes.
    wxUIActionSimulator sim;
    sim.MouseMove(g_main_panel->ClientToScreen(wxPoint(300, 8)));
    guitest::sync_input();
    if (g_stop == 0) guitest::send_menu_command(ID_STOP);
    ASSERT_TRUE(guitest::wait_engine_idle()) << "the engine did not come to rest\n" << trail();
    ASSERT_TRUE(pump_until(guitest::frames_painted));
    check_title_and_list();
    check_solution();
    check_counters();
    check_board();
  }

 private:

  void note(const std::string& what) { trail_.push_back(what); }

  // A key typed into the main frame, with the pointer beside the board.
  void key(int key_code, int modifiers) {
    wxUIActionSimulator sim;
    sim.MouseMove(g_main_panel->ClientToScreen(wxPoint(300, 8)));
    guitest::sync_input();
    sim.Char(key_code, modifiers);
    guitest::sync_input();
  }

  void click(wxWindow* w) { guitest::click_middle(w); }

  wxPoint panel_point_of(int row, int col) {
    const wxPoint p = guitest::candidate_point(row, col, 4);
    return guitest::panel_to_screen(p);
  }
  wxPoint board_point() { return panel_point_of(4, 4); }

  // The title and the list name the record whose givens are loaded, or say
  // that the puzzle belongs to no record.
  void check_title_and_list() {
    const std::string title = g_main_frame->GetTitle().utf8_string();
    const std::vector<std::string> rows = guitest::list_rows();
    int index = -2;
    std::vector<int> givens;
    uint32_t id[2] = {0, 0};
    std::vector<uint8_t> cube;
    std::string file;
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      index = g_puzzle_index;
      givens.assign(g_givens, g_givens + 9);
      id[0] = g_puzzle_id[0];
      id[1] = g_puzzle_id[1];
      cube.assign(g_cube, g_cube + NCANDS);
      file = std::string(g_last_pfile_dir) + "/" + g_last_pfile_name;
    }
    const auto ends_with = [&title](const std::string& end) {
      return title.size() >= end.size() && title.compare(title.size() - end.size(), end.size(), end) == 0;
    };
    // Every given stands in the grid as its value.
    for (int cell = 0; cell < 81; cell++) {
      const int d = given_at(givens, cell);
      if (d == 0) continue;
      EXPECT_EQ(cube[cell * 9 + d - 1] & CUBE_STATE_MASK, CUBE_VALUE)
          << "the given " << d << " of r" << cell / 9 + 1 << "c" << cell % 9 + 1 << " is not in the grid\n"
          << trail();
    }
    if (index == -1) {
      EXPECT_TRUE(ends_with(" <in buffer>")) << title << "\n" << trail();
      for (size_t r = 0; r + 1 < rows.size(); r++)
        EXPECT_NE(rows[r].find('*'), std::string::npos) << rows[r] << "\n" << trail();
      return;
    }
    ASSERT_GE(index, 0) << trail();
    EXPECT_TRUE(ends_with(" - puzzle " + std::to_string(index + 1))) << title << "\n" << trail();
    EXPECT_NE(title.find(file), std::string::npos) << title << " / " << file;
    for (size_t r = 0; r + 1 < rows.size(); r++)
      EXPECT_EQ(rows[r].find("-->") != std::string::npos, static_cast<int>(r) == index) << rows[r] << "\n" << trail();
    const Record rec = record_of(file, index);
    ASSERT_TRUE(rec.ok) << file << " " << index;
    EXPECT_EQ(rec.givens, givens) << "the grid holds the givens of another puzzle than record " << index + 1
                                  << "\n" << trail();
    EXPECT_EQ(rec.id_lo, id[0]) << trail();
  }

  // The solution, where the engine knows one, agrees with every given.
  void check_solution() {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    if (g_solution_count != 1) return;
    const std::vector<int> givens(g_givens, g_givens + 9);
    for (int cell = 0; cell < 81; cell++) {
      const int d = given_at(givens, cell);
      if (d != 0) {
        EXPECT_EQ(g_solution[cell], d) << "the solution of r" << cell / 9 + 1 << "c" << cell % 9 + 1
                                       << " against its given\n" << trail();
      }
    }
  }

  // The counters show the engine's counts of the grid as it stands.
  void check_counters() {
    if (!g_counter_values[2]->IsShown() || g_counter_labels[2]->GetLabel() != "Solutions") return;
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    int values = 0, open = 0;
    for (int c = 0; c < NCANDS; c++) {
      values += (g_cube[c] & CUBE_STATE_MASK) == CUBE_VALUE;
      open += cube_open(g_cube[c]);
    }
    const auto shown = [](int i) { return std::atoi(g_counter_values[i]->GetLabel().utf8_string().c_str()); };
    EXPECT_EQ(shown(2), +g_solution_count) << trail();
    EXPECT_EQ(shown(3), values) << "assigned values\n" << trail();
    EXPECT_EQ(shown(4), open) << "open candidates\n" << trail();
  }

  // The screen shows the engine's last frame, and that frame is what the
  // engine draws from its grid now: a frame asked for afresh is the same.
  void check_board() {
    std::vector<uint8_t> last;
    bool blinking = false;
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      last.assign(g_view_image, g_view_image + sizeof g_view_image);
      blinking = g_blink_used != 0;
      const wxRect v = g_main_panel->view_rect().Intersect(wxRect(g_main_panel->GetClientSize()));
      const wxPoint at = g_main_panel->ClientToScreen(v.GetTopLeft());
      if (!covered({at.x, at.y, v.width, v.height})) {
        guitest::paint_pending();
        const xtest::Capture shown = guitest::capture({at.x, at.y, v.width, v.height});
        const wxPoint in_image = v.GetTopLeft() - g_main_panel->view_rect().GetTopLeft();
        const xtest::Capture want =
            guitest::capture_of(g_view_image, VIEW_IMAGE_STRIDE, {in_image.x, in_image.y, v.width, v.height});
        EXPECT_LT(guitest::fraction_differing(shown, want, 6), 0.002)
            << "the screen does not show the engine's last frame; saved " << guitest::save_capture(shown, "shown")
            << "\n" << trail();
      }
      g_redraw = 1;
    }
    const int views = g_main_panel->views_shown();
    ASSERT_TRUE(pump_until([views] { return g_main_panel->views_shown() > views; }));
    ASSERT_TRUE(guitest::wait_engine_idle());
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    if (blinking || g_blink_used != 0) return;
    const bool same = std::equal(last.begin(), last.end(), g_view_image);
    EXPECT_TRUE(same) << "a fresh frame differs from the one shown\n" << trail();
    if (!same && std::getenv("VOREL_SOAK_TRAIL") != nullptr) {
      guitest::save_capture(guitest::capture_of(last.data(), VIEW_IMAGE_STRIDE, {0, 0, VIEW_IMAGE_W, VIEW_IMAGE_H}), "last");
      guitest::save_capture(guitest::capture_of(g_view_image, VIEW_IMAGE_STRIDE, {0, 0, VIEW_IMAGE_W, VIEW_IMAGE_H}), "fresh");
    }
  }

  // True when a window of the program lies over the rectangle.
  static bool covered(const xtest::Rect& r) {
    const wxRect area(r.x, r.y, r.width, r.height);
    for (wxWindow* w : wxTopLevelWindows)
      if (w != g_main_frame && w->IsShown() && w->GetScreenRect().Intersects(area)) return true;
    return false;
  }

  guitest::Started run_;
  std::mt19937_64 rng_;
  BoxAnswers boxes_;
  std::string shots_;
  std::vector<std::string> trail_;
};

TEST(Soak, ASeededRandomSequenceOfUserActionsKeepsTheWindowConsistent) {
  const uint64_t seed = soak_seed();
  const int length = soak_length();
  std::printf("soak: seed %llu, %d actions (VOREL_SOAK_SEED=%llu VOREL_SOAK_LENGTH=%d replays it)\n",
              static_cast<unsigned long long>(seed), length, static_cast<unsigned long long>(seed), length);
  std::fflush(stdout);
  Soak soak(seed);
  ASSERT_TRUE(soak.start());
  // The bursts' lengths come from a generator of their own: the actions are
  // the same whether or not every action is checked.
  std::mt19937_64 bursts(seed ^ 0x5eed);
  for (int done = 0; done < length;) {
    // Bursts of one to six actions, the checks after each.
    const int drawn = 1 + static_cast<int>(std::uniform_int_distribution<int>(0, 5)(bursts));
    const int burst = check_every_action() ? 1 : drawn;
    for (int i = 0; i < burst && done < length; i++, done++) {
      soak.random_action();
      if (::testing::Test::HasFatalFailure()) break;
    }
    soak.settle_and_check("after " + std::to_string(done) + " actions");
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed << ", " << done << " actions:\n" << soak.trail();
      break;
    }
  }
  soak.print_trail();
}

// A pasted puzzle and a made one are no record of the puzzle file: the title
// and the list say so, and each is the original that "Restore Original
// Puzzle" brings back.
TEST(Soak, PastedAndMadePuzzlesBelongToNoRecordAndAreTheOriginalsRestored) {
  Soak soak(0);
  ASSERT_TRUE(soak.start());
  soak.paste(forum_hardest()[0]);
  soak.settle_and_check("a pasted puzzle");
  soak.keys(WXK_F4, 0, 1, "F4");
  soak.settle_and_check("the pasted puzzle restored");
  soak.load_row(3);
  soak.settle_and_check("a record loaded");
  soak.stop_long_work();
  soak.settle_and_check("a made puzzle");
  soak.keys(WXK_F4, 0, 1, "F4");
  soak.settle_and_check("the made puzzle restored");
}

// A command that changes nothing else ("*Stop" with nothing running) still
// empties the click marks: they go from the screen too.
TEST(Soak, MarksEmptiedByACommandGoFromTheScreen) {
  Soak soak(0);
  ASSERT_TRUE(soak.start());
  for (int col : {3, 5}) {
    soak.click_board(4, col);
    soak.settle_and_check("a cell marked");
    soak.command(ID_STOP, "*Stop");
    soak.settle_and_check("the marks emptied by the command");
  }
}

// The explorer opened at once after a load was asked for keeps the puzzle the
// load brings, not the one still in the grid: closed again, it restores a
// record with the puzzle of that record. (The pasted puzzle in the grid
// before the load belongs to no record.)
TEST(Soak, TheExplorerOpenedRightAfterALoadRestoresThatRecord) {
  Soak soak(0);
  ASSERT_TRUE(soak.start());
  for (int row : {3, 6}) {
    soak.paste(magictour()[row]);
    soak.settle_and_check("a pasted puzzle");
    soak.load_and_open_explorer(row);
    soak.settle_and_check("the explorer open");
    soak.close_explorer();
    soak.settle_and_check("the explorer closed");
  }
}

// A transposed or morphed grid takes its givens along: it is no record of
// the puzzle file, "Restore Original Puzzle" brings back the grid as it
// stands turned, and undo brings back the givens with the grid.
TEST(Soak, ATransposedOrMorphedGridTakesItsGivensAlongAndIsNoRecord) {
  Soak soak(0);
  ASSERT_TRUE(soak.start());
  soak.command(ID_TRANSPOSE, "Transpose Grid");
  soak.settle_and_check("transposed");
  soak.keys(WXK_F4, 0, 1, "F4");
  soak.settle_and_check("the transposed puzzle restored");
  soak.keys('Z', wxMOD_CONTROL, 2, "Ctrl-Z");
  soak.settle_and_check("both undone");
  soak.load_row(2);
  soak.settle_and_check("a record loaded");
  soak.morph_drag(0, 4, 1, 4);
  soak.settle_and_check("rows 1 and 2 exchanged by a drag");
  soak.keys(WXK_F4, 0, 1, "F4");
  soak.settle_and_check("the morphed puzzle restored");
}

// The explorer opened right after a drag that exchanges rows: the exchange is
// made on the puzzle the drag was made on, not on the one loaded next.
TEST(Soak, TheExplorerOpenedRightAfterADragLoadsAPuzzleTheDragLeavesAlone) {
  Soak soak(0);
  ASSERT_TRUE(soak.start());
  for (int row : {2, 6}) {
    soak.load_row(4);
    soak.settle_and_check("a record loaded");
    soak.drag_then_explorer(3, 5, row);
    soak.settle_and_check("rows 4 and 6 exchanged, then the explorer");
  }
}

// The burst once seen to leave the window inconsistent, as it came.
TEST(Soak, TheRecordedBurstLeavesTheWindowConsistent) {
  Soak soak(0);
  ASSERT_TRUE(soak.start());
  soak.paste(forum_hardest()[0]);
  soak.solve_in_solver(Soak::SolverClose::kAfter);
  soak.paste(magictour()[1]);
  soak.solve_in_solver(Soak::SolverClose::kAfter);
  soak.paste(magictour()[4]);
  soak.solve_in_solver(Soak::SolverClose::kWhileRunning);
  soak.save_image_cancelled();
  soak.shift_wheel(25, 0);
  soak.shift_wheel(0, 15);
  soak.keys(WXK_RIGHT, 0, 30, "Right");
  soak.keys('Z', wxMOD_CONTROL, 3, "Ctrl-Z");
  soak.keys('Z', wxMOD_CONTROL | wxMOD_SHIFT, 1, "Shift-Ctrl-Z");
  soak.keys(WXK_F12, 0, 1, "F12");
  soak.keys(WXK_F4, 0, 1, "F4");
  soak.keys('Q', wxMOD_CONTROL, 1, "Ctrl-Q");
  soak.keys('M', wxMOD_CONTROL, 1, "Ctrl-M");
  soak.toggle_solution();
  soak.settle_and_check("the end of the burst");
  soak.print_trail();
}

}  // namespace
