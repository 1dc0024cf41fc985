#include "engine/logic/step_history.h"
#include "engine/model/engine_state.h"

int g_step_shown;
int16_t g_step_truth_counts[MAX_STEPS];

namespace {
const EngineState kState{g_step_shown, g_step_truth_counts};
}  // namespace
