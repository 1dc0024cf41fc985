#include "engine/model/dlx.h"
#include "engine/model/engine_state.h"
#include "platform/memory.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

int g_dlx_rows;
int g_dlx_cols;
int g_dlx_depth_limit;
int g_dlx_memo_nodes = DLX_MEMO_NODES;

namespace {
const EngineState kState{g_dlx_cols, g_dlx_depth_limit, g_dlx_memo_nodes, g_dlx_rows};
}  // namespace

namespace {

// The unsatisfied row with the fewest selectable entries met while covering.
struct Tracked {
  int count;
  DlxHeader* row;
};

// ---- Covering ---------------------------------------------------------------------

// Takes one entry off its row (the entry's column has left the choices).
inline void unlink_from_row(DlxNode* k, bool& dead, Tracked& t) {
  k->left->right = k->right;
  k->right->left = k->left;
  DlxHeader* r = k->row;
  int n = --r->count;
  if (n == 0) dead = true;
  if (n < t.count) {
    t.count = n;
    t.row = r;
  }
}

// The same without feeding the tracked row or the dead end.
inline void drop_from_row(DlxNode* k) {
  k->left->right = k->right;
  k->right->left = k->left;
  k->row->count--;
}

inline void relink_into_row(DlxNode* k) {
  k->left->right = k;
  k->right->left = k;
  k->row->count++;
}

inline void unlink_col_header(DlxHeader* x) {
  x->left->right = x->right;
  x->right->left = x->left;
  x->removed = 1;
}

inline void relink_col_header(DlxHeader* x) {
  x->left->right = x;
  x->right->left = x;
  x->removed = 0;
}

inline void unlink_row_header(DlxHeader* r) {
  r->up->down = r->down;
  r->down->up = r->up;
}

inline void relink_row_header(DlxHeader* r) {
  r->up->down = r;
  r->down->up = r;
}

// Column x leaves the choices because row of entry m is satisfied: every
// other entry of x leaves its row, then x leaves the column list.
inline void cover_col(DlxHeader* x, DlxNode* m, bool& dead, Tracked& t) {
  for (DlxNode* k = x->down; k != x; k = k->down)
    if (k != m) unlink_from_row(k, dead, t);
  unlink_col_header(x);
}

inline void uncover_col(DlxHeader* x, DlxNode* m) {
  relink_col_header(x);
  for (DlxNode* k = x->up; k != x; k = k->up)
    if (k != m) relink_into_row(k);
}

// Column c used up: it leaves the column list and the rows that are still
// unsatisfied (without feeding the tracked row). A satisfied row is out of
// the row list and none of its columns but c is left, so nothing looks at its
// entries until the take is undone: they stay.
inline void retire(DlxHeader* c) {
  unlink_col_header(c);
  for (DlxNode* n = c->down; n != c; n = n->down)
    if (n->row->mult != 0) drop_from_row(n);
}

inline void unretire(DlxHeader* c) {
  for (DlxNode* n = c->up; n != c; n = n->up)
    if (n->row->mult != 0) relink_into_row(n);
  relink_col_header(c);
}

// Uncovers the columns that row r's satisfaction covered, from entry m back
// to the row's first (n, the entry of the column taken, excepted).
inline void uncover_row(DlxHeader* r, DlxNode* n, DlxNode* m) {
  for (; m != r; m = m->left)
    if (m != n) uncover_col(m->col, m);
}

// Takes column c once, completely. Returns true when some unsatisfied row was
// left without a selectable entry while covering (a dead end; undo with
// untake).
bool take(DlxHeader* c, Tracked& t) {
  bool dead = false;
  bool used = --c->mult == 0;
  for (DlxNode* n = c->down; n != c; n = n->down) {
    DlxHeader* r = n->row;
    if (--r->mult != 0) continue;
    used = true;
    unlink_row_header(r);
    for (DlxNode* m = r->right; m != r; m = m->right)
      if (m != n) cover_col(m->col, m, dead, t);
  }
  if (used) retire(c);
  return dead;
}

void untake(DlxHeader* c) {
  if (c->removed) unretire(c);
  for (DlxNode* n = c->up; n != c; n = n->up) {
    DlxHeader* r = n->row;
    if (r->mult == 0) {
      uncover_row(r, n, r->left);
      relink_row_header(r);
    }
    r->mult++;
  }
  c->mult++;
}

// Takes column c as a search step. A take that runs into a dead end stops at
// the first row left without a selectable entry and is undone at once (a
// complete take would be undone as well, so nothing else can tell the two
// apart): false then.
bool try_take(DlxHeader* c, Tracked& t) {
  bool used = --c->mult == 0;
  for (DlxNode* n = c->down; n != c; n = n->down) {
    DlxHeader* r = n->row;
    if (--r->mult != 0) continue;
    used = true;
    unlink_row_header(r);
    for (DlxNode* m = r->right; m != r; m = m->right) {
      if (m == n) continue;
      bool dead = false;
      cover_col(m->col, m, dead, t);
      if (!dead) continue;
      // Dead end: undo this row, then the rows before it.
      uncover_row(r, n, m);
      relink_row_header(r);
      r->mult++;
      for (DlxNode* p = n->up; p != c; p = p->up) {
        DlxHeader* q = p->row;
        if (q->mult == 0) {
          uncover_row(q, p, q->left);
          relink_row_header(q);
        }
        q->mult++;
      }
      c->mult++;
      return false;
    }
  }
  if (used) retire(c);
  return true;
}

// ---- Hook removals ----------------------------------------------------------------

bool hook_remove(DlxHeader* x) {
  bool dead = false;
  Tracked ignored{0, nullptr};
  for (DlxNode* k = x->down; k != x; k = k->down) unlink_from_row(k, dead, ignored);
  unlink_col_header(x);
  return dead;
}

void hook_restore(DlxHeader* x) {
  relink_col_header(x);
  for (DlxNode* k = x->up; k != x; k = k->up) relink_into_row(k);
}

// ---- Capacity ---------------------------------------------------------------------

bool grow_depth(DlxContext* ctx, int64_t row_sum, int64_t col_sum) {
  int64_t need = std::min(row_sum, col_sum);
  if (need <= ctx->depth_cap) return true;
  if (need > DLX_MAX_DEPTH) return false;
  int64_t cap = std::max<int64_t>(need, std::min<int64_t>(2 * int64_t(ctx->depth_cap), DLX_MAX_DEPTH));
  if (size_t(cap) > ctx->room_depth) {
    int* chosen = static_cast<int*>(std::realloc(ctx->chosen, sizeof(int) * cap));
    if (!chosen) return false;
    ctx->chosen = chosen;
    DlxNode** nodes = static_cast<DlxNode**>(std::realloc(ctx->chosen_nodes, sizeof(DlxNode*) * cap));
    if (!nodes) return false;
    ctx->chosen_nodes = nodes;
    int* marks = static_cast<int*>(std::realloc(ctx->level_marks, sizeof(int) * (cap + 1)));
    if (!marks) return false;
    ctx->level_marks = marks;
    int32_t* bit_nodes = static_cast<int32_t*>(std::realloc(ctx->bit_nodes, sizeof(int32_t) * cap));
    if (!bit_nodes) return false;
    ctx->bit_nodes = bit_nodes;
    ctx->room_depth = size_t(cap);
  }
  ctx->depth_cap = static_cast<int>(cap);
  return true;
}

void clear_declarations(DlxContext* ctx) {
  DlxHeader& root = ctx->root;
  root.left = root.right = root.up = root.down = &root;
  root.row = root.col = &root;
  root.next = &root;
  root.index = root.count = root.mult = root.removed = root.place = 0;
  ctx->headers_used = 0;
  ctx->nodes_used = 0;
  std::memset(ctx->row_table, 0, sizeof(DlxHeader*) * size_t(ctx->row_cap));
  std::memset(ctx->col_table, 0, sizeof(DlxHeader*) * size_t(ctx->col_cap));
  size_t bits = size_t(ctx->row_cap) * size_t(ctx->col_cap);
  std::memset(ctx->entry_bits, 0, sizeof(uint32_t) * ((bits + 31) / 32));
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
  ctx->tracked_row = nullptr;
  ctx->tracked_count = 0;
  ctx->level_hook = nullptr;
  ctx->level_arg = nullptr;
  ctx->col_hook = nullptr;
  ctx->col_arg = nullptr;
  ctx->stop_poll = nullptr;
  ctx->stop_arg = nullptr;
  ctx->poll_left = DLX_POLL_STEPS;
  ctx->stopped = 0;
  ctx->row_mult_sum = 0;
  ctx->col_mult_sum = 0;
  ctx->bit_mode = 0;
}

// The unsatisfied row with the fewest selectable entries, the first of equal
// counts; null when none is left. No row can have fewer entries than
// `floor`, so the first row of that many is the one.
DlxHeader* scan_rows(DlxContext* ctx) {
  DlxHeader* best = nullptr;
  int best_count = ctx->cols_declared + 1;
  const int floor = ctx->scan_floor;
  for (DlxNode* p = ctx->root.down; p != &ctx->root; p = p->down) {
    DlxHeader* r = static_cast<DlxHeader*>(p);
    if (r->count < best_count) {
      best_count = r->count;
      best = r;
      if (best_count <= floor) break;
    }
  }
  return best;
}

// The fewest entries an unsatisfied row can have during this search: 1 when
// no row starts without an entry and no hook removes columns, because a
// choice that leaves a row without entries is a dead end and never stays
// taken; else 0.
int scan_floor(const DlxContext* ctx) {
  if (ctx->col_hook) return 0;
  for (const DlxNode* p = ctx->root.down; p != &ctx->root; p = p->down)
    if (static_cast<const DlxHeader*>(p)->count == 0) return 0;
  return 1;
}

// Undoes the hook removals made on entering `level`.
void restore_level(DlxContext* ctx, int level, int& top) {
  while (top > ctx->level_marks[level]) hook_restore(ctx->removals[--top]);
}

// Undoes, from `level` down, every choice above the forced ones and the hook
// removals of each level (the linked search).
void unwind(DlxContext* ctx, int level, int top) {
  for (;;) {
    restore_level(ctx, level, top);
    if (level == ctx->forced) break;
    level--;
    untake(ctx->chosen_nodes[level]->col);
  }
}

// Whether the stop poll ends the search now; counts the next steps afresh.
bool stop_due(DlxContext* ctx) {
  ctx->poll_left = DLX_POLL_STEPS;
  if (!ctx->stop_poll || !ctx->stop_poll(ctx->stop_arg)) return false;
  ctx->stopped = 1;
  return true;
}

// ---- The search on bitsets -----------------------------------------------------------
//
// For a small matrix whose rows and columns all have multiplicity 1, the
// state of the search is the set of columns still a choice, the set of rows
// still unsatisfied and each row's count of selectable entries; each level
// keeps its own copy, so undoing a choice is going back to the level before.
// Taking a column satisfies each of its rows and removes every other column
// of those rows, in the same order as the linked form above, so the counts
// met on the way, and with them the tracked row, are the same. Each take
// satisfies at least one row, so a solution has at most as many levels as
// rows. The linked matrix stays as the forced choices left it.

constexpr int kRowWords = DLX_BIT_ROWS / 64;

inline bool has_bit(const uint64_t* set, int32_t i) { return (set[i >> 6] >> (i & 63)) & 1; }
inline void drop_bit(uint64_t* set, int32_t i) { set[i >> 6] &= ~(uint64_t{1} << (i & 63)); }

inline int col_words(int cols) { return cols <= 64 ? 1 : cols <= 128 ? 2 : 4; }

// Words of one level's state: the columns, the rows, then the counts.
inline size_t bit_state_words(int w, int rows, int count_bytes) {
  return size_t(w) + kRowWords + (size_t(rows) * size_t(count_bytes) + 7) / 8;
}

// The tracked row of the bitset search: a row place, -1 none.
struct BitTracked {
  int count;
  int32_t row;
};

template <int W, typename Count>
struct BitSearch {
  const DlxBits& b;
  size_t words;  // of one level's state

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
    const int32_t end = b.rstart[r] + b.rlen[r];
    while (p < end && !has_bit(a, b.row_cols[p])) p++;
    return p;
  }

