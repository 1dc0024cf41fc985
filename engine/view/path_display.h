// The path display: the texts that describe the current path for the GUI.
#pragma once

inline constexpr int STATUS_TEXT_COUNT = 5;
inline constexpr int STATUS_TEXT_SIZE = 250;

// Status-bar texts; the GUI shows the first three.
extern char g_status_texts[STATUS_TEXT_COUNT][STATUS_TEXT_SIZE];
// Cover group that the path display evaluated last; -1 makes the next frame
// evaluate the current path again.
extern int g_evaluated_group;
// The permutation of the current path that the display shows, 0 .. the
// path's permutation count - 1.
extern int g_perm_shown;
