/*
 * Exercises the search for cover groups, the subsets of a path's links that together hold every
 * candidate of its truths. A test opens cells or loads a puzzle, builds a path with make_path and
 * runs find_cover_groups, which leaves its result in the global g_cover_ tables. The helpers turn
 * the bit masks there back into set numbers and compare them with covers worked out independently
 * from the cube. Later tests show a group, edit paths from the groups, and check that the
 * classifier's own search leaves those shared tables as they were.
 */
#include "engine/model/cover_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/logic/classifier.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/path_logic.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

// The search reads its mode, filter and stop flag from globals that outlive a test, so each test
// starts by putting them back to plain values. The record is cleared last, which keeps messages of
// the setup out of the counts.
class CoverGroups : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    g_logic_mode = MODE_COVER_GROUPS;
    g_style_flags = 0;
    g_vset_truths = 0;
    g_stop = 0;
    g_defs.settings = 0;
    g_solving = 0;
    g_path_filter = 0;
    clear_assume_sets();
    reset_edit_buffer();
    gui_record().clear();
  }
};

using LinkSet = std::set<int>;  // set numbers of a group's links

// A mask bit stands for a position in g_cover_links, not for a set number: position 70 is bit 6 of
// the second word. The result is therefore valid only until the next search replaces the link
// list. The limit of COVER_WIDE_LINKS keeps the word index inside the mask when the list is
// longer.
LinkSet group_links(int index) {
  LinkSet out;
  const CoverMask& m = g_cover_groups[index];
  for (int i = 0; i < g_cover_link_count && i < COVER_WIDE_LINKS; i++)
    if ((m.w[i >> 6] >> (i & 63)) & 1u) out.insert(g_cover_links[i]);
  return out;
}

// Reads only the entries below g_cover_total, so the all-links entry behind them is left out. The
// order of the groups is lost and equal groups merge, so a check for duplicates has to compare the
// counts separately.
std::set<LinkSet> found_groups() {
  std::set<LinkSet> out;
  for (int g = 0; g < g_cover_total; g++) out.insert(group_links(g));
  return out;
}

// The union of the open candidates of all truths, which is the target every cover must hold. It
// depends on the cube, so the cells have to be loaded first.
std::set<int> truth_cands(const std::vector<int>& truths) {
  std::set<int> out;
  for (int t : truths)
    for (int c : members(t)) out.insert(c);
  return out;
}

// Whether the links hold every candidate of the truths (read off the cube).
bool covers(const LinkSet& links, const std::set<int>& target) {
  std::set<int> held;
  for (int l : links)
    for (int c : members(l)) held.insert(c);
  // std::includes needs both ranges sorted, which std::set provides.
  return std::includes(held.begin(), held.end(), target.begin(), target.end());
}

// Dropping one link at a time is enough: taking away more links can only lower the number of
// candidates held, so if no single link can be spared, no group of them can.
bool minimal_cover(const LinkSet& links, const std::set<int>& target) {
  if (!covers(links, target)) return false;
  for (int l : links) {
    LinkSet less = links;
    less.erase(l);
    if (covers(less, target)) return false;
  }
  return true;
}

// Every minimal cover of at most most links, by plain subset enumeration.
std::set<LinkSet> minimal_covers(const std::vector<int>& links, const std::set<int>& target, int most) {
  std::set<LinkSet> out;
  LinkSet pick;
  // Each call continues behind the last link taken, so a subset is visited once, in list order,
  // and erase restores pick for the next choice. It goes on past a cover that was found, which
  // does no harm because a larger set around a cover fails the minimal test. The work grows
  // steeply with the number of links and with most.
  std::function<void(size_t)> walk = [&](size_t from) {
    if (!pick.empty() && minimal_cover(pick, target)) out.insert(pick);
    if (static_cast<int>(pick.size()) == most) return;
    for (size_t i = from; i < links.size(); i++) {
      pick.insert(links[i]);
      walk(i + 1);
      pick.erase(links[i]);
    }
  };
  walk(0);
  return out;
}

// Digit 1 in rows 1 and 4, columns 1 and 2: the two boxes cover the truths,
// and so do the two columns; a box and a column never do.
const Logic kPairs = {{rset(0, 0), rset(3, 0)}, {bset(0, 0), bset(3, 0), cset(0, 0), cset(1, 0)}};
// Each entry is row, column and digits, counted from 0, so {3, 1, {0}} is 1r4c2. Box 1 with column
// 1 holds 1r1c1, 1r1c2 and 1r4c1 but misses 1r4c2, which is why the mixed pairs fail.
const std::vector<OpenCell> kPairCells = {{0, 0, {0}}, {0, 1, {0}}, {3, 0, {0}}, {3, 1, {0}}};

