// The main window driven end to end against the real engine, as a user works
// a puzzle: a fresh home folder, a puzzle loaded from the list, a logic built
// by clicks, its eliminations found from the menu and applied from the
// toolbar, undone and redone by keys and buttons, hidden and shown, turned to
// 3D and back, the grid size and a colour changed, a question at Exit while
// changes are unsaved, the puzzle copied to the clipboard and pasted back,
// saved as a new puzzle and closed without a question. A screenshot follows
// each step and is judged by its pixels beside the engine's words. The next
// start of the built program on the same home folder (a second process: one
// application per test process) is checked from outside with xdotool: the
// frame where it was, its size, its colours, and Alt-X ending it with its
// preferences written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/marks.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/model/view_settings.h"
#include "engine/view/palette.h"
#include "engine/view/view_control.h"
#include "gui/main/bmp_but.h"
#include "gui/main/clipboard.h"
#include "gui/main/colours.h"
#include "gui/main/commands.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/menu_bar.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/toolbar.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/puzzle_fixture.h"

namespace {

namespace fs = std::filesystem;
using guitest::AppRun;
using guitest::frame_shown;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

// The engine idle, nothing of its left for the GUI thread to do.
bool engine_idle() { return g_reload == 0 && g_request == 0 && g_command == 0 && g_stop != 0; }
bool settled() { return engine_idle() && gui_handover().queued() == 0; }

template <class F>
bool parked(F f) {
  auto park = guitest::park_for_test();
  if (!park) return false;
  f();
  return true;
}

std::string current_title() {
  std::string t = "<busy>";
  parked([&] { t = g_puzzle_title; });
  return t;
}

// The open candidates of the model.
std::vector<bool> open_cands() {
  std::vector<bool> open;
  parked([&] {
    for (int i = 0; i < NCANDS; i++) open.push_back(cube_open(g_cube[i]));
  });
  return open;
}

// The values of the grid as 81 digits, '0' for an empty cell.
std::string grid_digits() {
  std::string d;
  parked([&] {
    for (int i = 0; i < 81; i++) d += static_cast<char>('0' + SUD[i / 9][i % 9]);
  });
  return d;
}



bool menu_enabled(int id) {
  wxMenuItem* item = g_menu_bar->FindItem(id);
  return item != nullptr && item->IsEnabled();
}

bool button_enabled(int index) { return g_toolbar_buttons[index] != nullptr && g_toolbar_buttons[index]->IsEnabled(); }

std::vector<std::string> counter_texts() {
  std::vector<std::string> t;
  for (wxStaticText* v : g_counter_values) t.push_back(v != nullptr ? v->GetLabel().utf8_string() : "");
  return t;
}

std::string counter_text(const std::string& label) {
  for (int i = 0; i < COUNTERS; i++)
    if (g_counter_labels[i] != nullptr && g_counter_labels[i]->GetLabel().utf8_string() == label)
      return g_counter_values[i]->GetLabel().utf8_string();
  return "<no counter " + label + ">";
}

// ---- The screen ---------------------------------------------------------------------------

// The board's square on the screen (a little of its edge with it).
xtest::Rect board_rect() {
  const int pitch = g_cell_pitch;
  const wxPoint corner = guitest::candidate_point(0, 0, 0) - wxPoint(pitch / 6, pitch / 6);
  const wxPoint p = guitest::panel_to_screen(corner);
  return {p.x - 2, p.y - 2, 9 * pitch + 4, 9 * pitch + 4};
}

xtest::Rect panel_rect() { return guitest::screen_rect_of_client(g_main_panel); }

// The engine's view, as far as the panel shows it.
xtest::Rect view_rect() {
  const wxRect v = g_main_panel->view_rect().Intersect(wxRect(g_main_panel->GetClientSize()));
  const wxPoint at = g_main_panel->ClientToScreen(v.GetTopLeft());
  return {at.x, at.y, v.width, v.height};
}

// The pointer away from the board and the toolbar, so that no hover mark or
// tooltip enters a screenshot.
void pointer_away() {
  wxUIActionSimulator sim;
  const wxRect panel = g_main_panel->GetScreenRect();
  sim.MouseMove(panel.x + panel.width - 30, panel.y + panel.height - 30);
  guitest::sync_input();
}

// A capture of r once the engine has drawn its last frame.
xtest::Capture steady(const xtest::Rect& r) {
  pump_until(settled);
  return guitest::steady_capture(r);
}

// The screenshots of the steps, saved beside the test log when a step failed.
struct Shots {
  std::vector<std::pair<std::string, xtest::Capture>> taken;
  xtest::Capture take(const std::string& label, const xtest::Rect& r) {
    taken.emplace_back(label, steady(r));
    return taken.back().second;
  }
  // Before the library ends: the files are written through it.
  void save_if_failed() {
    if (!::testing::Test::HasFailure()) return;
    for (const auto& [label, shot] : taken) guitest::save_capture(shot, label);
    taken.clear();
  }
};

// Of the pixels drawn on the background (the most common colour of a) in
// either capture, the share that differ between the two: small while a
// picture stays where it was, large once it has moved. Pixels within 24 of
// the background per channel (the light shading of boxes) count as
// background.
double drawing_changed(const xtest::Capture& a, const xtest::Capture& b) {
  std::map<int, int> counts;
  for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) counts[a.rgb[i] << 16 | a.rgb[i + 1] << 8 | a.rgb[i + 2]]++;
  int background = 0, most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      most = n;
      background = colour;
    }
  const uint8_t bg[3] = {static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                         static_cast<uint8_t>(background)};
  const auto apart = [](const uint8_t* p, const uint8_t* q) {
    return std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24;
  };
  int drawn = 0, changed = 0;
  for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
    if (!apart(&a.rgb[i], bg) && !apart(&b.rgb[i], bg)) continue;
    drawn++;
    changed += apart(&a.rgb[i], &b.rgb[i]);
  }
  return drawn == 0 ? 0.0 : static_cast<double>(changed) / drawn;
}

