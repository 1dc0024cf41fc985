#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/undo.h"
#include "engine/view/mouse.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

std::vector<int> bits_of(const SetBits& b) {
  std::vector<int> v;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(b, s)) v.push_back(s);
  return v;
}

std::vector<int> mask_of(int path) {
  std::vector<int> v;
  for (int c = 0; c < NCANDS; c++)
    if ((g_paths[path].mask[c >> 5] >> (c & 31)) & 1) v.push_back(c);
  return v;
}

// The last "name(x)" call the GUI got for the name, or "" when none.
std::string last_call(const std::string& name) {
  const auto& calls = gui_record().calls;
  for (auto it = calls.rbegin(); it != calls.rend(); ++it)
    if (it->compare(0, name.size(), name) == 0) return *it;
  return "";
}

// State k of the model: every part the ring keeps differs from state to state.
int eliminated_cand(int k) { return k % NCANDS; }
int marked_cand(int k) { return (k + 100) % NCANDS; }

void apply_state(int k) {
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  g_cube[eliminated_cand(k)] = CUBE_ELIMINATED;
  g_cube[marked_cand(k)] |= CUBE_PATH;
  std::memset(g_game_marks, 0, sizeof g_game_marks);
  g_game_marks[k % 81] = 'F';
  std::memset(g_solution, k % 9 + 1, sizeof g_solution);
  // The solution digits come with their puzzle's count (a state of another
  // puzzle, as Clear and Edit makes one, has its own).
  g_solution_count = k % 3;
  std::memset(g_cell_colours, 0, sizeof g_cell_colours);
  g_cell_colours[0] = static_cast<uint8_t>(k);
  LogicPath& p = g_paths[g_cur_path];
  p.flags = 0x10000u | static_cast<uint32_t>(k);
  p.ordered_count = static_cast<int16_t>(k % 5 + 1);
  for (int i = 0; i < 80; i++) p.ordered[i] = static_cast<int16_t>(k + i);
  setbits_zero(*path_truths(g_cur_path));
  setbits_zero(*path_links(g_cur_path));
  setbits_set(*path_truths(g_cur_path), k % 300);
  setbits_set(*path_links(g_cur_path), 300 + k % 26);
  std::memset(p.mask, 0, sizeof p.mask);
  p.mask[marked_cand(k) >> 5] = 1u << (marked_cand(k) & 31);
}

// A change as the edit operations make it: the snapshot first.
void change_to(int k) {
  push_undo(1, 1);
  apply_state(k);
}

void expect_state(int k) {
  SCOPED_TRACE("state " + std::to_string(k));
  for (int c = 0; c < NCANDS; c++) {
    uint8_t want = c == eliminated_cand(k) ? CUBE_ELIMINATED : CUBE_OPEN;
    if (c == marked_cand(k)) want |= CUBE_PATH;
    ASSERT_EQ(g_cube[c], want) << c;
  }
  EXPECT_EQ(g_game_marks[k % 81], 'F');
  EXPECT_EQ(std::count(g_game_marks, g_game_marks + 81, 0), 80);
  EXPECT_EQ(g_solution[40], k % 9 + 1);
  EXPECT_EQ(g_solution_count, k % 3);
  EXPECT_EQ(g_cell_colours[0], static_cast<uint8_t>(k));
  const LogicPath& p = g_paths[g_cur_path];
  EXPECT_EQ(p.flags, 0x10000u | static_cast<uint32_t>(k));
  EXPECT_EQ(p.ordered_count, k % 5 + 1);
  EXPECT_EQ(p.ordered[79], k + 79);
  EXPECT_EQ(bits_of(*path_truths(g_cur_path)), std::vector<int>{k % 300});
  EXPECT_EQ(bits_of(*path_links(g_cur_path)), std::vector<int>{300 + k % 26});
  // The path's candidate mask follows the restored marks.
  EXPECT_EQ(mask_of(g_cur_path), std::vector<int>{marked_cand(k)});
}

