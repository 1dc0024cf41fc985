// Rank 1 logic of three or more truths with cell sets.
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/logic/als_classes.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/classifier.h"
#include "engine/logic/fish.h"
#include "engine/logic/rank_classes.h"
#include "engine/logic/step_solver.h"
#include "engine/model/cover_logic.h"
#include "engine/model/grid.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"

namespace {

constexpr int WING_XYZ_FOUND = 0x2;  // g_wing_found: an XYZ-Wing or WXYZ-Wing form named

void trace(const char* step) {
  if (g_gstats.class_trace) log_printf(1, "%s\n", step);
}

void set_flag(uint32_t bit) { g_class_flags |= static_cast<int>(bit); }

struct Types {
  int R, C, N, B, r, c, n, b;
};
Types types() {
  const ClassStats& g = g_gstats;
  return {g.truth_type_count[0], g.truth_type_count[1], g.truth_type_count[2], g.truth_type_count[3],
          g.link_type_count[0],  g.link_type_count[1],  g.link_type_count[2],  g.link_type_count[3]};
}

bool covers_stored() { return (g_gstats.class_done & DONE_ALS_COVERS) && g_cover_count > 0; }

// Some truths have internal links.
bool grouped() { return g_gstats.hist_self[0] != g_gstats.nbase; }

// Some selected link holds exactly one truth candidate.
bool single_cover_link() { return g_gstats.link_cover_hist[1] > 0; }

// The kraken loop of N digits: one truth reaches three others, the rest two.
int kraken_loop() {
  const ClassStats& g = g_gstats;
  trace("class_r1_kraken");
  // For five truths this asks for four that reach two and one that reaches three. check_kraken
  // stands last, so it runs only when the counts fit.
  if (g.hist_u[1] == 0 && g.hist_u[2] == g.nbase - 1 && g.hist_u[3] == 1 && single_cover_link() && check_kraken()) {
    name_logic("Kraken Loop, N-digit");
    return 1;
  }
  return 0;
}

// The type of the first truth none of whose candidates the first eliminated
// candidate sees (-1 none); while the step solver runs counted on the chain
// search's nodes.
int unseen_truth_type() {
  const ClassStats& g = g_gstats;
  return g_solving ? unseen_set_type(g.base_list, g.nbase) : unseen_set_type_cans(g.base_list, g.nbase);
}

// The cell of a cell set, -1 for another set.
int cell_of(int s) { return s >= 162 && s < 243 ? s - 162 : -1; }

// Table S: the S-Wing type codes; nullptr for an unknown type.
const char* s_wing_type(int bits, int K) {
  // The caller has already fixed three truths with exactly one cell, so R, C and B add up to 2.
  // Hence two_lines or one_each implies no box truth, and t.B == 1 leaves one row or column. A
  // nullptr makes the caller write the unknown type and its flag.
  const ClassStats& g = g_gstats;
  const Types t = types();
  const bool one_elim = g_elim_count == 1;
  const bool two_lines = t.R == 2 || t.C == 2;
  const bool one_each = t.R == 1 && t.C == 1;
  // bits is 0, 1 or 2 here, since class_m_wing turns 3 away; 0 means that neither the rows lie in
  // one band nor the columns in one stack.
  if (bits == 0) {
    if (g.nboxes == 3) {
      if (two_lines) return grouped() ? "2A" : "2";
      if (t.B == 1) return "5A";
      if (one_each) return "4";
    } else if (g.nboxes == 4) {
      if (t.B == 0) {
        if (one_each) return grouped() ? "1A" : "1";
        if (two_lines) return "4A";
      } else if (t.B == 1) {
        // With one elimination, K = 4 is type 5 and K = 3 is type 5 only without extra cover; the
        // rest becomes 6B.
        if (one_elim && (K > 3 || (K == 3 && g.max_extra_cover == 0))) return "5";
        return "6B";
      }
    } else if (g.nboxes == 5 && t.B == 0) {
      if (one_each) return "1B";
      if (two_lines) return "2B";
    }
    return nullptr;
  }
  if (g.nboxes == 2) {
    if (t.R + t.C == 1 || one_each) return "6";
    if (two_lines) return one_elim && K > 2 ? "4C" : "4B";
  } else if (g.nboxes == 3) {
    if (t.B == 2) return K < 3 ? "3" : "3A";
    if ((t.B == 1 && t.R + t.C == 1) || one_each) return "6A";
  }
  return nullptr;
}

// Table M: the M-Wing type codes; "?" for an unknown type.
const char* m_wing_type(int bits, int ot) {
  const ClassStats& g = g_gstats;
  const Types t = types();
  const bool two_lines = t.R == 2 || t.C == 2;
  if (bits == 0) {
    // True when a 9-bit line mask touches all three groups of three: rows 0, 4 and 8 give 0x111,
    // which meets 0x7, 0x38 and 0x1c0.
    auto three = [](unsigned m) { return (m & 0x7u) && (m & 0x38u) && (m & 0x1c0u); };
    const bool b3 = three(g.row_mask) || three(g.col_mask);
    if (b3) return two_lines ? "1A" : "1B";
    if (g.nboxes == 4) return grouped() ? "3A" : "4A";
    const int e = g_elim_count > 0 ? g_elim_list[0] : -1;
    // Without a usable first elimination box_free stays true; otherwise it tells whether the box
    // of that candidate is absent from box_mask.
    bool box_free = true;
    if (e >= 0 && e < NCANDS) {
      const int box = g_cand_info[e].box;
      box_free = !((g.box_mask >> box) & 1);
    }
    if (box_free) {
      // The first cell truth and the first cell link in one band or stack.
      int cell_truth = -1, cell_link = -1;
      for (int i = 0; i < g.nbase && cell_truth < 0; i++) cell_truth = cell_of(g.base_list[i]);
      for (int i = 0; i < g.nlink && cell_link < 0; i++) cell_link = cell_of(g.link_list[i] & 0x1ff);
      // Dividing by 27 gives the band and (cell % 9) / 3 the stack: cells 38 and 47 share band 1.
      // If either cell is missing, aligned is false.
      const bool aligned = cell_truth >= 0 && cell_link >= 0 &&
                           (cell_truth / 27 == cell_link / 27 || (cell_truth % 9) / 3 == (cell_link % 9) / 3);
      if (aligned && t.R == 1 && t.C == 1) return "5A";
      if (aligned && (ot == 3 || two_lines)) return "5B";
      if (ot == 3) return "?";
      if (g_elim_count > 1 || g.nlink > 4) return "2C";
      return "2A";
    }
    if (g.nboxes == 3) {
      if (two_lines) return grouped() ? "3B" : "4B";
      return "2B";
    }
    return "?";
  }
  if (g.nboxes == 2) return ((t.R > 0 && (bits & 0x1)) || (t.C > 0 && (bits & 0x2))) ? "6A" : "6B";
  if (g.nboxes == 3) {
    if (two_lines) return "7A";
    if (t.R < 2 && t.C < 2 && t.B < 2) return "7B";
  }
  return "?";
}

// The wing family of three truths with fewer than three cells; 1 when named.
int class_m_wing() {
  const ClassStats& g = g_gstats;
  // Tries the W-Wing, then the names that need bits to be 0, then the S-Wing and M-Wing tables.
  // Each return of 0 comes before a name or flag is written, so section_reach_two can still try
  // the same logic.
  const Types t = types();
  trace("class_m_wing");
  if (g.truth_overlap > 0) return 0;
  if (t.N == 2 && t.n == 0 && g.ndigits == 2) {
    name_logic("Chain, W-Wing");
    set_flag(CLASS_W_WING);
  } else {
    const int bits = band_bits();
    // Extra cover together with several eliminations is accepted only with four or six links.
    if (bits == 3 || (g.max_extra_cover > 0 && g_elim_count > 1 && g.nlink != 4 && g.nlink != 6)) return 0;
    bool named = false;
    if (bits == 0) {
      if (g.ndigits == 2 && (t.R == 3 || t.C == 3) && t.n == 2) {
        name_logic("Chain, Purple Cow");
        set_flag(CLASS_PURPLE_COW);
        named = true;
      } else if (g.ndigits == 3 && t.B == 0) {
        name_logic(t.N == 2 ? "Chain, Hybrid-Wing type 1"
                   : t.N == 1 ? "Chain, Hybrid-Wing type 2"
                              : "Chain, Hybrid-Wing type 3");
        set_flag(CLASS_HYBRID_WING);
        named = true;
      }
    }
    if (!named) {
      if (t.N != 1 || g.ndigits != 2) return 0;
      // The type of that truth picks the table: 2, a cell, leads to the S-Wing types, another type
      // to the M-Wing types if there is exactly one cell link.
      const int ot = unseen_truth_type();
      if (ot == -1) {
        log_text("OT=-1\n", 4);
        return 0;
      }
      if (ot == 2) {
        const char* type = s_wing_type(bits, seen_truth_cands());
        if (type) {
          std::snprintf(g_class_name, sizeof g_class_name, "Chain, S-Wing type %s", type);
        } else {
          name_logic("Chain, S-Wing type unknown");
          set_flag(CLASS_UNKNOWN_TYPE);
        }
        set_flag(CLASS_S_WING);
      } else if (t.n == 1) {
        const char* type = m_wing_type(bits, ot);
        std::snprintf(g_class_name, sizeof g_class_name, "Chain, M-Wing type %s", type);
        if (type[0] == '?') set_flag(CLASS_UNKNOWN_TYPE);
        set_flag(CLASS_M_WING);
      } else {
        return 0;
      }
    }
  }
  // Both suffixes need the finished name; in this order it ends in ", dual-ends, grouped".
  rule_dual_ends();
  if (grouped()) {
    append_name(", grouped");
    set_flag(CLASS_GROUPED);
  }
  return 1;
}

// Every eliminated candidate sees two or more selected links; 1 when named.
int section_links() {
  const ClassStats& g = g_gstats;
  // Three cells are left to section_reach_two, which holds the XY-Wing name.
  if (g.nbase == 3 && g.truth_type_count[2] < 3) return class_m_wing();
  return 0;
}

// Chains whose truths all reach two others; 1 when named.
int section_reach_two() {
  const ClassStats& g = g_gstats;
  const Types t = types();
  if (g.hist_u[2] != g.nbase) return 0;
  if (t.N == g.nbase) {
    if (g.nbase == 3) {
      // Sizes 2, 2, 2 give the XY-Wing; sizes 2, 2, 3 also need a box link and two line links.
      // Other cases return 0 and wing_test takes over.
      if (g.truth_size_hist[2] == 3) {
        name_logic("XY-Wing");
      } else if (g.truth_size_hist[2] == 2 && g.truth_size_hist[3] == 1 && t.b > 0 && t.r + t.c >= 2) {
        name_logic("XYZ-Wing");
      } else {
        return 0;
      }
      set_flag(CLASS_XY_WING);
      return 1;
    }
    if (g.hist_r[2] != g.nbase - 2) return 0;
    name_logic("XY-Chain");
    rule_dual_ends();
    return 1;
  }
  if (kraken_loop()) return 1;
  if (!single_cover_link() && g.elim_min_links == 2 && g.max_extra_cover > 0) {
    name_logic("Finned Discontinuous Loop");
    set_flag(CLASS_HAS_FINS);
    rule_dual_ends();
    return 1;
  }
  // Fallback for mixed truths that all reach two others, so past this point the section does not
  // fail.
  name_logic("Nice Loop, Discon.");
  set_flag(CLASS_NICE_LOOP);
  if (grouped()) {
    append_name(", grouped");
    set_flag(CLASS_GROUPED);
  }
  rule_dual_ends();
  return 1;
}

// The wings of cells.
void wing_test() {
  const ClassStats& g = g_gstats;
  const Types t = types();
  trace("wing_test");
  if (t.b > 0 && t.r + t.c >= 2) {
    const char* name = nullptr;
    bool reduced = false;
    if (g.nbase == 3 && g.ndigits == 3 && g.truth_size_hist[2] == 2 && g.truth_size_hist[3] == 1 && t.b == 2) {
      name = "XYZ-Wing";
    } else if (g.nbase == 4 && g.ndigits == 4 && g.truth_size_hist[2] >= 1 && oneshoot() == 2) {
      // quad marks a single cell with four candidates. Sizes 2, 2, 2, 4 give "WXYZ-Wing", 2, 2, 3,
      // 4 the form with "+", and 2, 2, 3, 3 the extended one.
      const bool quad = g.truth_size_hist[4] == 1;
      if (g.truth_size_hist[2] == 3)
        name = quad ? "WXYZ-Wing" : "Extended WXYZ-Wing";
      else
        name = quad ? "WXYZ-Wing+" : "Extended WXYZ-Wing";
      reduced = true;
    }
    if (name) {
      name_logic(name);
      if (reduced) rule_reduced_r1();
      g_wing_found |= WING_XYZ_FOUND;
      return;
    }
  }
  if (class_rank1_als_nn()) return;
  name_logic("Rank 1 ALS Structure");
}

// Chains and vectors of truths that are not all cells.
void chains_and_vectors() {
  const ClassStats& g = g_gstats;
  const int u1 = g.hist_u[1], u2 = g.hist_u[2], u3 = g.hist_u[3], u4 = g.hist_u[4];
  find_als_covers(0);
  // A cover skips the whole vector and histogram part and goes to class_rank1_als_rcnb; without
  // one that call is not made. Both paths can still end in kraken_loop or the general name.
  const bool cover = covers_stored() && best_als_cover() >= 0;
  if (!cover) {
    if (class_kraken_set()) return;
    trace("class_r1vector");
    const bool kraken = check_kraken();
    // Only the low 24 bits are compared. Two of the patterns also need check_kraken, whose result
    // is taken once for both.
    const uint32_t m = g.mv_word & 0xffffffu;
    const char* name = nullptr;
    if (m == 0x488120u)
      name = "Branched Loop.";
    else if (kraken && m == 0x488048u)
      name = "Kraken Loop, N-digit.";
    else if (kraken && m == 0x488009u)
      name = "Kraken Loop, N-digit:";
    else if (m == 0x488298u)
      name = "Looped Chain";
    if (name) {
      name_logic(name);
      rule_dual_ends();
      return;
    }
    trace("class_r1chain_1b");
    if (u1 == 0 && u2 == g.nbase - 2 && u3 == 2) {
      name_logic(g.nsat > 0 && g.max_extra_cover > 0 ? "Looped Chain, reduced" : "Looped Chain");
      return;
    }
    if (u1 == 0 && u2 == g.nbase - 1 && u3 == 0 && u4 == 1) {
      // The name of this branch is the name of its step.
      name_logic("class_r1chain_1b");
      set_flag(CLASS_RANK_GENERIC);
      return;
    }
    trace("class_r1chain_2b");
    trace("class_r1chain_nb");
    // A truth that reaches four counts double: u3 = 1 with u4 = 1 makes 3 and passes, u4 = 1 alone
    // makes 2 and does not.
    if (u3 >= 3 || u3 + 2 * u4 >= 3) {
      std::snprintf(g_class_name, sizeof g_class_name, "Length %d Multi-Digit Chain", g.nbase);
      return;
    }
  }
  if (cover && class_rank1_als_rcnb()) return;
  if (kraken_loop()) return;
  name_logic("Rank 1 Logic");
  rule_reduced_r1();
  set_flag(CLASS_RANK_GENERIC);
}

}  // namespace

int class_rank1() {
  const ClassStats& g = g_gstats;
  trace("class_rank1");
  if (g.rank != 1) return 0;
  bool named = false;
  // section_links goes first, so three-truth wings get their own name before section_reach_two
  // could call them a nice loop. Both are skipped when some eliminated candidate sees fewer than
  // two links.
  if (g.elim_min_links >= 2) named = section_links() || section_reach_two();
  if (!named) {
    trace("class_r1chain");
    if (g.truth_type_count[2] != g.nbase)
      chains_and_vectors();
    else
      wing_test();
  }
  // Only what this classification computed: the dispatcher clears the fins
  // of the logic before.
  if (g.has_fins) set_flag(CLASS_HAS_FINS);
  return 1;
}