// Pixels of the candidates' own grey.
int candidate_pixels(const xtest::Capture& c) { return guitest::count_near(c, 0x3a3a3c, 6); }

// ---- The logic to build -----------------------------------------------------------------

// A row or column whose open candidates of one digit all lie in one box,
// with that digit open elsewhere in the box: its truth eliminates there. Two
// of its candidates, clicked, make it.
struct Claiming {
  int set = -1, digit = -1;
  int row_a = -1, col_a = -1, row_b = -1, col_b = -1;
};

Claiming find_claiming(const std::vector<bool>& open, const std::string& values) {
  const auto open_at = [&](int r, int c, int d) { return values[r * 9 + c] == '0' && open[cand_index(r, c, d)]; };
  for (int column = 0; column < 2; column++)
    for (int line = 0; line < 9; line++)
      for (int d = 0; d < 9; d++) {
        std::vector<std::pair<int, int>> cells;
        for (int k = 0; k < 9; k++) {
          const int r = column ? k : line, c = column ? line : k;
          if (open_at(r, c, d)) cells.emplace_back(r, c);
        }
        if (cells.size() < 2) continue;
        const int box = box_of(cells[0].first, cells[0].second);
        bool one_box = true;
        for (const auto& [r, c] : cells) one_box = one_box && box_of(r, c) == box;
        if (!one_box) continue;
        bool elsewhere = false;
        for (int rr = box / 3 * 3; rr < box / 3 * 3 + 3; rr++)
          for (int cc = box % 3 * 3; cc < box % 3 * 3 + 3; cc++)
            if ((column ? cc != line : rr != line) && open_at(rr, cc, d)) elsewhere = true;
        if (!elsewhere) continue;
        return {(column ? 81 : 0) + line * 9 + d, d, cells[0].first, cells[0].second, cells[1].first, cells[1].second};
      }
  return {};
}

bool truth_present(int set) {
  bool present = false;
  parked([&] { present = g_cur_truths != nullptr && setbits_test(*g_cur_truths, set); });
  return present;
}


// The first visible window whose title matches the pattern, by xdotool; 0
// when none shows within the time.
unsigned long xdotool_window(const std::string& pattern, int ms = guitest::step_deadline_ms()) {
  unsigned long id = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (id == 0 && std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(ms)) {
    const auto ids = xtest::xdotool_search(pattern);
    if (!ids.empty()) id = ids.front();
    if (id == 0) usleep(50000);
  }
  return id;
}

// Polls pred every 50 ms until it holds or ms pass (without the library:
// it has ended in this process when the second one runs).
template <class Pred>
bool poll_until(Pred pred, int ms) {
  const auto t0 = std::chrono::steady_clock::now();
  while (!pred()) {
    if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms)) return false;
    usleep(50000);
  }
  return true;
}


