#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/perms.h"
#include "engine/model/protocol.h"
#include "engine/model/trace_settings.h"
#include "engine/view/engine_main.h"
#include "platform/clock.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

const char* kSolved =
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179";

// The solved grid with the given cells opened to the given digits (0-based).
struct OpenCell {
  int row, col;
  std::vector<int> digits;
};

void make_grid(const std::vector<OpenCell>& cells, const std::vector<int>& vset = {}) {
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kSolved[i] - '0');
  digits_to_cube();
  for (const auto& oc : cells) {
    for (int d = 0; d < 9; d++) g_cube[cand_index(oc.row, oc.col, d)] = CUBE_ELIMINATED;
    for (int d : oc.digits) g_cube[cand_index(oc.row, oc.col, d)] = CUBE_OPEN;
  }
  for (int cand : vset) g_cube[cand] |= CUBE_VSET;
  make_cand_recs();
  make_sets();
  init_cans();
}

using Perm = std::vector<uint32_t>;

Perm words(const CanSet& s) { return Perm(s.w, s.w + g_can_words); }

std::vector<Perm> level() {
  std::vector<Perm> out;
  for (int i = g_perm_level; i != g_perm_head; i = perm_next(i)) out.push_back(words(g_perms[i]));
  return out;
}

// One empty permutation, nothing decided.
void begin_empty() {
  g_perm_wrap = 0;
  reset_expansion(0);
  start_empty_perm(1);
}

// The same, but the new level starts where the ring's head stands.
void begin_at_head() {
  int head = g_perm_head;
  reset_expansion(0);
  g_perm_level = g_perm_prev_level = g_perm_head = head;
  start_empty_perm(1);
}

void fill_level(int start, const std::vector<std::vector<int>>& perms) {
  g_perm_level = g_perm_prev_level = g_perm_head = start;
  for (const auto& p : perms) {
    can_clear(g_perms[g_perm_head]);
    for (int k : p) can_add(g_perms[g_perm_head], k);
    g_perm_head = perm_next(g_perm_head);
  }
}

int can_of(int row, int col, int digit) { return g_can_index[cand_index(row, col, digit)]; }

// Every way of making exactly one can of each set true, over the union of
// the sets' cans: pick one can per set and keep the picks that hit every set
// exactly once.
std::set<Perm> brute_force(const std::vector<int>& sets) {
  std::set<Perm> out;
  std::vector<int> pick(sets.size(), 0);
  std::vector<std::vector<int>> members;
  for (int s : sets) {
    std::vector<int> m;
    for (int k = next_can_bit(g_set_cans[s], 0); k >= 0; k = next_can_bit(g_set_cans[s], k + 1))
      m.push_back(k);
    members.push_back(m);
  }
  for (;;) {
    CanSet t{};
    for (size_t i = 0; i < sets.size(); i++) can_add(t, members[i][pick[i]]);
    bool ok = true;
    for (int s : sets) {
      CanSet in;
      for (int w = 0; w < g_can_words; w++) in.w[w] = t.w[w] & g_set_cans[s].w[w];
      if (count_cans(in) != 1) ok = false;
    }
    if (ok) out.insert(words(t));
    size_t i = 0;
    while (i < sets.size() && ++pick[i] == int(members[i].size())) pick[i++] = 0;
    if (i == sets.size()) break;
  }
  return out;
}

class Perms : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    gui_record().clear();
    g_perm_ring_size = PERM_RING;
    g_logic_mode = 0;
    g_vset_truths = 0;
    g_stop = 0;
    // The time limit is off unless a test asks for it: the clock is not
    // calibrated here, so a slow run (sanitizers) could pass the limit.
    g_trace_flags &= ~8;
  }
  void TearDown() override {
    g_perm_ring_size = PERM_RING;
    g_perm_wrap = 0;
    g_stop = 1;
  }
};

// Rows 1 and 2, columns 1-3 open to digits 1-4: 24 cans, sets of 2 to 6 cans
// that overlap in every way.
const std::vector<OpenCell> kBlock = {
    {0, 0, {0, 1, 2, 3}}, {0, 1, {0, 1, 2, 3}}, {0, 2, {0, 1, 2, 3}},
    {1, 0, {0, 1, 2, 3}}, {1, 1, {0, 1, 2, 3}}, {1, 2, {0, 1, 2, 3}}};

