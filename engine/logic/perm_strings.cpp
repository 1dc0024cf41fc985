/*
 * The code searches depth first for strings of sets that leave no permutation once a target is
 * assumed, keeping the permutations of all levels back to back in one pool. search_perm_string
 * seeds level 0 with the target, and build_level_list chooses the sets to try each time it goes
 * one level deeper. When a set at the last allowed level admits nothing, replay_perm_string runs
 * the steps in g_chain_steps again from an empty permutation, in a ring of its own, and fills the
 * result lists that record_chain then follows. The search's pool stays untouched by the replay.
 */
#include "engine/logic/perm_strings.h"

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/clocks.h"
#include "engine/model/engine_state.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"

// The pools are not part of the reset (engine_state.h): their entries count
// only inside the levels of g_perm_levels.
NodeMask g_perm_chosen[PERM_POOL];
NodeMask g_perm_elims[PERM_POOL];
NodeMask g_replay_chosen[PERM_POOL];
NodeMask g_replay_elims[PERM_POOL];

PermLevel g_perm_levels[CHAIN_LEVELS];
int g_perm_set_stamp[NCSETS];
int g_perm_level_counter;

int g_perm_limit;
int g_perm_floor;
int g_perm_width;
int g_perm_fanout;
int g_perm_shrink;
int g_perm_loose_sets;
int g_perm_node_chain;
int g_perm_reuse_sets;
int g_perm_balance;
int g_perm_set_width;

int g_chain_perm_count;

namespace {
const EngineState kState{g_chain_perm_count, g_perm_balance, g_perm_fanout, g_perm_floor,
                          g_perm_level_counter, g_perm_levels, g_perm_limit, g_perm_loose_sets,
                          g_perm_node_chain, g_perm_reuse_sets, g_perm_set_stamp, g_perm_set_width,
                          g_perm_shrink, g_perm_width};
}  // namespace

namespace {

// x may join a permutation when the permutation does not eliminate it and it
// sees none of the permutation's nodes.
inline bool extends(const NodeMask& chosen, const NodeMask& elims, int x, const NodeMask& sight) {
  // The caller looks up the sight of x once and passes it in, as this test runs for each pairing
  // of a node with a permutation.
  return !node_has(elims, x) && !node_meets(sight, chosen);
}

// The result lists hold the elimination of the target alone.
void target_only(int target) {
  g_elim_count = 1;
  g_assign_count = 0;
  g_elim_list[0] = static_cast<int16_t>(target);
}

// Builds the set list of level L+1 (whose permutations are in place) from the
// sets of its first used nodes.
void build_level_list(int L, const int* used, int nused, const NodeMask& chain_test, int fanout) {
  // The caller must already have set np.end, np.common and nx.fresh, because the filters and the
  // extension counts below read them.
  const ChainLevel& nx = g_chain_levels[L + 1];
  PermLevel& np = g_perm_levels[L + 1];
  const int first = g_perm_levels[L].end;
  // With no fresh elimination the fresh test would reject every set, so it is dropped and the
  // level still gets a list.
  const bool loose = g_perm_loose_sets || node_empty(nx.fresh);
  const int feeding = std::min(fanout, nused);
  // A new stamp for each call makes older marks stale without clearing the array; a set reached
  // from two feeding nodes is then listed once.
  const int stamp = ++g_perm_level_counter;

  int counts[PERM_LIST_SIZE];
  long total = 0;
  int n = 0;
  for (int f = 0; f < feeding && n < PERM_LIST_SETS; f++) {
    const int k = used[f];
    const int start = g_node_link_start[k];
    for (int j = 0; j < g_node_link_count[k] && n < PERM_LIST_SETS; j++) {
      const int t = g_node_links[start + j];
      if (g_perm_set_stamp[t] == stamp) continue;
      const NodeMask& nodes = g_set_nodes[t];
      if (node_meets(nodes, chain_test)) continue;
      if (!loose && !node_meets(nodes, nx.fresh)) continue;
      NodeMask outside;
      if (andnot_count(outside, np.common, nodes) > g_perm_set_width) continue;
      g_perm_set_stamp[t] = stamp;
      int count = 0;
      if (g_perm_balance) {
        for (int i = 0; i < g_set_node_count[t]; i++) {
          const int y = g_set_node_list[t][i];
          const NodeMask& sy = node_sight(y);
          for (int p = first; p < np.end; p++) count += extends(g_perm_chosen[p], g_perm_elims[p], y, sy);
        }
      }
      counts[n] = count;
      total += count;
      np.list[n++] = static_cast<int16_t>(t);
    }
  }
  // Multiplying by n compares with the exact average without division. Counts 1, 2, 3, 4 and 10
  // total 20: 4 * 5 = 20 keeps the fourth set, 10 * 5 = 50 drops the last. The smallest count is
  // never above the average, so at least one set stays. Lists of four or fewer are left whole.
  if (g_perm_balance && n > 4) {
    int kept = 0;
    for (int i = 0; i < n; i++)
      if (static_cast<long>(counts[i]) * n <= total) np.list[kept++] = np.list[i];
    n = kept;
  }
  np.list[n] = PERM_LIST_END;
  np.pos = 0;
}

}  // namespace

