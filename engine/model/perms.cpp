#include "engine/model/perms.h"

CanSet g_perms[PERM_RING];
int g_perm_head;
int g_perm_level;
int g_perm_prev_level;
int g_perm_wrap;
int g_perm_ring_size = PERM_RING;
