/*
 * Turns byte ranges into the page-aligned ranges madvise works on, rounding inward for the
 * huge-page hint and outward for populating, and reads the resident size from /proc.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdio>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace platform {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(1) << 21;

uintptr_t page_size() {
  static const uintptr_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? uintptr_t(s) : uintptr_t(4096);
  }();
  return size;
}

}  // namespace

void prefer_huge_pages(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
  // The start rounds up and the end down, so only whole huge pages inside the buffer are advised:
  // p at 3 MiB with n of 4 MiB gives 4 to 6 MiB.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

bool populate_for_write(void* p, size_t n) {
  if (n == 0) return true;
  const uintptr_t page = page_size();
  // madvise refuses an unaligned start, so it moves down to its page; the kernel rounds the length
  // up.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(p) + n;
  return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
}

size_t resident_bytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long total = 0, resident = 0;
  const int read = std::fscanf(f, "%lu %lu", &total, &resident);
  std::fclose(f);
  // statm counts in pages, hence the multiplication.
  return read == 2 ? size_t(resident) * size_t(page_size()) : 0;
}

void return_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