int replay_perm_string(int last, int target) {
  // The ring holds the step before at start, len entries long, and head is the next free slot.
  // Slot 0 begins as the one empty permutation, without the target, so whatever comes out holds
  // without the assumption.
  int start = 0, len = 1, head = 1;
  node_clear(g_replay_chosen[0]);
  node_clear(g_replay_elims[0]);
  for (int i = 0; i <= last; i++) {
    const int s = g_chain_steps[i];
    const int new_start = head;
    int made = 0;
    for (int j = 0; j < g_set_node_count[s]; j++) {
      const int x = g_set_node_list[s][j];
      const NodeMask& sx = node_sight(x);
      for (int q = 0; q < len; q++) {
        const int p = (start + q) % PERM_POOL;
        if (!extends(g_replay_chosen[p], g_replay_elims[p], x, sx)) continue;
        // Give up when the step makes too many, or when a new permutation
        // would take the ring slot of one of the step before, still read.
        if (made >= PERM_REPLAY_MAX || len + made >= PERM_POOL) {
          g_chain_perm_count = 0;
          target_only(target);
          return CHAIN_UNEVALUATED;
        }
        NodeMask& c = g_replay_chosen[head];
        NodeMask& e = g_replay_elims[head];
        for (int w = 0; w < g_node_words; w++) {
          c.w[w] = g_replay_chosen[p].w[w];
          e.w[w] = g_replay_elims[p].w[w] | sx.w[w];
        }
        node_add(c, x);
        head = (head + 1) % PERM_POOL;
        made++;
      }
    }
    // The permutations just made become the input of the next step and the older ones are given up
    // to the ring. If none were made, len stays 0 through all later steps, so one test after the
    // loop is enough.
    start = new_start;
    len = made;
  }
  if (len == 0) {
    // Sets that admit no permutation at all prove nothing about single nodes.
    g_chain_perm_count = 0;
    target_only(target);
    return CHAIN_UNEVALUATED;
  }

  NodeMask assigned, eliminated;
  // All ones is the neutral start for the intersections below. Words from g_node_words on are
  // never ANDed and keep their ones, which is why both list loops also stop at g_node_count.
  std::memset(assigned.w, 0xff, sizeof assigned.w);
  std::memset(eliminated.w, 0xff, sizeof eliminated.w);
  for (int q = 0; q < len; q++) {
    const int p = (start + q) % PERM_POOL;
    for (int w = 0; w < g_node_words; w++) {
      assigned.w[w] &= g_replay_chosen[p].w[w];
      eliminated.w[w] &= g_replay_elims[p].w[w];
    }
  }
  g_chain_perm_count = len;
  g_assign_count = 0;
  for (int k = next_node(assigned, -1); k >= 0 && k < g_node_count && g_assign_count < MAX_ASSIGN_LIST;
       k = next_node(assigned, k))
    g_assign_list[g_assign_count++] = g_node_cand[k];
  g_elim_count = 0;
  for (int k = next_node(eliminated, -1); k >= 0 && k < g_node_count && g_elim_count < MAX_ELIM_LIST;
       k = next_node(eliminated, k))
    g_elim_list[g_elim_count++] = g_node_cand[k];

  int flags = CHAIN_RESULT_SET;
  // A result from 301 permutations is marked large if it eliminates at most one candidate, but not
  // if it eliminates two; from 901 on it is marked whatever it eliminates.
  if ((len > 300 && g_elim_count <= 1) || len > 900) flags |= CHAIN_LARGE;
  return flags;
}

