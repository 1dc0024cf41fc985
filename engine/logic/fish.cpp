/*
 * Names logic built on one digit by running its statistics in g_gstats through an ordered series
 * of tests, where the first match writes g_class_name. class_onedigit drives this: it prepares the
 * short logic text, turns off overlapping truths first, then splits by rank, and at rank 1 tries
 * two-truth forms, kraken forms, chains, fin forms and a general fallback in that order. Fin and
 * kraken results are worked out once and remembered through bits in class_done, so the fin search
 * has to run before a test that reads has_fins. Suffixes such as ", reduced" are appended to a
 * name already written, and finish() scans the completed name for its flags.
 */
#include "engine/logic/fish.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/chain_tables.h"
#include "engine/logic/classifier.h"
#include "engine/model/engine_state.h"
#include "engine/model/notation.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"

// Refilled only when get_fins really searches. A call turned away by its truth limits leaves the
// previous contents standing.
CanSet g_fin_cans;
const char* const g_fish_names[7] = {"X-Wing", "Swordfish", "Jellyfish", "Starfish",
                                     "Whale",  "Leviathan", "Greatfish"};

namespace {
const EngineState kState{g_fin_cans};

constexpr int CELL_SET_FIRST = 162;
constexpr int BOX_SET_FIRST = 243;

void trace(const char* step) {
  if (g_gstats.class_trace) log_printf(1, "%s\n", step);
}

void name_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void name_format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  // Replaces the whole name and cuts it at the buffer size, so suffixes have to be appended after
  // this call, not before.
  std::vsnprintf(g_class_name, sizeof g_class_name, fmt, args);
  va_end(args);
}

void set_flag(uint32_t bit) { g_class_flags |= static_cast<int>(bit); }

// Counts of the statistics by set type: truths R, C, B and selected links r,
// c, b (a link from 243 up, the virtual sets included, counts as b).
struct Types {
  int tR, tC, tB, lr, lc, lb;
};
Types types() {
  const ClassStats& g = g_gstats;
  // Index 2 is passed over because sets 162 to 242 are cells, which have no place in one-digit
  // logic.
  return {g.truth_type_count[0], g.truth_type_count[1], g.truth_type_count[3],
          g.link_type_count[0],  g.link_type_count[1],  g.link_type_count[3]};
}

// Open candidates of the truth, two-candidate truths of a type.
int two_cand_truths(int type) { return g_gstats.truth_size_hist_type[type][2]; }

// 0 row, 1 column, 3 box, 4 virtual set, by the set number.
int set_type(int s) { return s < 0 ? -1 : s / 81; }

const char* fish_name() {
  // The clamp keeps the index inside the seven names: 4 truths give index 2, Jellyfish, while 1
  // truth still reads X-Wing and 9 truths read Greatfish.
  const int i = std::clamp(g_gstats.nbase - 2, 0, 6);
  return g_fish_names[i];
}

// The compact text of the truths and links: " base / links" in the
// lower-case set-list notation without the shared digit, the first 63
// characters with the blanks taken out, then one blank. Empty for 8 or more
// truths.
void build_logic_text() {
  ClassStats& g = g_gstats;
  g.logic_text[0] = 0;
  // The text was emptied first, so names for 8 or more truths are formatted with an empty string
  // instead of an earlier logic's text.
  if (g.nbase >= 8) return;
  char bases[FSL_MAX_TEXT], links[FSL_MAX_TEXT];
  const int flags = FSL_LINKS | FSL_NO_NUMBER | FSL_NO_BRACES;
  format_set_list(g.base_list, g.nbase, bases, flags, 0);
  format_set_list(g.link_list, g.nlink, links, flags, 0);
  char joined[2 * FSL_MAX_TEXT + 8];
  std::snprintf(joined, sizeof joined, " %s / %s", bases, links);
  int n = 0;
  // The limit of 63 counts characters read, blanks included, so a long truth list can push the
  // slash and the links out. The first character is always a blank, so at most 62 are kept, and
  // with the closing blank and the terminator the text fills at most 64 bytes. For example " ab /
  // cd" becomes "ab/cd ".
  for (int i = 0; i < 63 && joined[i]; i++)
    if (joined[i] != ' ') g.logic_text[n++] = joined[i];
  g.logic_text[n++] = ' ';
  g.logic_text[n] = 0;
}

