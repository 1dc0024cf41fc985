// Exact cover on dancing links, with multiplicities.
//
// The ROWS are the constraints: row r must be covered exactly mult(r) times.
// The COLUMNS are the choices: column c may be taken up to mult(c) times, and
// taking it covers once every row it has an entry in. Every operation returns
// an errno value: 0 success, EBUSY (16) not allowed now, EINVAL (22) index out
// of range or column not available, EEXIST (17) already declared, ENOMEM (12)
// capacity exceeded, ENOENT (2) not declared or nothing to undo.
//
// Use: dlx_new, declare rows, columns and entries, optionally force columns,
// then pull solutions with dlx_next until it returns null, then dlx_free.
// Memory is taken while declaring; the search allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// A row or column header as the list queries take it (dlx_row_header,
// dlx_col_header): the context and the header's place in declaration order,
// -1 for one that is not declared.
struct DlxHeader {
  const struct DlxContext* ctx;
  int32_t row;  // the row header's place, or -1
  int32_t col;  // the column header's place, or -1
};

using DlxLevelHook = int (*)(void* arg, int level, const int* chosen);
using DlxColHook = int (*)(void* arg, int level, const int* chosen, int column);

// Where an entry sits in its column's fixed list: its row (place in
// declaration order) and its bit among the rows' selectable-entry bits.
struct DlxItem {
  int32_t row;
  int32_t bit;  // word bit / 64, bit bit % 64 of row_bits
};

// The matrix. Rows and columns are kept in declaration order (row k is the
// k-th declared row, whatever its number). An entry never leaves its column,
// so each column lists its entries in one fixed array. Each row holds one bit
// per entry, in row order, set while the entry's column is a choice, and the
// count of those bits; covering a column clears its bits in its other rows.
// The unsatisfied rows stay in a doubly linked list in declaration order, so
// that the branching scan and the test for a solution see them in that order.
struct DlxContext {
  // Rows, by place (row_cap + 1 entries; place row_cap is the list's root).
  int32_t* r_count;        // entries still selectable
  int32_t* r_mult;         // remaining multiplicity
  int32_t* r_up;           // the list of unsatisfied rows
  int32_t* r_down;
  int32_t* r_index;        // row number given at declaration
  int32_t* r_start;        // its first entry (place in row order)
  int32_t* r_len;          // its entries
  int32_t* r_word;         // its first word of row_bits
  // Columns, by place.
  int32_t* c_mult;         // remaining multiplicity
  uint8_t* c_gone;         // 1 while it is not a choice
  int32_t* c_index;        // column number given at declaration
  int32_t* c_start;        // first place in col_items
  int32_t* c_len;          // entries
  // Entries: in declaration order (row and column places), then row by row
  // (the column and row of each place), and per column.
  int32_t* e_row;
  int32_t* e_col;
  int32_t* row_cols;
  int32_t* pos_row;
  DlxItem* col_items;
  uint64_t* row_bits;
  int entry_alloc;         // room for entries
  char* entry_block;       // where the entry arrays live
  size_t entry_bytes;      // and its size
  int nodes_used;          // entries declared
  int arranged;            // the row and column arrays match the declarations
  int32_t* row_table;      // place + 1 per row number, 0 when undeclared
  int32_t* col_table;      // place + 1 per column number
  uint32_t* entry_bits;    // bit row * columns + column
  size_t entry_bit_words;  // its room
  int cols_declared;
  int rows_declared;
  int rows_counted;
  int tracking;            // 1: branch on the row tracked while covering
  int declaring;           // declarations and forcing allowed
  int searching;
  int in_next;             // guard against a hook calling dlx_next
  int last_level;          // level of the last solution
  int scan_floor;          // the fewest entries an unsatisfied row can have while searching
  int* chosen;             // forced columns, then the chosen ones (the solution)
  int row_cap;
  int forced;
  int32_t* chosen_nodes;   // entry (place in row order) taken at each level, -1 for forced ones
  int* level_marks;        // removal-stack height at each level's entry
  int32_t* removals;       // column places removed by the column hook (and room for
                           // the row and column cursors of laying the entries out)
  int removal_top;         // height of the removal stack while a solution is out
  int col_cap;
  int32_t tracked_row;     // row place, -1 when none
  int tracked_count;
  DlxLevelHook level_hook;
  void* level_arg;
  DlxColHook col_hook;
  void* col_arg;
  // Depth bookkeeping: a column of multiplicity m can be taken m times, so the
  // search can go deeper than the number of columns.
  int depth_cap;           // usable entries of chosen and chosen_nodes
  int depth_alloc;         // allocated entries
  int64_t row_mult_sum;
  int64_t col_mult_sum;
  // One block for the tables sized by the capacities. A freed context is kept
  // for the next dlx_new of its thread, which reuses whatever room it has.
  char* arena;
  size_t arena_bytes;
  // The same search on bitsets, for a matrix of at most DLX_BIT_ROWS rows and
  // DLX_BIT_COLS columns whose multiplicities are all 1 and that has no hook
  // or depth limit: per level the columns still a choice, the rows still
  // unsatisfied and the rows' counts when it was entered. The matrix above
  // stays as the forced choices left it.
  int bit_mode;            // this search runs on the bitsets
  int bit_words;           // words of a column set (1, 2, 4, 8 or 12)
  int bit_count_bytes;     // of a row's count: 1 when no row has 256 entries, else 2
  uint64_t* bit_levels;    // the levels' states
  // Rows whose only column left is one that is in no other row (the slack of
  // a link) are taken one after the other without a choice; once only such
  // rows are left, the rest of the solution is written at once.
  int32_t* bit_single;     // per row place: its one column that is in no other row, or -1
  uint64_t bit_others[6];  // the rows without such a column
  int bit_tail;            // level where the last solution's tail began, -1 none
  // When every row's columns ascend in row order, a row's selectable columns
  // are the bits of its mask still a choice.
  int bit_ascending;
  uint64_t* bit_masks;     // per row its words of columns
  int32_t* bit_mask_at;    // per row where they start; then its first word, then their number
};

