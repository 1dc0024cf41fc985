// The puzzle file store: the current puzzle file and its records.
#pragma once

// Number of puzzles in the current puzzle file, at most 2000.
extern int g_puzzle_count;