TEST_F(Perms, ExpansionAgreesWithBruteForce) {
  make_grid(kBlock);
  ASSERT_EQ(g_inode, 24);
  std::vector<int> live;
  for (int s = 0; s < NCSETS; s++)
    if (g_set_can_count[s]) live.push_back(s);
  std::mt19937 rng(7);
  // The whole ring from index 0 each time, then a small ring that the levels
  // run round again and again (at most 216 old and 1296 new permutations).
  for (int ring : {PERM_RING, 1600}) {
    g_perm_ring_size = ring;
    g_perm_wrap = 0;
    g_perm_head = 0;
    int wraps = 0;
    for (int trial = 0; trial < 200; trial++) {
      int head = g_perm_head;
      if (ring == PERM_RING)
        begin_empty();
      else
        begin_at_head();
      std::vector<int> sets;
      int n = 1 + int(rng() % 4);
      for (int i = 0; i < n; i++) sets.push_back(live[rng() % live.size()]);
      for (int s : sets) ASSERT_EQ(expand_perms(s), 0) << gui_record().all_logs();
      auto got = level();
      std::set<Perm> unique(got.begin(), got.end());
      EXPECT_EQ(unique.size(), got.size()) << "a permutation came twice";
      EXPECT_EQ(unique, brute_force(sets)) << "ring " << ring << " trial " << trial;
      EXPECT_EQ(g_step_perms, int(got.size()));
      if (g_perm_head < head) wraps++;
    }
    if (ring != PERM_RING) {
      EXPECT_GT(wraps, 2);
    }
  }
}

TEST_F(Perms, LevelGrowthPerSet) {
  make_grid(kBlock);
  const int cell11 = 162, cell12 = 163, row1d1 = 0;  // r1c1, r1c2, row 1 digit 1
  begin_empty();
  ASSERT_EQ(expand_perms(cell11), 0);
  EXPECT_EQ(g_step_perms, 4);  // four undecided members: x4
  ASSERT_EQ(expand_perms(cell12), 0);
  EXPECT_EQ(g_step_perms, 16);
  // Row 1 digit 1 has two decided members (r1c1, r1c2) and one undecided (r1c3):
  // the 6 permutations holding exactly one decided member go on unchanged,
  // the 9 holding none get r1c3 added, the one holding both dies.
  ASSERT_EQ(expand_perms(row1d1), 0);
  EXPECT_EQ(g_step_perms, 6 + 9);
  // The cans of r1c1 are covered once, r1c1 digit 1 twice.
  EXPECT_TRUE(can_has(g_cover_twice, can_of(0, 0, 0)));
  EXPECT_FALSE(can_has(g_cover_twice, can_of(0, 0, 1)));
  EXPECT_TRUE(can_has(g_cover_once, can_of(0, 0, 1)));
  // Every decided can is held by some permutation, none by all.
  EXPECT_EQ(count_step_results(0), 0);
  EXPECT_EQ(g_step_assigns, 0);
  // A set whose members are all decided: a permutation holding one of them
  // goes on, one holding none dies.
  fill_level(g_perm_head, {{can_of(0, 0, 1)}, {}});
  ASSERT_EQ(expand_perms(cell11), 0);
  EXPECT_EQ(g_step_perms, 1);
  EXPECT_EQ(expand_perms(VSET), 0);  // the virtual sets are not expanded
  EXPECT_EQ(g_step_perms, 1);
}

TEST_F(Perms, EmptyOldLevelFails) {
  make_grid(kBlock);
  begin_empty();
  g_perm_head = g_perm_level;  // nothing in the level
  EXPECT_EQ(expand_perms(162), 1);
  ASSERT_EQ(gui_record().logs.size(), 1u);
  EXPECT_EQ(gui_record().logs[0].text, "(zero perms)\n");
  EXPECT_EQ(gui_record().logs[0].kind, 3);
}

TEST_F(Perms, StepLimitTripsAboveApmax) {
  // r1c1 open to all nine digits (cans 0-8), x = r9c9 digit 1 (can 9). The
  // virtual set {r1c1 digit 1, x} with one truth: once both are decided a new
  // permutation must hold one of them. So a permutation holding x yields 9,
  // one without x only the one with r1c1 digit 1: 9a + b.
  make_grid({{0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, {8, 8, {0}}},
            {cand_index(0, 0, 0), cand_index(8, 8, 0)});
  ASSERT_EQ(g_inode, 10);
  ASSERT_EQ(g_vset_count, 2);
  g_vset_truths = 1;
  g_logic_mode = MODE_APPLY_VS;
  const int a = 414252;  // 9a = 3728268
  for (int b : {2, 3}) {
    gui_record().clear();
    g_perm_wrap = 0;
    can_clear(g_expanded_cans);
    can_add(g_expanded_cans, 9);
    g_perm_level = g_perm_head = 0;
    for (int i = 0; i < a + b; i++) {
      g_perms[i].w[0] = i < a ? (1u << 9) : 0;
    }
    g_perm_head = a + b;
    int r = expand_perms(162);
    if (b == 2) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(g_step_perms, APMAX);
      EXPECT_TRUE(gui_record().logs.empty());
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(g_step_perms, APMAX + 1);
      EXPECT_EQ(gui_record().count_logged("APMAX\n"), 1);
    }
  }
}

