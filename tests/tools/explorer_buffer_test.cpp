#include "gui/tools/core/explorer_buffer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/tools/core/explorer_core.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "tests/support/going_run.h"
#include "tests/support/killed_run.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/trash_sandbox.h"

namespace {

namespace fs = std::filesystem;

// A home with a puzzle folder, the buffer folder and a trash of its own.
class ExplorerBufferTest : public TrashSandboxTest {
 protected:
  void SetUp() override {
    TrashSandboxTest::SetUp();
    platform::set_sole_run(true);
    buffer_ = root_ + "/_temp";
    fs::create_directories(buffer_);
    write(p("puzzle/a.sud"), "puzzles of a");
    write(p("puzzle/sub/b.sud"), "puzzles of b");
  }
  void TearDown() override {
    platform::set_sole_run(true);
    TrashSandboxTest::TearDown();
  }
  size_t count(const std::string& dir) const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().empty() ? 0 : 1;
    return n;
  }
  std::string trash_files() const { return root_ + "/data/Trash/files"; }
  static std::string last_of(const std::string& path) { return fs::path(path).filename().string(); }

  std::string buffer_;
};

using ExplorerBufferNames = ExplorerBufferTest;

TEST_F(ExplorerBufferNames, TypedNamesStayInTheirFolder) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"b", true},      {"my file 2", true}, {"a.b", true},   {"", false},
               {".", false},     {"..", false},       {".x", false},   {"../x", false},
               {"a/b", false},   {"/abs", false},     {"a\tb", false}, {"a\nb", false},
               {"a\x7f", false}, {"\xe4pfel", true}};
  for (const Case& c : cases) EXPECT_EQ(explorer_name_ok(c.name), c.ok) << '"' << c.name << '"';
}

