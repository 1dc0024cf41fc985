#include "engine/model/aur_sets.h"

int g_aur_count;
int g_aur_kind;
CanSet g_aur_masks[MAX_AURS];
AurSet g_aur_sets[MAX_AURS];

