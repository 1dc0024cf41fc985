/*
 * Changes the current logic: truths and links in the bitsets behind g_cur_truths and g_cur_links,
 * candidates in the mask behind g_cur_path_mask. Those pointers are shared state that
 * clear_working_logic, point_at_path and new_path move, so code that must reach a given path's
 * sets selects that path first. Toggles edit the bitsets or the mask, and clean_busets then
 * removes sets that take no part. The mode switches carry the logic across between a path's lists,
 * its mask, its bitsets and the path marks in g_cube.
 */
#include "engine/model/edit_ops.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/grid.h"
#include "engine/model/marks.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/model/undo.h"

namespace {

// Candidate c is bit c % 32 of word c / 32: candidate 100 is bit 4 of word 3. These three helpers
// do not check c, so callers keep it within 0 to NCANDS - 1.
bool mask_has(const uint32_t* mask, int c) { return ((mask[c >> 5] >> (c & 31)) & 1u) != 0; }
void mask_add(uint32_t* mask, int c) { mask[c >> 5] |= 1u << (c & 31); }
void mask_del(uint32_t* mask, int c) { mask[c >> 5] &= ~(1u << (c & 31)); }

// Candidates are numbered row * 81 + column * 9 + digit, counted from zero. Candidate 400 is row
// 4, column 8, digit 4, so type 0 gives set 40, type 1 set 157 and type 2 set 206. Any other type
// gives the box set, so callers have to limit the range themselves.
int set_of_type(int cand, int type) {
  const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  switch (type) {
    case 0: return r * 9 + d;
    case 1: return 81 + c * 9 + d;
    case 2: return 162 + r * 9 + c;
    default: return 243 + box_of(r, c) * 9 + d;
  }
}

void clear_path_marks() {
  for (uint8_t& b : g_cube) b = static_cast<uint8_t>(b & ~CUBE_PATH);
}

// The working pair current and empty, results and path marks cleared, and
// the flagged bit of every set dropped.
void clear_working_logic() {
  // From here on the current pair is the working pair and no longer a path's; the path's own
  // bitsets and mask are left as they are.
  g_cur_truths = &g_work_truths;
  g_cur_links = &g_work_links;
  setbits_zero(g_work_truths);
  setbits_zero(g_work_links);
  std::memset(g_result_flags, 0, NCANDS);
  clear_path_marks();
  clear_set_flags(SF_FLAGGED);
}

}  // namespace

// ---- Set and candidate toggles -------------------------------------------------------

int toggle_set(int set, int link) {
  if (g_logic_mode & MODE_CANDIDATES) {
    toggle_set_cands(set, link);
    return 0;
  }
  if (set < 0 || set >= NSETS) return 0;
  SetBits& own = link ? *g_cur_links : *g_cur_truths;
  SetBits& other = link ? *g_cur_truths : *g_cur_links;
  // Clearing the other bitset first keeps a set from being truth and link at once: toggling an
  // existing link as a truth turns it into a truth in one call.
  setbits_clear(other, set);
  setbits_toggle(own, set);
  g_set_flags[set] &= SF_FLAGGED;
  const bool present = setbits_test(own, set);
  if (present) {
    if (link)
      log_printf(0, "Add Link %s\n", link_name(static_cast<uint32_t>(set)));
    else
      log_printf(0, "Add Truth %s\n", set_name(static_cast<uint32_t>(set)));
  } else {
    log_printf(4, link ? "Sub Link %s\n" : "Sub Truth %s\n", set_name(static_cast<uint32_t>(set)));
  }
  return present ? 1 : 0;
}

int toggle_set_clean(int set, int link) {
  push_undo(1, 1);
  const int r = toggle_set(set, link);
  // The cleanup may drop the set just added, such as a link that touches no truth, so r reports
  // the toggle and not what remains.
  clean_busets();
  return r;
}

void toggle_marked_sets(int type, int link) {
  if (type < 0 || type > 3) return;
  push_undo(1, 1);
  // Outside candidate editing, two marked candidates that share a set toggle it twice, so only an
  // odd number of marks changes its presence in the chosen bitset.
  for (int c = 0; c < NCANDS; c++)
    if (g_marked_cands[c]) toggle_set(set_of_type(c, type), link);
  clean_busets();
}