// A new name around the rename limit (200 bytes with ".sud"), cut so that
// a file keeps its ending and no character is split; the renamed entry on
// disk is the one the tree's walk lists (a file name holding ".sud").
TEST_F(ExplorerBufferNames, ANewNameIsCutBetweenCharactersAndKeepsItsEnding) {
  // "Ärger über Spaß " over and over, 190 characters; from its second
  // character on, the cut falls inside the 'ü' at bytes 195-196.
  std::string text;
  while (text.size() < 260) text += "\xc3\x84rger \xc3\xbc" "ber Spa\xc3\x9f ";
  const std::string a(199, 'a');
  struct Case {
    std::string typed;
    bool file;
    size_t kept;  // bytes of typed kept
  } cases[] = {
      {std::string(196, 'b'), true, 196},                // fits exactly
      {std::string(197, 'c'), true, 196},                // one byte over
      {a, true, 196},                                    // 199 letters
      {std::string(194, 'd') + "\xc3\xa9", true, 196},   // ends with 'é', fits exactly
      {std::string(195, 'e') + "\xc3\xa9", true, 195},   // 'é' across the cut
      {a + "\xc3\xa9", true, 196},                       // 199 letters and 'é'
      {std::string(195, 'f') + "\xe2\x82\xac", true, 195},      // a three-byte '€' across the cut
      {std::string(193, 'g') + "\xf0\x9f\x98\x80", true, 193},  // a four-byte character across the cut
      {std::string(192, 'h') + "\xf0\x9f\x98\x80", true, 196},  // ... that fits
      {text.substr(0, 225), true, 196},                  // cut after a blank
      {text.substr(2, 225), true, 195},                  // cut inside the 'ü'
      {std::string(195, 'i') + "\xe9\xe9\xe9", true, 196},  // Latin-1 bytes: cut by bytes
      {std::string(199, 'j') + "\xc3\xa9", false, 199},  // a folder: 'é' across the cut
      {std::string(198, 'k') + "\xc3\xa9", false, 200},  // a folder name that fits
      {"short", true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string ending = c.file ? ".sud" : "";
    const std::string name = explorer_fit_name(c.typed, ending, EXPLORER_RENAME_MAX);
    EXPECT_EQ(name, c.typed.substr(0, c.kept) + ending);
    EXPECT_LE(name.size(), EXPLORER_RENAME_MAX);
    // The rename on disk, and the folder's walk.
    const std::string dir = p("rename");
    fs::remove_all(dir);
    const std::string old_name = c.file ? "t2.sud" : "t2";
    if (c.file)
      write(dir + "/" + old_name, "puzzles");
    else
      fs::create_directories(dir + "/" + old_name);
    ASSERT_TRUE(platform::rename_entry(dir + "/" + old_name, dir + "/" + name).ok());
    std::vector<std::string> files, dirs;
    const auto into = [&dir](std::vector<std::string>& list) {
      return [&dir, &list](const std::string& path) {
        list.push_back(path.substr(dir.size() + 1));
        return WALK_CONTINUE;
      };
    };
    ASSERT_TRUE(sorted_walk(dir, into(dirs), into(files)));
    EXPECT_EQ(c.file ? files : dirs, std::vector<std::string>{name});
    EXPECT_TRUE(c.file ? dirs.empty() : files.empty());
  }
}

using ExplorerBufferCut = ExplorerBufferTest;

TEST_F(ExplorerBufferCut, AnUnpastedCutGoesBackToItsPlace) {
  BufferedEntry e;
  ASSERT_TRUE(buffer_take(p("puzzle/sub"), buffer_, true, e).ok());
  EXPECT_FALSE(fs::exists(p("puzzle/sub")));
  EXPECT_EQ(read(e.temp + "/b.sud"), "puzzles of b");
  EXPECT_EQ(e.origin, p("puzzle/sub"));
  // A second cut of an entry of the same kind waits beside the first.
  BufferedEntry f;
  write(p("other/sub/c.sud"), "c");
  ASSERT_TRUE(buffer_take(p("other/sub"), buffer_, true, f).ok());
  EXPECT_NE(f.temp, e.temp);
  EXPECT_EQ(read(e.temp + "/b.sud"), "puzzles of b");

  std::vector<ReturnedEntry> returned;
  ASSERT_TRUE(buffer_release(e, &returned).ok());
  EXPECT_EQ(read(p("puzzle/sub/b.sud")), "puzzles of b");
  ASSERT_TRUE(buffer_empty(buffer_, f, &returned).ok());
  EXPECT_EQ(read(p("other/sub/c.sud")), "c");
  ASSERT_EQ(returned.size(), 2u);
  EXPECT_EQ(returned_log_line(returned[0]), "Cut entry put back in its place: " + p("puzzle/sub") + "\n");
  EXPECT_EQ(returned_log_line(returned[1]), "Cut entry put back in its place: " + p("other/sub") + "\n");
  EXPECT_TRUE(fs::is_directory(buffer_));
  EXPECT_EQ(count(buffer_), 0u);
  EXPECT_FALSE(fs::exists(trash_files()));
}

TEST_F(ExplorerBufferCut, ACutWhosePlaceIsTakenOrGoneGoesToTheTrash) {
  BufferedEntry e, f;
  ASSERT_TRUE(buffer_take(p("puzzle/a.sud"), buffer_, true, e).ok());
  ASSERT_TRUE(buffer_take(p("puzzle/sub/b.sud"), buffer_, true, f).ok());
  write(p("puzzle/a.sud"), "a new file");
  fs::remove_all(p("puzzle/sub"));
  std::vector<ReturnedEntry> returned;
  ASSERT_TRUE(buffer_release(e, &returned).ok());
  ASSERT_TRUE(buffer_release(f, &returned).ok());
  ASSERT_EQ(returned.size(), 2u);
  EXPECT_EQ(returned_log_line(returned[0]),
            "Cut entry could not go back to " + p("puzzle/a.sud") + " (File exists): moved to the trash\n");
  EXPECT_EQ(returned_log_line(returned[1]),
            "Cut entry could not go back to " + p("puzzle/sub/b.sud") + " (No such file or directory): moved to the trash\n");
  EXPECT_EQ(read(p("puzzle/a.sud")), "a new file");
  EXPECT_EQ(read(trash_files() + "/a.sud"), "puzzles of a");
  EXPECT_EQ(read(trash_files() + "/b.sud"), "puzzles of b");
  // Each trash info file names where the user had the entry, where a
  // restore puts it back, not the buffer.
  for (const char* name : {"a.sud", "sub/b.sud"}) {
    const std::string info = read(root_ + "/data/Trash/info/" + last_of(name) + ".trashinfo");
    EXPECT_NE(info.find("\nPath=" + p(std::string("puzzle/") + name) + "\n"), std::string::npos) << info;
  }
  EXPECT_EQ(count(buffer_), 0u);
}

TEST_F(ExplorerBufferCut, ACutThatCanGoNowhereKeepsWaiting) {
  BufferedEntry e;
  ASSERT_TRUE(buffer_take(p("puzzle/a.sud"), buffer_, true, e).ok());
  write(p("puzzle/a.sud"), "a new file");
  write(p("stray"), "x");
  platform::inject_failure(platform::FileCall::open, EACCES);  // no trash info file can be made
  std::vector<ReturnedEntry> returned;
  EXPECT_FALSE(buffer_empty(buffer_, e, &returned).ok());
  platform::clear_injected_failures();
  EXPECT_TRUE(returned.empty());
  EXPECT_EQ(read(e.temp), "puzzles of a");
  EXPECT_EQ(read(p("puzzle/a.sud")), "a new file");
}

// A cut entry that cannot be looked at (its numbered folder without the
// right to search it) may still be there: it keeps waiting with its folder,
// never taken for gone and removed; once it can be reached it goes back.
TEST_F(ExplorerBufferCut, ACutThatCannotBeLookedAtKeepsWaiting) {
  std::string why;
  const int code = run_as_ordinary_user(
      sandbox_paths({}),
      [&] {
        BufferedEntry e;
        if (!buffer_take(p("puzzle/sub"), buffer_, true, e).ok()) return 1;
        const std::string slot = fs::path(e.temp).parent_path().string();
        if (::chmod(slot.c_str(), 0) != 0) return 2;
        std::vector<ReturnedEntry> returned;
        const platform::FileOpResult r = buffer_release(e, &returned);
        const platform::FileOpResult emptied = buffer_empty(buffer_, e, &returned);
        ::chmod(slot.c_str(), 0755);
        if (r.error != EACCES || emptied.error != EACCES || !returned.empty()) return 3;
        if (read(e.temp + "/b.sud") != "puzzles of b") return 4;
        if (!buffer_release(e, &returned).ok() || returned.size() != 1) return 5;
        if (read(p("puzzle/sub/b.sud")) != "puzzles of b" || count(buffer_) != 0) return 6;
        return 0;
      },
      why);
  if (code < 0) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << why;
  EXPECT_EQ(read(p("puzzle/sub/b.sud")), "puzzles of b");
}

TEST_F(ExplorerBufferCut, WhatAnEarlierRunLeftGoesToTheTrashNotAway) {
  // A run that ended with a cut entry waiting, and a stray file.
  write(buffer_ + "/3/lost.sud", "cut and never pasted");
  write(buffer_ + "/stray", "x");
  BufferedEntry e;
  ASSERT_TRUE(buffer_take(p("puzzle/a.sud"), buffer_, false, e).ok());
  std::vector<ReturnedEntry> returned;
  ASSERT_TRUE(buffer_empty(buffer_, e, &returned).ok());
  std::vector<std::string> lines;
  for (const ReturnedEntry& r : returned) lines.push_back(returned_log_line(r));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"Left in the buffer by an earlier run: lost.sud, moved to the trash\n",
                                             "Left in the buffer by an earlier run: stray, moved to the trash\n"}));
  EXPECT_EQ(count(buffer_), 0u);
  EXPECT_EQ(read(trash_files() + "/lost.sud"), "cut and never pasted");
  EXPECT_EQ(read(trash_files() + "/stray"), "x");
  EXPECT_FALSE(fs::exists(trash_files() + "/a.sud"));  // the buffer's own copy
  EXPECT_EQ(read(p("puzzle/a.sud")), "puzzles of a");

  // One the trash cannot take stays where it lies, and its line says that
  // putting it in the trash failed, and why.
  write(buffer_ + "/stray", "y");
  returned.clear();
  platform::inject_failure(platform::FileCall::open, EACCES);
  EXPECT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
  platform::clear_injected_failures();
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned_log_line(returned[0]), "Left in the buffer by an earlier run: " + buffer_ +
                                                "/stray: putting it in the trash failed (" + platform::home_trash_dir() +
                                                ": Permission denied); it was kept where it was\n");
  EXPECT_EQ(read(buffer_ + "/stray"), "y");
}

