// Exact-cover logic: a logic of truths (base sets) and links (cover sets), a
// cover search or a footprint search is turned into an exact-cover matrix
// (dlx.h) and the solutions are turned back into candidate bitsets.
//
// In the matrix of a logic the ROWS are the sets and the COLUMNS the
// candidates: a truth row must hold exactly one true candidate (a row of the
// virtual set may ask for more), a link row at most one; a slack column of a
// link lets the link stay without a true candidate. Every solution is one
// permutation of the truths and is stored in the permutation ring (perms.h),
// from which the result collection (path_logic.h) reads the eliminations and
// assignments.
//
// One build at a time: the builder's state is global, and each use creates its
// own matrix, searches it and frees it before it returns.
#pragma once

#include <cstdint>

#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/dlx.h"
#include "engine/model/paths.h"

inline constexpr int DLX_STAMP_START = 0x20000003;
inline constexpr int DLX_COL_TABLE = 2048;   // most columns one build may declare
inline constexpr int MAX_AUR_HITS = 1000;    // rejected solutions kept in g_aur_hits
inline constexpr int MAX_DLX_PERMS = 0x3ffffe;  // most permutations of one truth solving
inline constexpr int BIG_PERMS = 89999;         // the limit a caller may ask for
inline constexpr int MAX_ASOLLEN = 49997;    // entries of g_cover_sets
inline constexpr int MAX_COVERS = 2999;      // covers stored by find_exact_covers
// Marks an entry of g_cover_sets that is an almost-locked-set list entry (a
// number below MAX_ALS + 1) rather than a set number. It lies above every
// entry number, so entry and mark never overlap.
inline constexpr int16_t COVER_ALS_FLAG = 0x400;
inline constexpr int16_t COVER_INDEX_MASK = COVER_ALS_FLAG - 1;
inline constexpr int MAX_RELAXED = 64;       // relaxed sets of one footprint search
inline constexpr int MAX_FOOTPRINTS = 500;   // distinct relaxed footprints recorded

// Roles of the sets during a build (g_set_roles).
enum : uint8_t {
  ROLE_BASE = 0x01,
  ROLE_LINK_CAND = 0x02,  // a link candidate (solved as a link unless left out)
  ROLE_LINK = 0x08,       // link or cover; links get 10 in truth solving
  ROLE_COLUMN = 0x10,     // minimum cover: already a column; reductions: tried
  ROLE_OUT = 0x20,        // left out of the matrix
};

// Bdlxadd row kinds.
enum : int { ADD_BASE_ROW = 4, ADD_LINK_ROW = 8 };

// solve_path flags.
enum : int { SP_ZONES = 0x1, SP_NO_VSET = 0x8, SP_BIG = 0x20 };

// solve_set_list modes.
enum : int {
  SSL_SAVE = 0x2,      // save the result as the reference
  SSL_CHECK = 0x4,     // check every solution against the reference
  SSL_COVERED = 0x10,  // refuse when some base can is in no link
  SSL_ACCEPT_BIG = 0x20,
};

// Results of dlx_solutions and solve_set_list.
enum : int {
  DLX_BAD_ASSUMPTION = -1,
  DLX_DONE = 0,
  SSL_UNCOVERED = 0x8000,
  SSL_EMPTY = 0x1000000,
  DLX_NO_SOLUTION = 0x4000000,
  DLX_CONTRADICTED = 0x8000000,
  DLX_TOO_MANY = 0x20000000,
};

// ---- Builder state ----------------------------------------------------------------
extern int d_rows, d_cols;  // capacities given to dlx_new
extern int d_sets, d_cans;  // rows and columns declared so far
extern int g_dlx_stamp;     // generation of the builds
extern int g_dlx_col_stamp[NCANDS];   // == g_dlx_stamp: the candidate has a column
extern int16_t g_dlx_cand_col[NCANDS];  // its column minus 1 (cover search: its row)
extern int16_t g_dlx_col_cand[DLX_COL_TABLE];  // candidate of each column, -1 slack
extern int16_t g_dlx_set_row[NSETS];           // row of each declared set
extern int16_t g_dlx_col_set[DLX_COL_TABLE];   // cover searches: the set of each column

extern LogicPath* g_dlx_path;  // the path being solved
extern int g_dlx_false_count;  // assumed-false candidates left out
extern int g_dlx_sol_count;    // solutions accepted (stored permutations)
extern int g_dlx_sol_len;      // the last solution's length
extern CanSet g_dlx_sol_cans;  // and its candidates