int toggle_set_cands(int set, int two_only) {
  int16_t cands[NCANDS];
  const int n = set_open_cands(set, cands);
  if (n == 0) return 0;
  uint32_t* mask = g_cur_path_mask;

  // The candidates considered: all n, or the hovered one and the anchor when
  // they belong to the set.
  int16_t chosen[2];
  int m = 0;
  if (two_only) {
    auto take = [&](int cand) {
      if (cand < 0 || cand >= NCANDS) return;
      // The hovered candidate and the anchor can be the same one; taking it twice would count it
      // twice in in_mask.
      for (int i = 0; i < m; i++)
        if (chosen[i] == cand) return;
      if (std::find(cands, cands + n, cand) != cands + n) chosen[m++] = static_cast<int16_t>(cand);
    };
    take(g_hover_cand);
    if (g_pick_row >= 0 && g_pick_row < 9 && g_pick_col >= 0 && g_pick_col < 9 && g_pick_digit >= 0 &&
        g_pick_digit < 9)
      take(cand_index(g_pick_row, g_pick_col, g_pick_digit));
  }
  const int16_t* considered = two_only ? chosen : cands;
  const int count = two_only ? m : n;

  int in_mask = 0;
  for (int i = 0; i < count; i++)
    if (mask_has(mask, considered[i])) in_mask++;
  // Integer division puts a tie on the adding side. When the whole set is considered, 3 of 4 open
  // candidates in the mask lead to a cut, while 2 of 4 fill in the rest; a single open candidate
  // simply flips.
  const bool cut = n / 2 < in_mask;
  for (int i = 0; i < count; i++) {
    if (cut)
      mask_del(mask, considered[i]);
    else
      mask_add(mask, considered[i]);
  }
  if (g_logic_mode & MODE_MORE_DETAIL) {
    if (cut)
      log_printf(4, "Cut %d Can. from %s\n", n, set_name(static_cast<uint32_t>(set)));
    else
      log_printf(0, "Put %d Can. in %s\n", n, set_name(static_cast<uint32_t>(set)));
  }
  return cut ? 1 : 0;
}

int toggle_path_cand(int candidate) {
  if (candidate < 0 || candidate >= NCANDS) return 0;
  push_undo(1, 1);
  uint32_t* mask = g_cur_path_mask;
  const bool was = mask_has(mask, candidate);
  if (was)
    mask_del(mask, candidate);
  else
    mask_add(mask, candidate);
  if (g_logic_mode & MODE_MORE_DETAIL) {
    // Printed numbers count from 1: candidate 400 is logged as (5)r5c9.
    const int d = candidate % 9 + 1, r = candidate / 81 + 1, c = (candidate / 9) % 9 + 1;
    if (was)
      log_printf(4, "Cut (%d)r%dc%d\n", d, r, c);
    else
      log_printf(0, "Put (%d)r%dc%d\n", d, r, c);
  }
  g_command = CMD_REEVAL;
  return 1;
}

void drop_cand_sets(int candidate) {
  if (candidate < 0 || candidate >= NCANDS) return;
  // Only the bitsets change here; the mask, the undo state and the re-evaluation are left to the
  // caller.
  for (int type = 0; type < 4; type++) {
    const int s = set_of_type(candidate, type);
    setbits_clear(*g_cur_truths, s);
    setbits_clear(*g_cur_links, s);
  }
}

