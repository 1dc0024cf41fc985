#include "engine/model/dlx.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

int g_dlx_rows;
int g_dlx_cols;
int g_dlx_depth_limit;

namespace {

// The arrays the search works on.
struct Mat {
  uint64_t* bits;
  int32_t* count;
  int32_t* rmult;
  int32_t* up;
  int32_t* down;
  const int32_t* rstart;
  const int32_t* rlen;
  const int32_t* rword;
  const int32_t* row_cols;
  const int32_t* pos_row;
  int32_t* cmult;
  uint8_t* gone;
  const int32_t* cstart;
  const int32_t* clen;
  const DlxItem* items;
  int32_t root;  // the place of the row list's root
};

Mat mat_of(DlxContext* ctx) {
  return {ctx->row_bits, ctx->r_count, ctx->r_mult,  ctx->r_up,     ctx->r_down, ctx->r_start,
          ctx->r_len,    ctx->r_word,  ctx->row_cols, ctx->pos_row, ctx->c_mult, ctx->c_gone,
          ctx->c_start,  ctx->c_len,   ctx->col_items, ctx->row_cap};
}

// The unsatisfied row with the fewest selectable entries met while covering.
struct Tracked {
  int count;
  int32_t row;  // -1 none
};

inline void clear_bit(const Mat& m, int32_t bit) { m.bits[bit >> 6] &= ~(uint64_t{1} << (bit & 63)); }
inline void set_bit(const Mat& m, int32_t bit) { m.bits[bit >> 6] |= uint64_t{1} << (bit & 63); }

// The first selectable entry of row r at or after entry p (places in row
// order), or the row's end.
inline int32_t next_choice(const Mat& m, int32_t r, int32_t p) {
  const int32_t start = m.rstart[r], end = start + m.rlen[r];
  if (p >= end) return end;
  int32_t i = p - start;
  const uint64_t* w = m.bits + m.rword[r];
  uint64_t word = w[i >> 6] & (~uint64_t{0} << (i & 63));
  int32_t base = i & ~63;
  while (word == 0) {
    base += 64;
    if (start + base >= end) return end;
    word = w[base >> 6];
  }
  return start + base + __builtin_ctzll(word);
}

// The last selectable entry of row r at or before entry p, or -1.
inline int32_t prev_choice(const Mat& m, int32_t r, int32_t p) {
  const int32_t start = m.rstart[r];
  if (p < start) return -1;
  int32_t i = p - start;
  const uint64_t* w = m.bits + m.rword[r];
  uint64_t word = w[i >> 6] & (~uint64_t{0} >> (63 - (i & 63)));
  int32_t base = i & ~63;
  while (word == 0) {
    base -= 64;
    if (base < 0) return -1;
    word = w[base >> 6];
  }
  return start + base + 63 - __builtin_clzll(word);
}

// ---- Covering ---------------------------------------------------------------------

inline void unlink_row(const Mat& m, int32_t r) {
  m.down[m.up[r]] = m.down[r];
  m.up[m.down[r]] = m.up[r];
}

inline void relink_row(const Mat& m, int32_t r) {
  m.down[m.up[r]] = r;
  m.up[m.down[r]] = r;
}

// Column y stops being a choice because row r is satisfied: its entry in
// every other row stops being selectable. Returns true when one of those
// rows is left without a selectable entry (a dead end).
inline bool cover(const Mat& m, int32_t y, int32_t r, Tracked& t) {
  // Without branches on the row: the entry in row r (there is one) changes
  // nothing, and which one it is cannot be foreseen.
  bool dead = false;
  const DlxItem* q = m.items + m.cstart[y];
  const int n = m.clen[y];
  for (int j = 0; j < n; j++) {
    const DlxItem x = q[j];
    const int other = x.row != r;
    m.bits[x.bit >> 6] &= ~(uint64_t(other) << (x.bit & 63));
    const int c = m.count[x.row] -= other;
    dead |= other & (c == 0);
    const bool lower = other & (c < t.count);
    t.count = lower ? c : t.count;
    t.row = lower ? x.row : t.row;
  }
  m.gone[y] = 1;
  return dead;
}

inline void uncover(const Mat& m, int32_t y, int32_t r) {
  m.gone[y] = 0;
  const DlxItem* q = m.items + m.cstart[y];
  for (int j = m.clen[y] - 1; j >= 0; j--) {
    const DlxItem x = q[j];
    const int other = x.row != r;
    m.bits[x.bit >> 6] |= uint64_t(other) << (x.bit & 63);
    m.count[x.row] += other;
  }
}

// Uncovers the columns that row r's satisfaction (by the take of column x)
// covered, from its entry p back to the row's first. A satisfied row keeps
// the bits it had then: its columns are no choice any more, so no cover
// touches it.
inline void uncover_row(const Mat& m, int32_t x, int32_t r, int32_t p) {
  for (p = prev_choice(m, r, p); p >= 0; p = prev_choice(m, r, p - 1)) {
    const int32_t y = m.row_cols[p];
    if (y != x) uncover(m, y, r);
  }
}

// Column x used up: it stops being a choice and leaves the rows that are
// still unsatisfied (without feeding the tracked row). A satisfied row is out
// of the row list and none of its columns is left, so nothing reads it until
// the take is undone.
inline void retire(const Mat& m, int32_t x) {
  m.gone[x] = 1;
  const DlxItem* q = m.items + m.cstart[x];
  for (int j = 0, n = m.clen[x]; j < n; j++) {
    const DlxItem e = q[j];
    if (m.rmult[e.row] == 0) continue;
    clear_bit(m, e.bit);
    --m.count[e.row];
  }
}

inline void unretire(const Mat& m, int32_t x) {
  m.gone[x] = 0;
  const DlxItem* q = m.items + m.cstart[x];
  for (int j = m.clen[x] - 1; j >= 0; j--) {
    const DlxItem e = q[j];
    if (m.rmult[e.row] == 0) continue;
    set_bit(m, e.bit);
    ++m.count[e.row];
  }
}

// Satisfies row r, reached by taking column x: it leaves the row list and
// each other column of it stops being a choice. Stops at the first cover that
// runs into a dead end when `stop` is set; returns that entry, or -1.
inline int32_t satisfy(const Mat& m, int32_t x, int32_t r, Tracked& t, bool stop, bool& dead) {
  unlink_row(m, r);
  const int32_t start = m.rstart[r], end = start + m.rlen[r];
  const uint64_t* w = m.bits + m.rword[r];
  for (int32_t base = 0; start + base < end; base += 64) {
    for (uint64_t word = w[base >> 6]; word; word &= word - 1) {
      const int32_t p = start + base + __builtin_ctzll(word);
      const int32_t y = m.row_cols[p];
      if (y == x || !cover(m, y, r, t)) continue;
      dead = true;
      if (stop) return p;
    }
  }
  return -1;
}

// Takes column x once, completely: every row of x is covered once more; a
// row that is satisfied leaves the row list and each other column of it
// stops being a choice. Returns true when some unsatisfied row was left
// without a selectable entry (a dead end; undo with untake).
bool take(const Mat& m, int32_t x, Tracked& t) {
  bool dead = false;
  bool used = --m.cmult[x] == 0;
  const DlxItem* q = m.items + m.cstart[x];
  for (int i = 0, n = m.clen[x]; i < n; i++) {
    const int32_t r = q[i].row;
    if (--m.rmult[r] != 0) continue;
    used = true;
    satisfy(m, x, r, t, false, dead);
  }
  if (used) retire(m, x);
  return dead;
}

void untake(const Mat& m, int32_t x) {
  if (m.gone[x]) unretire(m, x);
  const DlxItem* q = m.items + m.cstart[x];
  for (int i = m.clen[x] - 1; i >= 0; i--) {
    const int32_t r = q[i].row;
    if (m.rmult[r] == 0) {
      uncover_row(m, x, r, m.rstart[r] + m.rlen[r] - 1);
      relink_row(m, r);
    }
    m.rmult[r]++;
  }
  m.cmult[x]++;
}

// Takes column x as a search step. A take that runs into a dead end stops at
// the first row left without a selectable entry and is undone at once (a
// complete take would be undone as well, so nothing else can tell the two
// apart): false then.
bool try_take(const Mat& m, int32_t x, Tracked& t) {
  bool used = --m.cmult[x] == 0;
  const DlxItem* q = m.items + m.cstart[x];
  for (int i = 0, n = m.clen[x]; i < n; i++) {
    const int32_t r = q[i].row;
    if (--m.rmult[r] != 0) continue;
    used = true;
    bool dead = false;
    const int32_t p = satisfy(m, x, r, t, true, dead);
    if (!dead) continue;
    // Dead end: undo this row, then the rows before it.
    uncover_row(m, x, r, p);
    relink_row(m, r);
    m.rmult[r]++;
    for (int j = i - 1; j >= 0; j--) {
      const int32_t s = q[j].row;
      if (m.rmult[s] == 0) {
        uncover_row(m, x, s, m.rstart[s] + m.rlen[s] - 1);
        relink_row(m, s);
      }
      m.rmult[s]++;
    }
    m.cmult[x]++;
    return false;
  }
  if (used) retire(m, x);
  return true;
}

// ---- Hook removals ----------------------------------------------------------------

bool hook_remove(const Mat& m, int32_t x) {
  bool dead = false;
  const DlxItem* q = m.items + m.cstart[x];
  for (int j = 0, n = m.clen[x]; j < n; j++) {
    clear_bit(m, q[j].bit);
    if (--m.count[q[j].row] == 0) dead = true;
  }
  m.gone[x] = 1;
  return dead;
}

void hook_restore(const Mat& m, int32_t x) {
  m.gone[x] = 0;
  const DlxItem* q = m.items + m.cstart[x];
  for (int j = m.clen[x] - 1; j >= 0; j--) {
    set_bit(m, q[j].bit);
    ++m.count[q[j].row];
  }
}

// ---- Capacity ---------------------------------------------------------------------

bool grow_depth(DlxContext* ctx, int64_t row_sum, int64_t col_sum) {
  int64_t need = std::min(row_sum, col_sum);
  if (need <= ctx->depth_cap) return true;
  if (need > DLX_MAX_DEPTH) return false;
  int64_t cap = std::max<int64_t>(need, std::min<int64_t>(2 * int64_t(ctx->depth_cap), DLX_MAX_DEPTH));
  if (cap > ctx->depth_alloc) {
    int* chosen = static_cast<int*>(std::realloc(ctx->chosen, sizeof(int) * cap));
    if (!chosen) return false;
    ctx->chosen = chosen;
    int32_t* nodes = static_cast<int32_t*>(std::realloc(ctx->chosen_nodes, sizeof(int32_t) * cap));
    if (!nodes) return false;
    ctx->chosen_nodes = nodes;
    int* marks = static_cast<int*>(std::realloc(ctx->level_marks, sizeof(int) * (cap + 1)));
    if (!marks) return false;
    ctx->level_marks = marks;
    ctx->depth_alloc = static_cast<int>(cap);
  }
  ctx->depth_cap = static_cast<int>(cap);
  return true;
}

size_t align8(size_t n) { return (n + 7) & ~size_t(7); }

// Words of row bits a matrix of `alloc` entries and `rows` rows can need.
size_t bit_words(int alloc, int rows) { return size_t(alloc) / 64 + size_t(rows) + 1; }

// The entry arrays in one block: e_row, e_col, row_cols, pos_row, col_items,
// row_bits.
size_t entry_block_bytes(int alloc, int rows) {
  return 4 * align8(sizeof(int32_t) * size_t(alloc)) + align8(sizeof(DlxItem) * size_t(alloc)) +
         sizeof(uint64_t) * bit_words(alloc, rows);
}

void point_entry_arrays(DlxContext* ctx, char* block, int alloc) {
  const size_t ints = align8(sizeof(int32_t) * size_t(alloc));
  ctx->entry_block = block;
  ctx->e_row = reinterpret_cast<int32_t*>(block);
  ctx->e_col = reinterpret_cast<int32_t*>(block + ints);
  ctx->row_cols = reinterpret_cast<int32_t*>(block + 2 * ints);
  ctx->pos_row = reinterpret_cast<int32_t*>(block + 3 * ints);
  ctx->col_items = reinterpret_cast<DlxItem*>(block + 4 * ints);
  ctx->row_bits = reinterpret_cast<uint64_t*>(block + 4 * ints + align8(sizeof(DlxItem) * size_t(alloc)));
}

// Room for `alloc` entries of a matrix of `rows` rows, keeping the declared
// entries: the block in hand when it is large enough and empty, else a new one.
bool entry_room(DlxContext* ctx, int alloc, int rows) {
  const size_t bytes = entry_block_bytes(alloc, rows);
  if (ctx->entry_block && bytes <= ctx->entry_bytes && ctx->nodes_used == 0) {
    point_entry_arrays(ctx, ctx->entry_block, alloc);
    ctx->entry_alloc = alloc;
    return true;
  }
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) return false;
  int32_t* old_row = ctx->e_row;
  int32_t* old_col = ctx->e_col;
  char* old_block = ctx->entry_block;
  point_entry_arrays(ctx, block, alloc);
  if (old_block && ctx->nodes_used) {
    std::memcpy(ctx->e_row, old_row, sizeof(int32_t) * size_t(ctx->nodes_used));
    std::memcpy(ctx->e_col, old_col, sizeof(int32_t) * size_t(ctx->nodes_used));
  }
  std::free(old_block);
  ctx->entry_bytes = bytes;
  ctx->entry_alloc = alloc;
  return true;
}

