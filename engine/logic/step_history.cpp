#include "engine/logic/step_history.h"

int g_step_shown;
int16_t g_step_truth_counts[MAX_STEPS];

