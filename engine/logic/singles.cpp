#include "engine/logic/singles.h"

#include <cstdio>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/model/grid.h"

namespace {

void trace(const char* step) {
  if (g_gstats.class_trace) log_printf(1, "%s\n", step);
}

// Sets first, first + stride, ... (nine of them) that hold no open candidate.
int empty_sets(int first, int stride) {
  int n = 0;
  for (int k = 0; k < 9; k++)
    if (g_set_info[first + k * stride].open_count == 0) n++;
  return n;
}

}  // namespace

int class_single(int mode) {
  const ClassStats& g = g_gstats;
  trace("class_single");
  int set = g.truth1;
  if (mode != 0 && g.nbase > 0) {
    set = -1;
    for (int i = 0; i < g.nbase; i++) {
      if (set_open_count(g.base_list[i]) == 1) {
        set = g.base_list[i];
        break;
      }
    }
  }
  if (set < 0 || set_open_count(set) != 1) {
    log_text("singset\n", 3);
    return 0;
  }
  int x = -1;
  for_each_open_cand(set, [&](int c) { x = c; });
  if (x < 0) {
    log_text("singset\n", 3);
    return 0;
  }
  const CandInfo& ci = g_cand_info[x];
  const int d = ci.digit, row = ci.row, col = ci.col, box = ci.box;

  int placed = 0;
  for (int cell = 0; cell < 81; cell++)
    if (g_cube[cell * 9 + d] == CUBE_VALUE) placed++;
  if (placed == 8) {
    name_logic("Single, Last Digit");
  } else if (empty_sets(row * 9, 1) == 8) {
    name_logic("Single, Full House, Row");
  } else if (empty_sets(81 + col * 9, 1) == 8) {
    name_logic("Single, Full House, Column");
  } else if (empty_sets(243 + box * 9, 1) == 8) {
    name_logic("Single, Full House, Box");
  } else {
    // Which of the candidate's four sets (R, C, N, B) hold it alone.
    int n = 0, which = 0;
    for (int k = 0; k < 4; k++) {
      if (g_set_info[ci.sets[k]].open_count == 1) {
        n++;
        which |= 1 << k;
      }
    }
    static const char* const kOne[4] = {"Single, Hidden, Row", "Single, Hidden, Column", "Single, Naked",
                                        "Single, Hidden, Box"};
    static const char* const kMany[5] = {"Single", nullptr, "Single, Two House", "Single, Three House",
                                         "Single, Last"};
    if (n == 1)
      name_logic(kOne[__builtin_ctz(static_cast<unsigned>(which))]);
    else
      name_logic(kMany[n]);
  }
  return 1;
}

int class_lockcan() {
  const ClassStats& g = g_gstats;
  trace("class_lockcan");
  const int t = g.truth1;
  const bool cell = t >= 162 && t < 243;
  if (!cell && g.nspan == 1)
    name_logic(t > 242 ? "Locked candidates, pointing" : "Locked candidates, claiming");
  else
    name_logic("Single Set Logic");
  return 1;
}