// A cut entry that a run left waiting in the buffer when it ended (a crash,
// a kill): the next start names it with its place; the next closing puts it
// back there, or, where its place is taken, into the trash as the entry of
// that place (a restore puts it back there, not into the buffer). Where no
// lock is had, a cut entry of a run that is still going is left to it; a
// start that holds the lock knows no other run goes and puts it back. An
// empty entry that a move into the buffer ended with while the entry stayed
// at its place is said to be that.
TEST_F(ExplorerBufferCut, ACutEntryAnEndedRunLeftGoesBackToItsPlaceAtTheNextClosing) {
  const auto cut_in_child = [this](const std::string& entry) {
    return run_ended_before_call(-1, [&] {
      BufferedEntry e;
      if (!buffer_take(entry, buffer_, true, e).ok()) ::_exit(1);
    });
  };
  ASSERT_EQ(cut_in_child(p("puzzle/sub")), RunEnd::finished);
  ASSERT_EQ(cut_in_child(p("puzzle/a.sud")), RunEnd::finished);
  write(p("puzzle/a.sud"), "a new a");  // its place taken since
  // A run that goes on beside this one (no lock), with an entry cut.
  platform::set_sole_run(false);
  write(p("other/c.sud"), "puzzles of c");
  GoingRun going([&](const std::function<void()>& hold) {
    BufferedEntry e;
    if (buffer_take(p("other/c.sud"), buffer_, true, e).ok()) hold();
  });
  ASSERT_TRUE(going.holding());

  EXPECT_EQ(buffer_leftover_lines(buffer_),
            (std::vector<std::string>{
                "A cut entry that an earlier run left waiting in the explorer's buffer: " + buffer_ +
                    "/1/sub, cut from " + p("puzzle/sub") + "; the next closing of the explorer puts it back there\n",
                "A cut entry that an earlier run left waiting in the explorer's buffer: " + buffer_ +
                    "/2/a.sud, cut from " + p("puzzle/a.sud") +
                    "; its place is taken or its folder gone, so the next closing of the explorer moves it into the "
                    "trash as the entry of that place\n"}));
  std::vector<ReturnedEntry> returned;
  ASSERT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
  std::vector<std::string> lines;
  for (const ReturnedEntry& r : returned) lines.push_back(returned_log_line(r));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Cut entry left in the buffer by an earlier run could not go back to " + p("puzzle/a.sud") +
                           " (File exists): moved to the trash as the entry of " + p("puzzle/a.sud") + "\n",
                       "Cut entry left in the buffer by an earlier run put back in its place: " + p("puzzle/sub") +
                           "\n"}));
  EXPECT_EQ(read(p("puzzle/sub/b.sud")), "puzzles of b");
  EXPECT_EQ(read(p("puzzle/a.sud")), "a new a");
  EXPECT_EQ(read(trash_files() + "/a.sud"), "puzzles of a");
  EXPECT_NE(read(root_ + "/data/Trash/info/a.sud.trashinfo").find("\nPath=" + p("puzzle/a.sud") + "\n"),
            std::string::npos);
  // The going run's entry waits, in its folder, the only one left.
  EXPECT_EQ(count(buffer_), 1u);
  EXPECT_EQ(read(buffer_ + "/3/c.sud"), "puzzles of c");
  EXPECT_FALSE(fs::exists(p("other/c.sud")));

  // A run whose process still runs is left to it also where this run holds
  // the lock (it started without it); killed and not yet collected, it has
  // ended: its entry goes back too.
  platform::set_sole_run(true);
  EXPECT_TRUE(buffer_leftover_lines(buffer_).empty());
  ASSERT_TRUE(going.kill_uncollected());
  EXPECT_EQ(buffer_leftover_lines(buffer_),
            (std::vector<std::string>{"A cut entry that an earlier run left waiting in the explorer's buffer: " +
                                      buffer_ + "/3/c.sud, cut from " + p("other/c.sud") +
                                      "; the next closing of the explorer puts it back there\n"}));
  returned.clear();
  ASSERT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(read(p("other/c.sud")), "puzzles of c");
  EXPECT_EQ(count(buffer_), 0u);
  ASSERT_TRUE(going.end());

  // A move into the buffer ended where rename takes no flags and no hard
  // link is made: an empty entry took the name in the buffer, the entry
  // stayed at its place.
  const RunEnd end = run_ended_before_call(0, [&] {
    platform::inject_failure(platform::FileCall::renameat2, EINVAL);
    platform::inject_failure(platform::FileCall::link, EPERM);
    BufferedEntry e;
    buffer_take(p("puzzle/a.sud"), buffer_, true, e);
    ::_exit(1);
  });
  ASSERT_EQ(end, RunEnd::ended);
  ASSERT_EQ(read(buffer_ + "/1/a.sud"), "");
  returned.clear();
  ASSERT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned_log_line(returned[0]), "Left in the buffer by an earlier run: an empty entry named a.sud, moved "
                                            "to the trash (" + p("puzzle/a.sud") + " stands where it was)\n");
  EXPECT_EQ(read(p("puzzle/a.sud")), "a new a");
  EXPECT_EQ(count(buffer_), 0u);
}

