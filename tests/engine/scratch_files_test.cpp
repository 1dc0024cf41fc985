// Every file the engine rewrites as a whole (a puzzle file at an insert,
// delete, cut or paste of records, the puzzle clipboard, the backup, the
// default puzzle file made from the template, the preference and logic
// settings files): the user's entries at the names its scratch files once
// took, or take first now, stay as they were, a link among them is never
// written through; and a puzzle file that is a link stays a link, its
// target taking the records. What stands at the fixed names of the program's
// own files in the home folder and is no plain file (a link, a pipe, a
// folder) is kept, never written through or removed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/killed_run.h"
#include "tests/support/list_rows.h"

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
      {"insert", [] { return insert_puzzle(1, "New", list_now()) == 2; }, {"files/test.sud"}},
      {"delete", [] { return delete_puzzle(0, list_now()) == 1; }, {"files/test.sud"}},
      {"copy records",
       [] {
         const uint16_t rows[] = {0, 2};
         return copy_records(rows, 2, list_now()) == 1;
       },
       {CLIPBOARD_FILE_NAME}},
      {"cut records",
       [] {
         const uint16_t rows[] = {1};
         return cut_records(rows, 1, 0, list_now()) != -2;
       },
       {"files/test.sud"}},
      {"paste records", [] { return paste_records(1, list_now()) == 2; }, {"files/test.sud"}},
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
  EXPECT_FALSE(gui_record_snapshot().logged("Can't write")) << gui_record_snapshot().all_logs();
}

// Every whole-file rewrite ended before each of its calls in turn (each
// entry it makes, moves or removes, each write, each line of its record),
// then two starts: the file it writes holds its old bytes or its new ones,
// nothing else (a new file written whole goes in as the command meant);
// whatever else stands in the home folder is the user's as it was, or named
// by the second start as well as the first (kept until the user deals with
// it); an empty scratch file made before its note was out goes.
TEST_F(ScratchFiles, EveryRewriteEndedAtAnyCallLeavesItsFileOldOrNewAndNothingUnnamed) {
  const fs::path records = home_ / "_operations";
  const auto prepare = [this, &records] {
    for (const auto& e : fs::directory_iterator(home_)) fs::remove_all(e.path());
    fs::create_directories(files_);
    make_file(files_ / "test.sud", 4);
    fs::copy_file(files_ / "test.sud", files_ / TEMPLATE_PFILE_NAME);
    const uint16_t rows[] = {0, 2};
    ASSERT_EQ(copy_records(rows, 2, list_now()), 1);
    ASSERT_EQ(save_defs(), "");
    backup_puzzle();
    fs::remove_all(records);
  };
  struct Step {
    const char* what;
    std::function<bool()> run;
    std::vector<std::string> made;  // the files it writes (relative to home)
  } steps[] = {
      {"insert", [] { return insert_puzzle(1, "New", list_now()) == 2; }, {"files/test.sud"}},
      {"delete", [] { return delete_puzzle(0, list_now()) == 1; }, {"files/test.sud"}},
      {"copy records",
       [] {
         const uint16_t rows[] = {1, 3};
         return copy_records(rows, 2, list_now()) == 1;
       },
       {CLIPBOARD_FILE_NAME}},
      {"paste records", [] { return paste_records(1, list_now()) == 2; }, {"files/test.sud"}},
      {"backup",
       [] {
         g_cube[7] ^= CUBE_OPEN;  // a grid the earlier backup does not hold
         return backup_puzzle().empty();
       },
       {BACKUP_FILE_NAME}},
      {"default file from the template", [this] { return make_default_pfile(files_.c_str()) == 1; },
       {std::string("files/") + DEFAULT_PFILE_NAME}},
      {"preferences",
       [] {
         g_board_colour = 0x0a0b0c;
         return save_defs().empty();
       },
       {"vorel.dfs", "vlogic.set"}},
  };
  const auto now_entries = [this] {
    auto out = entries();
    for (auto it = out.begin(); it != out.end();)
      it = it->first.rfind("_operations", 0) == 0 ? out.erase(it) : std::next(it);
    return out;
  };
  prepare();
  const auto before = now_entries();
  // The home as prepared, the same at every run.
  const auto restore = [&] {
    for (const auto& e : fs::directory_iterator(home_)) fs::remove_all(e.path());
    for (const auto& [rel, bytes] : before) {
      if (bytes == "<dir>")
        fs::create_directories(home_ / rel);
      else
        write_file(home_ / rel, bytes);
    }
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    restore();
    const auto run = [&] {
      platform::set_operation_records(records.string());
      if (!step.run()) ::_exit(1);
    };
    ASSERT_EQ(run_ended_before_call(-1, run, platform::kEveryCall), RunEnd::finished);
    const auto done = now_entries();
    int ends = 0;
    for (long n = 0; n < 200; n++) {
      restore();
      const RunEnd end = run_ended_before_call(n, run, platform::kEveryCall);
      ASSERT_NE(end, RunEnd::lost) << n;
      SCOPED_TRACE("ended before call " + std::to_string(n));
      std::string first, second;
      for (const std::string& line : platform::interrupted_operations(records.string())) first += line;
      for (const std::string& line : platform::interrupted_operations(records.string())) second += line;
      const auto now = now_entries();
      for (const std::string& w : step.made) {
        const auto at = now.find(w), was = before.find(w), will = done.find(w);
        const bool as_before = at == now.end() ? was == before.end() : was != before.end() && was->second == at->second;
        const bool as_done = at != now.end() && will != done.end() && will->second == at->second;
        EXPECT_TRUE(as_before || as_done) << w << "; the start said: " << first;
      }
      for (const auto& [rel, bytes] : now) {
        const auto was = before.find(rel), will = done.find(rel);
        if ((was != before.end() && was->second == bytes) || (will != done.end() && will->second == bytes)) continue;
        EXPECT_NE(second.find((home_ / rel).string() + " ("), std::string::npos)
            << rel << " stands, unnamed at the second start; the first said: " << first;
      }
      // What the second start names, the first named too; nothing more.
      EXPECT_TRUE(second.empty() || second == first) << first << second;
      if (second.empty()) {
        EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records)) << first;
      }
      if (end == RunEnd::finished) {
        EXPECT_EQ(first, "");
        break;
      }
      ends++;
    }
    EXPECT_GE(ends, 4);
  }
}

