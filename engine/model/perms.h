// The permutation ring and the permutation expansion.
//
// A permutation is a CanSet (one consistent way of making cans true). The
// ring g_perms holds the levels one after another: the current level runs
// from g_perm_level up to (not including) g_perm_head. An index steps to
// i + 1 up to the last entry of the ring and then continues at g_perm_wrap.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"

inline constexpr int PERM_RING = 0x400000;  // entries of the ring (160 MiB)

// Static and zero-initialised, so untouched pages cost no memory.
extern CanSet g_perms[PERM_RING];
extern int g_perm_head;        // next entry to write
extern int g_perm_level;       // first entry of the current level
extern int g_perm_prev_level;  // first entry of the previous level
extern int g_perm_wrap;        // where an index continues after the last entry
// Entries of the ring in use: PERM_RING; tests lower it to exercise the wrap.
extern int g_perm_ring_size;

inline int perm_next(int i) { return i < g_perm_ring_size - 1 ? i + 1 : g_perm_wrap; }
inline int perm_prev(int i) { return i == g_perm_wrap ? g_perm_ring_size - 1 : i - 1; }