inline constexpr int DLX_BIT_ROWS = 384;
inline constexpr int DLX_BIT_COLS = 768;

// The most choices one solution may hold; declarations that would allow a
// deeper search are refused with ENOMEM.
inline constexpr int DLX_MAX_DEPTH = 1 << 20;

extern int g_dlx_rows;         // capacities given to the last dlx_new
extern int g_dlx_cols;
extern int g_dlx_depth_limit;  // non-zero: no branch with more choices than this

DlxContext* dlx_new(int rows, int columns);
int dlx_decl_row(DlxContext* ctx, int row, int multiplicity);
int dlx_decl_col(DlxContext* ctx, int column, int multiplicity);
int dlx_decl_entry(DlxContext* ctx, int row, int column);
int dlx_force(DlxContext* ctx, int column);
// The next solution: the forced columns followed by the chosen ones, *count
// of them; null when the enumeration is over (the next call starts afresh).
int* dlx_next(DlxContext* ctx, int* count);
void dlx_free(DlxContext* ctx);

int dlx_unforce(DlxContext* ctx);
int dlx_reset(DlxContext* ctx);
int dlx_abandon(DlxContext* ctx);
// Declaration words: kind in bits 16-17 (1 row, 2 column), index in the low 16
// bits, multiplicity 1. Entry words: row in the high 16 bits, column in the low.
int dlx_declare_all(DlxContext* ctx, int decl_count, int entry_count, const uint32_t* decls,
                    const uint32_t* entries);
int dlx_set_level_hook(DlxContext* ctx, DlxLevelHook fn, void* arg);
int dlx_set_col_hook(DlxContext* ctx, DlxColHook fn, void* arg);

int dlx_row_count(const DlxContext* ctx);
int dlx_col_count(const DlxContext* ctx);
int dlx_can_declare(const DlxContext* ctx);
int dlx_idle(const DlxContext* ctx);
int dlx_row_declared(const DlxContext* ctx, int row);
int dlx_col_declared(const DlxContext* ctx, int column);
int dlx_entry_declared(const DlxContext* ctx, int row, int column);
int dlx_forced_count(const DlxContext* ctx);
int dlx_forced_list(const DlxContext* ctx, int* out);
// The header of a declared row or column (cell 0 when it is not declared).
DlxHeader dlx_row_header(const DlxContext* ctx, int row);
DlxHeader dlx_col_header(const DlxContext* ctx, int column);
int dlx_col_rows(const DlxHeader* column, int* out);
int dlx_row_cols(const DlxHeader* row, int* out);