// Room for one more entry. The entry arrays grow while declaring, never
// beyond the full matrix.
bool grow_entries(DlxContext* ctx) {
  if (ctx->nodes_used < ctx->entry_alloc) return true;
  int64_t most = int64_t(ctx->row_cap) * ctx->col_cap;
  int64_t cap = std::min<int64_t>(most, std::max<int64_t>(64, 2 * int64_t(ctx->entry_alloc)));
  if (cap <= ctx->entry_alloc) return false;
  return entry_room(ctx, static_cast<int>(cap), ctx->row_cap);
}

// Lays the entries out for the search: row by row (each row's in
// declaration order) with every row bit set, and each column's entries in
// declaration order.
void arrange(DlxContext* ctx) {
  if (ctx->arranged) return;
  const int nr = ctx->rows_declared, nc = ctx->cols_declared, ne = ctx->nodes_used;
  int32_t* row_at = ctx->removals;  // room for the rows and the columns
  int32_t* col_at = row_at + nr;
  int sum = 0, words = 0;
  for (int r = 0; r < nr; r++) {
    const int len = ctx->r_len[r];
    ctx->r_start[r] = sum;
    ctx->r_word[r] = words;
    row_at[r] = sum;
    for (int i = 0; i < len; i += 64)
      ctx->row_bits[words++] = len - i >= 64 ? ~uint64_t{0} : (uint64_t{1} << (len - i)) - 1;
    sum += len;
  }
  sum = 0;
  for (int c = 0; c < nc; c++) {
    ctx->c_start[c] = sum;
    col_at[c] = sum;
    sum += ctx->c_len[c];
  }
  for (int i = 0; i < ne; i++) {
    const int32_t r = ctx->e_row[i], c = ctx->e_col[i];
    const int32_t p = row_at[r]++;
    ctx->row_cols[p] = c;
    ctx->pos_row[p] = r;
    ctx->col_items[col_at[c]++] = DlxItem{r, ctx->r_word[r] * 64 + (p - ctx->r_start[r])};
  }
  ctx->arranged = 1;
}

