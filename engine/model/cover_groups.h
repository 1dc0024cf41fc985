// Cover-set groups of the current path.
#pragma once

// The cover group shown with the current path, 0 .. the number of groups.
extern int g_cover_group;
