#include "tests/gui/home_copy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace guitest {

namespace {

// What the build assembles in the home folder, and nothing else: the home
// folder the build made is also the user's, with the preferences, puzzle
// files, images and library edits of the user's runs, which a test must
// neither see nor change. The library comes from the committed samples, of
// which the home folder's copy may hold the user's edits.
const char* const kBuiltEntries[] = {"bitmaps", "gfonts", "puzzle/__vnew__.su_", "shelp.htb", "vorelbak.dfs"};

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
  for (const char* entry : kBuiltEntries) {
    const fs::path to = fs::path(path_) / entry;
    fs::create_directories(to.parent_path());
    fs::copy(from / entry, to, fs::copy_options::recursive);
  }
  fs::copy(fs::path(VOREL_LIBRARY_SOURCE), fs::path(path_) / "library", fs::copy_options::recursive);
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