// A cut entry that an ended run left waiting in the buffer goes back to its
// place in the home folder that holds the buffer: after the home folder is
// moved, at its place in the moved folder; in a copy of it (cp -a), at its
// place in the copy, never in the folder it was copied from. A note of the
// earlier form is read as it was written.
TEST_F(ExplorerBufferCut, ACutEntryGoesBackToItsPlaceInTheHomeFolderWhereverThatIsMovedOrCopied) {
  ASSERT_EQ(run_ended_before_call(-1, [&] {
    BufferedEntry e;
    if (!buffer_take(p("puzzle/sub"), buffer_, true, e).ok()) ::_exit(1);
  }), RunEnd::finished);
  const std::string copy = root_ + "-copy", moved = root_ + "-moved";
  ASSERT_EQ(std::system(("cp -a " + root_ + " " + copy).c_str()), 0);
  const auto closing = [this](const std::string& home) {
    SCOPED_TRACE(home);
    EXPECT_EQ(buffer_leftover_lines(home + "/_temp"),
              std::vector<std::string>{"A cut entry that an earlier run left waiting in the explorer's buffer: " +
                                       home + "/_temp/1/sub, cut from " + home +
                                       "/puzzle/sub; the next closing of the explorer puts it back there\n"});
    std::vector<ReturnedEntry> returned;
    ASSERT_TRUE(buffer_empty(home + "/_temp", BufferedEntry{}, &returned).ok());
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned_log_line(returned[0]),
              "Cut entry left in the buffer by an earlier run put back in its place: " + home + "/puzzle/sub\n");
    EXPECT_EQ(read(home + "/puzzle/sub/b.sud"), "puzzles of b");
    EXPECT_EQ(count(home + "/_temp"), 0u);
  };
  closing(copy);
  // The folder it was copied from: its entry still waits, its place empty.
  EXPECT_FALSE(fs::exists(p("puzzle/sub")));
  EXPECT_EQ(read(buffer_ + "/1/sub/b.sud"), "puzzles of b");
  fs::rename(root_, moved);
  closing(moved);
  EXPECT_FALSE(fs::exists(root_));
  fs::remove_all(copy);
  fs::rename(moved, root_);

  // A note of the first form names the place by its whole path, last and to
  // the file's end: still read so.
  write(buffer_ + "/1/c d.sud", "puzzles of c");
  write(buffer_ + "/1/.origin", "vorel buffer 1\nrun 1 1 boot elsewhere\norigin " + p("puzzle/c d.sud"));
  EXPECT_EQ(buffer_leftover_lines(buffer_),
            std::vector<std::string>{"A cut entry that an earlier run left waiting in the explorer's buffer: " +
                                     buffer_ + "/1/c d.sud, cut from " + p("puzzle/c d.sud") +
                                     "; the next closing of the explorer puts it back there\n"});
  ASSERT_TRUE(buffer_empty(buffer_, BufferedEntry{}, nullptr).ok());
  EXPECT_EQ(read(p("puzzle/c d.sud")), "puzzles of c");
}

// A Cut into the buffer ended before each of its calls in turn (the numbered
// folder, its note, each entry made, moved or removed, each write): the
// next start names what waits, and the next closing leaves the entry at its
// place and the buffer empty, the trash too; a folder whose note was cut
// short is the buffer's own and goes.
TEST_F(ExplorerBufferCut, ACutEndedAtAnyCallIsAtItsPlaceAfterTheNextClosing) {
  const std::string records = p("records");
  for (const bool folder : {false, true}) {
    const std::string entry = p(folder ? "puzzle/sub" : "puzzle/a.sud");
    SCOPED_TRACE(folder ? "a folder" : "a file");
    int ends = 0;
    for (long n = 0; n < 100; n++) {
      fs::remove_all(records);
      fs::remove_all(root_ + "/data");
      for (const auto& e : fs::directory_iterator(buffer_)) fs::remove_all(e.path());
      fs::remove_all(p("puzzle"));
      write(p("puzzle/a.sud"), "puzzles of a");
      write(p("puzzle/sub/b.sud"), "puzzles of b");
      const Tree before = content(entry);
      const RunEnd end = run_ended_before_call(
          n,
          [&] {
            platform::set_operation_records(records);
            BufferedEntry e;
            if (!buffer_take(entry, buffer_, true, e).ok()) ::_exit(1);
          },
          platform::kEveryCall);
      ASSERT_NE(end, RunEnd::lost) << n;
      SCOPED_TRACE("ended before call " + std::to_string(n));
      std::string said;
      for (const std::string& line : platform::interrupted_operations(records)) said += line;
      for (const std::string& line : buffer_leftover_lines(buffer_)) said += line;
      EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records)) << said;
      std::vector<ReturnedEntry> returned;
      EXPECT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
      for (const ReturnedEntry& r : returned) EXPECT_FALSE(r.trashed) << returned_log_line(r) << said;
      EXPECT_EQ(content(entry), before) << said;
      EXPECT_EQ(count(buffer_), 0u) << said;
      EXPECT_FALSE(fs::exists(root_ + "/data/Trash/files") && !fs::is_empty(root_ + "/data/Trash/files"));
      if (end == RunEnd::finished) break;
      ends++;
    }
    EXPECT_GE(ends, 3);
  }
}

