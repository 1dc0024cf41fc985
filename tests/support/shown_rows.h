// What a list read now would show at a row of a puzzle file: the record a
// test's write by row names when it means the record the file holds there.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/model/puzzle_file.h"

// Row index of the puzzle file at path (the current puzzle file when null);
// nothing shown past the file's bytes or for a negative index.
inline ShownRecord shown_now(int index, const char* path = nullptr) {
  if (index < 0) return ShownRecord{};
  std::ifstream in(path != nullptr ? std::string(path) : current_pfile_path(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(PFILE_HEADER_SIZE) + static_cast<std::streamoff>(index) * g_record_size);
  uint8_t bytes[PFILE_ENTRY_SIZE];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return ShownRecord{};
  PfileEntry e;
  entry_from_bytes(e, bytes);
  return shown_of_entry(e);
}

inline ShownRecord shown_now(int index, const std::string& path) { return shown_now(index, path.c_str()); }

// The rows of indices (count of them) of the current puzzle file.
inline std::vector<ShownRecord> shown_now(const uint16_t* indices, int count) {
  std::vector<ShownRecord> shown;
  for (int i = 0; i < count; i++) shown.push_back(shown_now(indices[i]));
  return shown;
}
