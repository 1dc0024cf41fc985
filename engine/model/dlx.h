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
// All memory is taken when the context is built; the search allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct DlxHeader;

struct DlxNode {
  DlxNode* left;
  DlxNode* right;
  DlxNode* up;
  DlxNode* down;
  DlxHeader* row;  // row header of the entry
  DlxHeader* col;  // column header of the entry
  DlxNode* next;   // the entry to the right in declaration order (row header at the end)
};

// A row header heads its entries horizontally and sits in the root's vertical
// list; a column header heads its entries vertically and sits in the root's
// horizontal list.
struct DlxHeader : DlxNode {
  int index;    // row or column number given at declaration
  int count;    // row: entries still selectable; column: its entries
  int mult;     // remaining multiplicity
  int removed;  // column: 1 while out of the column list
  int place;    // rank among the rows, respectively the columns, in declaration order
};

using DlxLevelHook = int (*)(void* arg, int level, const int* chosen);
using DlxColHook = int (*)(void* arg, int level, const int* chosen, int column);
// Asked every DLX_POLL_STEPS choices the search tries: non-zero ends the
// search at once.
using DlxStopPoll = int (*)(void* arg);

// A choice costs at most a few microseconds on the largest matrix a logic
// makes, so a stop is seen within a fraction of a millisecond there, and the
// poll itself costs nothing measurable.
inline constexpr int DLX_POLL_STEPS = 256;

// The search on bitsets (see dlx_bits.h) takes a matrix of at most this many
// rows and columns whose multiplicities are all 1 and that has no hook or
// depth limit.
inline constexpr int DLX_BIT_ROWS = 256;
inline constexpr int DLX_BIT_COLS = 256;

// The arrays of the bitset search: the matrix by row and by column (places in
// declaration order), and per level the columns still a choice, the rows still
// unsatisfied and the rows' counts when the level was entered.
struct DlxBits {
  int rows, cols;
  int words;             // of a column set: 1, 2 or 4
  int count_bytes;       // of a row's count: 1 when no row has 256 entries, else 2
  int32_t* rstart;       // per row its first entry in row_cols
  int32_t* rlen;
  int32_t* row_cols;     // the entries' columns, row by row
  int32_t* pos_row;      // the row of each entry of row_cols
  int32_t* cstart;       // per column its first row in col_rows
  int32_t* clen;
  int32_t* col_rows;     // the entries' rows, column by column
  int32_t* col_index;    // per column its number
  int32_t* single;       // per row its one column that is in no other row, or -1
  uint64_t others[4];    // the rows without such a column
  uint64_t* levels;      // the levels' states
  int tail;              // level where the last solution's tail began, -1 none
};

struct DlxContext {
  DlxHeader root;
  int headers_used;
  int nodes_used;
  DlxHeader* header_pool;  // rows + columns
  DlxNode* node_pool;      // rows x columns
  DlxHeader** row_table;   // per row number
  DlxHeader** col_table;   // per column number
  uint32_t* entry_bits;    // bit row * columns + column
  int cols_declared;
  int rows_declared;
  int rows_counted;
  int tracking;            // 1: branch on the row tracked while covering
  int declaring;           // declarations and forcing allowed
  int searching;           // 0 idle, 1 just started, 2 under way
  int in_next;             // guard against a hook calling dlx_next
  int last_level;          // level of the last solution
  int scan_floor;          // the fewest entries an unsatisfied row can have while searching
  int* chosen;             // forced columns, then the chosen ones (the solution)
  int row_cap;
  int forced;
  DlxNode** chosen_nodes;  // entry taken at each level (null for forced ones)
  int* level_marks;        // removal-stack height at each level's entry
  DlxHeader** removals;    // columns removed by the column hook
  int removal_top;         // height of the removal stack while a solution is out
  int col_cap;
  DlxHeader* tracked_row;
  int tracked_count;
  DlxLevelHook level_hook;
  void* level_arg;
  DlxColHook col_hook;
  void* col_arg;
  DlxStopPoll stop_poll;
  void* stop_arg;
  int poll_left;           // choices to try before the next poll
  int stopped;             // the last search ended by the stop poll
  // Depth bookkeeping: a column of multiplicity m can be taken m times, so the
  // search can go deeper than the number of columns.
  int depth_cap;           // entries of chosen and chosen_nodes
  int64_t row_mult_sum;
  int64_t col_mult_sum;
  // The bitset search: whether this search runs on it, and its arrays.
  int bit_mode;
  int32_t* bit_nodes;      // entry (place in row_cols) taken at each level
  DlxBits bits;
  // What each buffer has room for: a freed context is kept for the next
  // dlx_new of its thread, which reuses the buffers that are large enough.
  size_t room_headers, room_nodes, room_rows, room_cols, room_bits, room_depth, room_bitform;
  char* bit_block;
};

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
// A stop poll that answers non-zero also ends the enumeration: null, every
// choice above the forced ones undone, and dlx_stopped says so.
int* dlx_next(DlxContext* ctx, int* count);
void dlx_free(DlxContext* ctx);
// Every solution as a bitset, with a memo: dlx_each_bits (dlx_memo.h).

int dlx_unforce(DlxContext* ctx);
int dlx_reset(DlxContext* ctx);
int dlx_abandon(DlxContext* ctx);
// Declaration words: kind in bits 16-17 (1 row, 2 column), index in the low 16
// bits, multiplicity 1. Entry words: row in the high 16 bits, column in the low.
int dlx_declare_all(DlxContext* ctx, int decl_count, int entry_count, const uint32_t* decls,
                    const uint32_t* entries);
int dlx_set_level_hook(DlxContext* ctx, DlxLevelHook fn, void* arg);
int dlx_set_col_hook(DlxContext* ctx, DlxColHook fn, void* arg);
int dlx_set_stop_poll(DlxContext* ctx, DlxStopPoll fn, void* arg);

int dlx_row_count(const DlxContext* ctx);
int dlx_col_count(const DlxContext* ctx);
int dlx_can_declare(const DlxContext* ctx);
int dlx_idle(const DlxContext* ctx);
// 1 when the last enumeration was ended by the stop poll (until the next
// dlx_next starts another).
int dlx_stopped(const DlxContext* ctx);
int dlx_row_declared(const DlxContext* ctx, int row);
int dlx_col_declared(const DlxContext* ctx, int column);
int dlx_entry_declared(const DlxContext* ctx, int row, int column);
int dlx_forced_count(const DlxContext* ctx);
int dlx_forced_list(const DlxContext* ctx, int* out);
int dlx_col_rows(const DlxHeader* column, int* out);
int dlx_row_cols(const DlxHeader* row, int* out);