// The closing's put-back of a cut file or folder, ended before each of its
// calls that move, make or remove an entry or write a line of its record, as
// the file system is, where rename takes no flags, and where no hard link is
// made either. Two starts follow, and nothing either leaves unnamed: what
// stands besides the entry, at its place or waiting in the buffer (named
// with its place), is gone after the first. The next closing then puts the
// entry back at its place: never does an empty entry the put-back made
// there send it into the trash.
TEST_F(ExplorerBufferCut, ThePutBackEndedAtAnyCallLeavesNothingThatSendsTheEntryIntoTheTrash) {
  const std::string records = p("records");
  struct Condition {
    const char* what;
    std::function<void()> set;
  } conditions[] = {
      {"", [] {}},
      {", rename without flags", [] { platform::inject_failure(platform::FileCall::renameat2, EINVAL); }},
      {", rename without flags, no hard links",
       [] {
         platform::inject_failure(platform::FileCall::renameat2, EINVAL);
         platform::inject_failure(platform::FileCall::link, EPERM);
       }},
  };
  for (const bool folder : {false, true})
    for (const Condition& c : conditions) {
      const std::string entry = p(folder ? "puzzle/sub" : "puzzle/a.sud");
      SCOPED_TRACE(std::string(folder ? "a folder" : "a file") + c.what);
      int ends = 0;
      for (long n = 0; n < 100; n++) {
        fs::remove_all(records);
        fs::remove_all(root_ + "/data");
        for (const auto& e : fs::directory_iterator(buffer_)) fs::remove_all(e.path());
        fs::remove_all(p("puzzle"));
        write(p("puzzle/a.sud"), "puzzles of a");
        write(p("puzzle/sub/b.sud"), "puzzles of b");
        const Tree before = content(entry);
        // Cut whole, then the closing puts it back, ended before call n.
        const RunEnd end = run_ended_before_call(-1, [&] {
          platform::set_operation_records(records);
          BufferedEntry e;
          if (!buffer_take(entry, buffer_, true, e).ok()) ::_exit(1);
          c.set();
          platform::end_process_before_call(n, 71, platform::kEveryCall);
          if (!buffer_release(e).ok()) ::_exit(1);
        });
        ASSERT_NE(end, RunEnd::lost) << n;
        SCOPED_TRACE("ended before call " + std::to_string(n));
        const auto start = [&] {
          std::string said;
          for (const std::string& line : platform::interrupted_operations(records)) said += line;
          for (const std::string& line : buffer_leftover_lines(buffer_)) said += line;
          return said;
        };
        const std::string first = start(), second = start();
        // What stands now: the entry at its place, or waiting in its numbered
        // folder, named there; nothing else, in the trash neither.
        const std::string waiting = buffer_ + "/1/" + last_of(entry);
        std::vector<std::string> there;
        for (const std::string& dir : {p("puzzle"), buffer_, buffer_ + "/1", root_ + "/data/Trash/files",
                                       root_ + "/data/Trash/info"})
          if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir)) there.push_back(e.path().string());
        for (const std::string& path : there) {
          if (path == p("puzzle/a.sud") || path == p("puzzle/sub") || path == buffer_ + "/1" ||
              path == buffer_ + "/1/.origin" || path == waiting)
            continue;
          ADD_FAILURE() << path << " stands after two starts; they said: " << first << second;
        }
        const bool back = fs::exists(fs::symlink_status(entry));
        const bool waits = fs::exists(fs::symlink_status(waiting));
        if (waits) {
          EXPECT_NE(second.find("the explorer's buffer: " + waiting + ", cut from " + entry), std::string::npos)
              << second;
        }
        EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records)) << first;
        // The next closing.
        std::vector<ReturnedEntry> returned;
        EXPECT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
        for (const ReturnedEntry& r : returned) EXPECT_FALSE(r.trashed) << returned_log_line(r) << first;
        EXPECT_EQ(content(entry), before) << first;
        EXPECT_FALSE(fs::exists(root_ + "/data/Trash/files") && !fs::is_empty(root_ + "/data/Trash/files"));
        EXPECT_EQ(count(buffer_), 0u);
        if (end == RunEnd::finished) {
          EXPECT_EQ(first, "");
          EXPECT_TRUE(back && !waits);
          break;
        }
        ends++;
      }
      EXPECT_GE(ends, 2);
    }
}