// Clears the bits of the declared entries: the bitmap is all clear whenever
// no entry is declared, so that a new matrix need not clear all of it.
void forget_entries(DlxContext* ctx) {
  for (int e = 0; e < ctx->nodes_used; e++) {
    const size_t bit = size_t(ctx->r_index[ctx->e_row[e]]) * size_t(ctx->col_cap) + size_t(ctx->c_index[ctx->e_col[e]]);
    ctx->entry_bits[bit >> 5] = 0;
  }
  ctx->nodes_used = 0;
}

void clear_declarations(DlxContext* ctx) {
  const int32_t root = ctx->row_cap;
  ctx->r_up[root] = ctx->r_down[root] = root;
  forget_entries(ctx);
  ctx->arranged = 0;
  std::memset(ctx->row_table, 0, sizeof(int32_t) * size_t(ctx->row_cap));
  std::memset(ctx->col_table, 0, sizeof(int32_t) * size_t(ctx->col_cap));
  ctx->cols_declared = 0;
  ctx->rows_declared = 0;
  ctx->rows_counted = 0;
  ctx->tracking = 1;
  ctx->declaring = 1;
  ctx->searching = 0;
  ctx->in_next = 0;
  ctx->last_level = 0;
  ctx->scan_floor = 0;
  ctx->removal_top = 0;
  ctx->forced = 0;
  ctx->tracked_row = -1;
  ctx->tracked_count = 0;
  ctx->level_hook = nullptr;
  ctx->level_arg = nullptr;
  ctx->col_hook = nullptr;
  ctx->col_arg = nullptr;
  ctx->row_mult_sum = 0;
  ctx->col_mult_sum = 0;
}

// The unsatisfied row with the fewest selectable entries, the first of equal
// counts; -1 when none is left. No row can have fewer entries than `floor`,
// so the first row of that many is the one.
int32_t scan_rows(const Mat& m, int cols_declared, int floor) {
  int32_t best = -1;
  int best_count = cols_declared + 1;
  for (int32_t p = m.down[m.root]; p != m.root; p = m.down[p]) {
    if (m.count[p] < best_count) {
      best_count = m.count[p];
      best = p;
      if (best_count <= floor) break;
    }
  }
  return best;
}

// The fewest entries an unsatisfied row can have during this search: 1 when
// no row starts without an entry and no hook removes columns, because a
// choice that leaves a row without entries is a dead end and never stays
// taken; else 0.
int scan_floor(const DlxContext* ctx, const Mat& m) {
  if (ctx->col_hook) return 0;
  for (int32_t p = m.down[m.root]; p != m.root; p = m.down[p])
    if (m.count[p] == 0) return 0;
  return 1;
}

// Undoes the hook removals made on entering `level`.
void restore_level(DlxContext* ctx, const Mat& m, int level, int& top) {
  while (top > ctx->level_marks[level]) hook_restore(m, ctx->removals[--top]);
}

// The context a thread freed last, kept for its next dlx_new: the logic
// evaluation builds and frees one matrix after another, and giving the room
// back to the system each time costs more than many a search.
struct Spare {
  DlxContext* ctx = nullptr;
  ~Spare();
};
thread_local Spare t_spare;

void release(DlxContext* ctx) {
  std::free(ctx->entry_bits);
  std::free(ctx->entry_block);
  std::free(ctx->arena);
  std::free(ctx->chosen);
  std::free(ctx->chosen_nodes);
  std::free(ctx->level_marks);
  std::free(ctx);
}

Spare::~Spare() {
  if (ctx) release(ctx);
}

// ---- The search on bitsets -----------------------------------------------------------
//
// For a matrix whose rows and columns all have multiplicity 1, the state of
// the search is the set of columns still a choice, the set of rows still
// unsatisfied and each row's count of selectable entries; each level keeps
// its own copy, so undoing a choice is going back to the level before.
// Taking a column satisfies each of its rows and removes every other column
// of those rows, in the same order as the linked form, so the counts met on
// the way, and with them the tracked row, are the same. Each take satisfies
// at least one row, so a solution has at most as many levels as rows.

inline bool has_bit(const uint64_t* set, int32_t i) { return (set[i >> 6] >> (i & 63)) & 1; }
inline void drop_bit(uint64_t* set, int32_t i) { set[i >> 6] &= ~(uint64_t{1} << (i & 63)); }