TEST_F(Perms, RingMustHoldTheOldLevelAndTheNewOne) {
  make_grid(kBlock);
  const int cell11 = 162;  // four undecided members
  struct Case {
    int ring, start, old_count;
    bool fits;
  } cases[] = {
      {16, 0, 3, true},    // 3 + 12 <= 16
      {16, 0, 4, false},   // 4 + 16 > 16
      {16, 10, 2, true},   // the new level wraps to 0
      {16, 12, 3, true},   // 12 new from index 15 on: 15, 0..10
      {16, 12, 4, false},  // the old level ends at the wrap: 12 free
      {16, 14, 3, true},   // the old level itself wrapped: 13 free
      {16, 14, 4, false},
  };
  for (const auto& c : cases) {
    gui_record().clear();
    g_perm_ring_size = c.ring;
    g_perm_wrap = 0;
    can_clear(g_expanded_cans);
    std::vector<std::vector<int>> old;
    for (int i = 0; i < c.old_count; i++) old.push_back({20 + i});  // cans outside r1c1
    fill_level(c.start, old);
    auto before = level();
    int r = expand_perms(cell11);
    SCOPED_TRACE(c.start);
    if (c.fits) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(g_step_perms, 4 * c.old_count);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(gui_record().count_logged("APMAX\n"), 1);
    }
    // Whatever happened, the old level is still there to read.
    std::vector<Perm> after;
    for (int i = g_perm_prev_level, n = 0; n < c.old_count; i = perm_next(i), n++)
      after.push_back(words(g_perms[i]));
    EXPECT_EQ(after, before);
  }
}

