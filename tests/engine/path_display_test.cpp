/*
 * Draws logic paths, counters, status texts and the legend into the main canvas and checks the
 * result through global state, single pixels and the recorded GUI calls. The fixture puts the view
 * globals into a known state and clears the canvas to one background colour, so a pixel of another
 * colour means that something was drawn. Logics come from the oracle helpers, and show_path then
 * evaluates them, names them and fills the counters and status texts. Whether it evaluates again
 * depends on the path drawn last, the cover group and the path's flags, which the tests change one
 * at a time. The last test runs a whole frame through the view loop.
 */
#include "engine/view/path_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/maker.h"
#include "engine/logic/step_history.h"
#include "engine/model/aur_sets.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/path_logic.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/cube_render.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "engine/view/view_math.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

constexpr int BACKGROUND = 0xecead8;
constexpr int LEGEND_X = 900;
constexpr int LEGEND_Y = 100;

// Puts the three canvas bytes together with the first one lowest, so the bytes d8, ea, ec read as
// 0xecead8 and can be compared with the colour constants.
int pixel(int x, int y) {
  const uint8_t* p = g_main_canvas + (y * CANVAS_W + x) * 3;
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// Counts exact matches including the arguments, so sync_menus(1) and a call with another argument
// are kept apart.
int count_calls(const std::string& call) {
  int n = 0;
  for (const auto& c : gui_record().calls) n += c == call;
  return n;
}

class PathDisplay : public EngineTest {
 protected:
  // The view code works on globals, so whatever a test may have changed is set back here. The
  // geometry follows from the cell size, and the palette is made after the background is set.
  void SetUp() override {
    EngineTest::SetUp();
    gui_record().clear();
    init_bit_tables();
    init_box_tables();
    g_cell_size = 14;
    set_geometry();
    g_background = BACKGROUND;
    make_palette();
    g_view3d = 0;
    g_view_flags = 5;
    g_tilt_sq = 0.0f;
    g_style_flags = 0;
    g_view_options = 0;
    g_filter_digits = 0;
    g_filter_drawn = 0;
    g_logic_mode = MODE_TRUTHS;
    g_vset_truths = 0;
    g_aur_count = 0;
    g_aur_kind = 0;
    g_solver_window_open = 0;
    g_chain_mode = 0;
    g_batch_mode = 0;
    g_defs.settings = 0;
    g_legend_x = LEGEND_X;
    g_legend_y = LEGEND_Y;
    g_path_text_x = 700;
    g_path_text_y = 800;
    g_cover_group = 0;
    g_cover_group_count = 0;
    // With -1 for both the evaluated group and the last drawn path, the first show_path of a test
    // finds nothing it could reuse and evaluates.
    g_evaluated_group = -1;
    g_last_drawn_path = -1;
    g_perm_shown = 0;
    g_panel_dirty = 0;
    g_stop = 1;
    clear_assume_sets();
    reset_edit_buffer();
    std::memset(g_result_flags, 0, NCANDS);
    rot_matrix(g_view_matrix, 0, 0, 0);
    // The draw target has to be set before anything is drawn, and the canvas cleared with the same
    // colour the pixel tests compare against.
    set_draw_target(g_main_canvas, CANVAS_W);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  }

  // A puzzle of the data files in which a box's digit lies in one row and
  // eliminates in that row; the grid stays loaded.
  static Logic locked_logic() {
    // Takes the first of up to 200 puzzles that has such a logic and at most MAX_CANS candidates.
    // If none fits, the result is empty, so each caller asserts that there are truths before it
    // uses truths[0].
    for (const std::string& p : puzzles_of("solution_counts.txt", 200)) {
      load_puzzle(p);
      if (g_inode > MAX_CANS) continue;
      Logic lg = find_locked();
      if (!lg.truths.empty()) return lg;
    }
    return {};
  }

  // The home directory is set just for loading the fonts and emptied again, so the rest of the
  // test does not depend on it. Tests that count text pixels need this call.
  static void load_fonts() {
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
    loadfont();
    g_home_dir[0] = 0;
  }
};

// ---- show_path -----------------------------------------------------------------------

TEST_F(PathDisplay, ShowPathEvaluatesNamesAndCountsARealLogic) {
  const Logic lg = locked_logic();
  ASSERT_FALSE(lg.truths.empty());
  // The expected eliminations are worked out by the oracle from the logic's permutations, not by
  // the code under test.
  const Result expected = result_of(lg, perms(lg));
  ASSERT_FALSE(expected.external.empty());
  const int truth = lg.truths[0], link = lg.links[0];
  char truths_text[64], links_text[64];
  // The truth is a box set, so 243 comes off first: 243 + 27 + 4 = 274 prints as 5B4. The link is
  // a row set, where 22 prints as 5r3. Capitals mark truths and small letters links.
  std::snprintf(truths_text, sizeof truths_text, "T1 = {%dB%d}", truth % 9 + 1, (truth - 243) / 9 + 1);
  std::snprintf(links_text, sizeof links_text, "  L1 = {%dr%d}", link % 9 + 1, link / 9 + 1);

  // The frame's own evaluation is no operation the user asked for: a stop
  // request left from an Escape typed while the engine was idle does not
  // touch it.
  struct Case {
    uint32_t mode;
    const char* edit_text;
    bool stop_requested;
  } cases[] = {{MODE_TRUTHS, "Truths", false}, {MODE_TRUTHS | MODE_AUTO, "Auto", false}, {MODE_TRUTHS, "Truths", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit_text) + (c.stop_requested ? ", a stop requested" : ""));
    gui_record().clear();
    g_stop_request = c.stop_requested ? 1 : 0;
    g_logic_mode = c.mode;
    // Without this the second case could count as the path already drawn, and the evaluation would
    // be skipped.
    g_last_drawn_path = -1;
    g_just_loaded = 1;
    make_path(lg);
    // Inside the evaluation (its menus synchronised), g_stop 0 is marked as
    // the frame's own, which the GUI's park waits out as a turn.
    int stop_inside = -1, marked_inside = -1;
    // The hook runs in the middle of show_path and notes the two globals at the moment the menus
    // are synchronised. After the call they are back at their idle values, so a check made later
    // could not see them.
    gui_record().on_call = [&](const std::string& call) {
      if (call != "sync_menus(1)") return;
      stop_inside = g_stop;
      marked_inside = g_frame_evaluating;
    };
    show_path(0, 0);
    // The hook refers to local variables of this loop round, so it must be removed before they go
    // out of scope.
    gui_record().on_call = nullptr;
    EXPECT_EQ(stop_inside, 0);
    EXPECT_EQ(marked_inside, 1);
    EXPECT_EQ(g_frame_evaluating, 0);

    const LogicPath& p = g_paths[0];
    EXPECT_NE(p.flags & PF_EVALUATED, 0u);
    EXPECT_STREQ(g_path_names[0], "Locked candidates, pointing");
    EXPECT_EQ(g_elim_count, static_cast<int>(expected.external.size()));
    for (int e : expected.external) EXPECT_NE(g_result_flags[e] & RESULT_ELIM, 0) << e;
    // The counters of the logic view.
    EXPECT_STREQ(g_panel_values[0], "Cell");
    EXPECT_STREQ(g_panel_values[1], c.edit_text);
    EXPECT_EQ(std::string(g_panel_values[3]), std::to_string(g_placed_count));
    EXPECT_EQ(std::string(g_panel_values[4]), std::to_string(g_inode));
    EXPECT_EQ(std::string(g_panel_values[5]), std::to_string(expected.external.size()));
    EXPECT_STREQ(g_panel_values[6], "0");
    EXPECT_STREQ(g_panel_values[7], "--");
    EXPECT_STREQ(g_panel_values[8], "--");
    EXPECT_STREQ(g_panel_values[10], "");
    // Masked, because other bits may be set as well; what matters is that both the status texts
    // and the values are reported as changed.
    EXPECT_EQ(g_panel_dirty & (PANEL_STATUS | PANEL_VALUES), PANEL_STATUS | PANEL_VALUES);
    EXPECT_EQ(count_calls("sync_menus(1)"), 1);
    // The status texts: path, rank with the permutations (one per candidate
    // of the box), truths and the link drawn.
    EXPECT_STREQ(g_status_texts[0], "Path 1/1");
    char rank[64];
    // The first permutation is shown as p1, since the text counts from 1 while g_perm_shown starts
    // at 0.
    std::snprintf(rank, sizeof rank, "rank 0 p1/%d ", static_cast<int>(members(truth).size()));
    EXPECT_STREQ(g_status_texts[1], rank);
    EXPECT_EQ(std::string(g_status_texts[2]), std::string(truths_text) + links_text);
    // The frame showed the loaded puzzle and the engine is idle again.
    EXPECT_EQ(g_just_loaded, 0);
    EXPECT_EQ(g_stop, 1);
    EXPECT_EQ(g_cur_path_mask, g_paths[0].mask);
  }
}

