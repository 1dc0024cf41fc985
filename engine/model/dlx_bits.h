// The search on bitsets of the exact cover and what the memoised enumeration
// shares with the rest of it: the layout of a level's state, the search
// itself, the stop poll and the end of a search. For dlx.cpp and dlx_memo.cpp
// only; other callers use dlx.h and dlx_memo.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/model/dlx.h"

namespace dlx_bits {

// The fewest entries an unsatisfied row can have during this search: 1 when
// no row starts without an entry and no hook removes columns, because a
// choice that leaves a row without entries is a dead end and never stays
// taken; else 0.
inline int scan_floor(const DlxContext* ctx) {
  if (ctx->col_hook) return 0;
  for (const DlxNode* p = ctx->root.down; p != &ctx->root; p = p->down)
    if (static_cast<const DlxHeader*>(p)->count == 0) return 0;
  return 1;
}

// Whether the stop poll ends the search now; counts the next steps afresh.
inline bool stop_due(DlxContext* ctx) {
  ctx->poll_left = DLX_POLL_STEPS;
  if (!ctx->stop_poll || !ctx->stop_poll(ctx->stop_arg)) return false;
  ctx->stopped = 1;
  return true;
}

// The search is over (no more solutions, or stopped or abandoned with its
// choices undone): the context is idle, and takes declarations again once
// nothing is forced.
inline void search_over(DlxContext* ctx) {
  ctx->searching = 0;
  ctx->bit_mode = 0;
  ctx->in_next = 0;
  if (ctx->forced == 0) ctx->declaring = 1;
}

// ---- The search on bitsets -----------------------------------------------------------
//
// For a small matrix whose rows and columns all have multiplicity 1, the
// state of the search is the set of columns still a choice, the set of rows
// still unsatisfied and each row's count of selectable entries; each level
// keeps its own copy, so undoing a choice is going back to the level before.
// Taking a column satisfies each of its rows and removes every other column
// of those rows, in the same order as the linked form (dlx.cpp), so the counts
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
bool start_bit_search(DlxContext* ctx);

}  // namespace dlx_bits