// Exit's preferences and Save Before Selected, each ended before each of
// its calls in turn (each write, each line of its record), and two starts
// after each. A scratch file that holds what its file holds, byte for byte
// (the same preferences saved again), or none of what the command saved (an
// insert's header and the records before the new one) goes, and the start
// says so; one that may hold what was found nowhere else stays, named at
// every start by what it holds: new preferences as preferences (no puzzle
// file to open in the Puzzle File Explorer), a new puzzle with the way to
// open it there.
TEST_F(ScratchFiles, AnEndedSaveKeepsOnlyAScratchFileThatHoldsWhatTheCommandSaved) {
  const fs::path records = home_ / "_operations";
  struct Step {
    const char* what;
    std::function<void()> prepare;
    std::function<bool()> run;
    std::vector<std::string> scratch;  // the starts of its scratch files' names
    long new_from;        // where what the command saved begins in it
    const char* use;      // the way the notice says to use a kept one
  } steps[] = {
      {"the same preferences saved again", [] { ASSERT_EQ(save_defs(), ""); }, [] { return save_defs().empty(); },
       {"vorel.dfs.", "vlogic.set."}, 0, ""},
      {"new preferences",
       [] {
         ASSERT_EQ(save_defs(), "");
         g_board_colour = 0x0a0b0c;
       },
       [] { return save_defs().empty(); }, {"vorel.dfs.", "vlogic.set."}, 0,
       "; they are preferences, not a puzzle file: to use them, rename it to "},
      {"a puzzle saved before the first row", [this] { make_file(files_ / "test.sud", 3); },
       [] { return insert_puzzle(0, "New", list_now()) == 1; }, {"___temp."}, PFILE_HEADER_SIZE,
       "; to open it in the Puzzle File Explorer, rename it to a name ending in .sud)"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    int removed = 0, kept = 0;
    for (long n = 0; n < 200; n++) {
      for (const auto& e : fs::directory_iterator(home_)) fs::remove_all(e.path());
      fs::create_directories(files_);
      reset_engine_state();
      std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
      step.prepare();
      const RunEnd end = run_ended_before_call(n, [&] {
        platform::set_operation_records(records.string());
        if (!step.run()) ::_exit(1);
      }, platform::kEveryCall);
      ASSERT_NE(end, RunEnd::lost) << n;
      if (end == RunEnd::finished) break;
      SCOPED_TRACE("ended before call " + std::to_string(n));
      const auto scratch_files = [&] {
        std::vector<fs::path> out;
        for (const fs::path& dir : {home_, files_})
          for (const auto& e : fs::directory_iterator(dir))
            for (const std::string& start : step.scratch)
              if (e.path().filename().string().rfind(start, 0) == 0) out.push_back(e.path());
        return out;
      };
      const std::vector<fs::path> before = scratch_files();
      std::vector<std::string> bytes;
      for (const fs::path& f : before) bytes.push_back(read_file(f));
      std::string first, second;
      for (const std::string& line : platform::interrupted_operations(records.string())) first += line;
      for (const std::string& line : platform::interrupted_operations(records.string())) second += line;
      const std::vector<fs::path> after = scratch_files();
      for (size_t i = 0; i < before.size(); i++) {
        const fs::path& f = before[i];
        const bool stays = std::find(after.begin(), after.end(), f) != after.end();
        if (stays) {
          kept++;
          // Kept: it holds some of what the command saved, and says how to
          // use it; named again at the next start.
          EXPECT_GT(static_cast<long>(bytes[i].size()), step.new_from) << first;
          EXPECT_NE(first.find(f.string() + " ("), std::string::npos) << first;
          EXPECT_NE(first.find(step.use), std::string::npos) << first;
          if (step.new_from == 0) {
            EXPECT_EQ(first.find("Puzzle File Explorer"), std::string::npos) << first;
          }
          EXPECT_EQ(second, first);
        } else if (first.find(f.string() + " (") != std::string::npos) {
          removed++;
        }
      }
      // What the first start named it dealt with: the second says nothing
      // more, but of what stays.
      if (after.empty()) {
        EXPECT_EQ(second, "") << first;
      }
    }
    EXPECT_GE(removed, 1);
    EXPECT_EQ(kept >= 1, step.use[0] != 0);
  }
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
  ASSERT_EQ(insert_puzzle(1, "Inserted", list_now()), 2);
  EXPECT_TRUE(still_linked());
  ASSERT_EQ(delete_puzzle(0, list_now()), 1);
  EXPECT_TRUE(still_linked());
  const uint16_t rows[] = {2};
  ASSERT_EQ(copy_records(rows, 1, list_now()), 1);
  ASSERT_NE(cut_records(rows, 1, 0, list_now()), -2);
  EXPECT_TRUE(still_linked());
  ASSERT_EQ(paste_records(0, list_now()), 1);
  EXPECT_TRUE(still_linked());
  // A later save in place reaches the same file.
  ASSERT_EQ(save_puzzle(0, "Saved", list_now()), 1);
  EXPECT_TRUE(still_linked());
  EXPECT_EQ(titles(), (std::vector<std::string>{"Saved", "Inserted", "P1"}));
  use_file(files_ / "real" / "test.sud");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Saved", "Inserted", "P1"}));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(files_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.sud", "real"}));
}

