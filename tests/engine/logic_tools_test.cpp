/*
 * Runs the logic tools on small logics and on ones found in real puzzles, and checks the sets they
 * leave, what they log and how they treat the undo ring. A test loads a puzzle, builds path 0 with
 * make_path, empties the undo ring and the GUI record, and calls logic_tools or a dispatcher.
 * Where the eliminations matter, eval_path then works out the changed path, and engine_result
 * turns its flags into the oracle's form for comparison. Everything passes through the engine's
 * globals, so the order counts: make_path comes after the puzzle, and g_stop is cleared before
 * eval_path.
 */
#include "engine/model/logic_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/hooks.h"
#include "engine/model/marks.h"
#include "engine/model/path_logic.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/palette.h"
#include "engine/view/path_display.h"
#include "engine/view/raster.h"
#include "engine/view/view_loop.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

// Puts the globals that the tools read or change into one known state, so that a test does not
// depend on what ran before it.
class LogicTools : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    g_logic_mode = MODE_TRUTHS;
    g_style_flags = 0;
    g_vset_truths = 0;
    // The tools are started with the stop flag set, are expected to run all the same, and must
    // leave it set. Tests that call eval_path themselves clear it first.
    g_stop = 1;
    g_defs.settings = 0;
    g_modifiers = 0;
    clear_assume_sets();
    reset_edit_buffer();
    reset_undo(1);
    gui_record().clear();
  }
};

// Collects the flags of the last evaluation into the oracle's Result, so that the two can be
// compared directly. It walks the g_inode entries of g_can_cand, and g_result_flags is indexed by
// candidate, not by position in that list.
Result engine_result() {
  Result r;
  for (int k = 0; k < g_inode; k++) {
    const int c = g_can_cand[k];
    const uint8_t f = g_result_flags[c];
    // The inner flag is tested first: a candidate carrying both elimination flags counts as
    // internal only. An assignment is recorded independently of either.
    if (f & RESULT_INNER_ELIM)
      r.internal.insert(c);
    else if (f & RESULT_ELIM)
      r.external.insert(c);
    if (f & RESULT_ASSIGN) r.assigned.insert(c);
  }
  return r;
}

// Keeps the order of the path's own list, which the tests of the reversed tools rely on; bits_of
// loses it.
std::vector<int> base_list(int path) {
  return std::vector<int>(path_base_list(path), path_base_list(path) + g_paths[path].base_count);
}

// The mask keeps the low nine bits of an entry, a number from 0 to 511, so that it compares equal
// to a plain set number whatever the higher bits hold.
std::vector<int> link_list(int path) {
  std::vector<int> out;
  for (int i = 0; i < g_paths[path].link_count; i++) out.push_back(path_link_list(path)[i] & 0x1ff);
  return out;
}

// Turns a bit set into a sorted set of numbers, for comparisons where the order of the sets does
// not matter.
std::set<int> bits_of(const SetBits& b) {
  std::set<int> out;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(b, s)) out.insert(s);
  return out;
}

// The puzzle is kept with its logic because the oracle needs it for the solution and the tests
// load it again. Empty truths mean that nothing was found.
struct Found {
  std::string puzzle;
  Logic logic;
};

// Takes the first puzzle, in file order, that fits the candidate limit, in which the finder sees
// its pattern and for which solution_of gives a solution. The files are tried in turn, and the
// next one is opened only when the one before gave nothing.
Found first_with(Logic (*finder)()) {
  for (const char* file : {"solution_counts.txt", "forum_hardest_1106.txt", "magictour_top1465.txt"}) {
    for (const std::string& p : puzzles_of(file, 1500)) {
      load_puzzle(p);
      if (g_inode > MAX_CANS) continue;
      Logic lg = finder();
      if (!lg.truths.empty() && !solution_of(p).empty()) {
        // Loaded once more so that the caller starts from the fresh puzzle, whatever the finder
        // and the solver did to the engine's state.
        load_puzzle(p);
        return {p, lg};
      }
    }
  }
  // Callers must check logic.truths before using the result.
  return {};
}

// ---- Find All Eliminations -------------------------------------------------------

