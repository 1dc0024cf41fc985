// The edit buffer: every piece of logic the program holds is one LogicPath
// record, with its truths (base sets) and links (cover sets) as two SetBits
// bitsets over the 326 set numbers in a shared pool, a candidate mask, and the
// counts that evaluation and classification fill in.
//
// The current truths and links are reached through g_cur_truths/g_cur_links,
// which point either at a path's pair in the pool or at the working pair.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// ---- Set bitsets -------------------------------------------------------------
// Set s is bit (s & 7) of byte (s >> 3); sets 0-325 are used, the ten bits
// above stay clear. The helpers ignore set numbers outside 0-325.
struct SetBits {
  uint8_t bytes[42];
};
static_assert(sizeof(SetBits) == 42);

inline bool setbits_test(const SetBits& b, int s) {
  return static_cast<unsigned>(s) < NSETS && ((b.bytes[s >> 3] >> (s & 7)) & 1) != 0;
}
inline void setbits_set(SetBits& b, int s) {
  if (static_cast<unsigned>(s) < NSETS) b.bytes[s >> 3] = static_cast<uint8_t>(b.bytes[s >> 3] | (1u << (s & 7)));
}
inline void setbits_clear(SetBits& b, int s) {
  if (static_cast<unsigned>(s) < NSETS) b.bytes[s >> 3] = static_cast<uint8_t>(b.bytes[s >> 3] & ~(1u << (s & 7)));
}
inline void setbits_toggle(SetBits& b, int s) {
  if (static_cast<unsigned>(s) < NSETS) b.bytes[s >> 3] = static_cast<uint8_t>(b.bytes[s >> 3] ^ (1u << (s & 7)));
}
void setbits_zero(SetBits& b);
// 63-bit signature of a truth bitset: the signature of a subset is a subset
// of the signature (see add_path).
uint64_t truth_signature(const SetBits& b);

// ---- Limits -----------------------------------------------------------------
inline constexpr int MAX_PATH = 4999;        // most paths the buffer may hold
inline constexpr int PATH_SLOTS = 5000;      // records in g_paths (one more than MAX_PATH)
inline constexpr int MAX_LIST_SETS = 200;    // most bases or links a list counts
inline constexpr int PATH_LIST_INDEX = 200;  // list index of every stored path
inline constexpr int PROGRESS_LIST_INDEX = 1000;  // scratch lists of the reduction display
inline constexpr int LIST_POOL_SIZE = PROGRESS_LIST_INDEX + NSETS;
inline constexpr int SETBITS_PAIR_BYTES = 84;  // truths and links of one path
inline constexpr int RANK_UNEVALUATED = 4096;
inline constexpr int NVERTS = 20000;         // stack of gr_visit
inline constexpr int PATH_FAILED = -999999;  // a failed or stopped evaluation

// ---- Path flag bits -----------------------------------------------------------
enum : uint32_t {
  PF_MARKED_ONLY = 0x400,       // too large: links only marked
  PF_KIND_A = 0x1000,           // kind bits a search passes with a found chain
  PF_KIND_B = 0x2000,
  PF_KIND_EXTRA = 0x4000,       // the search passed an extra value
  PF_KIND_MASK = 0x7000,
  PF_ORDERED = 0x10000,         // ordered truths present
  PF_RANKED = 0x40000,          // the classifier worked out the rank
  PF_KEEP_ON_RESET = 0x90000,   // bits reset_path_result keeps
  PF_CLASSIFIED = 0x100000,     // named by the classifier
  PF_BAD_ASSUMPTION = 0x200000, // an assumed-true candidate could not be forced
  PF_STORED = 0x400000,         // stored by add_path or new_path_from_marks
  PF_EVALUATED = 0x1000000,     // set by every truth solving and reduction
  PF_ZONES = 0x2000000,         // result has elimination-zone candidates
  PF_TOO_BIG = 0x20000000,      // too large for exact cover, or a build limit
  PF_HAS_ELIMS = 0x40000000,    // result has eliminations
  PF_ILLEGAL = 0x80000000,      // the logic has no permutation
};

// Flag bits of the add_path duplicate test and of sets_to_lists.
enum : int {
  ADD_TEST_DUPLICATES = 0x3,    // either bit runs the duplicate test
  LIST_TOP_DOWN = 0x10000000,   // sets_to_lists walks the sets from 325 down
};

// add_path results.
enum : int {
  ADD_STORED = 0,
  ADD_DUPLICATE = 1,  // an earlier path has the same truths
  ADD_CONTAINS = 2,   // an earlier path's truths are a proper subset of the new ones
  ADD_FULL = 3,       // the buffer already holds MAX_PATH paths; nothing stored
};

// g_set_flags bits.
enum : uint16_t {
  SF_FLAGGED = 0x0001,        // survives list rebuilds
  SF_ALL_PERMS = 0x4000,      // cleared before each evaluation
  SF_SELECTED_LINK = 0x8000,  // selected link of the current link list
};