constexpr int kRowWords = DLX_BIT_ROWS / 64;

// Words of a column set for `cols` columns: 1, 2, 4, 8 or 12.
inline int col_words(int cols) {
  const int w = (cols + 63) / 64;
  return w <= 2 ? std::max(w, 1) : w <= 4 ? 4 : w <= 8 ? 8 : 12;
}

// Words of one level's state: the columns, the rows, then the counts.
inline size_t bit_state_words(int w, int rows, int count_bytes) {
  return size_t(w) + kRowWords + (size_t(rows) * size_t(count_bytes) + 7) / 8;
}

template <int W, typename Count>
struct BitSearch {
  const Mat& m;
  size_t words;  // of one level's state
  // When every row's columns ascend in row order: per row its columns as a
  // mask of words mask_word[r] .. + mask_words[r], at masks + mask_at[r].
  const uint64_t* masks;
  const int32_t* mask_word;
  const int32_t* mask_words;
  const int32_t* mask_at;

  static Count* counts(uint64_t* state) { return reinterpret_cast<Count*>(state + W + kRowWords); }
  static const Count* counts(const uint64_t* state) {
    return reinterpret_cast<const Count*>(state + W + kRowWords);
  }
  static bool none(const uint64_t* u) {
    uint64_t any = 0;
    for (int i = 0; i < kRowWords; i++) any |= u[i];
    return any == 0;
  }

  // The first entry of row r at or after p whose column is in `a`, or the end.
  int32_t next_in(const uint64_t* a, int32_t r, int32_t p) const {
    const int32_t end = m.rstart[r] + m.rlen[r];
    while (p < end && !has_bit(a, m.row_cols[p])) p++;
    return p;
  }

  // Takes column x: `out` is a copy of the level's state and becomes the next
  // level's. False on a dead end.
  bool take(int32_t x, uint64_t* out, Tracked& t) const {
    uint64_t* a = out;
    uint64_t* u = out + W;
    Count* cnt = counts(out);
    const DlxItem* rows = m.items + m.cstart[x];
    for (int i = 0, n = m.clen[x]; i < n; i++) {
      const int32_t r = rows[i].row;
      drop_bit(u, r);
      if (masks) {
        // The row's columns ascend in row order: its selectable ones are the
        // bits of its mask still in `a`, taken in turn.
        const int w0 = mask_word[r], nw = mask_words[r];
        const uint64_t* mask = masks + mask_at[r];
        for (int w = 0; w < nw; w++) {
          for (uint64_t bits = mask[w] & a[w0 + w]; bits; bits &= bits - 1) {
            const int32_t y = (w0 + w) * 64 + __builtin_ctzll(bits);
            if (y == x || !has_bit(a, y)) continue;
            if (!cover(y, r, a, cnt, t)) return false;
          }
        }
      } else {
        const int32_t* cols = m.row_cols + m.rstart[r];
        for (int p = 0, k = m.rlen[r]; p < k; p++) {
          const int32_t y = cols[p];
          if (y == x || !has_bit(a, y)) continue;
          if (!cover(y, r, a, cnt, t)) return false;
        }
      }
    }
    drop_bit(a, x);
    return true;
  }

  // Column y stops being a choice because row r is satisfied. False when one
  // of its other rows is left without a selectable entry.
  bool cover(int32_t y, int32_t r, uint64_t* a, Count* cnt, Tracked& t) const {
    drop_bit(a, y);
    const DlxItem* yrows = m.items + m.cstart[y];
    for (int j = 0, ny = m.clen[y]; j < ny; j++) {
      const int32_t q = yrows[j].row;
      if (q == r) continue;
      const int c = --cnt[q];
      if (c == 0) return false;
      if (c < t.count) {
        t.count = c;
        t.row = q;
      }
    }
    return true;
  }

  // The unsatisfied row with the fewest selectable entries, the first of
  // equal counts (see scan_rows).
  static int32_t scan(const uint64_t* u, const Count* cnt, int cols_declared, int floor) {
    int32_t best = -1;
    int best_count = cols_declared + 1;
    for (int w = 0; w < kRowWords; w++) {
      for (uint64_t bits = u[w]; bits; bits &= bits - 1) {
        const int32_t r = w * 64 + __builtin_ctzll(bits);
        if (cnt[r] < best_count) {
          best_count = cnt[r];
          best = r;
          if (best_count <= floor) return best;
        }
      }
    }
    return best;
  }

  // When every unsatisfied row has one selectable entry left, a column in no
  // other row, the search takes them without a choice and without covering
  // anything: the tracked row first (if it is one of them), then the others
  // in list order, each found first by the scan. Writes that tail of the
  // solution and returns true.
  bool tail(DlxContext* ctx, const uint64_t* state, int level, Tracked& t, int* count) const {
    const uint64_t* u = state + W;
    const uint64_t* o = ctx->bit_others;
    for (int i = 0; i < kRowWords; i++)
      if (u[i] & o[i]) return false;
    const Count* cnt = counts(state);
    for (int w = 0; w < kRowWords; w++)
      for (uint64_t bits = u[w]; bits; bits &= bits - 1)
        if (cnt[w * 64 + __builtin_ctzll(bits)] != 1) return false;
    int* chosen = ctx->chosen;
    int32_t* nodes = ctx->chosen_nodes;
    const int32_t* single = ctx->bit_single;
    int at = level;
    auto put = [&](int32_t r) {
      const int32_t col = single[r];
      chosen[at] = ctx->c_index[col];
      int32_t p = m.rstart[r];
      while (m.row_cols[p] != col) p++;
      nodes[at++] = p;
    };
    const int32_t first = t.row >= 0 && has_bit(u, t.row) ? t.row : -1;
    if (first >= 0) put(first);
    for (int w = 0; w < kRowWords; w++)
      for (uint64_t bits = u[w]; bits; bits &= bits - 1) {
        const int32_t r = w * 64 + __builtin_ctzll(bits);
        if (r != first) put(r);
      }
    // The last of them was taken with nothing tracked.
    t.row = -1;
    t.count = 2;
    ctx->last_level = at;
    ctx->bit_tail = level;
    ctx->tracked_count = t.count;
    ctx->tracked_row = t.row;
    *count = at;
    return true;
  }