// Each writer of a file of the program's own at a fixed name in the home
// folder meets there what the program never puts there: a link to a puzzle
// file of the user's, a link that leads nowhere, a pipe, a folder. The
// user's file keeps every byte; a link or a pipe is moved aside beside it
// ("STEM-kept-XXXXXX.EXT") and kept as it was, and the log names both; a
// folder stays, the write refused with a line that says why.
TEST_F(ScratchFiles, WhatTheProgramNeverPutsAtItsOwnFixedNamesIsKeptNotWrittenThrough) {
  struct Writer {
    const char* name;  // the fixed name in the home folder
    const char* what;
    std::function<void()> run;
    bool leaves_a_file;  // a plain file of the program's at the name afterwards
  };
  const Writer writers[] = {
      {CLIPBOARD_FILE_NAME, "a Copy",
       [] {
         const uint16_t rows[] = {1};
         copy_records(rows, 1, list_now());
       },
       true},
      {CLIPBOARD_FILE_NAME, "the clipboard's clearing", [] { clear_record_clipboard(); }, false},
      {BACKUP_FILE_NAME, "the backup", [] { backup_puzzle(); }, true},
      {"vorel.dfs", "the preferences", [] { save_defs(); }, true},
      {"vlogic.set", "the logic settings", [] { save_defs(); }, true},
      {"vdump.txt", "the dump file", [] { write_dumpfile("dumped", 1); }, true},
  };
  enum Kind { kLinkToPuzzles, kDanglingLink, kPipe, kFolder };
  const char* const kind_names[] = {"a link to the user's puzzle file", "a link that leads nowhere", "a pipe",
                                    "a folder"};
  for (const Writer& w : writers) {
    for (const Kind kind : {kLinkToPuzzles, kDanglingLink, kPipe, kFolder}) {
      SCOPED_TRACE(std::string(w.what) + " over " + kind_names[kind] + " at " + w.name);
      reset_engine_state();
      std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.c_str());
      for (const auto& e : fs::directory_iterator(home_))
        if (e.path().filename() != "files") fs::remove_all(e.path());
      fs::remove_all(files_);
      fs::create_directories(files_);
      make_file(files_ / "mine.sud", 3);
      make_file(files_ / "test.sud", 3);
      const std::string mine = read_file(files_ / "mine.sud");
      const fs::path at = home_ / w.name;
      switch (kind) {
        case kLinkToPuzzles:
          fs::create_symlink(files_ / "mine.sud", at);
          break;
        case kDanglingLink:
          fs::create_symlink(files_ / "none.sud", at);
          break;
        case kPipe:
          ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
          break;
        case kFolder:
          write_file(at / "inside", "a folder of the user's");
          break;
      }
      gui_record().clear();
      w.run();
      const auto logs = gui_record_snapshot();
      EXPECT_EQ(read_file(files_ / "mine.sud"), mine);
      EXPECT_FALSE(fs::exists(files_ / "none.sud"));
      std::vector<fs::path> kept;
      for (const auto& e : fs::directory_iterator(home_))
        if (e.path().filename().string().find("-kept-") != std::string::npos) kept.push_back(e.path());
      if (kind == kFolder) {
        EXPECT_TRUE(kept.empty());
        EXPECT_EQ(read_file(at / "inside"), "a folder of the user's");
        EXPECT_TRUE(logs.logged("Not the program's own file: " + at.string() + " is a folder, left as it is\n"))
            << logs.all_logs();
        continue;
      }
      EXPECT_EQ(kept.size(), 1u);
      if (kept.size() != 1) continue;
      const std::string stem = at.stem().string(), ext = at.extension().string();
      const std::string kept_name = kept[0].filename().string();
      EXPECT_EQ(kept_name.rfind(stem + "-kept-", 0), 0u) << kept_name;
      EXPECT_EQ(kept_name.size(), stem.size() + 6 + 6 + ext.size()) << kept_name;
      if (kind == kPipe) {
        EXPECT_EQ(fs::symlink_status(kept[0]).type(), fs::file_type::fifo);
      } else {
        ASSERT_TRUE(fs::is_symlink(kept[0]));
        EXPECT_EQ(fs::read_symlink(kept[0]), files_ / (kind == kLinkToPuzzles ? "mine.sud" : "none.sud"));
      }
      EXPECT_TRUE(logs.logged("Not the program's own file: " + at.string() + " (" +
                              (kind == kPipe ? "a pipe" : "a link") + ") kept as " + kept[0].string() + "\n"))
          << logs.all_logs();
      if (w.leaves_a_file)
        EXPECT_EQ(fs::symlink_status(at).type(), fs::file_type::regular);
      else
        EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
      // Nothing an earlier run left: no puzzles are said to be kept.
      EXPECT_FALSE(logs.logged("Puzzles of an earlier run")) << logs.all_logs();
    }
  }
}

