#include "engine/logic/maker.h"
#include "engine/model/engine_state.h"

int g_maker_rounds;
int g_maker_kept;
double g_maker_best = -1.0;

namespace {
const EngineState kState{g_maker_best, g_maker_kept, g_maker_rounds};
}  // namespace
