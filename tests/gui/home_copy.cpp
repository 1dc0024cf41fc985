#include "tests/gui/home_copy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace guitest {

namespace {

// What a run of the program writes into its home folder; a fresh copy leaves
// these out.
const char* const kRunFiles[] = {"vorel",     "vorel.dfs",   "vlogic.set",        "vdump.txt",
                                 "solver.txt", "puzzle.bak", "__temp__.cbf",      "_temp",
                                 "images",     "___temp.tmp", "puzzle/voreln.sud", "puzzle/___temp.tmp"};

bool is_run_file(const fs::path& relative) {
  for (const char* f : kRunFiles)
    if (relative == fs::path(f)) return true;
  return false;
}

std::string make_temp_dir(const char* stem) {
  std::string t = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (mkdtemp(t.data()) == nullptr) return "";
  return t;
}

}  // namespace

// ---- Home folder ------------------------------------------------------------------

HomeCopy::HomeCopy(bool with_program) {
  path_ = make_temp_dir("vorel-home");
  if (path_.empty()) {
    ADD_FAILURE() << "no temporary folder";
    return;
  }
  const fs::path from = VOREL_HOME_DIR;
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = fs::relative(it->path(), from);
    if (is_run_file(rel)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    const fs::path to = fs::path(path_) / rel;
    if (it->is_directory())
      fs::create_directories(to);
    else
      fs::copy_file(it->path(), to);
  }
  if (with_program) fs::copy_file(fs::path(VOREL_HOME_DIR) / "vorel", fs::path(path_) / "vorel");
}

HomeCopy::~HomeCopy() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace guitest