// The preference files are the user's to keep elsewhere: a link to a file
// of their own size is followed (it stays a link, the file it names takes
// the record); a link to a file of another size is no preference file and
// is kept aside. The clipboard and the backup follow no link of any size;
// the clipboard's readers do not either.
TEST_F(ScratchFiles, OnlyAPreferenceFileKeptElsewhereIsReachedThroughALink) {
  make_file(files_ / "test.sud", 3);
  write_file(files_ / "my.dfs", std::string(DEFS_SIZE, '\x01'));
  write_file(files_ / "my.set", std::string(LOGIC_SET_FILE_SIZE, '\x01'));
  // A clipboard of the user's own, of one record (P2), kept elsewhere.
  const uint16_t two[] = {2};
  ASSERT_EQ(copy_records(two, 1, list_now()), 1);
  fs::rename(home_ / CLIPBOARD_FILE_NAME, files_ / "clip.sud");
  const std::string clip_sized = read_file(files_ / "clip.sud");
  write_file(files_ / "bak", std::string(BACKUP_SIZE, '\x03'));
  fs::create_symlink(files_ / "my.dfs", home_ / "vorel.dfs");
  fs::create_symlink(files_ / "my.set", home_ / "vlogic.set");
  fs::create_symlink(files_ / "clip.sud", home_ / CLIPBOARD_FILE_NAME);
  fs::create_symlink(files_ / "bak", home_ / BACKUP_FILE_NAME);
  save_defs();
  EXPECT_TRUE(fs::is_symlink(home_ / "vorel.dfs"));
  EXPECT_TRUE(fs::is_symlink(home_ / "vlogic.set"));
  const std::string dfs = read_file(files_ / "my.dfs");
  ASSERT_EQ(dfs.size(), static_cast<size_t>(DEFS_SIZE));
  EXPECT_EQ(dfs.substr(208, 4), std::string("\xe6\x53\x3a\xc4"));  // the stamp of a save
  EXPECT_EQ(read_file(files_ / "my.set").size(), static_cast<size_t>(LOGIC_SET_FILE_SIZE));
  EXPECT_NE(read_file(files_ / "my.set"), std::string(LOGIC_SET_FILE_SIZE, '\x01'));

  // A paste reads no clipboard through a link: the user's file is not
  // pasted.
  const std::string test = read_file(files_ / "test.sud");
  gui_record().clear();
  EXPECT_EQ(paste_records(0), 0);
  EXPECT_TRUE(gui_record_snapshot().logged("Can't open copy file5\n")) << gui_record_snapshot().all_logs();
  EXPECT_EQ(read_file(files_ / "test.sud"), test);

  const uint16_t rows[] = {0};
  ASSERT_EQ(copy_records(rows, 1, list_now()), 1);
  backup_puzzle();
  EXPECT_EQ(haveorgiload, 1);
  EXPECT_EQ(read_file(files_ / "clip.sud"), clip_sized);
  EXPECT_EQ(read_file(files_ / "bak"), std::string(BACKUP_SIZE, '\x03'));
  EXPECT_EQ(fs::symlink_status(home_ / CLIPBOARD_FILE_NAME).type(), fs::file_type::regular);
  EXPECT_EQ(fs::symlink_status(home_ / BACKUP_FILE_NAME).type(), fs::file_type::regular);

  // A link to a file of another size at a preference file's name.
  fs::remove(home_ / "vorel.dfs");
  fs::create_symlink(files_ / "test.sud", home_ / "vorel.dfs");
  save_defs();
  EXPECT_EQ(read_file(files_ / "test.sud"), test);
  EXPECT_EQ(fs::symlink_status(home_ / "vorel.dfs").type(), fs::file_type::regular);
  EXPECT_FALSE(gui_record_snapshot().logged("Can't write")) << gui_record_snapshot().all_logs();
}

