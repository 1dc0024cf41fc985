#include "engine/logic/maker.h"

double g_maker_rating;
