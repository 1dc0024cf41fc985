// The puzzle maker. Only the data that the grid evaluation reads is here so far.
#pragma once

extern double g_maker_rating;  // rating of the last rated puzzle