// Finish of the one-digit names: the flags the name carries, and the
// single-digit bit.
int finish() {
  // Needs the finished name, suffixes included. The flags are added to those already set, none are
  // cleared.
  g_class_flags |= scan_name_flags(g_class_name);
  set_flag(CLASS_ONE_DIGIT);
  return 1;
}

// X-cycle condition: every truth but one meets two multiply covering links,
// the last meets three, and no exact cover of the truths exists.
bool x_cycle() {
  const ClassStats& g = g_gstats;
  // With 5 truths this asks for four in the two-link count and one in the three-link count, which
  // leaves no truth over for another count.
  return g.nbase > 0 && g.hist_l[2] == g.nbase - 1 && g.hist_l[3] == 1 && g.no_min_cover == 1;
}

// Table A: rank 1 with two truths. at_once: the name is final (no finishing
// scan).
void rank1_two_truths(bool& at_once) {
  const ClassStats& g = g_gstats;
  const Types t = types();
  // When this turns true the caller returns without finish(), so the name scan and the
  // CLASS_ONE_DIGIT bit from there are skipped.
  at_once = false;
  auto dual_ends = [&]() { return g.nlink == 5 && g_elim_count >= 2 && g.nsat == 0; };
  // Reads has_fins, so get_fins must have run for this logic; class_onedigit calls it before it
  // branches on rank 1.
  const bool finned = g.max_extra_cover > 0 && g.has_fins;
  if (t.tR == 2) {
    // Two row truths with exactly two open candidates each make a Skyscraper. One larger or
    // smaller truth is enough to make it an X-Wing, finned when a doubly covered candidate and
    // fins both exist and sashimi otherwise.
    if (two_cand_truths(0) == 2) {
      name_logic(dual_ends() ? "Skyscraper, Rows, dual-ends" : "Skyscraper, Rows");
      at_once = true;
    } else {
      name_logic(finned ? "X-Wing, Finned, Rows" : "X-Wing, Sashimi, Rows");
    }
  } else if (t.tC == 2) {
    if (two_cand_truths(1) == 2) {
      name_logic(dual_ends() ? "Skyscraper, Columns, dual-ends" : "Skyscraper, Columns");
      at_once = true;
    } else {
      name_logic(finned ? " X-Wing, Finned, Columns" : "X-Wing, Sashimi, Columns");
    }
  } else if (t.tB == 2) {
    name_logic("X-Wing, Double Locked");
  } else if (t.tR == 1 && t.tC == 1) {
    name_logic("Two String Kite");
    append_grouped_unless(2);
    at_once = true;
  } else if (t.tB == 1 && t.tR + t.tC == 1) {
    // Exactly one of the two truths is a box here, but it can stand in either place of the list.
    const int box = set_type(g.base_list[0]) == 3 ? g.base_list[0] : g.base_list[1];
    // A box with exactly two open candidates acts as a plain strong link, hence Turbot Fish;
    // another count makes it an Empty Rectangle.
    if (set_open_count(box) != 2) {
      name_logic(g.max_extra_cover == 1 ? "Empty Rectangle, Filled" : "Empty Rectangle");
    } else {
      name_logic("Turbot Fish");
      append_grouped_unless(2);
    }
    at_once = true;
  } else {
    name_logic("Locked 2 Set Pattern");
    at_once = true;
  }
}

// Table B: rank 1 kraken fish; 1 when a row applied.
int rank1_kraken() {
  const ClassStats& g = g_gstats;
  const Types t = types();
  trace("class_1d_kraken");
  // A kraken fish has one truth more than the fish it is named for: four truths with three rows
  // give a Kraken Swordfish, three truths with two rows a Kraken X-Wing. The size of the whole
  // logic therefore picks the row, not fish_name().
  if (g.nbase == 4) {
    if (t.tR == 3 && two_cand_truths(0) <= 3) return name_logic("Kraken Swordfish, Rows"), 1;
    if (t.tC == 3 && two_cand_truths(1) <= 3) return name_logic("Kraken Swordfish, Columns"), 1;
  } else if (g.nbase == 5) {
    if (g.truth_size_hist[2] < 5) return name_logic("Kraken Fish"), 1;
  } else if (g.nbase == 3) {
    if (t.tR == 2 && two_cand_truths(0) <= 2) return name_logic("Kraken X-Wing, Rows"), 1;
    if (t.tC == 2 && two_cand_truths(1) <= 2) return name_logic("Kraken X-Wing, Columns"), 1;
    if (t.tB == 2 && two_cand_truths(3) <= 2) return name_logic("Mutant Kraken X-Wing, Boxes"), 1;
  }
  // No name has been written at this point, so the caller can go on to the chain test.
  return 0;
}

