// The solver's step history.
#pragma once

#include <cstdint>

// The count of steps saved in the history (g_step_total) is read by the edit
// buffer and lives with the search state (engine/model/search_state.h).
// The step the solver window shows.
extern int g_step_shown;

inline constexpr int MAX_STEPS = 256;  // slots of the step history
// Ordered truths of each step's logic (at most 80).
extern int16_t g_step_truth_counts[MAX_STEPS];
