#include "engine/view/popup_edit.h"

uint8_t g_cell_colours[81];
