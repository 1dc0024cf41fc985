// One run per home folder: the lock on the home folder's lock file is taken
// once, refused to every other taker while held, and freed when its holder
// lets go or dies, however it dies; where the file system gives no lock the
// taker learns why.
#include <errno.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/home_lock.h"
#include "tests/support/ordinary_user.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::HomeLock;
using State = HomeLock::State;

class HomeLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorel-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    HomeLock::inject_lock_failure(0);
    if (go_ >= 0) ::close(go_);
    // (The program a holder started is no child of this process.)
    if (started_ > 0) ::kill(started_, SIGKILL);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string lock_path() const { return dir_ + "/" + platform::HOME_LOCK_FILE_NAME; }

  enum class Then {
    kWaitForTheKill,  // holds the lock until it is killed
    kExitWhenTold,    // leaves by _exit, without letting go, when told
    kStartAndExit,    // starts `sleep 600`, which goes on running, and ends
  };
  // A child process that takes the lock, says so and then does what then
  // says. Its pid once it holds the lock, or -1.
  pid_t holder(Then then) {
    int ready[2], go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      HomeLock lock;
      const char took = lock.take(dir_) == State::kTaken ? 'y' : 'n';
      pid_t started = 0;
      if (then == Then::kStartAndExit) {
        char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("600"), nullptr};
        if (::posix_spawn(&started, argv[0], nullptr, nullptr, argv, environ) != 0) ::_exit(3);
      }
      if (::write(ready[1], &took, 1) != 1 || ::write(ready[1], &started, sizeof started) != sizeof started)
        ::_exit(2);
      if (then == Then::kWaitForTheKill)
        for (;;) ::pause();
      char none;
      if (then == Then::kExitWhenTold) (void)!::read(go[0], &none, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char took = 0;
    const bool told = child > 0 && ::read(ready[0], &took, 1) == 1 && took == 'y' &&
                      ::read(ready[0], &started_, sizeof started_) == sizeof started_;
    ::close(ready[0]);
    if (told) return child;
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    return -1;
  }
  // Tells a kExitWhenTold holder to end.
  void tell() {
    ::close(go_);
    go_ = -1;
  }

  std::string dir_;
  pid_t started_ = -1;
  int go_ = -1;
};

TEST_F(HomeLocks, TakenOnceRefusedToASecondTakerAndFreedWhenLetGo) {
  HomeLock first;
  ASSERT_EQ(first.take(dir_), State::kTaken);
  // The lock file is all that is made, and it is made once.
  EXPECT_EQ(names(), std::vector<std::string>{platform::HOME_LOCK_FILE_NAME});
  struct stat made;
  ASSERT_EQ(::lstat(lock_path().c_str(), &made), 0);
  EXPECT_TRUE(S_ISREG(made.st_mode));
  EXPECT_EQ(made.st_size, 0);

  HomeLock second;
  EXPECT_EQ(second.take(dir_), State::kHeld);
  EXPECT_EQ(second.take(dir_), State::kHeld);
  // The same folder reached through a link is the same home folder.
  const std::string link = dir_ + "-link";
  fs::create_directory_symlink(dir_, link);
  EXPECT_EQ(second.take(link), State::kHeld);
  fs::remove(link);
  EXPECT_EQ(names(), std::vector<std::string>{platform::HOME_LOCK_FILE_NAME});
  struct stat after;
  ASSERT_EQ(::lstat(lock_path().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, made.st_ino);

  first.release();
  EXPECT_EQ(first.state(), State::kNone);
  EXPECT_EQ(second.take(dir_), State::kTaken);
  EXPECT_EQ(first.take(dir_), State::kHeld);
}

// The file's existence means nothing: a holder that died, by a kill or by
// its own _exit without letting go, stops no later taker. A program the
// holder started does not inherit the lock either: it would keep the home
// folder locked for as long as it ran (a browser opened from the program).
TEST_F(HomeLocks, FreedWhenItsHolderDiesAndNotKeptByAProgramItStarted) {
  for (const Then then : {Then::kWaitForTheKill, Then::kExitWhenTold}) {
    SCOPED_TRACE(then == Then::kWaitForTheKill ? "killed" : "ended by _exit");
    const pid_t child = holder(then);
    ASSERT_GT(child, 0);
    HomeLock later;
    EXPECT_EQ(later.take(dir_), State::kHeld);
    if (then == Then::kWaitForTheKill)
      ASSERT_EQ(::kill(child, SIGKILL), 0);
    else
      tell();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(later.take(dir_), State::kTaken);
  }

  const pid_t child = holder(Then::kStartAndExit);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(started_, 0);
  ASSERT_EQ(::kill(started_, 0), 0) << "the started program still runs";
  HomeLock later;
  EXPECT_EQ(later.take(dir_), State::kTaken);
}

// Where the file system gives no lock (NFS without its lock service, some
// FUSE file systems) the taker learns why and holds nothing; the next try
// asks the file system again.
// An entry of another kind at the lock file's name is then left where it is
// (without the folder's own lock no start may move it), and the run has no
// lock.
TEST_F(HomeLocks, WhereTheFileSystemGivesNoLockTheTakerLearnsWhy) {
  const std::string target = dir_ + "/elsewhere";
  for (const bool stray : {false, true}) {
    for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
      SCOPED_TRACE(std::string(stray ? "a link at the name, " : "") + std::to_string(error));
      if (stray) fs::create_symlink(target, lock_path());
      HomeLock::inject_lock_failure(error);
      HomeLock lock;
      EXPECT_EQ(lock.take(dir_), State::kUnavailable);
      EXPECT_EQ(lock.error(), error);
      EXPECT_EQ(lock.path(), lock_path());
      EXPECT_TRUE(lock.kept().empty());
      if (stray) {
        EXPECT_EQ(names(), std::vector<std::string>{platform::HOME_LOCK_FILE_NAME});
        EXPECT_TRUE(fs::is_symlink(lock_path()));
        EXPECT_FALSE(fs::exists(target));
      }
      HomeLock other;
      EXPECT_EQ(other.take(dir_), State::kTaken);
      EXPECT_EQ(other.kept().empty(), !stray);
      other.release();
      for (const std::string& name : names()) fs::remove(dir_ + "/" + name);
    }
  }
}

