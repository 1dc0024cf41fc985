#include "engine/model/perm_count.h"

#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"

namespace {

// A set of rows: truth i is bit i, link j is bit truths + j.
struct Rows {
  uint64_t lo, hi;
};

inline Rows operator|(Rows a, Rows b) { return {a.lo | b.lo, a.hi | b.hi}; }
inline Rows operator&(Rows a, Rows b) { return {a.lo & b.lo, a.hi & b.hi}; }
inline bool meets(Rows a, Rows b) { return ((a.lo & b.lo) | (a.hi & b.hi)) != 0; }
inline bool within(Rows a, Rows b) { return ((a.lo & ~b.lo) | (a.hi & ~b.hi)) == 0; }
inline void add_row(Rows& r, int i) {
  if (i < 64)
    r.lo |= uint64_t{1} << i;
  else
    r.hi |= uint64_t{1} << (i - 64);
}
inline bool has_row(Rows r, int i) { return i < 64 ? (r.lo >> i) & 1 : (r.hi >> (i - 64)) & 1; }

// The logic.
int g_truths;                         // rows 0 .. g_truths - 1
int g_links;                          // then the links
int16_t g_link_sets[PERM_COUNT_ROWS];
Rows g_can_rows[MAX_CANS];            // rows each logic can hits
int g_first[PERM_COUNT_ROWS + 1];     // the cans of truth i: g_choice[g_first[i] .. g_first[i + 1])
Rows g_choice[PERM_COUNT_ROWS * 9];
Rows g_live[PERM_COUNT_ROWS + 1];     // rows a truth from i on can still hit
Rows g_must[PERM_COUNT_ROWS];         // strong links no truth after i can hit

// The counts worked out: (truth, rows hit among the live ones) -> completions.
constexpr int MEMO_BITS = 16;
constexpr uint32_t MEMO_SIZE = uint32_t{1} << MEMO_BITS;
constexpr uint32_t MEMO_FULL = MEMO_SIZE / 4 * 3;
struct Memo {
  Rows rows;
  uint64_t count;
  uint32_t stamp;
  int32_t level;
};
Memo g_memo[MEMO_SIZE];
uint32_t g_memo_stamp = 1;
uint32_t g_memo_used;
bool g_gave_up;

// The memo goes with its stamp: a stamp put back over entries that carry it
// would hand out the counts of another logic.
const EngineState kState{g_can_rows, g_choice, g_first, g_gave_up, g_link_sets, g_links, g_live,
                         g_memo, g_memo_stamp, g_memo_used, g_must, g_truths};

uint64_t add_counts(uint64_t a, uint64_t b) { return a + b >= PERMS_MANY ? PERMS_MANY : a + b; }

uint32_t slot_of(int level, Rows r) {
  uint64_t h = r.lo * 0x9e3779b97f4a7c15ull ^ (r.hi + uint64_t(level)) * 0xc2b2ae3d27d4eb4full;
  return uint32_t(h >> (64 - MEMO_BITS));
}

uint64_t count_from(int level, Rows hit);

// Goes on to truth level + 1 once truth `level` is done with `hit`.
inline uint64_t next_level(int level, Rows hit) {
  if (!within(g_must[level], hit)) return 0;
  return count_from(level + 1, hit & g_live[level + 1]);
}

// Completions of truths level, level + 1, ... when the live rows `hit` are hit.
uint64_t count_from(int level, Rows hit) {
  if (level == g_truths) return 1;
  uint32_t slot = slot_of(level, hit);
  for (;;) {
    Memo& m = g_memo[slot];
    if (m.stamp != g_memo_stamp) break;
    if (m.level == level && m.rows.lo == hit.lo && m.rows.hi == hit.hi) return m.count;
    slot = (slot + 1) & (MEMO_SIZE - 1);
  }
  if (g_gave_up) return 0;
  if (g_memo_used >= MEMO_FULL || ((g_memo_used & 1023) == 0 && g_stop)) {
    g_gave_up = true;
    return 0;
  }
  uint64_t total = 0;
  if (has_row(hit, level)) {
    // An earlier truth's candidate lies in this truth too.
    total = next_level(level, hit);
  } else {
    for (int i = g_first[level]; i < g_first[level + 1]; i++) {
      if (meets(g_choice[i], hit)) continue;
      total = add_counts(total, next_level(level, hit | g_choice[i]));
    }
  }
  if (g_gave_up) return 0;
  // The recursion may have filled slots; find a free one again.
  slot = slot_of(level, hit);
  while (g_memo[slot].stamp == g_memo_stamp) slot = (slot + 1) & (MEMO_SIZE - 1);
  g_memo[slot] = Memo{hit, total, g_memo_stamp, level};
  g_memo_used++;
  return total;
}

uint64_t count_start(Rows hit) {
  if (g_gave_up) return PERMS_UNKNOWN;
  uint64_t n = count_from(0, hit & g_live[0]);
  return g_gave_up ? PERMS_UNKNOWN : n;
}

}  // namespace

