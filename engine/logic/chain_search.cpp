#include "engine/logic/chain_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/perm_strings.h"
#include "engine/model/clocks.h"
#include "engine/model/engine_state.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"

ChainLevel g_chain_levels[CHAIN_LEVELS];

int g_chain_longest;
int g_chain_text_style;
int g_chain_expansions;
double g_search_ticks;

int g_single_digit;
int g_left_link_mode;
int g_group_steps;
int g_wide_fresh;

namespace {

// The target of the chain recorded last, as its text names it.
char g_target_text[32];

const EngineState kState{g_chain_expansions, g_chain_levels, g_chain_longest, g_chain_text_style,
                          g_group_steps, g_left_link_mode, g_search_ticks, g_single_digit,
                          g_wide_fresh, g_target_text};

enum StepAction { STEP_SKIP, STEP_CONTRADICTION, STEP_PUSH };

void mask_or(NodeMask& out, const NodeMask& a, const NodeMask& b) {
  for (int i = 0; i < g_node_words; i++) out.w[i] = a.w[i] | b.w[i];
}
void mask_and(NodeMask& out, const NodeMask& a, const NodeMask& b) {
  for (int i = 0; i < g_node_words; i++) out.w[i] = a.w[i] & b.w[i];
}
// out = a AND NOT b
void mask_andnot(NodeMask& out, const NodeMask& a, const NodeMask& b) {
  for (int i = 0; i < g_node_words; i++) out.w[i] = a.w[i] & ~b.w[i];
}

// The set that crosses a group of two or three remaining nodes of s (one
// digit in one box-line intersection), or -1 when the nodes are no group.
int group_crossing(const NodeMask& rest, int n, int s) {
  const int a = next_node(rest, -1);
  const int b = next_node(rest, a);
  const int ca = g_node_cand[a], cb = g_node_cand[b];
  const int code = g_pair_table[ca][cb] & PAIR_BOXLINE_MASK;
  if (!code) return -1;
  if (n == 3) {
    const int c = next_node(rest, b);
    if ((g_pair_table[ca][g_node_cand[c]] & PAIR_BOXLINE_MASK) != code) return -1;
  }
  switch (s / 81) {
    case SET_R:
    case SET_C: return g_cand_sets[ca][3];
    case SET_B: return code == PAIR_BOX_ROW ? g_cand_sets[ca][0] : g_cand_sets[ca][1];
    default: return -1;
  }
}

// Left link of a forced step in left-link mode: the nodes of s that the
// level's first anchor sees. False when one of them is already a left link.
bool left_link(const ChainLevel& lv, int s, NodeMask& t) {
  mask_and(t, g_set_nodes[s], node_sight(lv.anchor[0]));
  return !node_meets(t, lv.forced);
}

void set_anchors(ChainLevel& nx, int a, int b) {
  nx.anchor[0] = static_cast<int16_t>(a);
  nx.anchor[1] = static_cast<int16_t>(b);
  nx.anchor[2] = -1;
}

// Whip step rule: a set with no node left is a contradiction; one node left
// is forced; two or three nodes of a box-line group force the crossing set.
int whip_step(const ChainLevel& lv, int s, ChainLevel& nx) {
  NodeMask rest;
  const int n = andnot_count(rest, lv.elim, g_set_nodes[s]);
  if (n == 0) return STEP_CONTRADICTION;
  NodeMask step;
  int anchor;
  int left = -1;  // the single left link a forced step adds in left-link mode
  if (n == 1) {
    anchor = next_node(rest, -1);
    if (g_left_link_mode) {
      NodeMask t;
      if (!left_link(lv, s, t)) return STEP_SKIP;
      if (count_node_bits(t) == 1) left = next_node(t, -1);
    }
    step = node_sight(anchor);
  } else if (n <= 3 && g_group_steps && s / 81 != SET_N) {
    const int cross = group_crossing(rest, n, s);
    if (cross < 0) return STEP_SKIP;
    anchor = next_node(rest, -1);
    mask_andnot(step, g_set_nodes[cross], g_set_nodes[s]);
  } else {
    return STEP_SKIP;
  }

  mask_or(nx.elim, lv.elim, step);
  if (g_left_link_mode) {
    mask_or(nx.chain, lv.chain, rest);
    nx.forced = lv.forced;
    if (left >= 0) node_add(nx.forced, left);
  } else {
    mask_or(nx.chain, lv.chain, g_set_nodes[s]);
    nx.forced = lv.forced;
  }
  if (g_wide_fresh) {
    mask_andnot(nx.fresh, step, lv.chain);
    if (g_left_link_mode) mask_andnot(nx.fresh, nx.fresh, nx.forced);
  } else {
    mask_andnot(nx.fresh, step, lv.elim);
  }
  nx.right = rest;
  node_clear(nx.strand);
  set_anchors(nx, anchor, -1);
  nx.pending = 0;
  return STEP_PUSH;
}

// Ribbon step rule: as the whip's, and a set with two nodes left opens a pair
// of strands, which the next set closes when every node it has left is
// eliminated by one strand or the other.
int ribbon_step(const ChainLevel& lv, int s, ChainLevel& nx) {
  NodeMask rest;
  const int n = andnot_count(rest, lv.elim, g_set_nodes[s]);
  NodeMask step, left;
  node_clear(left);
  int a0, a1 = -1, pending = 0;
  bool closing = false;
  if (lv.pending == 1) {
    if (n == 0) return STEP_SKIP;
    NodeMask off;
    mask_andnot(off, rest, lv.strand);
    if (!node_empty(off)) return STEP_SKIP;
    a0 = next_node(rest, -1);
    pair_sight_mask(lv.right, rest, step);
    mask_and(step, step, node_sight(a0));
    closing = true;
  } else if (n == 0) {
    return STEP_CONTRADICTION;
  } else if (n == 1) {
    a0 = next_node(rest, -1);
    if (g_left_link_mode && !left_link(lv, s, left)) return STEP_SKIP;
    step = node_sight(a0);
  } else {
    const int cross = (n <= 3 && g_group_steps && s / 81 != SET_N) ? group_crossing(rest, n, s) : -1;
    if (cross >= 0) {
      a0 = next_node(rest, -1);
      mask_andnot(step, g_set_nodes[cross], g_set_nodes[s]);
    } else if (n == 2) {
      a0 = next_node(rest, -1);
      a1 = next_node(rest, a0);
      mask_or(step, node_sight(a0), node_sight(a1));
      pending = 1;
    } else {
      return STEP_SKIP;
    }
  }

  if (g_wide_fresh) {
    mask_andnot(nx.fresh, step, lv.chain);
    mask_andnot(nx.fresh, nx.fresh, lv.forced);
  } else {
    mask_andnot(nx.fresh, step, lv.elim);
    if (node_empty(nx.fresh)) return STEP_SKIP;
    mask_andnot(nx.fresh, nx.fresh, lv.chain);
  }
  nx.pending = pending;
  if (pending) {
    nx.strand = nx.fresh;
    nx.elim = lv.elim;
  } else {
    node_clear(nx.strand);
    mask_or(nx.elim, lv.elim, step);
  }
  if (closing)
    node_clear(nx.right);
  else
    nx.right = rest;
  if (g_left_link_mode) {
    mask_or(nx.chain, lv.chain, rest);
    mask_or(nx.forced, lv.forced, left);
  } else {
    mask_or(nx.chain, lv.chain, g_set_nodes[s]);
    nx.forced = lv.forced;
  }
  set_anchors(nx, a0, a1);
  return STEP_PUSH;
}

// The skeleton shared by whips and ribbons: level 0 assumes the target; each
// level walks the sets of its fresh nodes and hands each to the step rule.
template <class Rule>
int run_chain_search(int node, int level, int budget, Rule rule) {
  g_chain_longest = 0;
  if (g_stop) return 0;
  if (node < 0 || node >= g_node_count || level < 1) return 0;
  level = std::min(level, CHAIN_LEVELS);
  const int target = g_node_cand[node];
  const int digit = target % 9;

  ChainLevel& root = g_chain_levels[0];
  node_clear(root.chain);
  node_add(root.chain, node);
  node_clear(root.forced);
  root.elim = node_sight(node);
  node_clear(root.right);
  root.fresh = root.elim;
  node_clear(root.strand);
  root.cursor = -1;
  root.set_pos = 4;
  set_anchors(root, node, -1);
  root.pending = 0;
  std::memset(root.used, 0, sizeof root.used);

  ChainLevel scratch;  // a level at the length limit, which pops at once
  int L = 0;
  nQ = 0;
  for (;;) {
    ChainLevel& lv = g_chain_levels[L];
    bool pop = false;
    if (++lv.set_pos > 3) {
      lv.cursor = next_node(lv.fresh, lv.cursor);
      lv.set_pos = 0;
      pop = lv.cursor < 0;
    }
    if (!pop) {
      const int s = g_cand_sets[g_node_cand[lv.cursor]][lv.set_pos];
      if (!((g_set_size_mask >> g_set_node_count[s]) & 1)) continue;
      if ((g_set_type_skip >> (s / 81)) & 1) continue;
      if (g_single_digit && s % 9 != digit) continue;
      if (used_has(lv.used, s)) continue;
      used_add(lv.used, s);
      if (node_meets(g_set_nodes[s], lv.chain)) continue;

      ChainLevel& nx = (L + 1 < level) ? g_chain_levels[L + 1] : scratch;
      const int action = rule(lv, s, nx);
      if (action == STEP_SKIP) continue;
      g_chain_steps[L] = static_cast<int16_t>(s);
      if (action == STEP_PUSH) {
        g_chain_expansions++;
        if (L + 1 < level) {
          nx.cursor = -1;
          nx.set_pos = 4;
          std::memset(nx.used, 0, sizeof nx.used);
          for (int i = 0; i <= L; i++) used_add(nx.used, g_chain_steps[i]);
          nQ = ++L;
        }
        continue;
      }
      // A contradiction ends the level; only one in the last set is a chain.
      if (L >= level - 1) {
        g_elim_count = 1;
        g_assign_count = 0;
        g_elim_list[0] = static_cast<int16_t>(target);
        nQ = L;
        if (record_chain(target, 0) == 1) budget--;
        if (budget <= 0 || g_stop) return g_chain_longest;
      }
    }
    if (L == 0) return g_chain_longest;
    nQ = --L;
    if (g_stop) return g_chain_longest;
  }
}

// Appends the text of one set of the chain; false when it does not fit.
bool append_step(char* text, size_t& len, int i) {
  const int s = g_chain_steps[i];
  const int type = s / 81, k = s % 81;
  const ChainLevel& lv = g_chain_levels[i];
  const NodeMask& nodes = g_set_nodes[s];

  NodeMask seen, left, right, other;
  node_clear(seen);
  for (int a : lv.anchor)
    if (a >= 0) mask_or(seen, seen, node_sight(a));
  mask_and(left, nodes, seen);
  int m = -1;
  if (i < nQ) {
    right = g_chain_levels[i + 1].right;
    m = g_chain_levels[i + 1].pending;
  } else {
    node_clear(right);
  }
  if (g_chain_text_style == 2) {
    mask_andnot(other, nodes, left);
    mask_andnot(other, other, right);
  } else {
    mask_and(other, nodes, lv.elim);
    mask_andnot(other, other, left);
  }

  char step[64], g1[NODE_GROUP_TEXT_SIZE], g2[NODE_GROUP_TEXT_SIZE], g3[NODE_GROUP_TEXT_SIZE];
  format_node_group(g1, type, 0, left);
  format_node_group(g2, type, 1, other);
  format_node_group(g3, type, 2, right);
  const char* end;
  if (g_chain_text_style == 2 && m > 2)
    end = "} ::";
  else if (m == -1)
    end = "}";
  else if (m == 1)
    end = "} :";
  else if (m == 2)
    end = "} ::";
  else if (m == 3)
    end = "} :::";
  else
    end = "} -";
  int n;
  switch (type) {
    case SET_R: n = std::snprintf(step, sizeof step, " %dr%d{%s,%s,%s%s", k % 9 + 1, k / 9 + 1, g1, g2, g3, end); break;
    case SET_C: n = std::snprintf(step, sizeof step, " %dc%d{%s,%s,%s%s", k % 9 + 1, k / 9 + 1, g1, g2, g3, end); break;
    case SET_N: n = std::snprintf(step, sizeof step, " r%dc%d{%s,%s,%s%s", k / 9 + 1, k % 9 + 1, g1, g2, g3, end); break;
    default: n = std::snprintf(step, sizeof step, " %db%d{%s,%s,%s%s", k % 9 + 1, k / 9 + 1, g1, g2, g3, end); break;
  }
  if (n < 0 || len + static_cast<size_t>(n) > CHAIN_TEXT_LIMIT) return false;
  std::memcpy(text + len, step, static_cast<size_t>(n) + 1);
  len += static_cast<size_t>(n);
  return true;
}

}  // namespace

