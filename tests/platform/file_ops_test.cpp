#include "platform/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/op_records.h"
#include "tests/support/going_run.h"
#include "tests/support/killed_run.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/trash_sandbox.h"

namespace {

namespace fs = std::filesystem;
using platform::FileCall;
using platform::ReplaceAnswer;

// The sandbox with its home trash at data/Trash.
class FileOpsTest : public TrashSandboxTest {
 protected:
  void SetUp() override {
    TrashSandboxTest::SetUp();
    platform::set_sole_run(true);
    trash_ = root_ + "/data/Trash";
  }
  void TearDown() override {
    platform::set_sole_run(true);
    TrashSandboxTest::TearDown();
  }

  // A nested folder with files of several sizes and a link.
  void make_nested(const std::string& dir) {
    write(dir + "/a.sud", std::string(128, 'a'));
    write(dir + "/sub/b.sud", std::string(70000, 'b'));
    write(dir + "/sub/deep/c.txt", "c");
    fs::create_directories(dir + "/empty");
    fs::create_symlink("a.sud", dir + "/link");
  }

  // A case's entry: the nested folder F<n> or the file f<n>.sud, made at
  // dir + at, and where it goes: the trash or dir/to (made).
  struct CaseEntry {
    std::string name, src, dst;
  };
  CaseEntry case_entry(const std::string& dir, const std::string& at, int n, bool folder, bool trash) {
    CaseEntry e;
    e.name = folder ? "F" + std::to_string(n) : "f" + std::to_string(n) + ".sud";
    e.src = dir + at + e.name;
    e.dst = trash ? trash_ + "/files/" + e.name : dir + "/to/" + e.name;
    if (folder) {
      make_nested(e.src);
    } else {
      write(e.src, std::string(3000, 'f'));
    }
    fs::create_directories(dir + "/to");
    return e;
  }

  // Names in a folder that an operation left behind besides the expected.
  static std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string trash_;
};

ReplaceAnswer say_yes(const std::string&) { return ReplaceAnswer::yes; }
ReplaceAnswer say_no(const std::string&) { return ReplaceAnswer::no; }
ReplaceAnswer say_cancel(const std::string&) { return ReplaceAnswer::cancel; }

using FileOpsCopyMove = FileOpsTest;

TEST_F(FileOpsCopyMove, CopyAndMoveAFileAndANestedFolderWhole) {
  make_nested(p("src"));
  const auto before = tree(p("src"));
  ASSERT_TRUE(platform::copy_entry(p("src"), p("copy"), nullptr).ok());
  EXPECT_EQ(tree(p("copy")), before);
  EXPECT_EQ(tree(p("src")), before);
  ASSERT_TRUE(platform::copy_entry(p("src/a.sud"), p("one.sud"), nullptr).ok());
  EXPECT_EQ(read(p("one.sud")), std::string(128, 'a'));

  ASSERT_TRUE(platform::move_entry(p("src"), p("moved"), nullptr).ok());
  EXPECT_FALSE(fs::exists(p("src")));
  EXPECT_EQ(tree(p("moved")), before);
  ASSERT_TRUE(platform::move_entry(p("one.sud"), p("moved/empty/one.sud"), nullptr).ok());
  EXPECT_FALSE(fs::exists(p("one.sud")));
  EXPECT_EQ(read(p("moved/empty/one.sud")), std::string(128, 'a'));
  // Nothing half-made is left beside the targets.
  EXPECT_EQ(names(root_), (std::vector<std::string>{"copy", "moved"}));
}

TEST_F(FileOpsCopyMove, MoveAcrossFileSystemsCopiesThenRemovesTheSource) {
  make_nested(p("src"));
  write(p("f.sud"), "file");
  const auto before = tree(p("src"));
  // Only the move itself meets the other file system; the copy is then put
  // in place by a rename on the target's own.
  platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
  ASSERT_TRUE(platform::move_entry(p("src"), p("dst"), nullptr).ok());
  EXPECT_FALSE(fs::exists(p("src")));
  EXPECT_EQ(tree(p("dst")), before);
  platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
  ASSERT_TRUE(platform::move_entry(p("f.sud"), p("dst/f.sud"), nullptr).ok());
  EXPECT_FALSE(fs::exists(p("f.sud")));
  EXPECT_EQ(read(p("dst/f.sud")), "file");
  // A confirmed replacement across file systems as well.
  write(p("g.sud"), "new");
  platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
  ASSERT_TRUE(platform::move_entry(p("g.sud"), p("dst/f.sud"), say_yes).ok());
  EXPECT_EQ(read(p("dst/f.sud")), "new");
  EXPECT_FALSE(fs::exists(p("g.sud")));
}

TEST_F(FileOpsCopyMove, AWriteFailureInTheMiddleLeavesTheSourceAndNoPartialCopy) {
  make_nested(p("src"));
  const auto before = tree(p("src"));
  struct Case {
    const char* what;
    bool move;
    bool cross;
  } cases[] = {{"copy", false, false}, {"move across file systems", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cross) platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
    platform::set_write_budget(40000);  // the first file fits, the big one does not
    const platform::FileOpResult r = c.move ? platform::move_entry(p("src"), p("dst"), nullptr)
                                            : platform::copy_entry(p("src"), p("dst"), nullptr);
    platform::set_write_budget(-1);
    platform::clear_injected_failures();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_FALSE(r.reason().empty());
    EXPECT_EQ(tree(p("src")), before);
    EXPECT_EQ(names(root_), (std::vector<std::string>{"src"}));
  }
}

TEST_F(FileOpsCopyMove, ASourceThatCannotBeRemovedStaysWholeAndItsCopyGoes) {
  write(p("f.sud"), "keep");
  fs::create_directories(p("dst"));
  platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
  platform::inject_failure(FileCall::unlink, EACCES);
  const platform::FileOpResult r = platform::move_entry(p("f.sud"), p("dst/f.sud"), nullptr);
  EXPECT_EQ(r.error, EACCES);
  EXPECT_EQ(read(p("f.sud")), "keep");
  EXPECT_TRUE(names(p("dst")).empty());
}

TEST_F(FileOpsCopyMove, AnExistingTargetIsReplacedOnlyAfterAYes) {
  write(p("a.sud"), "new bytes");
  write(p("b.sud"), "old bytes");
  make_nested(p("dir1"));
  write(p("dir2/other"), "x");
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    auto op = move ? platform::move_entry : platform::copy_entry;
    platform::FileOpResult r = op(p("a.sud"), p("b.sud"), say_no);
    EXPECT_EQ(r.error, EEXIST);
    r = op(p("a.sud"), p("b.sud"), nullptr);
    EXPECT_EQ(r.error, EEXIST);
    r = op(p("a.sud"), p("b.sud"), say_cancel);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.error, 0);
    r = op(p("dir1"), p("dir2"), say_no);
    EXPECT_EQ(r.error, EEXIST);
    // A file never replaces a folder, nor the other way round.
    EXPECT_EQ(op(p("a.sud"), p("dir2"), say_yes).error, EISDIR);
    EXPECT_EQ(op(p("dir1"), p("b.sud"), say_yes).error, ENOTDIR);
    EXPECT_EQ(read(p("a.sud")), "new bytes");
    EXPECT_EQ(read(p("b.sud")), "old bytes");
    EXPECT_EQ(tree(p("dir2")), (std::map<std::string, std::string>{{"other", "x"}}));
  }
  const auto dir1 = tree(p("dir1"));
  ASSERT_TRUE(platform::copy_entry(p("dir1"), p("dir2"), say_yes).ok());
  EXPECT_EQ(tree(p("dir2")), dir1);
  ASSERT_TRUE(platform::move_entry(p("a.sud"), p("b.sud"), say_yes).ok());
  EXPECT_EQ(read(p("b.sud")), "new bytes");
  EXPECT_FALSE(fs::exists(p("a.sud")));
  // The replaced entries are in the trash.
  EXPECT_EQ(names(root_), (std::vector<std::string>{"b.sud", "data", "dir1", "dir2"}));
  EXPECT_EQ(read(trash_ + "/files/b.sud"), "old bytes");
  EXPECT_EQ(tree(trash_ + "/files/dir2"), (std::map<std::string, std::string>{{"other", "x"}}));
}