  int* next(DlxContext* ctx, int* count) const {
    const int forced = ctx->forced;
    int* chosen = ctx->chosen;
    int32_t* nodes = ctx->chosen_nodes;
    const int32_t* const index = ctx->c_index;
    // The state of level `level` (the first is that of level `forced`).
    auto state_of = [&](int level) { return ctx->bit_levels + size_t(level - forced) * words; };
    Tracked t{ctx->tracked_count, ctx->tracked_row};
    int level;
    int32_t n, r, end;
    uint64_t* state;
    if (ctx->searching == 1) {
      ctx->searching = 2;
      level = forced;
      t.row = -1;
      goto enter;
    }
    level = ctx->bit_tail >= 0 ? ctx->bit_tail : ctx->last_level;
    goto backtrack;

  enter:
    state = state_of(level);
    {
      const uint64_t* u = state + W;
      if (none(u)) {
        ctx->last_level = level;
        ctx->bit_tail = -1;
        ctx->tracked_count = t.count;
        ctx->tracked_row = t.row;
        *count = level;
        return chosen;
      }
      if (tail(ctx, state, level, t, count)) return chosen;
      r = t.row;
      if (r < 0 || !has_bit(u, r)) r = scan(u, counts(state), ctx->cols_declared, ctx->scan_floor);
      if (r < 0) goto backtrack;
      end = m.rstart[r] + m.rlen[r];
      n = next_in(state, r, m.rstart[r]);
      if (n == end) goto backtrack;
    }

  try_node:
    for (;;) {
      const int32_t col = m.row_cols[n];
      chosen[level] = index[col];
      nodes[level] = n;
      t.row = -1;
      t.count = counts(state)[r] + 1;
      uint64_t* next_state = state + words;
      std::memcpy(next_state, state, sizeof(uint64_t) * words);
      if (take(col, next_state, t)) break;
      n = next_in(state, r, n + 1);
      if (n == end) goto backtrack;
    }
    level++;
    goto enter;

  backtrack:
    if (level == forced) {
      ctx->tracked_count = t.count;
      ctx->tracked_row = t.row;
      return nullptr;
    }
    level--;
    state = state_of(level);
    n = nodes[level];
    r = m.pos_row[n];
    end = m.rstart[r] + m.rlen[r];
    n = next_in(state, r, n + 1);
    if (n == end) goto backtrack;
    goto try_node;
  }
};

// Whether this search can run on the bitsets; if so, sets them up from the
// matrix as the forced choices left it.
bool start_bit_search(DlxContext* ctx, const Mat& m) {
  if (!ctx->bit_levels || ctx->level_hook || ctx->col_hook || g_dlx_depth_limit || !ctx->tracking) return false;
  const int nr = ctx->rows_declared, nc = ctx->cols_declared;
  if (nr > DLX_BIT_ROWS || nc > DLX_BIT_COLS) return false;
  int longest = 0;
  for (int r = 0; r < nr; r++) longest = std::max(longest, int(m.rlen[r]));
  for (int32_t r = m.down[m.root]; r != m.root; r = m.down[r])
    if (m.rmult[r] != 1) return false;
  for (int c = 0; c < nc; c++)
    if (!m.gone[c] && m.cmult[c] != 1) return false;
  const int w = col_words(nc);
  ctx->bit_words = w;
  ctx->bit_count_bytes = longest < 256 ? 1 : 2;
  const size_t words = bit_state_words(w, nr, ctx->bit_count_bytes);
  uint64_t* state = ctx->bit_levels;
  std::memset(state, 0, sizeof(uint64_t) * words);
  for (int c = 0; c < nc; c++)
    if (!m.gone[c]) state[c >> 6] |= uint64_t{1} << (c & 63);
  for (int32_t r = m.down[m.root]; r != m.root; r = m.down[r]) {
    state[w + (r >> 6)] |= uint64_t{1} << (r & 63);
    if (ctx->bit_count_bytes == 1)
      reinterpret_cast<uint8_t*>(state + w + kRowWords)[r] = static_cast<uint8_t>(m.count[r]);
    else
      reinterpret_cast<uint16_t*>(state + w + kRowWords)[r] = static_cast<uint16_t>(m.count[r]);
  }
  std::memset(ctx->bit_others, 0, sizeof ctx->bit_others);
  bool singles_anywhere = false;
  for (int c = 0; c < nc && !singles_anywhere; c++) singles_anywhere = m.clen[c] == 1;
  for (int r = 0; r < nr; r++) {
    int32_t single = -1;
    int singles = 0;
    for (int32_t p = m.rstart[r], end = p + m.rlen[r]; singles_anywhere && p < end; p++)
      if (m.clen[m.row_cols[p]] == 1) {
        single = m.row_cols[p];
        singles++;
      }
    ctx->bit_single[r] = singles == 1 ? single : -1;
    if (singles != 1) ctx->bit_others[r >> 6] |= uint64_t{1} << (r & 63);
  }
  // Rows whose columns ascend in row order, all of them: their masks.
  bool ascending = true;
  int32_t* const at = ctx->bit_mask_at;
  int32_t* const first_word = at + DLX_BIT_ROWS;
  int32_t* const words_of = first_word + DLX_BIT_ROWS;
  uint64_t* const masks = ctx->bit_masks;
  const int32_t* const row_cols = m.row_cols;
  int32_t pool = 0;
  for (int r = 0; r < nr && ascending; r++) {
    const int32_t p0 = m.rstart[r], end = p0 + m.rlen[r];
    int32_t last = -1;
    for (int32_t p = p0; p < end; p++) {
      ascending = ascending && row_cols[p] > last;
      last = row_cols[p];
    }
    const int32_t lo = end > p0 ? row_cols[p0] >> 6 : 0;
    const int32_t n = end > p0 ? (last >> 6) - lo + 1 : 0;
    at[r] = pool;
    first_word[r] = lo;
    words_of[r] = n;
    uint64_t* mask = masks + pool;
    for (int32_t w = 0; w < n; w++) mask[w] = 0;
    for (int32_t p = p0; p < end; p++) mask[(row_cols[p] >> 6) - lo] |= uint64_t{1} << (row_cols[p] & 63);
    pool += n;
  }
  ctx->bit_ascending = ascending;
  ctx->bit_tail = -1;
  return true;
}

template <typename Count>
int* bit_next_counted(DlxContext* ctx, const Mat& m, int* count) {
  const size_t words = bit_state_words(ctx->bit_words, ctx->rows_declared, int(sizeof(Count)));
  const uint64_t* masks = ctx->bit_ascending ? ctx->bit_masks : nullptr;
  const int32_t* at = ctx->bit_mask_at;
  const int32_t* w0 = at + DLX_BIT_ROWS;
  const int32_t* nw = w0 + DLX_BIT_ROWS;
  switch (ctx->bit_words) {
    case 1:
      return BitSearch<1, Count>{m, words, masks, w0, nw, at}.next(ctx, count);
    case 2:
      return BitSearch<2, Count>{m, words, masks, w0, nw, at}.next(ctx, count);
    case 4:
      return BitSearch<4, Count>{m, words, masks, w0, nw, at}.next(ctx, count);
    case 8:
      return BitSearch<8, Count>{m, words, masks, w0, nw, at}.next(ctx, count);
    default:
      return BitSearch<12, Count>{m, words, masks, w0, nw, at}.next(ctx, count);
  }
}

