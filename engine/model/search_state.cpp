/*
 * Defines the state shared by the chain searches and the step solver, hands it to an EngineState
 * object, and gives out a path's stored chain text only while the path still matches that chain.
 */
#include "engine/model/search_state.h"

#include "engine/model/engine_state.h"

int16_t g_chain_steps[60];
int nQ;
char g_found_chain_text[1600];

int g_search_letter = ' ';
int g_search_mode;
int g_search_stage;
int g_search_verbose;
int g_path_filter;
int g_find_mode;
int g_saved_count;
SharedWord<int> g_solving{0};
int g_step_total;

char g_path_chain_texts[MAX_LISTED_PATHS][1600];
SetBits g_path_chain_sets[MAX_LISTED_PATHS];
SetBits g_path_chain_links[MAX_LISTED_PATHS];
char g_path_result_texts[MAX_LISTED_PATHS][150];

namespace {
const EngineState kState{g_chain_steps,       g_find_mode,      g_found_chain_text, g_path_chain_texts,
                          g_path_chain_sets,   g_path_chain_links, g_path_filter,    g_path_result_texts,
                          g_saved_count,       g_search_letter,  g_search_mode,      g_search_stage,
                          g_search_verbose,    g_solving,        g_step_total,       nQ};
}  // namespace

const char* own_chain_text(int path) {
  // The range test comes first, so that path -1 or 100 never indexes the 100-entry arrays; an
  // empty text counts as none.
  if (path < 0 || path >= MAX_LISTED_PATHS || g_path_chain_texts[path][0] == 0) return nullptr;
  const SetBits& truths = *path_truths(path);
  const SetBits& links = *path_links(path);
  const SetBits& chain = g_path_chain_sets[path];
  const SetBits& chain_links = g_path_chain_links[path];
  // One differing truth or link is enough to refuse the text, which would then describe another
  // logic than the path holds.
  for (int s = 0; s < VSET; s++)
    if (setbits_test(truths, s) != setbits_test(chain, s) || setbits_test(links, s) != setbits_test(chain_links, s))
      return nullptr;
  return g_path_chain_texts[path];
}