TEST_F(FileOpsCopyMove, AnInterruptedReplacementKeepsTheOldFile) {
  write(p("a.sud"), std::string(5000, 'n'));
  write(p("b.sud"), "old bytes");
  platform::set_write_budget(100);
  const platform::FileOpResult r = platform::copy_entry(p("a.sud"), p("b.sud"), say_yes);
  EXPECT_EQ(r.error, ENOSPC);
  EXPECT_EQ(read(p("b.sud")), "old bytes");
  EXPECT_EQ(names(root_), (std::vector<std::string>{"a.sud", "b.sud"}));
}

// A confirmed replacement deletes nothing: the old entry (a folder whole,
// with the files only it held) is in the trash with its info file, which
// names the replaced path; the new entry stands at the target as it was at
// its source, nothing merged into it.
TEST_F(FileOpsCopyMove, AConfirmedReplacementMovesTheOldEntryIntoTheTrash) {
  struct Case {
    const char* what;
    bool move, folder, cross;
  } cases[] = {
      {"copy of a file", false, false, false},        {"move of a file", true, false, false},
      {"copy of a folder", false, true, false},       {"move of a folder", true, true, false},
      {"move of a file across file systems", true, false, true},
      {"move of a folder across file systems", true, true, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = p("case" + std::to_string(++n));
    const std::string name = (c.folder ? "X" : "x") + std::to_string(n) + (c.folder ? "" : ".sud");
    const std::string src = dir + "/src/" + name, dst = dir + "/dest/" + name;
    if (c.folder) {
      make_nested(src);
      write(dst + "/a.sud", "the old a");
      write(dst + "/mine.txt", "only the target held it");
    } else {
      write(src, "new bytes");
      write(dst, "old bytes");
    }
    const auto new_entry = content(src), old_entry = content(dst);
    if (c.cross) platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
    const platform::FileOpResult r =
        c.move ? platform::move_entry(src, dst, say_yes) : platform::copy_entry(src, dst, say_yes);
    platform::clear_injected_failures();
    ASSERT_TRUE(r.ok()) << r.reason();
    EXPECT_EQ(content(dst), new_entry);
    EXPECT_EQ(fs::exists(src), !c.move);
    EXPECT_EQ(r.trashed, trash_ + "/files/" + name);
    EXPECT_EQ(content(r.trashed), old_entry);
    EXPECT_NE(read(trash_ + "/info/" + name + ".trashinfo").find("\nPath=" + dst + "\n"), std::string::npos);
    // Nothing half-made beside the target or the source.
    EXPECT_EQ(names(dir + "/dest"), std::vector<std::string>{name});
    EXPECT_EQ(names(dir + "/src").size(), c.move ? 0u : 1u);
  }
}

// When the old entry can go into no trash, or the new one cannot take its
// place once the old one is in the trash, the old entry is where it was,
// whole, and the trash holds nothing of it.
TEST_F(FileOpsCopyMove, AReplacementThatCannotFinishKeepsTheOldEntryWhereItWas) {
  make_nested(p("src/X"));
  write(p("src/x.sud"), "new bytes");
  write(p("dest/X/mine.txt"), "only the target held it");
  write(p("dest/x.sud"), "old bytes");
  const auto old_folder = content(p("dest/X")), new_folder = content(p("src/X"));
  struct Case {
    const char* what;
    bool no_trash;    // the trash's place is taken by a file
    bool no_flags;    // a file system without renameat2's flags
    bool link_fails;  // ... whose second link (the new file into place) fails
  } cases[] = {
      {"no trash", true, false, false},
      {"no trash, no exchange", true, true, false},
      {"no exchange, the new file cannot take the old one's place", false, true, true},
  };
  write(p("blocker"), "x");
  for (const Case& c : cases) {
    for (const bool move : {false, true}) {
      for (const bool folder : {false, true}) {
        // A folder takes its place without a hard link.
        if (c.link_fails && folder) continue;
        SCOPED_TRACE(std::string(c.what) + (move ? ", move" : ", copy") + (folder ? " of a folder" : " of a file"));
        const std::string src = p(folder ? "src/X" : "src/x.sud"), dst = p(folder ? "dest/X" : "dest/x.sud");
        if (c.no_trash) ::setenv("XDG_DATA_HOME", p("blocker/data").c_str(), 1);
        if (c.no_flags) platform::inject_failure(FileCall::renameat2, EINVAL);
        if (c.link_fails) platform::inject_failure(FileCall::link, EACCES, 1, 1);
        const platform::FileOpResult r =
            move ? platform::move_entry(src, dst, say_yes) : platform::copy_entry(src, dst, say_yes);
        platform::clear_injected_failures();
        ::setenv("XDG_DATA_HOME", p("data").c_str(), 1);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.trashed.empty());
        const Tree old_file{{"", "old bytes"}}, new_file{{"", "new bytes"}};
        EXPECT_EQ(content(dst), folder ? old_folder : old_file);
        EXPECT_EQ(content(src), folder ? new_folder : new_file);
        EXPECT_EQ(names(p("dest")), (std::vector<std::string>{"X", "x.sud"}));
        EXPECT_EQ(names(p("src")), (std::vector<std::string>{"X", "x.sud"}));
        if (fs::exists(trash_)) {
          EXPECT_TRUE(names(trash_ + "/files").empty());
          EXPECT_TRUE(names(trash_ + "/info").empty());
        }
      }
    }
  }
  // Without the flags a file still replaces another, and the old one is in
  // the trash.
  platform::inject_failure(FileCall::renameat2, EINVAL);
  const platform::FileOpResult r = platform::copy_entry(p("src/x.sud"), p("dest/x.sud"), say_yes);
  platform::clear_injected_failures();
  ASSERT_TRUE(r.ok()) << r.reason();
  EXPECT_EQ(read(p("dest/x.sud")), "new bytes");
  EXPECT_EQ(read(r.trashed), "old bytes");
}

