#include "engine/view/chain_recorder.h"

char g_chain_text[CHAIN_TEXT_SIZE];

