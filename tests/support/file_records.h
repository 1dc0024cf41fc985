// The records of a puzzle file's bytes, read from the layout alone: a
// 128-byte header whose first word (little-endian) counts the records, then
// each record in a slot of 2000 bytes. A judge of the store's commands reads
// files through these, never through the store's own readers, so that a
// fault of those shows instead of moving the judge with the program.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace file_records {

inline constexpr size_t kHeader = 128;
inline constexpr size_t kSlot = 2000;
// What a save writes of a record: a file's last record may end there.
inline constexpr size_t kWritten = 1890;

using Bytes = std::vector<uint8_t>;
using Record = std::vector<uint8_t>;

inline uint32_t word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}

inline size_t slot_at(long long i) { return kHeader + static_cast<size_t>(i) * kSlot; }

// The header's count (0 without a header, or where it is negative).
inline int count(const Bytes& file) {
  if (file.size() < kHeader) return 0;
  const int32_t n = static_cast<int32_t>(word(file.data()));
  return n < 0 ? 0 : n;
}

// Record i as a whole slot: zeros past the file's end.
inline Record record(const Bytes& file, int i) {
  Record r(kSlot, 0);
  const size_t from = slot_at(i);
  if (from < file.size()) {
    const size_t n = std::min(kSlot, file.size() - from);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(from), n, r.begin());
  }
  return r;
}

// Every record the header counts.
inline std::vector<Record> records(const Bytes& file) {
  std::vector<Record> out;
  const int n = count(file);
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) out.push_back(record(file, i));
  return out;
}

// Empty when the file's size is that of the records its header counts (the
// last one whole, or ending after what a save writes of it); else what is
// wrong.
inline std::string size_fault(const Bytes& file) {
  const int n = count(file);
  const size_t whole = slot_at(n);
  const size_t least = n == 0 ? kHeader : slot_at(n - 1) + kWritten;
  if (file.size() >= least && file.size() <= whole) return std::string();
  return "the header counts " + std::to_string(n) + " records in a file of " + std::to_string(file.size()) +
         " bytes";
}

// Where two lists of records part, for a judge's message: the first row
// that differs (and whether it holds zeros) and how many differ; empty when
// they are the same.
inline std::string first_difference(const std::vector<Record>& want, const std::vector<Record>& got) {
  const size_t n = std::min(want.size(), got.size());
  size_t first = n, differ = 0;
  for (size_t i = 0; i < n; i++) {
    if (want[i] == got[i]) continue;
    if (first == n) first = i;
    differ++;
  }
  std::string said = std::to_string(got.size()) + " records where " + std::to_string(want.size()) + " were wanted";
  if (first == n) return want.size() == got.size() ? std::string() : said;
  const bool zeros = std::all_of(got[first].begin(), got[first].end(), [](uint8_t b) { return b == 0; });
  return said + ", " + std::to_string(differ) + " of them unlike the wanted ones from record " +
         std::to_string(first + 1) + " on" + (zeros ? " (zeros there)" : "");
}

// The same of two files' bytes: their records, else their headers, else
// what lies past the records.
inline std::string file_difference(const Bytes& want, const Bytes& got) {
  if (want == got) return std::string();
  const std::string by_records = first_difference(records(want), records(got));
  if (!by_records.empty()) return by_records;
  const size_t head = std::min(kHeader, std::min(want.size(), got.size()));
  if (!std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(head), got.begin()))
    return "the header differs";
  return "the bytes past the records differ";
}

}  // namespace file_records
