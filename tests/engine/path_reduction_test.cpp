// Automatic path evaluation on real puzzles, compared with values recorded
// from the engine before its link reduction was made fast: which links a
// reduction keeps and in which order, the result, and what the evaluation
// leaves behind for the permutation display (the ring and g_perm_count).
// Each trial of the reduction depends on the decisions before it, so a trial
// that answers differently shows up here as a different list of kept links.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/path_logic.h"
#include "engine/model/perms.h"
#include "engine/model/results.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

using namespace oracle;

namespace {

class PathReduction : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    init_box_tables();
    g_logic_mode = 0;
    g_style_flags = 0;
    g_vset_truths = 0;
    g_aur_count = 0;
    g_stop = 0;
    g_defs.settings = 0;
    clear_assume_sets();
    reset_edit_buffer();
    gui_record().clear();
  }
  // The next test finds no result, links or roles of these evaluations.
  void TearDown() override {
    g_stop = 1;
    g_link_trial_shortcut = 1;
    g_logic_mode = 0;
    g_elim_count = 0;
    g_assign_count = 0;
    std::memset(g_elim_list, 0, sizeof g_elim_list);
    std::memset(g_assign_list, 0, sizeof g_assign_list);
    std::memset(g_set_flags, 0, sizeof g_set_flags);
    std::memset(g_set_roles, 0, sizeof g_set_roles);
    reset_edit_buffer();
  }
};

int open_digits(int r, int c) {
  int n = 0;
  for (int d = 0; d < 9; d++) n += (g_cube[cand(r, c, d)] & CUBE_OPEN) != 0;
  return n;
}

