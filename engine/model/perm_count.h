// Counting the permutations of a logic without enumerating them.
//
// A permutation makes one candidate of each truth true so that no link holds
// two of them; a strong link (one without slack) holds exactly one. These are
// the solutions of the truth solving (cover_logic.h) with every slack choice
// made the only way it can be. The counter takes the truths in list order
// and remembers, per truth, how many ways the later truths can be completed
// from each set of rows already hit; only the rows a later truth can still
// hit are part of that set, so few sets come up even where the permutations
// run into the millions.
//
// One logic at a time: perm_counter_setup describes it, the counts then
// share what they have worked out until the next setup.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

inline constexpr int PERM_COUNT_ROWS = 128;                // truths + links the counter takes
inline constexpr uint64_t PERMS_MANY = uint64_t{1} << 62;  // counts stop growing here
// The counter gave up: its memory is full, or g_stop was set.
inline constexpr uint64_t PERMS_UNKNOWN = ~uint64_t{0};

// Describes the logic: truths and links by set number (constraint sets only),
// the logic cans (the cans of the truths), and whether links all of whose
// cans are logic cans must hold a truth (MODE_STRONG_LINKS). False when the
// counter cannot take it (too many rows, a truth without a can).
bool perm_counter_setup(const int16_t* truths, int truth_count, const int16_t* links, int link_count,
                        const CanSet& logic, bool strong_links);
// The permutations in all; those that hold logic can `can`; those that hold
// no candidate of the links through candidate `cand` (a candidate in no link
// gives them all). PERMS_UNKNOWN when the counter gave up.
uint64_t perm_count_all();
uint64_t perm_count_with(int can);
uint64_t perm_count_avoiding(int cand);
