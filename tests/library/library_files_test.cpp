// The sample library: every file of the copy the build put into the home
// folder a valid puzzle file that the store reads back with its titles, every
// stored logic named again as its file's method, loads that write no id
// back; the copy the same as the committed library, and the generator writing
// the same bytes again for some of its methods. A method the puzzle sets give
// no example of comes from the positions the engine's tests use.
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
#include "support/pattern_finders.h"
#include "support/pattern_positions.h"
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

// The puzzle sets the committed library was written from, in their order.
std::vector<std::string> library_sets() {
  std::vector<std::string> out;
  std::string all = VOREL_LIBRARY_SETS;
  for (size_t at = 0; at <= all.size();) {
    const size_t bar = std::min(all.find('|', at), all.size());
    out.push_back(all.substr(at, bar - at));
    at = bar + 1;
  }
  return out;
}

// Runs the generator for the methods of those files (all with none) over the
// sets into the folder, its standard error into errors when given; its exit
// status.
int run_generator(const std::vector<std::string>& only, const std::vector<std::string>& sets,
                  const fs::path& folder, const fs::path& errors = {}) {
  std::string command = std::string("\"") + VOREL_MAKE_LIBRARY + "\"";
  for (const std::string& file : only) command += " --only \"" + file + "\"";
  command += std::string(" \"") + VOREL_HOME_DIR + "/vorelbak.dfs\" \"" + folder.string() + "\"";
  for (const std::string& set : sets) command += " \"" + set + "\"";
  if (!errors.empty()) command += " 2>\"" + errors.string() + "\"";
  return std::system(command.c_str());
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
  // The committed samples (the home folder's copy may hold a user's edits).
  static const fs::path root() { return fs::path(VOREL_LIBRARY_SOURCE); }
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

// Loads every record of every file below the folder (a copy: loads write into
// the file) and names its working logic again: the record's title and the
// file's method. The grid texts of the records, in file order.
std::vector<std::string> check_stored_logic(const fs::path& folder) {
  std::vector<std::string> grids;
  for (const std::string& relative : entries_of(folder)) {
    const fs::path path = folder / relative;
    if (fs::is_directory(path)) continue;
    const int method = method_of_file(relative);
    const std::string before = read_bytes(path);
    copy_field(g_pfile_dir, PFILE_DIR_SIZE, path.parent_path().c_str());
    copy_field(g_pfile_name, PFILE_NAME_SIZE, path.filename().c_str());
    const int count = read_pfile_index();
    for (int i = 0; i < count; i++) {
      SCOPED_TRACE(relative + " #" + std::to_string(i + 1));
      char title[PFILE_TITLE_SIZE] = {};
      EXPECT_EQ(load_puzzle(i, title, LOAD_PFILE), 1);
      grids.push_back(patterns::grid_text());
      library::rebuild_model();
      const std::string name = library::classify_sets(g_work_truths, g_work_links);
      EXPECT_EQ(name, title);
      EXPECT_EQ(library::method_of(name), method) << name;
    }
    // The loads wrote nothing but the header's case number: no record got
    // an id of its own.
    std::string after = read_bytes(path);
    EXPECT_EQ(after.size(), before.size());
    if (after.size() >= 8) std::memcpy(after.data() + 4, before.data() + 4, 4);
    EXPECT_EQ(after, before);
  }
  return grids;
}

TEST_F(SampleLibrary, StoredLogicEvaluatesToItsFilesMethod) {
  TempDir copy;
  fs::copy(root(), copy.path, fs::copy_options::recursive);
  EXPECT_GT(check_stored_logic(copy.path).size(), 0u);
}

// The build's copy rule over a home library that a user has used: what is
// missing is copied with the committed bytes, and every entry that is there
// stays as it is: an edited sample, the user's own files and folders, a file
// where a sample folder would be, a link (also a dangling one), and no file is
// written through a link.
TEST_F(SampleLibrary, TheBuildCopiesWhatIsMissingAndKeepsEveryEntryThere) {
  const fs::path source(VOREL_LIBRARY_SOURCE);
  const std::vector<std::string> entries = entries_of(source);
  std::vector<std::string> folders, files;
  for (const std::string& relative : entries) (fs::is_directory(source / relative) ? folders : files).push_back(relative);
  ASSERT_GE(folders.size(), 4u);
  ASSERT_GE(files.size(), 4u);
  // One file of the first folder edited; the second folder's place taken by
  // a file of the user's; the third a link to a folder elsewhere; in the
  // fourth a sample's name is a dangling link.
  const std::string edited = files.front();
  const std::string taken = folders[1], linked = folders[2], dangling_in = folders[3];
  std::string dangling;
  for (const std::string& f : files)
    if (f.rfind(dangling_in + "/", 0) == 0) dangling = f;
  ASSERT_FALSE(dangling.empty());

  TempDir home, elsewhere;
  const fs::path dest = home.path / "library";
  fs::create_directories(dest / fs::path(edited).parent_path());
  std::ofstream(dest / edited, std::ios::binary) << "the user's edit";
  std::ofstream(dest / taken, std::ios::binary) << "a file of the user's";
  fs::create_directory_symlink(elsewhere.path, dest / linked);
  fs::create_directories(dest / dangling_in);
  fs::create_symlink(elsewhere.path / "gone.sud", dest / dangling);
  fs::create_directories(dest / "Mine");
  std::ofstream(dest / "Mine/own.sud", std::ios::binary) << "my puzzles";
  std::ofstream(dest / "notes.txt", std::ios::binary) << "my notes";

  const std::string command = std::string("\"") + VOREL_CMAKE_COMMAND + "\" -DSOURCE=\"" + source.string() +
                              "\" -DDEST=\"" + dest.string() + "\" -P \"" + VOREL_COPY_MISSING + "\" >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  EXPECT_EQ(read_bytes(dest / edited), "the user's edit");
  EXPECT_EQ(read_bytes(dest / taken), "a file of the user's");
  EXPECT_TRUE(fs::is_symlink(dest / linked));
  EXPECT_TRUE(fs::is_empty(elsewhere.path)) << "written through a link";
  EXPECT_TRUE(fs::is_symlink(dest / dangling));
  EXPECT_EQ(read_bytes(dest / "Mine/own.sud"), "my puzzles");
  EXPECT_EQ(read_bytes(dest / "notes.txt"), "my notes");
  int copied = 0;
  for (const std::string& f : files) {
    if (f == edited || f == dangling || f.rfind(taken + "/", 0) == 0 || f.rfind(linked + "/", 0) == 0) continue;
    EXPECT_TRUE(read_bytes(source / f) == read_bytes(dest / f)) << f;
    copied++;
  }
  EXPECT_GT(copied, 0);

  // Run again, it changes nothing.
  std::ofstream(dest / files.back(), std::ios::binary) << "edited after the first copy";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_bytes(dest / files.back()), "edited after the first copy");
}