// Works in two passes, first collecting the covered candidates, then dropping sets. The coverage
// stays right during the second pass, because the only truths it drops have no open candidate and
// so added nothing to it.
void clean_busets() {
  SetBits& truths = *g_cur_truths;
  SetBits& links = *g_cur_links;

  // Candidates covered by the truths.
  bool covered[NCANDS] = {};
  int16_t cands[NCANDS];
  for (int s = 0; s < NSETS; s++) {
    if (!setbits_test(truths, s)) continue;
    const int n = set_open_cands(s, cands);
    for (int i = 0; i < n; i++) covered[cands[i]] = true;
  }
  // The virtual set's members from its candidate bitset, in can order.
  if (set_open_count(VSET) > 0) {
    // This runs whether or not VSET itself is among the truths, so a link that touches just the
    // virtual set is kept.
    int from = 0;
    for (int i = 0; i < g_vset_count; i++) {
      // Each search starts one past the can found before, so no member is met twice. A result out
      // of range ends the walk before it can index g_can_cand.
      const int k = next_can_bit(g_set_cans[VSET], from);
      if (k < 0 || k >= MAX_CANS) {
        log_text("clean_busets: cbit\n", 3);
        break;
      }
      const int cand = g_can_cand[k];
      if (cand >= 0 && cand < NCANDS) covered[cand] = true;
      from = k + 1;
    }
  }

  for (int s = 0; s < NSETS; s++) {
    const bool truth = setbits_test(truths, s);
    const bool link = setbits_test(links, s);
    if (!truth && !link) continue;
    const int n = set_open_cands(s, cands);
    if (n == 0) {
      setbits_clear(truths, s);
      setbits_clear(links, s);
    } else if (truth && link) {
      setbits_clear(links, s);
    } else if (link) {
      // One shared candidate is enough: a link over candidates 10 and 13 stays when a truth covers
      // 13.
      bool touches = false;
      for (int i = 0; i < n && !touches; i++) touches = covered[cands[i]];
      if (!touches) setbits_clear(links, s);
    }
  }
}

void clean_path_busets(int path) {
  if (g_path_count == 0) return;
  // The path's pair stays current after the call.
  point_at_path(path);
  clean_busets();
}

void clear_cur_sets(int which) {
  if (which & 1) setbits_zero(*g_cur_truths);
  if (which & 2) setbits_zero(*g_cur_links);
}

void clear_set_flags(uint16_t mask) {
  for (uint16_t& f : g_set_flags) f = static_cast<uint16_t>(f & ~mask);
}

uint32_t edit_mode_bits() { return g_logic_mode & (MODE_CANDIDATES | MODE_TRUTHS); }

void edit_mode_truths() {
  g_logic_mode.update([](uint32_t m) { return (m & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_TRUTHS; });
}

// ---- Marks between the path and the cube ---------------------------------------------------

void marks_to_grid(int path) {
  if (path < 0 || path >= PATH_SLOTS) return;
  uint32_t* mask = g_paths[path].mask;
  for (int c = 0; c < NCANDS; c++) {
    if (mask_has(mask, c)) {
      if (cube_open(g_cube[c]))
        g_cube[c] |= CUBE_PATH;
      else
        mask_del(mask, c);
    } else {
      g_cube[c] = static_cast<uint8_t>(g_cube[c] & ~CUBE_PATH);
    }
  }
  // Rectangle corners, eight candidates for two rows, two columns and two digits, are marked in
  // the cube only. The path's mask does not get them here, but a later marks_to_path would copy
  // them into it with the other marks.
  if (g_aur_count <= 0 || !(g_logic_mode & MODE_APPLY_AURS)) return;
  const int n = std::min(g_aur_count, MAX_AURS);
  for (int i = 0; i < n; i++) {
    const AurSet& a = g_aur_sets[i];
    if (a.kind != 2) continue;  // rectangles only
    for (int r : {a.rows[0], a.rows[1]})
      for (int c : {a.cols[0], a.cols[1]})
        for (int d : {a.digits[0], a.digits[1]})
          if (r < 9 && c < 9 && d < 9) g_cube[cand_index(r, c, d)] |= CUBE_PATH;
  }
}

void marks_to_path(int path) {
  if (path < 0 || path >= PATH_SLOTS) return;
  uint32_t* mask = g_paths[path].mask;
  std::memset(mask, 0, sizeof g_paths[path].mask);
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] & CUBE_PATH) mask_add(mask, c);
}

void mask_from_bases(int path) {
  if (path < 0 || path >= PATH_SLOTS) return;
  // Clearing goes to the given path's mask and filling goes through g_cur_path_mask, so path has
  // to be the current one; marks_from_truths passes g_cur_path.
  std::memset(g_paths[path].mask, 0, sizeof g_paths[path].mask);
  const int16_t* bases = path_base_list(path);
  const int nb = std::clamp<int>(g_paths[path].base_count, 0, MAX_LIST_SETS);
  int16_t cands[NCANDS];
  for (int i = 0; i < nb; i++) {
    const int n = set_open_cands(bases[i], cands);
    for (int k = 0; k < n; k++) mask_add(g_cur_path_mask, cands[k]);
  }
}

