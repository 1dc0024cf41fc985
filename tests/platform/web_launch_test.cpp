// Checking a puzzle's web address and starting a browser with it: the
// address passes only as a plain web address, and reaches the program as its
// one argument, never through a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/web_launch.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/engine_waits.h"

namespace {

namespace fs = std::filesystem;
using WebLaunch = EngineTest;
using platform::WebAddressCheck;

TEST_F(WebLaunch, OnlyPlainWebAddressesPassWithoutTheirBlanks) {
  struct Case {
    const char* text;
    WebAddressCheck check;
    const char* out;
  } cases[] = {
      {"", WebAddressCheck::kNone, ""},
      {"ab", WebAddressCheck::kNone, ""},
      {"x.y", WebAddressCheck::kInvalid, ""},
      {"https://example.org/a b", WebAddressCheck::kUsable, "https://example.org/ab"},
      {" http://x.y/ ", WebAddressCheck::kUsable, "http://x.y/"},
      {"HTTP://X.Y", WebAddressCheck::kUsable, "HTTP://X.Y"},
      {"hTTpS://x.y?a=1&b=$(id)", WebAddressCheck::kUsable, "hTTpS://x.y?a=1&b=$(id)"},
      // An option of the browser, other schemes, no dot, control characters.
      {"--flag=http://x.y", WebAddressCheck::kInvalid, ""},
      {"-http://x.y", WebAddressCheck::kInvalid, ""},
      {"file:///etc/passwd", WebAddressCheck::kInvalid, ""},
      {"javascript:alert(1).x", WebAddressCheck::kInvalid, ""},
      {"http://localhost/", WebAddressCheck::kInvalid, ""},
      {"http:/x.y", WebAddressCheck::kInvalid, ""},
      {"http://x.y\n--flag", WebAddressCheck::kInvalid, ""},
      {"http://x.y\tz", WebAddressCheck::kInvalid, ""},
      {"http://x.y\x7f", WebAddressCheck::kInvalid, ""},
      {"http://x.y\x85", WebAddressCheck::kInvalid, ""},
      // Latin-1 letters reach the browser as UTF-8.
      {"http://x.y/caf\xe9", WebAddressCheck::kUsable, "http://x.y/caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Filled beforehand so that a row expecting "" proves the call emptied the string, not merely
    // left it alone.
    std::string out = "left over";
    EXPECT_EQ(platform::check_web_address(c.text, out), c.check);
    EXPECT_EQ(out, c.out);
  }
  std::string out;
  // A null pointer is answered like an empty text.
  EXPECT_EQ(platform::check_web_address(nullptr, out), WebAddressCheck::kNone);
}

// A folder with a program that writes its arguments, one a line, and its
// process id to a record file.
struct RecordingProgram {
  fs::path dir;
  fs::path program;
  // Appears only by the script's final rename, so once it exists it is complete.
  fs::path record;
  RecordingProgram() {
    // A writable array, because mkdtemp replaces the X's in place.
    char t[] = "/tmp/vorel-launch-XXXXXX";
    dir = mkdtemp(t);
    program = dir / "browser";
    record = dir / "args.txt";
    // The order of the script's steps matters: arguments go to args.tmp, then the process id to
    // pid, and only then does mv create the record. Whoever sees the record can therefore read
    // both files whole. The temporary stream closes at the end of this statement, so the script is
    // fully written before anything runs it.
    std::ofstream(program) << "#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                           << (dir / "args.tmp").string() << "'; done\n"
                           << "echo $$ > '" << (dir / "pid").string() << "'\n"
                           << "mv '" << (dir / "args.tmp").string() << "' '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
  }
  // The error_code form keeps a failed removal from throwing out of the destructor.
  ~RecordingProgram() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The limit counts sleeps, not clock time: 60000 ms allows 12000 looks of 5 ms, and a busy
  // machine stretches the real wait.
  bool recorded(int timeout_ms = TEST_WAIT_MS) const {
    for (int waited = 0; waited < timeout_ms; waited += 5) {
      if (fs::exists(record)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // One entry per line, so an address split into two arguments would show up as two entries.
  std::vector<std::string> args() const {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Gives 0 when the file is missing or holds no number.
  int pid() const {
    int p = 0;
    std::ifstream(dir / "pid") >> p;
    return p;
  }
};

// Gone from the process table: reaped, not left a zombie.
bool process_gone(int pid, int timeout_ms = TEST_WAIT_MS) {
  // A zombie keeps its /proc entry until its parent waits for it, so the entry vanishes only after
  // reaping.
  const std::string stat = "/proc/" + std::to_string(pid);
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    if (!fs::exists(stat)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(WebLaunch, TheProgramGetsTheAddressAsItsOneArgumentAndIsReaped) {
  RecordingProgram browser;
  // Holds a semicolon, a blank, both kinds of quote and a command substitution, each of which a
  // shell would act on.
  const std::string address = "https://x.y/a;b c'$(touch pwned)\"";
  ASSERT_TRUE(platform::spawn_detached(browser.program.string(), address));
  ASSERT_TRUE(browser.recorded());
  EXPECT_EQ(browser.args(), std::vector<std::string>{address});
  EXPECT_FALSE(fs::exists(browser.dir / "pwned"));
  const int pid = browser.pid();
  // Without this, a pid of 0 would pass the next check at once, as /proc/0 does not exist.
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(process_gone(pid));

  // A name without '/' is looked up on PATH.
  RecordingProgram on_path;
  const char* old_path = std::getenv("PATH");
  // Copied, since setenv may invalidate the pointer getenv returned.
  const std::string saved = old_path != nullptr ? old_path : "";
  // The folder goes first so that its "browser" is found before any other of that name.
  setenv("PATH", (on_path.dir.string() + ":" + saved).c_str(), 1);
  const bool started = platform::spawn_detached("browser", "http://a.b");
  // Put back before the assertions, which may return from the test early.
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(started);
  ASSERT_TRUE(on_path.recorded());
  EXPECT_EQ(on_path.args(), std::vector<std::string>{"http://a.b"});

  // A program that cannot be run is reported.
  EXPECT_FALSE(platform::spawn_detached((browser.dir / "none").string(), "http://a.b"));
  EXPECT_FALSE(platform::spawn_detached("vorel-no-such-program-here", "http://a.b"));
  EXPECT_FALSE(platform::spawn_detached("", "http://a.b"));
  // The file exists but is created without execute permission, unlike the missing programs above.
  const fs::path plain = browser.dir / "plain.txt";
  std::ofstream(plain) << "not a program\n";
  EXPECT_FALSE(platform::spawn_detached(plain.string(), "http://a.b"));
}

TEST_F(WebLaunch, TheLauncherCanBeReplacedAndPutBack) {
  std::vector<std::string> calls;
  // The hook holds calls by reference, so it must be taken out before that vector goes; its false
  // comes back as launch_program's result.
  platform::set_launcher([&](const std::string& program, const std::string& argument) {
    calls.push_back(program + " " + argument);
    return false;
  });
  EXPECT_FALSE(platform::launch_program("/bin/true", "http://a.b"));
  EXPECT_EQ(calls, std::vector<std::string>{"/bin/true http://a.b"});
  platform::set_launcher(nullptr);
  RecordingProgram browser;
  EXPECT_TRUE(platform::launch_program(browser.program.string(), "http://a.b"));
  EXPECT_TRUE(browser.recorded());
  // Still one call: the second launch went past the removed hook to the real start.
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