// Anything but a plain file at the lock file's name (a link, also one that
// leads to a file of the user's, a folder with what it holds, a pipe) is
// moved aside, whole and unfollowed, to "vorel-kept-XXXXXX.lock", and the
// lock is taken on a lock file made in its place: a second taker is refused.
// Nothing is made or locked where a link leads.
TEST_F(HomeLocks, AnEntryOfAnotherKindAtTheLockFilesNameIsMovedAsideAndTheLockTaken) {
  const std::string target = dir_ + "/elsewhere";
  const std::string users = dir_ + "/users.txt";
  struct Case {
    const char* what;
    const char* kind;
    std::function<void()> make;
    std::function<bool(const std::string&)> kept_whole;
  } cases[] = {
      {"a link that leads nowhere", "a link", [&] { fs::create_symlink(target, lock_path()); },
       [&](const std::string& kept) { return fs::is_symlink(kept) && fs::read_symlink(kept) == target; }},
      {"a link to a file of the user's", "a link",
       [&] {
         std::ofstream(users) << "the user's";
         fs::create_symlink(users, lock_path());
       },
       [&](const std::string& kept) { return fs::is_symlink(kept) && fs::read_symlink(kept) == users; }},
      {"a folder", "a folder",
       [&] {
         fs::create_directory(lock_path());
         std::ofstream(lock_path() + "/inside") << "kept";
       },
       [&](const std::string& kept) {
         std::ifstream in(kept + "/inside");
         return fs::is_directory(kept) && std::string(std::istreambuf_iterator<char>(in), {}) == "kept";
       }},
      {"a pipe", "a pipe", [&] { ASSERT_EQ(::mkfifo(lock_path().c_str(), 0600), 0); },
       [&](const std::string& kept) { return fs::is_fifo(kept); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    HomeLock lock;
    ASSERT_EQ(lock.take(dir_), State::kTaken);
    EXPECT_STREQ(lock.kept_kind(), c.kind);
    const std::string kept = lock.kept();
    ASSERT_EQ(fs::path(kept).parent_path(), fs::path(dir_));
    const std::string name = fs::path(kept).filename().string();
    EXPECT_EQ(name.rfind("vorel-kept-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("vorel-kept-XXXXXX.lock").size()) << name;
    EXPECT_TRUE(c.kept_whole(kept));
    struct stat st;
    ASSERT_EQ(::lstat(lock_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_FALSE(fs::exists(target));
    if (fs::exists(users)) {
      std::ifstream in(users);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
    }
    HomeLock second;
    EXPECT_EQ(second.take(dir_), State::kHeld);
    EXPECT_TRUE(second.kept().empty());
    lock.release();
    fs::remove_all(kept);
    fs::remove(lock_path());
    fs::remove(users);
  }
}

// A home folder this user may read but not write: a lock file made by
// another user is locked through a read-only descriptor (so two such runs
// still exclude each other); without one, the folder's own lock is the
// run's, and nothing is made: a second taker is refused until it is let go.
TEST_F(HomeLocks, AHomeFolderThisUserMayNotWriteLocksThroughTheFileThatIsThereElseTheFolder) {
  std::ofstream(lock_path()).flush();
  const std::string other = dir_ + "/other";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(lock_path().c_str(), 0444), 0);
  ASSERT_EQ(::chmod(other.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  std::string why;
  const std::string dir = dir_;
  const int failed = run_as_ordinary_user({}, [&] {
    if (::access(dir.c_str(), W_OK) == 0) return 1;
    HomeLock a, b, c, d;
    if (a.take(dir) != State::kTaken) return 2;
    if (b.take(dir) != State::kHeld) return 3;
    if (c.take(other) != State::kTaken) return 4;
    if (::access((other + "/" + platform::HOME_LOCK_FILE_NAME).c_str(), F_OK) == 0) return 5;
    if (d.take(other) != State::kHeld) return 6;
    c.release();
    if (d.take(other) != State::kTaken) return 7;
    return 0;
  }, why);
  ::chmod(dir_.c_str(), 0755);
  ::chmod(other.c_str(), 0755);
  if (failed == -1) GTEST_SKIP() << why;
  EXPECT_EQ(failed, 0);
}

// A run holds the home folder's own lock to its end, so a start that comes
// beside it is refused also where it would lock a file of its own at the
// lock file's name: beside a run of a user who may not make the lock file
// (the folder alone held), a start that may make it (another user, its
// administrator); beside a run whose lock file was replaced by a link, a
// start that meets the link (which it leaves where it is). Once the run has
// ended, the next start takes the lock.
TEST_F(HomeLocks, AStartBesideARunThatHoldsTheFolderIsRefused) {
  struct Case {
    const char* what;
    bool ordinary;  // the run's user may not write the home folder
    bool link;      // a link takes the lock file's name while the run goes
  } cases[] = {
      {"a run whose lock file could not be made", true, false},
      {"a run whose lock file was replaced by a link", false, true},
  };
  const std::string target = dir_ + "/elsewhere";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(::chmod(dir_.c_str(), c.ordinary ? 0555 : 0755), 0);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      if (c.ordinary && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        ::_exit(2);
      HomeLock lock;
      const char took = lock.take(dir_) == State::kTaken ? 'y' : 'n';
      const char made = ::access(lock_path().c_str(), F_OK) == 0 ? 'y' : 'n';
      if (::write(ready[1], &took, 1) != 1 || ::write(ready[1], &made, 1) != 1) ::_exit(2);
      char none;
      (void)!::read(go[0], &none, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char took = 0, made = 0;
    const bool told = ::read(ready[0], &took, 1) == 1 && ::read(ready[0], &made, 1) == 1;
    ::close(ready[0]);
    ASSERT_GT(child, 0);
    const auto end_child = [&] {
      ::close(go[1]);
      int status = 0;
      return ::waitpid(child, &status, 0) == child;
    };
    if (!told || took != 'y') {
      end_child();
      ::chmod(dir_.c_str(), 0755);
      if (c.ordinary && ::geteuid() != 0) GTEST_SKIP() << "cannot run as another user";
      FAIL() << "the run took no lock";
    }
    EXPECT_EQ(made, c.ordinary ? 'n' : 'y');
    if (c.link) {
      fs::remove(lock_path());
      fs::create_symlink(target, lock_path());
    }
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    HomeLock start;
    EXPECT_EQ(start.take(dir_), State::kHeld);
    EXPECT_TRUE(start.kept().empty());
    EXPECT_EQ(fs::is_symlink(lock_path()), c.link);
    ASSERT_TRUE(end_child());
    EXPECT_EQ(start.take(dir_), State::kTaken);
    EXPECT_EQ(start.kept().empty(), !c.link);
    start.release();
    for (const std::string& name : names()) fs::remove(dir_ + "/" + name);
  }
}

// Two starts that meet a stray entry at the lock file's name at once. The
// one that moves it aside looks at the name, moves the entry and makes its
// lock file under the folder's own lock: a second start that comes between
// its look and its move waits for that lock, which the first keeps as its
// run's, and is refused; one that comes after the move finds the name free,
// locks a lock file there itself and waits for the folder's lock, which it
// gets once the first has found that file held. Either way
// exactly one holds the lock, and what went aside is the stray entry, never
// a lock file.
TEST_F(HomeLocks, TwoStartsThatMeetAStrayEntryAtOnceNeverBothHoldTheLock) {
  using Step = HomeLock::Step;
  const std::string target = dir_ + "/elsewhere";
  struct Case {
    const char* what;
    Step at;  // where the first start lets the second one in
    State first, second;
    bool second_waits;
  } cases[] = {
      {"between the look and the move", Step::kStrayLooked, State::kTaken, State::kHeld, true},
      {"between the move and the lock", Step::kStrayMoved, State::kHeld, State::kTaken, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_symlink(target, lock_path());
    HomeLock first, second;
    std::mutex m;
    std::condition_variable cv;
    bool waits = false, done = false;
    State second_got = State::kNone;
    second.set_step_hook([&](Step s) {
      if (s != Step::kFolderBusy) return;
      std::lock_guard<std::mutex> lock(m);
      waits = true;
      cv.notify_all();
    });
    std::thread other;
    first.set_step_hook([&](Step s) {
      if (s != c.at || other.joinable()) return;
      other = std::thread([&] {
        const State got = second.take(dir_);
        std::lock_guard<std::mutex> lock(m);
        second_got = got;
        done = true;
        cv.notify_all();
      });
      // The first start goes on once the second one waits or is through.
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return waits || done; });
    });
    const State first_got = first.take(dir_);
    ASSERT_TRUE(other.joinable());
    other.join();
    EXPECT_EQ(first_got, c.first);
    EXPECT_EQ(second_got, c.second);
    EXPECT_EQ(waits, c.second_waits);
    // One lock file at the name, held; the stray entry kept whole beside it,
    // the only entry moved aside.
    struct stat st;
    ASSERT_EQ(::lstat(lock_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    HomeLock third;
    EXPECT_EQ(third.take(dir_), State::kHeld);
    const std::vector<std::string> all = names();
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(all[1], platform::HOME_LOCK_FILE_NAME);
    const std::string kept = dir_ + "/" + all[0];
    EXPECT_EQ(all[0].rfind("vorel-kept-", 0), 0u) << all[0];
    EXPECT_TRUE(fs::is_symlink(kept));
    EXPECT_EQ(fs::read_symlink(kept), target);
    EXPECT_EQ(first.kept(), kept);
    EXPECT_TRUE(second.kept().empty());
    // The holder lets go: the name is free for the next start.
    (first_got == State::kTaken ? first : second).release();
    EXPECT_EQ(third.take(dir_), State::kTaken);
    third.release();
    first.release();
    second.release();
    for (const std::string& name : all) fs::remove(dir_ + "/" + name);
  }
}

// A start that dies while it holds the folder's own lock (between its look
// and its move) stops no later start: the kernel lets go of that lock too,
// and the next start moves the entry aside and takes the lock.
TEST_F(HomeLocks, AStartThatDiesWhileItDealsWithAStrayEntryStopsNoLaterStart) {
  const std::string target = dir_ + "/elsewhere";
  fs::create_symlink(target, lock_path());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    HomeLock lock;
    lock.set_step_hook([&](HomeLock::Step s) {
      if (s != HomeLock::Step::kStrayLooked) return;
      const char c = 'y';
      if (::write(ready[1], &c, 1) != 1) ::_exit(2);
      for (;;) ::pause();
    });
    lock.take(dir_);
    ::_exit(3);
  }
  ::close(ready[1]);
  char c = 0;
  const bool looked = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(looked);
  EXPECT_TRUE(fs::is_symlink(lock_path()));
  HomeLock later;
  EXPECT_EQ(later.take(dir_), State::kTaken);
  EXPECT_TRUE(fs::is_symlink(later.kept()));
  EXPECT_EQ(fs::read_symlink(later.kept()), target);
}

}  // namespace
