// The logic classifier's results.
#pragma once

#include <cstdint>

// Name of the last classified logic.
extern char g_class_name[112];

// Per set the number of the highlighted ALS it belongs to (0 none).
extern uint8_t g_als_set_marks[326];
