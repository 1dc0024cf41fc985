#include "engine/model/dlx.h"
#include "engine/model/engine_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

int g_dlx_rows;
int g_dlx_cols;
int g_dlx_depth_limit;

namespace {
const EngineState kState{g_dlx_cols, g_dlx_depth_limit, g_dlx_rows};
}  // namespace

namespace {

// ---- Covering ---------------------------------------------------------------------

// Takes one entry off its row (the entry's column has left the choices).
inline void unlink_from_row(DlxContext* ctx, DlxNode* k, bool& dead) {
  k->left->right = k->right;
  k->right->left = k->left;
  DlxHeader* r = k->row;
  int n = --r->count;
  if (n == 0) dead = true;
  if (n < ctx->tracked_count) {
    ctx->tracked_count = n;
    ctx->tracked_row = r;
  }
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

// Column x leaves the choices because row of entry m is satisfied: every
// other entry of x leaves its row, then x leaves the column list.
inline void cover_col(DlxContext* ctx, DlxHeader* x, DlxNode* m, bool& dead) {
  for (DlxNode* k = x->down; k != x; k = k->down)
    if (k != m) unlink_from_row(ctx, k, dead);
  unlink_col_header(x);
}

inline void uncover_col(DlxHeader* x, DlxNode* m) {
  relink_col_header(x);
  for (DlxNode* k = x->up; k != x; k = k->up)
    if (k != m) relink_into_row(k);
}

// Takes column c once. Returns true when some unsatisfied row was left
// without a selectable entry while covering (a dead end; undo with untake).
bool take(DlxContext* ctx, DlxHeader* c) {
  bool dead = false;
  bool used = --c->mult == 0;
  for (DlxNode* n = c->down; n != c; n = n->down) {
    DlxHeader* r = n->row;
    if (--r->mult != 0) continue;
    used = true;
    r->up->down = r->down;
    r->down->up = r->up;
    for (DlxNode* m = r->right; m != r; m = m->right)
      if (m != n) cover_col(ctx, m->col, m, dead);
  }
  if (used) {
    unlink_col_header(c);
    bool ignored = false;
    int keep_count = ctx->tracked_count;
    DlxHeader* keep_row = ctx->tracked_row;
    for (DlxNode* n = c->down; n != c; n = n->down) unlink_from_row(ctx, n, ignored);
    // Only the covering of satisfied rows feeds the tracked row.
    ctx->tracked_count = keep_count;
    ctx->tracked_row = keep_row;
  }
  return dead;
}

void untake(DlxHeader* c) {
  if (c->removed) {
    for (DlxNode* n = c->up; n != c; n = n->up) relink_into_row(n);
    relink_col_header(c);
  }
  for (DlxNode* n = c->up; n != c; n = n->up) {
    DlxHeader* r = n->row;
    if (r->mult == 0) {
      for (DlxNode* m = r->left; m != r; m = m->left)
        if (m != n) uncover_col(m->col, m);
      r->up->down = r;
      r->down->up = r;
    }
    r->mult++;
  }
  c->mult++;
}

// ---- Hook removals ----------------------------------------------------------------

bool hook_remove(DlxContext* ctx, DlxHeader* x) {
  bool dead = false;
  int keep_count = ctx->tracked_count;
  DlxHeader* keep_row = ctx->tracked_row;
  for (DlxNode* k = x->down; k != x; k = k->down) unlink_from_row(ctx, k, dead);
  ctx->tracked_count = keep_count;
  ctx->tracked_row = keep_row;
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
  int* chosen = static_cast<int*>(std::realloc(ctx->chosen, sizeof(int) * cap));
  if (!chosen) return false;
  ctx->chosen = chosen;
  DlxNode** nodes = static_cast<DlxNode**>(std::realloc(ctx->chosen_nodes, sizeof(DlxNode*) * cap));
  if (!nodes) return false;
  ctx->chosen_nodes = nodes;
  int* marks = static_cast<int*>(std::realloc(ctx->level_marks, sizeof(int) * (cap + 1)));
  if (!marks) return false;
  ctx->level_marks = marks;
  ctx->depth_cap = static_cast<int>(cap);
  return true;
}

void clear_declarations(DlxContext* ctx) {
  DlxHeader& root = ctx->root;
  root.left = root.right = root.up = root.down = &root;
  root.row = root.col = &root;
  root.next = &root;
  root.index = root.count = root.mult = root.removed = 0;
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
  ctx->removal_top = 0;
  ctx->forced = 0;
  ctx->tracked_row = nullptr;
  ctx->tracked_count = 0;
  ctx->level_hook = nullptr;
  ctx->level_arg = nullptr;
  ctx->col_hook = nullptr;
  ctx->col_arg = nullptr;
  ctx->row_mult_sum = 0;
  ctx->col_mult_sum = 0;
}

DlxHeader* scan_rows(DlxContext* ctx) {
  DlxHeader* best = nullptr;
  int best_count = ctx->cols_declared + 1;
  for (DlxNode* p = ctx->root.down; p != &ctx->root; p = p->down) {
    DlxHeader* r = static_cast<DlxHeader*>(p);
    if (r->count < best_count) {
      best_count = r->count;
      best = r;
      if (best_count == 0) break;
    }
  }
  return best;
}

// Undoes the hook removals made on entering `level`.
void restore_level(DlxContext* ctx, int level, int& top) {
  while (top > ctx->level_marks[level]) hook_restore(ctx->removals[--top]);
}

}  // namespace

// ---- Building ------------------------------------------------------------------------

DlxContext* dlx_new(int rows, int columns) {
  if (rows < 0 || columns < 0) return nullptr;
  size_t nodes = size_t(rows) * size_t(columns);
  if (nodes > (size_t(1) << 31)) return nullptr;
  DlxContext* ctx = static_cast<DlxContext*>(std::calloc(1, sizeof(DlxContext)));
  if (!ctx) return nullptr;
  ctx->row_cap = rows;
  ctx->col_cap = columns;
  ctx->depth_cap = std::max(columns, 1);
  ctx->header_pool = static_cast<DlxHeader*>(std::malloc(sizeof(DlxHeader) * (size_t(rows) + columns + 1)));
  ctx->node_pool = static_cast<DlxNode*>(std::malloc(sizeof(DlxNode) * (nodes + 1)));
  ctx->row_table = static_cast<DlxHeader**>(std::malloc(sizeof(DlxHeader*) * (size_t(rows) + 1)));
  ctx->col_table = static_cast<DlxHeader**>(std::malloc(sizeof(DlxHeader*) * (size_t(columns) + 1)));
  ctx->entry_bits = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * ((nodes + 31) / 32 + 1)));
  ctx->chosen = static_cast<int*>(std::malloc(sizeof(int) * size_t(ctx->depth_cap)));
  ctx->chosen_nodes = static_cast<DlxNode**>(std::malloc(sizeof(DlxNode*) * size_t(ctx->depth_cap)));
  ctx->level_marks = static_cast<int*>(std::malloc(sizeof(int) * (size_t(ctx->depth_cap) + 1)));
  // Each column leaves the list at most once at a time, so the hook's
  // removals never outnumber the columns.
  ctx->removals = static_cast<DlxHeader**>(std::malloc(sizeof(DlxHeader*) * (size_t(columns) + 1)));
  if (!ctx->header_pool || !ctx->node_pool || !ctx->row_table || !ctx->col_table ||
      !ctx->entry_bits || !ctx->chosen || !ctx->chosen_nodes || !ctx->level_marks ||
      !ctx->removals) {
    dlx_free(ctx);
    return nullptr;
  }
  clear_declarations(ctx);
  g_dlx_rows = rows;
  g_dlx_cols = columns;
  return ctx;
}

