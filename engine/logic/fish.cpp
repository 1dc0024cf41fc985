#include "engine/logic/fish.h"
#include "engine/model/engine_state.h"

CanSet g_fin_cans;

namespace {
const EngineState kState{g_fin_cans};
}  // namespace
