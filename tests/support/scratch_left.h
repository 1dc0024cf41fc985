// Whether a rewrite left a scratch file behind: the program's scratch files
// end in ".tmp" under names of their own ("___temp.k2x9qa.tmp",
// ".vorel-k2x9qa.tmp"), so a test looks for any such name in the folder.
#pragma once

#include <filesystem>
#include <string>

inline bool scratch_left(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
  }
  return false;
}
