// ALS and AHS logic classes: truths read as almost locked sets (ALS) or almost
// hidden sets (AHS) of the ALS list together with plain sets.
//
// find_als_covers offers the list entries that fit inside the truths, and the
// truths themselves, to the exact-cover search, which stores every exact
// cover of the truth candidates that uses an entry; best_als_cover picks the
// one of fewest parts; the naming tests turn it into a name ("ALS-XZ Rule",
// "ALS-XY Wing", "Death Blossom", "One ALS Chain", ...). The rank tests call
// them. Both searches run at most once per classification and family mask
// (ClassStats::class_done).
#pragma once

#include <cstdint>

inline constexpr int ALS_OFFER_LIMIT = 50;   // offered entries, or offered truths, that abandon the search
inline constexpr int ALS_TEXT_SIZE = 32;     // room of format_als's text

// "Pair", "Triple", "Quad", "Penta Set", "Hexa Set", "Chain", "Logic".
extern const char* const g_subset_names[7];

// Stores the exact covers of the truth candidates by fitting entries of the
// families of family_mask (bit f = family f; 0 an automatic mask from the
// truths) and offered truths. 1 when the covers stand (perhaps none), 0 when
// there was nothing to search or the search was abandoned (no covers then).
int find_als_covers(int family_mask);
// The stored cover of fewest parts that uses an entry (the first of them),
// with its description in g_gstats; -1 when none.
int best_als_cover();
// Names of rank 1 logic read through the best cover: one entry or several,
// ALS, AHS or both ("One ALS Chain", "ALS/AHS Logic", ...). 1 when named.
int class_rank1_als_rcnb();
// Names of rank 1 logic of cells read through ALS covers: Death Blossom, then
// by the form of the best cover ("ALS-XZ Rule", "ALS-XY Wing", ...). 1 when
// named.
int class_rank1_als_nn();
// The text of one ALS list entry, such as "als:(123)r4c25\n"; out needs
// ALS_TEXT_SIZE characters. Empty for a number outside the list.
void format_als(char* out, int entry);