TEST_F(CoverGroups, TwoBasesCoveredByTwoDisjointPairsOfLinks) {
  load_opened(kPairCells);
  make_path(kPairs);
  // Flags 3 sets bits 0 and 1 together. The final 0 is the number of links allowed beyond the
  // number of truths, so a group may have two links here.
  EXPECT_EQ(find_cover_groups(0, 3, 0, 0), 2);
  EXPECT_EQ(g_cover_total, 2);
  EXPECT_EQ(g_cover_group_count, 2);
  EXPECT_EQ(g_cover_wide, 0);
  EXPECT_EQ(count_cans(g_logic_cans), 4);
  EXPECT_EQ(found_groups(), (std::set<LinkSet>{{bset(0, 0), bset(3, 0)}, {cset(0, 0), cset(1, 0)}}));
  // The all-links entry follows the groups.
  EXPECT_EQ(group_links(2), LinkSet(kPairs.links.begin(), kPairs.links.end()));

  // Showing a group selects its links and only those.
  for (int g = 0; g <= 2; g++) {
    // Index 2 equals g_cover_total and is the all-links entry, so the last round selects all four
    // links again.
    mark_cover_group(g);
    const LinkSet want = group_links(g);
    for (int l : kPairs.links) EXPECT_EQ((g_set_flags[l] & SF_SELECTED_LINK) != 0, want.count(l) > 0) << g << " " << l;
  }

  // With flags bit 0 only the selected links take part; without bit 1 there
  // is no all-links entry past the groups.
  make_path(kPairs);
  // Taking away the flag deselects column 2. The two boxes and column 1 are left, and of the two
  // pairs only the boxes are still complete.
  g_set_flags[cset(1, 0)] = 0;
  g_cover_groups[1] = CoverMask{{7, 0}};
  EXPECT_EQ(find_cover_groups(0, 1, 0, 0), 1);
  EXPECT_EQ(g_cover_link_count, 3);
  EXPECT_EQ(found_groups(), (std::set<LinkSet>{{bset(0, 0), bset(3, 0)}}));
  EXPECT_EQ(g_cover_groups[1].w[0], 7u);
}

