// The index of the current puzzle file taken from the bytes this run knows of
// it (the lists refilled after a command): the file is not read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/model/pfile_known.h"
#include "engine/model/puzzle_file.h"
#include "tests/engine/engine_fixture.h"

namespace {

class KnownIndex : public EngineTest {};

TEST_F(KnownIndex, ComesFromTheBytesKnownAndReadsTheFileOnlyWhereNoneAreKnown) {
  char folder[] = "/tmp/vorel-known-index-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", folder);
  std::snprintf(g_pfile_name, sizeof g_pfile_name, "known.sud");
  const std::string path = std::string(folder) + "/known.sud";
  ASSERT_EQ(new_pfile(folder, "known.sud"), 1);
  for (const char* title : {"One", "Two", "Three"}) ASSERT_EQ(save_puzzle(-1, title), 1);
  ASSERT_EQ(read_pfile_index(), 3);
  // The file gone: the bytes known still list its records, a read none.
  std::filesystem::remove(path);
  EXPECT_EQ(known_pfile_index(), 3);
  EXPECT_STREQ(g_index_titles[1], "Two");
  EXPECT_EQ(g_puzzle_count, 3);
  EXPECT_EQ(read_pfile_index(), 0);
  // Nothing known of a file: it is read.
  pfile_forgotten(path);
  EXPECT_EQ(known_pfile_index(), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