// The complete copy is built under a scratch name beside the target; an
// entry of the user's at such a name (a file, a link to a file elsewhere, a
// folder) is never written into or removed: the name costs another try.
TEST_F(FileOpsCopyMove, EntriesAtTheScratchNamesTriedFirstAreLeftAsTheyAre) {
  write(p("elsewhere.txt"), "not to be written through");
  make_nested(p("src/X"));
  write(p("src/x.sud"), "new bytes");
  for (const bool folder : {false, true}) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(folder ? "a folder" : "a file") + (replace ? ", replacing" : ""));
      const std::string name = folder ? "X" : "x.sud";
      const std::string dest = p(replace ? "dest2" : "dest1");
      fs::remove_all(dest);
      if (replace) write(dest + "/" + name + (folder ? "/old" : ""), "old");
      const std::string stem = dest + "/." + name + ".part-";
      write(stem + "aaaaaa", "the user's file");
      fs::create_symlink(p("elsewhere.txt"), stem + "bbbbbb");
      write(stem + "cccccc/inside", "the user's folder");
      platform::inject_scratch_tails({"aaaaaa", "bbbbbb", "cccccc"});
      const platform::FileOpResult r = platform::copy_entry(p("src/" + name), dest + "/" + name, say_yes);
      platform::clear_injected_failures();
      ASSERT_TRUE(r.ok()) << r.reason();
      EXPECT_EQ(content(dest + "/" + name), content(p("src/" + name)));
      EXPECT_EQ(read(stem + "aaaaaa"), "the user's file");
      EXPECT_EQ(fs::read_symlink(stem + "bbbbbb"), p("elsewhere.txt"));
      EXPECT_EQ(read(stem + "cccccc/inside"), "the user's folder");
      EXPECT_EQ(read(p("elsewhere.txt")), "not to be written through");
      EXPECT_EQ(names(dest).size(), 4u);
    }
  }
}

TEST_F(FileOpsCopyMove, AFolderIsNeverCopiedOrMovedIntoItself) {
  make_nested(p("src"));
  const auto before = tree(p("src"));
  EXPECT_EQ(platform::copy_entry(p("src"), p("src/sub/inner"), nullptr).error, EINVAL);
  EXPECT_EQ(platform::move_entry(p("src"), p("src/sub/inner"), nullptr).error, EINVAL);
  EXPECT_EQ(platform::copy_entry(p("src"), p("src"), say_yes).error, EINVAL);
  EXPECT_EQ(tree(p("src")), before);
}

using FileOpsTrash = FileOpsTest;

TEST_F(FileOpsTrash, ADeleteMovesTheEntryIntoTheTrashWithItsInfo) {
  const std::string name = "a b%c.sud";
  write(p(name), "puzzle");
  ASSERT_TRUE(platform::trash_entry(p(name)).ok());
  EXPECT_FALSE(fs::exists(p(name)));
  EXPECT_EQ(read(trash_ + "/files/" + name), "puzzle");
  const std::string info = read(trash_ + "/info/" + name + ".trashinfo");
  const std::string path = root_ + "/a%20b%25c.sud";
  const std::string head = "[Trash Info]\nPath=" + path + "\nDeletionDate=";
  ASSERT_EQ(info.substr(0, head.size()), head);
  // YYYY-MM-DDThh:mm:ss and the line end.
  const std::string date = info.substr(head.size());
  ASSERT_EQ(date.size(), 20u) << info;
  for (size_t i = 0; i < 19; i++) {
    const char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
    if (want == '0') {
      EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << info;
    } else {
      EXPECT_EQ(date[i], want) << info;
    }
  }
  EXPECT_EQ(date[19], '\n');

  // A second entry of the same name keeps the first.
  write(p(name), "second");
  make_nested(p("dir"));
  const auto dir = tree(p("dir"));
  ASSERT_TRUE(platform::trash_entry(p(name)).ok());
  ASSERT_TRUE(platform::trash_entry(p("dir") + "/").ok());
  EXPECT_EQ(read(trash_ + "/files/" + name), "puzzle");
  EXPECT_EQ(read(trash_ + "/files/a b%c.2.sud"), "second");
  EXPECT_TRUE(fs::exists(trash_ + "/info/a b%c.2.sud.trashinfo"));
  EXPECT_EQ(tree(trash_ + "/files/dir"), dir);
  EXPECT_NE(read(trash_ + "/info/dir.trashinfo").find("Path=" + root_ + "/dir\n"), std::string::npos);
  EXPECT_EQ(names(root_), (std::vector<std::string>{"data"}));
}

TEST_F(FileOpsTrash, AnEntryFromAnotherFileSystemIsCopiedInAndThenRemoved) {
  make_nested(p("dir"));
  const auto dir = tree(p("dir"));
  platform::inject_failure(FileCall::renameat2, EXDEV);
  ASSERT_TRUE(platform::trash_entry(p("dir")).ok());
  EXPECT_FALSE(fs::exists(p("dir")));
  EXPECT_EQ(tree(trash_ + "/files/dir"), dir);
  EXPECT_TRUE(fs::exists(trash_ + "/info/dir.trashinfo"));
}

TEST_F(FileOpsTrash, ADeleteThatReachesNoTrashDeletesNothing) {
  const std::string puzzle(1000, 'p');
  write(p("a.sud"), puzzle);
  make_nested(p("dir"));
  const auto dir = tree(p("dir"));
  struct Case {
    const char* what;
    FileCall call;
    int error;
    long long budget;
  } cases[] = {
      {"trash folder cannot be made", FileCall::mkdir, EACCES, -1},
      {"info file cannot be made", FileCall::open, EACCES, -1},
      {"info file cannot be written", FileCall::count, 0, 10},
      {"copy into the trash fails", FileCall::renameat2, EXDEV, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* entry : {"a.sud", "dir"}) {
      if (c.call != FileCall::count) platform::inject_failure(c.call, c.error);
      platform::set_write_budget(c.budget);
      EXPECT_FALSE(platform::trash_entry(p(entry)).ok()) << entry;
      platform::set_write_budget(-1);
      platform::clear_injected_failures();
    }
    EXPECT_EQ(read(p("a.sud")), puzzle);
    EXPECT_EQ(tree(p("dir")), dir);
    if (fs::exists(trash_ + "/files")) {
      EXPECT_TRUE(names(trash_ + "/files").empty());
      EXPECT_TRUE(names(trash_ + "/info").empty());
    }
  }
  // The trash's place is taken by a file.
  write(p("blocker"), "x");
  ::setenv("XDG_DATA_HOME", p("blocker/data").c_str(), 1);
  EXPECT_EQ(platform::trash_entry(p("a.sud")).error, ENOTDIR);
  EXPECT_EQ(read(p("a.sud")), puzzle);
}