bool mask_is_bases(int path) {
  if (path < 0 || path >= PATH_SLOTS) return false;
  // The expected mask is built in a local of the same type and compared bit for bit, so the path
  // and the current pointers stay untouched. A mask bit left on a candidate that is no longer open
  // also gives false.
  decltype(LogicPath::mask) bases_mask = {};
  const int16_t* bases = path_base_list(path);
  const int nb = std::clamp<int>(g_paths[path].base_count, 0, MAX_LIST_SETS);
  int16_t cands[NCANDS];
  for (int i = 0; i < nb; i++) {
    const int n = set_open_cands(bases[i], cands);
    for (int k = 0; k < n; k++) mask_add(bases_mask, cands[k]);
  }
  return std::memcmp(bases_mask, g_paths[path].mask, sizeof bases_mask) == 0;
}

// ---- Edit-mode switches -------------------------------------------------------------------------

void marks_from_truths(uint32_t old_mode) {
  g_link_choice = 0;
  update_cursor(0);
  if (g_path_count == 0) return;
  // The mask is made from the base list, not from the truth bitset. When the old mode is neither
  // of these two, nothing is rebuilt and candidates marked by hand survive.
  if (old_mode & MODE_TRUTHS) {
    mask_from_bases(g_cur_path);
    marks_to_grid(g_cur_path);
    push_undo(1, 1);
  } else if (old_mode & MODE_COVER_GROUPS) {
    push_undo(1, 1);
    mask_from_bases(g_cur_path);
    marks_to_grid(g_cur_path);
  }
}

void sync_edit_sets(uint32_t old_mode) {
  g_link_choice = 0;
  update_cursor(0);
  if (g_path_count == 0) return;
  if (old_mode & MODE_TRUTHS) {
    push_undo(1, 1);
    if (old_mode & MODE_AUTO) links_from_flags(g_cur_path, SF_SELECTED_LINK);
  } else if (old_mode & MODE_CANDIDATES) {
    push_undo(1, 1);
    LogicPath& p = g_paths[g_cur_path];
    // Here the path's lists are the source: whatever the pair held is discarded and rebuilt from
    // them.
    setbits_zero(*g_cur_truths);
    setbits_zero(*g_cur_links);
    const int16_t* bases = path_base_list(g_cur_path);
    const int nb = std::clamp<int>(p.base_count, 0, MAX_LIST_SETS);
    for (int i = 0; i < nb; i++) setbits_set(*g_cur_truths, bases[i]);
    int16_t* links = path_link_list(g_cur_path);
    const int nl = std::clamp<int>(p.link_count, 0, MAX_LIST_SETS);
    if (g_logic_view_bits & VIEW_KEEP_ALL_LINKS) {
      for (int i = 0; i < nl; i++) setbits_set(*g_cur_links, links[i] & 0x1ff);
    } else {
      // Packs the selected links to the front of the list in place. kept never passes i, so no
      // entry is overwritten before it is read: with the middle one of three unselected, the third
      // moves to slot 1 and link_count becomes 2. Entries are moved whole, with their bits above
      // the set number.
      int kept = 0;
      for (int i = 0; i < nl; i++) {
        const int s = links[i] & 0x1ff;
        if (s >= NSETS || !(g_set_flags[s] & SF_SELECTED_LINK)) continue;
        setbits_set(*g_cur_links, s);
        links[kept++] = links[i];
      }
      p.link_count = static_cast<int16_t>(kept);
    }
    // A set is never both: a base wins over a listed link.
    for (int i = 0; i < nb; i++) setbits_clear(*g_cur_links, bases[i]);
  }
}

int ask_cover_groups() {
  g_link_choice = 0;
  update_cursor(0);
  if (g_path_count > 0) g_command = CMD_COVER_GROUPS;
  return g_path_count;
}

// ---- Paths and the whole logic ------------------------------------------------------------------