// X-chains: every truth reaches two others (or an elimination). 1 when named.
int rank1_x_chain() {
  const ClassStats& g = g_gstats;
  const Types t = types();
  if (g.hist_u[2] != g.nbase) return 0;
  trace("class_1d_xchain");
  if (t.tB == 3) {
    // Looks at truths of every type: a single truth with one or two candidates is enough to give
    // the Turbot Fish name.
    const bool empty = g.truth_size_hist[1] == 0 && g.truth_size_hist[2] == 0;
    name_logic(empty ? "Triple Empty Rectangle" : "Triple Box Turbot Fish");
    return 1;
  }
  const int twos = g.truth_size_hist[2];
  const int plain = g.hist_self[0];
  // Three ways in: all truths have two candidates; all but one do and some truth has no internal
  // link; or the two counts are equal. Equal also covers zero and zero, so four larger truths that
  // all have internal links still become an X-Chain, and the next call then adds ", grouped".
  if (twos == g.nbase || (twos == g.nbase - 1 && plain != 0) || twos == plain) {
    name_logic("X-Chain");
    append_grouped_unless(g.nbase);
    return 1;
  }
  return 0;
}

// Table C: finned and sashimi forms; 1 when a row applied.
int rank1_fin_forms(const char* F, const char* T) {
  const ClassStats& g = g_gstats;
  const Types t = types();
  // Mixed truth types always get a name in this branch, so a result of 0 can come only from logic
  // with one truth type.
  if (!g.one_truth_type) {
    // Franken means boxes join the truths of one line direction, with at least as many links in
    // the crossing direction as there are truths. With 3 truths, two rows and a box need 3 or more
    // column links; otherwise the form is Mutant.
    const bool franken = (t.tR + t.tB == g.nbase && g.nbase <= t.lc) || (t.tC + t.tB == g.nbase && g.nbase <= t.lr);
    if (franken) {
      if (g.nsat > 0 && g.max_extra_cover > 0) {
        trace("class_1d_frank_sashimi_finned");
        name_format("%s Franken, reduced %s", F, T);
      } else if (g.max_extra_cover == 0) {
        trace("class_1d_frank_sashimi");
        name_format("%s, Franken Sashimi %s", F, T);
      } else {
        trace("class_1d_frank_finned");
        name_format("%s, Franken Finned %s", F, T);
        set_flag(CLASS_HAS_FINS);
        rule_reduced_r1();
      }
    } else if (g.max_extra_cover > 0 && g.has_fins) {
      trace("class_1d_mutant_finned");
      name_format("%s, Mutant Finned %s", F, T);
      set_flag(CLASS_HAS_FINS);
      rule_reduced_r1();
    } else {
      trace("class_1d_mutant_sashimi");
      name_format("%s, Mutant Sashimi %s", F, T);
    }
    return 1;
  }

  // One truth type: the form by the type of the first truth and the links.
  struct Form {
    // finned and sashimi are formats that must each hold two %s, for the fish name and then the
    // logic text. cycle is a complete name and is used without formatting.
    const char *finned, *sashimi, *cycle;
  };
  static const Form kRows = {"%s, Finned, Rows %s", "%s, Sashimi, Rows %s", "X-Cycle, Finned, Rows"};
  static const Form kRowsDual = {"%s, Finned, Rows, dual-ends %s", "%s, Sashimi, Rows, dual-ends %s",
                                 "X-Cycle, Finned, Rows"};
  static const Form kCols = {"%s, Finned,Columns %s", "%s, Sashimi Columns %s", "X-Cycle, Finned, Columns"};
  static const Form kColsDual = {"%s, Finned, Columns, dual-ends %s", "%s, Sashimi, Columns, dual-ends %s",
                                 "X-Cycle, Finned Columns"};
  static const Form kBoxes = {"%s, Finned, Boxes %s", "%s, Sashimi, Boxes %s", "X-Cycle, Finned, Boxes"};
  const Form* form = nullptr;
  const int n = g.nbase;
  // The number of links crossing the truths picks the form. For 3 row truths, 4 column and box
  // links give the plain form and 6 the dual-ends one; 5 matches neither and leaves form null. Box
  // truths instead need exactly 3 box links and 4 line links.
  switch (set_type(g.truth1)) {
    case 0:
      if (t.lc + t.lb == n + 1) form = &kRows;
      else if (t.lc + t.lb == n + 3) form = &kRowsDual;
      break;
    case 1:
      if (t.lr + t.lb == n + 1) form = &kCols;
      else if (t.lr + t.lb == n + 3) form = &kColsDual;
      break;
    case 3:
      if (t.lb == n && t.lr + t.lc == n + 1) form = &kBoxes;
      break;
    default:
      break;
  }
  // Leaves the name unwritten so that rank1_all_forms can supply one.
  if (!form) return 0;
  trace("class_1d_mutant_sashimi_finned");
  // Tested first because an X-cycle also has no_min_cover set and could otherwise be taken for a
  // plain finned fish.
  if (x_cycle())
    name_logic(form->cycle);
  else
    name_format((g.no_min_cover && g.has_fins) ? form->finned : form->sashimi, F, T);
  rule_reduced_r1();
  return 1;
}