// Every writer opens the file it writes through the file layer, where a
// test makes opens fail: with every such open refused, nothing of the
// user's changes, nothing is made, and the log names the file and the
// system's reason. A load that may not open its file for writing loads it
// and writes nothing back.
TEST_F(ScratchFiles, EveryWriterOpensItsFileThroughTheFileLayer) {
  make_file(files_ / "test.sud", 3);
  write_dumpfile("an earlier text", 1);
  close_dump_files();
  save_defs();
  const uint16_t first = 0;
  ASSERT_EQ(copy_records(&first, 1, list_now()), 1);
  const auto mine = entries();
  const std::string test = (files_ / "test.sud").string();
  const auto cannot = [](const fs::path& p) { return "Can't write " + p.string() + ": Permission denied\n"; };
  struct Writer {
    const char* what;
    std::function<void()> run;
    std::string line;  // the line it logs (the last, where it tries more than one place)
  } writers[] = {
      {"New File", [this] { EXPECT_EQ(new_pfile(files_.c_str(), "new.sud"), 0); },
       "Can't open new puzzle file " + (files_ / "new.sud").string() + ": Permission denied\n"},
      {"a save over a record", [] { EXPECT_EQ(save_puzzle(1, "x", list_now()), 0); }, cannot(test)},
      {"a title", [&test] {
         char title[] = "x";
         set_puzzle_title(title, test.c_str(), 1, list_now(test.c_str()));
       },
       cannot(test)},
      {"an insert", [] { EXPECT_EQ(insert_puzzle(1, "x", list_now()), 0); }, cannot(test)},
      {"a copy of records", [] {
         const uint16_t rows[] = {1};
         EXPECT_EQ(copy_records(rows, 1, list_now()), 0);
       },
       cannot(home_ / CLIPBOARD_FILE_NAME)},
      {"the backup", [] { backup_puzzle(); }, cannot(home_ / BACKUP_FILE_NAME)},
      {"the preferences", [] { EXPECT_NE(save_defs(), ""); }, cannot(home_ / "vorel.dfs")},
      {"cut puzzles that cannot go back, in a file of their own", [this, &cannot] {
         CutRecords cut;
         cut.path = (files_ / "gone.sud").string();
         cut.positions = {0};
         cut.records.assign(static_cast<size_t>(g_record_size), 7);
         const PutBack r = put_back_records(cut);
         EXPECT_FALSE(r.own_file);
         EXPECT_TRUE(gui_record_snapshot().logged(cannot(files_ / "gone-cut.sud")));
         take_cut_records();
       },
       ""},
      {"a load", [] {
         char title[PFILE_TITLE_SIZE];
         EXPECT_EQ(load_puzzle(2, title, LOAD_PFILE, list_now()), 1);
         EXPECT_STREQ(title, "P2");
       },
       ""},
      // Last: the earlier run's dump file goes at a run's first text, as always.
      {"the dump file", [] { write_dumpfile("a text", 1); }, cannot(home_ / "vdump.txt")},
  };
  const auto changed = [&mine](const std::map<std::string, std::string>& now) {
    std::string names;
    for (const auto& [name, bytes] : now)
      if (!mine.count(name) || mine.at(name) != bytes) names += " " + name;
    for (const auto& [name, bytes] : mine)
      if (!now.count(name) && name != "vdump.txt") names += " -" + name;
    return names;
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.what);
    gui_record().clear();
    platform::inject_failure(platform::FileCall::open, EACCES);
    w.run();
    platform::clear_injected_failures();
    close_dump_files();
    const GuiRecorder rec = gui_record_snapshot();
    if (!w.line.empty()) {
      EXPECT_EQ(rec.logs.empty() ? "" : rec.logs.back().text, w.line) << rec.all_logs();
    } else {
      EXPECT_FALSE(rec.logged("Can't write " + test)) << rec.all_logs();
    }
    EXPECT_EQ(changed(entries()), "");
  }
  EXPECT_FALSE(fs::exists(home_ / "vdump.txt"));
}

