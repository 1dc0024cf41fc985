// A file rewritten as a whole (ReplacementFile): its temporary file is a new
// file of its own, so entries of the user's beside the target are never
// emptied, written through or removed; and a target that is a link stays a
// link, the file it names taking the new bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "tests/support/killed_run.h"
#include "tests/support/trash_sandbox.h"

namespace {

namespace fs = std::filesystem;

class ReplacementFiles : public TrashSandboxTest {
 protected:
  static std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The target rewritten with bytes through a replacement opened with
  // temp_name (nullptr: the hidden name); false when a step failed.
  static bool rewrite(const std::string& target, const char* temp_name, const std::string& bytes) {
    platform::ReplacementFile out;
    const bool opened = temp_name != nullptr ? out.open(target, temp_name) : out.open(target);
    return opened && out.write(bytes.data(), bytes.size()) && out.commit();
  }
};

TEST_F(ReplacementFiles, EntriesBesideTheTargetAreNeverEmptiedWrittenThroughOrRemoved) {
  // What a user may have at the name the program once used for its scratch
  // file, and at the names its scratch files take now.
  struct Case {
    const char* what;
    std::function<void(const std::string& at)> make;
  } cases[] = {
      {"a file", [](const std::string& at) { write(at, "the user's own bytes"); }},
      {"a link to a file elsewhere", [this](const std::string& at) { fs::create_symlink(p("elsewhere.txt"), at); }},
      {"a dangling link", [this](const std::string& at) { fs::create_symlink(p("gone.txt"), at); }},
      {"a folder", [](const std::string& at) { write(at + "/inside", "kept"); }},
  };
  write(p("elsewhere.txt"), "not to be written through");
  int n = 0;
  for (const Case& c : cases) {
    for (const char* temp_name : {"___temp.tmp", static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE(std::string(c.what) + (temp_name != nullptr ? ", named scratch" : ", hidden scratch"));
      const std::string dir = p("case" + std::to_string(++n));
      write(dir + "/p.sud", "old");
      // The old fixed name and the names tried first.
      const std::vector<std::string> taken = temp_name != nullptr
                                                 ? std::vector<std::string>{"___temp.tmp", "___temp.aaaaaa.tmp"}
                                                 : std::vector<std::string>{".vorel-aaaaaa.tmp"};
      for (const std::string& name : taken) c.make(dir + "/" + name);
      const auto before = tree(dir);
      platform::inject_scratch_tails({"aaaaaa"});
      ASSERT_TRUE(rewrite(dir + "/p.sud", temp_name, "new"));
      // An abandoned replacement removes only its own file.
      {
        platform::inject_scratch_tails({"aaaaaa"});
        platform::ReplacementFile out;
        ASSERT_TRUE(temp_name != nullptr ? out.open(dir + "/p.sud", temp_name) : out.open(dir + "/p.sud"));
        ASSERT_TRUE(out.write("abandoned", 9));
      }
      platform::clear_injected_failures();
      auto after = before;
      after["p.sud"] = "new";
      EXPECT_EQ(tree(dir), after);
      EXPECT_EQ(read(p("elsewhere.txt")), "not to be written through");
      EXPECT_FALSE(fs::exists(fs::symlink_status(p("gone.txt"))));
    }
  }
}

TEST_F(ReplacementFiles, TheScratchFileIsNamedAfterItsKindAndGoesAtTheCommit) {
  write(p("vorel.dfs"), "old");
  platform::inject_scratch_tails({"k2x9qa"});
  platform::ReplacementFile out;
  ASSERT_TRUE(out.open(p("vorel.dfs"), "vorel.dfs.tmp"));
  EXPECT_EQ(names(root_), (std::vector<std::string>{"vorel.dfs", "vorel.dfs.k2x9qa.tmp"}));
  ASSERT_TRUE(out.write("new", 3));
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(names(root_), (std::vector<std::string>{"vorel.dfs"}));
  EXPECT_EQ(read(p("vorel.dfs")), "new");
}

// The replacement takes the name only while the name still holds, byte for
// byte, what stood there when the rewrite began (or what the file it was read
// from held), whatever its entry, size and times: another program's change
// meanwhile is never undone, also one that keeps the size and puts the time
// back. The rewrite then
// fails, says that the file changed since it was read, leaves the other
// program's file as it is and removes its scratch file.
TEST_F(ReplacementFiles, AFileChangedSinceItWasReadIsNotReplaced) {
  const auto set_time = [this](const std::string& name, time_t sec) {
    const timespec times[2] = {{sec, 0}, {sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  struct Case {
    const char* what;
    bool stands;  // a file at the name as the rewrite begins
    std::function<void()> change;
    const char* after;  // what the name holds then ("" none)
  } cases[] = {
      {"left as it was", true, [] {}, "new"},
      {"replaced by a rename", true,
       [&] {
         write(p("other.tmp"), "other");
         fs::rename(p("other.tmp"), p("f.sud"));
       },
       "other"},
      {"written in place, its size changed", true, [&] { write(p("f.sud"), "longer bytes"); }, "longer bytes"},
      {"written in place, its size kept, its time put back", true,
       [&] {
         write(p("f.sud"), "OLD");
         set_time("f.sud", 1000000000);
       },
       "OLD"},
      {"replaced by a file of its size, its time put back", true,
       [&] {
         write(p("other.tmp"), "odd");
         set_time("other.tmp", 1000000000);
         fs::rename(p("other.tmp"), p("f.sud"));
       },
       "odd"},
      // Its bytes are what it held: no change.
      {"its bytes written again", true, [&] { write(p("f.sud"), "old"); }, "new"},
      {"a copy of its bytes renamed in", true,
       [&] {
         write(p("other.tmp"), "old");
         fs::rename(p("other.tmp"), p("f.sud"));
       },
       "new"},
      {"removed", true, [&] { fs::remove(p("f.sud")); }, ""},
      {"made where none stood", false, [&] { write(p("f.sud"), "made"); }, "made"},
      {"none before, none now", false, [] {}, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(p("f.sud"));
    if (c.stands) {
      write(p("f.sud"), "old");
      set_time("f.sud", 1000000000);
    }
    platform::ReplacementFile out;
    ASSERT_TRUE(out.open(p("f.sud"), "___temp.tmp"));
    ASSERT_TRUE(out.write("new", 3));
    c.change();
    const bool replaced = std::string(c.after) == "new";
    EXPECT_EQ(out.commit(), replaced);
    EXPECT_EQ(out.error(), replaced ? 0 : platform::CHANGED_SINCE_READ);
    EXPECT_EQ(fs::exists(p("f.sud")), c.after[0] != 0);
    if (c.after[0] != 0) {
      EXPECT_EQ(read(p("f.sud")), c.after);
    }
    std::vector<std::string> left = names(root_);
    left.erase(std::remove(left.begin(), left.end(), "f.sud"), left.end());
    EXPECT_EQ(left, std::vector<std::string>{});
  }
  EXPECT_EQ(platform::write_failure_text(p("f.sud"), platform::CHANGED_SINCE_READ),
            p("f.sud") + " changed since it was read: nothing written\n");

  // The bytes the caller read are the ones expected, though another file
  // took the name before the replacement was opened, or the file grew, or
  // changed a byte, after.
  const std::vector<uint8_t> was{'r', 'e', 'a', 'd'};
  const struct {
    const char* name;
    std::function<void()> change;
    const char* after;
  } changes[] = {
      {"another file at the name first", [&] { write(p("f.sud"), "other"); }, "other"},
      {"grown", [&] { write(p("f.sud"), "read+"); }, "read+"},
      {"a byte changed", [&] { write(p("f.sud"), "reaD"); }, "reaD"},
      {"as read", [] {}, "new"},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    write(p("f.sud"), "read");
    const bool first = std::string(c.name) == "another file at the name first";
    if (first) c.change();
    platform::ReplacementFile out;
    ASSERT_TRUE(out.open(p("f.sud"), "___temp.tmp", was));
    if (!first) c.change();
    ASSERT_TRUE(out.write("new", 3));
    const bool replaced = std::string(c.after) == "new";
    EXPECT_EQ(out.commit(), replaced);
    EXPECT_EQ(out.error(), replaced ? 0 : platform::CHANGED_SINCE_READ);
    EXPECT_EQ(read(p("f.sud")), c.after);
    EXPECT_EQ(names(root_), (std::vector<std::string>{"f.sud"}));
  }
}

// The replacement keeps the replaced file's owner, group and permission
// bits: a puzzle file of the user's rewritten by a run as root stays the
// user's. (Only root may give a file away, so an ordinary run checks the
// bits alone.)
TEST_F(ReplacementFiles, TheReplacementKeepsTheOwnerAndPermissionBits) {
  write(p("mine.sud"), "old");
  ASSERT_EQ(::chmod(p("mine.sud").c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(p("mine.sud").c_str(), 4321, 4322), 0);
  }
  ASSERT_TRUE(rewrite(p("mine.sud"), "___temp.tmp", "new"));
  struct stat st;
  ASSERT_EQ(::stat(p("mine.sud").c_str(), &st), 0);
  EXPECT_EQ(read(p("mine.sud")), "new");
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}

// A file shared through its group, owned by another user and rewritten by a
// member of that group, keeps its group (which this user may give), so the
// group's members can still write it. Only root can set the case up.
TEST_F(ReplacementFiles, AFileOfAnotherUserKeepsItsGroupWhereThisUserMayGiveIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
  char tmpl[] = "/tmp/vorel-shared-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  const std::string file = dir + "/p.sud";
  write(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const gid_t group = 4322;
    if (::setgroups(1, &group) != 0 || ::setgid(4323) != 0 || ::setuid(4323) != 0) ::_exit(2);
    ::_exit(rewrite(file, "___temp.tmp", "new") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  fs::remove_all(dir);
}

TEST_F(ReplacementFiles, ATargetThatIsALinkStaysALinkAndTheFileItNamesIsReplaced) {
  write(p("real/p.sud"), "old");
  ASSERT_EQ(::chmod(p("real/p.sud").c_str(), 0640), 0);
  fs::create_symlink("real/p.sud", p("link.sud"));
  fs::create_symlink("link.sud", p("chain.sud"));
  fs::create_symlink(p("real/p.sud"), p("absolute.sud"));
  fs::create_symlink("real/new.sud", p("dangling.sud"));
  for (const char* link : {"link.sud", "chain.sud", "absolute.sud"}) {
    SCOPED_TRACE(link);
    const std::string bytes = std::string("written through ") + link;
    ASSERT_TRUE(rewrite(p(link), "___temp.tmp", bytes));
    EXPECT_TRUE(fs::is_symlink(p(link)));
    EXPECT_EQ(read(p("real/p.sud")), bytes);
    struct stat st;
    ASSERT_EQ(::stat(p("real/p.sud").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  // A link to a file not yet made makes it, and stays a link.
  ASSERT_TRUE(rewrite(p("dangling.sud"), "___temp.tmp", "made"));
  EXPECT_TRUE(fs::is_symlink(p("dangling.sud")));
  EXPECT_EQ(read(p("real/new.sud")), "made");
  EXPECT_EQ(names(root_),
            (std::vector<std::string>{"absolute.sud", "chain.sud", "dangling.sud", "link.sud", "real"}));
  EXPECT_EQ(names(p("real")), (std::vector<std::string>{"new.sud", "p.sud"}));
  // Links that never end at an entry: refused, nothing made.
  fs::create_symlink("loop2", p("loop1"));
  fs::create_symlink("loop1", p("loop2"));
  platform::ReplacementFile out;
  EXPECT_FALSE(out.open(p("loop1"), "___temp.tmp"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(names(root_).size(), 7u);
}

// Ended (as by a crash or a kill) before each of its calls that move or
// remove an entry, before each of its writes, each entry it makes and each
// line of its record, in turn, a rewrite leaves the target with its old bytes
// or its new ones, also through a link, which stays a link; finished, it
// leaves no scratch file. What an ended one left is dealt with by the next
// start from its record, and the start after it finds nothing more: a whole
// new file goes in at the target's name, which still holds what it held, as
// the command meant (also one whose new bytes hold something found nowhere
// else); an unfinished one goes, and so does an empty scratch file made
// before its record named it; the log says which, and no record stays.
TEST_F(ReplacementFiles, EndedAtAnyStepTheTargetHoldsItsOldOrItsNewBytes) {
  const std::string records = p("records");
  const unsigned each[] = {platform::kMovesAndRemovals, platform::kEveryCall};
  for (const unsigned counted : each)
    for (const bool only_copy : {false, true})
      for (const char* target : {"p.sud", "link.sud"}) {
        SCOPED_TRACE(std::string(target) + (only_copy ? ", holding the only copy" : "") +
                     (counted == platform::kEveryCall ? ", every call counted" : ""));
        int ends = 0, placed = 0, unnoted = 0, kept = 0;
        for (long n = 0; n < 40; n++) {
          for (const auto& e : fs::directory_iterator(root_)) fs::remove_all(e.path());
          write(p("p.sud"), "old bytes");
          fs::create_symlink("p.sud", p("link.sud"));
          const RunEnd end = run_ended_before_call(
              n,
              [&] {
                platform::set_operation_records(records);
                platform::ReplacementFile out;
                if (!out.open(p(target), "___temp.tmp")) ::_exit(1);
                if (only_copy) out.holds_only_copy();
                if (!out.write("new bytes", 9) || !out.commit()) ::_exit(1);
              },
              counted);
          ASSERT_NE(end, RunEnd::lost);
          std::vector<std::string> left;  // the scratch file, when one is left
          for (const std::string& name : names(root_))
            if (name.rfind("___temp.", 0) == 0) left.push_back(p(name));
          ASSERT_LE(left.size(), 1u);
          const std::string scratch = left.empty() ? std::string() : left[0];
          // Whole as its record says (the note comes after the last byte).
          bool noted_whole = false;
          if (fs::exists(records))
            for (const auto& e : fs::directory_iterator(records))
              noted_whole = noted_whole || read(e.path().string()).find("\nwhole ") != std::string::npos;
          const bool whole = !scratch.empty() && read(scratch) == "new bytes" && noted_whole;
          const bool empty = !scratch.empty() && read(scratch).empty();
          const std::string before = read(p("p.sud"));
          std::string notice;
          for (const std::string& line : platform::interrupted_operations(records)) notice += line;
          const bool keeps = notice.find("Named again at every start") != std::string::npos;
          // The second start: what the first kept is named again, nothing else.
          const std::vector<std::string> again = platform::interrupted_operations(records);
          EXPECT_EQ(again.size(), keeps ? 1u : 0u);
          if (keeps) {
            EXPECT_EQ(again[0], notice);
          }
          EXPECT_TRUE(keeps || !fs::exists(records) || fs::is_empty(records)) << notice;
          EXPECT_TRUE(fs::is_symlink(p("link.sud")));
          EXPECT_EQ(names(root_).size(), 2u + (fs::exists(records) ? 1u : 0u) + (keeps ? 1u : 0u)) << notice;
          if (end == RunEnd::finished) {
            EXPECT_EQ(read(p("p.sud")), "new bytes");
            EXPECT_EQ(notice, "");
            break;
          }
          ends++;
          SCOPED_TRACE("ended before step " + std::to_string(n));
          const std::string head = "An earlier run ended during a rewrite of " + p("p.sud") + ".";
          if (scratch.empty()) {
            // Before the scratch file was made, or after the rename.
            EXPECT_EQ(notice, "");
            EXPECT_TRUE(before == "old bytes" || before == "new bytes") << before;
          } else if (whole) {
            ASSERT_EQ(before, "old bytes");
            placed++;
            EXPECT_EQ(notice, head + " Put in its place, as the command that wrote it meant: " + scratch +
                                  " (the new " + p("p.sud") + ", written whole; " + p("p.sud") +
                                  " still held what it held as the rewrite read it, and holds the new file now).\n");
            EXPECT_EQ(read(p("p.sud")), "new bytes");
          } else if (only_copy && !empty) {
            // Not known to be whole: never put in, never removed either.
            ASSERT_EQ(before, "old bytes");
            EXPECT_EQ(read(p("p.sud")), "old bytes");
            kept++;
            const std::string said = head + " What stands of it: " + scratch + " (a new " + p("p.sud") +
                                     " that may be unfinished, not put in its place; it holds what the command "
                                     "saved, found nowhere else, or a part of it, and " +
                                     p("p.sud") +
                                     " holds what it held before; to open it in the Puzzle File Explorer, rename it "
                                     "to a name ending in .sud). Named again at every start while " +
                                     scratch + " stands.\n";
            EXPECT_EQ(notice, said);
            fs::remove(scratch);
          } else {
            ASSERT_EQ(before, "old bytes");
            EXPECT_EQ(read(p("p.sud")), "old bytes");
            const std::string unfinished =
                head + " Removed, as the program's own and holding nothing that is not elsewhere: " + scratch + " (";
            // A scratch file made before its record named it is empty; the
            // notice says that the file is as it was.
            if (notice.find("(an empty scratch file it had just made, holding nothing") != std::string::npos) {
              unnoted++;
              EXPECT_TRUE(empty);
              EXPECT_EQ(notice, unfinished +
                                    "an empty scratch file it had just made, holding nothing, so the command that "
                                    "wrote it changed nothing: " +
                                    p("p.sud") + " holds what it held before).\n");
            } else {
              EXPECT_EQ(notice, unfinished + "an unfinished new " + p("p.sud") +
                                    ", not put in its place, so the command that wrote it changed nothing: " +
                                    p("p.sud") + " holds what it held before).\n");
            }
          }
        }
        EXPECT_GE(ends, counted == platform::kEveryCall ? 6 : 1);
        EXPECT_GE(placed, 1);
        EXPECT_EQ(unnoted >= 1, counted == platform::kEveryCall);
        EXPECT_EQ(kept >= 1, only_copy && counted == platform::kEveryCall);
      }
}

// A rewrite ended with its new file whole but not in place, its file changed
// by another program before the next start: what the file held (the
// command's change on it) may be found nowhere else now, so the scratch file
// is kept and named at every start until it goes, never removed. Its file is
// known by its bytes alone: a change that keeps the size and puts the time
// back is a change; the same bytes written again (a start's own write of
// what stood there) or a copy of them renamed in is none, and the new file
// goes in.
TEST_F(ReplacementFiles, AWholeNewFileIsKeptWhenItsFileChangedBeforeTheNextStart) {
  const std::string records = p("records");
  const auto put_time_back = [this](time_t sec) {
    const timespec times[2] = {{sec, 0}, {sec, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p("p.sud").c_str(), times, 0), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* now;  // what the notice says of the file; "" where the new file goes in
  } cases[] = {
      {"one record fewer", [&] { write(p("p.sud"), "old bytes, one record fewer"); }, "P has been written since"},
      {"the same size, its time put back",
       [&] {
         write(p("p.sud"), "OLD BYTES");
         put_time_back(1000000000);
       },
       "P has been written since"},
      {"another file of the same size renamed in, its time put back",
       [&] {
         write(p("other"), "old bytez");
         fs::rename(p("other"), p("p.sud"));
         put_time_back(1000000000);
       },
       "P has been replaced since"},
      {"removed", [&] { fs::remove(p("p.sud")); }, "no file stands at P"},
      {"its bytes written again", [&] { write(p("p.sud"), "old bytes"); }, ""},
      {"a copy of its bytes renamed in",
       [&] {
         write(p("other"), "old bytes");
         fs::rename(p("other"), p("p.sud"));
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(root_)) fs::remove_all(e.path());
    write(p("p.sud"), "old bytes");
    put_time_back(1000000000);
    // Ended just before the rename (its first call that moves an entry).
    const RunEnd end = run_ended_before_call(0, [&] {
      platform::set_operation_records(records);
      platform::ReplacementFile out;
      if (!out.open(p("p.sud"), "___temp.tmp") || !out.write("new bytes", 9) || !out.commit()) ::_exit(1);
    });
    ASSERT_EQ(end, RunEnd::ended);
    std::string scratch;
    for (const std::string& name : names(root_))
      if (name.rfind("___temp.", 0) == 0) scratch = p(name);
    ASSERT_FALSE(scratch.empty());
    ASSERT_EQ(read(scratch), "new bytes");
    c.change();
    const std::string left_as = fs::exists(p("p.sud")) ? read(p("p.sud")) : std::string("(none)");
    const std::vector<std::string> said = platform::interrupted_operations(records);
    ASSERT_EQ(said.size(), 1u);
    if (c.now[0] == 0) {
      EXPECT_EQ(said[0], "An earlier run ended during a rewrite of " + p("p.sud") +
                             ". Put in its place, as the command that wrote it meant: " + scratch + " (the new " +
                             p("p.sud") + ", written whole; " + p("p.sud") +
                             " still held what it held as the rewrite read it, and holds the new file now).\n");
      EXPECT_EQ(read(p("p.sud")), "new bytes");
    } else {
      std::string now = c.now;
      now.replace(now.find('P'), 1, p("p.sud"));
      const std::string kept =
          "An earlier run ended during a rewrite of " + p("p.sud") + ". What stands of it: " + scratch + " (the new " +
          p("p.sud") +
          ", written whole but not put in its place; it holds what the file held with the command's change, which "
          "may be found nowhere else now, and " +
          now + "; to open it in the Puzzle File Explorer, rename it to a name ending in .sud). Named again at every "
          "start while " + scratch + " stands.\n";
      EXPECT_EQ(said[0], kept);
      EXPECT_EQ(read(scratch), "new bytes");
      EXPECT_EQ(fs::exists(p("p.sud")) ? read(p("p.sud")) : std::string("(none)"), left_as);
      EXPECT_EQ(platform::interrupted_operations(records), std::vector<std::string>{kept});
      fs::remove(scratch);
    }
    EXPECT_TRUE(platform::interrupted_operations(records).empty());
    EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records));
  }
}

// A rewrite whose new bytes are an only copy, with the records folder's disk
// full after k lines of its record (k = 0: not even its first): a record
// that cannot say the scratch file is there, that it holds an only copy, or
// that it is whole fails the rewrite, the target keeping its old bytes. A
// rewrite that goes on has its record whole: ended before each call that
// moves or removes an entry, its whole scratch file is kept and named by the
// next start, never removed.
TEST_F(ReplacementFiles, AnOnlyCopyWhoseRecordCannotBeWrittenIsNotRewritten) {
  const std::string records = p("records");
  for (int k = 0; k < 7; k++) {
    SCOPED_TRACE("the records full after " + std::to_string(k) + " lines");
    bool done = false;
    for (long n = -1; n < 20; n++) {
      for (const auto& e : fs::directory_iterator(root_)) fs::remove_all(e.path());
      write(p("p.sud"), "old bytes");
      const RunEnd end = run_ended_before_call(n, [&] {
        platform::set_operation_records(records);
        platform::inject_failure(platform::FileCall::record_write, ENOSPC, k);
        platform::ReplacementFile out;
        const bool ok = out.open(p("p.sud"), "___temp.tmp") && (out.holds_only_copy(), true) &&
                        out.write("new bytes", 9) && out.commit();
        write(p("result"), ok ? std::string("ok") : platform::error_text(out.error()));
      });
      ASSERT_NE(end, RunEnd::lost) << n;
      std::vector<std::string> left;
      for (const std::string& name : names(root_))
        if (name.rfind("___temp.", 0) == 0) left.push_back(p(name));
      const bool whole = left.size() == 1 && read(left[0]) == "new bytes";
      std::string notice;
      for (const std::string& line : platform::interrupted_operations(records)) notice += line;
      if (n < 0) {
        // Whole, or refused with the disk's reason.
        ASSERT_EQ(end, RunEnd::finished);
        done = read(p("result")) == "ok";
        if (!done) {
          EXPECT_EQ(read(p("result")), platform::error_text(ENOSPC));
        }
        EXPECT_EQ(read(p("p.sud")), done ? "new bytes" : "old bytes");
        EXPECT_TRUE(left.empty());
        if (done) continue;
        break;
      }
      if (end == RunEnd::finished) break;
      SCOPED_TRACE("ended before step " + std::to_string(n));
      if (read(p("p.sud")) == "new bytes") continue;
      EXPECT_EQ(read(p("p.sud")), "old bytes");
      if (whole) {
        EXPECT_TRUE(fs::exists(left[0])) << notice;
        EXPECT_NE(notice.find(left[0] + " (the new " + p("p.sud") + ", written whole but not put in its place"),
                  std::string::npos)
            << notice;
      }
    }
    if (k == 0) {
      EXPECT_FALSE(done);
    }
    if (k >= 6) {
      EXPECT_TRUE(done);
    }
  }
}

}  // namespace
