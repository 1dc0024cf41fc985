// Cover-set groups of the current path.
#pragma once

// The cover group shown with the current path, 0 .. the number of groups.
extern int g_cover_group;

// Groups of the current path as shown to the user (0 none); also the index of
// the all-links entry.
extern int g_cover_group_count;
