/*
 * Loads a puzzle into the engine's model, has the engine name a given group of truths and links,
 * and matches such a name to an entry in a table of library files. The work runs through the
 * engine's global grid, cube and path data, so there is one current puzzle and each load replaces
 * the last. A puzzle goes in through load_text, classify_sets then judges sets against that model,
 * and method_of turns the resulting name into an index into methods().
 */
#include "tools/library_logic.h"

#include <cstring>

#include "engine/logic/chain_tables.h"
#include "engine/logic/classifier.h"
#include "engine/model/als.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/cover_logic.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/results.h"
#include "engine/model/search_state.h"
#include "engine/view/engine_main.h"

namespace library {

// Built on the first call and kept, so the reference stays valid. Positions in this list are what
// method_of returns; inserting an entry shifts the indices after it.
const std::vector<Method>& methods() {
  // Numbered so that the explorer lists them from the simplest on (it shows
  // a folder's sub-folders before its files: the root holds only folders);
  // its labels drop the leading number and show '_' as a blank.
  static const std::vector<Method> kMethods = {
      {"01_Basics/01_Naked_Single.sud", "Single, Naked"},
      {"01_Basics/02_Hidden_Single.sud", "Single, Hidden"},
      {"01_Basics/03_Locked_Candidates.sud", "Locked candidates"},
      {"02_Subsets/01_Naked_Pair.sud", "Naked Pair"},
      {"02_Subsets/02_Hidden_Pair.sud", "Hidden Pair"},
      {"02_Subsets/03_Naked_Triple.sud", "Naked Triple"},
      {"02_Subsets/04_Hidden_Triple.sud", "Hidden Triple"},
      {"02_Subsets/05_Naked_Quad.sud", "Naked Quad"},
      {"02_Subsets/06_Hidden_Quad.sud", "Hidden Quad"},
      {"02_Subsets/07_Sue_De_Coq.sud", "Sue De Coq"},
      {"03_Fish/01_X-Wing.sud", "X-Wing"},
      {"03_Fish/02_Finned_X-Wing.sud", "X-Wing, Finned"},
      {"03_Fish/03_Sashimi_X-Wing.sud", "X-Wing, Sashimi"},
      {"03_Fish/04_Swordfish.sud", "Swordfish"},
      {"03_Fish/05_Finned_Swordfish.sud", "Swordfish, Finned"},
      {"03_Fish/06_Jellyfish.sud", "Jellyfish"},
      {"03_Fish/07_Kraken_X-Wing.sud", "Kraken X-Wing"},
      {"03_Fish/08_Kraken_Swordfish.sud", "Kraken Swordfish"},
      {"04_Single_Digit/01_Skyscraper.sud", "Skyscraper"},
      {"04_Single_Digit/02_Two_String_Kite.sud", "Two String Kite"},
      {"04_Single_Digit/03_Turbot_Fish.sud", "Turbot Fish"},
      {"04_Single_Digit/04_Empty_Rectangle.sud", "Empty Rectangle"},
      {"04_Single_Digit/05_X-Chain.sud", "X-Chain"},
      {"04_Single_Digit/06_X-Cycle.sud", "X-Cycle (loop)"},
      {"05_Wings/01_XY-Wing.sud", "XY-Wing"},
      {"05_Wings/02_XYZ-Wing.sud", "XYZ-Wing"},
      {"05_Wings/03_WXYZ-Wing.sud", "WXYZ-Wing"},
      {"05_Wings/04_W-Wing.sud", "Chain, W-Wing"},
      {"05_Wings/05_M-Wing.sud", "Chain, M-Wing"},
      {"05_Wings/06_S-Wing.sud", "Chain, S-Wing"},
      {"05_Wings/07_Hybrid-Wing.sud", "Chain, Hybrid-Wing"},
      {"05_Wings/08_Purple_Cow.sud", "Chain, Purple Cow"},
      {"06_Chains/01_XY-Chain.sud", "XY-Chain"},
      {"06_Chains/02_XY-Ring.sud", "XY-Ring"},
      {"06_Chains/03_Nice_Loop.sud", "Nice Loop"},
      {"06_Chains/04_Continuous_Loop.sud", "Continuous Loop"},
      {"06_Chains/05_Looped_Chain.sud", "Looped Chain"},
      {"06_Chains/06_Finned_Loop.sud", "Finned Loop"},
      {"06_Chains/07_Kraken_Loop.sud", "Kraken Loop"},
      {"07_ALS/01_ALS-XZ_Rule.sud", "ALS-XZ Rule"},
      {"07_ALS/02_ALS-XY_Wing.sud", "ALS-XY Wing"},
      {"07_ALS/03_ALS-XY_Chain.sud", "ALS-XY Chain"},
      {"07_ALS/04_ALS_Chain.sud", "One ALS Chain"},
      {"07_ALS/05_AHS_Chain.sud", "One AHS Chain"},
      {"07_ALS/06_Death_Blossom.sud", "Death Blossom"},
      {"08_Rank/01_Rank_0_Logic.sud", "Mixed Set Rank 0 Logic"},
      {"08_Rank/02_Rank_1_Logic.sud", "Rank 1 Logic"},
      {"08_Rank/03_Rank_2_Logic.sud", "Rank 2 Logic"},
      {"08_Rank/04_R2_Branched_Chain.sud", "R2 Branched Chain"},
      {"08_Rank/05_R2_Branched_Loop.sud", "R2 Branched Loop"},
      {"08_Rank/06_Rank_3_Logic.sud", "Rank 3 Logic"},
  };
  return kMethods;
}

// True when the method is a whole leading part of the name, ended by the string's end, a comma or
// a blank. "X-Wing" fits "X-Wing, Finned", but "Naked Pair" would not fit "Naked Pairs". An empty
// method is refused because it would be a prefix of everything.
bool name_fits(const char* method, const char* name) {
  const size_t n = std::strlen(method);
  if (n == 0 || std::strncmp(method, name, n) != 0) return false;
  return name[n] == 0 || name[n] == ',' || name[n] == ' ';
}

// Index of the longest title that fits, or -1 when none does. For "X-Wing, Finned" both entry 10,
// "X-Wing", and entry 11 fit, and the longer one wins whatever their order.
int method_of(const std::string& name) {
  const std::vector<Method>& list = methods();
  int best = -1;
  for (size_t m = 0; m < list.size(); m++) {
    if (!name_fits(list[m].name, name.c_str())) continue;
    if (best < 0 || std::strlen(list[m].name) > std::strlen(list[best].name)) best = static_cast<int>(m);
  }
  return best;
}

void init_tables() {
  // What the lower layers call higher up: the classifier of found logic among it.
  install_engine_hooks();
  init_bit_tables();
  init_box_tables();
  init_search_tables();
}

// Must follow any change to the cube, since these records would otherwise describe the earlier
// candidates; load_text therefore calls it last.
void rebuild_model() {
  make_cand_recs();
  make_sets();
  make_links();
  init_cans();
  find_all_als();
}

// Takes 81 characters row by row, so index 40 is row 4, column 4. Anything but 1 to 9 means an
// empty cell. A wrong length returns false before the grid is touched; true says only that the
// length was right.
bool load_text(const std::string& text) {
  if (text.size() != 81) return false;
  for (int i = 0; i < 81; i++) {
    const char ch = text[i];
    SUD[i / 9][i % 9] = static_cast<uint8_t>(ch >= '1' && ch <= '9' ? ch - '0' : 0);
  }
  digits_to_cube();
  // Runs once all the digits are in the cube, so every placed value removes its peers' candidates
  // before the model is built.
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] == CUBE_VALUE) eliminate_peers(c);
  rebuild_model();
  return true;
}

