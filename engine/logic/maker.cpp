#include "engine/logic/maker.h"

int g_maker_rounds;
int g_maker_kept;
double g_maker_best = -1.0;

