// Pop-up edit operations on the board.
#pragma once

#include <cstdint>

// Colour mark of each cell, indexed column*9 + row; the low four bits are the
// colour number (0 none).
extern uint8_t g_cell_colours[81];