// A delete or a replacement that stops because the trash cannot take the
// entry says so: putting it in the trash failed, and the reason is the
// trash's, with the trash named (not the user's entry); the entry is kept
// where it was. A failure that is the entry's own (gone, or in a folder
// this user may not change) does not blame the trash.
TEST_F(FileOpsTrash, WhatTheTrashCouldNotTakeIsSaidAndKept) {
  write(p("blocker"), "x");
  using Failure = platform::FileOpResult::TrashFailure;
  const std::string taken_trash = p("blocker/data/Trash");
  const auto entry_kept = [](const std::string& why) {
    return "putting it in the trash failed (" + why + "); it was kept where it was";
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::function<platform::FileOpResult()> op;
    Failure failure;
    std::string words;
    std::string trash;
  } cases[] = {
      {"a delete, the trash's place taken", [&] { ::setenv("XDG_DATA_HOME", p("blocker/data").c_str(), 1); },
       [&] { return platform::trash_entry(p("a.sud")); }, Failure::entry,
       entry_kept(taken_trash + ": Not a directory"), taken_trash},
      {"a delete of a folder, no info file", [] { platform::inject_failure(FileCall::open, EACCES); },
       [&] { return platform::trash_entry(p("dir")); }, Failure::entry, entry_kept(trash_ + ": Permission denied"),
       trash_},
      {"a delete copied into a trash elsewhere that fills",
       [] {
         platform::inject_failure(FileCall::renameat2, EXDEV);
         platform::set_write_budget(100);
       },
       [&] { return platform::trash_entry(p("dir")); }, Failure::entry,
       entry_kept(trash_ + ": No space left on device"), trash_},
      {"a replacement, the trash's place taken", [&] { ::setenv("XDG_DATA_HOME", p("blocker/data").c_str(), 1); },
       [&] { return platform::copy_entry(p("a.sud"), p("dir/a.sud"), say_yes); }, Failure::old_entry,
       "putting the old entry in the trash failed (" + taken_trash + ": Not a directory); the old entry was kept",
       taken_trash},
      {"a delete of what is gone", [] {}, [&] { return platform::trash_entry(p("gone.sud")); }, Failure::none,
       "No such file or directory", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(p("a.sud"), "mine");
    write(p("dir/a.sud"), "old");
    write(p("dir/sub/b.sud"), std::string(1000, 'b'));
    const auto dir = tree(p("dir"));
    c.arrange();
    const platform::FileOpResult r = c.op();
    platform::set_write_budget(-1);
    platform::clear_injected_failures();
    ::setenv("XDG_DATA_HOME", p("data").c_str(), 1);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.trash_failure, c.failure);
    EXPECT_EQ(r.trash, c.trash);
    EXPECT_EQ(r.reason(), c.words);
    EXPECT_EQ(read(p("a.sud")), "mine");
    EXPECT_EQ(tree(p("dir")), dir);
  }
  // The entry's own folder may not be changed: the trash is not blamed.
  fs::create_directories(p("ro"));
  write(p("ro/c.sud"), "c");
  ::chmod(p("ro").c_str(), 0555);
  std::string why;
  const int code = run_as_ordinary_user(
      sandbox_paths({}),
      [&] {
        const platform::FileOpResult r = platform::trash_entry(p("ro/c.sud"));
        if (r.error != EACCES) return 1;
        if (r.trash_failure != Failure::none || !r.trash.empty()) return 2;
        if (r.reason() != "Permission denied") return 3;
        return 0;
      },
      why);
  ::chmod(p("ro").c_str(), 0755);
  if (code < 0) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << why;
}

TEST_F(FileOpsTrash, TheHomeTrashFollowsXdgDataHome) {
  EXPECT_EQ(platform::home_trash_dir(), root_ + "/data/Trash");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  if (!home.empty()) {
    EXPECT_EQ(platform::home_trash_dir(), home + "/.local/share/Trash");
  }
  EXPECT_EQ(platform::encode_trash_path("/x/ä b%#?.sud"), "/x/%C3%A4%20b%25%23%3F.sud");
}

using FileOpsRename = FileOpsTest;

TEST_F(FileOpsRename, RenameNeverReplaces) {
  struct Case {
    const char* what;
    bool without_flag, without_links;
  } cases[] = {{"no-replace flag", false, false},
               {"file system without the no-replace flag", true, false},
               {"file system without the no-replace flag and without hard links", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(p("a.sud"), "a");
    write(p("b.sud"), "b");
    fs::create_directories(p("empty"));
    fs::create_directories(p("full/x"));
    if (c.without_flag) platform::inject_failure(FileCall::renameat2, EINVAL);
    if (c.without_links) platform::inject_failure(FileCall::link, EPERM);
    EXPECT_EQ(platform::rename_entry(p("a.sud"), p("b.sud")).error, EEXIST);
    EXPECT_FALSE(platform::rename_entry(p("a.sud"), p("empty")).ok());
    EXPECT_FALSE(platform::rename_entry(p("full"), p("empty")).ok());
    EXPECT_FALSE(platform::rename_entry(p("full"), p("b.sud")).ok());
    EXPECT_EQ(read(p("a.sud")), "a");
    EXPECT_EQ(read(p("b.sud")), "b");
    EXPECT_TRUE(fs::is_empty(p("empty")));
    EXPECT_TRUE(fs::exists(p("full/x")));
    ASSERT_TRUE(platform::rename_entry(p("a.sud"), p("c.sud")).ok());
    EXPECT_EQ(read(p("c.sud")), "a");
    EXPECT_FALSE(fs::exists(p("a.sud")));
    // A folder is renamed with or without the flag.
    EXPECT_TRUE(platform::rename_entry(p("full"), p("new")).ok());
    EXPECT_FALSE(fs::exists(p("full")));
    EXPECT_TRUE(fs::exists(p("new/x")));
    // Nothing else is made on the way.
    EXPECT_EQ(names(root_), (std::vector<std::string>{"b.sud", "c.sud", "empty", "new"}));
    platform::clear_injected_failures();
    fs::remove_all(p("c.sud"));
    fs::remove_all(p("b.sud"));
    fs::remove_all(p("empty"));
    fs::remove_all(p("full"));
    fs::remove_all(p("new"));
  }
}

TEST_F(FileOpsRename, MakeFolderAndRemoveEntry) {
  ASSERT_TRUE(platform::make_folder(p("new")).ok());
  EXPECT_TRUE(fs::is_directory(p("new")));
  EXPECT_EQ(platform::make_folder(p("new")).error, EEXIST);
  platform::inject_failure(FileCall::mkdir, ENOSPC);
  EXPECT_EQ(platform::make_folder(p("other")).error, ENOSPC);
  EXPECT_FALSE(fs::exists(p("other")));
  platform::clear_injected_failures();
  make_nested(p("new/dir"));
  // A copied read-only folder keeps its mode and still goes again.
  ::chmod(p("new/dir/sub").c_str(), 0555);
  ASSERT_TRUE(platform::copy_entry(p("new/dir"), p("new/copy"), nullptr).ok());
  struct stat st;
  ASSERT_EQ(::stat(p("new/copy/sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0555u);
  ASSERT_TRUE(platform::remove_entry(p("new")).ok());
  EXPECT_FALSE(fs::exists(p("new")));
  EXPECT_EQ(platform::remove_entry(p("new")).error, ENOENT);
}

// Moves and deletes into the trash across file systems copy the entry and
// then remove the source; no user may end with files only half moved.
using FileOpsAcrossFileSystems = FileOpsTest;

TEST_F(FileOpsAcrossFileSystems, ASourceThisUserCannotRemoveWholeIsRefusedBeforeAnythingIsMade) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    bool folder;
    const char* foreign;  // a folder of another user inside the entry ("" none)
    mode_t foreign_mode;
    int error;
  } cases[] = {
      {"a file in a read-only folder", false, "", 0, EACCES},
      {"a folder in a read-only folder", true, "", 0, EACCES},
      {"a folder holding another user's folder", true, "sub/theirs", 0755, EACCES},
      {"a folder holding another user's file in a shared sticky folder", true, "sub/shared", 01777, EPERM},
  };
  int n = 0;
  for (const Case& c : cases) {
    if (c.foreign[0] != 0 && !root) continue;  // only root can give a folder to another user
    for (const bool trash : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (trash ? ", into the trash" : ", moved"));
      const std::string dir = p("case" + std::to_string(++n));
      const CaseEntry e = case_entry(dir, "/from/", n, c.folder, trash);
      const std::string &src = e.src, &dst = e.dst;
      fs::create_directories(trash_ + "/files");
      fs::create_directories(trash_ + "/info");
      std::vector<std::string> foreign;
      if (c.foreign[0] != 0) {
        // Stays root's: the folder and the file in it.
        const std::string theirs = src + "/" + c.foreign;
        write(theirs + "/x.sud", "theirs");
        ASSERT_EQ(::chmod(theirs.c_str(), c.foreign_mode), 0);
        foreign.push_back(theirs);
      } else {
        ASSERT_EQ(::chmod((dir + "/from").c_str(), 0555), 0);
      }
      const auto before = content(src);
      std::string why;
      const int code = run_as_ordinary_user(
          sandbox_paths(foreign),
          [&] {
            platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
            const platform::FileOpResult r =
                trash ? platform::trash_entry(src) : platform::move_entry(src, dst, nullptr);
            platform::clear_injected_failures();
            if (r.ok()) return 1;
            if (r.error != c.error) return 2;
            if (content(src) != before) return 3;
            if (!names(dir + "/to").empty()) return 4;  // no copy, nothing half-made
            if (!names(trash_ + "/files").empty() || !names(trash_ + "/info").empty()) return 5;
            if (!r.placed.empty()) return 6;
            return 0;
          },
          why);
      ::chmod((dir + "/from").c_str(), 0755);
      if (code < 0) GTEST_SKIP() << why;
      EXPECT_EQ(code, 0) << why;
      EXPECT_TRUE(nothing_lost(before, src, dst));
    }
  }
}

TEST_F(FileOpsAcrossFileSystems, ARemovalThatStopsPartWayKeepsTheWholeCopyAndSaysWhatIsLeft) {
  // The source could be removed when the operation checked it, and then a
  // removal fails (the tree changed meanwhile): the n-th unlink or rmdir.
  struct Case {
    const char* what;
    bool folder;
    FileCall call;
    int after;  // successful calls before the failing one
  } cases[] = {
      {"a file that cannot be unlinked", false, FileCall::unlink, 0},
      {"a folder whose second file cannot be unlinked", true, FileCall::unlink, 1},
      {"a folder whose first emptied folder cannot go", true, FileCall::rmdir, 0},
      {"a folder that cannot go once emptied", true, FileCall::rmdir, 3},  // src, sub, sub/deep, empty
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const bool trash : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (trash ? ", into the trash" : ", moved"));
      const std::string dir = p("case" + std::to_string(++n));
      const CaseEntry e = case_entry(dir, "/", n, c.folder, trash);
      const std::string &name = e.name, &src = e.src, &dst = e.dst;
      const auto before = content(src);
      platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
      platform::inject_failure(c.call, EACCES, c.after, 1);
      const platform::FileOpResult r = trash ? platform::trash_entry(src) : platform::move_entry(src, dst, nullptr);
      platform::clear_injected_failures();
      EXPECT_EQ(r.error, EACCES);
      EXPECT_TRUE(nothing_lost(before, src, dst));
      const bool info = fs::exists(trash_ + "/info/" + name + ".trashinfo");
      if (c.folder) {
        // The whole entry at its new place (in the trash with its info), and
        // the entry where the removal stopped still at the source.
        EXPECT_EQ(r.placed, dst);
        EXPECT_EQ(content(dst), before);
        EXPECT_TRUE(fs::exists(fs::symlink_status(r.path))) << r.path;
        EXPECT_EQ(r.path.compare(0, src.size(), src), 0) << r.path;
        EXPECT_EQ(info, trash);
      } else {
        // A file is still whole where it was: nothing has moved.
        EXPECT_TRUE(r.placed.empty());
        EXPECT_EQ(content(src), before);
        EXPECT_FALSE(fs::exists(dst));
        EXPECT_FALSE(info);
      }
      EXPECT_TRUE(names(dir + "/to").size() <= (c.folder && !trash ? 1u : 0u));
    }
  }
}

