// The built program driven from outside, as a user's desktop would: started
// from a temporary copy of the home folder, its windows found with xdotool and
// closed as a window manager's close box does; exit code, standard error and
// files checked.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/gtk_complaints.h"
#include "tests/gui/home_copy.h"
#include "tests/gui/step_deadline.h"
#include "tests/gui/x11_helpers.h"

namespace fs = std::filesystem;

namespace {

using guitest::HomeCopy;
using guitest::read_file;
using Clock = std::chrono::steady_clock;


// Polls pred every 20 ms until it holds or ms pass.
template <class Pred>
bool wait_until(Pred pred, int ms) {
  const auto t0 = Clock::now();
  while (!pred()) {
    if (Clock::now() - t0 > std::chrono::milliseconds(ms)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}



unsigned long wait_for_window(const std::string& pattern) {
  unsigned long id = 0;
  wait_until(
      [&] {
        const auto ids = xtest::xdotool_search(pattern);
        if (!ids.empty()) id = ids.front();
        return id != 0;
      },
      guitest::step_deadline_ms());
  return id;
}

// The window's position as xdotool reports it.
bool window_position(unsigned long id, int& x, int& y) {
  int w = 0, h = 0;
  return xtest::xdotool_geometry(id, x, y, w, h);
}

// A running program with its standard error going to a file.
struct Program {
  pid_t pid = -1;
  std::string err_path;
  std::string err() const { return read_file(err_path); }
};

Program start_program(const std::string& exe, const std::vector<std::string>& args, const std::string& err_path,
                      const std::string& long_home_under = "") {
  Program p;
  p.err_path = err_path;
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  p.pid = fork();
  if (p.pid == 0) {
    dup2(err_fd, 2);
    std::vector<std::string> words{exe};
    words.insert(words.end(), args.begin(), args.end());
    if (!long_home_under.empty()) {
      // A home folder whose path is longer than any path buffer: folders of
      // 200 characters, 22 deep, made and entered one at a time; the program
      // is copied in and started by its relative name.
      if (chdir(long_home_under.c_str()) != 0) _exit(120);
      const std::string name(200, 'd');
      for (int i = 0; i < 22; i++)
        if (mkdir(name.c_str(), 0755) != 0 || chdir(name.c_str()) != 0) _exit(121);
      const std::string bytes = read_file(exe);
      const int out = open("vorel", O_WRONLY | O_CREAT | O_TRUNC, 0755);
      if (out < 0 || write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(122);
      close(out);
      words[0] = "./vorel";
    }
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err_fd);
  return p;
}

// The exit code, or -1 when it did not end in time (it is then killed).
// Each line of its standard error that no window may print (a GTK or GLib
// critical, a widget given a negative size) fails the test.
int wait_exit(Program& p, int ms = guitest::step_deadline_ms()) {
  int status = 0;
  const bool ended = wait_until([&] { return waitpid(p.pid, &status, WNOHANG) == p.pid; }, ms);
  if (!ended) {
    kill(p.pid, SIGKILL);
    waitpid(p.pid, &status, 0);
  }
  for (const std::string& line : guitest::gtk_complaints(p.err()))
    ADD_FAILURE() << "the program printed on standard error: " << line;
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The frame position stored in a preference record (offsets 752 and 754).
void stored_position(const std::string& dfs, int& x, int& y) {
  auto s16 = [&](size_t at) {
    return static_cast<int>(static_cast<int16_t>(static_cast<uint8_t>(dfs[at]) | static_cast<uint8_t>(dfs[at + 1]) << 8));
  };
  x = s16(752);
  y = s16(754);
}

void store_position(const std::string& path, int x, int y) {
  std::string dfs = read_file(path);
  ASSERT_EQ(dfs.size(), 808u);
  dfs[752] = static_cast<char>(x & 0xff);
  dfs[753] = static_cast<char>((x >> 8) & 0xff);
  dfs[754] = static_cast<char>(y & 0xff);
  dfs[755] = static_cast<char>((y >> 8) & 0xff);
  std::ofstream(path, std::ios::binary) << dfs;
}

// A program that prints a critical or a negative size on standard error fails
// the test when it has ended; one that prints other lines does not.
TEST(BlackBox, AProgramThatPrintsAGtkComplaintFailsTheTest) {
  HomeCopy home;
  const auto run_shell = [&](const std::string& script) {
    Program p = start_program("/bin/sh", {"-c", script}, home.file("err.txt"));
    return wait_exit(p);
  };
  EXPECT_NONFATAL_FAILURE(
      run_shell("printf '\\n(vorel:9): Gtk-CRITICAL **: 01:02:03.004: gtk_box_gadget_distribute: failed\\n' >&2"),
      "gtk_box_gadget_distribute");
  EXPECT_NONFATAL_FAILURE(
      run_shell("echo '(vorel:9): Gtk-WARNING **: Negative content height -1 (allocation 1, extents 1x1)' >&2"),
      "Negative content height -1");
  EXPECT_EQ(run_shell("echo 'Error:Can'\\''t find the Vorel home directory.' >&2; exit 1"), 1);
}

TEST(BlackBox, StartsClosesWithItsPreferencesAndOpensAgainWhereItWasClosed) {
  HomeCopy home(true);
  const std::string exe = home.file("vorel");

  // A fresh home: the preferences come from "vorelbak.dfs", the default
  // puzzle file from the template.
  Program run = start_program(exe, {}, home.file("err1.txt"));
  unsigned long frame = wait_for_window("^VOREL Master");
  ASSERT_NE(frame, 0u) << run.err();
  // The frame opens as "Welcome"; once the engine has loaded the default
  // file's first puzzle the title names that file and the puzzle.
  EXPECT_EQ(wait_for_window("^VOREL Master  v1\\.31a .*/puzzle/voreln\\.sud - puzzle 1$"), frame);
  int x = -1, y = -1;
  ASSERT_TRUE(window_position(frame, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ASSERT_TRUE(xtest::send_close_request(frame));
  EXPECT_EQ(wait_exit(run), 0) << run.err();
  std::string dfs = read_file(home.file("vorel.dfs"));
  ASSERT_EQ(dfs.size(), 808u);
  stored_position(dfs, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(fs::exists(home.file("puzzle/voreln.sud")));
  // The engine's log goes to the log window, not to standard error.
  EXPECT_EQ(run.err().find("Loading new puzzle file"), std::string::npos);

  // A stored position off the screen opens the frame kept on it.
  store_position(home.file("vorel.dfs"), -20, 5000);
  run = start_program(exe, {}, home.file("err2.txt"));
  frame = wait_for_window("^VOREL Master");
  ASSERT_NE(frame, 0u) << run.err();
  ASSERT_TRUE(window_position(frame, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 984);
  ASSERT_TRUE(xtest::send_close_request(frame));
  EXPECT_EQ(wait_exit(run), 0) << run.err();
  dfs = read_file(home.file("vorel.dfs"));
  ASSERT_EQ(dfs.size(), 808u);
  stored_position(dfs, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 984);
}

TEST(BlackBox, StartUpFailuresShowTheirBoxAndEndWithAFailureCode) {
  struct Case {
    const char* what;
    std::vector<std::string> remove;
    const char* message;  // "" when the program starts; %s is the home folder
    bool long_home = false;
    bool only_vorel_dfs = false;
  } cases[] = {
      {"no preference file", {"vorelbak.dfs"}, "Error:Can't find the Vorel home directory."},
      {"vorel.dfs alone", {}, "", false, true},
      {"no puzzle folder", {"puzzle"}, "Error:Can't find the Vorel puzzle directory, [%s/puzzle]."},
      {"no library folder", {"library"}, "Error:Can't find the Vorel library directory, [%s/library]."},
      {"no bitmap folder", {"bitmaps"}, "Error:Can't find the Vorel bitmap directory, [%s/bitmaps]."},
      {"no font folder", {"gfonts"}, "Error:Can't find the Vorel font directory, [%s/gfonts]."},
      {"library and fonts missing", {"gfonts", "library"},
       "Error:Can't find the Vorel library directory, [%s/library]."},
      {"bitmaps and fonts missing", {"gfonts", "bitmaps"},
       "Error:Can't find the Vorel bitmap directory, [%s/bitmaps]."},
      {"no template to make the default puzzle file from", {"puzzle/__vnew__.su_"},
       "Error:Can't find the Vorel default puzzle file: [%s/puzzle/voreln.sud]."},
      {"a home path longer than its buffer", {}, "Error:Can't find the Vorel home directory.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HomeCopy home(true);
    for (const auto& r : c.remove) fs::remove_all(home.file(r));
    if (c.only_vorel_dfs) fs::rename(home.file("vorelbak.dfs"), home.file("vorel.dfs"));
    Program run = start_program(home.file("vorel"), {}, home.file("err.txt"), c.long_home ? home.path() : "");

    if (c.message[0] == 0) {
      const unsigned long frame = wait_for_window("^VOREL Master");
      ASSERT_NE(frame, 0u) << run.err();
      ASSERT_TRUE(xtest::send_close_request(frame));
      EXPECT_EQ(wait_exit(run), 0) << run.err();
      continue;
    }
    char expected[8192];
    std::snprintf(expected, sizeof expected, c.message, home.path().c_str());
    const unsigned long box = wait_for_window("^Startup Error$");
    ASSERT_NE(box, 0u) << run.err();
    EXPECT_NE(run.err().find(std::string(expected) + "\n"), std::string::npos) << run.err();
    EXPECT_TRUE(xtest::find_windows("VOREL Master").empty());
    ASSERT_TRUE(xtest::send_close_request(box));
    EXPECT_EQ(wait_exit(run), 1) << run.err();
    EXPECT_FALSE(fs::exists(home.file("vorel.dfs")));
    if (c.long_home) std::system(("rm -rf '" + home.path() + "/" + std::string(200, 'd') + "'").c_str());
  }
}

// Every entry under dir but the tests' own standard error files (err*.txt at
// its top): its kind, and a file's bytes or a link's target.
std::map<std::string, std::string> home_contents(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    if (rel.rfind("err", 0) == 0 && rel.find('/') == std::string::npos) continue;
    if (e.is_symlink())
      out[rel] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      out[rel] = "folder";
    else
      out[rel] = "file " + read_file(e.path().string());
  }
  return out;
}

// Presses OK in a message box: the box's window takes the keyboard focus and
// gets Return from the X server's test extension.
void press_ok(unsigned long box) {
  xtest::shell("xdotool windowfocus --sync " + std::to_string(box) + " key --clearmodifiers Return");
}

// Starting the program twice (a launcher clicked twice): the second start
// says in its box that the program already runs from its home folder and
// ends after OK, having written, made and removed nothing there (its home
// is compared byte for byte, with the default puzzle file gone meanwhile so
// that a copy made from the template would show); the first run goes on. A
// run that was killed stops no later start.
TEST(BlackBox, StartingTwiceFromOneHomeFolderEndsTheSecondStartAndAKilledRunStopsNoStart) {
  HomeCopy home(true);
  const std::string exe = home.file("vorel");
  const std::string loaded = "^VOREL Master  v1\\.31a .*/puzzle/voreln\\.sud - puzzle 1$";
  Program first = start_program(exe, {}, home.file("err1.txt"));
  const unsigned long frame = wait_for_window(loaded);
  ASSERT_NE(frame, 0u) << first.err();
  fs::remove(home.file("puzzle/voreln.sud"));
  const auto before = home_contents(home.path());

  Program second = start_program(exe, {}, home.file("err2.txt"));
  const unsigned long box = wait_for_window("^Startup Error$");
  ASSERT_NE(box, 0u) << second.err();
  EXPECT_NE(second.err().find("Vorel is already running from " + home.path() + ".\n"), std::string::npos)
      << second.err();
  EXPECT_EQ(xtest::xdotool_search("^VOREL Master"), std::vector<unsigned long>{frame});
  press_ok(box);
  EXPECT_EQ(wait_exit(second), 1) << second.err();

  int status = 0;
  EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0) << "the first run ended";
  EXPECT_EQ(xtest::xdotool_search("^VOREL Master"), std::vector<unsigned long>{frame});
  EXPECT_TRUE(home_contents(home.path()) == before) << "the second start changed the home folder";

  // Killed, the first run leaves its lock file, which stops nothing.
  ASSERT_EQ(kill(first.pid, SIGKILL), 0);
  ASSERT_EQ(waitpid(first.pid, &status, 0), first.pid);
  ASSERT_TRUE(wait_until([] { return xtest::xdotool_search("^VOREL Master").empty(); }, guitest::step_deadline_ms()));
  Program third = start_program(exe, {}, home.file("err3.txt"));
  const unsigned long again = wait_for_window(loaded);
  ASSERT_NE(again, 0u) << third.err();
  EXPECT_TRUE(xtest::find_windows("Startup Error").empty());
  ASSERT_TRUE(xtest::send_close_request(again));
  EXPECT_EQ(wait_exit(third), 0) << third.err();
}

}  // namespace
