#include "engine/model/cover_groups.h"

int g_cover_group;
int g_cover_group_count;

