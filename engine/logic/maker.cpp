#include "engine/logic/maker.h"

uint32_t g_maker_options = 0;
double g_maker_rating;
int g_maker_rounds;
int g_maker_kept;
double g_maker_best = -1.0;