using FileOpsAttributes = FileOpsTest;

TEST_F(FileOpsAttributes, EntriesMapToTheUsableAndProtectedBits) {
  write(p("file.sud"), "x");
  fs::create_directories(p("dir"));
  fs::create_symlink("file.sud", p("link"));
  ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0644), 0);
  write(p(".hidden"), "x");
  write(p("ro.sud"), "x");
  ::chmod(p("ro.sud").c_str(), 0444);
  fs::create_directories(p("rodir"));
  ::chmod(p("rodir").c_str(), 0555);
  struct Case {
    const char* name;
    int bits;
    bool usable;
    bool protect;
  } cases[] = {
      {"file.sud", platform::ATTR_NORMAL, true, false},
      {"dir", platform::ATTR_DIRECTORY, true, false},
      {"link", 0, false, false},
      {"fifo", platform::ATTR_DEVICE, false, true},
      {".hidden", platform::ATTR_NORMAL | platform::ATTR_HIDDEN, true, true},
      {"ro.sud", platform::ATTR_NORMAL | platform::ATTR_READONLY, true, true},
      {"rodir", platform::ATTR_DIRECTORY | platform::ATTR_READONLY, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bits = platform::entry_attributes(p(c.name));
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ((bits & platform::ATTR_USABLE_MASK) != 0, c.usable);
    EXPECT_EQ((bits & platform::ATTR_PROTECTED_MASK) != 0, c.protect);
  }
  EXPECT_EQ(platform::entry_attributes(p("missing")), -1);
  ::chmod(p("rodir").c_str(), 0755);
}

// ---- Ended in the middle --------------------------------------------------------------------------------

// Each operation is ended (as by a crash or a kill) before each of its calls
// that move, make or remove an entry, write a file or write a line of its
// record, in turn, in a child process; after each end the next start
// (interrupted_operations) deals with what the operation left, and the start
// after it finds nothing more: every file of the user's stands at its own name (for the source of a
// move or a copy, also at the target) or in the trash with its info file;
// what the operation made on its way that holds nothing found nowhere else
// (a copy of a source that stands whole, an empty entry made to take a name,
// a second name, an info file without its entry) is gone, and the notice
// says so; the rest is named with what it holds; no record is left. Run as
// the file system is, where renameat2 takes no flags, and where no hard link
// can be made either.
class FileOpsEnded : public FileOpsTest {
 public:
  enum Kind { kCopy, kMove, kTrash, kRename };
  struct Scenario {
    const char* what;
    Kind kind;
    bool folder;
    bool replace;  // a confirmed replacement of an entry at the target
    bool cross;    // across file systems (the first renameat2 meets EXDEV)
  };

 protected:
  // A file or a folder of files, links and an empty folder whose bytes are
  // found nowhere else (tag).
  void make_entry(const std::string& path, bool folder, const std::string& tag) {
    if (!folder) {
      write(path, tag + " file");
      return;
    }
    write(path + "/a.sud", tag + std::string(128, 'a'));
    write(path + "/sub/b.sud", tag + std::string(70000, 'b'));
    write(path + "/sub/deep/c.txt", tag + " c");
    fs::create_directories(path + "/empty");
    fs::create_symlink("a.sud", path + "/link");
  }
  std::string src(const Scenario& s) const { return p(std::string("from/") + (s.folder ? "E" : "e.sud")); }
  std::string dst(const Scenario& s) const { return p(std::string("to/") + (s.folder ? "E" : "e.sud")); }
  std::string in_trash(const Scenario& s) const { return trash_ + "/files/" + (s.folder ? "E" : "e.sud"); }

  // The sandbox as the scenario begins.
  void arrange(const Scenario& s) {
    for (const auto& e : fs::directory_iterator(root_)) fs::remove_all(e.path());
    fs::create_directories(p("from"));
    fs::create_directories(p("to"));
    make_entry(src(s), s.folder, "new");
    if (s.replace) make_entry(dst(s), s.folder, "old");
  }

