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

inline bool all_zeros(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Record i of a and record j of b are the same bytes (zeros past a file's
// end), compared where they stand.
inline bool same_record(const Bytes& a, int i, const Bytes& b, int j) {
  const size_t from_a = slot_at(i), from_b = slot_at(j);
  const size_t in_a = from_a < a.size() ? std::min(kSlot, a.size() - from_a) : 0;
  const size_t in_b = from_b < b.size() ? std::min(kSlot, b.size() - from_b) : 0;
  const size_t both = std::min(in_a, in_b);
  return std::equal(a.data() + from_a, a.data() + from_a + both, b.data() + from_b) &&
         all_zeros(a.data() + from_a + both, in_a - both) && all_zeros(b.data() + from_b + both, in_b - both);
}

// What a judge says of records that part from those wanted: how many there
// are against how many were wanted, and from which one on they differ (and
// whether it holds zeros); empty when nothing differs.
inline std::string parting(size_t wanted, size_t held, size_t first, size_t differ, bool zeros) {
  std::string said = std::to_string(held) + " records where " + std::to_string(wanted) + " were wanted";
  if (differ == 0) return wanted == held ? std::string() : said;
  return said + ", " + std::to_string(differ) + " of them unlike the wanted ones from record " +
         std::to_string(first + 1) + " on" + (zeros ? " (zeros there)" : "");
}

// Where the records of the file got part from those wanted of the file want:
// record i of got is to be record rows[i] of want (-1: any record).
inline std::string rows_difference(const Bytes& want, const std::vector<int>& rows, const Bytes& got) {
  const size_t held = static_cast<size_t>(count(got)), n = std::min(rows.size(), held);
  size_t first = 0, differ = 0;
  for (size_t i = 0; i < n; i++) {
    if (rows[i] < 0 || same_record(want, rows[i], got, static_cast<int>(i))) continue;
    if (differ++ == 0) first = i;
  }
  const size_t at = slot_at(static_cast<long long>(first));
  const bool zeros = differ > 0 && all_zeros(got.data() + at, std::min(kSlot, got.size() - std::min(at, got.size())));
  return parting(rows.size(), held, first, differ, zeros);
}

// The rows 0 to n - 1, each once: a file's records as they stand.
inline std::vector<int> all_rows(int n) {
  std::vector<int> rows(static_cast<size_t>(n < 0 ? 0 : n));
  for (size_t i = 0; i < rows.size(); i++) rows[i] = static_cast<int>(i);
  return rows;
}

// The same of two lists of records.
inline std::string first_difference(const std::vector<Record>& want, const std::vector<Record>& got) {
  const size_t n = std::min(want.size(), got.size());
  size_t first = 0, differ = 0;
  for (size_t i = 0; i < n; i++) {
    if (want[i] == got[i]) continue;
    if (differ++ == 0) first = i;
  }
  const bool zeros = differ > 0 && all_zeros(got[first].data(), got[first].size());
  return parting(want.size(), got.size(), first, differ, zeros);
}

// The same of two files' bytes: their records, else their headers, else
// what lies past the records.
inline std::string file_difference(const Bytes& want, const Bytes& got) {
  if (want == got) return std::string();
  const std::string by_records = rows_difference(want, all_rows(count(want)), got);
  if (!by_records.empty()) return by_records;
  const size_t head = std::min(kHeader, std::min(want.size(), got.size()));
  if (!std::equal(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(head), got.begin()))
    return "the header differs";
  return "the bytes past the records differ";
}

}  // namespace file_records
