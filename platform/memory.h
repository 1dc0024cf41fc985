// Hints to the system about large buffers. Each only changes how fast the
// memory becomes usable, never what it holds: where the system cannot do
// it, nothing happens and the pages are mapped on first use as always.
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

}  // namespace platform