TEST_F(Perms, CandidateSetExpansion) {
  make_grid(kBlock);
  const int a = can_of(0, 0, 0), b = can_of(0, 0, 1), c = can_of(1, 1, 2);
  CanSet bits{}, keep;
  for (int w = 0; w < CAN_WORDS; w++) keep.w[w] = ~0u;
  can_add(bits, a);
  can_add(bits, b);
  // Member-major order: every permutation with a, then every one with b.
  begin_empty();
  fill_level(g_perm_head, {{c}, {}});
  ASSERT_EQ(expand_cand_set(bits, keep), 0);
  auto got = level();
  ASSERT_EQ(got.size(), 4u);
  CanSet e{};
  can_add(e, c);
  can_add(e, a);
  EXPECT_EQ(got[0], words(e));
  // keep leaves c out: the two permutations made from one member become
  // equal and the second is dropped; the decided cans lose c too.
  can_del(keep, c);
  can_clear(g_expanded_cans);
  can_add(g_expanded_cans, c);
  fill_level(g_perm_head, {{c}, {}});
  ASSERT_EQ(expand_cand_set(bits, keep), 0);
  EXPECT_EQ(level().size(), 2u);
  EXPECT_FALSE(can_has(g_expanded_cans, c));
  // More than 64 cans after the exclusion are refused.
  for (int w = 0; w < CAN_WORDS; w++) keep.w[w] = ~0u;
  make_grid({{0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             {0, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             {0, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             {1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             {1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             {1, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             {2, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
             {2, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}}});
  ASSERT_EQ(g_inode, 72);
  CanSet wide{};
  for (int k = 0; k < 65; k++) can_add(wide, k);
  begin_empty();
  gui_record().clear();
  EXPECT_EQ(expand_cand_set(wide, keep), 1);
  EXPECT_EQ(g_perm_head, perm_next(g_perm_level));  // nothing written
  can_clear(g_excluded_cans);
  can_add(g_excluded_cans, 0);  // 64 after the exclusion: accepted
  EXPECT_EQ(expand_cand_set(wide, keep), 0);
  EXPECT_EQ(g_step_perms, 64);
  can_clear(g_excluded_cans);
  // A stop request ends it after a batch of stored permutations.
  begin_empty();
  g_stop = 1;
  EXPECT_EQ(expand_cand_set(bits, keep), 0);  // 2 stores: no check yet
  CanSet many{};
  for (int k = 0; k < 40; k++) can_add(many, k);
  begin_empty();
  EXPECT_EQ(expand_cand_set(many, keep), 'Z');
  g_stop = 0;
  // With trace flag 8 a run past the time limit ends with '*', without it never.
  static uint64_t fake_tsc = 0;
  platform::set_tsc_source([] { return fake_tsc; });
  trace_clock_start();
  fake_tsc += uint64_t(g_ticks_per_ms) * (g_trace_limits.retrace_max_ms + 1) + 100;
  g_trace_flags |= 8;
  begin_empty();
  EXPECT_EQ(expand_cand_set(many, keep), '*');
  g_trace_flags &= ~8;
  begin_empty();
  EXPECT_EQ(expand_cand_set(many, keep), 0);
  // Within the limit the time check lets the expansion run to its end.
  trace_clock_start();
  fake_tsc += 1000;
  g_trace_flags |= 8;
  begin_empty();
  EXPECT_EQ(expand_cand_set(many, keep), 0);
  g_trace_flags &= ~8;
  platform::set_tsc_source(nullptr);
}

TEST_F(Perms, TraceSeedsAndSetChoice) {
  make_grid(kBlock);
  can_clear(g_trace_true_cans);
  for (int k : {3, 7, 11}) can_add(g_trace_true_cans, k);
  g_trace_false = 0;
  g_trace_seed_mode = 2;
  EXPECT_EQ(expand_truths(0, 0), '!');  // no truths to take: only the seeding ran
  ASSERT_EQ(level().size(), 1u);
  EXPECT_TRUE(can_has(g_perms[g_perm_level], 3));
  g_trace_seed_mode = 0;
  EXPECT_EQ(expand_truths(0, 0), '!');
  EXPECT_EQ(level().size(), 3u);
  EXPECT_EQ(count_cans(g_expanded_cans), 3);
  g_trace_false = 1;
  can_clear(g_trace_false_cans);
  can_add(g_trace_false_cans, 5);
  EXPECT_EQ(expand_truths(0, 0), '!');
  ASSERT_EQ(level().size(), 1u);
  EXPECT_TRUE(can_empty(g_perms[g_perm_level]));  // taken as false: the seed is empty
  g_trace_false = 0;

  // From r1c1 digit 1 as true the cheapest truth is taken each time; a
  // contradiction ends the run with 0.
  can_clear(g_trace_true_cans);
  can_add(g_trace_true_cans, can_of(0, 0, 0));
  g_trace_seed_mode = 2;
  const int16_t truths[] = {243 + 0, 162 + 1, 0};  // box 1 digit 1, cell r1c2, row 1 digit 1
  std::memcpy(g_trace_truths, truths, sizeof truths);
  int r = expand_truths(3, 0);
  EXPECT_EQ(r, '!');
  ASSERT_EQ(g_expanded_count, 3);
  // Row 1 digit 1 and box 1 digit 1 both price at 1 (the seed holds their
  // decided member); the tie rule 1 takes the last of them.
  EXPECT_EQ(g_expanded_order[0], 0);
  EXPECT_EQ(g_expanded_order[1], 243);
  EXPECT_EQ(g_expanded_order[2], 163);
  EXPECT_EQ(g_set_done[163] & 2, 2);
  EXPECT_EQ(g_set_level_size[163], 3);
  EXPECT_EQ(g_set_last_perm[163], perm_prev(g_perm_head));
  EXPECT_EQ(perm_set_pos(0, 163), 1);  // r1c2 digit 2 is the second can of the cell
  EXPECT_EQ(perm_set_pos(3, 163), -1);  // past the head
  EXPECT_EQ(step_perm_alive(3), 1);
}

TEST_F(Perms, RecheckFindsTheNeededTruths) {
  // Row 1: r1c1 and r1c2 hold digits 1 and 2, r1c3 digits 1 and 3; r2c1
  // holds 5 and 6. Cells r1c1, r1c2 and rows 1 digit 1, row 1 digit 2 take
  // digit 1 from r1c3; cell r2c1 plays no part.
  make_grid({{0, 0, {0, 1}}, {0, 1, {0, 1}}, {0, 2, {0, 2}}, {1, 0, {4, 5}}});
  const int16_t order[] = {162, 163, 0, 1, 171};
  std::memcpy(g_expanded_order, order, sizeof order);
  g_expanded_count = 5;
  g_required_count = 0;
  g_trace_seed_mode = 0;
  g_trace_false = 0;
  EXPECT_EQ(recheck_sets(), 0);
  EXPECT_EQ(g_trace_target, 1);
  ASSERT_EQ(g_required_count, 4);
  EXPECT_EQ(std::vector<int16_t>(g_required_sets, g_required_sets + 4),
            (std::vector<int16_t>{162, 163, 0, 1}));
  EXPECT_EQ(g_set_done[171] & 4, 4);
  std::string text;
  for (const auto& l : gui_record().logs) text += l.text;
  EXPECT_EQ(text, "\nRCHK 0 sets for 1 elim. 00001 OK\n");

  // A stop request ends the re-check.
  gui_record().clear();
  g_required_count = 0;
  g_stop = 1;
  EXPECT_EQ(recheck_sets(), 'X');
  EXPECT_EQ(g_trace_result, 'X');
  EXPECT_TRUE(gui_record().logged(" FAIL\n"));
}

TEST_F(Perms, Texts) {
  make_grid(kBlock);
  struct Case {
    int index, flags;
    const char* text;
  } cases[] = {
      {0, 0, "p111"},   {0, 4, "111"},     {0, 2, "a111"},       {728, 0, "p999"},
      {729, 0, "pxxx"}, {-1, 0, "pxxx"},   {1, 1, "p112"},  // can 1 is r1c1 digit 2
      {23, 5, "234"},   {24, 1, "pxxx"},   {5000, 1, "pxxx"},
  };
  for (const auto& c : cases) EXPECT_STREQ(can_text(c.index, c.flags), c.text) << c.index;

  CanSet bits{};
  for (int k : {0, 5, 23}) can_add(bits, k);
  char out[32] = "T:";
  add_can_list(out, sizeof out, 'p', 2, bits);
  EXPECT_STREQ(out, "T:p111 p122 ");
  char small[12] = "";
  add_can_list(small, sizeof small, 'a', 3, bits);
  EXPECT_STREQ(small, "a111 a122 ");  // the third item does not fit
}

long resident_bytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident * 4096;
}

using PermRing = EngineTest;

TEST_F(PermRing, CostsNoMemoryUntilUsed) {
  // Run in a freshly started process, so that no earlier test has touched the ring.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        long before = resident_bytes();
        // A small expansion touches only the first entries.
        init_bit_tables();
        make_grid(kBlock);
        begin_empty();
        expand_perms(162);
        expand_perms(163);
        long used = resident_bytes();
        // Touching the whole ring makes it resident: the measure can tell.
        std::memset(g_perms, 1, sizeof g_perms);
        long full = resident_bytes();
        std::fprintf(stderr, "%ld %ld %ld\n", before, used, full);
        // Measured against the process's own start (sanitizer builds start
        // far larger): the expansion adds little, the whole ring a lot.
        bool ok = before > 0 && used - before < (32l << 20) && full - used > (150l << 20);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Prepares the whole ring in this process; true when every entry kept its
// value and, where the system maps ahead, the ring came into memory.
bool prepare_and_check() {
  const int marked[] = {0, 1, PERM_RING / 3, PERM_RING / 2 + 7, PERM_RING - 1};
  for (int i : marked)
    for (int w = 0; w < CAN_WORDS; w++) g_perms[i].w[w] = uint32_t(i * 31 + w + 1);
  const long before = resident_bytes();
  int pieces = 1;
  while (prepare_perm_ring() && pieces < 1000) pieces++;
  const long after = resident_bytes();
  bool ok = pieces < 1000 && !prepare_perm_ring();
  for (int i : marked)
    for (int w = 0; w < CAN_WORDS; w++) ok = ok && g_perms[i].w[w] == uint32_t(i * 31 + w + 1);
  for (int w = 0; w < CAN_WORDS; w++) ok = ok && g_perms[PERM_RING / 4].w[w] == 0;
  // One piece: the system cannot map ahead, and nothing changed.
  if (pieces > 1) ok = ok && after - before > (150l << 20);
  std::fprintf(stderr, "%d pieces, %ld -> %ld\n", pieces, before, after);
  return ok;
}

// Preparing the ring maps it (where the system can) without changing an
// entry, a piece at a time, and ends.
TEST_F(PermRing, PreparingMapsTheRingAndKeepsItsEntries) {
  // A fresh process, whose ring no earlier test prepared or touched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(prepare_and_check() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