class UndoRing : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::memset(g_paths, 0, sizeof g_paths);
    std::memset(g_setbits_pool, 0, sizeof g_setbits_pool);
    reset_edit_buffer();
    g_cur_truths = &g_work_truths;
    g_cur_links = &g_work_links;
    ASSERT_EQ(new_path(1), 1);
    reset_undo(0);
    g_logic_mode = MODE_TRUTHS;
    apply_state(0);
    gui_record().clear();
  }
};

TEST_F(UndoRing, UndoUndoRedoRedoReturnsToTheNewestState) {
  for (int k = 1; k <= 3; k++) change_to(k);
  EXPECT_EQ(g_undo_depth, 3);
  EXPECT_EQ(g_undo_enabled, 1);
  EXPECT_EQ(g_redo_enabled, 0);
  EXPECT_EQ(last_call("enable_undo"), "enable_undo(1)");

  undo_last();
  expect_state(2);
  undo_last();
  expect_state(1);
  EXPECT_EQ(g_undo_depth, 1);
  EXPECT_EQ(g_undo_size, 3);  // the state the first undo kept at the top
  EXPECT_EQ(g_redo_enabled, 1);
  EXPECT_EQ(last_call("enable_redo"), "enable_redo(1)");

  redo_last();
  expect_state(2);
  EXPECT_EQ(g_redo_enabled, 1);
  redo_last();
  expect_state(3);
  EXPECT_EQ(g_redo_enabled, 0);
  EXPECT_EQ(last_call("enable_redo"), "enable_redo(0)");
  EXPECT_EQ(g_undo_depth, 3);

  // At the newest state redo does nothing.
  redo_last();
  expect_state(3);

  // Down to the oldest state; then undo does nothing and is disabled.
  for (int i = 0; i < 3; i++) undo_last();
  expect_state(0);
  EXPECT_EQ(g_undo_enabled, 0);
  EXPECT_EQ(last_call("enable_undo"), "enable_undo(0)");
  undo_last();
  expect_state(0);
  EXPECT_EQ(g_undo_depth, 0);
  // And all the way up again.
  for (int i = 0; i < 3; i++) redo_last();
  expect_state(3);
}

// A step back from a state no snapshot holds (the solver window's closing
// goes back to its opening's state so, as does a trial that failed) offers
// no Redo: no slot a redo could reach holds a state of this puzzle, only
// what an earlier puzzle left there before a load emptied the ring.
TEST_F(UndoRing, AStepBackFromAStateNoSnapshotHoldsOffersNoRedoIntoAnEarlierPuzzle) {
  // An earlier puzzle's states fill the first slots.
  for (int k = 1; k <= 3; k++) change_to(k);
  // A load: the ring starts again with the loaded state (as the engine's
  // load leaves it: a push, then the reset).
  apply_state(10);
  push_undo(1, 1);
  reset_undo(1);
  // The solver window opens (its state kept) and closes without a search.
  push_undo(1, 1);
  apply_state(11);  // what the window showed meanwhile, never kept
  restore_undo(1, 1);
  expect_state(10);
  EXPECT_EQ(g_redo_enabled, 0);
  EXPECT_EQ(last_call("enable_redo"), "enable_redo(0)");
  redo_last();
  expect_state(10);
  // An undo that keeps the state it leaves still offers its redo.
  change_to(12);
  undo_last();
  expect_state(10);
  EXPECT_EQ(g_redo_enabled, 1);
  redo_last();
  expect_state(12);
}