int search_whip(int node, int level, int budget) {
  g_chain_text_style = 0;
  return run_chain_search(node, level, budget, whip_step);
}

int search_ribbon(int node, int level, int budget) {
  g_chain_text_style = 1;
  return run_chain_search(node, level, budget, ribbon_step);
}

int record_chain(int target, int flags) {
  g_chain_longest = std::max(g_chain_longest, nQ + 1);
  if (g_search_mode & 2) return 1;

  g_search_ticks += static_cast<double>(search_clock_ticks());
  if (nQ + 1 > MAXQ) {
    log_text("nQ=MAXQ\n", 3);
    nQ = MAXQ - 1;
  }
  g_chain_steps[nQ + 1] = static_cast<int16_t>(target);
  if (!(flags & CHAIN_RESULT_SET)) {
    flags |= CHAIN_RESULT_SET;
    g_elim_count = 1;
    g_assign_count = 0;
    g_elim_list[0] = static_cast<int16_t>(target);
  }
  if (methodflag > 3) log_text("methodflag>3)\n", 3);

  if (target >= 0 && target < NCANDS)
    std::snprintf(g_target_text, sizeof g_target_text, "r%dc%d <> %d", target / 81 + 1, (target / 9) % 9 + 1,
                  target % 9 + 1);
  size_t len = static_cast<size_t>(
      std::snprintf(g_found_chain_text, sizeof g_found_chain_text, "%s = ", g_target_text));
  for (int i = 0; i <= nQ; i++)
    if (!append_step(g_found_chain_text, len, i)) break;

  if (g_stop) {
    search_clock_start();
    return 1;
  }
  const int saved = save_found_logic(flags, g_chain_perm_count, g_chain_expansions, g_elim_count, g_assign_count);
  g_chain_expansions = 0;
  if (!saved) {
    search_clock_start();
    return 0;
  }
  if (g_stop) {
    // Stopped while saving: the chain is not kept, and the current path is
    // the one before it, or path 0 when it was the first (a stopped solve
    // saves its last step from the current path).
    g_path_count--;
    g_cur_path = g_path_count > 0 ? g_path_count - 1 : 0;
    return 1;
  }
  if (g_search_mode & 0x10) g_cur_path_mask = g_paths[g_cur_path].mask;
  search_clock_start();
  return 1;
}
