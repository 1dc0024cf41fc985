// A file's bytes, whole, for tests that look at or change what a file holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

// What the file at p holds (nothing where it cannot be read). A plain file
// is read in one go (the tests read files of many megabytes), then on to its
// end (what it grew by meanwhile).
inline std::vector<uint8_t> read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  std::vector<uint8_t> out;
  std::error_code ec;
  if (std::filesystem::is_regular_file(p, ec)) {
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (!ec) {
      out.resize(static_cast<size_t>(size));
      in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
      out.resize(static_cast<size_t>(in.gcount()));
    }
  }
  out.insert(out.end(), std::istreambuf_iterator<char>(in), {});
  return out;
}

// Writes bytes over the file at p, made where it is missing.
inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