// Table D: the "All" forms.
void rank1_all_forms(const char* P, const char* F, const char* T) {
  const ClassStats& g = g_gstats;
  if (g.one_truth_type) {
    static const char* const kShort[4] = {"%s%s, All Row %s", "%s%s, All Column %s", nullptr, "%s%s, All Box %s"};
    static const char* const kLong[4] = {"All Row 1-Digit Pattern", "All Column 1-Digit Pattern", nullptr,
                                         "All Box 1-Digit Pattern"};
    const int type = set_type(g.truth1);
    // Keeps the null entry for cells, and types outside the tables such as 4 for virtual sets,
    // away from the lookups below.
    if (type == 0 || type == 1 || type == 3) {
      if (g.nbase < 7)
        name_format(kShort[type], P, F, T);
      else
        name_logic(kLong[type]);
      set_flag(CLASS_ALL_PATTERN);
    } else {
      name_format("Complex %s, R%d, %s", F, g.rank, T);
    }
    return;
  }
  // Mixed truth types arrive here only with the "Over " prefix, since without it rank1_fin_forms
  // has already named them.
  if (g.nbase < 7)
    name_format("%s%s %s", P, F, T);
  else
    name_logic("Complex 1-Digit Pattern");
  rule_reduced_r1();
}

// Table E: rank 0.
void rank0_forms(const char* F, const char* T) {
  const ClassStats& g = g_gstats;
  const Types t = types();
  const int n = g.nbase;
  const bool one_kind = g.one_truth_type && g.one_link_type;
  const bool locked = g.nspan < g.nsat;
  trace("class_onedigit_r0");
  // The order of these tests decides the name: size comes first, then the special three-truth
  // shape, then the loop, so a loop of six truths is called a layer.
  if (n > 5) {
    name_logic("Rank 0 One-Digit Layer");
  } else if (!one_kind && n == 3 && t.tB == 2 && g.hist_self[0] < 3) {
    name_logic("Double Empty Rectangle");
  } else if (n >= 3 && g.hist_u[2] == n && g.hist_l[2] == n) {
    name_logic("X-Cycle (loop)");
    append_grouped_unless(n);
  } else if (!one_kind) {
    // Four shapes count as Franken: lines of one direction covered by crossing lines and boxes, or
    // lines and boxes covered by crossing lines alone, each for rows and for columns. In each the
    // counted links must equal the number of truths.
    const bool franken = (t.tR == n && t.lc + t.lb == n) || (t.tC == n && t.lr + t.lb == n) ||
                         (t.tR + t.tB == n && t.lc == n) || (t.tC + t.tB == n && t.lr == n);
    if (franken) {
      name_format("%s, Franken %s", F, T);
      fix_sameset();
    } else {
      name_format("%s%s, Mutant %s", "", F, T);
      if (locked) append_name(", Locked");
    }
  } else {
    // Truths are all of one type and links all of one type here, so comparing a single link count
    // with nlink settles the link type. Row truths on column links are the basic fish, and boxes
    // on either side make it Franken.
    const int type = set_type(g.truth1);
    if (type == 0 && t.lc == g.nlink)
      name_format("%s, Rows %s", F, T);
    else if (type == 0 && t.lb == g.nlink)
      name_format("%s, Franken, Rows %s", F, T);
    else if (type == 1 && t.lr == g.nlink)
      name_format("%s, Columns %s", F, T);
    else if (type == 1 && t.lb == g.nlink)
      name_format("%s, Franken, Columns %s", F, T);
    else if (type == 3 && (t.lr == g.nlink || t.lc == g.nlink))
      name_format("%s, Franken, Boxes %s", F, T);
    else
      name_format("%s%s, Franken %s", "", F, T);
  }
}

}  // namespace

