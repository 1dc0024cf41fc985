// Names of logic that rests on single candidates or on one truth: the
// placement of a single (last digit, full house, hidden and naked singles and
// their combinations) and the one-truth eliminations (locked candidates,
// single set logic). The classifier calls them with its statistics in
// g_gstats; they write g_class_name only.
#pragma once

// Names the single: mode 0 the first truth, mode 1 the first truth of the base
// list with one open candidate. 1 when it wrote a name; 0 ("singset\n" in the
// log) when the set does not hold exactly one open candidate.
int class_single(int mode);
// Names the logic of one truth of two or more open candidates; always 1.
int class_lockcan();