TEST_F(UndoRing, AStateEqualToThePreviousOneIsNotStored) {
  struct Case {
    const char* what;
    void (*change)();
    bool stored;
  } cases[] = {
      {"nothing", [] {}, false},
      {"red mark", [] { g_cube[5] |= CUBE_RED; }, false},
      {"blue mark", [] { g_cube[6] |= CUBE_BLUE; }, false},
      {"candidate mark", [] { g_cube[7] |= CUBE_CAND_MARK; }, false},
      {"game marks, colours, solution", [] {
         g_game_marks[3] = 0x87;
         g_cell_colours[3] = 2;
         g_solution[3] = 9;
       }, false},
      {"unique-rectangle node", [] { g_cube[8] |= CUBE_UR_NODE; }, true},
      {"virtual-set member", [] { g_cube[9] |= CUBE_VSET; }, true},
      {"path mark", [] { g_cube[10] |= CUBE_PATH; }, true},
      {"elimination", [] { g_cube[11] = CUBE_ELIMINATED; }, true},
      {"truth", [] { setbits_set(*path_truths(g_cur_path), 200); }, true},
      {"link", [] { setbits_set(*path_links(g_cur_path), 201); }, true},
  };
  push_undo(1, 1);
  for (const Case& c : cases) {
    const int depth = g_undo_depth;
    c.change();
    gui_record().clear();
    push_undo(1, 1);
    EXPECT_EQ(g_undo_depth, depth + (c.stored ? 1 : 0)) << c.what;
    EXPECT_EQ(gui_record().called("enable_undo"), c.stored) << c.what;
  }
}

TEST_F(UndoRing, KeepsTheNewest255Changes) {
  for (int k = 1; k <= 300; k++) change_to(k);
  EXPECT_EQ(g_undo_depth, 255);
  EXPECT_EQ(g_undo_size, 255);
  for (int i = 0; i < 255; i++) undo_last();
  expect_state(300 - 255);
  EXPECT_EQ(g_undo_enabled, 0);
  // The older states are gone.
  undo_last();
  expect_state(300 - 255);
  for (int i = 0; i < 255; i++) redo_last();
  expect_state(300);
  EXPECT_EQ(g_redo_enabled, 0);
}

TEST_F(UndoRing, AChangeAfterAnUndoEndsRedo) {
  change_to(1);
  change_to(2);
  undo_last();
  expect_state(1);
  change_to(5);
  EXPECT_EQ(g_redo_enabled, 0);
  EXPECT_EQ(g_undo_size, g_undo_depth);
  redo_last();
  expect_state(5);
  undo_last();
  expect_state(1);
  undo_last();
  expect_state(0);
}

TEST_F(UndoRing, StateGoesToThePathCurrentNow) {
  change_to(1);
  const std::vector<int> first_truths = bits_of(*path_truths(0));
  ASSERT_EQ(new_path(1), 1);  // path 1 becomes current
  undo_last();
  EXPECT_EQ(bits_of(*path_truths(1)), std::vector<int>{0});
  EXPECT_EQ(mask_of(1), std::vector<int>{marked_cand(0)});
  EXPECT_EQ(bits_of(*path_truths(0)), first_truths);  // path 0 untouched

  // A current index outside the records: the cube comes back, the path part is
  // neither compared, nor stored, nor restored.
  reset_undo(0);
  apply_state(7);
  g_cur_path = PATH_SLOTS + 3;
  push_undo(1, 1);
  std::memset(g_cube, CUBE_OPEN, sizeof g_cube);
  push_undo(1, 1);
  EXPECT_EQ(g_undo_depth, 2);
  undo_last();
  undo_last();
  EXPECT_EQ(g_cube[eliminated_cand(7)], CUBE_ELIMINATED);
  EXPECT_EQ(g_cube[marked_cand(7)], CUBE_OPEN | CUBE_PATH);
  EXPECT_EQ(bits_of(*path_truths(1)), std::vector<int>{7});
  EXPECT_EQ(g_paths[1].flags, 0x10000u | 7u);
}