// ---- The path record -------------------------------------------------------------
struct LogicPath {
  int16_t ordered[80];          // truths in chain order (with PF_ORDERED)
  uint32_t mask[24];            // candidate c is bit c & 31 of word c >> 5
  uint32_t flags;               // PF_* and the bits of evaluation and steps
  int32_t link_index;           // first entry of the link list in g_link_pool
  int32_t base_index;           // first entry of the base list in g_base_pool
  int32_t truth_offset;         // byte offset of the truth bits in the pool
  int32_t link_offset;          // truth_offset + 42
  int16_t base_count;
  int16_t ordered_count;        // at most 80
  int16_t link_count;
  int16_t solve_counts[3];      // link status bits, links kept, base candidates
  int16_t shown_group;          // cover group shown with the path
  int16_t chain_end;            // list entry after the ordered truths (a chain's target)
  int16_t elim_count;
  int16_t assign_count;
  int16_t result_word;          // elimination-zone candidates
  int16_t als_cover;            // ALS cover chosen by the classifier, -1 none
  int32_t perm_count;           // truth permutations of the last evaluation
  int16_t rank;                 // links minus truths; RANK_UNEVALUATED
  int16_t search_letter;
  int16_t search_values[2];
  uint32_t class_flags;
  int32_t weight;               // lower is better
  int32_t search_extra;         // with PF_KIND_EXTRA, else 0
  int16_t weight_correction;
};

// The entries the step solver sorts its found paths by. The key's fields,
// from the top: base count (bits 40 up), weight above the lowest (bits 16-39),
// the upper-case first and second letter of the name (bits 8-15 and 0-7).
struct PathSortKey {
  uint64_t key;
  int16_t index;      // path index
  int16_t chain_end;  // compared on a tie of the keys
};
static_assert(sizeof(PathSortKey) == 16);
inline constexpr int PATH_KEY_BASE_SHIFT = 40;
inline constexpr int PATH_KEY_WEIGHT_SHIFT = 16;
inline constexpr uint64_t PATH_KEY_WEIGHT_MAX = (uint64_t{1} << 24) - 1;

// ---- The buffer and its pools ------------------------------------------------------
extern LogicPath g_paths[PATH_SLOTS];
extern int g_path_count;
extern int g_cur_path;
extern char g_path_names[PATH_SLOTS][100];
extern int16_t g_path_truth_counts[PATH_SLOTS];

extern SetBits g_setbits_pool[PATH_SLOTS * 2];  // truths then links, per path
extern int g_setbits_next;                      // byte offset of the first free pair
extern int16_t g_base_pool[LIST_POOL_SIZE];
extern int16_t g_link_pool[LIST_POOL_SIZE];     // set number in the low 9 bits
extern uint16_t g_set_flags[NSETS];
extern uint32_t g_path_sigs[PATH_SLOTS][2];     // truth signatures, low word first
extern uint8_t g_result_marks[NCANDS];          // 4 assigned, 2 and 1 eliminated

extern SetBits g_work_truths, g_work_links;
extern SetBits g_swap_truths, g_swap_links;
extern SetBits* g_cur_truths;
extern SetBits* g_cur_links;
extern uint32_t* g_cur_path_mask;

// Link-graph visit.
extern uint16_t g_cand_visit_flags[NCANDS];  // bit 0: visited by gr_visit
extern CandInfo* g_visit_stack[NVERTS];
extern CandInfo* g_visit_list[NVERTS];
extern int g_visit_count;

// ---- Access helpers -----------------------------------------------------------------
SetBits* path_truths(int path);
SetBits* path_links(int path);
int16_t* path_base_list(int path);
int16_t* path_link_list(int path);
// Points the current pair at the path's pair.
void point_at_path(int path);
// Virtual-set rule on the current truths: set 324 is a truth exactly when the
// virtual set is defined, applied (MODE_APPLY_VS) and has open candidates.
void apply_vset_rule();
// Rebuilds the path's base list from the current truths in ascending order.
void truths_to_list(int path);

// ---- Operations ----------------------------------------------------------------------
void sets_to_lists(int path, int flags);
int make_path_lists(int path, int flags);
int lists_to_sets(const int16_t* bases, int base_count, const int16_t* links, int link_count, int mask);
void work_sets_from_lists(int path);
void swap_path_base();
int new_path_from_marks(int path, int store);
int add_path(const int16_t* bases, const int16_t* links, int base_count, int link_count, int flags);
void reset_edit_buffer();
void reset_path_result(int path);
int eval_path(int path, int flags);
int save_found_logic(int flags, int extra, int work, int value1, int value2);
int path_weight(int path);
// qsort-style comparator: key ascending, then chain end; never 0.
int cmp_path_keys(const void* a, const void* b);
// The same order as a strict weak order (ties of key and chain end by index).
bool path_key_less(const PathSortKey& a, const PathSortKey& b);
void sort_path_keys(PathSortKey* keys, int count);
void merge_result_marks();
void clear_result_marks();
int edit_buffer_used();
void plane_command(int code);
int gr_visit(int start);
