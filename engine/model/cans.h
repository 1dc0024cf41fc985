// Open candidates and the virtual set.
#pragma once

#include <cstdint>

// Low four bits: the number of truths the virtual set carries (0 to 4).
extern uint16_t g_vset_truths;
// Members of the virtual set.
extern int g_vset_count;