TEST_F(CoverGroups, RealLogicsGiveEveryMinimalCoverOfTheSizesAsked) {
  struct Case {
    const char* name;
    Logic (*finder)();
  } cases[] = {{"locked candidates", find_locked},
               {"X-Wing", find_xwing},
               {"naked pair", find_naked_pair},
               {"XY-Wing", find_xy_wing},
               {"short chain", find_short_chain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Logic lg;
    for (const char* file : {"solution_counts.txt", "forum_hardest_1106.txt", "magictour_top1465.txt"}) {
      for (const std::string& p : puzzles_of(file, 1500)) {
        load_puzzle(p);
        if (g_inode > MAX_CANS) continue;
        lg = c.finder();
        if (!lg.truths.empty()) break;
      }
      // The break above leaves only the loop over the puzzles; this one ends the loop over the
      // files. The first puzzle with the wanted logic stays loaded, and its cube is what the path
      // and the reference covers are computed from.
      if (!lg.truths.empty()) break;
    }
    ASSERT_FALSE(lg.truths.empty());
    // The links the finder chose are replaced by all links of its truths, so there are more covers
    // to find than the one the logic came with.
    lg.links = all_links(lg.truths);
    make_path(lg);
    const int n = static_cast<int>(lg.truths.size());
    for (int most : {0, 1}) {
      SCOPED_TRACE(most);
      const int total = find_cover_groups(0, 3, 0, most);
      // A full table might have cut the search short, and the check for completeness below would
      // then prove nothing.
      ASSERT_LT(total, MAX_COVER_GROUPS);
      EXPECT_EQ(g_cover_group_count, total);
      const std::set<int> target = truth_cands(lg.truths);
      std::vector<LinkSet> groups;
      for (int g = 0; g < total; g++) groups.push_back(group_links(g));
      // Each group is a cover within the size, and no group is stored twice.
      for (const LinkSet& g : groups) {
        EXPECT_TRUE(covers(g, target));
        EXPECT_LE(static_cast<int>(g.size()), n + most);
      }
      // A set drops duplicates, so equal sizes mean that every stored group is different.
      EXPECT_EQ(std::set<LinkSet>(groups.begin(), groups.end()).size(), groups.size());
      // Every minimal cover within the size is found.
      const std::set<LinkSet> all(groups.begin(), groups.end());
      const std::set<LinkSet> minimal = minimal_covers(lg.links, target, n + most);
      // With no extra link, a logic of rank 1 has no cover at all: it needs one link more than it
      // has truths. The loop below may then have nothing to check, so only the larger size must
      // give covers.
      if (most == 1) {
        EXPECT_FALSE(minimal.empty());  // every logic here has rank 0 or 1
      }
      // Checked in one direction only. The search may also store covers with a link to spare, so
      // its groups need not all be minimal.
      for (const LinkSet& m : minimal) EXPECT_TRUE(all.count(m) > 0);
    }
  }
}

// The pairs of kPairs behind filler links that hold no truth candidate, so
// that they stand at the end of a long list.
std::vector<int> long_link_list(int length) {
  // Needs the cells of kPairs loaded, since members() reads the cube. The fillers stop at length -
  // 4 to leave room for the four real links: 68 gives 64 fillers, which puts the real links at
  // positions 64 to 67, all in the second mask word. The caller checks the length, as the sets
  // could run out.
  std::vector<int> out;
  const std::set<int> target = truth_cands(kPairs.truths);
  for (int s = 0; s < NCSETS && static_cast<int>(out.size()) < length - 4; s++) {
    if (std::count(kPairs.truths.begin(), kPairs.truths.end(), s) || std::count(kPairs.links.begin(), kPairs.links.end(), s))
      continue;
    bool meets = false;
    for (int c : members(s)) meets = meets || target.count(c) > 0;
    if (!meets) out.push_back(s);
  }
  out.insert(out.end(), kPairs.links.begin(), kPairs.links.end());
  return out;
}

TEST_F(CoverGroups, LongListsUseTheWideSearchUpTo128Links) {
  struct Case {
    int links;
    int wide;
    // 63 links are the most that stay with the narrow search. At 129 the wide search is still the
    // one chosen, but it gives up with a message and no groups.
    int groups;
  } cases[] = {{63, 0, 2}, {64, 1, 2}, {68, 1, 2}, {128, 1, 2}, {129, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.links);
    load_opened(kPairCells);
    const std::vector<int> links = long_link_list(c.links);
    ASSERT_EQ(static_cast<int>(links.size()), c.links);
    make_path({kPairs.truths, links});
    gui_record().clear();
    EXPECT_EQ(find_cover_groups(0, 3, 0, 0), c.groups);
    EXPECT_EQ(g_cover_wide, c.wide);
    if (c.groups) {
      EXPECT_EQ(found_groups(), (std::set<LinkSet>{{bset(0, 0), bset(3, 0)}, {cset(0, 0), cset(1, 0)}}));
    }
    // The message must come once for the list that is too long and not at all for the lengths that
    // fit.
    EXPECT_EQ(gui_record().count_logged("PBC4 > 128\n"), c.links > 128 ? 1 : 0);
  }

  // The narrow search takes at most 64 links.
  load_opened(kPairCells);
  // One link over the limit, handed straight to the narrow search, because find_cover_groups would
  // choose the wide one for this length.
  const std::vector<int> links = long_link_list(65);
  const std::vector<int16_t> list(links.begin(), links.end());
  gui_record().clear();
  EXPECT_EQ(cover_search64(list.data(), 65, 4, 10), COVER_NONE);
  EXPECT_EQ(g_cover_found, 0);
  EXPECT_EQ(gui_record().count_logged("PBC > 64\n"), 1);
}

TEST_F(CoverGroups, AStoppedSearchShowsNoGroups) {
  load_opened(kPairCells);
  make_path(kPairs);
  // A stale count from an earlier search; a stopped search has to set it to 0 and not leave it
  // standing.
  g_cover_group_count = 5;
  g_stop = 1;  // seen at the search's first pop
  EXPECT_EQ(find_cover_groups(0, 3, 0, 2), 0);
  EXPECT_EQ(g_cover_group_count, 0);
  // A stop is not an overflow, so none of the messages about list sizes may appear.
  EXPECT_FALSE(gui_record().logged("PBC"));
  g_stop = 0;
  // The same call works once the flag is cleared, so the stop left nothing behind that blocks a
  // new search.
  EXPECT_EQ(find_cover_groups(0, 3, 0, 2), g_cover_group_count);
  EXPECT_GT(g_cover_group_count, 0);
}

// Digit 1 in rows 1, 4 and 7, columns 1 and 2: the two columns cover the
// truths, the three boxes do too, and within three links a box and both
// columns.
const Logic kThree = {{rset(0, 0), rset(3, 0), rset(6, 0)},
                      {cset(0, 0), cset(1, 0), bset(0, 0), bset(3, 0), bset(6, 0)}};

// Three rows with two candidates each, so either both columns or all three boxes are needed to
// hold the six.
void load_three() {
  load_opened({{0, 0, {0}}, {0, 1, {0}}, {3, 0, {0}}, {3, 1, {0}}, {6, 0, {0}}, {6, 1, {0}}});
}

TEST_F(CoverGroups, EditAllGroupsAddsOnePathPerGroupAndOneWithAllLinks) {
  load_three();
  make_path(kThree);
  // A copy instead of the pointer, so the new paths are compared with the truths as they stood
  // before the edit.
  const SetBits truths = *path_truths(0);
  // Only two covers within three links are minimal, the two columns and the three boxes. The third
  // is both columns with a box to spare.
  ASSERT_EQ(find_cover_groups(0, 3, 0, 0), 3);
  const std::set<int> target = truth_cands(kThree.truths);
  for (int g = 0; g < 3; g++) EXPECT_TRUE(covers(group_links(g), target));

  g_request = REQ_EDIT_ALL_GROUPS;
  apply_cover_group(0, 0);
  // The old path, three groups and the all-links entry make five, and the last one added becomes
  // current. Path p comes from entry p - 1, so path 4 belongs to entry 3.
  ASSERT_EQ(g_path_count, 5);
  EXPECT_EQ(g_cur_path, 4);
  for (int p = 1; p <= 4; p++) {
    SCOPED_TRACE(p);
    EXPECT_EQ(std::memcmp(path_truths(p), &truths, sizeof truths), 0);
    LinkSet links;
    for (int s = 0; s < NSETS; s++)
      if (setbits_test(*path_links(p), s)) links.insert(s);
    EXPECT_EQ(links, group_links(p - 1));
    EXPECT_EQ(g_paths[p].link_count, static_cast<int>(links.size()));
  }
  EXPECT_EQ(group_links(3), LinkSet(kThree.links.begin(), kThree.links.end()));
  EXPECT_EQ(g_logic_mode, static_cast<uint32_t>(MODE_TRUTHS));
  EXPECT_EQ(gui_record().cursors, std::vector<int>{0});
}

// Unlike the request for all groups, this one changes path 0 itself: the number of paths stays at
// 1 and one undo step is added.
TEST_F(CoverGroups, EditThisGroupGivesThePathTheGroupsLinks) {
  load_three();
  make_path(kThree);
  ASSERT_EQ(find_cover_groups(0, 3, 0, 0), 3);
  const int depth = g_undo_depth;
  g_request = REQ_EDIT_GROUP;
  apply_cover_group(0, 1);
  EXPECT_EQ(g_path_count, 1);
  EXPECT_EQ(g_undo_depth, depth + 1);
  const LinkSet want = group_links(1);
  std::vector<int> list(path_link_list(0), path_link_list(0) + g_paths[0].link_count);
  EXPECT_EQ(LinkSet(list.begin(), list.end()), want);
  // The comparison as sets hides repeated links, so the length is checked as well. A path's links
  // are kept as a list, as bits and as selection flags, and all three have to agree after the
  // edit.
  EXPECT_EQ(list.size(), want.size());
  for (int l : kThree.links) {
    EXPECT_EQ(setbits_test(*path_links(0), l), want.count(l) > 0) << l;
    EXPECT_EQ((g_set_flags[l] & SF_SELECTED_LINK) != 0, want.count(l) > 0) << l;
  }
  EXPECT_EQ(g_logic_mode, static_cast<uint32_t>(MODE_TRUTHS));

  // Without a group the selected links are kept ("fill sets"), for both
  // requests alike.
  for (int request : {REQ_EDIT_GROUP, REQ_EDIT_ALL_GROUPS}) {
    make_path(kThree);
    // A total of 0 means there is no group to take. The deselected box 4 must then disappear from
    // the path, while the other four links keep their order, and even the request for all groups
    // adds no path.
    g_cover_total = 0;
    g_set_flags[bset(3, 0)] = 0;
    g_request = request;
    gui_record().clear();
    apply_cover_group(0, 0);
    EXPECT_EQ(g_path_count, 1);
    EXPECT_TRUE(gui_record().logged("Using fill sets\n"));
    list.assign(path_link_list(0), path_link_list(0) + g_paths[0].link_count);
    EXPECT_EQ(list, (std::vector<int>{cset(0, 0), cset(1, 0), bset(0, 0), bset(6, 0)}));
    EXPECT_FALSE(setbits_test(*path_links(0), bset(3, 0)));
  }
}

// ---- The classifier's search --------------------------------------------------------

// A hidden pair of r1c1 and r1c2 and a bivalue cell r4c4 without an exact
// cover by their links (five of which cover them), beside the pairs of digit 9
// in rows 3 and 5, columns 7 and 8.
const Logic kGroupsPath = {{rset(2, 8), rset(4, 8)}, {bset(2, 8), bset(5, 8), cset(6, 8), cset(7, 8)}};

// Puts two logics into one grid that share no candidates: the cells in columns 1 to 4 belong to
// uncoverable(), the four 9s in columns 7 and 8 to kGroupsPath. Each can be searched without
// touching the other.
void load_both() {
  load_opened({{0, 0, {0, 1, 2}},
               {0, 1, {0, 1, 4}},
               {1, 2, {0, 5}},
               {3, 3, {2, 3}},
               {2, 6, {8}},
               {2, 7, {8}},
               {4, 6, {8}},
               {4, 7, {8}}});
}

// All five links are needed: 1r1c2 is held only by box 1, 2r1c1 only by the cell r1c1, 2r1c2 only
// by column 2, and the two digits of r4c4 only by one column each. Fillers up to fill_to hold no
// truth candidate and belong to neither logic, so they lengthen the list without making a smaller
// cover possible. load_both() must have run before.
Logic uncoverable(int fill_to) {
  Logic lg{{rset(0, 0), rset(0, 1), nset(3, 3)}, {nset(0, 0), bset(0, 0), cset(1, 1), cset(3, 2), cset(3, 3)}};
  std::set<int> used(lg.truths.begin(), lg.truths.end());
  used.insert(lg.links.begin(), lg.links.end());
  used.insert(kGroupsPath.truths.begin(), kGroupsPath.truths.end());
  used.insert(kGroupsPath.links.begin(), kGroupsPath.links.end());
  const std::set<int> target = truth_cands(lg.truths);
  for (int s = 0; s < NCSETS && static_cast<int>(lg.links.size()) < fill_to; s++) {
    bool meets = false;
    for (int c : members(s)) meets = meets || target.count(c) > 0;
    if (!meets && !used.count(s)) lg.links.push_back(s);
  }
  return lg;
}

// The rank the classifier gives the logic (as path 1 beside path 0).
int rank_of(const Logic& lg) {
  g_path_count = 2;
  LogicPath& p = g_paths[1];
  std::memset(&p, 0, sizeof p);
  // Path 1 is put together by hand. Its lists go to PROGRESS_LIST_INDEX and its bit sets behind
  // the first pair, links after truths, so it does not overwrite those of path 0.
  p.base_index = p.link_index = PROGRESS_LIST_INDEX;
  p.truth_offset = SETBITS_PAIR_BYTES;
  p.link_offset = SETBITS_PAIR_BYTES + static_cast<int>(sizeof(SetBits));
  std::copy(lg.truths.begin(), lg.truths.end(), path_base_list(1));
  std::copy(lg.links.begin(), lg.links.end(), path_link_list(1));
  p.base_count = static_cast<int16_t>(lg.truths.size());
  p.link_count = static_cast<int16_t>(lg.links.size());
  for (int l : lg.links) g_set_flags[l] |= SF_SELECTED_LINK;
  g_stop = 0;
  // The path is evaluated before it is classified, and the check after it makes sure the logic
  // does eliminate something.
  eval_path(1, SP_ZONES);
  EXPECT_GT(g_elim_count, 0);
  EXPECT_EQ(classify_logic(1, 99, CLASSIFY_SEARCH), 1);
  EXPECT_EQ(g_gstats.no_min_cover, 1);
  return p.rank;
}

TEST_F(CoverGroups, TheClassifiersSearchLeavesTheUsersGroupsAlone) {
  // The two lengths lie on either side of 64 links, so a short and a long list are both tried.
  for (int links : {14, 70}) {
    SCOPED_TRACE(links);
    load_both();
    const Logic lg = uncoverable(links);
    ASSERT_EQ(static_cast<int>(lg.links.size()), links);

    // The rank with an empty table.
    make_path(kGroupsPath);
    const int alone = rank_of(lg);
    // Five links over three truths give rank 5 - 3 = 2.
    EXPECT_EQ(alone, 2);

    // The user's groups of path 0, then the classification.
    make_path(kGroupsPath);
    ASSERT_EQ(find_cover_groups(0, 3, 0, 0), 2);
    // Copies of the tables, since the classifier's search might use the same globals. Three masks
    // are saved: the two groups and the all-links entry behind them.
    const std::vector<int16_t> cover_links(g_cover_links, g_cover_links + g_cover_link_count);
    std::vector<CanSet> cands(g_cover_cands, g_cover_cands + g_cover_link_count);
    const std::vector<CoverMask> table(g_cover_groups, g_cover_groups + 3);
    // The influence is checked both ways: the groups present must not change the rank, and the
    // checks that follow show that the classification did not change the groups.
    EXPECT_EQ(rank_of(lg), alone);

    EXPECT_EQ(std::vector<int16_t>(g_cover_links, g_cover_links + g_cover_link_count), cover_links);
    EXPECT_EQ(g_cover_total, 2);
    EXPECT_EQ(g_cover_group_count, 2);
    EXPECT_EQ(g_cover_wide, 0);
    for (int g = 0; g < 3; g++) {
      EXPECT_EQ(g_cover_groups[g].w[0], table[g].w[0]) << g;
      EXPECT_EQ(g_cover_groups[g].w[1], table[g].w[1]) << g;
    }
    for (size_t i = 0; i < cands.size(); i++)
      EXPECT_EQ(std::memcmp(&g_cover_cands[i], &cands[i], sizeof(CanSet)), 0) << i;
    // Unchanged tables are not enough: showing a group afterwards must still select the right
    // links, two for each group and four for the all-links entry.
    for (int g = 0; g <= 2; g++) {
      mark_cover_group(g);
      const LinkSet want = g == 2 ? LinkSet(kGroupsPath.links.begin(), kGroupsPath.links.end())
                                  : group_links(g);
      EXPECT_EQ(want.size(), g == 2 ? 4u : 2u);
      for (int l : kGroupsPath.links) EXPECT_EQ((g_set_flags[l] & SF_SELECTED_LINK) != 0, want.count(l) > 0);
    }
  }
}

TEST_F(CoverGroups, TheSmallestGroupSize) {
  load_both();
  const Logic lg = uncoverable(14);
  make_path(lg);
  std::vector<int16_t> links(lg.links.begin(), lg.links.end());
  CanSet target{};
  // Joins the candidate bits of the three truths into the target, going only over the g_can_words
  // words in use.
  for (int t : lg.truths)
    for (int w = 0; w < g_can_words; w++) target.w[w] |= g_set_cans[t].w[w];
  CanSet logic_cans{};
  // An arbitrary single bit here, and the 7 below, are marks: both must still be there at the end,
  // which shows that min_group_size leaves the user's search state alone.
  can_add(logic_cans, 3);
  g_logic_cans = logic_cans;
  g_cover_total = 7;

  // Five links cover the three truths: sizes 0 and 1 find nothing, size 2
  // does.
  EXPECT_EQ(min_group_size(0, target, links.data(), 14, 0, 11), 5);
  EXPECT_EQ(min_group_size(0, target, links.data(), 14, 2, 2), 5);
  EXPECT_EQ(min_group_size(0, target, links.data(), 14, 0, 1), 0);
  // No search when the sizes run backwards.
  EXPECT_EQ(min_group_size(0, target, links.data(), 14, 3, 2), 0);
  // A stop ends it.
  g_stop = 1;
  // A stop gives -1, so a caller can tell it from the 0 of a search that ran and found nothing.
  EXPECT_EQ(min_group_size(0, target, links.data(), 14, 0, 11), -1);
  g_stop = 0;
  EXPECT_TRUE(can_equal(g_logic_cans, logic_cans));
  EXPECT_EQ(g_cover_total, 7);
}

}  // namespace
