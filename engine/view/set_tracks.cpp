#include "engine/view/set_tracks.h"

#include <algorithm>
#include <cstring>

#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/view/board.h"
#include "engine/view/path_draw.h"

uint8_t g_track_map[NCANDS];
int g_track_pass = 0;
int g_track_stamp[NCANDS];

namespace {
const EngineState kState{g_track_map, g_track_pass, g_track_stamp};

// The set of a list entry (the low nine bits).
int entry_set(int16_t e) { return e & 0x1ff; }

bool path_ok(int path) { return g_path_count > 0 && path >= 0 && path < g_path_count && path < PATH_SLOTS; }

// The counts of a path's lists, kept inside the sets a list can name.
int list_count(int16_t n) { return std::clamp(static_cast<int>(n), 0, NSETS); }

// One run of a track through the glyph slots of its digit index a, along a
// row of cells (across) or a column of cells. True when it meets an earlier
// track on its glyph line.
struct Overlap {
  int pass;

  // The slots of the glyph line of digit index a: its glyph row across, its
  // glyph column down.
  static void line_slots(int a, bool across, int out[3]) {
    for (int k = 0; k < 3; k++) out[k] = across ? 3 * (a / 3) + k : a % 3 + 3 * k;
  }

  bool cell(int r, int c, int a, bool across) const {
    const uint8_t bit = across ? TRACK_ACROSS : TRACK_DOWN;
    int slots[3];
    line_slots(a, across, slots);
    for (int s : slots) {
      const int i = r * 81 + c * 9 + s;
      if (g_track_stamp[i] == pass) continue;
      if (s != a) {
        if (g_track_map[i] & bit) return true;
      } else {
        g_track_map[i] |= bit;
        g_track_stamp[i] = pass;
      }
    }
    return false;
  }

  bool across(int r, int c1, int c2, int a) const {
    for (int c = std::min(c1, c2); c <= std::max(c1, c2); c++)
      if (cell(r, c, a, true)) return true;
    return false;
  }

  bool down(int c, int r1, int r2, int a) const {
    for (int r = std::min(r1, r2); r <= std::max(r1, r2); r++)
      if (cell(r, c, a, false)) return true;
    return false;
  }
};

}  // namespace

int check_tracks(int path) {
  if (g_defs.image_options & IMAGE_NON_OVERLAP_TRACKS) {
    g_track_skew = 1;
    return 1;
  }
  g_track_skew = 0;
  if (!path_ok(path)) return 0;
  const LogicPath& p = g_paths[path];
  const int bases = list_count(p.base_count);
  if (bases == 0) return 0;
  std::memset(g_track_map, 0, sizeof g_track_map);
  const bool overlap = tracks_overlap(path_base_list(path), bases, 0) != 0 ||
                       tracks_overlap(path_link_list(path), list_count(p.link_count), 1) != 0;
  g_track_skew = overlap ? 1 : 0;
  return g_track_skew;
}

int tracks_overlap(const int16_t* sets, int n, int links) {
  for (int i = 0; i < n; i++) {
    const int set = entry_set(sets[i]);
    if (set >= NCSETS) continue;
    if (links && !(g_set_roles[set] & ROLE_LINK)) continue;
    const Overlap run{++g_track_pass};
    const SetInfo& si = g_set_info[set];
    const int open = std::clamp(static_cast<int>(si.open_count), 0, 9);
    if (open == 1) continue;
    const int type = set / 81;
    if (type == SET_N || open == 0) continue;
    const int a = set % 9;  // the digit index of a row, column or box set
    const CandInfo& first = g_cand_info[si.open_cands[0]];
    if (type == SET_R || type == SET_C) {
      int lo = 8, hi = 0;
      for (int k = 0; k < open; k++) {
        const CandInfo& ci = g_cand_info[si.open_cands[k]];
        const int at = type == SET_R ? ci.col : ci.row;
        lo = std::min(lo, at);
        hi = std::max(hi, at);
      }
      const bool met = type == SET_R ? run.across(first.row, lo, hi, a) : run.down(first.col, lo, hi, a);
      if (met) return 1;
      continue;
    }
    // A box set: a run between each candidate and the next, an L where they
    // share neither row nor column.
    for (int k = 0; k + 1 < open; k++) {
      const CandInfo& p = g_cand_info[si.open_cands[k]];
      const CandInfo& q = g_cand_info[si.open_cands[k + 1]];
      bool met;
      if (p.row == q.row) {
        met = run.across(p.row, p.col, q.col, a);
      } else if (p.col == q.col) {
        met = run.down(p.col, p.row, q.row, a);
      } else {
        const bool low = p.row + q.row > 8;
        met = run.across(low ? p.row : q.row, p.col, q.col, a) || run.down(low ? q.col : p.col, p.row, q.row, a);
      }
      if (met) return 1;
    }
  }
  return 0;
}

void draw_tracks(const int16_t* sets, int n, int links) {
  // The candidates that count: every open one for truths; for links the cans
  // of the logic's truths, and its eliminations while links to them are shown.
  CanSet counted;
  if (links) {
    counted = g_logic_cans;
    if (g_logic_mode & MODE_LINKS_TO_ELIMS)
      for (int w = 0; w < CAN_WORDS; w++) counted.w[w] |= g_set_cans[VSET2].w[w];
  }
  const bool aurs = g_aur_count != 0 && (g_logic_mode & MODE_APPLY_AURS) != 0;
  for (int i = 0; i < n; i++) {
    const int set = entry_set(sets[i]);
    if (set >= NCSETS) continue;
    if (links && !aurs && !(g_set_roles[set] & ROLE_LINK)) continue;
    const int type = set / 81;
    if (type != SET_R && type != SET_C) continue;
    const SetInfo& si = g_set_info[set];
    const int open = std::clamp(static_cast<int>(si.open_count), 0, 9);
    int lo = 9, hi = -1, line = -1;
    for (int k = 0; k < open; k++) {
      const int cand = si.open_cands[k];
      if (links) {
        const int can = g_can_index[cand];
        if (can < 0 || can >= MAX_CANS || !can_has(counted, can)) continue;
      }
      const CandInfo& ci = g_cand_info[cand];
      const int at = type == SET_R ? ci.col : ci.row;
      line = type == SET_R ? ci.row : ci.col;
      lo = std::min(lo, at);
      hi = std::max(hi, at);
    }
    if (line < 0) continue;
    const int d = set % 9;
    if (type == SET_R)
      mark_track_line(lo, line, d, hi, line, d, SET_KIND_ROW);
    else
      mark_track_line(line, lo, d, line, hi, d, SET_KIND_COL);
  }
}

void draw_path_tracks(int path) {
  if (!path_ok(path)) return;
  const LogicPath& p = g_paths[path];
  const int bases = list_count(p.base_count);
  if (bases == 0) return;
  draw_tracks(path_base_list(path), bases, 0);
  draw_tracks(path_link_list(path), list_count(p.link_count), 1);
}
