#include "engine/model/aur_sets.h"
#include "engine/model/engine_state.h"

int g_aur_count;
int g_aur_kind;
CanSet g_aur_masks[MAX_AURS];
AurSet g_aur_sets[MAX_AURS];

namespace {
const EngineState kState{g_aur_count, g_aur_kind, g_aur_masks, g_aur_sets};
}  // namespace
