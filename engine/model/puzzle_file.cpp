#include "engine/model/puzzle_file.h"

int g_puzzle_count = 0;
