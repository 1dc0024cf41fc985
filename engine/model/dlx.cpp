#include "engine/model/dlx.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/model/dlx_bits.h"
#include "engine/model/engine_state.h"

using namespace dlx_bits;

int g_dlx_rows;
int g_dlx_cols;
int g_dlx_depth_limit;

namespace {
const EngineState kState{g_dlx_cols, g_dlx_depth_limit, g_dlx_rows};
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

}  // namespace

// ---- The search on bitsets (dlx_bits.h) ------------------------------------------------

// Whether this search can run on the bitsets; if so, lays the matrix out for
// it as the forced choices left it.
bool dlx_bits::start_bit_search(DlxContext* ctx) {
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

namespace {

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

// The linked search is over: the tracked row is kept for the next one.
void end_search(DlxContext* ctx, const Tracked& t) {
  search_over(ctx);
  ctx->tracked_count = t.count;
  ctx->tracked_row = t.row;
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
    if (!sol) search_over(ctx);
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
    end_search(ctx, t);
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
  end_search(ctx, t);
  return nullptr;
}
int dlx_abandon(DlxContext* ctx) {
  if (ctx->in_next) return EBUSY;
  if (!ctx->searching) return 0;
  // The bitset search leaves the linked matrix as it found it.
  if (!ctx->bit_mode) unwind(ctx, ctx->last_level, ctx->removal_top);
  search_over(ctx);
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
