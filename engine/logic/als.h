// Almost locked and almost hidden sets of the current grid. Only the data that
// the exact-cover search of ALS covers reads lives here so far.
#pragma once

#include "engine/model/cans.h"

inline constexpr int MAX_ALS = 799;  // entries of the list; the arrays hold one more

// Per entry: the union of its members' open candidates, as cans.
extern CanSet g_als_cans[MAX_ALS + 1];