bool perm_counter_setup(const int16_t* truths, int truth_count, const int16_t* links, int link_count,
                        const CanSet& logic, bool strong_links) {
  if (truth_count <= 0 || link_count < 0 || truth_count + link_count > PERM_COUNT_ROWS) return false;
  g_truths = truth_count;
  g_links = link_count;
  const int limit = g_inode < MAX_CANS ? g_inode : MAX_CANS;
  for (int k = 0; k < limit; k++) g_can_rows[k] = Rows{0, 0};
  for (int i = 0; i < truth_count; i++) {
    const CanSet& cans = g_set_cans[truths[i]];
    for (int k = next_can_bit(cans, 0); k >= 0 && k < limit; k = next_can_bit(cans, k + 1))
      add_row(g_can_rows[k], i);
  }
  Rows strong{0, 0};
  for (int j = 0; j < link_count; j++) {
    const int s = links[j];
    g_link_sets[j] = static_cast<int16_t>(s);
    const CanSet& cans = g_set_cans[s];
    bool inside = !can_empty(cans);
    for (int k = next_can_bit(cans, 0); k >= 0 && k < limit; k = next_can_bit(cans, k + 1)) {
      if (can_has(logic, k))
        add_row(g_can_rows[k], truth_count + j);
      else
        inside = false;
    }
    if (strong_links && inside) add_row(strong, truth_count + j);
  }
  int n = 0;
  for (int i = 0; i < truth_count; i++) {
    g_first[i] = n;
    const CanSet& cans = g_set_cans[truths[i]];
    for (int k = next_can_bit(cans, 0); k >= 0 && k < limit; k = next_can_bit(cans, k + 1))
      g_choice[n++] = g_can_rows[k];
    if (n == g_first[i]) return false;
  }
  g_first[truth_count] = n;
  g_live[truth_count] = Rows{0, 0};
  for (int i = truth_count - 1; i >= 0; i--) {
    Rows live = g_live[i + 1];
    for (int c = g_first[i]; c < g_first[i + 1]; c++) live = live | g_choice[c];
    g_live[i] = live;
    // Strong links that leave the live rows after truth i must be hit by then.
    g_must[i] = Rows{strong.lo & live.lo & ~g_live[i + 1].lo, strong.hi & live.hi & ~g_live[i + 1].hi};
  }
  // A strong link no truth can hit is met only when a count starts with it hit.
  g_must[0] = g_must[0] | Rows{strong.lo & ~g_live[0].lo, strong.hi & ~g_live[0].hi};
  if (++g_memo_stamp == 0) {
    std::memset(g_memo, 0, sizeof g_memo);
    g_memo_stamp = 1;
  }
  g_memo_used = 0;
  g_gave_up = false;
  return true;
}

uint64_t perm_count_all() { return count_start(Rows{0, 0}); }

uint64_t perm_count_with(int can) {
  if (can < 0 || can >= MAX_CANS) return 0;
  return count_start(g_can_rows[can]);
}

uint64_t perm_count_avoiding(int cand) {
  Rows blocked{0, 0};
  if (cand >= 0 && cand < NCANDS) {
    for (int16_t s : g_cand_info[cand].sets)
      for (int j = 0; j < g_links; j++)
        if (g_link_sets[j] == s) add_row(blocked, g_truths + j);
  }
  return count_start(blocked);
}
