// Set tracks: in the flat view each row-digit and column-digit set of the
// current path is a straight bar through the glyphs of its digit, from its
// first to its last candidate. Two tracks running along the same pixel line
// of the same cells would merge into one, so before the board is painted the
// path's tracks are tested for overlap; when they overlap, or when the user
// asks for it ("Show Non-overlap Tracks"), the board painter switches to the
// skewed candidate layout (g_track_skew, board.h), in which the candidates of
// a cell no longer share pixel lines. The tracks are also marked into the
// occupancy grid g_track_grid (path_draw.h), which the box-set bars read.
//
// The path display clears g_track_grid and then calls draw_path_tracks and
// check_tracks for the current path on every frame.
#pragma once

#include <cstdint>

#include "engine/model/grid.h"

// Per glyph slot of the flat board, indexed like candidates (row*81 +
// column*9 + slot; slot k is the glyph place of digit k + 1): TRACK_ACROSS a
// horizontal track passes through it, TRACK_DOWN a vertical one. Cleared by
// check_tracks before each test.
extern uint8_t g_track_map[NCANDS];
enum : uint8_t { TRACK_ACROSS = 0x01, TRACK_DOWN = 0x02 };
// Per slot, the pass number of the set that marked it last; g_track_pass
// counts the sets examined and is never reset, so a slot whose stamp equals
// the current pass belongs to the set being examined.
extern int g_track_pass;
extern int g_track_stamp[NCANDS];

// 1 (and g_track_skew = 1) when the skewed layout is needed: "Show Non-overlap
// Tracks" is on, or the path's truths, or else its links, overlap. Otherwise 0
// and g_track_skew = 0.
int check_tracks(int path);
// 1 as soon as a track of the n sets (entries carry the set in their low nine
// bits) runs along a glyph line that an earlier track already uses in the same
// cell, else 0; marks g_track_map. With links set only sets in the link role
// take part.
int tracks_overlap(const int16_t* sets, int n, int links);
// Marks the tracks of the n sets (truths when links is 0) into g_track_grid:
// the row-digit and column-digit sets over their counted candidates.
void draw_tracks(const int16_t* sets, int n, int links);
// The tracks of the path's truths, then of its links; nothing for a path
// without truths.
void draw_path_tracks(int path);
