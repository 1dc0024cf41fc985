// The puzzle maker.
#pragma once

#include <cstdint>

// Maker options: low 16 bits the target level; 0x10000 symmetric puzzles;
// 0x40000 minimal puzzles. Kept in the preference record.
extern uint32_t g_maker_options;

extern double g_maker_rating;  // rating of the last rated puzzle
