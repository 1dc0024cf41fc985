#include "platform/entry_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder reached both as itself and through a link: puzzle/A/B/y.sud, with
// puzzle/L a link to A, F a link to the file and H a hard link of it.
class EntryPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorel_entries_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    fs::create_directories(p("puzzle/A/B"));
    std::ofstream(p("puzzle/A/B/y.sud")) << "puzzles";
    fs::create_directory_symlink("A", p("puzzle/L"));
    fs::create_symlink(p("puzzle/A/B/y.sud"), p("F"));
    fs::create_hard_link(p("puzzle/A/B/y.sud"), p("H"));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string p(const std::string& relative) const { return root_ + "/" + relative; }

  std::string root_;
};

TEST_F(EntryPaths, TwoNamesOfOneEntryAreTheSameEntry) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"puzzle/A/B/y.sud", "puzzle/L/B/y.sud", true},          // through the link to its folder
      {"puzzle/A/B/y.sud", "puzzle/./L/../A/B//y.sud", true},  // "." and ".."
      {"puzzle/A/B/y.sud", "F", true},                         // a link to the file
      {"puzzle/A/B", "puzzle/L/B/", true},                     // a folder, a closing '/'
      {"puzzle/A/B/gone.sud", "puzzle/L/B/gone.sud", true},    // gone: its folder and name
      {"puzzle/A/B/y.sud", "H", false},                        // a hard link: its own file at a rewrite
      {"puzzle/A/B/y.sud", "puzzle/A/B/y.sud.bak", false},
      {"puzzle/A/B/gone.sud", "puzzle/L/B/other.sud", false},
      {"puzzle/A/B/y.sud", "puzzle/L/B/gone.sud", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(platform::same_entry(p(c.a), p(c.b)), c.same);
    EXPECT_EQ(platform::same_entry(p(c.b), p(c.a)), c.same);
  }
  // Where not even the folder is there, the texts.
  EXPECT_TRUE(platform::same_entry("/nowhere/x/a.sud", "/nowhere/./x/a.sud"));
  EXPECT_FALSE(platform::same_entry("/nowhere/x/a.sud", "/nowhere/y/a.sud"));
}

// The folder B renamed C as itself (puzzle/A/B), then C renamed E through
// the link (puzzle/L/C): a path that named it, or lay in it, names it again
// in its own form, written through the link or not; a path elsewhere, or
// one that only begins like it, stays.
TEST_F(EntryPaths, APathFollowsARenameInItsOwnForm) {
  // A link into the folder, which leads nowhere once it is renamed (as the
  // link F to the file in it).
  fs::create_directory_symlink(p("puzzle/A/B"), p("D"));
  fs::create_directories(p("puzzle/A/Bx"));
  struct Case {
    const char* path;
    const char* moved;  // nullptr: not moved
  };
  const auto check = [this](const char* from, const char* to, std::initializer_list<Case> cases) {
    fs::rename(p(from), p(to));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(from) + " to " + to + ": " + c.path);
      std::string moved = "untouched";
      EXPECT_EQ(platform::path_after_rename(p(c.path), p(from), p(to), moved), c.moved != nullptr);
      EXPECT_EQ(moved, c.moved != nullptr ? p(c.moved) : "untouched");
    }
  };
  check("puzzle/A/B", "puzzle/A/C",
        {{"puzzle/L/B/y.sud", "puzzle/L/C/y.sud"},
         {"puzzle/A/B/y.sud", "puzzle/A/C/y.sud"},
         {"puzzle/L/B", "puzzle/L/C"},
         {"puzzle/./L/B/y.sud", "puzzle/L/C/y.sud"},
         {"D/y.sud", "puzzle/A/C/y.sud"},
         {"puzzle/L/Bx/y.sud", nullptr},
         {"puzzle/A/y.sud", nullptr},
         {"F", "puzzle/A/C/y.sud"}});
  check("puzzle/L/C", "puzzle/L/E",
        {{"puzzle/A/C/y.sud", "puzzle/A/E/y.sud"},
         {"puzzle/L/C/y.sud", "puzzle/L/E/y.sud"},
         {"puzzle/A/Bx/y.sud", nullptr}});
}

}  // namespace