// A pipe at the name of a file read at start or at a restore (the preference
// records, the backup, the default puzzle file) is read as no file, at once:
// its open never waits for a writer. Each read runs in a child process
// stopped by an alarm, so a wait fails the test instead of the suite.
TEST_F(ScratchFiles, APipeAtTheNameOfAFileReadAtStartIsNoFile) {
  static Defs record;
  record.shade_level = 177;
  const fs::path kept_elsewhere = files_ / "my.dfs";
  ASSERT_TRUE(write_defs_file(kept_elsewhere.c_str(), record));
  struct Case {
    const char* what;
    std::vector<std::string> pipes;  // names under the home folder
    std::function<int()> read;       // 0 when it read as the case says
  };
  const Case cases[] = {
      {"the record a pipe, no backup record", {"vorel.dfs"}, [] { return load_defs() == 0 ? 0 : 1; }},
      {"the record a pipe, the backup record read",
       {"vorel.dfs"},
       [&] {
         fs::copy_file(kept_elsewhere, home_ / "vorelbak.dfs");
         return load_defs() == 1 && g_shade_level == 177 ? 0 : 1;
       }},
      {"the backup record a pipe", {"vorelbak.dfs"}, [] { return load_defs() == 0 ? 0 : 1; }},
      {"the record a link to a file kept elsewhere",
       {},
       [&] {
         fs::create_symlink(kept_elsewhere, home_ / "vorel.dfs");
         return load_defs() == 1 && g_shade_level == 177 ? 0 : 1;
       }},
      {"the backup a pipe",
       {BACKUP_FILE_NAME},
       [] {
         char title[PFILE_TITLE_MAX + 8] = {};
         return load_puzzle(0, title, LOAD_BACKUP) == 0 && gui_record_snapshot().logged("Can't open restore file\n")
                    ? 0
                    : 1;
       }},
      {"the default puzzle file a pipe",
       {"puzzle/voreln.sud"},
       [&] {
         use_file(home_ / "puzzle" / "voreln.sud");
         return read_pfile_index() == 0 && gui_record_snapshot().logged("No puzzle file\n") ? 0 : 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(home_))
      if (e.path().filename() != "files") fs::remove_all(e.path());
    fs::create_directories(home_ / "puzzle");
    for (const std::string& name : c.pipes) ASSERT_EQ(::mkfifo((home_ / name).c_str(), 0600), 0);
    gui_record().clear();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(10);
      ::_exit(c.read());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the read waited (signal " << WTERMSIG(status) << ")";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
