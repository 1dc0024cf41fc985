// Rank 0 logic of three or more truths with cell sets.
#include <algorithm>
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/logic/als_classes.h"
#include "engine/logic/classifier.h"
#include "engine/logic/fish.h"
#include "engine/logic/rank_classes.h"
#include "engine/model/cover_logic.h"
#include "engine/model/grid.h"
#include "engine/model/results.h"

namespace {

// These split cover_families: bits 0 to 2 stand for ALS families, bits 3 to 5 for AHS families, so
// one cover can carry both.
constexpr int ALS_FAMILY_MASK = 0x7;
constexpr int AHS_FAMILY_MASK = 0x38;

void trace(const char* step) {
  if (g_gstats.class_trace) log_printf(1, "%s\n", step);
}

void set_flag(uint32_t bit) { g_class_flags |= static_cast<int>(bit); }

// Truth and link counts by type: R, C, N, B and r, c, n, b.
struct Types {
  int R, C, N, B, r, c, n, b;
};
Types types() {
  const ClassStats& g = g_gstats;
  return {g.truth_type_count[0], g.truth_type_count[1], g.truth_type_count[2], g.truth_type_count[3],
          g.link_type_count[0],  g.link_type_count[1],  g.link_type_count[2],  g.link_type_count[3]};
}

// Two truths take entry 0 and six take entry 4; the clamp keeps other counts inside the table.
const char* subset_name() { return g_subset_names[std::clamp(g_gstats.nbase - 2, 0, 4)]; }

// A subset name ("Naked %s, Row") with ", Locked" when links beyond the
// declared ones hold a candidate of every permutation.
void name_subset(const char* fmt) {
  std::snprintf(g_class_name, sizeof g_class_name, fmt, subset_name());
  if (g_gstats.locked_links) append_name(", Locked");
}

// All truths in one house of the kind `field` reads (row, column or box of
// the set records); fewer than 7 truths.
bool truths_share(uint8_t SetInfo::*field) {
  // The field comes as a pointer to member, so one loop serves rows, columns and boxes. A set
  // whose field is 0xff has no such house and fails the test, as does an empty truth list, where
  // first stays -1.
  const ClassStats& g = g_gstats;
  if (g.nbase >= 7) return false;
  int first = -1;
  for (int i = 0; i < g.nbase; i++) {
    const int s = g.base_list[i];
    if (s < 0 || s >= NSETS) return false;
    const int v = g_set_info[s].*field;
    if (v == 0xff) return false;
    if (first < 0)
      first = v;
    else if (first != v)
      return false;
  }
  return first >= 0;
}

void set_family_flags() {
  const int families = g_gstats.cover_families;
  if (families & ALS_FAMILY_MASK) set_flag(CLASS_USES_ALS);
  if (families & AHS_FAMILY_MASK) set_flag(CLASS_USES_AHS);
}

bool covers_stored() { return (g_gstats.class_done & DONE_ALS_COVERS) && g_cover_count > 0; }

// Almost locked candidates of two and of three cells.
int alc_test() {
  const ClassStats& g = g_gstats;
  const Types t = types();
  trace("alc_test");
  const char* name = nullptr;
  // One cell and two boxes account for all three truths; two of the links must then be rows or
  // columns. The last two cases swap the parts of boxes and lines.
  if (g.nbase == 3 && g.hist_l[2] == 3 && t.N == 1 && t.n == 1) {
    if (t.B == 2 && t.r == 2)
      name = "ALC2 Box-Row (M-Ring D).";
    else if (t.B == 2 && t.c == 2)
      name = "ALC2 Box-Column (M-Ring D).";
    else if (t.b == 2 && t.R == 2)
      name = "ALC2 Row-Box (M-Ring C).";
    else if (t.b == 2 && t.C == 2)
      name = "ALC2 Column-Box (M-Ring C).";
    if (name) {
      name_logic(name);
      set_flag(CLASS_M_RING);
      return 1;
    }
  } else if (g.nbase == 5 && g.hist_l[2] != 5 && t.N == 2 && t.n == 2) {
    if (t.B == 3 && t.r == 3)
      name = "ALC3 Box-Row.";
    else if (t.B == 3 && t.c == 3)
      name = "ALC3 Box-Column.";
    else if (t.b == 3 && t.R == 3)
      name = "ALC3 Row-Box.";
    else if (t.b == 3 && t.C == 3)
      name = "ALC3 Column-Box.";
    if (name) {
      name_logic(name);
      set_flag(CLASS_ALC3);
      return 1;
    }
  }
  return 0;
}

// M-Rings: a cell truth and two digit-set truths of two digits.
int class_m_ring() {
  const ClassStats& g = g_gstats;
  const Types t = types();
  trace("class_m_ring");
  if (g.nbase != 3 || g.truth_overlap != 0 || t.N != 1 || g.ndigits != 2 || t.n < 1) return 0;
  const int bits = band_bits();
  if (bits == 3) return 0;
  // With 3 excluded, at most one of the two is true: rows in one band or columns in one stack.
  const bool rb = bits & 0x1, cs = bits & 0x2;
  const char* name;
  // Two digit-set truths remain beside the cell, so R and C cannot both be 2 and t.R == 2 is
  // enough to choose between the paired names.
  if (bits == 0)
    name = t.B > 0 ? "Loop, M-Ring type ?" : "Loop, M-Ring type A";
  else if ((t.R == 2 && rb) || (t.C == 2 && cs))
    name = t.R == 2 ? "ALC2 Row-Box (M-Ring C)." : "ALC2 Column-Box (M-Ring C).";
  else if ((t.R > 0 && rb) || (t.C > 0 && cs))
    name = "Loop, M-Ring type B";
  else if ((t.R == 0 && rb) || (t.C == 0 && cs))
    name = t.r == 2 ? "ALC2 Box-Row (M-Ring D)." : t.c == 2 ? "ALC2 Box-Column (M-Ring D)." : "Loop, M-Ring type D";
  else
    name = "Loop, M-Ring type ?";
  name_logic(name);
  set_flag(CLASS_M_RING);
  append_grouped_unless(g.nbase);
  return 1;
}

// The ALS and AHS loops of truths of mixed types; 1 when named.
int rank0_als_rcnb() {
  ClassStats& g = g_gstats;
  trace("class_rank0_als_rcnb");
  // The index is stored even when it is -1; rank0_rcnb then falls through to its general name.
  g.als_cover_index = static_cast<int16_t>(best_als_cover());
  // Without a chosen cover the names below describe nothing: the test
  // passes the logic on.
  if (g.als_cover_index == -1) return 0;
  const int als = g.cover_families & ALS_FAMILY_MASK;
  const int ahs = g.cover_families & AHS_FAMILY_MASK;
  // A single set with cover_sizes below 8 gives the plain loop names. Otherwise both families
  // together, AHS alone and the remaining case are told apart.
  if (g.cover_nals == 1 && g.cover_sizes < 8)
    name_logic(als ? "Continuous ALS Loop" : "Continuous AHS Loop");
  else
    name_logic(als && ahs ? "R0 ALS/AHS Loop" : ahs ? "R0 AHS, double-loop" : "R0 ALS Loop");
  set_family_flags();
  return 1;
}

// Truths of two or more types.
void rank0_rcnb() {
  // The tests run from special to general and the first match returns. The last line names
  // whatever is left, so class_rank0 can report success without a result from here.
  const ClassStats& g = g_gstats;
  const Types t = types();
  trace("class_rank0_rcnb");
  if (g.nbase == 4 && t.N == 2 && g.truth_size_hist_type[2][2] == 2 && t.n == 0) {
    name_logic(g.nlink == 4 ? "W-Ring, continuous" : "W-Ring, continuous, locked");
    append_grouped_unless(4);
    set_flag(CLASS_W_RING);
    return;
  }
  if (g.nbase < 7 && (g.nrows == 1 || g.ncols == 1 || g.nboxes == 1)) {
    name_subset(g.nrows == 1 ? "Mixed %s, Row" : g.ncols == 1 ? "Mixed %s, Column" : "Mixed %s, Box");
    set_flag(CLASS_MIXED_SUBSET);
    return;
  }
  if (g.hist_u[2] == g.nbase) {
    name_logic("Continuous Loop");
    append_grouped_unless(g.nbase);
    return;
  }
  // For six truths: five of size 2 and one of size 3, of which three reach two others, two reach
  // three and one reaches four.
  if (g.truth_size_hist[2] == g.nbase - 1 && g.truth_size_hist[3] == 1 && g.hist_u[1] == 0 &&
      g.hist_u[2] == g.nbase - 3 && g.hist_u[3] == 2 && g.hist_u[4] == 1) {
    name_logic("Continuous Double Loop");
    append_grouped_unless(g.nbase);
    return;
  }
  if (covers_stored() && rank0_als_rcnb()) return;
  name_logic("Mixed Set Rank 0 Logic");
}

// Truths of one digit-set type: hidden subsets and continuous loops.
void rank0_digit_sets(int type) {
  static const char* const kTrace[3] = {"class_rank0_rows", "class_rank0_cols", "class_rank0_boxes"};
  static const char* const kHidden[3] = {"Hidden %s, Row", "Hidden %s, Column", "Hidden %s, Box"};
  static const char* const kLoop[3] = {"Continuous All Row Loop", "Continuous All Column Loop",
                                       "Continuous All Box Loop"};
  // Type 3, boxes, takes entry 2, because the tables here leave out cells, which are type 2 and go
  // to rank0_cells.
  const int k = type == 0 ? 0 : type == 1 ? 1 : 2;
  trace(kTrace[k]);
  uint8_t SetInfo::*field = k == 0 ? &SetInfo::row : k == 1 ? &SetInfo::col : &SetInfo::box;
  if (truths_share(field))
    name_subset(kHidden[k]);
  else
    name_logic(kLoop[k]);
}

// Rank 0 logic of cells read through covers by ALS of cells.
void rank0_als() {
  ClassStats& g = g_gstats;
  trace("class_rank0_als");
  // This search passes the ALS mask where class_rank0 passed 0, and it must precede covers_stored.
  find_als_covers(ALS_FAMILY_MASK);
  const int best = covers_stored() ? best_als_cover() : -1;
  // als_cover_index is written only after this test, so it keeps its former value under the
  // structure name.
  if (best < 0 || g.cover_form < 4) {
    name_logic("Rank 0 ALS Structure");
    return;
  }
  g.als_cover_index = static_cast<int16_t>(best);
  switch (g.cover_form) {
    case 4: name_logic("Single ALS (!)"); break;
    case 5: name_logic(oneshoot() == 2 ? "Sue De Coq" : "ALS-XZ Rule, double-link (Cell)"); break;
    case 7: name_logic("Single ALS Loop, long"); break;
    case 12:
      if (g.cover_nals == 2)
        name_logic(oneshoot() == 2 ? "Sue De Coq" : "ALS-XZ Rule, double-link");
      else
        name_logic(g.cover_nals == 3 ? "Triple ALS loop" : "Poly ALS Loop");
      break;
    case 13: name_logic("Rank 0 ALS Loop"); break;
    default: name_logic("Rank 0 ALS Loop, long"); break;  // 15
  }
  set_family_flags();
}

// Truths that are all cells.
void rank0_cells() {
  const ClassStats& g = g_gstats;
  trace("class_rank0_cells");
  // Row is tried before column and box, so three cells on one row inside one box are named after
  // the row.
  if (truths_share(&SetInfo::row)) return name_subset("Naked %s, Row");
  if (truths_share(&SetInfo::col)) return name_subset("Naked %s, Column");
  if (truths_share(&SetInfo::box)) return name_subset("Naked %s, Box");
  if (g.truth_size_hist[2] == g.nbase && g.hist_u[2] == g.nbase) {
    // Four such cells make a ring, any other number, such as five, a loop; only the ring gets a
    // flag.
    if (g.nbase == 4) {
      name_logic("XY-Ring, continuous");
      set_flag(CLASS_XY_RING);
    } else {
      name_logic("XY-Loop, continuous");
    }
    return;
  }
  if (oneshoot() == 2) {
    name_logic(g.max_extra_cover > 0 ? "Sue De Coq, locked" : "Sue De Coq");
    return;
  }
  rank0_als();
}

}  // namespace

int class_rank0() {
  ClassStats& g = g_gstats;
  trace("class_rank0");
  if (g.rank != 0) return 0;
  // Set before the tests, because name_subset reads it. The clamp turns a negative difference into
  // 0 and keeps the value within eight bits: nsat 5 and nspan 3 give 2.
  g.locked_links = static_cast<uint8_t>(std::clamp(g.nsat - g.nspan, 0, 255));
  // Both can give an ALC2 name; alc_test goes first, and a match there skips class_m_ring.
  if (alc_test() || class_m_ring()) return 1;
  // rank0_rcnb reads the outcome through covers_stored, so the search has to come before it.
  find_als_covers(0);
  if (!g.one_truth_type) {
    rank0_rcnb();
    return 1;
  }
  // Sets are numbered 81 to a type: truth1 = 200 gives 2, a cell.
  const int type = g.truth1 >= 0 ? g.truth1 / 81 : -1;
  if (type == 2)
    rank0_cells();
  else
    rank0_digit_sets(type);
  return 1;
}