int* bit_next(DlxContext* ctx, const Mat& m, int* count) {
  return ctx->bit_count_bytes == 1 ? bit_next_counted<uint8_t>(ctx, m, count)
                                   : bit_next_counted<uint16_t>(ctx, m, count);
}

}  // namespace

// ---- Building ------------------------------------------------------------------------

DlxContext* dlx_new(int rows, int columns) {
  if (rows < 0 || columns < 0) return nullptr;
  size_t nodes = size_t(rows) * size_t(columns);
  if (nodes > (size_t(1) << 31)) return nullptr;
  DlxContext* ctx = t_spare.ctx;
  t_spare.ctx = nullptr;
  if (!ctx) {
    ctx = static_cast<DlxContext*>(std::calloc(1, sizeof(DlxContext)));
    if (!ctx) return nullptr;
  }
  ctx->row_cap = rows;
  ctx->col_cap = columns;
  bool ok = true;
  // Room for four entries a column to start with (the shape of the logic
  // matrices and of a grid); declaring more grows the entry arrays.
  ctx->nodes_used = 0;
  const size_t first = std::min(nodes, 4 * size_t(std::max(rows, columns)) + 64);
  ok = entry_room(ctx, static_cast<int>(first), rows);
  const size_t depth = size_t(std::max(columns, 1));
  ctx->depth_cap = static_cast<int>(depth);
  if (size_t(ctx->depth_alloc) < depth || !ctx->chosen) {
    std::free(ctx->chosen);
    std::free(ctx->chosen_nodes);
    std::free(ctx->level_marks);
    ctx->chosen = static_cast<int*>(std::malloc(sizeof(int) * depth));
    ctx->chosen_nodes = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * depth));
    ctx->level_marks = static_cast<int*>(std::malloc(sizeof(int) * (depth + 1)));
    ctx->depth_alloc = static_cast<int>(depth);
    ok = ok && ctx->chosen && ctx->chosen_nodes && ctx->level_marks;
  }
  // The tables in one block: eight per row (and the root), five per column,
  // the number tables, the entry bitmap and the removal stack, which also
  // serves as the cursors of arrange() and so has room for rows and columns.
  const size_t row_bytes = align8(sizeof(int32_t) * (size_t(rows) + 1));
  const size_t col_bytes = align8(sizeof(int32_t) * (size_t(columns) + 1));
  const size_t removal_bytes = align8(sizeof(int32_t) * (size_t(rows) + size_t(columns) + 1));
  // The bitset form: a state per level, for matrices it takes; a level
  // satisfies a row, so there are at most rows + 1 of them.
  const bool small = rows <= DLX_BIT_ROWS && columns <= DLX_BIT_COLS;
  const size_t level_bytes = sizeof(uint64_t) * bit_state_words(col_words(columns), rows, 2) * (size_t(rows) + 2);
  const size_t mask_bytes = sizeof(uint64_t) * size_t(rows) * size_t(col_words(columns));
  const size_t bit_form_bytes =
      small ? level_bytes + row_bytes + mask_bytes + 3 * sizeof(int32_t) * DLX_BIT_ROWS : 0;
  const size_t total = 9 * row_bytes + 6 * col_bytes + removal_bytes + bit_form_bytes;
  // The entry bitmap on its own, clear on arrival (see forget_entries).
  const size_t bit_words = (nodes + 31) / 32 + 1;
  if (ok && (bit_words > ctx->entry_bit_words || !ctx->entry_bits)) {
    std::free(ctx->entry_bits);
    ctx->entry_bits = static_cast<uint32_t*>(std::calloc(bit_words, sizeof(uint32_t)));
    ctx->entry_bit_words = ctx->entry_bits ? bit_words : 0;
    ok = ctx->entry_bits != nullptr;
  }
  if (ok && (total > ctx->arena_bytes || !ctx->arena)) {
    std::free(ctx->arena);
    ctx->arena = static_cast<char*>(std::malloc(total));
    ctx->arena_bytes = ctx->arena ? total : 0;
    ok = ctx->arena != nullptr;
  }
  if (!ok) {
    release(ctx);
    return nullptr;
  }
  char* p = ctx->arena;
  auto take_rows = [&]() {
    int32_t* out = reinterpret_cast<int32_t*>(p);
    p += row_bytes;
    return out;
  };
  auto take_cols = [&]() {
    int32_t* out = reinterpret_cast<int32_t*>(p);
    p += col_bytes;
    return out;
  };
  ctx->r_count = take_rows();
  ctx->r_mult = take_rows();
  ctx->r_up = take_rows();
  ctx->r_down = take_rows();
  ctx->r_index = take_rows();
  ctx->r_start = take_rows();
  ctx->r_len = take_rows();
  ctx->r_word = take_rows();
  ctx->row_table = take_rows();
  ctx->c_mult = take_cols();
  ctx->c_gone = reinterpret_cast<uint8_t*>(take_cols());
  ctx->c_index = take_cols();
  ctx->c_start = take_cols();
  ctx->c_len = take_cols();
  ctx->col_table = take_cols();
  ctx->removals = reinterpret_cast<int32_t*>(p);
  p += removal_bytes;
  ctx->bit_levels = small ? reinterpret_cast<uint64_t*>(p) : nullptr;
  if (small) p += level_bytes;
  ctx->bit_masks = small ? reinterpret_cast<uint64_t*>(p) : nullptr;
  if (small) p += mask_bytes;
  ctx->bit_mask_at = small ? reinterpret_cast<int32_t*>(p) : nullptr;
  if (small) p += 3 * sizeof(int32_t) * DLX_BIT_ROWS;
  ctx->bit_single = small ? reinterpret_cast<int32_t*>(p) : nullptr;
  ctx->bit_mode = 0;
  clear_declarations(ctx);
  g_dlx_rows = rows;
  g_dlx_cols = columns;
  return ctx;
}

void dlx_free(DlxContext* ctx) {
  if (!ctx) return;
  if (!t_spare.ctx) {
    forget_entries(ctx);
    t_spare.ctx = ctx;
    return;
  }
  release(ctx);
}