  platform::FileOpResult run(const Scenario& s) const {
    switch (s.kind) {
      case kCopy:
        return platform::copy_entry(src(s), dst(s), say_yes);
      case kMove:
        return platform::move_entry(src(s), dst(s), say_yes);
      case kTrash:
        return platform::trash_entry(src(s));
      case kRename:
        return platform::rename_entry(src(s), dst(s));
    }
    return {};
  }

  // The entries directly in the folders an operation works in.
  std::vector<std::string> entries_around() const {
    std::vector<std::string> out;
    for (const std::string& dir : {p("from"), p("to"), trash_ + "/files", trash_ + "/info", p("records")}) {
      if (!fs::exists(dir)) continue;
      for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().string());
    }
    return out;
  }

  // An entry as the ended operation left it, before the next start.
  struct Seen {
    bool stands = false;
    bool empty = false;  // an empty file or folder
    ino_t ino = 0;
    Tree content;
  };
  static Seen seen(const std::string& path) {
    Seen out;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return out;
    out.stands = true;
    out.ino = st.st_ino;
    out.empty = S_ISDIR(st.st_mode) ? fs::is_empty(path) : S_ISREG(st.st_mode) && st.st_size == 0;
    out.content = content(path);
    return out;
  }

  // The notice's part that names what stands, and the part that names what
  // was removed.
  static std::string stands_part(const std::string& notice) {
    const size_t at = notice.find(" What stands of it: ");
    return at == std::string::npos ? std::string() : notice.substr(at, notice.find(" Removed, ") - at);
  }
  static std::string removed_part(const std::string& notice) {
    const size_t at = notice.find(" Removed, ");
    return at == std::string::npos ? std::string() : notice.substr(at);
  }

  // Checks what the next start left and said, after an end before step n;
  // before: the user's entries as the scenario began; src_seen, dst_seen,
  // trash_seen: the entries as the end left them.
  void check_left(const Scenario& s, const std::vector<std::pair<std::string, Tree>>& before,
                  const std::string& notice, const Seen& src_seen, const Seen& dst_seen, const Seen& trash_seen,
                  bool noted_whole = true) {
    // Nothing is left besides the user's entries at their names and the
    // trash's entries with their info files: no part copy, empty entry or
    // second name stays hidden, and no record stays.
    for (const std::string& path : entries_around()) {
      if (path == src(s) || path == dst(s)) continue;
      const std::string name = path.substr(path.rfind('/') + 1);
      if (path == trash_ + "/files/" + name) {
        EXPECT_TRUE(fs::exists(trash_ + "/info/" + name + ".trashinfo")) << path << "; the notice: " << notice;
      } else if (path == trash_ + "/info/" + name) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(trash_ + "/files/" + name.substr(0, name.size() - 10))))
            << path << "; the notice: " << notice;
      } else {
        ADD_FAILURE() << path << " is left after the start; the notice: " << notice;
      }
    }
    // Every file of the user's stands somewhere whole.
    for (const auto& [top, files] : before) {
      std::vector<std::string> places;
      for (const std::string& path : entries_around())
        if (path.rfind(trash_ + "/files/", 0) == 0) places.push_back(path);
      places.push_back(top);
      if (top == src(s)) places.push_back(dst(s));
      for (const auto& [rel, bytes] : files) {
        if (bytes == "<dir>") continue;
        bool found = false;
        for (const std::string& place : places) {
          const Tree there = content(place);
          const auto it = there.find(rel);
          found = found || (it != there.end() && it->second == bytes);
        }
        EXPECT_TRUE(found) << top << "/" << rel << " stands nowhere; the notice: " << notice;
      }
    }
    const Tree& moved = before.front().second;
    const std::string removed = removed_part(notice), stands = stands_part(notice);
    // An empty entry the operation made to take a name (at the target or in
    // the trash) is said to be that, and goes; nowhere is it called the
    // target or the entry in the trash.
    for (const auto& [path, at] : {std::pair<std::string, const Seen*>{dst(s), &dst_seen}, {in_trash(s), &trash_seen}}) {
      if (!at->stands || !at->empty || src_seen.content != moved) continue;
      EXPECT_NE(removed.find(path + " (an empty entry it had made to take the name for it, holding nothing)"),
                std::string::npos)
          << notice;
      EXPECT_EQ(stands.find(path + " ("), std::string::npos) << notice;
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << notice;
    }
    // A second name made while the source still stands goes; the source
    // stays whole at its name.
    for (const auto& [path, at] : {std::pair<std::string, const Seen*>{dst(s), &dst_seen}, {in_trash(s), &trash_seen}}) {
      if (!at->stands || !src_seen.stands || at->ino != src_seen.ino || s.folder) continue;
      EXPECT_NE(removed.find(path + " (a second name it had given " + src(s) + ", which stands at its name)"),
                std::string::npos)
          << notice;
      EXPECT_EQ(content(src(s)), moved) << notice;
    }
    // The source as it stands: whole, or what is left of it beside a whole
    // copy, which the notice names.
    // (A source whose removal began, once its copy was whole elsewhere, is
    // named so even before its first entry went.)
    // (Whole as the record says: ended before that note, the source is
    // whole and nothing of it was removed yet.)
    const bool copied =
        s.cross && noted_whole && (s.kind == kTrash ? trash_seen.content : dst_seen.content) == moved;
    if (!notice.empty() && src_seen.stands && fs::exists(fs::symlink_status(src(s)))) {
      if (!copied) {
        EXPECT_EQ(src_seen.content, moved);
        EXPECT_NE(stands.find(src(s) + " (its source, whole, at its name)"), std::string::npos) << notice;
      } else {
        const std::string whole = s.kind == kTrash ? "in the trash as " + in_trash(s) : "at " + dst(s);
        EXPECT_NE(stands.find(src(s) + " (what is left of its source, which was being removed: the whole entry is " +
                              whole + ")"),
                  std::string::npos)
            << notice;
        EXPECT_EQ(content(s.kind == kTrash ? in_trash(s) : dst(s)), moved) << notice;
      }
    }
  }

  // Runs the scenario ended before each step in turn, then whole.
  void run_ended(const Scenario& s, const char* condition, const std::function<void()>& condition_on) {
    SCOPED_TRACE(std::string(s.what) + condition);
    int ends = 0;
    for (long n = 0; n < 400; n++) {
      arrange(s);
      std::vector<std::pair<std::string, Tree>> before;
      for (const std::string& top : {src(s), dst(s)})
        if (fs::exists(fs::symlink_status(top))) before.emplace_back(top, content(top));
      const RunEnd end = run_ended_before_call(n, [&] {
        platform::set_operation_records(p("records"));
        condition_on();
        if (s.cross) platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
        const platform::FileOpResult r = run(s);
        if (!r.ok()) {
          std::fprintf(stderr, "%s\n", r.reason().c_str());
          ::_exit(1);
        }
      }, platform::kEveryCall);
      ASSERT_NE(end, RunEnd::lost) << "step " << n;
      const Seen src_seen = seen(src(s)), dst_seen = seen(dst(s)), trash_seen = seen(in_trash(s));
      bool noted_whole = false;
      if (fs::exists(p("records")))
        for (const auto& e : fs::directory_iterator(p("records")))
          noted_whole = noted_whole || read(e.path().string()).find("\nwhole ") != std::string::npos;
      std::string notice;
      for (const std::string& line : platform::interrupted_operations(p("records"))) notice += line;
      EXPECT_TRUE(platform::interrupted_operations(p("records")).empty());
      EXPECT_TRUE(!fs::exists(p("records")) || fs::is_empty(p("records"))) << notice;
      if (end == RunEnd::finished) {
        // Done: the entry is at its target (or in the trash), a replaced
        // one in the trash, and nothing else is left, nor any record.
        EXPECT_EQ(notice, "");
        const Tree moved = before.front().second;
        if (s.kind == kTrash) {
          EXPECT_EQ(content(in_trash(s)), moved);
        } else {
          EXPECT_EQ(content(dst(s)), moved);
          if (s.replace) {
            EXPECT_EQ(content(in_trash(s)), before.back().second);
          }
        }
        EXPECT_EQ(fs::exists(fs::symlink_status(src(s))), s.kind == kCopy);
        check_left(s, before, "", src_seen, dst_seen, trash_seen);
        break;
      }
      ends++;
      SCOPED_TRACE("ended before step " + std::to_string(n));
      check_left(s, before, notice, src_seen, dst_seen, trash_seen, noted_whole);
    }
    EXPECT_GE(ends, 1);
  }
};