// Methods that have all their examples within the first puzzles of the sets
// (so that the run stops there), one of them from single truths and one with
// an example that only the solver's optional runs find: written alone, each
// file has the committed bytes, and no other file is written.
TEST_F(SampleLibrary, RegeneratingSomeMethodsGivesTheCommittedBytes) {
  const std::vector<std::string> only = {"01_Basics/02_Hidden_Single.sud", "02_Subsets/02_Hidden_Pair.sud",
                                         "07_ALS/05_AHS_Chain.sud"};
  TempDir again;
  const fs::path out = again.path / "library";
  ASSERT_EQ(run_generator(only, library_sets(), out), 0);
  std::vector<std::string> expected;
  for (const std::string& file : only) {
    ASSERT_TRUE(fs::exists(fs::path(VOREL_LIBRARY_SOURCE) / file)) << file;
    expected.push_back(file);
    expected.push_back(file.substr(0, file.find('/')));
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(entries_of(out), expected);
  for (const std::string& file : only)
    EXPECT_TRUE(read_bytes(fs::path(VOREL_LIBRARY_SOURCE) / file) == read_bytes(out / file)) << file;
}

// The generator run for one method on a library folder that holds other
// entries (another method's file with a user's edit, a user's own folder and
// file, an older file of the method itself): it writes that method's file
// with the committed bytes and leaves every other entry as it was, and no
// scratch file behind; a run for every method names the files it kept.
TEST_F(SampleLibrary, RegeneratingAMethodRemovesNoFileItDoesNotWrite) {
  const std::string method = "01_Basics/02_Hidden_Single.sud";
  const std::string other = "02_Subsets/02_Hidden_Pair.sud";
  TempDir home;
  const fs::path out = home.path / "library";
  const std::vector<std::pair<std::string, std::string>> kept = {
      {other, "the user's edit"}, {"Mine/own.sud", "my puzzles"}, {"notes.txt", "my notes"}};
  for (const auto& [relative, bytes] : kept) {
    fs::create_directories((out / relative).parent_path());
    std::ofstream(out / relative, std::ios::binary) << bytes;
  }
  fs::create_directories((out / method).parent_path());
  std::ofstream(out / method, std::ios::binary) << "an older sample";
  const std::vector<std::string> before = entries_of(out);

  ASSERT_EQ(run_generator({method}, library_sets(), out), 0);
  EXPECT_EQ(entries_of(out), before);
  for (const auto& [relative, bytes] : kept) EXPECT_EQ(read_bytes(out / relative), bytes) << relative;
  EXPECT_TRUE(read_bytes(fs::path(VOREL_LIBRARY_SOURCE) / method) == read_bytes(out / method)) << method;

  // A run for every method, over one puzzle that gives examples of a few:
  // their files are written, and each file of no method is kept and named.
  const fs::path set = home.path / "one.txt";
  std::ofstream(set) << patterns::puzzle_on_line("magictour_top1465.txt", 4) << "\n";
  const fs::path errors = home.path / "errors.txt";
  ASSERT_EQ(run_generator({}, {set.string()}, out, errors), 0);
  const std::string named = read_bytes(errors);
  for (const auto& [relative, bytes] : kept) {
    if (method_of_file(relative) >= 0) continue;
    EXPECT_EQ(read_bytes(out / relative), bytes) << relative;
    EXPECT_NE(named.find("left as it was: " + (out / relative).string() + "\n"), std::string::npos) << named;
  }
  EXPECT_GT(entries_of(out).size(), before.size());
}

// One puzzle of the hard set, whose own solves show no ALS-XY Wing: the
// generator takes the method's examples from the tests' positions of that
// puzzle, in the grids of those positions.
TEST_F(SampleLibrary, AMissingMethodComesFromTheTestsPositions) {
  const char* file = "07_ALS/02_ALS-XY_Wing.sud";
  const int line = 4;
  TempDir work;
  // The set keeps the puzzle's line number: the positions name it by line.
  const fs::path set = work.path / "magictour_top1465.txt";
  {
    std::ofstream out(set);
    for (int i = 1; i < line; i++) out << "#\n";
    out << patterns::puzzle_on_line("magictour_top1465.txt", line) << "\n";
  }
  const fs::path out = work.path / "library";
  ASSERT_EQ(run_generator({file}, {set.string()}, out), 0);
  ASSERT_TRUE(fs::exists(out / file));
  const std::vector<std::string> grids = check_stored_logic(out);
  ASSERT_FALSE(grids.empty());
  std::set<std::string> positions;
  for (const patterns::PatternCase& c : patterns::kFishPositions)
    if (c.line == line) positions.insert(c.grid);
  for (const patterns::PatternCase& c : patterns::kAlsPositions)
    if (c.line == line) positions.insert(c.grid);
  ASSERT_FALSE(positions.empty());
  for (const std::string& grid : grids) EXPECT_EQ(positions.count(grid), 1u) << grid;
}

}  // namespace