TEST_F(LogicTools, FindAllEliminationsOnRealLogicsFindsWhatTheOracleFinds) {
  struct Case {
    const char* name;
    Logic (*finder)();
  } cases[] = {{"locked candidates", find_locked}, {"X-Wing", find_xwing},       {"naked pair", find_naked_pair},
               {"hidden pair", find_hidden_pair},   {"XY-Wing", find_xy_wing}, {"short chain", find_short_chain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Found f = first_with(c.finder);
    ASSERT_FALSE(f.logic.truths.empty());
    const std::vector<uint8_t> solution = solution_of(f.puzzle);
    load_puzzle(f.puzzle);
    // The oracle gets every link that touches the truths, so its result is the most these truths
    // can give. The tool has to reach the same from the truths alone.
    const Logic full{f.logic.truths, all_links(f.logic.truths)};
    const Result want = result_of(full, perms(full));

    // No links are given, so the ones found afterwards are the tool's own choice.
    make_path({f.logic.truths, {}});
    reset_undo(1);
    gui_record().clear();
    logic_tools(TOOL_ALL_ELIMS);
    EXPECT_TRUE(gui_record().logged("Find All Eliminations\n"));
    EXPECT_FALSE(gui_record().logged("None found"));
    EXPECT_EQ(g_stop, 1);
    EXPECT_EQ(g_redraw, 1);
    EXPECT_FALSE(g_paths[0].flags & PF_EVALUATED);
    EXPECT_EQ(g_undo_depth, 1);  // the links it added
    // The links it chose are the path's, and the path display's evaluation of
    // them gives the oracle's result.
    const std::vector<int> links = link_list(0);
    // A path holds its links twice, as bits and as a list, and the tool has to change both alike.
    EXPECT_EQ(bits_of(*path_links(0)), std::set<int>(links.begin(), links.end()));
    g_stop = 0;
    ASSERT_EQ(eval_path(0, SP_ZONES), 0);
    const Result got = engine_result();
    EXPECT_EQ(got.external, want.external) << describe(got.external) << "/ " << describe(want.external);
    EXPECT_EQ(got.internal, want.internal);
    EXPECT_EQ(got.assigned, want.assigned);
    std::set<int> gone = got.internal;
    gone.insert(got.external.begin(), got.external.end());
    // Checks the eliminations against the solution as well as the oracle. A candidate is 9 * cell
    // + digit, with digits from 0, while the solution counts digits from 1: candidate 50 is cell 5
    // and digit index 5, so the solution must not have a 6 there.
    for (int x : gone) EXPECT_NE(solution[x / 9] - 1, x % 9) << describe({x});
  }
}

// A cell of several candidates as the only truth: no elimination.
void load_no_elimination(int* truth) {
  // The cell goes out through a pointer because ASSERT_FALSE and FAIL return without a value and
  // so need a void function.
  const Found f = first_with(find_locked);
  ASSERT_FALSE(f.logic.truths.empty());
  // Sets 162 to 242 are the cells. A candidate elsewhere conflicts only with the same digit in
  // this cell, never with all of its candidates, so the cell alone eliminates nothing. Three open
  // candidates are also enough for the marks test, which writes to the first two.
  for (int s = 162; s < 243; s++)
    if (set_open_count(s) >= 3) {
      *truth = s;
      return;
    }
  FAIL();
}

// The trial of "*Find All Eliminations" with nothing found leaves the logic,
// the user's marks and the older undo states as they were, whether its
// snapshot was stored (the state differed from the last one) or not (it did
// not).
TEST_F(LogicTools, FindAllEliminationsWithNoneLeavesLogicMarksAndRingAlone) {
  for (bool unchanged : {true, false}) {
    SCOPED_TRACE(unchanged ? "nothing stored" : "snapshot stored");
    int cell = -1;
    load_no_elimination(&cell);
    make_path({{cell}, {}});
    reset_undo(1);
    // Two older states; with `unchanged` the present state is the last one.
    push_undo(1, 1);
    // Makes the present state differ from the one just pushed, so that the second push stores a
    // state of its own. For set 162, the cell r1c1, this is bit 0.
    setbits_set(*path_links(0), cell - 162);  // row-digit set of r?c?, no truth
    push_undo(1, 1);
    // Taking the bit away again makes the present state differ from the last one stored, which is
    // the case where the tool has to store its snapshot.
    if (!unchanged) setbits_clear(*path_links(0), cell - 162);
    // All four numbers are kept because a snapshot stored and then dropped could leave the depth
    // right but the position or the ends of the ring moved.
    const int depth = g_undo_depth, pos = g_undo_pos, first = g_undo_first, top = g_undo_top;
    ASSERT_EQ(depth, 2);
    // Marks the undo comparison ignores, and marks it does not hold.
    std::vector<int> open;
    for_each_open_cand(cell, [&](int x) { open.push_back(x); });
    // The marks are set after both pushes, so neither older state has them and going back to one
    // would lose them.
    g_cube[open[0]] |= CUBE_RED;
    g_cube[open[1]] |= CUBE_CAND_MARK;
    g_game_marks[4] = 'F';
    g_cell_colours[7] = 3;
    uint8_t cube[NCANDS];
    std::memcpy(cube, g_cube, NCANDS);
    // Copies, not pointers: the tool works on the path's own bits, and the comparison needs them
    // as they were.
    const SetBits truths = *path_truths(0), links = *path_links(0);
    const std::vector<int> bases = base_list(0), list = link_list(0);
    const uint32_t flags = g_paths[0].flags;

    gui_record().clear();
    logic_tools(TOOL_ALL_ELIMS);
    EXPECT_EQ(gui_record().count_logged("None found\n"), 1);
    EXPECT_EQ(std::memcmp(g_cube, cube, NCANDS), 0);
    EXPECT_EQ(g_game_marks[4], 'F');
    EXPECT_EQ(g_cell_colours[7], 3);
    EXPECT_EQ(g_undo_depth, depth);
    EXPECT_EQ(g_undo_pos, pos);
    EXPECT_EQ(g_undo_first, first);
    EXPECT_EQ(g_undo_top, top);
    EXPECT_EQ(std::memcmp(path_truths(0), &truths, sizeof truths), 0);
    EXPECT_EQ(std::memcmp(path_links(0), &links, sizeof links), 0);
    EXPECT_EQ(base_list(0), bases);
    EXPECT_EQ(link_list(0), list);
    // Losing its evaluated flag is the one change of flags the path may show.
    EXPECT_EQ(g_paths[0].flags, flags & ~PF_EVALUATED);
    EXPECT_EQ(g_stop, 1);
  }
}

// ---- Remove Unused Links ---------------------------------------------------------

TEST_F(LogicTools, RemoveUnusedLinks) {
  // Without an elimination nothing changes and no state is stored.
  int cell = -1;
  load_no_elimination(&cell);
  // Even with every link of the cell drawn there is no elimination to preserve, so the tool has no
  // measure for what is in excess and must keep them all.
  const std::vector<int> links = all_links({cell});
  make_path({{cell}, links});
  const SetBits before = *path_links(0);
  logic_tools(TOOL_REMOVE_LINKS);
  EXPECT_TRUE(gui_record().logged("Remove Excess Links\n"));
  EXPECT_EQ(std::memcmp(path_links(0), &before, sizeof before), 0);
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_EQ(g_stop, 1);

  // An X-Wing drawn with every link it touches keeps the links it needs, with
  // the same result.
  const Found f = first_with(find_xwing);
  ASSERT_FALSE(f.logic.truths.empty());
  const Logic full{f.logic.truths, all_links(f.logic.truths)};
  const Result want = result_of(full, perms(full));
  make_path(full);
  reset_undo(1);
  logic_tools(TOOL_REMOVE_LINKS);
  EXPECT_EQ(g_undo_depth, 1);
  const std::set<int> kept = bits_of(*path_links(0));
  EXPECT_LT(kept.size(), full.links.size());
  // Checked in both directions: a link that was kept has its selected flag, and one that was
  // dropped has lost it.
  for (int l : full.links) EXPECT_EQ((g_set_flags[l] & SF_SELECTED_LINK) != 0, kept.count(l) > 0) << l;
  EXPECT_EQ(bits_of(*path_truths(0)), std::set<int>(full.truths.begin(), full.truths.end()));
  // The path is built anew from the kept links, so the evaluation rests on those sets alone and
  // not on anything the tool left behind.
  make_path({full.truths, std::vector<int>(kept.begin(), kept.end())});
  g_stop = 0;
  ASSERT_EQ(eval_path(0, SP_ZONES), 0);
  EXPECT_EQ(engine_result(), want);
}

// ---- Convert Truths to Links and Find Base/Cover Sets -----------------------------

// Digit 1 in rows 1 and 4 at columns 1 and 2, and in r1c6: all four sets as
// truths eliminate r1c6, and so do the columns as truths with the rows as
// links.
void load_finned_wing() { load_opened({{0, 0, {0}}, {0, 1, {0}}, {0, 5, {0}}, {3, 0, {0}}, {3, 1, {0}}}); }

TEST_F(LogicTools, ConvertTruthsAndFindBaseCoverSetsSplitTheSets) {
  // Rows, columns and digits count from 0 here, so these are digit 1 in rows 1 and 4 and in
  // columns 1 and 2. With the columns as truths, their four candidates lie in the two rows, and
  // r1c6 falls as the extra candidate of row 1. With the rows as truths, r1c6 belongs to a truth
  // that no column link covers there, and nothing falls. Only the first split works, whichever way
  // the tool goes through the sets.
  const int r1 = rset(0, 0), r4 = rset(3, 0), c1 = cset(0, 0), c2 = cset(1, 0);
  struct Case {
    int type;
    bool shift;
    Logic logic;
    const char* log;
    std::vector<int> bases, links;
  } cases[] = {
      {TOOL_CONVERT_TRUTHS, false, {{r1, r4, c1, c2}, {}}, "Convert Unused Truths\n", {c1, c2}, {r1, r4}},
      {TOOL_CONVERT_TRUTHS, true, {{r1, r4, c1, c2}, {}}, "Convert Un-Truths, Rev\n", {c2, c1}, {r4, r1}},
      {TOOL_BASE_COVER, false, {{r1, r4}, {c1, c2}}, "Find Base/Cover Sets\n", {c1, c2}, {r1, r4}},
      {TOOL_BASE_COVER, true, {{r1, r4}, {c1, c2}}, "Find Base/Cover Sets, Rev\n", {c2, c1}, {r4, r1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    load_finned_wing();
    make_path(c.logic);
    reset_undo(1);
    // Shift selects the reversed run: the split is the same, but both lists come out in the
    // opposite order and the log line says so.
    g_modifiers = c.shift ? MOD_SHIFT : 0;
    gui_record().clear();
    logic_tools(c.type);
    EXPECT_EQ(gui_record().count_logged(c.log), 1);
    EXPECT_EQ(base_list(0), c.bases);
    EXPECT_EQ(link_list(0), c.links);
    EXPECT_EQ(bits_of(*path_truths(0)), std::set<int>(c.bases.begin(), c.bases.end()));
    EXPECT_EQ(bits_of(*path_links(0)), std::set<int>(c.links.begin(), c.links.end()));
    // A set that changed sides must change its flag too: a former truth gains the link flag, and a
    // former link loses it.
    for (int l : c.links) EXPECT_TRUE(g_set_flags[l] & SF_SELECTED_LINK);
    for (int b : c.bases) EXPECT_FALSE(g_set_flags[b] & SF_SELECTED_LINK);
    EXPECT_EQ(g_undo_depth, 1);
    EXPECT_EQ(g_stop, 1);
    // The split logic eliminates r1c6.
    g_stop = 0;
    ASSERT_EQ(eval_path(0, SP_ZONES), 0);
    EXPECT_EQ(engine_result().external, std::set<int>{cand(0, 5, 0)});
  }
}

TEST_F(LogicTools, RecomputePathSplitsAndDropsWithoutAnUndoState) {
  load_finned_wing();
  const int r1 = rset(0, 0), r4 = rset(3, 0), c1 = cset(0, 0), c2 = cset(1, 0);
  make_path({{r1, r4, c1, c2}, {}});
  reset_undo(1);
  g_stop = 0;
  // The function beneath the tools is called directly. It makes the same split as above, but the
  // undo depth stays 0, where logic_tools would have stored a state.
  EXPECT_EQ(recompute_path(0, RECOMPUTE_RESPLIT | RECOMPUTE_DROP_LINKS, 0), 0);
  EXPECT_EQ(bits_of(*path_truths(0)), (std::set<int>{c1, c2}));
  EXPECT_EQ(bits_of(*path_links(0)), (std::set<int>{r1, r4}));
  EXPECT_EQ(g_undo_depth, 0);
}

// ---- Find Cover Groups -----------------------------------------------------------

TEST_F(LogicTools, FindCoverGroups) {
  // A naked pair in r1c1 and r1c2 and the cell r1c3, whose third digit no
  // link holds: the reduced links cover no group.
  load_opened({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {0, 2, {0, 1, 2}}});
  make_path({{nset(0, 0), nset(0, 1), nset(0, 2)}, {rset(0, 0), rset(0, 1), bset(0, 0), bset(0, 1)}});
  // The mode and the command are set to other values first, so that the fallback to the truths
  // mode and the request to evaluate again can only come from the tool.
  g_logic_mode = MODE_COVER_GROUPS;
  g_command = 0;
  logic_tools(TOOL_COVER_GROUPS);
  EXPECT_TRUE(gui_record().logged("Get Cover Set Groups\n"));
  EXPECT_EQ(gui_record().count_logged("No cover found\n"), 1);
  EXPECT_EQ(g_cover_group_count, 0);
  EXPECT_EQ(g_logic_mode, static_cast<uint32_t>(MODE_TRUTHS));
  EXPECT_EQ(g_command, CMD_REEVAL);
  EXPECT_EQ(g_stop, 1);

  // An X-Wing with every link it touches: its reduced links form groups, and
  // the edit mode stays.
  const Found f = first_with(find_xwing);
  ASSERT_FALSE(f.logic.truths.empty());
  make_path({f.logic.truths, all_links(f.logic.truths)});
  g_logic_mode = MODE_COVER_GROUPS;
  gui_record().clear();
  logic_tools(TOOL_COVER_GROUPS);
  EXPECT_FALSE(gui_record().logged("No cover found"));
  EXPECT_GT(g_cover_group_count, 0);
  EXPECT_EQ(g_logic_mode, static_cast<uint32_t>(MODE_COVER_GROUPS));
  // The last entry holds every reduced link.
  std::set<int> all;
  // The groups are entries 0 to count - 1, and the one at the count is the full set. Bit i stands
  // for g_cover_links[i], not for set number i: i = 70 is bit 6 of word 1.
  for (int i = 0; i < g_cover_link_count; i++)
    if ((g_cover_groups[g_cover_group_count].w[i >> 6] >> (i & 63)) & 1u) all.insert(g_cover_links[i]);
  // Links that the reduction dropped have lost their flag, so the selected ones are the reduced
  // links.
  std::set<int> selected;
  for (int l : all_links(f.logic.truths))
    if (g_set_flags[l] & SF_SELECTED_LINK) selected.insert(l);
  EXPECT_EQ(all, selected);
}

// ---- The frame ------------------------------------------------------------------------

// The path display in the cover-group mode evaluates the path with the links
// of the group shown.
TEST_F(LogicTools, TheShownGroupsLinksAreTheOnesEvaluated) {
  g_cell_size = 14;
  set_geometry();
  make_palette();
  set_draw_target(g_main_canvas, CANVAS_W);
  const Found f = first_with(find_xwing);
  ASSERT_FALSE(f.logic.truths.empty());
  make_path({f.logic.truths, all_links(f.logic.truths)});
  g_logic_mode = MODE_COVER_GROUPS;
  logic_tools(TOOL_COVER_GROUPS);
  ASSERT_GT(g_cover_group_count, 0);
  // The bound is inclusive: the last round shows the entry that holds all reduced links.
  for (int g = 0; g <= g_cover_group_count; g++) {
    SCOPED_TRACE(g);
    g_cover_group = g;
    // Path 0 counts as already drawn, so the group is the only thing that changes between rounds
    // and must be enough to bring a new evaluation.
    g_last_drawn_path = 0;
    show_path(0, 0);
    EXPECT_EQ(g_paths[0].shown_group, g);
    for (int i = 0; i < g_cover_link_count; i++) {
      const bool in = (g_cover_groups[g].w[i >> 6] >> (i & 63)) & 1u;
      EXPECT_EQ((g_set_flags[g_cover_links[i]] & SF_SELECTED_LINK) != 0, in);
    }
    // Every group covers the truths; the X-Wing's eliminations need only one.
    EXPECT_GT(g_elim_count, 0);
  }
}

// A record whose logic alone was loaded is split and reduced when shown.
TEST_F(LogicTools, ALoadedLogicIsRecomputedWhenShown) {
  g_cell_size = 14;
  set_geometry();
  make_palette();
  set_draw_target(g_main_canvas, CANVAS_W);
  load_finned_wing();
  const int r1 = rset(0, 0), r4 = rset(3, 0), c1 = cset(0, 0), c2 = cset(1, 0);
  make_path({{r1, r4, c1, c2}, {}});
  // Stands for a record loaded with its logic alone. Showing the path has to bring the value back
  // to 0, so that the work is done once.
  g_stored_logic_kind = 1;
  g_last_drawn_path = -1;
  show_path(0, 0);
  EXPECT_EQ(g_stored_logic_kind, 0);
  EXPECT_EQ(bits_of(*path_truths(0)), (std::set<int>{c1, c2}));
  EXPECT_EQ(bits_of(*path_links(0)), (std::set<int>{r1, r4}));
  // The one elimination is r1c6, which needs the columns as truths and shows that the split came
  // before the evaluation.
  EXPECT_EQ(g_elim_count, 1);
}

// ---- Dispatch, cursor and helpers ---------------------------------------------------

TEST_F(LogicTools, TheDispatchersStartTheTools) {
  // Each case fills either the request, which goes through tool_command, or the command, which
  // goes through view_command. A 0 marks the one not used.
  struct Case {
    int request, command;
    const char* log;
  } cases[] = {
      {REQ_BASE_COVER, 0, "Find Base/Cover Sets\n"},     {REQ_REMOVE_LINKS, 0, "Remove Excess Links\n"},
      {REQ_ALL_ELIMS, 0, "Find All Eliminations\n"},     {0, CMD_CONVERT_TRUTHS, "Convert Unused Truths\n"},
      {0, CMD_COVER_GROUPS, "Get Cover Set Groups\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    load_finned_wing();
    make_path({{rset(0, 0), rset(3, 0)}, {cset(0, 0), cset(1, 0)}});
    gui_record().clear();
    if (c.request) {
      g_request = c.request;
      tool_command();
    } else {
      g_command = c.command;
      view_command();
    }
    EXPECT_EQ(gui_record().count_logged(c.log), 1);
  }
  // Nothing on an empty buffer.
  reset_edit_buffer();
  gui_record().clear();
  // The tools run above may have left a redraw pending, so it is cleared to show that an empty
  // buffer asks for none.
  g_redraw = 0;
  logic_tools(TOOL_ALL_ELIMS);
  EXPECT_TRUE(gui_record().logs.empty());
  EXPECT_EQ(g_redraw, 0);
}

TEST_F(LogicTools, MoreThanTwelveTruthsShowTheBusyCursor) {
  // The two counts lie on either side of the limit: at 12 the cursor is not touched, at 13 it is
  // changed and changed again at the end.
  for (int truths : {12, 13}) {
    SCOPED_TRACE(truths);
    load_puzzle(puzzles_of("solution_counts.txt", 1)[0]);
    Logic lg;
    // Cells with more than one open candidate serve as truths. The assertion after the loop makes
    // sure that the puzzle had enough of them.
    for (int s = 162; s < 243 && static_cast<int>(lg.truths.size()) < truths; s++)
      if (set_open_count(s) > 1) lg.truths.push_back(s);
    ASSERT_EQ(static_cast<int>(lg.truths.size()), truths);
    make_path(lg);
    gui_record().clear();
    logic_tools(TOOL_REMOVE_LINKS);
    EXPECT_EQ(gui_record().cursors, truths > BUSY_TRUTHS ? (std::vector<int>{1, 2}) : std::vector<int>{});
  }
}

TEST_F(LogicTools, ListsAndRolesOfTheSets) {
  load_finned_wing();
  const int r1 = rset(0, 0), r4 = rset(3, 0), c1 = cset(0, 0), c2 = cset(1, 0), empty = rset(8, 8);
  make_path({{r1, r4}, {c1, c2}});
  // The next two lines write the bits directly and so create states that listing the sets has to
  // tidy up.
  setbits_set(*g_cur_links, r1);      // both a truth and a link
  setbits_set(*g_cur_truths, empty);  // no open candidate
  int16_t out[NSETS];
  gui_record().clear();
  // The last argument chooses what is listed: 1 the truths, 2 the links, 3 both. Listing also
  // cleans the selection: r1 stays a truth and loses its link bit, and the set without open
  // candidates is dropped.
  ASSERT_EQ(list_selected_sets(out, NSETS, 1), 2);
  EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{r1, r4}));
  EXPECT_EQ(gui_record().count_logged("GBS:clear\n"), 1);
  EXPECT_FALSE(setbits_test(*g_cur_links, r1));
  EXPECT_FALSE(setbits_test(*g_cur_truths, empty));
  EXPECT_EQ(list_selected_sets(out, NSETS, 3), 4);
  EXPECT_EQ(list_selected_sets(out, 3, 2), 2);
  EXPECT_EQ(std::vector<int>(out, out + 2), (std::vector<int>{c1, c2}));

  // Roles come from the path's lists, not from the selection bits, so the empty set, which was
  // never in a list, has none.
  roles_from_lists(0);
  EXPECT_EQ(g_set_roles[r1], ROLE_BASE);
  EXPECT_EQ(g_set_roles[c2], ROLE_LINK_CAND | ROLE_LINK);
  EXPECT_EQ(g_set_roles[empty], 0);
  links_to_bases(0);
  // The former links follow the bases in their old order, and the link list ends up empty.
  EXPECT_EQ(base_list(0), (std::vector<int>{r1, r4, c1, c2}));
  EXPECT_EQ(g_paths[0].link_count, 0);
  EXPECT_EQ(g_set_roles[c2], ROLE_BASE);
}

}  // namespace

namespace {

// What the visualizer's hooks were asked, in order.
std::vector<std::string> g_bar_calls;

TEST_F(LogicTools, TheVisualizersBarFramesEveryReduction) {
  g_bar_calls.clear();
  // The lambdas capture nothing, so the calls are written to a variable at namespace scope.
  g_engine_hooks.progress_bar_on = [](int colour, int segments) {
    g_bar_calls.push_back("on " + std::to_string(colour) + " " + std::to_string(segments));
  };
  g_engine_hooks.progress_bar_off = [] { g_bar_calls.push_back("off"); };
  g_engine_hooks.progress_frame = [](int index) { g_bar_calls.push_back("frame " + std::to_string(index)); };
  g_defs.settings = PREF_VISUALIZER;
  load_finned_wing();
  const int r1 = rset(0, 0), r4 = rset(3, 0), c1 = cset(0, 0), c2 = cset(1, 0);

  // Converting truths: colour 2, a segment per truth.
  make_path({{r1, r4, c1, c2}, {}});
  logic_tools(TOOL_CONVERT_TRUTHS);
  // The bar must be opened before the first frame and closed after the last, with one frame for
  // each of the four truths, counted from 0.
  EXPECT_EQ(g_bar_calls, (std::vector<std::string>{"on 2 4", "frame 0", "frame 1", "frame 2", "frame 3", "off"}));

  // Dropping links: colour 0, a segment per link.
  g_bar_calls.clear();
  // The rows alone cover the columns' candidates, so the box is a link to spare. The bar still
  // counts all three links, as each is tried.
  make_path({{c1, c2}, {r1, r4, bset(0, 0)}});
  logic_tools(TOOL_REMOVE_LINKS);
  EXPECT_EQ(g_bar_calls, (std::vector<std::string>{"on 0 3", "frame 0", "frame 1", "frame 2", "off"}));

  // A stop during the trials still takes the bar away.
  g_bar_calls.clear();
  g_engine_hooks.progress_frame = [](int index) {
    g_bar_calls.push_back("frame " + std::to_string(index));
    // The stop is raised from within the first frame, while the reduction is running. No second
    // frame may follow, the bar must still be closed, and the links must stay as they were.
    g_stop = 1;
  };
  make_path({{c1, c2}, {r1, r4, bset(0, 0)}});
  const SetBits links = *path_links(0);
  logic_tools(TOOL_REMOVE_LINKS);
  EXPECT_EQ(g_bar_calls, (std::vector<std::string>{"on 0 3", "frame 0", "off"}));
  EXPECT_EQ(std::memcmp(path_links(0), &links, sizeof links), 0);

  // Without the visualizer there is no bar.
  g_bar_calls.clear();
  g_defs.settings = 0;
  make_path({{c1, c2}, {r1, r4, bset(0, 0)}});
  logic_tools(TOOL_REMOVE_LINKS);
  EXPECT_TRUE(g_bar_calls.empty());
}

}  // namespace