TEST_F(UndoRing, CancelTakesBackATrialSnapshot) {
  struct Case {
    int changes_before;
  } cases[] = {{0}, {2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changes_before);
    reset_undo(1);
    apply_state(0);
    for (int k = 1; k <= c.changes_before; k++) change_to(k);
    const int depth = g_undo_depth;
    // A trial change that is taken back, leaving no undo state.
    push_undo(1, 1);
    apply_state(99);
    restore_undo(1, 1);
    cancel_undo();
    expect_state(c.changes_before);
    EXPECT_EQ(g_undo_depth, depth);
    EXPECT_EQ(g_undo_size, depth);
    EXPECT_EQ(g_redo_enabled, 0);
    EXPECT_EQ(g_undo_enabled, depth > 0 ? 1 : 0);
  }
  // The ring still walks as before the trial.
  undo_last();
  expect_state(1);
}

TEST_F(UndoRing, ResetEmptiesTheRing) {
  change_to(1);
  change_to(2);
  undo_last();
  g_saved_undo_depth = 1;
  gui_record().clear();
  reset_undo(1);
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_EQ(g_undo_size, 0);
  EXPECT_EQ(g_saved_undo_depth, 0);
  EXPECT_EQ(g_undo_enabled, 0);
  EXPECT_EQ(g_redo_enabled, 0);
  EXPECT_EQ(gui_record().calls, (std::vector<std::string>{"enable_redo(0)", "enable_undo(0)"}));
  undo_last();
  redo_last();
  expect_state(1);

  // The first push after a reset is stored even when nothing changed.
  EXPECT_EQ(undo_matches(), 0);
  push_undo(0, 1);
  EXPECT_EQ(g_undo_depth, 1);
  EXPECT_EQ(undo_matches(), 1);
  g_cube[0] = CUBE_VALUE;
  EXPECT_EQ(undo_matches(), 0);
  EXPECT_EQ(g_undo_depth, 1);
}

// The givens one number per row: the digit of column 1 is the units digit.
void set_givens(const char* text) {
  for (int r = 0; r < 9; r++) {
    int v = 0;
    for (int c = 8; c >= 0; c--) v = v * 10 + (text[r * 9 + c] == '.' ? 0 : text[r * 9 + c] - '0');
    g_givens[r] = v;
  }
}

TEST_F(UndoRing, RestoreOriginalPuzzle) {
  const char* one = "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
  set_givens(one);
  change_to(1);
  EXPECT_EQ(restore_original_puzzle(), 1);
  EXPECT_TRUE(gui_record().logged("Original Puzzle Loaded\n"));
  EXPECT_EQ(gui_record().logs.back().kind, 4);
  EXPECT_EQ(g_solution_count, 1);
  for (int i = 0; i < 81; i++) {
    const int r = i / 9, c = i % 9;
    if (one[i] != '.') {
      EXPECT_EQ(g_cube[cand_index(r, c, one[i] - '1')], CUBE_VALUE) << i;
    }
  }
  EXPECT_EQ(g_cube[cand_index(0, 2, 0)], CUBE_OPEN);  // r1c3 may still be 1
  EXPECT_EQ(g_cube[cand_index(0, 2, 4)], CUBE_ELIMINATED);  // not 5: r1c1 holds it
  undo_last();
  expect_state(1);

  // Givens with two solutions: the grid stays as it was.
  const char* two = "6.248391.9.816243.314975628825736149791824563436519872269348751547291386183657294";
  set_givens(two);
  gui_record().clear();
  EXPECT_EQ(restore_original_puzzle(), 0);
  EXPECT_TRUE(gui_record().logged("No valid stored puzzle\n"));
  expect_state(1);
}