int search_perm_string(int node, int level, int budget) {
  g_chain_longest = 0;
  if (g_stop) return 0;
  if (node < 0 || node >= g_node_count || level < 1) return 0;
  level = std::min(level, CHAIN_LEVELS);
  const int target = g_node_cand[node];
  const int digit = target % 9;

  g_chain_expansions = 0;
  g_chain_text_style = 2;
  const int fanout = g_perm_fanout ? g_perm_fanout : 1;
  // Each used node makes at least one permutation, so a set with more used nodes than the limit
  // could never pass. A width of 0 with a limit of 1 therefore gives 1, not the default 2.
  g_perm_set_width = std::min(g_perm_width ? g_perm_width : 2, g_perm_limit);
  // Shrinking lowers these limits during a search and nothing raises them again within it, so each
  // call has to restore them.
  for (PermLevel& pl : g_perm_levels) pl.limit = g_perm_limit;
  g_perm_level_counter = 1;
  // Stamps of an earlier call would read as sets already listed.
  std::memset(g_perm_set_stamp, 0, sizeof g_perm_set_stamp);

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
  root.anchor[0] = static_cast<int16_t>(node);
  root.anchor[1] = root.anchor[2] = -1;
  root.pending = 0;
  std::memset(root.used, 0, sizeof root.used);

  node_clear(g_perm_chosen[0]);
  node_add(g_perm_chosen[0], node);
  g_perm_elims[0] = node_sight(node);
  PermLevel& proot = g_perm_levels[0];
  proot.end = 1;
  proot.common = node_sight(node);
  {
    const int n = std::min<int>(g_node_link_count[node], PERM_LIST_SETS);
    for (int j = 0; j < n; j++) proot.list[j] = g_node_links[g_node_link_start[node] + j];
    proot.list[n] = PERM_LIST_END;
    proot.pos = 0;
  }

  int used[9];
  int L = 0;
  nQ = 0;
  for (;;) {
    if (g_stop) return g_chain_longest;
    ChainLevel& lv = g_chain_levels[L];
    PermLevel& pl = g_perm_levels[L];
    bool pop = false;
    const int s = pl.list[pl.pos];
    if (s == PERM_LIST_END && g_perm_reuse_sets && L > 0) {
      // Try the sets of the level below once more.
      const PermLevel& below = g_perm_levels[L - 1];
      int n = 0;
      while (n < PERM_LIST_SETS && below.list[n] >= 0) {
        pl.list[n] = below.list[n];
        n++;
      }
      // The different end mark stops this from repeating: with PERM_LIST_END here an exhausted
      // level would copy the same list again without end. Copied sets already tried at this level
      // are skipped through lv.used.
      pl.list[n] = PERM_LIST_REUSED;
      pl.pos = 0;
      continue;
    }
    if (s < 0) {
      pop = true;
    } else {
      pl.pos++;
      if (g_single_digit && s % 9 != digit) continue;
      // The mask holds the sets of the string so far as well as those already tried at this level,
      // so neither is taken again before the level is entered anew.
      if (used_has(lv.used, s)) continue;
      used_add(lv.used, s);

      // If level 0 ends at 1 and its set makes 3 permutations, level 1 ends at 4: it reads entries
      // 1 to 3 and writes its own extensions from 4 on.
      const int first = L ? g_perm_levels[L - 1].end : 0;
      int pairs = 0, nused = 0;
      bool abandon = false;
      for (int j = 0; j < g_set_node_count[s] && !abandon; j++) {
        const int x = g_set_node_list[s][j];
        const NodeMask& sx = node_sight(x);
        bool had = false;
        for (int p = first; p < pl.end; p++) {
          if (!extends(g_perm_chosen[p], g_perm_elims[p], x, sx)) continue;
          if (!had) {
            if (nused >= g_perm_set_width) {
              abandon = true;
              break;
            }
            had = true;
            used[nused++] = x;
          }
          if (++pairs > pl.limit) {
            abandon = true;
            break;
          }
          // The new permutation goes after the level's end while the pool has room.
          const int at = pl.end + pairs - 1;
          // Beyond the pool nothing is written but pairs keeps counting, so unless the set is
          // abandoned first, the check of new_end below sees the overflow.
          if (at < PERM_POOL) {
            for (int w = 0; w < g_node_words; w++) {
              g_perm_chosen[at].w[w] = g_perm_chosen[p].w[w];
              g_perm_elims[at].w[w] = g_perm_elims[p].w[w] | sx.w[w];
            }
            node_add(g_perm_chosen[at], x);
          }
        }
      }
      // Entries written for an abandoned set lie past pl.end, which has not moved, so the next set
      // simply overwrites them.
      if (abandon) continue;

      g_chain_steps[L] = static_cast<int16_t>(s);
      if (pairs == 0) {
        // Only a string of full length is replayed and recorded. With level 3, a set admitting
        // nothing at L = 2 is recorded, while one at L = 1 just sends the search back a level.
        if (L >= level - 1) {
          g_search_ticks += static_cast<double>(search_clock_ticks());
          search_clock_start();
          nQ = L;
          const int flags = replay_perm_string(L, target);
          if (record_chain(target, flags) == 1) budget--;
          if (budget <= 0 || g_stop) return g_chain_longest;
        }
        pop = true;
      } else {
        const int new_end = pl.end + pairs;
        if (new_end > PERM_POOL) {
          log_text("max perms!\n", 3);
          return 0;
        }
        // Later sets at this level must then make no more permutations than this one. With a limit
        // of 50 and a floor of 10, a set making 20 lowers the limit to 20, and one making 8 leaves
        // it alone. The lower limit also holds on later visits to the level.
        if (g_perm_shrink && L > 0 && g_perm_floor <= pairs && pairs < pl.limit) pl.limit = pairs;
        g_chain_expansions++;
        if (L + 1 < level) {
          ChainLevel& nx = g_chain_levels[L + 1];
          PermLevel& np = g_perm_levels[L + 1];
          NodeMask used_mask;
          node_clear(used_mask);
          for (int i = 0; i < nused; i++) node_add(used_mask, used[i]);

          nx.pending = pairs - 1;
          np.end = new_end;
          NodeMask chain_test;
          // The next sets may not meet chain_test. In this mode it is the mask from before this
          // step, so they may still share nodes with s; otherwise all nodes of s are barred too.
          if (g_perm_node_chain) {
            chain_test = lv.chain;
            for (int w = 0; w < g_node_words; w++) nx.chain.w[w] = lv.chain.w[w] | used_mask.w[w];
          } else {
            for (int w = 0; w < g_node_words; w++) nx.chain.w[w] = lv.chain.w[w] | g_set_nodes[s].w[w];
            chain_test = nx.chain;
          }
          std::memset(np.common.w, 0xff, sizeof np.common.w);
          for (int p = pl.end; p < new_end; p++)
            for (int w = 0; w < g_node_words; w++) np.common.w[w] &= g_perm_elims[p].w[w];
          // The mask began as all ones and is copied whole into nx.elim, so the words outside the
          // node range must be cleared.
          for (int w = g_node_words; w < NODE_WORDS; w++) np.common.w[w] = 0;
          for (int w = 0; w < g_node_words; w++) nx.fresh.w[w] = np.common.w[w] & ~pl.common.w[w];
          nx.elim = np.common;
          nx.right = used_mask;
          node_clear(nx.forced);
          node_clear(nx.strand);
          for (int a = 0; a < 3; a++) nx.anchor[a] = static_cast<int16_t>(a < nused ? used[a] : -1);
          nx.cursor = -1;
          nx.set_pos = 4;
          std::memset(nx.used, 0, sizeof nx.used);
          for (int i = 0; i <= L; i++) used_add(nx.used, g_chain_steps[i]);
          build_level_list(L, used, nused, chain_test, fanout);
          nQ = ++L;
        }
        continue;
      }
    }
    if (pop) {
      if (L == 0) return g_chain_longest;
      // Nothing needs undoing: the level returned to still has its permutations, list position and
      // used sets, and goes on with its next set.
      nQ = --L;
    }
  }
}