// ---- Shared rules ------------------------------------------------------------------

void append_name(const char* text) {
  // The third argument is the room left, less one byte for the terminator. A full name leaves 0,
  // and the text is dropped without overrunning the buffer.
  std::strncat(g_class_name, text, sizeof g_class_name - std::strlen(g_class_name) - 1);
}

void rule_reduced_r1() {
  const ClassStats& g = g_gstats;
  if (g.rank == 1 && g.nsat > 0 && g.max_extra_cover > 0 && g.elim_min_links == 1) {
    append_name(", reduced");
    set_flag(CLASS_REDUCED);
  }
}

void rule_reduced_r2() {
  const ClassStats& g = g_gstats;
  // At rank 2 an elimination seen by 2 selected links passes, as 2 is below 3, while one needing
  // all 3 does not.
  if (g.elim_min_links < g.rank + 1 && g.max_extra_cover > 0) {
    append_name(", reduced");
    set_flag(CLASS_REDUCED);
  }
}

void append_grouped_unless(int plain) {
  // hist_self[0] counts the truths without an internal link. With plain 2 and only one such truth
  // the name becomes grouped.
  if (g_gstats.hist_self[0] == plain) return;
  append_name(", grouped");
  set_flag(CLASS_GROUPED);
}

int scan_name_flags(const char* name) {
  static const struct {
    const char* text;
    int bit;
  } kWords[] = {{"Mutant", CLASS_MUTANT}, {"Sashim", CLASS_SASHIMI}, {"Finned", CLASS_HAS_FINS}, {"Frank", CLASS_FRANKEN}};
  // Signed: a name shorter than the four characters left out has nothing to
  // scan.
  const int scan = static_cast<int>(std::strlen(name)) - 4;
  int flags = 0;
  // The limit applies to where a word starts, not where it ends. The shortest word, "Frank",
  // starts five characters before the end even when it closes the name, so it is still found; a
  // word of four letters or fewer added to the table could be missed there.
  for (int i = 0; i < scan; i++) {
    // A quick skip that relies on every word in the table starting with a capital letter.
    if (name[i] < 'A' || name[i] > 'Z') continue;
    for (const auto& w : kWords)
      if (std::strncmp(name + i, w.text, std::strlen(w.text)) == 0) flags |= w.bit;
  }
  return flags;
}

// ---- Fins and kraken -----------------------------------------------------------------

int get_fins(int max_truths) {
  ClassStats& g = g_gstats;
  // This return comes before the done bit is set, so a refused call does not block a later one
  // with a higher limit.
  if (g.nbase < 2 || g.nbase > max_truths) return 0;
  // Once the search is done its result is returned whatever max_truths within range is passed.
  if (g.class_done & DONE_FINS) return g.has_fins;
  g.class_done |= DONE_FINS;
  can_clear(g_fin_cans);
  g.has_fins = 0;
  const int elims = std::clamp(g_elim_count, 0, MAX_ELIM_LIST);
  for (int i = 0; i < elims; i++) {
    const int e = g_elim_list[i];
    if (e < 0 || e >= NCANDS) continue;
    for (int16_t link : g_cand_info[e].sets) {
      // Only a selected link through the elimination that also holds a doubly covered candidate
      // can give fins.
      if (!(g.set_role[link] & CROLE_LINK) || !can_meets(g_set_cans[link], g.multi_cans)) continue;
      for (int k = 0; k < g.nbase; k++) {
        const int truth = g.base_list[k];
        if (truth < 0 || truth >= NSETS) continue;
        CanSet inside;
        for (int w = 0; w < g_can_words; w++) inside.w[w] = g_set_cans[truth].w[w] & g_set_cans[link].w[w];
        // The truth must have a doubly covered candidate inside this same link; without one its
        // other candidates there are not fins.
        if (!can_meets(inside, g.multi_cans)) continue;
        bool fins = false;
        for (int w = 0; w < g_can_words; w++) {
          // Keeps the shared candidates that are not doubly covered. If the truth and link share
          // bits 0111 and the doubly covered one is 0001, the fins are 0110. They are merged by
          // OR, so meeting a candidate again through another elimination changes nothing.
          const uint32_t y = inside.w[w] & ~g.multi_cans.w[w];
          g_fin_cans.w[w] |= y;
          fins = fins || y != 0;
        }
        if (fins) g.has_fins = 1;
      }
    }
  }
  return g.has_fins;
}

