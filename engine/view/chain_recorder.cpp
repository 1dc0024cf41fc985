/*
 * Holds the chain text buffer and passes it to EngineState.
 */
#include "engine/view/chain_recorder.h"
#include "engine/model/engine_state.h"

char g_chain_text[CHAIN_TEXT_SIZE];

namespace {
const EngineState kState{g_chain_text};
}  // namespace