void dlx_free(DlxContext* ctx) {
  if (!ctx) return;
  std::free(ctx->header_pool);
  std::free(ctx->node_pool);
  std::free(ctx->row_table);
  std::free(ctx->col_table);
  std::free(ctx->entry_bits);
  std::free(ctx->chosen);
  std::free(ctx->chosen_nodes);
  std::free(ctx->level_marks);
  std::free(ctx->removals);
  std::free(ctx);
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
  take(ctx, c);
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

int* dlx_next(DlxContext* ctx, int* count) {
  if (ctx->in_next) return nullptr;
  ctx->in_next = 1;
  const int forced = ctx->forced;
  int* chosen = ctx->chosen;
  DlxNode** nodes = ctx->chosen_nodes;
  DlxHeader* const root = &ctx->root;
  int level;
  int top;  // height of the removal stack
  DlxNode* n;
  DlxHeader* r;

  if (!ctx->searching) {
    ctx->searching = 1;
    ctx->declaring = 0;
    ctx->tracked_row = nullptr;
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
  if (g_dlx_depth_limit && level > g_dlx_depth_limit) goto backtrack;
  if (root->down == root) {
    ctx->last_level = level;
    ctx->removal_top = top;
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
  r = ctx->tracked_row;
  if (!r || r->mult == 0) r = scan_rows(ctx);
  n = r->right;
  if (n == r) goto backtrack;

try_node:
  for (;;) {
    chosen[level] = n->col->index;
    nodes[level] = n;
    ctx->tracked_row = nullptr;
    ctx->tracked_count = ctx->tracking ? r->count + 1 : 0;
    if (!take(ctx, n->col)) break;
    untake(n->col);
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
      if (hook_remove(ctx, x)) dead = true;
      ctx->removals[top++] = x;
    }
    if (dead) goto backtrack;
  }
  goto enter;

backtrack:
  restore_level(ctx, level, top);
  if (level == forced) {
    ctx->searching = 0;
    if (forced == 0) ctx->declaring = 1;
    ctx->in_next = 0;
    return nullptr;
  }
  level--;
  n = nodes[level];
  r = n->row;
  untake(n->col);
  n = n->right;
  if (n == r) goto backtrack;
  goto try_node;
}

int dlx_abandon(DlxContext* ctx) {
  if (ctx->in_next) return EBUSY;
  if (!ctx->searching) return 0;
  int level = ctx->last_level;
  int top = ctx->removal_top;
  for (;;) {
    restore_level(ctx, level, top);
    if (level == ctx->forced) break;
    level--;
    untake(ctx->chosen_nodes[level]->col);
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