// Reference check: saved by one solve_set_list (mode 2), enforced by a later
// one (mode 4).
extern int g_dlx_check;
extern CanSet g_check_elims;
extern CanSet g_check_assigns;
extern int g_check_count;

// AUR bookkeeping.
extern int g_aur_hit_count;
extern CanSet g_aur_hits[MAX_AUR_HITS];  // base cans of solutions an AUR set rejected
extern int g_aur_effect;  // 1 the AURs changed the eliminations, 2 the assignments

// 1: the truth solvings take their solutions from the memoised enumeration
// (dlx_each_bits) where the matrix allows it; 0: one by one from dlx_next.
// Both give the same solutions in the same order; 0 is the reference the
// tests and benchmarks compare with.
extern int g_solution_memo;
extern int g_perm_count;      // permutations of the last successful truth solving
extern int g_big_perm_count;  // where solve_set_list gave up in mode 0x20

// Covers stored by find_exact_covers (minimum cover counts its covers here too).
extern int g_cover_count;
extern int16_t* g_cover_starts[MAX_COVERS];  // first entry of each cover
extern uint16_t g_cover_lens[MAX_COVERS];
extern int16_t g_cover_sets[MAX_ASOLLEN];    // set numbers, or ALS entries | COVER_ALS_FLAG
extern int g_cover_min_len;                  // least length of the last cover search

extern uint8_t g_set_roles[NSETS];
extern CanSet g_logic_cans;       // cans of the truths of the logic being solved
extern CanSet g_link_cans;        // cans of its selected links
extern CanSet g_prune_link_cans;  // large paths: cans of the selected links

// Above 0 while an operation that cleared g_stop runs its searches: a stop
// raised before one of them starts ends it too (engine thread only).
extern int g_stop_owned;
// Owns the stop word while it lives, when own is true.
struct StopOwner {
  explicit StopOwner(bool own) : own_(own) { g_stop_owned += own_ ? 1 : 0; }
  ~StopOwner() { g_stop_owned -= own_ ? 1 : 0; }
  StopOwner(const StopOwner&) = delete;
  StopOwner& operator=(const StopOwner&) = delete;

 private:
  bool own_;
};

// ---- Operations ------------------------------------------------------------------------
// Adds set as row d_sets + 1: flags ADD_BASE_ROW or ADD_LINK_ROW. 0, or 1 on a
// limit or a refused declaration.
int Bdlxadd(DlxContext* ctx, int set, int flags);
// Truth solving of an edit-buffer path: 0 success, the value of g_stop when
// stopped, -999999 (PATH_FAILED) on failure, the path's flag word when it has
// no truths.
int solve_path(int path, int flags);
// Truth solving of a set list whose roles are in g_set_roles (1 base, 2 link,
// 0x20 skipped); the result word of collect_results, or SSL_EMPTY,
// SSL_UNCOVERED, DLX_CONTRADICTED, DLX_TOO_MANY (mode 0x20), PATH_FAILED.
int solve_set_list(int path, const int16_t* sets, int count, int mode);
// The solution loop of both truth solvings: DLX_DONE, DLX_BAD_ASSUMPTION,
// DLX_NO_SOLUTION, DLX_TOO_MANY or DLX_CONTRADICTED.
int dlx_solutions(DlxContext* ctx, int mode);

// The fewest selected links of an exact cover of the base candidates, 0 when
// there is none; covers longer than base count + extra are not looked at.
int min_exact_cover(const int16_t* bases, int base_count, const int16_t* links, int link_count,
                    int extra);
int path_min_cover(int path, int extra);
// Stores every exact cover of the mask by sets of the first list and almost
// locked sets (ALS entry numbers) of the second that uses at least one of the
// second; returns g_cover_count.
int find_exact_covers(const CanSet& mask, const int16_t* sets, int count, const int16_t* als,
                      int als_count);
// The ways to place truths inside an area; *truths is the number of
// candidates of a footprint. Returns the number of footprints (0 on failure).
int aur_footprints(const int16_t* sets, int count, int* truths, const CanSet& area);
// The same with the sets of over-represented kinds relaxed: -1 non-uniform,
// -2 open, 0 on failure, else the number of footprints.
int relaxed_footprints(const int16_t* sets, int count, int* truths, const AurSet& aur,
                       const CanSet& area);