// The scenarios, each run as the file system is; those on one file system
// also where renameat2 takes no flags, and where no hard link is made either
// (three tests, each within its time on a slow machine).
const FileOpsEnded::Scenario kEndedScenarios[] = {
    {"copy of a file over another", FileOpsEnded::kCopy, false, true, false},
    {"copy of a folder over another", FileOpsEnded::kCopy, true, true, false},
    {"move of a file over another", FileOpsEnded::kMove, false, true, false},
    {"move of a folder over another", FileOpsEnded::kMove, true, true, false},
    {"move of a file", FileOpsEnded::kMove, false, false, false},
    {"move of a folder", FileOpsEnded::kMove, true, false, false},
    {"rename of a file", FileOpsEnded::kRename, false, false, false},
    {"rename of a folder", FileOpsEnded::kRename, true, false, false},
    {"delete of a file into the trash", FileOpsEnded::kTrash, false, false, false},
    {"delete of a folder into the trash", FileOpsEnded::kTrash, true, false, false},
    {"move of a folder to another file system", FileOpsEnded::kMove, true, false, true},
    {"move of a folder over another on another file system", FileOpsEnded::kMove, true, true, true},
    {"delete of a folder into a trash on another file system", FileOpsEnded::kTrash, true, false, true},
};

TEST_F(FileOpsEnded, EachEntryStandsAtItsNameInTheTrashOrIsNamedAtTheNextStart) {
  for (const Scenario& s : kEndedScenarios) run_ended(s, "", [] {});
}

TEST_F(FileOpsEnded, WhereRenameTakesNoFlagsEachEntryStandsAtItsNameInTheTrashOrIsNamed) {
  for (const Scenario& s : kEndedScenarios)
    if (!s.cross)
      run_ended(s, ", renameat2 without flags", [] { platform::inject_failure(FileCall::renameat2, EINVAL); });
}

TEST_F(FileOpsEnded, WhereNoHardLinkIsMadeEitherEachEntryStandsAtItsNameInTheTrashOrIsNamed) {
  for (const Scenario& s : kEndedScenarios)
    if (!s.cross)
      run_ended(s, ", renameat2 without flags, no hard links", [] {
        platform::inject_failure(FileCall::renameat2, EINVAL);
        platform::inject_failure(FileCall::link, EPERM);
      });
}

// The records folder's disk full after k lines of the operation's record
// (k = 0: not even its first). A note that the next start's judgement rests
// on (a copy being made, an empty entry taking a name, an entry going into
// the trash, a copy that is whole before its source goes) stops the step it
// guards when the record cannot take it: the operation fails with the disk's
// reason, the source whole and nothing left at the target or in the trash.
// With a move or a delete across file systems also ended before each of its
// calls that move or remove an entry, every file of the user's stands whole
// at its name, at the target or in the trash, and what the next start says
// of the source is true: never is a source partly removed called whole.
TEST_F(FileOpsEnded, ANoteTheRecordCannotTakeStopsTheStepItGuards) {
  struct Case {
    Scenario s;
    bool ended;  // also ended before each step
    std::function<void()> condition_on;
  };
  const auto no_flags = [] { platform::inject_failure(FileCall::renameat2, EINVAL); };
  const auto no_flags_no_links = [] {
    platform::inject_failure(FileCall::renameat2, EINVAL);
    platform::inject_failure(FileCall::link, EPERM);
  };
  const Case cases[] = {
      {{"move of a folder to another file system", kMove, true, false, true}, true, [] {}},
      {{"move of a file to another file system", kMove, false, false, true}, true, [] {}},
      {{"delete of a folder into a trash on another file system", kTrash, true, false, true}, true, [] {}},
      {{"copy of a folder", kCopy, true, false, false}, false, [] {}},
      {{"rename of a folder, renameat2 without flags", kRename, true, false, false}, false, no_flags},
      {{"rename of a file, renameat2 without flags, no hard links", kRename, false, false, false}, false,
       no_flags_no_links},
      {{"delete of a file into the trash", kTrash, false, false, false}, false, [] {}},
  };
  for (const Case& c : cases) {
    const Scenario& s = c.s;
    for (int k = 0; k < 6; k++) {
      SCOPED_TRACE(std::string(s.what) + ", the records full after " + std::to_string(k) + " lines");
      bool stopped = false;
      for (long n = 0; n < 200; n++) {
        arrange(s);
        const Tree moved = content(src(s));
        const std::string result = p("result");
        const RunEnd end = run_ended_before_call(c.ended ? n : -1, [&] {
          platform::set_operation_records(p("records"));
          c.condition_on();
          if (s.cross) platform::inject_failure(FileCall::renameat2, EXDEV, 0, 1);
          platform::inject_failure(FileCall::record_write, ENOSPC, k);
          const platform::FileOpResult r = run(s);
          platform::clear_injected_failures();
          write(result, std::to_string(r.error) + " " + r.path);
        });
        ASSERT_NE(end, RunEnd::lost) << "step " << n;
        std::string notice;
        for (const std::string& line : platform::interrupted_operations(p("records"))) notice += line;
        EXPECT_TRUE(!fs::exists(p("records")) || fs::is_empty(p("records"))) << notice;
        SCOPED_TRACE(end == RunEnd::ended ? "ended before step " + std::to_string(n) : std::string("finished"));
        // Every file of the user's stands whole somewhere.
        std::vector<std::string> places = {src(s), dst(s)};
        if (fs::exists(trash_ + "/files"))
          for (const auto& e : fs::directory_iterator(trash_ + "/files")) places.push_back(e.path().string());
        for (const auto& [rel, bytes] : moved) {
          bool found = false;
          for (const std::string& place : places) {
            const Tree there = content(place);
            const auto it = there.find(rel);
            found = found || (it != there.end() && it->second == bytes);
          }
          EXPECT_TRUE(found) << rel << " stands nowhere; the notice: " << notice;
        }
        // What the notice says of the source is true.
        const std::string whole_source = src(s) + " (its source, whole, at its name)";
        if (notice.find(whole_source) != std::string::npos) {
          EXPECT_EQ(content(src(s)), moved) << notice;
        }
        const std::string left = src(s) + " (what is left of its source, which was being removed: the whole entry is ";
        if (const size_t at = notice.find(left); at != std::string::npos) {
          std::string whole = notice.substr(at + left.size());
          whole = whole.substr(0, whole.find(')'));
          if (whole.rfind("in the trash as ", 0) == 0) whole = whole.substr(16);
          if (whole.rfind("at ", 0) == 0) whole = whole.substr(3);
          EXPECT_EQ(content(whole), moved) << notice;
        }
        if (end == RunEnd::ended) continue;
        // Finished: done whole, or stopped by the full disk with the source
        // as it was and nothing made.
        EXPECT_EQ(notice, "");
        std::istringstream said(read(result));
        int error = -1;
        std::string path;
        said >> error >> path;
        if (error != 0) {
          stopped = true;
          EXPECT_EQ(error, ENOSPC);
          EXPECT_EQ(path, p("records"));
          EXPECT_EQ(content(src(s)), moved);
          EXPECT_EQ(names(p("to")), std::vector<std::string>{});
          EXPECT_FALSE(fs::exists(trash_ + "/files") && !fs::is_empty(trash_ + "/files"));
          EXPECT_FALSE(fs::exists(trash_ + "/info") && !fs::is_empty(trash_ + "/info"));
        }
        break;
      }
      // No record at all: nothing is done.
      if (k == 0) {
        EXPECT_TRUE(stopped);
      }
    }
  }
}

