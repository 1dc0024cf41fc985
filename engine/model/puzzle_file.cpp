#include "engine/model/puzzle_file.h"

int g_puzzle_count = 0;
SharedWord<int> g_just_loaded{0};
