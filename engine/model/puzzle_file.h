// The puzzle file store. Only the data that the grid evaluation reads is here so
// far.
#pragma once

#include "engine/view/shared_word.h"

// 1 after a puzzle has been loaded, 0 again once that puzzle was first shown.
// The GUI reads it (the explorer's wheel handling).
extern SharedWord<int> g_just_loaded;