// The built program started on the home folder, its standard error to a file.
pid_t start_program(const std::string& exe, const std::string& err_path) {
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err_fd, 2);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_fd);
  return pid;
}

// The exit code, or -1 when it did not end within ms (it is then killed).
int wait_exit(pid_t pid, int ms) {
  int status = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(20000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The frame position in a preference record (offsets 752 and 754).
std::pair<int, int> stored_position(const std::string& dfs) {
  auto s16 = [&](size_t at) {
    return static_cast<int>(static_cast<int16_t>(static_cast<uint8_t>(dfs[at]) | static_cast<uint8_t>(dfs[at + 1]) << 8));
  };
  return {s16(752), s16(754)};
}

// A capture as a PPM file beside the test log, once the library that writes
// PNG files has ended in this process; the path.
std::string save_ppm(const xtest::Capture& c, const std::string& label) {
  const std::string path = std::string(VOREL_GUI_ARTIFACT_DIR) + "/EndToEnd-" + label + ".ppm";
  fs::create_directories(VOREL_GUI_ARTIFACT_DIR);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return path;
  std::fprintf(f, "P6\n%d %d\n255\n", c.width, c.height);
  std::fwrite(c.rgb.data(), 1, c.rgb.size(), f);
  std::fclose(f);
  return path;
}

// ---- The run -------------------------------------------------------------------------------

constexpr int kFrameX = 96, kFrameY = 64;

TEST(EndToEnd, APuzzleWorkedThroughTheWholeMainWindowAndTheNextStartWhereItWasLeft) {
  HomeCopy home(true);
  guitest::StderrCapture err;
  auto app = std::make_unique<AppRun>(home.path());
  Shots shots;

  // ---- A fresh home: the default puzzle file made from the template, its
  // first puzzle loaded.
  ASSERT_TRUE(app->start());
  ASSERT_TRUE(guitest::wait_for_startup());
  ASSERT_TRUE(fs::exists(home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME)));
  EXPECT_TRUE(g_main_frame->GetTitle().EndsWith(" - puzzle 1"));
  ASSERT_GE(g_puzzle_combo->GetCount(), 3u);
  const std::string first_digits = grid_digits();
  // The commands that reach the frame, counted until it closes.
  auto arrivals = std::make_unique<guitest::CommandArrivals>();
  pointer_away();
  const xtest::Capture started = shots.take("01-started", panel_rect());

  // ---- Puzzle 2 from the list: the title, the list's mark and the view.
  guitest::pick_list_row(1);
  ASSERT_TRUE(guitest::click_toolbar_button(*arrivals, ID_LOAD_BUTTON));
  ASSERT_TRUE(pump_until([] { return settled() && g_puzzle_index == 1; }));
  EXPECT_TRUE(g_main_frame->GetTitle().EndsWith(" - puzzle 2")) << g_main_frame->GetTitle();
  EXPECT_EQ(guitest::list_rows()[1].substr(0, 6), "2  -->");
  EXPECT_EQ(guitest::list_rows()[0].find("-->"), std::string::npos);
  const std::string second_digits = grid_digits();
  EXPECT_NE(second_digits, first_digits);
  pointer_away();
  const xtest::Capture loaded = shots.take("02-puzzle-2", panel_rect());
  EXPECT_GT(guitest::fraction_differing(started, loaded, 40), 0.002);

  // ---- A logic built by clicks: a line's truth whose candidates lie in one
  // box.
  const std::vector<bool> open0 = open_cands();
  const Claiming p = find_claiming(open0, second_digits);
  ASSERT_GE(p.set, 0) << "puzzle 2 has no locked candidates to build";
  const xtest::Capture no_logic = shots.take("03-no-logic", board_rect());
  guitest::click_candidate(p.row_a, p.col_a, p.digit, wxMOUSE_BTN_LEFT);
  guitest::click_candidate(p.row_b, p.col_b, p.digit, wxMOUSE_BTN_LEFT);
  ASSERT_TRUE(pump_until([&] { return truth_present(p.set); }));
  pointer_away();
  const xtest::Capture with_truth = shots.take("04-truth", board_rect());
  EXPECT_GT(guitest::fraction_differing(no_logic, with_truth, 8), 0.001);

  // ---- "*Find All Eliminations" from the menu: one request through the
  // engine's loop, its logic tools and the view back to the screen.
  const std::vector<std::string> counters_before = counter_texts();
  const size_t finds = log_contents().size();
  ASSERT_TRUE(guitest::click_menu_item(*arrivals, MENU_LOGIC_TOOLS, ID_ALL_ELIMS));
  ASSERT_TRUE(pump_until([&] { return log_contents().find("Find All Eliminations\n", finds) != std::string::npos; }));
  ASSERT_TRUE(pump_until(settled));
  int elims = 0;
  ASSERT_TRUE(parked([&] { elims = g_elim_count; }));
  EXPECT_GT(elims, 0);
  EXPECT_EQ(log_contents().find("None found\n", finds), std::string::npos);
  pointer_away();
  const xtest::Capture found = shots.take("05-eliminations", board_rect());
  EXPECT_GT(guitest::fraction_differing(with_truth, found, 8), 0.001);
  // The classifier named it, and the counters show the count.
  std::string named;
  ASSERT_TRUE(parked([&] { named = g_class_name; }));
  EXPECT_EQ(named, "Locked candidates, claiming");
  EXPECT_TRUE(pump_until([&] { return counter_texts() != counters_before; }));
  EXPECT_TRUE(pump_until([&] { return counter_text("Eliminations") == std::to_string(elims); }))
      << counter_text("Eliminations");
  // The candidates shown eliminated are still in the model.
  EXPECT_EQ(open_cands(), open0);

  // ---- Apply from the toolbar: the eliminations leave the grid, Undo opens.
  ASSERT_TRUE(guitest::click_toolbar_button(*arrivals, ID_APPLY));
  ASSERT_TRUE(pump_until([&] { return settled() && open_cands() != open0; }));
  const std::vector<bool> open1 = open_cands();
  int removed = 0;
  for (int i = 0; i < NCANDS; i++) {
    EXPECT_FALSE(open1[i] && !open0[i]) << i;
    removed += open0[i] && !open1[i];
  }
  EXPECT_EQ(removed, elims);
  // None of the truth's own candidates went.
  EXPECT_TRUE(open1[cand_index(p.row_a, p.col_a, p.digit)]);
  EXPECT_TRUE(open1[cand_index(p.row_b, p.col_b, p.digit)]);
  EXPECT_TRUE(pump_until([] { return button_enabled(TB_UNDO) && menu_enabled(ID_UNDO); }));
  pointer_away();
  const xtest::Capture applied = shots.take("06-applied", board_rect());
  EXPECT_GT(guitest::fraction_differing(found, applied, 8), 0.001);

  // ---- Undo and Redo, by their keys and by their buttons.
  struct Step {
    const char* what;
    bool key;
    int id;         // button id, or the key
    int modifiers;  // of the key
    bool undone;    // the grid before Apply afterwards
  } steps[] = {
      {"Ctrl-Z", true, 'Z', wxMOD_CONTROL, true},
      {"Shift-Ctrl-Z", true, 'Z', wxMOD_CONTROL | wxMOD_SHIFT, false},
      {"Undo button", false, ID_UNDO, 0, true},
      {"Redo button", false, ID_REDO, 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.key) {
      ASSERT_TRUE(guitest::press_accelerator(*arrivals, s.id, s.modifiers));
    } else {
      ASSERT_TRUE(guitest::click_toolbar_button(*arrivals, s.id));
    }
    const std::vector<bool>& want = s.undone ? open0 : open1;
    EXPECT_TRUE(pump_until([&] { return settled() && open_cands() == want; }));
    EXPECT_TRUE(pump_until([&] { return button_enabled(TB_REDO) == s.undone; }));
    pointer_away();
    const xtest::Capture shot = shots.take(std::string("07-") + s.what, board_rect());
    // The board shows the grid of its state: the candidates Apply took away
    // are drawn again after an undo and gone again after a redo.
    const double from_applied = guitest::fraction_differing(applied, shot, 40);
    if (s.undone) {
      EXPECT_GT(from_applied, 0.001);
    } else {
      EXPECT_LT(from_applied, 0.001);
    }
  }

  // ---- Hide/Show: the candidates and the logic go, and come back.
  const xtest::Capture shown = shots.take("08-shown", panel_rect());
  ASSERT_TRUE(guitest::click_toolbar_button(*arrivals, ID_HIDE_SHOW));
  EXPECT_EQ(g_style_flags & (STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC), STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC);
  pointer_away();
  const xtest::Capture hidden = shots.take("09-hidden", panel_rect());
  EXPECT_LT(candidate_pixels(hidden), candidate_pixels(shown) / 4);
  ASSERT_TRUE(guitest::click_toolbar_button(*arrivals, ID_HIDE_SHOW));
  EXPECT_EQ(g_style_flags & (STYLE_HIDE_CANDS | STYLE_HIDE_LOGIC), 0);
  pointer_away();
  const xtest::Capture shown_again = shots.take("10-shown-again", panel_rect());
  EXPECT_LT(guitest::fraction_differing(shown, shown_again, 40), 0.002);

  // ---- 3D by a right double click beside the board, and back.
  const wxPoint left_of_board = guitest::candidate_point(4, 0, 0);
  const wxPoint beside = guitest::panel_to_screen(wxPoint(left_of_board.x - g_cell_pitch, left_of_board.y));
  const xtest::Capture flat_view = steady(view_rect());
  guitest::click_at(beside, wxMOUSE_BTN_RIGHT, 0, true);
  ASSERT_TRUE(pump_until([] { return g_view3d == 1; }));
  // The cube faces the viewer at first: its frame and the board's labels
  // change; then it turns with the pointer.
  const xtest::Capture facing = shots.take("11-3d", view_rect());
  EXPECT_GT(drawing_changed(flat_view, facing), 0.05);
  {
    // The frame drawn for the pointer's new place is on the screen. Each
    // frame turns the cube by the pointer's place: once the engine's angles
    // have left those of the facing view, the frame drawn with them has been
    // handed over (a park gets in only between two frames), and then it is
    // painted. A new view alone proves nothing: in 3D the blink brings new
    // frames of the same picture, drawn before the engine saw the pointer.
    float facing_rx = 0.0f, facing_ry = 0.0f;
    ASSERT_TRUE(parked([&] {
      facing_rx = g_view_rx;
      facing_ry = g_view_ry;
    }));
    wxUIActionSimulator sim;
    sim.MouseMove(beside + wxPoint(60, 30));
    guitest::sync_input();
    ASSERT_TRUE(pump_until([&] {
      EnginePark query(EnginePark::kQuery);
      return query && (g_view_rx != facing_rx || g_view_ry != facing_ry);
    }));
    ASSERT_TRUE(pump_until(guitest::frames_painted));
  }
  const xtest::Capture turned = shots.take("11-3d-turned", view_rect());
  EXPECT_GT(drawing_changed(facing, turned), 0.5);
  guitest::click_at(beside, wxMOUSE_BTN_RIGHT, 0, true);
  ASSERT_TRUE(pump_until([] { return g_view3d == 0; }));
  pointer_away();
  const xtest::Capture flat = shots.take("12-flat", view_rect());
  EXPECT_LT(drawing_changed(flat_view, flat), 0.01);

  // ---- Another grid size: the frame and the board with it.
  const bool large = (g_defs.settings & (PREF_SIZE_A | PREF_SIZE_B)) == 0;
  const int size_id = large ? ID_GRID_432 : ID_GRID_504;
  const int pitch_before = g_cell_pitch;
  const wxSize frame_before = g_main_frame->GetClientSize();
  g_menu_bar->FindItem(size_id)->Check(true);
  guitest::send_menu_command(size_id, 1);
  ASSERT_TRUE(pump_until([&] { return settled() && g_cell_pitch != pitch_before; }));
  EXPECT_TRUE(pump_until([&] { return g_main_frame->GetClientSize() != frame_before; }));
  EXPECT_EQ(g_main_frame->GetClientSize().x, g_size_modes[size_mode()].frame_width + puzzle_list_grown());
  pointer_away();
  const xtest::Capture resized = shots.take("13-grid-size", board_rect());
  EXPECT_EQ(resized.width, 9 * g_cell_pitch + 4);

  // ---- The custom grid colour, chosen in its dialog and put in use: the
  // board turns red.
  const guitest::Colour plain_board = guitest::mean_colour(resized);
  set_colour_dialog_hook([](const ColourDialogCall&, wxColour& chosen) {
    chosen = wxColour(0xe0, 0x30, 0x30);
    return wxID_OK;
  });
  guitest::send_menu_command(ID_BOARD_COLOUR);
  set_colour_dialog_hook(nullptr);
  EXPECT_EQ(g_board_colour, 0xe03030);
  if (!(g_defs.settings & PREF_CUSTOM_GRID_COLOUR)) {
    g_menu_bar->FindItem(ID_CUSTOM_GRID_COLOUR)->Check(true);
    guitest::send_menu_command(ID_CUSTOM_GRID_COLOUR, 1);
  }
  EXPECT_TRUE(g_defs.settings & PREF_CUSTOM_GRID_COLOUR);
  pointer_away();
  const auto redness = [](const guitest::Colour& c) { return c.r - (c.g + c.b) / 2; };
  EXPECT_TRUE(pump_until([&] { return redness(guitest::mean_colour(guitest::capture(board_rect()))) >
                                      redness(plain_board) + 20; }));
  shots.take("14-colour", board_rect());

  // ---- Exit while the applied eliminations are unsaved: the question, and
  // Cancel keeps the program.
  auto& boxes = guitest::message_boxes();
  size_t seen = boxes.seen.size();
  boxes.answers = {wxID_CANCEL};
  ASSERT_TRUE(guitest::press_accelerator(*arrivals, 'X', wxMOD_ALT));
  ASSERT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_EQ(boxes.seen.back().caption, kExitCaption);
  EXPECT_TRUE(frame_shown());
  EXPECT_EQ(g_exit_confirmed, 0);

  // ---- The puzzle to the clipboard, another puzzle loaded, the copy pasted
  // back over it.
  const size_t copies = log_contents().size();
  ASSERT_TRUE(guitest::click_menu_item(*arrivals, MENU_COPY_PASTE, ID_COPY_PUZZLE));
  EXPECT_NE(log_contents().find("Copy 81 digit puzzle\n", copies), std::string::npos);
  std::string copied;
  if (wxTheClipboard->Open()) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) copied = data.GetText().ToStdString();
    wxTheClipboard->Close();
  }
  std::string copied_digits;
  for (char c : copied)
    if (c >= '0' && c <= '9') copied_digits += c;
    else if (c == '.') copied_digits += '0';
  EXPECT_EQ(copied_digits, second_digits) << copied;

  guitest::pick_list_row(0);
  ASSERT_TRUE(guitest::click_toolbar_button(*arrivals, ID_LOAD_BUTTON));
  ASSERT_TRUE(pump_until([] { return settled() && g_puzzle_index == 0; }));
  EXPECT_EQ(grid_digits(), first_digits);
  pointer_away();
  const xtest::Capture other = shots.take("15-puzzle-1", board_rect());

  seen = boxes.seen.size();
  boxes.answers = {wxID_OK};
  ASSERT_TRUE(guitest::press_accelerator(*arrivals, 'V', wxMOD_CONTROL));
  ASSERT_EQ(boxes.seen.size(), seen + 1);
  EXPECT_EQ(boxes.seen.back().caption, kPasteCaption);
  boxes.answers.clear();
  EXPECT_TRUE(pump_until([&] { return settled() && grid_digits() == second_digits; })) << grid_digits();
  pointer_away();
  const xtest::Capture pasted = shots.take("16-pasted", board_rect());
  EXPECT_GT(guitest::fraction_differing(other, pasted, 40), 0.002);

  // ---- Saved as a new puzzle with its title: the last row, current and
  // marked, in the file.
  const size_t rows_before = g_puzzle_combo->GetCount();
  {
    guitest::TextDialogDriver driver(kSaveAsNew, std::string("End to end"));
    ASSERT_TRUE(guitest::press_accelerator(*arrivals, 'A', wxMOD_CONTROL));
    ASSERT_TRUE(driver.seen());
  }
  ASSERT_TRUE(pump_until(settled));
  ASSERT_EQ(g_puzzle_combo->GetCount(), rows_before + 1);
  const int new_index = static_cast<int>(rows_before) - 1;
  EXPECT_EQ(g_puzzle_index, new_index);
  EXPECT_EQ(guitest::list_rows()[new_index], std::to_string(new_index + 1) + "  --> End to end");
  EXPECT_EQ(current_title(), "End to end");
  EXPECT_EQ(g_saved_undo_depth, g_undo_depth);
  EXPECT_NE(guitest::read_file(home.file(std::string("puzzle/") + DEFAULT_PFILE_NAME)).find("End to end"),
            std::string::npos);

  // ---- The frame moved, then Exit: no question after the save.
  g_main_frame->Move(kFrameX, kFrameY);
  ASSERT_TRUE(pump_until([] { return g_main_frame->GetPosition() == wxPoint(kFrameX, kFrameY); }));
  pointer_away();
  const std::vector<unsigned long> own_frames = xtest::find_windows("VOREL Master");
  ASSERT_EQ(own_frames.size(), 1u);
  xtest::Rect own_rect;
  ASSERT_TRUE(xtest::window_rect(own_frames[0], own_rect));
  const xtest::Rect last_board_rect = board_rect();
  const xtest::Capture last_board = shots.take("17-last", last_board_rect);
  EXPECT_GT(redness(guitest::mean_colour(last_board)), redness(plain_board) + 20);
  shots.save_if_failed();
  seen = boxes.seen.size();
  arrivals.reset();
  guitest::send_menu_command(ID_EXIT);
  EXPECT_EQ(boxes.seen.size(), seen);
  ASSERT_TRUE(pump_until([&] { return app->frame_gone(); }));
  app->finish();
  const std::string dfs = guitest::read_file(home.file("vorel.dfs"));
  ASSERT_EQ(dfs.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(stored_position(dfs), std::make_pair(kFrameX, kFrameY));

  // ---- The next start, from outside: the frame where it was, its size and
  // colours; Alt-X ends it at once (nothing unsaved) with code 0 and writes
  // the preferences again.
  const pid_t pid = start_program(home.file("vorel"), home.file("err2.txt"));
  const unsigned long frame = xdotool_window("^VOREL Master.* - puzzle " + std::to_string(new_index + 1) + "$");
  ASSERT_NE(frame, 0u) << guitest::read_file(home.file("err2.txt"));
  fs::remove(home.file("vorel.dfs"));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(xtest::xdotool_geometry(frame, x, y, w, h));
  EXPECT_EQ(x, kFrameX);
  EXPECT_EQ(y, kFrameY);
  EXPECT_EQ(w, own_rect.width);
  EXPECT_EQ(h, own_rect.height);
  // Its board where it was, in the size and colour it had: the screen as the
  // first run left it, once the engine has drawn.
  xtest::Capture next;
  double differing = 1;
  EXPECT_TRUE(poll_until(
      [&] {
        next = guitest::capture(last_board_rect);
        differing = guitest::fraction_differing(last_board, next, 24);
        return differing < 0.01;
      },
      guitest::step_deadline_ms()))
      << differing << ", saved " << save_ppm(next, "18-next-start");
  // A bare X server gives the keys to the window under the pointer.
  xtest::shell("xdotool mousemove --window " + std::to_string(frame) + " 200 200 key alt+x");
  EXPECT_EQ(wait_exit(pid, guitest::step_deadline_ms()), 0) << guitest::read_file(home.file("err2.txt"));
  const std::string again = guitest::read_file(home.file("vorel.dfs"));
  ASSERT_EQ(again.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(stored_position(again), std::make_pair(kFrameX, kFrameY));
}

// ---- Start and close from outside ------------------------------------------------------

TEST(EndToEnd, AFreshHomeStartsVisibleAndAltXEndsItWithCodeZeroAndItsPreferencesWritten) {
  HomeCopy home(true);
  ASSERT_FALSE(fs::exists(home.file("vorel.dfs")));
  const pid_t pid = start_program(home.file("vorel"), home.file("err.txt"));
  // Visible, once the engine has loaded the new default file's first puzzle.
  const unsigned long frame = xdotool_window("^VOREL Master.*/puzzle/voreln\\.sud - puzzle 1$");
  ASSERT_NE(frame, 0u) << guitest::read_file(home.file("err.txt"));
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(xtest::xdotool_geometry(frame, x, y, w, h));
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  xtest::Capture shot;
  EXPECT_TRUE(poll_until(
      [&] {
        // The board's digits drawn: some dark ink in the window.
        shot = guitest::capture({x, y, w, h});
        int dark = 0;
        for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) dark += shot.rgb[i] < 100 && shot.rgb[i + 1] < 100;
        return dark > 2000;
      },
      guitest::step_deadline_ms()))
      << save_ppm(shot, "fresh-start");
  // Nothing changed: Alt-X ends it without a question.
  xtest::shell("xdotool mousemove --window " + std::to_string(frame) + " 200 200 key alt+x");
  EXPECT_EQ(wait_exit(pid, guitest::step_deadline_ms()), 0) << guitest::read_file(home.file("err.txt"));
  EXPECT_EQ(guitest::read_file(home.file("vorel.dfs")).size(), static_cast<size_t>(DEFS_SIZE));
}

}  // namespace
