// The edit buffer of logic paths: the truth and link set bitsets and the path
// count. Only the data that the grid evaluation reads or writes is here so far.
#pragma once

#include <cstdint>

// A bitset over the 326 sets: set s is bit (s & 7) of byte (s >> 3).
struct SetBits {
  uint8_t bytes[42];
};

inline bool setbits_has(const SetBits& b, int set) { return (b.bytes[set >> 3] >> (set & 7)) & 1; }

extern SetBits g_work_truths, g_work_links;  // the working pair
extern SetBits* g_cur_truths;                // current truths (a path's or the working pair)
extern SetBits* g_cur_links;
extern int g_path_count;                     // paths in the edit buffer
extern int g_cur_path;                       // index of the current path