// The truths of the logics the path-logic benchmark makes: 1-99 the cells of
// the first `kind` unsolved cells taken box by box; 0 the row sets of the
// first digit open in at least four rows (at most six); 100 + k the first k
// sets with exactly two candidates.
std::vector<int> truths_of(int kind) {
  std::vector<int> out;
  if (kind > 100) {
    for (int s = 0; s < NCSETS && static_cast<int>(out.size()) < kind - 100; s++)
      if (g_set_info[s].open_count == 2) out.push_back(s);
    return out;
  }
  if (kind > 0) {
    for (int b = 0; b < 9 && static_cast<int>(out.size()) < kind; b++)
      for (int k = 0; k < 9 && static_cast<int>(out.size()) < kind; k++) {
        int r = b / 3 * 3 + k / 3, c = b % 3 * 3 + k % 3;
        if (open_digits(r, c) >= 2) out.push_back(nset(r, c));
      }
    return out;
  }
  for (int d = 0; d < 9; d++) {
    out.clear();
    for (int r = 0; r < 9 && out.size() < 6; r++)
      if (g_set_info[rset(r, d)].open_count >= 2) out.push_back(rset(r, d));
    if (out.size() >= 4) return out;
  }
  return out;
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

// Everything an evaluation leaves for its readers, except the pass stamps
// (which count evaluations).
struct Outcome {
  int rank = 0;
  std::vector<int> kept;
  int elims = 0, assigns = 0;
  int perm_count = 0, ring_head = 0;
  uint64_t ring = 0;   // checksum of the ring's current level
  uint64_t whole = 0;  // checksum of all of it
  std::string logs;
};

Outcome evaluate(const std::string& puzzle, int kind, uint32_t flags = 0) {
  load_puzzle(puzzle);
  LogicPath& p = make_path({truths_of(kind), {}}, flags);
  g_stop = 0;
  g_perm_count = -1;  // so that an evaluation that sets no count shows it
  gui_record().clear();
  Outcome o;
  o.rank = path_logic(0, 0);
  o.kept.assign(path_link_list(0), path_link_list(0) + p.link_count);
  o.elims = g_elim_count;
  o.assigns = g_assign_count;
  o.perm_count = g_perm_count;
  o.ring_head = g_perm_head;
  uint64_t ring = 1469598103934665603ull;
  for (int i = g_perm_level; i != g_perm_head; i = perm_next(i))
    for (int w = 0; w < g_can_words; w++) ring = mix(ring, g_perms[i].w[w]);
  o.ring = ring;
  for (const auto& l : gui_record().logs) o.logs += l.text + "(" + std::to_string(l.kind) + ")";
  uint64_t h = mix(ring, static_cast<uint32_t>(o.rank));
  h = mix(h, p.flags);
  h = mix(h, static_cast<uint32_t>(p.perm_count));
  for (int s : o.kept) h = mix(h, static_cast<uint32_t>(s));
  h = mix(h, static_cast<uint32_t>(p.solve_counts[1]));
  for (int i = 0; i < std::min(g_elim_count, 300); i++) h = mix(h, static_cast<uint32_t>(g_elim_list[i]));
  for (int i = 0; i < std::min(g_assign_count, 81); i++) h = mix(h, static_cast<uint32_t>(g_assign_list[i]));
  for (int c = 0; c < NCANDS; c++) h = mix(h, g_result_flags[c]);
  for (int s = 0; s < NSETS; s++) h = mix(h, (uint64_t{g_set_roles[s]} << 16) | g_set_flags[s]);
  h = mix(h, static_cast<uint32_t>(o.perm_count));
  h = mix(h, static_cast<uint32_t>(o.ring_head));
  for (char ch : o.logs) h = mix(h, static_cast<unsigned char>(ch));
  o.whole = h;
  return o;
}

std::string puzzle_of(const char* file, int index) {
  std::vector<std::string> all = puzzles_of(file, static_cast<size_t>(index) + 1);
  return static_cast<int>(all.size()) > index ? all[static_cast<size_t>(index)] : std::string();
}

TEST_F(PathReduction, RealLogicsKeepTheLinksTheyKeptBefore) {
  struct Case {
    const char* file;
    int puzzle, kind;
    int rank;
    std::vector<int> kept;
    int elims, assigns, perm_count, ring_head;
    uint64_t ring;
  };
  const Case cases[] = {
      // Cells of one box, then of the next.
      {"magictour_top1465.txt", 7, 12, 6,
       {93, 246, 95, 248, 16, 250, 17, 251, 91, 244, 18, 99, 259, 260, 254, 257, 118, 253},
       38, 1, 192, 1, 9703691302017431222ull},
      {"magictour_top1465.txt", 6, 12, -4, {245, 247, 248, 105, 250, 107, 244, 16}, 17, 0, 32768, 32768,
       16801905319352343427ull},
      {"magictour_top1465.txt", 1, 12, -6, {255, 256, 260, 257, 119, 254}, 11, 0, 110592, 1,
       17189245460166400014ull},
      // A trial that loses an elimination without a contradiction.
      {"magictour_top1465.txt", 371, 12, -6, {254, 257, 258, 260, 126, 255}, 3, 0, 46080, 1025,
       229560247945107188ull},
      {"magictour_top1465.txt", 408, 9, 2, {243, 245, 246, 96, 249, 9, 11, 12, 25, 88, 253}, 13, 1, 320, 1,
       9313795550246129396ull},
      {"magictour_top1465.txt", 603, 9, 1, {0, 243, 244, 3, 246, 5, 248, 251, 103, 259}, 3, 0, 44, 79,
       7077518300911848439ull},
      {"magictour_top1465.txt", 224, 6, -2, {244, 10, 13, 247}, 6, 0, 180, 11, 4805445909708341406ull},
      {"magictour_top1465.txt", 24, 4, 2, {3, 246, 4, 247, 7, 250}, 13, 0, 6, 6, 9912791337048933421ull},
      // Fish: the row sets of one digit.
      {"magictour_top1465.txt", 7, 0, -3, {261, 99, 182}, 11, 1, 640, 640, 7665218123303040995ull},
      {"magictour_top1465.txt", 56, 0, -3, {99, 279}, 2, 0, 180, 181, 11021589220383508808ull},
      {"forum_hardest_1106.txt", 8, 0, -1, {108, 135, 81, 90, 306}, 1, 0, 20, 18, 14606718143527475299ull},
      // Twelve sets of two candidates: chains and loops of strong links.
      {"magictour_top1465.txt", 0, 112, -3, {223, 317, 224, 319, 125, 220, 314, 249, 103}, 27, 1, 256, 256,
       16299828124329206659ull},
      {"magictour_top1465.txt", 97, 112, -4, {268, 41, 129, 203, 212, 130, 232, 242}, 28, 0, 1024, 3,
       3696559941991565600ull},
      {"forum_hardest_1106.txt", 5, 112, -9, {263}, 2, 0, 128, 128, 15843508643857272195ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.puzzle) + " kind " + std::to_string(c.kind));
    std::string puzzle = puzzle_of(c.file, c.puzzle);
    ASSERT_FALSE(puzzle.empty());
    Outcome o = evaluate(puzzle, c.kind);
    EXPECT_EQ(o.rank, c.rank);
    EXPECT_EQ(o.kept, c.kept);
    EXPECT_EQ(o.elims, c.elims);
    EXPECT_EQ(o.assigns, c.assigns);
    EXPECT_EQ(o.perm_count, c.perm_count);
    EXPECT_EQ(o.ring_head, c.ring_head);
    EXPECT_EQ(o.ring, c.ring);
    EXPECT_EQ(o.logs, "");
  }
}

