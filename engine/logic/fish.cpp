#include "engine/logic/fish.h"

CanSet g_fin_cans;

