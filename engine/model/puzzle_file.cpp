#include "engine/model/puzzle_file.h"

SharedWord<int> g_just_loaded{0};
