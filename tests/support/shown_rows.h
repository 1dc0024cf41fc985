// What a list read now would show at a row of a puzzle file: the record a
// test's write by row names when it means the record the file holds there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/puzzle_file.h"

// Row index of the puzzle file at path (the current puzzle file when null);
// nothing shown past the file's records or for a negative index.
inline ShownRecord shown_now(int index, const char* path = nullptr) {
  if (index < 0) return ShownRecord{};
  return shown_record_at(path, index);
}

inline ShownRecord shown_now(int index, const std::string& path) { return shown_now(index, path.c_str()); }

// The rows of indices (count of them) of the current puzzle file.
inline std::vector<ShownRecord> shown_now(const uint16_t* indices, int count) {
  std::vector<ShownRecord> shown;
  for (int i = 0; i < count; i++) shown.push_back(shown_now(indices[i]));
  return shown;
}
