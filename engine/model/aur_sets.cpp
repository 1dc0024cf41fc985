#include "engine/model/aur_sets.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cover_logic.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid_eval.h"
#include "engine/model/path_logic.h"
#include "engine/model/protocol.h"
#include "engine/model/trace_settings.h"

int g_aur_count;
int g_aur_kind;
CanSet g_aur_masks[MAX_AURS];
AurSet g_aur_sets[MAX_AURS];
int16_t g_aur_nodes_touched[MAX_AUSET];
int g_aur_touched_count;
int g_aur_truths;

namespace {
const EngineState kState{g_aur_count, g_aur_kind, g_aur_masks, g_aur_nodes_touched, g_aur_sets,
                          g_aur_touched_count, g_aur_truths};

// The four sets of a candidate: row-digit, column-digit, cell, box-digit.
void sets_of_cand(int cand, int out[4]) {
  const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  out[0] = r * 9 + d;
  out[1] = 81 + c * 9 + d;
  out[2] = 162 + r * 9 + c;
  out[3] = 243 + box_of(r, c) * 9 + d;
}

// The can of a candidate, or -1 when it has none.
int can_of(int cand) {
  const int k = g_can_index[cand];
  return (k == NO_CAN || k >= MAX_CANS) ? -1 : k;
}

// Number of distinct sets the candidates lie in; -1 for a candidate outside
// the grid.
int distinct_sets(const int16_t* cands, int n) {
  bool seen[NCSETS] = {};
  int count = 0;
  for (int i = 0; i < n; i++) {
    if (cands[i] < 0 || cands[i] >= NCANDS) return -1;
    int sets[4];
    sets_of_cand(cands[i], sets);
    for (int s : sets)
      if (!seen[s]) {
        seen[s] = true;
        count++;
      }
  }
  return count;
}

// Rectangle mode: every pair of nodes whose rows, columns and digits all
// differ spans a rectangle of 8 candidates over two rows, two columns and two
// digits; one that lies in two boxes (16 distinct sets) is an AUR set of which
// at most 3 may be true.
void make_rectangles(const int16_t* nodes, int n) {
  for (int i = 0; i < n; i++) {
    for (int j = i + 1; j < n; j++) {
      const int a = nodes[i], b = nodes[j];
      const int ra = a / 81, ca = (a / 9) % 9, da = a % 9;
      const int rb = b / 81, cb = (b / 9) % 9, db = b % 9;
      if (ra == rb || ca == cb || da == db) continue;
      // Row slowest, digit fastest; the later node's value first.
      int16_t cands[8];
      int k = 0;
      bool open = true;
      for (int r : {rb, ra})
        for (int c : {cb, ca})
          for (int d : {db, da}) {
            const int cand = cand_index(r, c, d);
            cands[k++] = static_cast<int16_t>(cand);
            if (!cube_open(g_cube[cand])) open = false;
          }
      if (!open) continue;
      CanSet mask;
      std::memset(&mask, 0, sizeof mask);
      for (int16_t cand : cands) {
        const int can = can_of(cand);
        if (can >= 0) can_add(mask, can);
      }
      bool known = false;
      for (int s = 0; s < g_aur_count && !known; s++)
        if (can_equal(g_aur_masks[s], mask)) known = true;
      if (known) continue;

      AurSet& set = g_aur_sets[g_aur_count];
      std::memcpy(set.cands, cands, sizeof cands);
      set.rows[0] = static_cast<uint8_t>(std::min(ra, rb));
      set.rows[1] = static_cast<uint8_t>(std::max(ra, rb));
      set.cols[0] = static_cast<uint8_t>(std::min(ca, cb));
      set.cols[1] = static_cast<uint8_t>(std::max(ca, cb));
      set.digits[0] = static_cast<uint8_t>(std::min(da, db));
      set.digits[1] = static_cast<uint8_t>(std::max(da, db));
      g_aur_masks[g_aur_count] = mask;
      const int sets = distinct_sets(cands, 8);
      if (sets < 0) {
        log_text("Bad AUR sets\n", 3);
        return;
      }
      if (sets != AUR_RECTANGLE_SETS) continue;
      set.count = 8;
      set.kind = AUR_SET_RECTANGLE;
      set.limit = 3;
      std::memset(set.touched, 0, sizeof set.touched);
      set.relax_threshold = 0;
      // The table is full: no slot is left for a further rectangle.
      if (++g_aur_count >= MAX_AURS) {
        log_text("Too many URs\n", 4);
        return;
      }
    }
  }
}

// Footprint mode: the nodes are one pattern. Its limit is the number of
// truths a footprint places, less one.
void make_footprint(const int16_t* nodes, int n) {
  for (int i = 0; i < n; i++) {
    if (nodes[i] < 0 || nodes[i] >= NCANDS || !cube_open(g_cube[nodes[i]]) || can_of(nodes[i]) < 0) {
      log_text("UR node not a candidate\n", 3);
      return;
    }
  }
  // The slot after the last set; the table always has room here, since
  // footprint mode starts from an empty table.
  const int slot = g_aur_count;
  if (slot >= MAX_AURS) {
    log_text("Too many URs\n", 4);
    return;
  }
  AurSet& set = g_aur_sets[slot];
  CanSet& area = g_aur_masks[slot];
  std::memset(&set, 0, sizeof set);
  std::memset(&area, 0, sizeof area);
  for (int i = 0; i < n; i++) {
    set.cands[i] = nodes[i];
    can_add(area, can_of(nodes[i]));
  }
  set.kind = AUR_SET_FOOTPRINT;
  set.count = static_cast<uint8_t>(n);

  g_logic_pass++;
  int lo[3] = {9, 9, 9}, hi[3] = {0, 0, 0};
  for (int i = 0; i < n; i++) {
    const int cand = nodes[i];
    g_cand_info[cand].visit = g_logic_pass;
    const int v[3] = {cand / 81, (cand / 9) % 9, cand % 9};
    for (int x = 0; x < 3; x++) {
      lo[x] = std::min(lo[x], v[x]);
      hi[x] = std::max(hi[x], v[x]);
    }
  }
  set.rows[0] = static_cast<uint8_t>(lo[0]);
  set.rows[1] = static_cast<uint8_t>(hi[0]);
  set.cols[0] = static_cast<uint8_t>(lo[1]);
  set.cols[1] = static_cast<uint8_t>(hi[1]);
  set.digits[0] = static_cast<uint8_t>(lo[2]);
  set.digits[1] = static_cast<uint8_t>(hi[2]);

  // The touched sets, each once, in node order, with the nodes each holds.
  bool seen[NCSETS] = {};
  uint8_t nodes_in[NCSETS] = {};
  int per_kind[4] = {};
  int touched = 0;
  for (int i = 0; i < n; i++) {
    int sets[4];
    sets_of_cand(nodes[i], sets);
    for (int s : sets) {
      nodes_in[s]++;
      if (seen[s]) continue;
      seen[s] = true;
      if (touched >= MAX_AUSET) {
        log_text("MAX_AUSET\n", 3);
        return;
      }
      g_aur_nodes_touched[touched++] = static_cast<int16_t>(s);
      per_kind[s / 81]++;
    }
  }
  g_aur_touched_count = touched;
  for (int t = 0; t < touched; t++)
    if (nodes_in[g_aur_nodes_touched[t]] == 1) return;
  int threshold = per_kind[0];
  for (int k = 0; k < 4; k++) {
    set.touched[k] = static_cast<uint8_t>(per_kind[k]);
    threshold = std::min(threshold, per_kind[k]);
  }
  set.relax_threshold = static_cast<uint8_t>(threshold);

  int truths = 0;
  int kind = 0;
  const int exact = aur_footprints(g_aur_nodes_touched, touched, &truths, area);
  int relaxed = 0;
  if (exact >= 2) {
    kind = AUR_KIND_EXACT;
  } else if (exact == 0) {
    relaxed = relaxed_footprints(g_aur_nodes_touched, touched, &truths, set, area);
    if (relaxed < 0) return;
    if (relaxed >= 2) kind = AUR_KIND_RELAXED;
    if (relaxed == 0) truths = threshold;
  }

  // The nodes pair up: every touched cell holds two of them, and so does
  // every touched set that does not have exactly two open candidates.
  if (n % 2 == 0 && per_kind[SET_N] * 2 == n) {
    bool paired = true;
    for (int t = 0; t < touched && paired; t++) {
      const int s = g_aur_nodes_touched[t];
      if (set_open_count(s) != 2 && nodes_in[s] != 2) paired = false;
    }
    if (paired) {
      int open_cells = 0;
      for (int s = 162; s < 243; s++)
        if (set_open_count(s) > 0) open_cells++;
      kind = open_cells == per_kind[SET_N] ? AUR_KIND_PAIRED_ALL : AUR_KIND_PAIRED;
      if (exact == 0 && relaxed == 0) kind |= AUR_KIND_NO_FOOTPRINT;
    }
  }
  g_aur_truths = truths;
  if (kind == 0) return;
  set.limit = static_cast<int8_t>(truths - 1);
  g_aur_kind = kind;
  if (++g_aur_count > MAX_AURS - 1) log_text("Too many URs\n", 4);
}

}  // namespace

