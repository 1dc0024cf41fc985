#include "engine/model/backtrack.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/protocol.h"

uint8_t g_bt_grid[81];
uint16_t g_bt_masks[81];
int g_bt_solutions;
int g_bt_depth;
int g_bt_calls;
int g_bt_incomplete;
uint8_t g_bt_grids[BT_MAXSOL + 1][81];
uint8_t g_bt_branch[81];

namespace {

constexpr uint16_t ALL_DIGITS = 0x1ff;

__extension__ typedef unsigned __int128 Cells;  // a set of cells, bit c = cell c

constexpr Cells cell_bit(int c) { return static_cast<Cells>(1) << c; }

inline int first_cell(Cells x) {
  const uint64_t lo = static_cast<uint64_t>(x);
  return lo ? __builtin_ctzll(lo) : 64 + __builtin_ctzll(static_cast<uint64_t>(x >> 64));
}

// Houses: rows 0-8, columns 9-17, boxes 18-26. Every cell has 20 peers.
struct Tables {
  Cells house[27];
  Cells peers[81];
  uint8_t row[81], col[81], box[81];  // house index of the cell's row, column, box
  uint32_t houses[81];                // the cell's three houses as bits
  uint8_t popcount[512];
};

constexpr Tables make_tables() {
  Tables t{};
  for (int c = 0; c < 81; c++) {
    const int r = c / 9, k = c % 9, b = (r / 3) * 3 + k / 3;
    t.row[c] = static_cast<uint8_t>(r);
    t.col[c] = static_cast<uint8_t>(9 + k);
    t.box[c] = static_cast<uint8_t>(18 + b);
    t.house[r] |= cell_bit(c);
    t.house[9 + k] |= cell_bit(c);
    t.house[18 + b] |= cell_bit(c);
    t.houses[c] = (1u << r) | (1u << (9 + k)) | (1u << (18 + b));
  }
  for (int c = 0; c < 81; c++) {
    t.peers[c] = (t.house[t.row[c]] | t.house[t.col[c]] | t.house[t.box[c]]) & ~cell_bit(c);
  }
  for (int m = 0; m < 512; m++) {
    int n = 0;
    for (int d = 0; d < 9; d++) n += (m >> d) & 1;
    t.popcount[m] = static_cast<uint8_t>(n);
  }
  return t;
}

constexpr Tables T = make_tables();

// One level's grid. mask and places describe the same candidates twice: by
// cell (the digits still possible in an empty cell) and by digit (the empty
// cells where the digit is still possible). placed holds the digits placed in
// each house. Each level works on its own copy, so going back costs nothing.
struct State {
  Cells places[9];
  uint16_t mask[81];
  uint16_t placed[27];
  uint8_t grid[81];
  uint8_t filled;
};

// The working copies, indexed by level (level 0 is never used).
State g_bt_stack[BT_MAXLEVEL + 2];

// Settings of the running search.
int s_limit;
int s_trace;
bool s_watch_stop;
bool s_abort;

const EngineState kState{g_bt_stack, s_watch_stop, s_abort, s_limit, s_trace, g_bt_branch,
                          g_bt_calls, g_bt_depth, g_bt_grid, g_bt_grids, g_bt_incomplete,
                          g_bt_masks, g_bt_solutions};

// The singles found and not yet placed by one level's propagation: a cell
// whose mask has one digit left (naked) or the one place left for a digit in
// a house (hidden). A cell is queued at most once.
struct Work {
  Cells queued = 0;
  int head = 0;
  int tail = 0;
  uint8_t queue[81];
  uint8_t digit[81];  // the digit index queued for the cell (valid while queued)
};

// Queues digit index u for cell c; false when another digit is forced there.
inline bool force(Work& w, int c, int u) {
  if (w.queued & cell_bit(c)) return w.digit[c] == u;
  w.queued |= cell_bit(c);
  w.digit[c] = static_cast<uint8_t>(u);
  w.queue[w.tail++] = static_cast<uint8_t>(c);
  return true;
}

// Copies a level's state with wide moves (a plain struct copy of this size
// becomes a string move, which is slow to start).
inline void copy_state(State& to, const State& from) {
  static_assert(sizeof(State) % 16 == 0);
  auto* d = reinterpret_cast<unsigned char*>(&to);
  const auto* f = reinterpret_cast<const unsigned char*>(&from);
#pragma GCC unroll 32
  for (size_t i = 0; i < sizeof(State); i += 16) __builtin_memcpy(d + i, f + i, 16);
}

// Digit u lost a place in house h: a contradiction when no place is left and u
// is not placed in the house, a hidden single when one is left.
inline bool check_house(const State& s, Work& w, int h, int u) {
  const Cells x = T.house[h] & s.places[u];
  if (x == 0) return (s.placed[h] >> u) & 1;
  if ((x & (x - 1)) == 0) return force(w, first_cell(x), u);
  return true;
}

// Places digit index v (0-8) in cell c and clears it from the 20 peers, queuing
// the singles that follow. False on a contradiction: the cell holds another
// digit, a peer is left without a candidate, a digit without a place in a
// house, or two digits forced into one cell.
inline bool place(State& s, Work& w, int c, int v) {
  if (s.grid[c]) return s.grid[c] == v + 1;
  const uint16_t bit = static_cast<uint16_t>(1u << v);
  const uint16_t m = s.mask[c];
  const int hr = T.row[c], hc = T.col[c], hb = T.box[c];
  s.grid[c] = static_cast<uint8_t>(v + 1);
  s.mask[c] = 0;
  s.filled++;
  s.placed[hr] |= bit;
  s.placed[hc] |= bit;
  s.placed[hb] |= bit;
  Cells hit = s.places[v] & T.peers[c];
  s.places[v] &= ~(T.peers[c] | cell_bit(c));
  uint32_t changed = 0;  // houses in which v lost a place
  while (hit) {
    const int p = first_cell(hit);
    hit &= hit - 1;
    const uint16_t pm = static_cast<uint16_t>(s.mask[p] ^ bit);
    s.mask[p] = pm;
    if (pm == 0) return false;
    if ((pm & (pm - 1)) == 0 && !force(w, p, __builtin_ctz(pm))) return false;
    changed |= T.houses[p];
  }
  // The houses shared with c hold v now.
  changed &= ~T.houses[c];
  while (changed) {
    const int h = __builtin_ctz(changed);
    changed &= changed - 1;
    if (!check_house(s, w, h, v)) return false;
  }
  // The cell's other digits lost a place in the cell's houses.
  for (uint16_t o = static_cast<uint16_t>(m & ~bit); o; o &= static_cast<uint16_t>(o - 1)) {
    const int u = __builtin_ctz(o);
    s.places[u] &= ~cell_bit(c);
    if (!check_house(s, w, hr, u) || !check_house(s, w, hc, u) || !check_house(s, w, hb, u))
      return false;
  }
  return true;
}

// Places the queued singles, and those they lead to, until none is left.
// Returns BT_FAIL, BT_SOLVED or BT_OPEN.
int propagate(State& s, Work& w) {
  while (w.head < w.tail) {
    const int c = w.queue[w.head++];
    if (s.grid[c]) continue;
    const int u = w.digit[c];
    if (!(s.mask[c] & (1u << u))) return BT_FAIL;
    if (!place(s, w, c, u)) return BT_FAIL;
  }
  return s.filled == 81 ? BT_SOLVED : BT_OPEN;
}

// Takes the caller's g_bt_grid/g_bt_masks as the top level's state. Masks lose
// the digits already placed in their houses. False for an empty cell without
// candidates or a digit without a place in a house; else the singles of the
// grid are queued. (bt_search has refused a grid with two equal digits in a
// house before it comes here.)
bool load_state(State& s, Work& w) {
  for (int c = 0; c < 81; c++) {
    const int g = g_bt_grid[c];
    s.grid[c] = (g >= 1 && g <= 9) ? static_cast<uint8_t>(g) : 0;
    s.mask[c] = s.grid[c] ? 0 : static_cast<uint16_t>(g_bt_masks[c] & ALL_DIGITS);
  }
  std::memset(s.placed, 0, sizeof s.placed);
  std::memset(s.places, 0, sizeof s.places);
  s.filled = 0;
  for (int c = 0; c < 81; c++) {
    if (!s.grid[c]) continue;
    const uint16_t bit = static_cast<uint16_t>(1u << (s.grid[c] - 1));
    s.placed[T.row[c]] |= bit;
    s.placed[T.col[c]] |= bit;
    s.placed[T.box[c]] |= bit;
    s.filled++;
  }
  for (int c = 0; c < 81; c++) {
    if (s.grid[c]) continue;
    const uint16_t m = static_cast<uint16_t>(
        s.mask[c] & ~(s.placed[T.row[c]] | s.placed[T.col[c]] | s.placed[T.box[c]]));
    s.mask[c] = m;
    if (m == 0) return false;
    for (uint16_t o = m; o; o &= static_cast<uint16_t>(o - 1)) s.places[__builtin_ctz(o)] |= cell_bit(c);
    if ((m & (m - 1)) == 0 && !force(w, c, __builtin_ctz(m))) return false;
  }
  for (int h = 0; h < 27; h++) {
    for (int u = 0; u < 9; u++) {
      if (!check_house(s, w, h, u)) return false;
    }
  }
  return true;
}

// True when the caller's g_bt_grid/g_bt_masks break a rule that needs no
// search to see: a digit twice in a house, an empty cell without a candidate
// its houses allow, a digit that a house neither holds nor has a place for,
// or two empty cells of a house left with the same one candidate. The search
// would find such a grid's 0 solutions only after trying every way to fill
// its other cells, which may take minutes.
bool input_conflict() {
  uint16_t placed[27] = {};
  for (int c = 0; c < 81; c++) {
    const int g = g_bt_grid[c];
    if (g < 1 || g > 9) continue;
    const uint16_t bit = static_cast<uint16_t>(1u << (g - 1));
    for (int h : {T.row[c], T.col[c], T.box[c]}) {
      if (placed[h] & bit) return true;
      placed[h] |= bit;
    }
  }
  uint16_t room[27] = {};     // digits some empty cell of the house may take
  uint16_t single[27] = {};   // digits an empty cell of the house is left with alone
  for (int c = 0; c < 81; c++) {
    const int g = g_bt_grid[c];
    if (g >= 1 && g <= 9) continue;
    const int hr = T.row[c], hc = T.col[c], hb = T.box[c];
    const uint16_t m =
        static_cast<uint16_t>(g_bt_masks[c] & ALL_DIGITS & ~(placed[hr] | placed[hc] | placed[hb]));
    if (m == 0) return true;
    const bool one = (m & (m - 1)) == 0;
    for (int h : {hr, hc, hb}) {
      if (one && (single[h] & m)) return true;
      if (one) single[h] |= m;
      room[h] |= m;
    }
  }
  for (int h = 0; h < 27; h++) {
    if ((placed[h] | room[h]) != ALL_DIGITS) return true;
  }
  return false;
}

// Keeps a solution unless an equal one is stored already.
int store_solution(const State& s) {
  const int n = g_bt_solutions;
  std::memcpy(g_bt_grids[n], s.grid, 81);
  for (int i = n - 1; i >= 0; i--) {
    if (std::memcmp(g_bt_grids[i], g_bt_grids[n], 81) == 0) return BT_SOLVED;
  }
  if (n < BT_MAXSOL) g_bt_solutions = n + 1;
  return BT_SOLVED;
}

int enter_level(int level, int cell, int digit);

// One level: its state is the parent's with digit placed in cell (the caller's
// input at the top, cell < 0). Propagates, then branches.
int run_level(int level, int cell, int digit) {
  State& s = g_bt_stack[level];
  Work w;
  if (cell < 0) {
    if (!load_state(s, w)) return BT_FAIL;
  } else {
    copy_state(s, g_bt_stack[level - 1]);
  }
  if (s_watch_stop && g_stop) {
    g_bt_incomplete = 1;
    s_abort = true;
    return BT_FAIL;
  }
  if (cell >= 0 && !place(s, w, cell, digit)) return BT_FAIL;
  const int status = propagate(s, w);
  if (status == BT_FAIL) return BT_FAIL;
  if (status == BT_SOLVED) return store_solution(s);

  // Branch on the first empty cell with the fewest candidates. After the
  // singles every empty cell has at least two, so the first cell with two wins
  // when there is one. (A cell flagged in g_bt_branch is filled in every deeper
  // level, so no level meets a flagged cell.)
  int branch = -1;
  {
    Cells ones = 0, twos = 0, more = 0;
    for (int u = 0; u < 9; u++) {
      more |= twos & s.places[u];
      twos |= ones & s.places[u];
      ones |= s.places[u];
    }
    const Cells pairs = twos & ~more;
    if (pairs) {
      branch = first_cell(pairs);
    } else {
      int best = 10;
      for (int c = 0; c < 81; c++) {
        if (s.grid[c]) continue;
        const int n = T.popcount[s.mask[c]];
        if (n < best) {
          best = n;
          branch = c;
        }
      }
    }
  }
  if (branch < 0) return BT_FAIL;
  g_bt_branch[branch] = 1;
  int result = BT_FAIL;
  uint16_t m = s.mask[branch];
  while (m) {
    const int v = __builtin_ctz(m);
    m &= static_cast<uint16_t>(m - 1);
    const int r = enter_level(level + 1, branch, v);
    if (s_abort) break;
    if (r == BT_SOLVED && g_bt_solutions >= s_limit) {
      result = BT_SOLVED;
      break;
    }
  }
  g_bt_branch[branch] = 0;
  return result;
}

int enter_level(int level, int cell, int digit) {
  if (level > BT_MAXLEVEL) {
    log_text("BT_MAXLEVEL\n", 3);
    g_bt_incomplete = 1;
    s_abort = true;
    if (s_trace) log_printf(0, "[%d]bt<-- %d\n", level, BT_FAIL >> 28);
    return BT_FAIL;
  }
  g_bt_calls++;
  if (level > g_bt_depth) g_bt_depth = level;
  if (s_trace) log_printf(2, "[%d]bt--> %d\n", level, 0);
  const int result = run_level(level, cell, digit);
  if (s_trace) log_printf(0, "[%d]bt<-- %d\n", level, result >> 28);
  return result;
}

// Reads up to n bytes; fewer only at the end of the file or on an error.
ssize_t read_record(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, buf + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

void reset_bt() {
  g_bt_solutions = 0;
  g_bt_depth = 0;
  g_bt_calls = 0;
  g_bt_incomplete = 0;
  std::memset(g_bt_branch, 0, sizeof g_bt_branch);
}

int bt_search(int level, int limit, int trace) {
  if (level < 1) level = 1;
  s_limit = limit < BT_MAXSOL ? limit : BT_MAXSOL;
  s_trace = trace;
  s_watch_stop = g_stop == 0;
  s_abort = false;
  g_bt_incomplete = 0;
  // A grid that breaks a rule has no solution; no level is entered for it.
  if (input_conflict()) return BT_FAIL;
  const int result = enter_level(level, -1, 0);
  if (level <= BT_MAXLEVEL) {
    const State& s = g_bt_stack[level];
    std::memcpy(g_bt_grid, s.grid, sizeof g_bt_grid);
    std::memcpy(g_bt_masks, s.mask, sizeof g_bt_masks);
  }
  return result;
}

int bt_count(const char* text) {
  reset_bt();
  uint16_t rows[9] = {}, cols[9] = {}, boxes[9] = {};
  uint8_t digits[81] = {};
  for (int c = 0; c < 81 && text[c]; c++) {
    const char ch = text[c];
    if (ch < '1' || ch > '9') continue;
    const int d = ch - '0';
    digits[c] = static_cast<uint8_t>(d);
    const uint16_t bit = static_cast<uint16_t>(1u << (d - 1));
    rows[c / 9] |= bit;
    cols[c % 9] |= bit;
    boxes[(c / 27) * 3 + (c % 9) / 3] |= bit;
  }
  // The clues go in as one-candidate cells, so that two equal clues in a house
  // meet as a contradiction when the singles place them.
  for (int c = 0; c < 81; c++) {
    g_bt_grid[c] = 0;
    if (digits[c]) {
      g_bt_masks[c] = static_cast<uint16_t>(1u << (digits[c] - 1));
    } else {
      g_bt_masks[c] = static_cast<uint16_t>(
          ~(rows[c / 9] | cols[c % 9] | boxes[(c / 27) * 3 + (c % 9) / 3]) & ALL_DIGITS);
    }
  }
  bt_search(1, 2, 0);
  return g_bt_incomplete ? BT_COUNT_UNKNOWN : g_bt_solutions;
}

void bt_batch_test(const char* file_name) {
  g_stop = 0;
  const int fd = open(file_name, O_RDONLY);
  if (fd < 0) {
    log_text("Can't open puzzle\n", 4);
    g_stop = 1;
    return;
  }
  char record[83];
  for (int n = 0;; n++) {
    if (n % 10000 == 0) log_printf(1, "puzzle %d+\n", n);
    // 81 digits and a line end; a last record without its line end still counts.
    const ssize_t got = read_record(fd, record, 82);
    if (got < 81) break;
    record[81] = 0;
    const int count = bt_count(record);
    if (count != 1 && count != BT_COUNT_UNKNOWN) log_text("ret!=1\n", 3);
    if (g_stop) break;
  }
  close(fd);
  g_stop = 1;
}
