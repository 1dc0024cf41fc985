// Every file the engine rewrites as a whole (a puzzle file at an insert,
// delete, cut or paste of records, the puzzle clipboard, the backup, the
// default puzzle file made from the template, the preference and logic
// settings files): the user's entries at the names its scratch files once
// took, or take first now, stay as they were, a link among them is never
// written through; and a puzzle file that is a link stays a link, its
// target taking the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/shown_rows.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::atomic<uint64_t> g_next_tsc{0x300000010ull};
uint64_t counting_tsc() { return g_next_tsc++; }

// A home folder with its puzzle files in "files".
class ScratchFiles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-scratch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    files_ = home_ / "files";
    fs::create_directories(files_);
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
    platform::set_tsc_source(counting_tsc);
    g_explorer_folder = 0;
    g_puzzle_url[0] = 0;
    gui_record().clear();
  }
  void TearDown() override {
    platform::set_tsc_source(nullptr);
    g_home_dir[0] = 0;
    fs::remove_all(home_);
  }

  void use_file(const fs::path& path) {
    std::snprintf(g_pfile_dir, sizeof g_pfile_dir, "%s", path.parent_path().c_str());
    std::snprintf(g_pfile_name, sizeof g_pfile_name, "%s", path.filename().c_str());
  }
  // A new puzzle file at path of the puzzles titled P0, P1, ...; it becomes
  // the current file.
  void make_file(const fs::path& path, int n) {
    use_file(path);
    ASSERT_EQ(new_pfile(path.parent_path().c_str(), path.filename().c_str()), 1);
    for (int i = 0; i < n; i++) {
      for (int c = 0; c < NCANDS; c++) g_cube[c] = static_cast<uint8_t>((c + i) % 3 == 0 ? CUBE_OPEN : 0);
      ASSERT_EQ(save_puzzle(-1, ("P" + std::to_string(i)).c_str()), 1);
    }
  }
  static std::vector<std::string> titles() {
    std::vector<std::string> out;
    const int n = read_pfile_index();
    for (int i = 0; i < n; i++) out.emplace_back(g_index_titles[i]);
    return out;
  }

  // Every entry below the home folder: relative path -> bytes, "<dir>", or
  // "-> target" for a link.
  std::map<std::string, std::string> entries() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(home_)) {
      const std::string rel = fs::relative(e.path(), home_).string();
      if (e.is_symlink())
        out[rel] = "-> " + fs::read_symlink(e.path()).string();
      else if (e.is_directory())
        out[rel] = "<dir>";
      else
        out[rel] = read_file(e.path());
    }
    return out;
  }

  fs::path home_, files_;
};

TEST_F(ScratchFiles, EveryRewriteLeavesTheUsersEntriesAtScratchNamesAlone) {
  make_file(files_ / "test.sud", 4);
  write_file(home_ / "elsewhere.txt", "not to be written through");
  // The names the scratch files once had, and those tried first now.
  const char* const tails[] = {"aaaaaa", "bbbbbb"};
  const std::vector<std::string> scratch = {"___temp.tmp", "vorel.dfs.tmp", "vlogic.set.tmp"};
  for (const fs::path& dir : {home_, files_}) {
    for (const std::string& name : scratch) {
      write_file(dir / name, "the user's " + name);
      const size_t dot = name.rfind('.');
      fs::create_symlink(home_ / "elsewhere.txt", dir / (name.substr(0, dot) + "." + tails[0] + name.substr(dot)));
      write_file(dir / (name.substr(0, dot) + "." + tails[1] + name.substr(dot)) / "inside", "a folder of theirs");
    }
  }
  fs::copy_file(files_ / "test.sud", files_ / TEMPLATE_PFILE_NAME);
  const auto mine = entries();

  struct Step {
    const char* what;
    std::function<bool()> run;
    std::vector<std::string> made;  // the files it writes (relative to home)
  } steps[] = {
      {"insert", [] { return insert_puzzle(1, "New", shown_now(1)) == 2; }, {"files/test.sud"}},
      {"delete", [] { return delete_puzzle(0, shown_now(0)) == 1; }, {"files/test.sud"}},
      {"copy records",
       [] {
         const uint16_t rows[] = {0, 2};
         return copy_records(rows, 2, shown_now(rows, 2).data()) == 1;
       },
       {CLIPBOARD_FILE_NAME}},
      {"cut records",
       [] {
         const uint16_t rows[] = {1};
         return cut_records(rows, 1, 0, shown_now(rows, 1).data()) != -2;
       },
       {"files/test.sud"}},
      {"paste records", [] { return paste_records(1, shown_now(1)) == 2; }, {"files/test.sud"}},
      {"backup", [] {
         backup_puzzle();
         return true;
       },
       {BACKUP_FILE_NAME}},
      {"default file from the template",
       [this] { return make_default_pfile(files_.c_str()) == 1; },
       {std::string("files/") + DEFAULT_PFILE_NAME}},
      {"preferences", [] {
         save_defs();
         return true;
       },
       {"vorel.dfs", "vlogic.set"}},
  };
  std::vector<std::string> written;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    platform::inject_scratch_tails({tails[0], tails[1]});
    EXPECT_TRUE(step.run());
    platform::clear_injected_failures();
    written.insert(written.end(), step.made.begin(), step.made.end());
    // Everything of the user's as it was; the only new entries are the
    // files the steps write, each a plain file.
    auto now = entries();
    auto expected = mine;
    for (const std::string& w : written) {
      ASSERT_EQ(now.count(w), 1u) << w;
      EXPECT_NE(now[w].rfind("-> ", 0), 0u) << w;
      expected[w] = now[w];
    }
    EXPECT_EQ(now, expected);
  }
  EXPECT_EQ(titles(), (std::vector<std::string>{"New", "New", "P2", "P2", "P3"}));
  EXPECT_FALSE(gui_record_snapshot().logged("Can't save defs file\n"));
}

TEST_F(ScratchFiles, APuzzleFileThatIsALinkStaysALinkAndItsTargetTakesTheRecords) {
  fs::create_directories(files_ / "real");
  make_file(files_ / "real" / "test.sud", 3);
  fs::create_symlink("real/test.sud", files_ / "link.sud");
  use_file(files_ / "link.sud");
  const auto still_linked = [this] {
    return fs::is_symlink(files_ / "link.sud") && fs::read_symlink(files_ / "link.sud") == "real/test.sud" &&
           read_file(files_ / "link.sud") == read_file(files_ / "real" / "test.sud");
  };
  ASSERT_EQ(insert_puzzle(1, "Inserted", shown_now(1)), 2);
  EXPECT_TRUE(still_linked());
  ASSERT_EQ(delete_puzzle(0, shown_now(0)), 1);
  EXPECT_TRUE(still_linked());
  const uint16_t rows[] = {2};
  ASSERT_EQ(copy_records(rows, 1, shown_now(rows, 1).data()), 1);
  ASSERT_NE(cut_records(rows, 1, 0, shown_now(rows, 1).data()), -2);
  EXPECT_TRUE(still_linked());
  ASSERT_EQ(paste_records(0, shown_now(0)), 1);
  EXPECT_TRUE(still_linked());
  // A later save in place reaches the same file.
  ASSERT_EQ(save_puzzle(0, "Saved", shown_now(0)), 1);
  EXPECT_TRUE(still_linked());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Saved", "Inserted", "P1"}));
  use_file(files_ / "real" / "test.sud");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Saved", "Inserted", "P1"}));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(files_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.sud", "real"}));
}

}  // namespace
