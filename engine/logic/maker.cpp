#include "engine/logic/maker.h"

uint32_t g_maker_options = 0;
double g_maker_rating;