int new_path(int clear) {
  if (g_path_count >= MAX_PATH) return 0;
  const int d = g_path_count;
  g_cur_path = d;
  g_path_count = d + 1;
  LogicPath& p = g_paths[d];
  g_cur_path_mask = p.mask;
  reset_path_result(d);
  // Path d owns the pair of bitsets at d * SETBITS_PAIR_BYTES, truths first and links right
  // behind, which makes path 3 start where path 2 ends. The offsets are byte counts and are in
  // place before point_at_path selects the pair.
  p.truth_offset = d * SETBITS_PAIR_BYTES;
  p.link_offset = p.truth_offset + static_cast<int>(sizeof(SetBits));
  g_setbits_next = (d + 1) * SETBITS_PAIR_BYTES;
  point_at_path(d);
  // The zeroing goes through the current pointers, so it has to follow point_at_path. Without
  // clear, nothing in this block empties the pair or the list counts.
  if (clear) {
    p.base_count = 0;
    p.link_count = 0;
    setbits_zero(*g_cur_truths);
    setbits_zero(*g_cur_links);
    if (g_solver_window_open && d < MAX_LISTED_PATHS) g_path_chain_texts[d][0] = 0;
  }
  clear_set_flags(SF_FLAGGED);
  g_command = CMD_REEVAL;
  return 1;
}

int clear_all_logic(int reeval) {
  const int stored = push_undo(1, 1);
  clear_working_logic();
  if (g_path_count == 0) return stored;
  if (reeval) g_command = CMD_REEVAL;
  // clear_working_logic left the working pair current; without this call the next two lines would
  // zero that pair again and the path would keep its sets.
  point_at_path(g_cur_path);
  setbits_zero(*g_cur_truths);
  setbits_zero(*g_cur_links);
  std::memset(g_paths[g_cur_path].mask, 0, sizeof g_paths[g_cur_path].mask);
  return stored;
}

void reset_edit_state() { clear_working_logic(); }

void cleanup_edit_buffer() {
  if (g_path_count <= 1) return;
  if (g_cur_path != 0) {
    const SetBits truths = *path_truths(g_cur_path);
    const SetBits links = *path_links(g_cur_path);
    g_paths[0] = g_paths[g_cur_path];
    // The pool is indexed here in whole SetBits, so entries 0 and 1 are the truths and links of
    // path 0.
    g_setbits_pool[0] = truths;
    g_setbits_pool[1] = links;
  }
  // The struct copy above brought along the offsets of the old slot, so they must be set back to
  // the first pair before point_at_path(0).
  g_paths[0].truth_offset = 0;
  g_paths[0].link_offset = static_cast<int>(sizeof(SetBits));
  g_setbits_next = SETBITS_PAIR_BYTES;
  g_path_count = 1;
  g_cur_path = 0;
  g_cur_path_mask = g_paths[0].mask;
  point_at_path(0);
  g_redraw = 1;
  log_text("Cleaup Edit buffer\n", 0);
}

// ---- Assumptions ----------------------------------------------------------------------------------

void clear_assumptions() {
  g_select_mode = 0;
  g_select_command = 0;
  clear_assume_sets();
  g_hover_valid = 0;
}

void cycle_assumption(int row, int col, int digit) {
  if (row < 0 || row > 8 || col < 0 || col > 8 || digit < 0 || digit > 8) return;
  set_assume(cand_index(row, col, digit), 8);
  g_hover_valid = 0;
}

// ---- Operations no command reaches -------------------------------------------------------------------

void links_from_flags(int path, uint16_t mask) {
  point_at_path(path);
  const int index = g_paths[path].link_index;
  // The loop reads NSETS entries from index on, whatever link_count says, so the whole area has to
  // lie inside the pool.
  if (index < 0 || index > LIST_POOL_SIZE - NSETS) return;
  const int16_t* area = &g_link_pool[index];
  for (int i = 0; i < NSETS; i++) {
    const int s = area[i] & 0x1ff;
    if (s >= NSETS) continue;
    // The outcome depends on the set's flags alone, so a set listed twice does no harm, and a set
    // missing from the area keeps its link bit.
    if (g_set_flags[s] & mask)
      setbits_set(*g_cur_links, s);
    else
      setbits_clear(*g_cur_links, s);
  }
}

void clear_vset_members() {
  for (uint8_t& b : g_cube) b = static_cast<uint8_t>(b & ~CUBE_VSET);
}

void truths_to_base_list(int path) {
  point_at_path(path);
  // The rule comes before the rebuild so that the list is made from the truths as the rule leaves
  // them.
  apply_vset_rule();
  truths_to_list(path);
}
