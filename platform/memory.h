// Hints to the system about large buffers. Each only changes how fast the
// memory becomes usable, never what it holds: where the system cannot do
// it, nothing happens and the pages are mapped on first use as always. And
// the process's resident size, for measurements.
#pragma once

#include <cstddef>

namespace platform {

// Asks for huge pages for the whole huge pages inside [p, p + n): fewer
// faults and fewer translation misses when a large buffer fills.
void prefer_huge_pages(void* p, size_t n);

// Maps the pages of [p, p + n) as a write would, without writing: pages
// already mapped keep their contents, the others read as zeros. False when
// the system cannot (then nothing changed).
bool populate_for_write(void* p, size_t n);

// The bytes of the process's memory resident now; 0 when the system does
// not tell.
size_t resident_bytes();

// Gives the heap's free memory back to the system where the allocator keeps
// it (after a large buffer was freed); nothing where it cannot.
void return_free_memory();

}  // namespace platform