// A refused restore leaves everything as it was: the grid with its user
// marks, the ring's depth and size, and both enable states, whether its own
// snapshot was stored (the grid had changed) or not (only a red mark had).
TEST_F(UndoRing, ARefusedRestoreLeavesTheRingAsItWas) {
  const char* many = "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5........9";
  const char* repeated = "55..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
  const struct Case {
    const char* name;
    const char* givens;
    bool only_a_mark;  // the last change before the restore
  } cases[] = {
      {"many solutions after a mark", many, true},
      {"many solutions after a change", many, false},
      {"a repeated given after a mark", repeated, true},
      {"a repeated given after a change", repeated, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    reset_undo(0);
    apply_state(0);
    change_to(1);
    change_to(2);
    if (t.only_a_mark) {
      g_cube[cand_index(4, 4, 4)] |= CUBE_RED;
    } else {
      push_undo(1, 1);
      g_cube[cand_index(4, 4, 4)] = CUBE_ELIMINATED;
    }
    set_givens(t.givens);
    g_solution_count = 0;
    const std::vector<uint8_t> cube(g_cube, g_cube + NCANDS);
    const int depth = g_undo_depth, size = g_undo_size;
    const int undo_on = g_undo_enabled, redo_on = g_redo_enabled;
    gui_record().clear();

    EXPECT_EQ(restore_original_puzzle(), 0);
    EXPECT_TRUE(gui_record().logged("No valid stored puzzle\n"));
    EXPECT_EQ(std::vector<uint8_t>(g_cube, g_cube + NCANDS), cube);
    EXPECT_EQ(g_undo_depth, depth);
    EXPECT_EQ(g_undo_size, size);
    EXPECT_EQ(g_undo_enabled, undo_on);
    EXPECT_EQ(g_redo_enabled, redo_on);
    EXPECT_EQ(g_solution_count, 0);
    EXPECT_EQ(g_game_marks[2], 'F');
    EXPECT_EQ(g_cell_colours[0], 2);

    // Redo has nothing to bring back; undo walks back over the changes.
    redo_last();
    EXPECT_EQ(std::vector<uint8_t>(g_cube, g_cube + NCANDS), cube);
    if (!t.only_a_mark) {
      undo_last();
      expect_state(2);
    }
    undo_last();
    expect_state(1);
  }
}

}  // namespace

namespace {

// The word the exit questions read: whether the grid changed since it was last
// loaded or stored. The depth of the ring cannot tell (it stops at 255 and
// comes back to a saved value after undoing past it); the state serial can.
TEST_F(UndoRing, TheStateSerialTellsUnsavedChangesWhereTheDepthCannot) {
  mark_state_stored();  // as after a load
  EXPECT_EQ(state_changed_since_stored(), 0);

  // Changes after a save, past the ring's size: the depth stays at 255.
  for (int k = 1; k <= 300; k++) change_to(k);
  EXPECT_EQ(g_undo_depth, 255);
  mark_state_stored();  // saved
  EXPECT_EQ(state_changed_since_stored(), 0);
  for (int k = 301; k <= 400; k++) change_to(k);
  EXPECT_EQ(g_undo_depth, 255);
  EXPECT_EQ(state_changed_since_stored(), 1);

  // Back to the saved state by undo: unchanged; past it: changed; forward
  // again by redo: unchanged.
  for (int i = 0; i < 100; i++) undo_last();
  expect_state(300);
  EXPECT_EQ(state_changed_since_stored(), 0);
  undo_last();
  EXPECT_EQ(state_changed_since_stored(), 1);
  redo_last();
  EXPECT_EQ(state_changed_since_stored(), 0);

  // A snapshot that stores nothing (the grid equals the newest one) still
  // starts a new state: the change that follows it is counted.
  reset_undo(0);
  apply_state(700);
  push_undo(1, 1);
  mark_state_stored();
  EXPECT_EQ(state_changed_since_stored(), 0);
  change_to(701);  // the push stores nothing: the state equals the newest snapshot
  EXPECT_EQ(g_undo_depth, 1);
  EXPECT_EQ(state_changed_since_stored(), 1);
  undo_last();
  expect_state(700);
  EXPECT_EQ(state_changed_since_stored(), 0);
}

}  // namespace