TEST_F(PathDisplay, ShowPathEvaluatesAgainOnlyWhenThePathChanged) {
  const Logic lg = locked_logic();
  ASSERT_FALSE(lg.truths.empty());
  make_path(lg);
  show_path(0, 0);
  g_last_drawn_path = 0;  // the view loop's bookkeeping after the frame

  // Each case starts from an evaluated path drawn last.
  struct Case {
    const char* what;
    // Each change breaks one condition for reusing the last evaluation. The last entry makes the
    // same change as the second one, but is shown with the drawing-only argument and so must not
    // evaluate.
    void (*change)();
    bool evaluates;
  } cases[] = {
      {"nothing changed", [] {}, false},
      {"another path was drawn last", [] { g_last_drawn_path = -1; }, true},
      {"the cover group changed", [] { g_cover_group = 1; }, true},
      {"the view loop's entry", [] { g_evaluated_group = -1; }, true},
      {"the path asks for it", [] { g_paths[0].flags |= 0x1000; }, true},
      {"the path is not evaluated", [] { g_paths[0].flags &= ~PF_EVALUATED; }, true},
      {"only drawing", [] { g_last_drawn_path = -1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gui_record().clear();
    // An evaluation writes the path's name, so this text survives exactly when none took place.
    std::strcpy(g_path_names[0], "stale");
    c.change();
    const bool draw_only = std::string(c.what) == "only drawing";
    show_path(0, draw_only ? 2 : 0);
    EXPECT_EQ(std::string(g_path_names[0]) != "stale", c.evaluates);
    EXPECT_EQ(count_calls("sync_menus(1)"), c.evaluates ? 1 : 0);
    // Drawn in every case: the status texts follow the path.
    EXPECT_STREQ(g_status_texts[0], "Path 1/1");
    // Back to an evaluated path drawn last.
    g_cover_group = 0;
    // The group is set back and the path evaluated once more, so the next case starts from a valid
    // evaluation and its own change is the sole difference.
    show_path(0, 0);
    g_last_drawn_path = 0;
  }
}

TEST_F(PathDisplay, ReevaluationShowsTheLinkingInTheSolverWindow) {
  const Logic lg = locked_logic();
  ASSERT_FALSE(lg.truths.empty());
  // The step index appears in the expected calls: show_linking_step(4) when the linking begins and
  // show_linking_step(-1) when it is over.
  set_step_index(4);
  struct Case {
    uint32_t flags;
    int solver_open;
    // The whole call list is compared, so the order counts too: the linking opens and closes
    // before the solver report, and the menus come last. Bit 0x20000 and PF_MARKED_ONLY both
    // suppress the linking. With the latter and an open solver window the report is still made.
    std::vector<std::string> calls;
  } cases[] = {
      // Re-evaluation with the linking shown: the links are chosen anew.
      {0x1000, 0, {"show_linking_step(4)", "show_linking_step(-1)", "sync_menus(1)"}},
      {0x1000 | 0x20000, 0, {"sync_menus(1)"}},
      {0x1000, 1, {"show_linking_step(4)", "show_linking_step(-1)", "solver_report(2,0)", "sync_menus(1)"}},
      // A stored ordered path seen first with the solver window open.
      {PF_ORDERED | PF_KIND_EXTRA, 1,
       {"show_linking_step(4)", "show_linking_step(-1)", "solver_report(2,0)", "sync_menus(1)"}},
      {PF_ORDERED | PF_KIND_EXTRA, 0, {"sync_menus(1)"}},
      {PF_ORDERED | PF_KIND_EXTRA | PF_MARKED_ONLY, 1, {"solver_report(2,0)", "sync_menus(1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    gui_record().clear();
    g_solver_window_open = c.solver_open;
    LogicPath& p = make_path(lg, c.flags);
    p.ordered[0] = static_cast<int16_t>(lg.truths[0]);
    // One ordered truth matches the one truth of the logic. With another count the path would lose
    // its order, and the ordered cases would test something else.
    p.ordered_count = 1;
    show_path(0, 0);
    EXPECT_EQ(gui_record().calls, c.calls);
    // The request for a new evaluation is used up by serving it; if it stayed, each later frame
    // would evaluate again.
    EXPECT_EQ(p.flags & 0x1000, 0u);
    EXPECT_STREQ(g_path_names[0], "Locked candidates, pointing");
    // With the solver window open the linking saves the shown step, whose
    // result text then names the logic.
    if (c.solver_open && c.calls.size() == 4) {
      EXPECT_EQ(std::string(g_step_statuses[4].result_text),
                "path[" + std::to_string(p.base_count) + "] Locked candidates, pointing. ");
      EXPECT_EQ(same_as_step_logic(2), 1);
      // Emptied so that the next case cannot pass on a text left over from this one.
      g_step_statuses[4].result_text[0] = 0;
    }
  }
}

TEST_F(PathDisplay, SolverSelectionTurnsCandidateEditingIntoTruthEditing) {
  const Logic lg = locked_logic();
  ASSERT_FALSE(lg.truths.empty());
  make_path(lg);
  g_logic_mode = MODE_CANDIDATES;
  g_solver_window_open = 1;
  // The open solver window and the pending selection are set together with candidate editing.
  // Showing the path must switch to truth editing and clear the pending mark, and the logic is
  // still evaluated and named.
  g_step_selection_pending = 1;
  show_path(0, 0);
  EXPECT_EQ(g_logic_mode & MODE_EDIT_MASK, static_cast<uint32_t>(MODE_TRUTHS));
  EXPECT_EQ(g_step_selection_pending, 0);
  EXPECT_STREQ(g_path_names[0], "Locked candidates, pointing");
}

TEST_F(PathDisplay, AnOrderedPathWhoseTruthsChangedLosesItsOrder) {
  const Logic lg = locked_logic();
  ASSERT_FALSE(lg.truths.empty());
  LogicPath& p = make_path(lg, PF_ORDERED);
  p.ordered_count = 2;  // the chain had two truths, the path has one now
  show_path(0, 0);
  EXPECT_EQ(p.flags & PF_ORDERED, 0u);
  // The shown group goes back to 0 along with the order.
  EXPECT_EQ(p.shown_group, 0);
}

TEST_F(PathDisplay, AnEmptyBufferShowsNothing) {
  std::strcpy(g_status_texts[0], "No paths");
  g_path_count = 0;
  // A mark from an earlier frame. With no path there is nothing to draw and the status text stays,
  // but the colour codes are still cleared.
  g_cand_colour_codes[5] = 3;
  show_path(0, 0);
  EXPECT_STREQ(g_status_texts[0], "No paths");
  EXPECT_TRUE(gui_record().calls.empty());
  EXPECT_EQ(g_cand_colour_codes[5], 0);  // the marks of the last frame are gone all the same
}

// ---- Counters ----------------------------------------------------------------------

TEST_F(PathDisplay, PanelLabelsOfEachLayoutWithTheirValuesAndOnlyOnChange) {
  struct Case {
    int layout;
    std::vector<std::string> labels;
  } cases[] = {
      {1, {"Filter Mode", "Editing Mode", "Searchs", "Duplicate", "Reject", "Subpaths", "Paths", "Eliminations",
           "Assignments", "Candidates", ""}},
      {2, {"Filter Mode", "Editing Mode", "Loops", "Grid no.", "Candidates", "Assigned", "Difficulty", "", "", "", ""}},
      {0, {"Filter Mode", "Editing Mode", "Solutions", "Assigned", "Candidates", "Eliminations", "Assignments",
           "AURs found", "Cover Group", "Virtual Cand.", ""}},
  };
  // No layout has the number -1, so the first case counts as a change. The later cases differ from
  // the one before them, as the order is 1, 2, 0.
  g_panel_layout = -1;
  g_search_count = 41;
  g_maker_rounds = 42;
  g_solution_count = 43;
  // The value each layout shows in slot 2.
  const char* const slot2[] = {"43", "41", "42"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    gui_record().clear();
    g_panel_dirty = 0;
    // Filled with junk so that a slot the layout leaves empty has to be cleared actively and
    // cannot pass on its old content.
    for (auto& slot : g_panel_values) std::strcpy(slot, "junk");
    set_panel_labels(c.layout);
    for (int i = 0; i < PANEL_SLOTS; i++) EXPECT_EQ(g_panel_labels[i], c.labels[i]) << i;
    EXPECT_EQ(g_panel_layout, c.layout);
    // The values of the same layout come with the labels, in one message.
    EXPECT_STREQ(g_panel_values[2], slot2[c.layout]);
    EXPECT_EQ(g_panel_dirty, PANEL_LABELS | PANEL_VALUES);
    // One callback with both bits, so the GUI does not get the new labels together with the values
    // of the old layout.
    EXPECT_EQ(gui_record().callbacks,
              (std::vector<std::pair<int, int>>{{CB_COUNTERS_CHANGED, PANEL_LABELS | PANEL_VALUES}}));
    // The same layout again: nothing.
    gui_record().clear();
    g_panel_dirty = 0;
    set_panel_labels(c.layout);
    EXPECT_TRUE(gui_record().callbacks.empty());
    EXPECT_EQ(g_panel_dirty, 0);
  }
}

TEST_F(PathDisplay, PanelValuesOfTheSearchAndMakerLayouts) {
  g_filter_digits = 2;
  g_search_count = 11;
  g_duplicate_count = 12;
  g_reject_count = 13;
  g_subpath_count = 14;
  g_path_count = 15;
  g_elim_count = 16;
  g_assign_count = 17;
  g_inode = 18;
  set_panel_labels(PANEL_LAYOUT_SEARCH);
  // Setting the labels has already written the values, so the slots are spoiled and the record
  // cleared to test set_panel_values alone. It marks the values as changed but sends no callback.
  for (auto& slot : g_panel_values) std::strcpy(slot, "junk");
  gui_record().clear();
  g_panel_dirty = 0;
  set_panel_values();
  const std::vector<std::string> search = {"Hide", "--", "11", "12", "13", "14", "15", "16", "17", "18", ""};
  for (int i = 0; i < PANEL_SLOTS; i++) EXPECT_EQ(g_panel_values[i], search[i]) << i;
  EXPECT_EQ(g_panel_dirty, PANEL_VALUES);
  EXPECT_TRUE(gui_record().callbacks.empty());

  g_filter_digits = 7;  // filters above 3 have no name
  g_maker_rounds = 3;
  g_maker_kept = 2;
  g_maker_open = 190;
  g_nasa = 24;
  // Shown with two decimals, so 3.456 becomes 3.46.
  g_maker_best = 3.456;
  set_panel_labels(PANEL_LAYOUT_MAKER);
  for (auto& slot : g_panel_values) std::strcpy(slot, "junk");
  set_panel_values();
  const std::vector<std::string> maker = {"None", "--", "3", "2", "190", "24", "3.46", "", "", "", ""};
  for (int i = 0; i < PANEL_SLOTS; i++) EXPECT_EQ(g_panel_values[i], maker[i]) << i;
  // The count of 15 was for the panel only, with no paths behind it, so it is taken back.
  g_path_count = 0;
}

TEST_F(PathDisplay, PanelValuesOfTheLogicViewAurAndCoverGroupTexts) {
  reset_edit_buffer();
  g_path_count = 1;
  g_cur_path = 0;
  // This value appears as the 2 in slot 9, the virtual candidate counter.
  g_vset_min_true = 2;
  struct Case {
    int aur_count, aur_kind;
    uint32_t mode;
    // A shown group equal to the number of groups stands for all of them: 3 of 3 reads "All".
    // Smaller numbers count from 0, so 0 reads 1/3 and 2 reads 3/3. Without groups the text is
    // "None".
    int groups, shown_group;
    std::vector<std::string> tail;  // slots 6 to 10
  } cases[] = {
      {0, 0, MODE_TRUTHS, 0, 0, {"0", "--", "--", "2", ""}},
      {3, 1, MODE_TRUTHS | MODE_AUTO, 0, 0, {"0", "3 URs", "--", "2", ""}},
      {1, 2, MODE_CANDIDATES, 0, 0, {"0", "MUG", "--", "2", ""}},
      {1, 3, MODE_TRUTHS, 0, 0, {"0", "pMUG", "--", "2", ""}},
      {1, 0x104, MODE_TRUTHS, 0, 0, {"0", "BUG-Lt-0", "--", "2", ""}},
      {1, 0x105, MODE_TRUTHS, 0, 0, {"0", "BUG-0", "--", "2", ""}},
      // A kind without a text: the next two texts move up a slot.
      {1, 0x107, MODE_TRUTHS, 0, 0, {"0-0", "--", "2", "", ""}},
      // The cover-group mode with three groups.
      {0, 0, MODE_COVER_GROUPS, 3, 3, {"0", "--", "All", "2", ""}},
      {0, 0, MODE_COVER_GROUPS, 3, 0, {"0", "--", "1/3", "2", ""}},
      {0, 0, MODE_COVER_GROUPS, 3, 2, {"0", "--", "3/3", "2", ""}},
      {0, 0, MODE_COVER_GROUPS, 0, 0, {"0", "--", "None", "2", ""}},
  };
  const char* edit_texts[] = {"Truths", "Auto", "Cand.", "Cover"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aur_kind);
    for (auto& slot : g_panel_values) std::strcpy(slot, "junk");
    g_aur_count = c.aur_count;
    g_aur_kind = c.aur_kind;
    g_logic_mode = c.mode;
    g_cover_group_count = c.groups;
    g_paths[0].shown_group = static_cast<int16_t>(c.shown_group);
    g_assign_count = 0;
    set_panel_values();
    for (int i = 6; i < PANEL_SLOTS; i++) EXPECT_EQ(g_panel_values[i], c.tail[i - 6]) << i;
    // MODE_AUTO is tested first because it is set together with MODE_TRUTHS and its text takes
    // precedence.
    const char* edit = (c.mode & MODE_AUTO)         ? edit_texts[1]
                       : (c.mode & MODE_TRUTHS)     ? edit_texts[0]
                       : (c.mode & MODE_CANDIDATES) ? edit_texts[2]
                                                    : edit_texts[3];
    EXPECT_STREQ(g_panel_values[1], edit);
  }
}

// ---- Status texts --------------------------------------------------------------------

TEST_F(PathDisplay, StatusTextsOfAPath) {
  load_opened({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {2, 0, {0, 1}}, {2, 2, {1, 3}}});
  // First numbers of the row, column and cell blocks. N + 20 is the cell in row 3, column 3,
  // because 20 = 2 * 9 + 2, and prints as 3N3.
  const int R = 0, C = 81, N = 162;
  struct Case {
    const char* what;
    Logic lg;
    uint32_t flags;
    int16_t rank;
    int perms;
    std::vector<int16_t> ordered;
    int16_t links[2];
    int n;
    bool compact;
    const char* t0;
    const char* t1;
    // Digits of one line are drawn together, so 1R1 and 2R1 print as {12R1}. The list is grouped
    // by kind, which puts 2r1 before 1n1 although the links came in the other order. An ordered
    // path keeps its chain order instead and joins the sets with dashes. The rank is a question
    // mark without PF_RANKED or when negative, and a large count such as 1234567 is cut to 1234K.
    const char* t2;
  } cases[] = {
      {"plain", {{R + 0, R + 1}, {}}, PF_RANKED, 1, 4, {}, {C + 0, C + 1}, 2, false, "Path 1/1", "rank 1 p1/4 ",
       "T2 = {12R1}  L2 = {12c1}"},
      {"many permutations", {{R + 0}, {}}, PF_RANKED, 0, 1234567, {}, {}, 0, false, "Path 1/1", "rank 0 p1/1234K",
       "T1 = {1R1}  L0 = "},
      {"rank unknown", {{R + 0}, {}}, 0, 2, 3, {}, {}, 0, true, "1/1", "rank ? p1/3 ", "T1 = {1R1}  L0 = "},
      {"rank -1", {{R + 0}, {}}, PF_RANKED, -1, 3, {}, {}, 0, false, "Path 1/1", "rank ? p1/3 ", "T1 = {1R1}  L0 = "},
      {"illegal", {{R + 0}, {}}, PF_RANKED | PF_ILLEGAL, 2, 0, {}, {}, 0, false, "Path 1/1", "rank 2! p1/0 ",
       "T1 = {1R1}  L0 = "},
      {"no truths", {{}, {}}, 0, 0, 0, {}, {N + 0, R + 1}, 2, false, "Path 1/1", "rank ? p1/0 ",
       "T0 =   L2 = {2r1 1n1}"},
      {"ordered", {{R + 0, C + 0, N + 20}, {}}, PF_ORDERED, 0, 0, {R + 0, N + 20, C + 0}, {}, 0, false, "Path 1/1",
       "rank ? p1/0 ", "T3 = 1R1-3N3-1C1   L0 = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogicPath& p = make_path(c.lg, c.flags);
    p.rank = c.rank;
    p.perm_count = c.perms;
    p.ordered_count = static_cast<int16_t>(c.ordered.size());
    for (size_t i = 0; i < c.ordered.size(); i++) p.ordered[i] = c.ordered[i];
    // The compact setting leaves out the word Path and keeps the numbers.
    g_defs.settings = c.compact ? PREF_COMPACT : 0;
    path_status_text(0, c.links, c.n);
    EXPECT_STREQ(g_status_texts[0], c.t0);
    EXPECT_STREQ(g_status_texts[1], c.t1);
    EXPECT_STREQ(g_status_texts[2], c.t2);
  }

  // The second path of three, and the permutation shown.
  g_path_count = 3;
  // A permutation index of 6 is shown as the seventh. The copied path has its flags cleared, so
  // its rank reads as unknown.
  g_perm_shown = 6;
  g_paths[1] = g_paths[0];
  g_paths[1].flags = 0;
  g_paths[1].perm_count = 9;
  path_status_text(1, nullptr, 0);
  EXPECT_STREQ(g_status_texts[0], "Path 2/3");
  EXPECT_STREQ(g_status_texts[1], "rank ? p7/9 ");
}

TEST_F(PathDisplay, LongTruthListsAreCutBeforeTheLinks) {
  // Eighty ordered truths would need 320 characters.
  LogicPath& p = make_path({{0}, {}}, PF_ORDERED);
  p.ordered_count = 80;
  for (int i = 0; i < 80; i++) p.ordered[i] = static_cast<int16_t>(i);
  // Far more links than fit, so the text is full and both cuts can be checked: the truths end at
  // STATUS_TRUTHS_MAX and the links fill the rest up to the last character.
  int16_t links[200];
  for (int i = 0; i < 200; i++) links[i] = static_cast<int16_t>(81 + i);
  path_status_text(0, links, 200);
  const std::string t2 = g_status_texts[2];
  EXPECT_EQ(t2.size(), static_cast<size_t>(STATUS_TEXT_SIZE - 1));
  // The links begin right at the limit for the truths. However long the truth list is, its cut
  // leaves room for the link count.
  EXPECT_EQ(t2.find("  L200 = "), static_cast<size_t>(STATUS_TRUTHS_MAX));
  EXPECT_EQ(t2.compare(0, 18, "T80 = 1R1-2R1-3R1-"), 0);
}

TEST_F(PathDisplay, TheClassLineIsDrawnUnlessTheChainRecorderShowsText) {
  load_fonts();
  std::strcpy(g_class_name, "Locked candidates, pointing");
  make_path({{}, {}});
  // Counts the pixels in the ink of the class line within the area that starts at the text
  // position from SetUp. Two different counts are taken as two different texts.
  auto ink_pixels = [] {
    int n = 0;
    for (int y = 800; y < 820; y++)
      for (int x = 700; x < 900; x++) n += pixel(x, y) == 0x707050;
    return n;
  };
  path_status_text(0, nullptr, 0);
  const int name_ink = ink_pixels();
  EXPECT_GT(name_ink, 0);

  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  g_batch_mode = 1;  // "Running..." instead of the name
  path_status_text(0, nullptr, 0);
  EXPECT_GT(ink_pixels(), 0);
  EXPECT_NE(ink_pixels(), name_ink);
  g_batch_mode = 0;

  clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
  g_chain_mode = 1;
  std::strcpy(g_chain_text, "(1)r1c1");
  path_status_text(0, nullptr, 0);
  EXPECT_EQ(ink_pixels(), 0);
  g_chain_text[0] = 0;
  // The chain mode is still on here but its text is empty, so the name returns. The mode by itself
  // does not hide the line.
  path_status_text(0, nullptr, 0);
  EXPECT_EQ(ink_pixels(), name_ink);
}

TEST_F(PathDisplay, PlaneMeanOfTheBoxDigitSets) {
  load_opened({{0, 0, {2, 5}}, {1, 1, {2, 5}}, {4, 4, {2, 7}}});
  const int B = 243;
  struct Case {
    std::vector<int> truths;
    std::vector<int16_t> links;
    // The mean of the digit indexes of the box sets, plus 0.001. Indexes 2 and 5 give 3.5 + 0.001,
    // and 2, 5 and 7 give 14 / 3 + 0.001. With fewer than two box sets the value is 9.9. The
    // tolerance below is smaller than the added 0.001, so leaving that out would fail.
    float mean;
  } cases[] = {
      {{}, {}, 9.9f},
      {{0}, {81}, 9.9f},                                    // no box-digit set
      {{B + 2}, {}, 9.9f},                                   // one
      {{B + 2}, {static_cast<int16_t>(B + 5)}, 3.501f},      // digit indexes 2 and 5
      {{B + 2}, {static_cast<int16_t>(0x8000 | (B + 5))}, 3.501f},  // flag bits above the set
      {{B + 2, B + 5}, {static_cast<int16_t>(B + 36 + 7)}, 14 / 3.0f + 0.001f},
  };
  for (const Case& c : cases) {
    make_path({c.truths, {}});
    // The truths are taken from the path and only their number is passed, while the links come in
    // as a list.
    path_centroid(0, static_cast<int>(c.truths.size()), c.links.data(), static_cast<int>(c.links.size()));
    EXPECT_NEAR(g_plane_mean, c.mean, 1e-4);
  }
}

// ---- Legend ----------------------------------------------------------------------------

// Colour of the swatch box of legend row k, left of its glyph.
int swatch(int k) { return pixel(LEGEND_X - 2, LEGEND_Y + 22 + 16 * k + 7); }

TEST_F(PathDisplay, LegendEntriesFollowTheLogicShown) {
  load_opened({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {1, 2, {0, 1}}});
  struct Case {
    const char* what;
    void (*setup)();
    std::vector<int> colours;
  } cases[] = {
      {"truths", [] {}, {0x0381ff}},
      {"candidate editing", [] { g_logic_mode = MODE_CANDIDATES; }, {0x666666, 0x0381ff}},
      {"results",
       [] {
         g_result_flags[10] = RESULT_ELIM;
         g_result_flags[20] = RESULT_ELIM | RESULT_INNER_ELIM;
         g_result_flags[30] = RESULT_ASSIGN;
       },
       {0x0381ff, 0xff5703, 0xff0303, 0x03d503}},
      {"options",
       [] {
         // Several options at once, to show that their entries appear together and in a fixed
         // order after the truth entry.
         g_draw_style = 0x8;
         g_aur_count = 1;
         g_logic_mode = MODE_TRUTHS | MODE_APPLY_AURS | MODE_SHOW_FINS;
         g_view_extra_bits = 0x20;
         g_paths[0].class_flags = 0x200;
       },
       {0x0381ff, 0xee9943, 0x575757, 0xdfdf03, 0xc060f3}},
      {"AURs without applying them", [] { g_aur_count = 1; }, {0x0381ff}},
      {"the virtual set in force",
       [] {
         g_vset_truths = 1;
         g_vset_count = 3;
         g_vset_status = 4;
         g_logic_mode = MODE_TRUTHS | MODE_APPLY_VS;
       },
       {0x0381ff, 0x88ccff}},
      {"the virtual set with hidden candidates",
       [] {
         g_vset_truths = 1;
         g_vset_count = 3;
         g_logic_mode = MODE_TRUTHS | MODE_APPLY_VS;
         g_draw_style = STYLE_HIDE_CANDS;
       },
       {0x0381ff}},
      {"the virtual set not applied",
       [] {
         g_vset_truths = 1;
         g_vset_count = 3;
       },
       {0x0381ff}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The canvas and the settings that the cases touch are set back here, since SetUp does not run
    // between the cases.
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    std::memset(g_result_flags, 0, NCANDS);
    g_logic_mode = MODE_TRUTHS;
    g_draw_style = 0;
    g_aur_count = 0;
    g_vset_truths = 0;
    g_vset_count = 0;
    g_vset_status = 0;
    g_view_extra_bits = 0;
    make_path({{0}, {}});
    // Runs after make_path, because one of the cases writes to the class flags of path 0.
    c.setup();
    g_blend_weight = 0.5f;
    draw_legend();
    // The legend draws some samples translucent, so it has to leave the blend weight of the caller
    // as it found it.
    EXPECT_FLOAT_EQ(g_blend_weight, 0.5f);
    const int n = static_cast<int>(c.colours.size());
    for (int k = 0; k < n; k++) EXPECT_EQ(swatch(k), c.colours[k]) << k;
    EXPECT_EQ(swatch(n), BACKGROUND);  // the truth section's header row
    // The truth section: the one row truth.
    const int bar_y = LEGEND_Y + 22 + 16 * n + 22 + 8;
    EXPECT_EQ(pixel(LEGEND_X + 19, bar_y), 0xc04080);
  }
  // PathDisplay's own SetUp does not set this global, so it is put back to 0 by hand.
  g_view_extra_bits = 0;
}

TEST_F(PathDisplay, LegendSectionsListTheKindsOfTruthsAndDrawnLinks) {
  load_opened({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {1, 0, {0, 1}}});
  // Truths: a column, a box and a cell set; links drawn: a row and a box set.
  make_path({{81, 243, 162}, {}});
  // The link section follows the sets drawn in the view, not the path, which has no links here.
  // Row set 0 and set 252 in box 2 are entered as drawn.
  g_view_sets[0] = 0;
  g_view_sets[1] = 243 + 9;
  g_view_set_count = 2;
  draw_legend();
  const int first = LEGEND_Y + 22 + 16 + 22 + 8;  // after the "Candidate" row and the header
  EXPECT_EQ(pixel(LEGEND_X + 19, first), 0x309060);       // Col
  EXPECT_EQ(pixel(LEGEND_X + 19, first + 16), 0xaf8073);  // Box
  EXPECT_EQ(pixel(LEGEND_X + 19, first + 32), 0x4080c0);  // Cell
  // The links: R/C in grey and Box, translucent.
  const int links = first + 48 + 22;
  const int rc = pixel(LEGEND_X + 19, links), box = pixel(LEGEND_X + 19, links + 16);
  EXPECT_NE(rc, BACKGROUND);
  EXPECT_NE(box, BACKGROUND);
  // The samples are blended with the background, so the test asks for two different colours and
  // not for exact values.
  EXPECT_NE(rc, box);
  EXPECT_EQ(pixel(LEGEND_X + 19, links + 32), BACKGROUND);  // no cell link
  g_view_set_count = 0;
}

TEST_F(PathDisplay, LegendWhenAndWhereItIsDrawn) {
  // Looks for a pixel that differs from the background anywhere in the legend's area, so it does
  // not depend on which entry is drawn.
  auto drawn = [] {
    for (int y = LEGEND_Y; y < LEGEND_Y + 200; y++)
      for (int x = LEGEND_X - 10; x < LEGEND_X + 60; x++)
        if (pixel(x, y) != BACKGROUND) return true;
    return false;
  };
  struct Case {
    const char* what;
    // The Truth filter brings up a legend even with an empty buffer, but not in 3D. In the compact
    // layout the legend is left out at cell size 14 and drawn at 11.
    int view3d, paths, filter, compact, cell;
    bool drawn;
  } cases[] = {
      {"a path", 0, 1, 0, 0, 14, true},
      {"3D", 1, 1, 0, 0, 14, false},
      {"3D with the filter", 1, 1, 1, 0, 14, false},
      {"empty buffer", 0, 0, 0, 0, 14, false},
      {"empty buffer, Truth filter", 0, 0, 1, 0, 14, true},
      {"compact layout", 0, 1, 0, 1, 14, false},
      {"compact layout, small cells", 0, 1, 0, 1, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_canvas(g_main_canvas, g_zbuffer, BACKGROUND);
    g_view3d = c.view3d;
    g_filter_drawn = c.filter;
    g_defs.settings = c.compact ? PREF_COMPACT : 0;
    g_cell_size = c.cell;
    reset_edit_buffer();
    if (c.paths) make_path({{0}, {}});
    draw_legend();
    EXPECT_EQ(drawn(), c.drawn);
  }
}

TEST_F(PathDisplay, LegendInFilterModeShowsTheSetKindsOnly) {
  load_fonts();
  g_filter_drawn = 1;
  make_path({{0}, {}});
  g_result_flags[10] = RESULT_ELIM;
  draw_legend();
  // No entries: the first row holds the "Truths" header, then three samples.
  EXPECT_EQ(swatch(0), BACKGROUND);
  int header_ink = 0;
  for (int y = LEGEND_Y + 22; y < LEGEND_Y + 44; y++)
    for (int x = LEGEND_X - 5; x < LEGEND_X + 60; x++) header_ink += pixel(x, y) == 0x707073;
  EXPECT_GT(header_ink, 0);
  // The entry rows are missing in this mode, so the samples start one row higher than usual: 100 +
  // 22 + 22 + 8 = 152.
  const int first = LEGEND_Y + 22 + 22 + 8;
  for (int k = 0; k < 3; k++) EXPECT_NE(pixel(LEGEND_X + 19, first + 16 * k), BACKGROUND) << k;
  EXPECT_EQ(pixel(LEGEND_X + 19, first + 48), BACKGROUND);
  // Each sample has its label in the legend ink.
  for (int k = 0; k < 3; k++) {
    int ink = 0;
    for (int y = first - 8 + 16 * k; y < first + 8 + 16 * k; y++)
      for (int x = LEGEND_X + 43; x < LEGEND_X + 80; x++) ink += pixel(x, y) == 0x000003;
    EXPECT_GT(ink, 0) << k;
  }
}

// ---- Reset -----------------------------------------------------------------------------

TEST_F(PathDisplay, ResetViewStateAfterALoad) {
  make_path({{}, {}});
  push_undo(0, 1);
  // Changes the grid between the two saved states, so there is a step to undo and the depth is
  // above 0 before the reset.
  g_cube[0] ^= CUBE_OPEN;
  push_undo(0, 1);
  ASSERT_GT(g_undo_depth, 0);
  // Both values differ from what the reset must leave, -1 and 0, so the checks below cannot pass
  // by chance.
  g_solution_list_step = 3;
  g_link_choice = 1;
  gui_record().clear();
  reset_view_state();
  EXPECT_EQ(g_undo_depth, 0);
  EXPECT_EQ(g_solution_list_step, -1);
  EXPECT_EQ(g_link_choice, 0);
  EXPECT_EQ(gui_record().cursors, std::vector<int>{0});
  EXPECT_TRUE(gui_record().called("enable_undo(0)"));
  EXPECT_TRUE(gui_record().called("enable_redo(0)"));
}

}  // namespace

namespace {

// ---- The view loop's frame -------------------------------------------------------------

TEST_F(PathDisplay, AFrameShowsThePathTheFilterSetsAndTheLegend) {
  load_opened({{0, 1, {0, 5}}, {0, 4, {0, 6}}, {2, 2, {1, 3}}});
  make_path({{rset(0, 0)}, {}});
  g_defs.settings = PREF_LEGEND;
  g_style_flags = 0x200;
  // The low bits hold the filter and the higher ones the set sizes: 3 with bit 7 for size two
  // gives 131. Digit 1 has two places in row 1, so the path's truth is a set of that size.
  g_filter_digits = 3 | (1 << (5 + 2));  // the Truth filter, sets of two candidates
  g_just_loaded = 0;
  view_loop(VIEW_ONE_FRAME);
  EXPECT_STREQ(g_status_texts[0], "Path 1/1");
  EXPECT_NE(g_paths[0].flags & PF_EVALUATED, 0u);
  EXPECT_EQ(g_filter_drawn, 1);
  // The frame may change the style while it draws, but it has to hand back the value it was given.
  EXPECT_EQ(g_style_flags, 0x200);
  // In filter mode the legend lists the set kinds under "Truths".
  EXPECT_NE(pixel(LEGEND_X + 19, LEGEND_Y + 22 + 22 + 8), BACKGROUND);

  // Without the legend bit no legend.
  g_defs.settings = 0;
  // The second frame draws over a freshly cleared canvas, so the legend of the first one must be
  // gone.
  view_loop(VIEW_ONE_FRAME);
  EXPECT_EQ(pixel(LEGEND_X + 19, LEGEND_Y + 22 + 22 + 8), BACKGROUND);
  // SetUp clears the filter too, but here it is set back at once so that code running after the
  // test does not see it.
  g_filter_digits = 0;
}

}  // namespace