// The trials of a reduction answered by counting decide as the solved ones,
// and leave the same ring and count behind, also with strong links and with
// ordered truths (whose trials refuse a link that leaves a truth candidate
// uncovered).
TEST_F(PathReduction, CountedTrialsDecideAsSolvedTrials) {
  std::vector<std::string> puzzles = puzzles_of("forum_hardest_1106.txt", 12);
  ASSERT_EQ(puzzles.size(), 12u);
  int compared = 0, with_result = 0;
  for (uint32_t mode : {0u, static_cast<uint32_t>(MODE_STRONG_LINKS)})
    for (uint32_t flags : {0u, static_cast<uint32_t>(PF_ORDERED)})
      for (size_t i = 0; i < puzzles.size(); i++)
        for (int kind : {6, 9, 0, 112}) {
          SCOPED_TRACE("mode " + std::to_string(mode) + " flags " + std::to_string(flags) + " puzzle " +
                       std::to_string(i) + " kind " + std::to_string(kind));
          Outcome got[2];
          for (int shortcut : {1, 0}) {
            g_link_trial_shortcut = shortcut;
            g_logic_mode = mode;
            got[shortcut] = evaluate(puzzles[i], kind, flags);
          }
          g_link_trial_shortcut = 1;
          g_logic_mode = 0;
          EXPECT_EQ(got[1].kept, got[0].kept);
          EXPECT_EQ(got[1].whole, got[0].whole);
          compared++;
          if (got[0].rank != PATH_FAILED) with_result++;
        }
  EXPECT_EQ(compared, 2 * 2 * 12 * 4);
  EXPECT_GT(with_result, 20);
}

// Every logic kind on the first puzzles of a hard set, folded into one
// checksum of everything each evaluation leaves behind.
TEST_F(PathReduction, EvaluationsOfAHardSetAreUnchanged) {
  std::vector<std::string> puzzles = puzzles_of("forum_hardest_1106.txt", 40);
  ASSERT_EQ(puzzles.size(), 40u);
  uint64_t h = 0;
  int results = 0;
  for (const std::string& p : puzzles)
    for (int kind : {2, 4, 6, 9, 12, 0, 112}) {
      Outcome o = evaluate(p, kind);
      h = mix(h, o.whole);
      if (o.rank != PATH_FAILED) results++;
    }
  EXPECT_EQ(results, 30);
  EXPECT_EQ(h, 15230334302726820256ull);
}

// A logic whose first solve meets the limit the caller asks for (89999) is
// only marked; one whose reduction meets the ring's limit (4194302) fails.
// Both end as they always did: the ring holds the arrangements enumerated up
// to the limit and the log says why.
TEST_F(PathReduction, LogicsThatMeetTheLimits) {
  {
    SCOPED_TRACE("empty grid, 12 cells: the first solve meets 89999");
    Outcome o = evaluate(std::string(81, '.'), 12);
    EXPECT_EQ(o.rank, 0);
    EXPECT_TRUE(g_paths[0].flags & PF_MARKED_ONLY);
    EXPECT_EQ(o.ring_head, 90000);
    EXPECT_EQ(o.perm_count, -1);  // untouched
    EXPECT_EQ(o.kept.size(), 72u);
    EXPECT_EQ(o.ring, 2628070905799462259ull);
    EXPECT_EQ(o.logs, "very big\n(1)");
  }
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the reduction that meets 4194302 enumerates four million arrangements: "
                  "not under a sanitizer";
#else
  SCOPED_TRACE("magictour_top1465 #238, 12 cells: a trial meets 4194302");
  std::string puzzle = puzzle_of("magictour_top1465.txt", 238);
  ASSERT_FALSE(puzzle.empty());
  Outcome o = evaluate(puzzle, 12);
  EXPECT_EQ(o.rank, PATH_FAILED);
  EXPECT_EQ(o.ring_head, 4194303);
  EXPECT_EQ(o.perm_count, 3591000);  // the last trial that came to its end
  EXPECT_EQ(o.elims, 0);
  EXPECT_EQ(o.assigns, 0);
  EXPECT_EQ(o.kept.size(), 67u);
  EXPECT_EQ(o.ring, 12950914754002089272ull);
  EXPECT_EQ(o.logs, "DLX too big\n(4)");
#endif
}

}  // namespace
