#include "engine/view/diagram.h"
#include "engine/model/engine_state.h"

int16_t g_dgm_row_sets[DGM_MAX];
int g_dgm_row_h = 8;
int g_dgm_col_w = 8;

namespace {
const EngineState kState{g_dgm_col_w, g_dgm_row_h, g_dgm_row_sets};
}  // namespace
