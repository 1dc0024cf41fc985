#include "engine/view/path_display.h"

char g_status_texts[STATUS_TEXT_COUNT][STATUS_TEXT_SIZE];
int g_evaluated_group = -1;
int g_perm_shown = 0;