  // Takes column x: `out` is a copy of the level's state and becomes the next
  // level's. False on a dead end.
  bool take(int32_t x, uint64_t* out, BitTracked& t) const {
    uint64_t* a = out;
    uint64_t* u = out + W;
    Count* cnt = counts(out);
    const int32_t* rows = b.col_rows + b.cstart[x];
    for (int i = 0, n = b.clen[x]; i < n; i++) {
      const int32_t r = rows[i];
      drop_bit(u, r);
      const int32_t* cols = b.row_cols + b.rstart[r];
      for (int p = 0, k = b.rlen[r]; p < k; p++) {
        const int32_t y = cols[p];
        if (y == x || !has_bit(a, y)) continue;
        drop_bit(a, y);
        const int32_t* yrows = b.col_rows + b.cstart[y];
        for (int j = 0, ny = b.clen[y]; j < ny; j++) {
          const int32_t q = yrows[j];
          if (q == r) continue;
          const int c = --cnt[q];
          if (c == 0) return false;
          if (c < t.count) {
            t.count = c;
            t.row = q;
          }
        }
      }
    }
    drop_bit(a, x);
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
  // other row (the slack of a link), the search takes them without a choice
  // and without covering anything: the tracked row first (if it is one of
  // them), then the others in list order, each found first by the scan.
  // Writes that tail of the solution and returns true.
  bool tail_applies(const uint64_t* state) const {
    const uint64_t* u = state + W;
    for (int i = 0; i < kRowWords; i++)
      if (u[i] & b.others[i]) return false;
    const Count* cnt = counts(state);
    for (int w = 0; w < kRowWords; w++)
      for (uint64_t bits = u[w]; bits; bits &= bits - 1)
        if (cnt[w * 64 + __builtin_ctzll(bits)] != 1) return false;
    return true;
  }

  bool tail(DlxContext* ctx, const uint64_t* state, int level, BitTracked& t, int* count) const {
    if (!tail_applies(state)) return false;
    const uint64_t* u = state + W;
    int* chosen = ctx->chosen;
    int32_t* nodes = ctx->bit_nodes;
    int at = level;
    auto put = [&](int32_t r) {
      const int32_t col = b.single[r];
      chosen[at] = b.col_index[col];
      int32_t p = b.rstart[r];
      while (b.row_cols[p] != col) p++;
      nodes[at++] = p;
    };
    const int32_t first = t.row >= 0 && has_bit(u, t.row) ? t.row : -1;
    if (first >= 0) put(first);
    for (int w = 0; w < kRowWords; w++)
      for (uint64_t bits = u[w]; bits; bits &= bits - 1) {
        const int32_t r = w * 64 + __builtin_ctzll(bits);
        if (r != first) put(r);
      }
    ctx->last_level = at;
    ctx->bits.tail = level;
    *count = at;
    return true;
  }

  int* next(DlxContext* ctx, int* count) const {
    const int forced = ctx->forced;
    int* chosen = ctx->chosen;
    int32_t* nodes = ctx->bit_nodes;
    // The state of level `level` (the first is that of level `forced`).
    auto state_of = [&](int level) { return b.levels + size_t(level - forced) * words; };
    BitTracked t{0, -1};
    int level;
    int32_t n, r, end;
    uint64_t* state;
    if (ctx->searching == 1) {
      ctx->searching = 2;
      level = forced;
      goto enter;
    }
    level = b.tail >= 0 ? b.tail : ctx->last_level;
    goto backtrack;

  enter:
    state = state_of(level);
    {
      const uint64_t* u = state + W;
      if (none(u)) {
        ctx->last_level = level;
        ctx->bits.tail = -1;
        *count = level;
        return chosen;
      }
      if (tail(ctx, state, level, t, count)) return chosen;
      r = t.row;
      if (r < 0 || !has_bit(u, r)) r = scan(u, counts(state), ctx->cols_declared, ctx->scan_floor);
      if (r < 0) goto backtrack;
      end = b.rstart[r] + b.rlen[r];
      n = next_in(state, r, b.rstart[r]);
      if (n == end) goto backtrack;
    }

  try_node:
    for (;;) {
      // The linked matrix is as the forced choices left it: nothing to undo.
      if (--ctx->poll_left < 0 && stop_due(ctx)) return nullptr;
      const int32_t col = b.row_cols[n];
      chosen[level] = b.col_index[col];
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
    if (level == forced) return nullptr;
    level--;
    state = state_of(level);
    n = nodes[level];
    r = b.pos_row[n];
    end = b.rstart[r] + b.rlen[r];
    n = next_in(state, r, n + 1);
    if (n == end) goto backtrack;
    goto try_node;
  }
};

// Whether this search can run on the bitsets; if so, lays the matrix out for
// it as the forced choices left it.
bool start_bit_search(DlxContext* ctx) {
  if (!ctx->bit_block || ctx->level_hook || ctx->col_hook || g_dlx_depth_limit || !ctx->tracking) return false;
  const int nr = ctx->rows_declared, nc = ctx->cols_declared;
  if (nr > DLX_BIT_ROWS || nc > DLX_BIT_COLS) return false;
  DlxHeader* const root = &ctx->root;
  for (DlxNode* p = root->down; p != root; p = p->down)
    if (static_cast<DlxHeader*>(p)->mult != 1) return false;
  DlxBits& b = ctx->bits;
  b.rows = nr;
  b.cols = nc;
  int longest = 0;
  int32_t rsum = 0, csum = 0;
  for (int h = 0; h < ctx->headers_used; h++) {
    DlxHeader* x = &ctx->header_pool[h];
    if (x->col == root) {
      // A row: its columns in declaration order.
      const int32_t r = x->place;
      b.rstart[r] = rsum;
      for (DlxNode* p = x->next; p != x; p = p->next) {
        b.row_cols[rsum] = p->col->place;
        b.pos_row[rsum++] = r;
      }
      b.rlen[r] = rsum - b.rstart[r];
      longest = std::max(longest, int(b.rlen[r]));
    } else {
      // A column: its rows from the top.
      if (!x->removed && x->mult != 1) return false;
      const int32_t c = x->place;
      b.cstart[c] = csum;
      for (DlxNode* k = x->down; k != x; k = k->down) b.col_rows[csum++] = k->row->place;
      b.clen[c] = csum - b.cstart[c];
      b.col_index[c] = x->index;
    }
  }
  const int w = col_words(nc);
  b.words = w;
  b.count_bytes = longest < 256 ? 1 : 2;
  const size_t words = bit_state_words(w, nr, b.count_bytes);
  uint64_t* state = b.levels;
  std::memset(state, 0, sizeof(uint64_t) * words);
  for (DlxNode* p = root->right; p != root; p = p->right) {
    const int32_t c = static_cast<DlxHeader*>(p)->place;
    state[c >> 6] |= uint64_t{1} << (c & 63);
  }
  for (DlxNode* p = root->down; p != root; p = p->down) {
    const DlxHeader* x = static_cast<DlxHeader*>(p);
    const int32_t r = x->place;
    state[w + (r >> 6)] |= uint64_t{1} << (r & 63);
    if (b.count_bytes == 1)
      reinterpret_cast<uint8_t*>(state + w + kRowWords)[r] = static_cast<uint8_t>(x->count);
    else
      reinterpret_cast<uint16_t*>(state + w + kRowWords)[r] = static_cast<uint16_t>(x->count);
  }
  std::memset(b.others, 0, sizeof b.others);
  for (int r = 0; r < nr; r++) {
    int32_t single = -1;
    int singles = 0;
    for (int32_t p = b.rstart[r], end = p + b.rlen[r]; p < end; p++)
      if (b.clen[b.row_cols[p]] == 1) {
        single = b.row_cols[p];
        singles++;
      }
    b.single[r] = singles == 1 ? single : -1;
    if (singles != 1) b.others[r >> 6] |= uint64_t{1} << (r & 63);
  }
  b.tail = -1;
  return true;
}

template <typename Count>
int* bit_next_counted(DlxContext* ctx, int* count) {
  const DlxBits& b = ctx->bits;
  const size_t words = bit_state_words(b.words, b.rows, int(sizeof(Count)));
  switch (b.words) {
    case 1:
      return BitSearch<1, Count>{b, words}.next(ctx, count);
    case 2:
      return BitSearch<2, Count>{b, words}.next(ctx, count);
    default:
      return BitSearch<4, Count>{b, words}.next(ctx, count);
  }
}

int* bit_next(DlxContext* ctx, int* count) {
  return ctx->bits.count_bytes == 1 ? bit_next_counted<uint8_t>(ctx, count)
                                    : bit_next_counted<uint16_t>(ctx, count);
}

// ---- Solutions as bitsets ----------------------------------------------------------------
//
// dlx_each_bits runs the bitset search in the order of next() above, but hands
// each solution over as the bitset of its columns' bits, and keeps the
// subtrees it has finished in a memo. Below a level the search depends only on
// that level's state and on the row it branches on (the tracked row or the
// scan's), so when the same state and row come up again - other choices in
// another order led there - the subtree's solutions are handed over once more
// from the memo, each with the bits chosen above it, without taking a column.
// A matrix with millions of solutions meets few distinct states, so most
// solutions cost an OR of a few words.

constexpr uint32_t EACH_NONE = 0xffffffffu;      // no solution below the choice
constexpr uint32_t EACH_SOLVED = 0xfffffffeu;    // the choice satisfied every row
constexpr uint32_t EACH_UNSTORED = 0xfffffffdu;  // solutions, not kept (the memo is full)
constexpr uint32_t EACH_TAIL = 0x80000000u;      // | tail: the rows left take their slack columns

// The memo's limits, in elements of its arrays (the nodes' in g_dlx_memo_nodes).
constexpr size_t EACH_MAX_EDGES = size_t(1) << 22;
constexpr size_t EACH_MAX_KEY_WORDS = size_t(1) << 22;
constexpr size_t EACH_MAX_TAIL_WORDS = size_t(1) << 21;

struct EachEdge {
  uint32_t place;  // the column taken
  uint32_t child;  // a node, EACH_SOLVED or EACH_TAIL | tail
};

struct EachNode {
  uint32_t first, count;  // its edges
};

struct EachSlot {
  uint32_t stamp;  // the enumeration the slot belongs to
  uint32_t node;
};

// One thread's memo, kept from one enumeration to the next; a new stamp
// empties it.
struct EachMemo {
  std::vector<uint64_t> keys;     // per node: the level's state, then the branch row
  std::vector<EachNode> nodes;
  std::vector<EachEdge> edges;    // the finished nodes' edges, node by node
  std::vector<EachEdge> pending;  // the edges of the nodes under way
  std::vector<uint32_t> tails;    // per tail: its column count, then its bits
  std::vector<EachSlot> slots;    // hash table of the nodes
  std::vector<uint32_t> unions;   // per level: the bits chosen above it
  std::vector<int32_t> place_bit; // per column place: its bit, -1 none
  uint32_t stamp = 0;
  bool full = false;
};
thread_local EachMemo t_memo;

template <class T>
size_t held(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

size_t memo_bytes(const EachMemo& m) {
  return held(m.keys) + held(m.nodes) + held(m.edges) + held(m.pending) + held(m.tails) + held(m.slots) +
         held(m.unions) + held(m.place_bit);
}

// At the end of an enumeration: a memo that grew past DLX_MEMO_KEEP_BYTES
// gives its room back to the system (a large enumeration is rare, and its
// tens of megabytes would otherwise stay with the process); a smaller one
// keeps it for the next enumeration.
void trim_memo(EachMemo& m) {
  if (memo_bytes(m) <= DLX_MEMO_KEEP_BYTES) return;
  std::vector<uint64_t>().swap(m.keys);
  std::vector<EachNode>().swap(m.nodes);
  std::vector<EachEdge>().swap(m.edges);
  std::vector<EachEdge>().swap(m.pending);
  std::vector<uint32_t>().swap(m.tails);
  std::vector<EachSlot>().swap(m.slots);
  std::vector<uint32_t>().swap(m.unions);
  std::vector<int32_t>().swap(m.place_bit);
  platform::return_free_memory();
}


// Every bit of the key reaches the low bits, which pick the slot.
inline uint64_t key_hash(const uint64_t* key, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (size_t i = 0; i < n; i++) {
    h = (h ^ key[i]) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 29);
}

template <int W, typename Count>
struct BitEach {
  BitSearch<W, Count> s;
  DlxContext* ctx;
  EachMemo& m;
  int pw;  // words of a solution's bitset
  DlxBitsVisit visit;
  void* arg;
  int ended = 0;  // 0 a visit ended it, -1 the stop poll
  uint64_t key[W + kRowWords + 1] = {};
  size_t key_words = 0;

  uint32_t* bits_of(int level) { return m.unions.data() + size_t(level - ctx->forced) * size_t(pw); }
  uint64_t* state_of(int level) { return s.b.levels + size_t(level - ctx->forced) * s.words; }

  // The bits of `level` + 1: those of `level` and the bit of column place c.
  void choose(int level, int32_t c) {
    const uint32_t* from = bits_of(level);
    uint32_t* to = bits_of(level + 1);
    std::memcpy(to, from, sizeof(uint32_t) * size_t(pw));
    const int32_t bit = m.place_bit[size_t(c)];
    if (bit >= 0) to[bit >> 5] |= 1u << (bit & 31);
  }

  bool emit(const uint32_t* bits, int count) {
    if (--ctx->poll_left < 0 && stop_due(ctx)) {
      ended = -1;
      return false;
    }
    if (visit(arg, bits, count) == 0) return true;
    ended = 0;
    return false;
  }

  // Emits the solution of a tail: the bits of `level` with those of tail t.
  bool emit_tail(int level, uint32_t t) {
    const uint32_t* tail = m.tails.data() + t;
    uint32_t* out = bits_of(level + 1);  // free: the tail ends the branch
    const uint32_t* from = bits_of(level);
    for (int i = 0; i < pw; i++) out[i] = from[i] | tail[1 + i];
    return emit(out, level + int(tail[0]));
  }

  // Hands over the solutions of finished node `id` entered at `level`.
  bool replay(uint32_t id, int level) {
    const EachNode node = m.nodes[id];
    for (uint32_t i = node.first; i < node.first + node.count; i++) {
      const EachEdge e = m.edges[i];
      choose(level, int32_t(e.place));
      bool ok;
      if (e.child == EACH_SOLVED)
        ok = emit(bits_of(level + 1), level + 1);
      else if (e.child & EACH_TAIL)
        ok = emit_tail(level + 1, e.child & ~EACH_TAIL);
      else
        ok = replay(e.child, level + 1);
      if (!ok) return false;
    }
    return true;
  }

  // The key of a level: its columns and rows, and the branch row. The counts
  // need not be part of it: an unsatisfied row's count is the number of its
  // columns still in the set, and no later step reads a satisfied row's.
  void make_key(const uint64_t* state, int32_t r) {
    std::memcpy(key, state, sizeof(uint64_t) * (W + kRowWords));
    key[W + kRowWords] = uint64_t(uint32_t(r));
    key_words = W + kRowWords + 1;
  }

  uint32_t lookup() {
    if (m.slots.empty()) return EACH_NONE;
    const size_t mask = m.slots.size() - 1;
    for (size_t i = key_hash(key, key_words) & mask;; i = (i + 1) & mask) {
      const EachSlot& slot = m.slots[i];
      if (slot.stamp != m.stamp) return EACH_NONE;
      if (std::memcmp(m.keys.data() + size_t(slot.node) * key_words, key, sizeof(uint64_t) * key_words) == 0)
        return slot.node;
    }
  }

  void place(uint32_t id) {
    const size_t mask = m.slots.size() - 1;
    size_t i = key_hash(m.keys.data() + size_t(id) * key_words, key_words) & mask;
    while (m.slots[i].stamp == m.stamp) i = (i + 1) & mask;
    m.slots[i] = {m.stamp, id};
  }

  // Keeps the node of `key` whose edges are pending[from ..); its number, or
  // EACH_UNSTORED when the memo is full.
  uint32_t store(size_t from) {
    const size_t count = m.pending.size() - from;
    if (!m.full && (m.nodes.size() >= size_t(std::max(g_dlx_memo_nodes, 0)) || m.edges.size() + count > EACH_MAX_EDGES ||
                    m.keys.size() + key_words > EACH_MAX_KEY_WORDS))
      m.full = true;
    if (m.full) return EACH_UNSTORED;
    const uint32_t id = uint32_t(m.nodes.size());
    m.nodes.push_back({uint32_t(m.edges.size()), uint32_t(count)});
    m.edges.insert(m.edges.end(), m.pending.begin() + std::ptrdiff_t(from), m.pending.end());
    m.keys.insert(m.keys.end(), key, key + key_words);
    if (m.slots.size() < 2 * m.nodes.size()) {
      // Grown: every node of this enumeration placed anew.
      size_t size = 1024;
      while (size < 4 * m.nodes.size()) size *= 2;  // a power of two: the mask picks the slot
      m.slots.assign(size, EachSlot{0, 0});
      for (uint32_t n = 0; n < uint32_t(m.nodes.size()); n++) place(n);
    } else {
      place(id);
    }
    return id;
  }

  // Keeps a tail (its count and the bits of `bits`); its code, or
  // EACH_UNSTORED when the memo is full.
  uint32_t store_tail(const uint32_t* bits, int count) {
    if (!m.full && m.tails.size() + size_t(pw) + 1 > EACH_MAX_TAIL_WORDS) m.full = true;
    if (m.full) return EACH_UNSTORED;
    const uint32_t t = uint32_t(m.tails.size());
    m.tails.push_back(uint32_t(count));
    m.tails.insert(m.tails.end(), bits, bits + pw);
    return EACH_TAIL | t;
  }

  // The search from `level` (its state filled, entered with tracked row t) as
  // next() makes it; *code tells the caller what it found below. False when
  // the enumeration ends.
  bool explore(int level, BitTracked t, uint32_t* code) {
    const DlxBits& b = s.b;
    uint64_t* state = state_of(level);
    const uint64_t* u = state + W;
    if (s.none(u)) {
      *code = EACH_SOLVED;
      return emit(bits_of(level), level);
    }
    if (s.tail_applies(state)) {
      // The tail's own bits go to the next level's buffer, which no choice uses.
      uint32_t* own = bits_of(level + 1);
      std::memset(own, 0, sizeof(uint32_t) * size_t(pw));
      int rows = 0;
      for (int w = 0; w < kRowWords; w++)
        for (uint64_t bits = u[w]; bits; bits &= bits - 1) {
          const int32_t bit = m.place_bit[size_t(b.single[w * 64 + __builtin_ctzll(bits)])];
          if (bit >= 0) own[bit >> 5] |= 1u << (bit & 31);
          rows++;
        }
      *code = store_tail(own, rows);
      uint32_t* out = bits_of(level + 1);
      const uint32_t* from = bits_of(level);
      for (int i = 0; i < pw; i++) out[i] |= from[i];
      return emit(out, level + rows);
    }
    int32_t r = t.row;
    if (r < 0 || !has_bit(u, r)) r = s.scan(u, s.counts(state), ctx->cols_declared, ctx->scan_floor);
    *code = EACH_NONE;
    if (r < 0) return true;
    make_key(state, r);
    const uint32_t known = lookup();
    if (known != EACH_NONE) {
      if (m.nodes[known].count > 0) *code = known;
      return replay(known, level);
    }
    const size_t from = m.pending.size();
    const int32_t end = b.rstart[r] + b.rlen[r];
    uint64_t* next_state = state + s.words;
    for (int32_t n = s.next_in(state, r, b.rstart[r]); n < end; n = s.next_in(state, r, n + 1)) {
      if (--ctx->poll_left < 0 && stop_due(ctx)) {
        ended = -1;
        return false;
      }
      const int32_t col = b.row_cols[n];
      BitTracked next_t{s.counts(state)[r] + 1, -1};
      std::memcpy(next_state, state, sizeof(uint64_t) * s.words);
      if (!s.take(col, next_state, next_t)) continue;
      choose(level, col);
      uint32_t child;
      if (!explore(level + 1, next_t, &child)) return false;
      if (child != EACH_NONE) m.pending.push_back({uint32_t(col), child});
    }
    make_key(state, r);  // the levels below used the key
    const bool any = m.pending.size() > from;
    const uint32_t id = store(from);
    m.pending.resize(from);
    if (any) *code = id;
    return true;
  }

  int run() {
    uint32_t code;
    return explore(ctx->forced, BitTracked{0, -1}, &code) ? 1 : ended;
  }
};

template <typename Count>
int each_counted(DlxContext* ctx, int pw, DlxBitsVisit visit, void* arg) {
  const DlxBits& b = ctx->bits;
  const size_t words = bit_state_words(b.words, b.rows, int(sizeof(Count)));
  switch (b.words) {
    case 1:
      return BitEach<1, Count>{{b, words}, ctx, t_memo, pw, visit, arg}.run();
    case 2:
      return BitEach<2, Count>{{b, words}, ctx, t_memo, pw, visit, arg}.run();
    default:
      return BitEach<4, Count>{{b, words}, ctx, t_memo, pw, visit, arg}.run();
  }
}

// ---- Context memory ----------------------------------------------------------------------

// The context a thread freed last, kept for its next dlx_new: the logic
// evaluation builds and frees one matrix after another, and giving the room
// back to the system each time costs more than many a search.
struct Spare {
  DlxContext* ctx = nullptr;
  ~Spare();
};
thread_local Spare t_spare;

void release(DlxContext* ctx) {
  std::free(ctx->header_pool);
  std::free(ctx->node_pool);
  std::free(ctx->row_table);
  std::free(ctx->col_table);
  std::free(ctx->entry_bits);
  std::free(ctx->chosen);
  std::free(ctx->chosen_nodes);
  std::free(ctx->level_marks);
  std::free(ctx->removals);
  std::free(ctx->bit_nodes);
  std::free(ctx->bit_block);
  std::free(ctx);
}

Spare::~Spare() {
  if (ctx) release(ctx);
}

// A reset gives the spare of the thread that resets back: a fresh program has
// none. (Every dlx_new sets up the spare's fields afresh, so it never carries
// anything of one search into the next; another thread's spare is its own.)
const EngineState kSpareState{[] {
  if (t_spare.ctx) release(t_spare.ctx);
  t_spare.ctx = nullptr;
}};

// At least `count` elements in *p (room for `room` of them); the contents
// are not kept.
template <class T>
bool room_for(T*& p, size_t& room, size_t count) {
  if (p && count <= room) return true;
  std::free(p);
  p = static_cast<T*>(std::malloc(sizeof(T) * std::max<size_t>(count, 1)));
  room = p ? count : 0;
  return p != nullptr;
}

size_t align8(size_t n) { return (n + 7) & ~size_t(7); }

// The bitset search's arrays for a matrix of `rows` x `columns`, in one block.
bool bit_room(DlxContext* ctx, int rows, int columns) {
  const size_t nodes = size_t(rows) * size_t(columns);
  const size_t level_words = bit_state_words(col_words(columns), rows, 2) * (size_t(rows) + 2);
  const size_t ints = 3 * (size_t(rows) + 1) + 3 * (size_t(columns) + 1) + 3 * nodes;
  const size_t bytes = sizeof(uint64_t) * level_words + align8(sizeof(int32_t) * ints);
  if (!room_for(ctx->bit_block, ctx->room_bitform, bytes)) return false;
  DlxBits& b = ctx->bits;
  b.levels = reinterpret_cast<uint64_t*>(ctx->bit_block);
  int32_t* p = reinterpret_cast<int32_t*>(ctx->bit_block + sizeof(uint64_t) * level_words);
  auto take = [&](size_t n) {
    int32_t* out = p;
    p += n;
    return out;
  };
  b.rstart = take(size_t(rows) + 1);
  b.rlen = take(size_t(rows) + 1);
  b.single = take(size_t(rows) + 1);
  b.cstart = take(size_t(columns) + 1);
  b.clen = take(size_t(columns) + 1);
  b.col_index = take(size_t(columns) + 1);
  b.row_cols = take(nodes);
  b.pos_row = take(nodes);
  b.col_rows = take(nodes);
  return true;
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
  const size_t depth = size_t(std::max(columns, 1));
  ctx->depth_cap = static_cast<int>(depth);
  bool ok = room_for(ctx->header_pool, ctx->room_headers, size_t(rows) + columns + 1) &&
            room_for(ctx->node_pool, ctx->room_nodes, nodes + 1) &&
            room_for(ctx->row_table, ctx->room_rows, size_t(rows) + 1);
  size_t col_room = ctx->room_cols;
  ok = ok && room_for(ctx->col_table, ctx->room_cols, size_t(columns) + 1);
  // Each column leaves the list at most once at a time, so the hook's
  // removals never outnumber the columns.
  ok = ok && room_for(ctx->removals, col_room, size_t(columns) + 1);
  ok = ok && room_for(ctx->entry_bits, ctx->room_bits, (nodes + 31) / 32 + 1);
  if (ok && (depth > ctx->room_depth || !ctx->chosen)) {
    size_t room = ctx->room_depth;
    ok = room_for(ctx->chosen, room, depth);
    room = ctx->room_depth;
    ok = ok && room_for(ctx->chosen_nodes, room, depth);
    room = ctx->room_depth;
    ok = ok && room_for(ctx->level_marks, room, depth + 1);
    room = ctx->room_depth;
    ok = ok && room_for(ctx->bit_nodes, room, depth);
    ctx->room_depth = ok ? depth : 0;
  }
  // The bitset search takes small matrices only; others keep no room for it.
  if (ok && rows <= DLX_BIT_ROWS && columns <= DLX_BIT_COLS) {
    ok = bit_room(ctx, rows, columns);
  } else if (ok) {
    std::free(ctx->bit_block);
    ctx->bit_block = nullptr;
    ctx->room_bitform = 0;
  }
  if (!ok) {
    release(ctx);
    return nullptr;
  }
  clear_declarations(ctx);
  g_dlx_rows = rows;
  g_dlx_cols = columns;
  return ctx;
}

void dlx_free(DlxContext* ctx) {
  if (!ctx) return;
  if (!t_spare.ctx) {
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
  DlxHeader* h = &ctx->header_pool[ctx->headers_used++];
  h->left = h->right = h;
  h->row = h;
  h->col = &ctx->root;
  h->next = h;
  h->index = row;
  h->count = 0;
  h->mult = multiplicity;
  h->removed = 0;
  h->place = ctx->rows_declared;
  // Append at the bottom of the row list.
  DlxHeader& root = ctx->root;
  h->down = &root;
  h->up = root.up;
  root.up->down = h;
  root.up = h;
  ctx->row_table[row] = h;
  ctx->rows_declared++;
  ctx->rows_counted++;
  return ctx->rows_counted > ctx->row_cap ? ENOMEM : 0;
}

int dlx_decl_col(DlxContext* ctx, int column, int multiplicity) {
  if (!ctx->declaring) return EBUSY;
  if (column < 0 || column >= ctx->col_cap || multiplicity < 1) return EINVAL;
  if (ctx->col_table[column]) return EEXIST;
  if (!grow_depth(ctx, ctx->row_mult_sum, ctx->col_mult_sum + multiplicity)) return ENOMEM;
  ctx->col_mult_sum += multiplicity;
  DlxHeader* h = &ctx->header_pool[ctx->headers_used++];
  h->up = h->down = h;
  h->row = &ctx->root;
  h->col = h;
  h->next = h;
  h->index = column;
  h->count = 0;
  h->mult = multiplicity;
  h->removed = 0;
  h->place = ctx->cols_declared;
  // Append at the right end of the column list.
  DlxHeader& root = ctx->root;
  h->right = &root;
  h->left = root.left;
  root.left->right = h;
  root.left = h;
  ctx->col_table[column] = h;
  ctx->cols_declared++;
  return ctx->cols_declared > ctx->col_cap ? ENOMEM : 0;
}

int dlx_decl_entry(DlxContext* ctx, int row, int column) {
  if (!ctx->declaring) return EBUSY;
  if (row < 0 || row >= ctx->row_cap || column < 0 || column >= ctx->col_cap) return EINVAL;
  size_t bit = size_t(row) * size_t(ctx->col_cap) + size_t(column);
  if (ctx->entry_bits[bit >> 5] & (1u << (bit & 31))) return EEXIST;
  DlxHeader* r = ctx->row_table[row];
  DlxHeader* c = ctx->col_table[column];
  if (!r || !c) return ENOENT;
  DlxNode* n = &ctx->node_pool[ctx->nodes_used++];
  n->row = r;
  n->col = c;
  // Right end of the row. While declaring, the row list is in declaration
  // order, so its last entry is also the last one declared.
  r->left->next = n;
  n->next = r;
  n->right = r;
  n->left = r->left;
  r->left->right = n;
  r->left = n;
  // Bottom of the column.
  n->down = c;
  n->up = c->up;
  c->up->down = n;
  c->up = n;
  r->count++;
  c->count++;
  ctx->entry_bits[bit >> 5] |= 1u << (bit & 31);
  return 0;
}

int dlx_force(DlxContext* ctx, int column) {
  if (ctx->searching) return EBUSY;
  if (column < 0 || column >= ctx->col_cap || !ctx->col_table[column]) return ENOENT;
  DlxHeader* c = ctx->col_table[column];
  if (c->removed || c->count == 0) return EINVAL;
  if (ctx->forced >= ctx->depth_cap) return ENOMEM;
  ctx->chosen[ctx->forced] = column;
  ctx->chosen_nodes[ctx->forced] = nullptr;
  ctx->forced++;
  Tracked t{ctx->tracked_count, ctx->tracked_row};
  take(c, t);
  ctx->tracked_count = t.count;
  ctx->tracked_row = t.row;
  ctx->declaring = 0;
  return 0;
}

int dlx_unforce(DlxContext* ctx) {
  if (ctx->searching) return EBUSY;
  if (ctx->forced == 0) return ENOENT;
  ctx->forced--;
  untake(ctx->col_table[ctx->chosen[ctx->forced]]);
  if (ctx->forced == 0) ctx->declaring = 1;
  return 0;
}

// ---- Search ------------------------------------------------------------------------------

namespace {

// The search is over (no more solutions, or stopped with its choices undone):
// the context takes declarations again once nothing is forced.
void end_search(DlxContext* ctx, int forced, const Tracked& t) {
  ctx->searching = 0;
  if (forced == 0) ctx->declaring = 1;
  ctx->tracked_count = t.count;
  ctx->tracked_row = t.row;
  ctx->in_next = 0;
}

}  // namespace

int* dlx_next(DlxContext* ctx, int* count) {
  if (ctx->in_next) return nullptr;
  ctx->in_next = 1;
  if (!ctx->searching) {
    ctx->searching = 1;
    ctx->declaring = 0;
    ctx->stopped = 0;
    ctx->scan_floor = scan_floor(ctx);
    ctx->bit_mode = start_bit_search(ctx);
  }
  if (ctx->bit_mode) {
    int* sol = bit_next(ctx, count);
    if (!sol) {
      ctx->searching = 0;
      ctx->bit_mode = 0;
      if (ctx->forced == 0) ctx->declaring = 1;
    }
    ctx->in_next = 0;
    return sol;
  }
  const int forced = ctx->forced;
  int* chosen = ctx->chosen;
  DlxNode** nodes = ctx->chosen_nodes;
  DlxHeader* const root = &ctx->root;
  const int depth_limit = g_dlx_depth_limit;
  Tracked t{ctx->tracked_count, ctx->tracked_row};
  int level;
  int top;  // height of the removal stack
  DlxNode* n;
  DlxHeader* r;

  if (ctx->searching == 1) {
    ctx->searching = 2;
    t.row = nullptr;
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
  if (root->down == root) {
    ctx->last_level = level;
    ctx->removal_top = top;
    ctx->tracked_count = t.count;
    ctx->tracked_row = t.row;
    *count = level;
    ctx->in_next = 0;
    return chosen;
  }
  if (level > forced) {
    DlxNode* prev = nodes[level - 1];
    r = prev->row;
    if (r->mult > 0) {
      if (!prev->col->removed) {
        n = prev;
      } else {
        n = prev->next;
        while (n != r && n->col->removed) n = n->next;
        if (n == r) goto backtrack;
      }
      goto try_node;
    }
  }
  r = t.row;
  if (!r || r->mult == 0) r = scan_rows(ctx);
  if (!r) goto backtrack;
  n = r->right;
  if (n == r) goto backtrack;

try_node:
  for (;;) {
    if (--ctx->poll_left < 0 && stop_due(ctx)) goto stop;
    chosen[level] = n->col->index;
    nodes[level] = n;
    t.row = nullptr;
    t.count = ctx->tracking ? r->count + 1 : 0;
    if (try_take(n->col, t)) break;
    n = n->right;
    if (n == r) goto backtrack;
  }
  level++;
  ctx->level_marks[level] = top;
  if (ctx->col_hook) {
    bool dead = false;
    for (DlxNode* p = root->right; p != root;) {
      DlxHeader* x = static_cast<DlxHeader*>(p);
      p = p->right;
      if (ctx->col_hook(ctx->col_arg, level, chosen, x->index)) continue;
      if (hook_remove(x)) dead = true;
      ctx->removals[top++] = x;
    }
    if (dead) goto backtrack;
  }
  goto enter;

backtrack:
  restore_level(ctx, level, top);
  if (level == forced) {
    end_search(ctx, forced, t);
    return nullptr;
  }
  level--;
  n = nodes[level];
  r = n->row;
  untake(n->col);
  n = n->right;
  if (n == r) goto backtrack;
  goto try_node;

stop:
  unwind(ctx, level, top);
  end_search(ctx, forced, t);
  return nullptr;
}

int dlx_each_bits(DlxContext* ctx, const int16_t* col_bit, int words, DlxBitsVisit visit, void* arg) {
  if (ctx->in_next || ctx->searching || words < 1 || words > DLX_EACH_WORDS) return DLX_EACH_REFUSED;
  ctx->scan_floor = scan_floor(ctx);
  if (!start_bit_search(ctx)) return DLX_EACH_REFUSED;
  ctx->in_next = 1;
  ctx->declaring = 0;
  ctx->stopped = 0;
  EachMemo& m = t_memo;
  if (++m.stamp == 0) {
    m.stamp = 1;
    m.slots.clear();
  }
  m.full = false;
  m.keys.clear();
  m.nodes.clear();
  m.edges.clear();
  m.pending.clear();
  m.tails.clear();
  const DlxBits& b = ctx->bits;
  m.unions.assign(size_t(b.rows + 3) * size_t(words), 0);
  m.place_bit.resize(size_t(std::max(b.cols, 1)));
  for (int c = 0; c < b.cols; c++) {
    const int bit = col_bit[b.col_index[c]];
    m.place_bit[size_t(c)] = bit >= 0 && bit < 32 * words ? bit : -1;
  }
  // The forced columns' bits lead every solution.
  for (int i = 0; i < ctx->forced; i++) {
    const int bit = col_bit[ctx->chosen[i]];
    if (bit >= 0 && bit < 32 * words) m.unions[size_t(bit >> 5)] |= 1u << (bit & 31);
  }
  const int r = b.count_bytes == 1 ? each_counted<uint8_t>(ctx, words, visit, arg)
                                   : each_counted<uint16_t>(ctx, words, visit, arg);
  trim_memo(m);
  ctx->in_next = 0;
  ctx->searching = 0;
  if (ctx->forced == 0) ctx->declaring = 1;
  return r == 1 ? DLX_EACH_DONE : r == 0 ? DLX_EACH_ENDED : DLX_EACH_STOPPED;
}

size_t dlx_memo_bytes() { return memo_bytes(t_memo); }

int dlx_abandon(DlxContext* ctx) {
  if (ctx->in_next) return EBUSY;
  if (!ctx->searching) return 0;
  if (ctx->bit_mode) {
    // The bitset search leaves the linked matrix as it found it.
    ctx->bit_mode = 0;
  } else {
    unwind(ctx, ctx->last_level, ctx->removal_top);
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

int dlx_set_stop_poll(DlxContext* ctx, DlxStopPoll fn, void* arg) {
  if (ctx->searching) return EBUSY;
  ctx->stop_poll = fn;
  ctx->stop_arg = arg;
  ctx->poll_left = DLX_POLL_STEPS;
  return 0;
}

// ---- Queries -----------------------------------------------------------------------------

int dlx_row_count(const DlxContext* ctx) { return ctx->rows_declared; }
int dlx_col_count(const DlxContext* ctx) { return ctx->cols_declared; }
int dlx_can_declare(const DlxContext* ctx) { return ctx->declaring; }
int dlx_idle(const DlxContext* ctx) { return ctx->searching ? 0 : 1; }
int dlx_stopped(const DlxContext* ctx) { return ctx->stopped; }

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

int dlx_col_rows(const DlxHeader* column, int* out) {
  int n = 0;
  for (const DlxNode* k = column->down; k != column; k = k->down) out[n++] = k->row->index;
  return n;
}

int dlx_row_cols(const DlxHeader* row, int* out) {
  int n = 0;
  for (const DlxNode* k = row->right; k != row; k = k->right) out[n++] = k->col->index;
  return n;
}
