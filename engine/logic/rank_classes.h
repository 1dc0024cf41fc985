// The rank tests of multi-digit logic of three or more truths.
//
// class_rank0 names logic of rank 0 (almost locked candidates, M-Rings and
// W-Rings, naked, hidden and mixed subsets, continuous loops, XY-Rings, Sue
// De Coq, rank 0 ALS and AHS loops), class_rank1 logic of rank 1 (the wings,
// XY-chains, multi-digit chains and loops, kraken and discontinuous loops,
// the rank 1 ALS forms), class_rank2 logic of rank 2 (kraken end chains,
// branched chains and loops, 3-way overlaps, rank 2 ALS forms). The
// classifier calls them in this order for three or more truths; each returns
// 0 for another rank. They read the classifier's statistics (g_gstats) and
// write g_class_name and bits of g_class_flags.
#pragma once

// 1 when the logic is of rank 0 and a test named it.
int class_rank0();
// 0 when the rank is not 1, else 1 (a rank 1 logic is always named).
int class_rank1();
// 0 when the rank is not 2, else 1.
int class_rank2();

// The band data of the truth candidates, once per classification:
// g_gstats.shoot_bits 0x1 when they occupy at most 3 rows of one band, 0x2
// at most 3 columns of one stack.
int band_bits();
// The one-box test of the truth candidates (once per classification): 0 when
// they lie in no band or stack or in one box-band and box-stack at once;
// 2 when, along the band (or stack), exactly one box holds truths of two
// lines and every other box holding truths holds them in one common line;
// 1 otherwise.
int oneshoot();

// ", dual-ends" when the links are the truths plus the rank plus two, two or
// more candidates are eliminated and no link is held by every permutation.
void rule_dual_ends();
