// The sample library the build wrote: every file a valid puzzle file that the
// store reads back with its titles, every stored logic named again as its
// file's method, loads that write no id back, and the same bytes from a second
// run of the generator.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "tests/engine/engine_fixture.h"
#include "tools/library_logic.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Relative paths of every folder and file below root, in path order.
std::vector<std::string> entries_of(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// The method index of a file of the list, -1 for a file outside it.
int method_of_file(const std::string& relative) {
  const auto& list = library::methods();
  for (size_t m = 0; m < list.size(); m++)
    if (relative == list[m].file) return static_cast<int>(m);
  return -1;
}

// A temporary folder of the test's own, removed at the end.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/vorel_library_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

class SampleLibrary : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    library::init_tables();
  }
  // Makes the file the store's current puzzle file.
  static void use_file(const fs::path& path) {
    copy_field(g_pfile_dir, PFILE_DIR_SIZE, path.parent_path().c_str());
    copy_field(g_pfile_name, PFILE_NAME_SIZE, path.filename().c_str());
  }
  static const fs::path root() { return fs::path(VOREL_LIBRARY_DIR); }
};

TEST_F(SampleLibrary, EveryFileReadsBackWithItsTitles) {
  const std::vector<std::string> entries = entries_of(root());
  // Room for every entry in the explorer's tree, the root included.
  EXPECT_LE(entries.size(), 199u);
  int files = 0;
  std::set<std::pair<uint32_t, uint32_t>> ids;
  for (const std::string& relative : entries) {
    SCOPED_TRACE(relative);
    const fs::path path = root() / relative;
    EXPECT_LE(std::count(relative.begin(), relative.end(), '/'), 7);
    if (fs::is_directory(path)) continue;
    files++;
    const int method = method_of_file(relative);
    ASSERT_GE(method, 0) << "a file of no method";
    const std::string bytes = read_bytes(path);
    ASSERT_GE(bytes.size(), static_cast<size_t>(PFILE_HEADER_SIZE));
    PfileHeader h{};
    header_from_bytes(h, reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(h.version, PFILE_VERSION);
    ASSERT_GE(h.count, 1);
    EXPECT_LE(h.count, MAX_PUZZLES - 1);
    EXPECT_EQ(h.case_num, 0);
    // The last record ends after its settings, as a save leaves it.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(PFILE_HEADER_SIZE + (h.count - 1) * g_record_size + RECORD_DATA_SIZE));

    use_file(path);
    ASSERT_EQ(read_pfile_index(), h.count);
    for (int i = 0; i < h.count; i++) {
      PfileEntry e{};
      entry_from_bytes(e, reinterpret_cast<const uint8_t*>(bytes.data()) + PFILE_HEADER_SIZE + i * g_record_size);
      EXPECT_EQ(e.magic, PFILE_MAGIC);
      EXPECT_EQ(e.version, RECORD_VERSION);
      EXPECT_EQ(e.flags, ENTRY_HAS_ID);
      EXPECT_TRUE(ids.insert({e.id_lo, e.id_hi}).second) << "id used twice";
      const std::string title = g_index_titles[i];
      EXPECT_EQ(title, e.title);
      EXPECT_FALSE(title.empty());
      EXPECT_LE(title.size(), static_cast<size_t>(PFILE_TITLE_MAX));
      EXPECT_EQ(library::method_of(title), method) << title;
    }
  }
  EXPECT_GT(files, 0);
}

TEST_F(SampleLibrary, StoredLogicEvaluatesToItsFilesMethod) {
  // Loads write into the file: a copy is loaded.
  TempDir copy;
  fs::copy(root(), copy.path, fs::copy_options::recursive);
  int records = 0;
  for (const std::string& relative : entries_of(copy.path)) {
    const fs::path path = copy.path / relative;
    if (fs::is_directory(path)) continue;
    const int method = method_of_file(relative);
    const std::string before = read_bytes(path);
    use_file(path);
    const int count = read_pfile_index();
    for (int i = 0; i < count; i++) {
      SCOPED_TRACE(relative + " #" + std::to_string(i + 1));
      char title[PFILE_TITLE_SIZE] = {};
      ASSERT_EQ(load_puzzle(i, title, LOAD_PFILE), 1);
      library::rebuild_model();
      const std::string name = library::classify_sets(g_work_truths, g_work_links);
      EXPECT_EQ(name, title);
      EXPECT_EQ(library::method_of(name), method) << name;
      records++;
    }
    // The loads wrote nothing but the header's case number: no record got
    // an id of its own.
    std::string after = read_bytes(path);
    ASSERT_EQ(after.size(), before.size());
    std::memcpy(after.data() + 4, before.data() + 4, 4);
    EXPECT_EQ(after, before);
  }
  EXPECT_GT(records, 0);
}

TEST_F(SampleLibrary, AnotherRunWritesTheSameBytes) {
  TempDir again;
  const std::string out = (again.path / "library").string();
  const std::string command = std::string("\"") + VOREL_MAKE_LIBRARY + "\" \"" + VOREL_HOME_DIR +
                              "/vorelbak.dfs\" \"" + VOREL_LIBRARY_PUZZLES + "\" \"" + out + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<std::string> entries = entries_of(root());
  ASSERT_EQ(entries_of(out), entries);
  for (const std::string& relative : entries) {
    if (fs::is_directory(root() / relative)) continue;
    EXPECT_TRUE(read_bytes(root() / relative) == read_bytes(fs::path(out) / relative)) << relative;
  }
}

}  // namespace