void make_aur_sets(const int16_t* nodes, int n) {
  g_aur_count = 0;
  g_aur_kind = 0;
  if (n < 2 || g_solution_count > 1) return;
  n = std::min(n, MAX_AUR_NODES);
  for (int i = 0; i < n; i++) {
    if (nodes[i] < 0 || nodes[i] >= NCANDS) {
      log_text("Bad UR marker\n", 3);
      return;
    }
  }
  // The footprint searches run to their end here, even when a stop request is
  // pending; a stop raised for the caller's own operation is kept for it.
  const int stop_was = g_stop;
  g_stop = 0;
  if (n < 10) {
    make_rectangles(nodes, n);
    if (g_aur_count > 0) g_aur_kind = AUR_KIND_RECTANGLES;
  } else {
    make_footprint(nodes, n);
  }
  if (stop_was) g_stop = 1;
  if (g_solution_count == 0 && g_aur_count > 0) log_text("AURs (no solution)\n", 4);
}

void reset_aurs() { g_aur_count = 0; }

int aur_overlap(const CanSet& bits) {
  const int n = std::clamp(g_aur_count, 0, MAX_AURS);
  for (int a = 0; a < n; a++) {
    CanSet in;
    for (int i = 0; i < g_can_words; i++) in.w[i] = bits.w[i] & g_aur_masks[a].w[i];
    if (count_cans(in) > 3) return 1;
  }
  return 0;
}

int aur_rejects(const CanSet& bits) {
  const int n = std::clamp(g_aur_count, 0, MAX_AURS);
  for (int a = 0; a < n; a++) {
    CanSet in;
    for (int i = 0; i < g_can_words; i++) in.w[i] = bits.w[i] & g_aur_masks[a].w[i];
    if (count_cans(in) > g_aur_sets[a].limit) return 1;
  }
  return 0;
}

void mark_score_cands(const CanSet& bits, int value, int keep) {
  if (!keep) std::memset(g_trace_scores, 0, sizeof g_trace_scores);
  const int limit = std::min(g_inode, MAX_CANS);
  for (int k = next_can_bit(bits, 0); k >= 0 && k < limit; k = next_can_bit(bits, k + 1))
    g_trace_scores[g_can_cand[k]] = static_cast<uint8_t>(value);
  g_trace_kind = 1;
}