// Where no lock is had (a second run may share the home folder), the
// closing leaves another run's numbered folders alone: those of a run still
// going (a copy waits there as a cut does) and those without a note, which
// may be a going run's (its note not yet written, or not written at all).
// An ended run's copy goes as ever. Once this run alone works from the home
// folder, a folder without a note is taken for an ended run's.
TEST_F(ExplorerBufferCut, WithoutALockAnotherRunsFoldersAreLeftToIt) {
  ASSERT_EQ(run_ended_before_call(-1, [&] {
              BufferedEntry e;
              if (!buffer_take(p("puzzle/a.sud"), buffer_, false, e).ok()) ::_exit(1);
            }),
            RunEnd::finished);
  GoingRun going([&](const std::function<void()>& hold) {
    BufferedEntry e;
    if (buffer_take(p("puzzle/sub/b.sud"), buffer_, false, e).ok()) hold();
  });
  ASSERT_TRUE(going.holding());
  write(buffer_ + "/7/c.sud", "no note");

  platform::set_sole_run(false);
  std::vector<ReturnedEntry> returned;
  const platform::FileOpResult r = buffer_empty(buffer_, BufferedEntry{}, &returned);
  platform::set_sole_run(true);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned_log_line(returned[0]), "Left in the buffer by an earlier run: a.sud, moved to the trash\n");
  EXPECT_FALSE(fs::exists(buffer_ + "/1"));
  EXPECT_EQ(read(buffer_ + "/2/b.sud"), "puzzles of b");
  EXPECT_EQ(read(buffer_ + "/7/c.sud"), "no note");
  // Copies are no cut entries: no start names them.
  EXPECT_TRUE(buffer_leftover_lines(buffer_).empty());

  ASSERT_TRUE(going.end());
  returned.clear();
  ASSERT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
  EXPECT_EQ(returned.size(), 2u);
  EXPECT_EQ(count(buffer_), 0u);
  EXPECT_EQ(read(trash_files() + "/c.sud"), "no note");
  EXPECT_EQ(read(p("puzzle/sub/b.sud")), "puzzles of b");
}

// A buffer folder that is a link (to a folder of the user's) or no folder
// at all is never used: a take is refused before anything moves, and the
// emptying at the close takes nothing out of the folder the link names.
TEST_F(ExplorerBufferCut, ABufferFolderThatIsNoFolderOfThisUsersIsNeverUsed) {
  write(p("mine/3/kept.sud"), "the user's own, in a numbered folder");
  write(p("mine/notes.txt"), "the user's notes");
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    int error;
  } cases[] = {
      {"a link to a folder", [this](const std::string& at) { fs::create_symlink(p("mine"), at); }, ELOOP},
      {"a file", [](const std::string& at) { write(at, "a file named like the buffer"); }, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(buffer_);
    c.make(buffer_);
    const auto mine = tree(p("mine"));
    const auto puzzles = tree(p("puzzle"));
    EXPECT_EQ(buffer_folder_error(buffer_), c.error);
    for (const bool cut : {true, false}) {
      BufferedEntry e;
      const platform::FileOpResult r = buffer_take(p("puzzle/sub"), buffer_, cut, e);
      EXPECT_EQ(r.error, c.error);
      EXPECT_TRUE(e.temp.empty());
    }
    std::vector<ReturnedEntry> returned;
    EXPECT_TRUE(buffer_empty(buffer_, BufferedEntry{}, &returned).ok());
    EXPECT_TRUE(returned.empty());
    EXPECT_EQ(tree(p("mine")), mine);
    EXPECT_EQ(tree(p("puzzle")), puzzles);
    EXPECT_FALSE(fs::exists(trash_files()));
  }
  fs::remove_all(buffer_);
  EXPECT_EQ(buffer_folder_error(buffer_), ENOENT);
  fs::create_directories(buffer_);
  EXPECT_EQ(buffer_folder_error(buffer_), 0);
}

TEST_F(ExplorerBufferCut, CopiesAndPastedCutsAreTheBuffersOwn) {
  BufferedEntry e, f;
  ASSERT_TRUE(buffer_take(p("puzzle/a.sud"), buffer_, false, e).ok());
  EXPECT_TRUE(e.origin.empty());
  ASSERT_TRUE(buffer_take(p("puzzle/sub"), buffer_, true, f).ok());
  f.pasted = true;
  std::vector<ReturnedEntry> returned;
  ASSERT_TRUE(buffer_release(e, &returned).ok());
  ASSERT_TRUE(buffer_release(f, &returned).ok());
  EXPECT_TRUE(returned.empty());
  EXPECT_EQ(read(p("puzzle/a.sud")), "puzzles of a");
  EXPECT_FALSE(fs::exists(p("puzzle/sub")));
  EXPECT_EQ(count(buffer_), 0u);
  EXPECT_FALSE(fs::exists(trash_files()));
}

TEST_F(ExplorerBufferCut, AFailedTakeChangesNothing) {
  BufferedEntry waiting;
  ASSERT_TRUE(buffer_take(p("puzzle/sub"), buffer_, true, waiting).ok());
  const BufferedEntry before = waiting;
  struct Case {
    const char* what;
    bool cut;
    platform::FileCall call;
    int error;
    long long budget;
  } cases[] = {
      {"no slot folder", true, platform::FileCall::mkdir, ENOSPC, -1},
      {"no room for a cut's note", true, platform::FileCall::open, ENOSPC, -1},
      {"no room for a copy's note", false, platform::FileCall::open, ENOSPC, -1},
      {"copy runs out of room", false, platform::FileCall::count, 0, 5},
      {"cut across file systems runs out of room", true, platform::FileCall::renameat2, EXDEV, 5},
      {"cut refused by the system (a read-only folder)", true, platform::FileCall::renameat2, EACCES, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.call != platform::FileCall::count) platform::inject_failure(c.call, c.error, 0, 1);
    platform::set_write_budget(c.budget);
    BufferedEntry e = waiting;
    const platform::FileOpResult r = buffer_take(p("puzzle/a.sud"), buffer_, c.cut, e);
    EXPECT_FALSE(r.ok());
    platform::set_write_budget(-1);
    platform::clear_injected_failures();
    // Its line names the user's entry and the reason, never a path of the
    // buffer (which the failure met).
    const std::string line = file_op_log_line("Copy: move to temp fail 32", p("puzzle/a.sud"), r, buffer_);
    EXPECT_EQ(line, "Copy: move to temp fail 32: " + p("puzzle/a.sud") + ": " + r.reason() + "\n");
    EXPECT_EQ(e.temp, before.temp);
    EXPECT_EQ(e.origin, before.origin);
    EXPECT_EQ(read(p("puzzle/a.sud")), "puzzles of a");
    EXPECT_EQ(read(waiting.temp + "/b.sud"), "puzzles of b");
    EXPECT_EQ(count(buffer_), 1u);
  }
}

