#include "engine/model/cover_groups.h"
#include "engine/model/engine_state.h"

int g_cover_group;
int g_cover_group_count;

namespace {
const EngineState kState{g_cover_group, g_cover_group_count};
}  // namespace