int check_kraken() {
  ClassStats& g = g_gstats;
  if (g.class_done & DONE_KRAKEN) return g.kraken_ok;
  g.class_done |= DONE_KRAKEN;
  // Stored before the tests so that each early return below leaves 0 as the remembered answer.
  g.kraken_ok = 0;
  if (g.nbase < 3 || g.rank < 1 || g_elim_count > 3) return 0;
  // One failing elimination rejects the whole logic. With no eliminations the loop is skipped and
  // the check succeeds.
  for (int i = 0; i < g_elim_count; i++) {
    const int e = g_elim_list[i];
    if (e < 0 || e >= NCANDS) return 0;
    int links[4], n = 0;
    for (int16_t s : g_cand_info[e].sets)
      if (g.set_role[s] & CROLE_LINK) links[n++] = s;
    if (n != 2) return 0;
    const bool bridge0 = g.set_role[links[0]] & CROLE_BRIDGE;
    const bool bridge1 = g.set_role[links[1]] & CROLE_BRIDGE;
    // Equal values mean that both links are bridges or neither is, and exactly one has to be.
    if (bridge0 == bridge1) return 0;
    for (int w = 0; w < g_can_words; w++)
      if (g_set_cans[links[0]].w[w] & g_set_cans[links[1]].w[w] & g.truth_cans.w[w]) return 0;
  }
  g.kraken_ok = 1;
  return 1;
}

int class_kraken_set() {
  const ClassStats& g = g_gstats;
  trace("class_kraken_set");
  // All truths but one must fall in the two count and the last in the three count: 4 truths need
  // counts of 3 and 1.
  if (g.hist_u[2] != g.nbase - 1 || g.hist_u[3] != 1) return 0;
  int kraken = -1;
  for (int i = 0; i < g.nbase; i++) {
    // Takes the first truth with three open candidates; its set type supplies the row, column,
    // cell or box in the name.
    if (set_open_count(g.base_list[i]) == 3) {
      kraken = g.base_list[i];
      break;
    }
  }
  if (kraken < 0) return 0;
  const int type = set_type(kraken);
  if (g.rank == 1) {
    if (g.elim_max_links != 2) return 0;
    // Returns the remembered result if the fins were already searched. Above six truths it does
    // not search, and has_fins is read below as it stands.
    get_fins(6);
    if (g.no_min_cover && g.has_fins) {
      name_logic(g.ndigits <= 1 ? "Finned N-Digit Loop" : "Finned Loop");
      return 1;
    }
    static const char* const kLoops[4] = {"Kraken Row, Loop", "Kraken Column, Loop", "Kraken Cell, Loop",
                                          "Kraken Box, Loop"};
    // A virtual set has type 4, past the end of the table.
    if (type < 0 || type > 3) return 0;
    name_logic(kLoops[type]);
    return 1;
  }
  if (g.rank == 2 && g.elim_max_links == 3) {
    static const char* const kOverlaps[4] = {"Kraken Row, 3-Way Overlap", "Kraken Column, 3-Way Overlap",
                                             "Kraken Cell, 3-Way Overlap", "Kraken Box, 3-Way Overlap"};
    if (type < 0 || type > 3) return 0;
    name_logic(kOverlaps[type]);
    return 1;
  }
  return 0;
}

int fix_sameset() {
  trace("fix_sameset");
  return 0;
}

int unseen_set_type_cans(const int16_t* sets, int n) {
  const int e = g_elim_count > 0 ? g_elim_list[0] : -1;
  for (int i = 0; i < n; i++) {
    const int s = sets[i];
    if (s < 0 || s >= NSETS) continue;
    // Without a valid elimination nothing can be seen, so the first valid set's type is returned.
    if (e < 0 || e >= NCANDS || !can_meets(g_set_cans[s], g_cand_sight[e])) return s / 81;
  }
  return -1;
}

