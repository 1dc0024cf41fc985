#include "engine/logic/step_history.h"

int g_step_total;