int dlx_decl_row(DlxContext* ctx, int row, int multiplicity) {
  if (!ctx->declaring) return EBUSY;
  if (row < 0 || row >= ctx->row_cap || multiplicity < 1) return EINVAL;
  if (ctx->row_table[row]) return EEXIST;
  if (!grow_depth(ctx, ctx->row_mult_sum + multiplicity, ctx->col_mult_sum)) return ENOMEM;
  ctx->row_mult_sum += multiplicity;
  const int32_t r = ctx->rows_declared++;
  const int32_t root = ctx->row_cap;
  ctx->r_count[r] = 0;
  ctx->r_mult[r] = multiplicity;
  ctx->r_index[r] = row;
  ctx->r_len[r] = 0;
  ctx->r_start[r] = 0;
  // Append at the bottom of the row list.
  ctx->r_up[r] = ctx->r_up[root];
  ctx->r_down[r] = root;
  ctx->r_down[ctx->r_up[root]] = r;
  ctx->r_up[root] = r;
  ctx->row_table[row] = r + 1;
  ctx->rows_counted++;
  return ctx->rows_counted > ctx->row_cap ? ENOMEM : 0;
}

int dlx_decl_col(DlxContext* ctx, int column, int multiplicity) {
  if (!ctx->declaring) return EBUSY;
  if (column < 0 || column >= ctx->col_cap || multiplicity < 1) return EINVAL;
  if (ctx->col_table[column]) return EEXIST;
  if (!grow_depth(ctx, ctx->row_mult_sum, ctx->col_mult_sum + multiplicity)) return ENOMEM;
  ctx->col_mult_sum += multiplicity;
  // Appended at the right end of the column list.
  const int32_t c = ctx->cols_declared++;
  ctx->c_mult[c] = multiplicity;
  ctx->c_gone[c] = 0;
  ctx->c_index[c] = column;
  ctx->c_len[c] = 0;
  ctx->c_start[c] = 0;
  ctx->col_table[column] = c + 1;
  return ctx->cols_declared > ctx->col_cap ? ENOMEM : 0;
}

int dlx_decl_entry(DlxContext* ctx, int row, int column) {
  if (!ctx->declaring) return EBUSY;
  if (row < 0 || row >= ctx->row_cap || column < 0 || column >= ctx->col_cap) return EINVAL;
  size_t bit = size_t(row) * size_t(ctx->col_cap) + size_t(column);
  if (ctx->entry_bits[bit >> 5] & (1u << (bit & 31))) return EEXIST;
  const int32_t r = ctx->row_table[row] - 1;
  const int32_t c = ctx->col_table[column] - 1;
  if (r < 0 || c < 0) return ENOENT;
  if (!grow_entries(ctx)) return ENOMEM;
  // At the right end of the row and the bottom of the column.
  const int e = ctx->nodes_used++;
  ctx->e_row[e] = r;
  ctx->e_col[e] = c;
  ctx->arranged = 0;
  ctx->r_len[r]++;
  ctx->r_count[r]++;
  ctx->c_len[c]++;
  ctx->entry_bits[bit >> 5] |= 1u << (bit & 31);
  return 0;
}

int dlx_force(DlxContext* ctx, int column) {
  if (ctx->searching) return EBUSY;
  if (column < 0 || column >= ctx->col_cap || !ctx->col_table[column]) return ENOENT;
  const int32_t c = ctx->col_table[column] - 1;
  if (ctx->c_gone[c] || ctx->c_len[c] == 0) return EINVAL;
  if (ctx->forced >= ctx->depth_cap) return ENOMEM;
  arrange(ctx);
  ctx->chosen[ctx->forced] = column;
  ctx->chosen_nodes[ctx->forced] = -1;
  ctx->forced++;
  Tracked t{ctx->tracked_count, ctx->tracked_row};
  take(mat_of(ctx), c, t);
  ctx->tracked_count = t.count;
  ctx->tracked_row = t.row;
  ctx->declaring = 0;
  return 0;
}

int dlx_unforce(DlxContext* ctx) {
  if (ctx->searching) return EBUSY;
  if (ctx->forced == 0) return ENOENT;
  ctx->forced--;
  untake(mat_of(ctx), ctx->col_table[ctx->chosen[ctx->forced]] - 1);
  if (ctx->forced == 0) ctx->declaring = 1;
  return 0;
}

// ---- Search ------------------------------------------------------------------------------

int* dlx_next(DlxContext* ctx, int* count) {
  if (ctx->in_next) return nullptr;
  ctx->in_next = 1;
  arrange(ctx);
  const int forced = ctx->forced;
  int* chosen = ctx->chosen;
  int32_t* nodes = ctx->chosen_nodes;
  const Mat m = mat_of(ctx);
  const int32_t* const index = ctx->c_index;
  const int depth_limit = g_dlx_depth_limit;
  Tracked t{ctx->tracked_count, ctx->tracked_row};
  int level;
  int top;  // height of the removal stack
  int32_t n;
  int32_t r;
  int32_t end;

  if (!ctx->searching) {
    ctx->searching = 1;
    ctx->declaring = 0;
    ctx->scan_floor = scan_floor(ctx, m);
    ctx->bit_mode = start_bit_search(ctx, m);
  }
  if (ctx->bit_mode) {
    int* sol = bit_next(ctx, m, count);
    if (!sol) {
      ctx->searching = 0;
      ctx->bit_mode = 0;
      if (forced == 0) ctx->declaring = 1;
    }
    ctx->in_next = 0;
    return sol;
  }
  if (ctx->searching == 1) {
    ctx->searching = 2;
    t.row = -1;
    level = forced;
    top = 0;
    ctx->level_marks[level] = 0;
    goto enter;
  }
  // Continue after the last solution.
  level = ctx->last_level;
  top = ctx->removal_top;
  goto backtrack;

enter:
  if (ctx->level_hook && !ctx->level_hook(ctx->level_arg, level, chosen)) goto backtrack;
  if (depth_limit && level > depth_limit) goto backtrack;
  if (m.down[m.root] == m.root) {
    ctx->last_level = level;
    ctx->removal_top = top;
    ctx->tracked_count = t.count;
    ctx->tracked_row = t.row;
    *count = level;
    ctx->in_next = 0;
    return chosen;
  }
  if (level > forced) {
    // A row of multiplicity above 1 left unsatisfied by the last choice:
    // stay in it, with the same column if it is still a choice, else the
    // next one to its right.
    const int32_t prev = nodes[level - 1];
    r = m.pos_row[prev];
    if (m.rmult[r] > 0) {
      end = m.rstart[r] + m.rlen[r];
      n = next_choice(m, r, prev);
      if (n == end) goto backtrack;
      goto try_node;
    }
  }
  r = t.row;
  if (r < 0 || m.rmult[r] == 0) r = scan_rows(m, ctx->cols_declared, ctx->scan_floor);
  if (r < 0) goto backtrack;
  end = m.rstart[r] + m.rlen[r];
  n = next_choice(m, r, m.rstart[r]);
  if (n == end) goto backtrack;

try_node:
  for (;;) {
    const int32_t col = m.row_cols[n];
    chosen[level] = index[col];
    nodes[level] = n;
    t.row = -1;
    t.count = ctx->tracking ? m.count[r] + 1 : 0;
    if (try_take(m, col, t)) break;
    n = next_choice(m, r, n + 1);
    if (n == end) goto backtrack;
  }
  level++;
  ctx->level_marks[level] = top;
  if (ctx->col_hook) {
    bool dead = false;
    for (int32_t x = 0; x < ctx->cols_declared; x++) {
      if (m.gone[x] || ctx->col_hook(ctx->col_arg, level, chosen, index[x])) continue;
      if (hook_remove(m, x)) dead = true;
      ctx->removals[top++] = x;
    }
    if (dead) goto backtrack;
  }
  goto enter;

backtrack:
  restore_level(ctx, m, level, top);
  if (level == forced) {
    ctx->searching = 0;
    if (forced == 0) ctx->declaring = 1;
    ctx->tracked_count = t.count;
    ctx->tracked_row = t.row;
    ctx->in_next = 0;
    return nullptr;
  }
  level--;
  n = nodes[level];
  r = m.pos_row[n];
  end = m.rstart[r] + m.rlen[r];
  untake(m, m.row_cols[n]);
  n = next_choice(m, r, n + 1);
  if (n == end) goto backtrack;
  goto try_node;
}