int seen_truth_cands() {
  const ClassStats& g = g_gstats;
  const int e = g_elim_count > 0 ? g_elim_list[0] : -1;
  if (e < 0 || e >= NCANDS) return 0;
  int seen = 0;
  // While solving, candidates are turned into nodes first and counted as a set, so two truth
  // candidates on one node count once. Three seen candidates with two sharing a node give 2 here
  // but 3 in the other branch. Candidates without a valid node are left out.
  if (g_solving) {
    NodeMask truths{};
    for (int k = next_can_bit(g.truth_cans, 0); k >= 0; k = next_can_bit(g.truth_cans, k + 1)) {
      const int node = g_cand_node[g_can_cand[k]];
      if (node >= 0 && node < MAX_NODES) node_add(truths, node);
    }
    NodeMask both;
    for (int w = 0; w < NODE_WORDS; w++) both.w[w] = truths.w[w] & g_sight_nodes[e].w[w];
    seen = count_node_bits(both);
  } else {
    for (int w = 0; w < g_can_words; w++) seen += __builtin_popcount(g.truth_cans.w[w] & g_cand_sight[e].w[w]);
  }
  return seen;
}

int seen_excess() { return std::max(0, seen_truth_cands() - 2); }

// ---- The pattern tests ------------------------------------------------------------------

int class_onedigit() {
  ClassStats& g = g_gstats;
  trace("class_onedigit");
  // Has to come before the naming below, because T points straight into this buffer.
  build_logic_text();
  const char* F = fish_name();
  const char* T = g.logic_text;
  const Types t = types();

  // Overlapping truths.
  if (g.truth_overlap > 0) {
    // Overlap is settled before rank, so overlapping truths never reach the rank, fin or kraken
    // tests.
    trace("class_1d_groupturbo");
    if (g.nbase == 3 && t.tR + t.tC == 3 && t.lb == 2 && g.hist_self[0] < 3)
      name_logic("Grouped Turbot Chain");
    else if (g.nbase > 6)
      name_logic("Single Digit Pattern, Overlap Truths");
    else
      name_format("%s, Endofins  %s", F, T);
    return finish();
  }

  // Marks a single elimination with more links than truths plus rank: 3 truths at rank 1 need at
  // least 5 links for the prefix.
  const char* P = (g_elim_count == 1 && g.nlink > g.nbase + g.rank) ? "Over " : "";
  if (g.rank == 0) {
    rank0_forms(F, T);
    return finish();
  }
  // Fills has_fins for the rank 2 and rank 1 tests below; rank 0 has returned already and does not
  // need it.
  get_fins(6);
  if (g.rank == 2) {
    if (g.nbase == 3 || g.nbase == 4) {
      if (g.elim_max_links == 3) {
        // Kraken names are tried only when the logic is not finned. A match returns at once,
        // without finish().
        if (!(g.max_extra_cover > 0 && g.has_fins) && class_kraken_set()) return 1;
        name_format("%s, R2, 3-Way Overlap %s", F, T);
      } else {
        name_format("%s, R2 ,%s", F, T);
        rule_reduced_r2();
      }
    } else {
      name_format("%s, Sashimi, R2, %s", F, T);
      rule_reduced_r2();
    }
    return finish();
  }
  if (g.rank >= 3) {
    name_format("%s, R%d, %s", F, g.rank, T);
    return finish();
  }
  if (g.rank < 0) {
    name_format("Complex %s, R%d, %s", F, g.rank, T);
    return finish();
  }

  // Rank 1.
  if (g.nbase == 2) {
    // Ranks 0, 2, 3 and up, and below 0 have all returned, so the rest handles rank 1 alone.
    bool at_once = false;
    rank1_two_truths(at_once);
    return at_once ? 1 : finish();
  }
  // Kraken forms need logic with no doubly covered candidate. check_kraken judges the eliminations
  // and rank1_kraken the truths; if either declines, the chain test follows.
  if (g.max_extra_cover == 0 && check_kraken() && rank1_kraken()) return finish();
  if (rank1_x_chain()) return finish();
  // The fin forms have no place for the prefix, so "Over " logic goes directly to the general
  // forms, which also take whatever the fin forms left unnamed.
  if (P[0] != 0 || !rank1_fin_forms(F, T)) rank1_all_forms(P, F, T);
  return finish();
}
