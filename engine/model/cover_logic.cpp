#include "engine/model/cover_logic.h"

uint8_t g_set_roles[NSETS];
CanSet g_logic_cans;
CanSet g_link_cans;
