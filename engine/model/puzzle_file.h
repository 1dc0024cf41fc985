// The puzzle file store: the current puzzle file and its records.
#pragma once

#include "engine/view/shared_word.h"

// Number of puzzles in the current puzzle file, at most 2000.
extern int g_puzzle_count;
// 1 after a puzzle has been loaded, 0 again once that puzzle was first shown.
// The GUI reads it (the explorer's wheel handling).
extern SharedWord<int> g_just_loaded;