// What the records folder holds besides records: a record a run ended before
// its first line was out (no step of its operation had run) goes without a
// word; a file that is no record of ours, or one not read whole, stays as it
// is. A record of an earlier form (whole paths; without identities) is
// still read. One
// that cannot be opened is named with the reason, and stays.
// Where no lock is had, every one of them stays, unread: a record without
// its run may be one that a run still going is beginning.
TEST_F(FileOpsEnded, ARecordCutBeforeItsFirstLineGoesAndAnyOtherFileStays) {
  struct Case {
    const char* what;
    std::string text;
    bool named, stays;
  } cases[] = {
      {"an empty record", "", false, false},
      {"a record cut in its first line", "vorel oper", false, false},
      {"a record of its first line alone", "vorel operation 3\n", true, false},
      {"a record of the second form, its first line alone", "vorel operation 2\n", true, false},
      {"a record of the earlier form", "vorel operation 1\nwhat copy\nsource /nowhere\n", true, false},
      {"a file of someone else's", "notes\n", false, true},
      {"a first line of another version", "vorel operation 4\n", false, true},
      {"a record too large to be read", "vorel operation 2\n" + std::string(1 << 20, 'x'), false, true},
  };
  for (const bool sole : {true, false}) {
    platform::set_sole_run(sole);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (sole ? "" : ", no lock"));
      const std::string record = p("records") + "/op-x1.rec";
      write(record, c.text);
      const std::vector<std::string> lines = platform::interrupted_operations(p("records"));
      EXPECT_EQ(lines.size(), sole && c.named ? 1u : 0u);
      EXPECT_EQ(fs::exists(record), !sole || c.stays);
      fs::remove(record);
    }
    // One that cannot be opened (a link at its name, never followed) stays,
    // and every start says so, with the reason.
    const std::string record = p("records") + "/op-x2.rec";
    fs::create_symlink(p("elsewhere.rec"), record);
    for (int start = 0; start < 2; start++)
      EXPECT_EQ(platform::interrupted_operations(p("records")),
                std::vector<std::string>{"Can't read " + record + ", a record of a file operation: " +
                                         platform::error_text(ELOOP) + "; it was left as it is\n"});
    EXPECT_TRUE(fs::is_symlink(record));
    fs::remove(record);
  }
  platform::set_sole_run(true);
}

// A record names the run that wrote it. Where no lock is had, a start
// removes and names only the records of runs that have ended: one of a run
// that still goes (a second run on a home folder that gives no lock) is left
// as it is, entries and all, and so is one whose run cannot be told to go or
// to have ended (another host); a killed run its parent has not collected
// (a zombie) has ended, and so has a run of an earlier boot of this host. A
// start that holds the lock reads the records of runs that cannot be told to
// go, but one whose process still runs (it started without the lock) is left
// to it then too.
TEST_F(FileOpsEnded, ARecordOfARunThatStillGoesIsLeftToIt) {
  // A run that goes: a child that makes a scratch file within a record of
  // its own, and waits.
  const std::string records = p("records"), scratch = p("scratch.tmp");
  const auto going_run = [&] {
    return std::make_unique<GoingRun>([&](const std::function<void()>& hold) {
      platform::set_operation_records(records);
      platform::OperationRecord record("rewrite", p("file.sud"), std::string());
      write(scratch, "a rewrite going on");
      platform::note_entry(platform::LeftEntry::scratch, scratch);
      hold();
    });
  };
  const auto read_as_ended = [&](const std::string& record) {
    const std::vector<std::string> lines = platform::interrupted_operations(records);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(scratch + " (an unfinished new "), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(scratch));
  };
  for (const char* end : {"killed, not collected", "ended", "going, this run holding the lock"}) {
    SCOPED_TRACE(end);
    std::unique_ptr<GoingRun> child = going_run();
    ASSERT_TRUE(child->holding());
    ASSERT_EQ(names(records).size(), 1u);
    const std::string going = records + "/" + names(records)[0];
    platform::set_sole_run(false);
    EXPECT_TRUE(platform::interrupted_operations(records).empty());
    EXPECT_TRUE(fs::exists(going));
    EXPECT_EQ(read(scratch), "a rewrite going on");
    if (end == std::string("killed, not collected")) {
      ASSERT_TRUE(child->kill_uncollected());
      read_as_ended(going);
    } else if (end == std::string("ended")) {
      ASSERT_TRUE(child->end());
      read_as_ended(going);
    } else {
      platform::set_sole_run(true);
      EXPECT_TRUE(platform::interrupted_operations(records).empty());
      EXPECT_TRUE(fs::exists(going));
      EXPECT_EQ(read(scratch), "a rewrite going on");
      ASSERT_TRUE(child->end());
      read_as_ended(going);
    }
    child.reset();
  }

  // Records of runs named by hand: (this host's words) with another
  // process id, boot or host.
  std::istringstream mine(platform::this_run_words());
  std::string pid, start, boot, host;
  mine >> pid >> start >> boot >> host;
  struct Case {
    const char* what;
    std::string run;
    bool read_without_lock, read_alone;
  } cases[] = {
      {"this run", platform::this_run_words(), false, false},
      {"another host", pid + " " + start + " " + boot + " elsewhere", false, true},
      {"an earlier boot of this host", pid + " " + start + " 00000000-dead " + host, true, true},
      {"a process that ended", "999999999 " + start + " " + boot + " " + host, true, true},
      {"another process of the same number", pid + " 1" + start + " " + boot + " " + host, true, true},
      {"no run", "", false, true},
  };
  for (const Case& k : cases) {
    for (const bool sole : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (sole ? ", this run alone" : ", no lock"));
      platform::set_sole_run(sole);
      const std::string record = records + "/op-x2.rec";
      write(record, "vorel operation 2\nrun " + k.run + "\nwhat rename\nsource " + p("a") + " -\n");
      const bool read_it = sole ? k.read_alone : k.read_without_lock;
      EXPECT_EQ(platform::interrupted_operations(records).size(), read_it ? 1u : 0u);
      EXPECT_EQ(fs::exists(record), !read_it);
      fs::remove(record);
    }
  }
  platform::set_sole_run(true);
}

}  // namespace
