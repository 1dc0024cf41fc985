// The state of the chain searches and the step solver that the edit buffer
// reads when a search saves a path.
#pragma once

#include <cstdint>

#include "engine/model/paths.h"
#include "engine/model/shared_word.h"

inline constexpr int MAX_LISTED_PATHS = 100;  // found paths that keep their texts

// The chain's sets by level, followed by the target candidate.
extern int16_t g_chain_steps[60];
// Level of the chain's last set while recording.
extern int nQ;
// Text of the chain being recorded.
extern char g_found_chain_text[1600];

extern int g_search_letter;  // letter of the current search run
extern int g_search_mode;    // 1 evaluate saved paths, 2 count only, 0x10 path base follows
extern int g_search_stage;   // escalation stage; also the log kind of saved paths
extern int g_search_verbose; // log levels and saved paths
extern int g_path_filter;    // keep only rank 0 paths
extern int g_find_mode;      // 1 while finding
extern int g_saved_count;    // paths saved by the current find or solve
// 1 from the grid load to the end of a find or solve; the GUI reads it on its
// thread.
extern SharedWord<int> g_solving;
extern int g_step_total;     // steps saved in the step history (a copy for the solver window)

// Texts of the first MAX_LISTED_PATHS paths found: the chain text of a path
// found by a chain search in any mode, with the chain's truths and links it
// was written for (see own_chain_text), and the result text in find mode.
extern char g_path_chain_texts[MAX_LISTED_PATHS][1600];
extern SetBits g_path_chain_sets[MAX_LISTED_PATHS];
extern SetBits g_path_chain_links[MAX_LISTED_PATHS];
extern char g_path_result_texts[MAX_LISTED_PATHS][150];

// The chain text a chain search wrote for path, while the path still holds
// exactly the truths and the links of that chain; null for any other path
// (one stored by other means in the same record, one whose truths or links
// changed since, one past the first MAX_LISTED_PATHS).
const char* own_chain_text(int path);