// Returns the classifier's name without outer blanks, or an empty string when there are no truths,
// the classifier declines or the name is blank. It overwrites path 0, the set flags and the edit
// buffer, so nothing kept there survives a call.
std::string classify_sets(const SetBits& truths, const SetBits& links) {
  reset_edit_buffer();
  std::memset(g_set_flags, 0, sizeof g_set_flags);
  g_path_count = 1;
  LogicPath& p = g_paths[0];
  std::memset(&p, 0, sizeof p);
  p.base_index = p.link_index = PATH_LIST_INDEX;
  p.truth_offset = 0;
  // The link bits start right behind the truth bits, so the two sets do not overlap. Both offsets
  // are in place before point_at_path(0), and the bits are written through the current pointers
  // after it.
  p.link_offset = static_cast<int>(sizeof(SetBits));
  point_at_path(0);
  *g_cur_truths = truths;
  *g_cur_links = links;
  int nt = 0, nl = 0;
  for (int s = 0; s < NSETS; s++) {
    if (setbits_test(truths, s)) {
      // The lists come out in ascending set order. A set present in both inputs is listed as a
      // truth only and gets no link flag.
      path_base_list(0)[nt++] = static_cast<int16_t>(s);
    } else if (setbits_test(links, s)) {
      path_link_list(0)[nl++] = static_cast<int16_t>(s);
      g_set_flags[s] |= SF_SELECTED_LINK;
    }
  }
  p.base_count = static_cast<int16_t>(nt);
  p.link_count = static_cast<int16_t>(nl);
  if (nt == 0) return "";
  // Cleared so that a name left by an earlier call cannot be returned as this one's.
  g_class_name[0] = 0;
  g_path_filter = 0;
  g_classify_off = 0;
  eval_path(0, SP_ZONES);
  if (!classify_logic(0, 99, CLASSIFY_DISPLAY)) return "";
  // Some names carry blanks around them; the titles do not.
  std::string name = g_class_name;
  const size_t first = name.find_first_not_of(' ');
  // substr would throw on npos, so an all-blank name leaves here. Otherwise "  X-Wing " has first
  // 2 and last 7, and 7 - 2 + 1 = 6 characters remain. The trim matters to name_fits, which
  // compares from the first character.
  if (first == std::string::npos) return "";
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

}  // namespace library