int dlx_abandon(DlxContext* ctx) {
  if (ctx->in_next) return EBUSY;
  if (!ctx->searching) return 0;
  if (ctx->bit_mode) {
    // The bitset form leaves the matrix as it found it.
    ctx->bit_mode = 0;
    ctx->searching = 0;
    if (ctx->forced == 0) ctx->declaring = 1;
    return 0;
  }
  const Mat m = mat_of(ctx);
  int level = ctx->last_level;
  int top = ctx->removal_top;
  for (;;) {
    restore_level(ctx, m, level, top);
    if (level == ctx->forced) break;
    level--;
    untake(m, m.row_cols[ctx->chosen_nodes[level]]);
  }
  ctx->searching = 0;
  if (ctx->forced == 0) ctx->declaring = 1;
  return 0;
}

int dlx_reset(DlxContext* ctx) {
  if (ctx->in_next) return EBUSY;
  // The buffers were sized for this context's own capacities; those stay in
  // force whatever later contexts were made (g_dlx_rows / g_dlx_cols follow
  // the last dlx_new and may be larger than these buffers).
  clear_declarations(ctx);
  g_dlx_rows = ctx->row_cap;
  g_dlx_cols = ctx->col_cap;
  return 0;
}

int dlx_declare_all(DlxContext* ctx, int decl_count, int entry_count, const uint32_t* decls,
                    const uint32_t* entries) {
  for (int i = 0; i < decl_count; i++) {
    uint32_t w = decls[i];
    int index = int(w & 0xffff);
    int kind = int((w >> 16) & 3);
    int status;
    if (kind == 1)
      status = dlx_decl_row(ctx, index, 1);
    else if (kind == 2)
      status = dlx_decl_col(ctx, index, 1);
    else
      status = EINVAL;
    if (status) return status;
  }
  for (int i = 0; i < entry_count; i++) {
    int status = dlx_decl_entry(ctx, int(entries[i] >> 16), int(entries[i] & 0xffff));
    if (status) return status;
  }
  return 0;
}

int dlx_set_level_hook(DlxContext* ctx, DlxLevelHook fn, void* arg) {
  if (ctx->searching) return EBUSY;
  ctx->level_hook = fn;
  ctx->level_arg = arg;
  return 0;
}

int dlx_set_col_hook(DlxContext* ctx, DlxColHook fn, void* arg) {
  if (ctx->searching) return EBUSY;
  ctx->col_hook = fn;
  ctx->col_arg = arg;
  return 0;
}

// ---- Queries -----------------------------------------------------------------------------

int dlx_row_count(const DlxContext* ctx) { return ctx->rows_declared; }
int dlx_col_count(const DlxContext* ctx) { return ctx->cols_declared; }
int dlx_can_declare(const DlxContext* ctx) { return ctx->declaring; }
int dlx_idle(const DlxContext* ctx) { return ctx->searching ? 0 : 1; }

int dlx_row_declared(const DlxContext* ctx, int row) {
  if (row < 0 || row >= ctx->row_cap) return 0;
  return ctx->row_table[row] ? 1 : 0;
}

int dlx_col_declared(const DlxContext* ctx, int column) {
  if (column < 0 || column >= ctx->col_cap) return 0;
  return ctx->col_table[column] ? 1 : 0;
}

int dlx_entry_declared(const DlxContext* ctx, int row, int column) {
  if (row < 0 || row >= ctx->row_cap || column < 0 || column >= ctx->col_cap) return 0;
  size_t bit = size_t(row) * size_t(ctx->col_cap) + size_t(column);
  return (ctx->entry_bits[bit >> 5] >> (bit & 31)) & 1;
}

int dlx_forced_count(const DlxContext* ctx) { return ctx->forced; }

int dlx_forced_list(const DlxContext* ctx, int* out) {
  for (int i = 0; i < ctx->forced; i++) out[i] = ctx->chosen[i];
  return ctx->forced;
}

DlxHeader dlx_row_header(const DlxContext* ctx, int row) {
  if (row < 0 || row >= ctx->row_cap) return {ctx, -1, -1};
  return {ctx, ctx->row_table[row] - 1, -1};
}

DlxHeader dlx_col_header(const DlxContext* ctx, int column) {
  if (column < 0 || column >= ctx->col_cap) return {ctx, -1, -1};
  return {ctx, -1, ctx->col_table[column] - 1};
}

int dlx_col_rows(const DlxHeader* column, int* out) {
  const DlxContext* ctx = column->ctx;
  int n = 0;
  if (column->col < 0) return 0;
  for (int e = 0; e < ctx->nodes_used; e++)
    if (ctx->e_col[e] == column->col) out[n++] = ctx->r_index[ctx->e_row[e]];
  return n;
}

int dlx_row_cols(const DlxHeader* row, int* out) {
  const DlxContext* ctx = row->ctx;
  int n = 0;
  if (row->row < 0) return 0;
  for (int e = 0; e < ctx->nodes_used; e++)
    if (ctx->e_row[e] == row->row && !ctx->c_gone[ctx->e_col[e]]) out[n++] = ctx->c_index[ctx->e_col[e]];
  return n;
}