// A cut into a buffer on another file system: the entry is copied into the
// buffer and then removed from its place.
TEST_F(ExplorerBufferCut, ACutOfWhatThisUserCannotRemoveWholeIsRefusedAndTheBufferStaysEmpty) {
  const bool root = ::geteuid() == 0;
  write(p("puzzle/F/a.sud"), "puzzles of Fa");
  write(p("puzzle/F/sub/b.sud"), "puzzles of Fb");
  write(p("puzzle/G/a.sud"), "puzzles of Ga");
  write(p("puzzle/G/theirs/x.sud"), "theirs");  // stays root's
  write(p("ro/F/a.sud"), "read-only Fa");
  write(p("ro/F/sub/b.sud"), "read-only Fb");
  write(p("ro/f.sud"), "read-only f");
  ASSERT_EQ(::chmod(p("ro").c_str(), 0555), 0);
  struct Case {
    const char* what;
    const char* entry;
  } cases[] = {
      {"a file in a read-only folder", "ro/f.sud"},
      {"a folder in a read-only folder", "ro/F"},
      {"a folder holding another user's folder", "puzzle/G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string entry = p(c.entry);
    if (entry == p("puzzle/G") && !root) continue;  // only root can give a folder to another user
    const Tree before = content(entry);
    std::string why;
    const int code = run_as_ordinary_user(
        sandbox_paths({p("puzzle/G/theirs")}),
        [&] {
          BufferedEntry e;
          platform::inject_failure(platform::FileCall::renameat2, EXDEV, 0, 1);
          const platform::FileOpResult r = buffer_take(entry, buffer_, true, e);
          platform::clear_injected_failures();
          if (r.error != EACCES) return 1;
          if (!e.temp.empty() || !e.origin.empty()) return 2;
          if (count(buffer_) != 0) return 3;
          if (content(entry) != before) return 4;
          return 0;
        },
        why);
    if (code < 0) {
      ::chmod(p("ro").c_str(), 0755);
      GTEST_SKIP() << why;
    }
    EXPECT_EQ(code, 0) << why;
    EXPECT_EQ(content(entry), before);
  }
  ::chmod(p("ro").c_str(), 0755);
}

TEST_F(ExplorerBufferCut, ACutWhoseSourceCannotAllGoKeepsTheWholeEntryInTheBuffer) {
  // The source could be removed when the cut checked it; then a removal
  // fails (it changed meanwhile).
  struct Case {
    const char* what;
    platform::FileCall call;
    int after;
  } cases[] = {
      {"the second file cannot be unlinked", platform::FileCall::unlink, 1},
      {"the emptied folder cannot go", platform::FileCall::rmdir, 2},  // sub, sub/deep, then F
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string entry = p("puzzle/F" + std::to_string(++n));
    write(entry + "/a.sud", "puzzles of Fa");
    write(entry + "/sub/b.sud", "puzzles of Fb");
    write(entry + "/sub/deep/c.sud", "puzzles of Fc");
    const Tree before = content(entry);
    BufferedEntry e;
    platform::inject_failure(platform::FileCall::renameat2, EXDEV, 0, 1);
    platform::inject_failure(c.call, EACCES, c.after, 1);
    const platform::FileOpResult r = buffer_take(entry, buffer_, true, e);
    platform::clear_injected_failures();
    // A failure that says where the whole entry is: in its buffer slot,
    // which the buffer keeps as a cut entry.
    EXPECT_EQ(r.error, EACCES);
    EXPECT_EQ(r.placed, e.temp);
    EXPECT_EQ(e.origin, entry);
    EXPECT_EQ(content(e.temp), before);
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_EQ(count(buffer_), 1u);
    EXPECT_EQ(file_op_log_line("Copy: move to temp fail 32", entry, r, buffer_),
              "Copy: move to temp fail 32: " + entry + ": Permission denied" +
                  (r.path == entry ? std::string() : " at " + r.path) + "; the whole entry waits in the buffer\n");
    // Let go unpasted, it cannot take its place again (part of it is
    // there): it goes into the trash, whole.
    ASSERT_TRUE(buffer_release(e).ok());
    EXPECT_EQ(count(buffer_), 0u);
    EXPECT_EQ(content(trash_files() + "/" + last_of(entry)), before);
  }
  // A file whose removal fails is still whole at its place: nothing moved,
  // and the buffer holds nothing.
  BufferedEntry e;
  platform::inject_failure(platform::FileCall::renameat2, EXDEV, 0, 1);
  platform::inject_failure(platform::FileCall::unlink, EACCES, 0, 1);
  const platform::FileOpResult r = buffer_take(p("puzzle/a.sud"), buffer_, true, e);
  platform::clear_injected_failures();
  EXPECT_EQ(r.error, EACCES);
  EXPECT_TRUE(r.placed.empty());
  EXPECT_TRUE(e.temp.empty());
  EXPECT_EQ(count(buffer_), 0u);
  EXPECT_EQ(read(p("puzzle/a.sud")), "puzzles of a");
}

using ExplorerBufferShellOp = ExplorerBufferTest;

// Records the questions asked and answers them from a script.
struct Asked {
  std::vector<std::string> lines;
  bool delete_ok = true, replace_ok = true, error_ok = true;
  ShellQuestions questions() {
    ShellQuestions q;
    q.confirm_delete = [this](const std::string& path) {
      lines.push_back("delete " + path);
      return delete_ok;
    };
    q.confirm_replace = [this](const std::string& path) {
      lines.push_back("replace " + path);
      return replace_ok;
    };
    q.report_error = [this](const std::string& path, const std::string& reason) {
      lines.push_back("error " + path + ": " + reason);
      return error_ok;
    };
    return q;
  }
};

TEST_F(ExplorerBufferShellOp, QuestionsComeOnlyWithDialogsAndNothingIsReplacedWithoutAYes) {
  write(p("new.sud"), "new bytes");
  struct Case {
    const char* what;
    int options;
    bool no_confirmation;
    bool answer;
    int result;
    const char* after;  // bytes of a.sud afterwards
    size_t asked;
  } cases[] = {
      {"dialogs, Cancel", 0, false, false, SHELL_ABORTED, "puzzles of a", 1},
      {"silent option", SHELL_SILENT, false, true, SHELL_FAILED, "puzzles of a", 0},
      {"no file confirmation", 0, true, true, SHELL_FAILED, "puzzles of a", 0},
      {"dialogs, OK", 0, false, true, 0, "new bytes", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Asked a;
    a.replace_ok = c.answer;
    EXPECT_EQ(run_shell_file_op(p("new.sud"), p("puzzle/a.sud"), SHELL_COPY, c.options, c.no_confirmation,
                                a.questions()),
              c.result);
    EXPECT_EQ(read(p("puzzle/a.sud")), c.after);
    EXPECT_EQ(a.lines.size(), c.asked);
  }
}

TEST_F(ExplorerBufferShellOp, DeletesAskGoToTheTrashAndReportFailures) {
  Asked a;
  a.delete_ok = false;
  EXPECT_EQ(run_shell_file_op(p("puzzle/a.sud"), "", SHELL_DELETE, 0, false, a.questions()), SHELL_ABORTED);
  EXPECT_TRUE(fs::exists(p("puzzle/a.sud")));
  a.delete_ok = true;
  EXPECT_EQ(run_shell_file_op(p("puzzle/a.sud"), "", SHELL_DELETE, 0, false, a.questions()), 0);
  EXPECT_EQ(read(trash_files() + "/a.sud"), "puzzles of a");
  EXPECT_EQ(run_shell_file_op(p("puzzle/sub"), "", SHELL_DELETE, SHELL_FOLDER | SHELL_SILENT | SHELL_NO_TRASH, false,
                              a.questions()),
            0);
  EXPECT_FALSE(fs::exists(p("puzzle/sub")));
  EXPECT_FALSE(fs::exists(trash_files() + "/sub"));
  EXPECT_EQ(a.lines, (std::vector<std::string>{"delete " + p("puzzle/a.sud"), "delete " + p("puzzle/a.sud")}));

  // A failure names the entry and the reason; Cancel there adds the abort.
  write(p("puzzle/c.sud"), "c");
  platform::inject_failure(platform::FileCall::open, EACCES);
  a.lines.clear();
  a.error_ok = false;
  EXPECT_EQ(run_shell_file_op(p("puzzle/c.sud"), "", SHELL_DELETE, 0, false, a.questions()),
            SHELL_FAILED | SHELL_ABORTED);
  a.error_ok = true;
  EXPECT_EQ(run_shell_file_op(p("puzzle/c.sud"), "", SHELL_DELETE, 0, false, a.questions()), SHELL_FAILED);
  EXPECT_EQ(run_shell_file_op(p("puzzle/c.sud"), "", SHELL_DELETE, 0, true, a.questions()), SHELL_FAILED);
  platform::clear_injected_failures();
  ASSERT_EQ(a.lines.size(), 4u);
  EXPECT_EQ(a.lines[1], "error " + p("puzzle/c.sud") + ": putting it in the trash failed (" +
                          platform::home_trash_dir() + ": Permission denied); it was kept where it was");
  EXPECT_EQ(read(p("puzzle/c.sud")), "c");
}

// With a file-size limit set (ulimit -f), a copy that would outgrow it fails
// like any other failed write: the process goes on, nothing half-made is
// left, and the line names the reason.
TEST_F(ExplorerBufferShellOp, ACopyBeyondTheFileSizeLimitFailsCleanlyAndItsLineNamesTheReason) {
  const std::string big(256 * 1024, 'x');
  write(p("big.sud"), big);
  const auto checks = [&] {
    platform::FileOpResult r;
    if (run_shell_file_op(p("big.sud"), p("puzzle/copy.sud"), SHELL_COPY, SHELL_SILENT, false, {}, &r) !=
        SHELL_FAILED)
      return 1;
    if (r.error != EFBIG) return 2;
    if (file_op_log_line("Copy Failed 43", p("puzzle/copy.sud"), r, buffer_) !=
        "Copy Failed 43: " + p("puzzle/copy.sud") + ": File too large\n")
      return 3;
    // Nothing beside the puzzles: no copy and no half-made part.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(p("puzzle"))) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    if (left != std::vector<std::string>{"a.sud", "sub"}) return 4;
    // A cut into a buffer on another file system: the entry stays.
    BufferedEntry e;
    platform::inject_failure(platform::FileCall::renameat2, EXDEV, 0, 1);
    r = buffer_take(p("big.sud"), buffer_, true, e);
    platform::clear_injected_failures();
    if (r.error != EFBIG || !e.temp.empty()) return 5;
    if (count(buffer_) != 0) return 6;
    if (read(p("big.sud")) != big) return 7;
    return 0;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As the program starts, then a limit far below the file's size.
    platform::ignore_file_size_signal();
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64 * 1024;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    ::_exit(checks());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the copy ended the process with signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
  EXPECT_EQ(read(p("big.sud")), big);
}

}  // namespace
