// Every solution of an exact cover (dlx.h) as a bitset, the subtrees the
// search has finished kept in a memo and handed over again where the search
// meets their state once more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/model/dlx.h"

// Hands every solution to `visit` in the order dlx_next gives them, as a
// bitset of `words` 32-bit words: the bits of its columns (col_bit[column]
// for every declared column, -1 or a bit beyond the words for none) and the
// number of its columns. Finished subtrees are kept and handed over again
// when the search meets their state once more, so a matrix with millions of
// solutions costs little more than handing them over. It takes the matrices
// the bitset search takes, when no search is under way; returns
// DLX_EACH_REFUSED (nothing done: pull the solutions with dlx_next) for any
// other. A visit that answers non-zero ends the enumeration, and so does the
// stop poll; either way the context is idle again at the end.
using DlxBitsVisit = int (*)(void* arg, const uint32_t* bits, int count);
inline constexpr int DLX_EACH_WORDS = 16;
enum : int { DLX_EACH_DONE = 1, DLX_EACH_ENDED = 0, DLX_EACH_STOPPED = -1, DLX_EACH_REFUSED = -2 };
int dlx_each_bits(DlxContext* ctx, const int16_t* col_bit, int words, DlxBitsVisit visit, void* arg);
// The memo of dlx_each_bits is the calling thread's and is kept from one
// enumeration to the next, up to this many bytes: an enumeration that leaves
// more gives it all back at its end. dlx_memo_bytes: what the calling
// thread's memo holds now.
inline constexpr size_t DLX_MEMO_KEEP_BYTES = size_t(2) << 20;
size_t dlx_memo_bytes();

// The most subtrees dlx_each_bits keeps (DLX_MEMO_NODES); past it the
// search goes on without keeping more.
inline constexpr int DLX_MEMO_NODES = 1 << 20;
extern int g_dlx_memo_nodes;
