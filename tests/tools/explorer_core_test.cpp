// The puzzle file explorer's parts without wx: entry depths and labels, the
// row texts of its lists and the marker search, the scrolling arithmetic, the
// items of its two pop-up menus, and the sorted folder walk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/tools/core/explorer_core.h"
#include "tests/engine/engine_fixture.h"

namespace {

using ExplorerCoreEntries = EngineTest;
using ExplorerCoreRows = EngineTest;
using ExplorerCoreMenus = EngineTest;

TEST_F(ExplorerCoreEntries, DepthCountsSlashesUpToEight) {
  EXPECT_EQ(path_depth("y.sud"), 0);
  EXPECT_EQ(path_depth("A/x.sud"), 1);
  // A backslash is an ordinary character of a Linux name.
  EXPECT_EQ(path_depth("a\\b.sud"), 0);
  EXPECT_EQ(path_depth("1/2/3/4/5/6/7/8/9"), 8);
  EXPECT_EQ(path_depth("1/2/3/4/5/6/7/8/9/10/x.sud"), 8);
}

TEST_F(ExplorerCoreEntries, LabelsKeepTheNameOutsideTheSampleLibrary) {
  struct Case {
    const char* path;
    bool library;
    const char* label;
  };
  const Case cases[] = {
      {"01_Easy_ones.sud", true, "Easy ones.sud"},
      {"12345.sud", true, "5.sud"},
      {"sub/01_Easy_ones.sud", true, "Easy ones.sud"},
      {"____x_y.sud", true, "x y.sud"},
      {"01_Easy_ones.sud", false, "01_Easy_ones.sud"},
      {"A/B/12345.sud", false, "12345.sud"},
      {"a\\b.sud", false, "a\\b.sud"},
      {"plain", false, "plain"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tree_label_from_path(c.path, c.library), c.label) << c.path << " library " << c.library;
}

TEST_F(ExplorerCoreRows, RowTextsOfPuzzleSeven) {
  EXPECT_EQ(puzzle_row_text(6, "T", ROW_CURRENT, false), "7  ==>T");
  EXPECT_EQ(puzzle_row_text(6, "T", ROW_PLAIN, false), "7   T");
  EXPECT_EQ(puzzle_row_text(6, "T", ROW_NO_CURRENT, false), "7  *T");
  EXPECT_EQ(puzzle_row_text(6, "T", ROW_PLAIN, true), "7   T &&");
  EXPECT_EQ(puzzle_row_text(1199, "Big", ROW_CURRENT, false), "1200==>Big");
  EXPECT_EQ(closing_row_text(true, 2000), "<new case 2001>");
  EXPECT_EQ(closing_row_text(true, 0), "<new case 1>");
  EXPECT_EQ(closing_row_text(false, 5), "<no puzzle file selected>");
}

TEST_F(ExplorerCoreRows, MarkerFollowsTheNumberFieldOnly) {
  // A title that itself begins with the marker is not a marked row.
  EXPECT_FALSE(row_has_marker(puzzle_row_text(3, "==>odd", ROW_PLAIN, false)));
  EXPECT_FALSE(row_has_marker("<new case 4>"));
  EXPECT_TRUE(row_has_marker(puzzle_row_text(999, "x", ROW_CURRENT, false)));
  EXPECT_EQ(unmarked_row(puzzle_row_text(6, "T", ROW_CURRENT, true)), puzzle_row_text(6, "T", ROW_PLAIN, true));
  EXPECT_EQ(unmarked_row("12  x"), "12  x");
}

TEST_F(ExplorerCoreRows, MarkedRowIsFoundAmongFourDigitNumbers) {
  std::vector<std::string> rows;
  for (int i = 0; i < 1500; i++) rows.push_back(puzzle_row_text(i, "t", i == 1200 ? ROW_CURRENT : ROW_PLAIN, false));
  rows.push_back(closing_row_text(true, 1500));
  EXPECT_EQ(marked_row(rows), 1200);
  rows[1200] = puzzle_row_text(1200, "t", ROW_PLAIN, false);
  EXPECT_EQ(marked_row(rows), -1);
}

TEST_F(ExplorerCoreRows, ScrollingKeepsTheRowInView) {
  const int page = explorer_page_rows(13);  // 35 rows
  ASSERT_EQ(page, 35);
  // Inside top..top + page the first row stays.
  EXPECT_EQ(first_row_centred(20, 10, page), 10);
  EXPECT_EQ(first_row_centred(45, 10, page), 10);
  // Outside it the row is centred, or stands page rows below the first.
  EXPECT_EQ(first_row_centred(46, 10, page), 46 - 17);
  EXPECT_EQ(first_row_centred(5, 10, page), 0);
  EXPECT_EQ(first_row_visible(100, 10, page), 65);
  EXPECT_EQ(first_row_visible(3, 10, page), 0);
  // The row height's range rule.
  EXPECT_EQ(explorer_row_height(9), 13);
  EXPECT_EQ(explorer_row_height(10), 10);
  EXPECT_EQ(explorer_row_height(22), 22);
  EXPECT_EQ(explorer_row_height(23), 13);
  EXPECT_EQ(explorer_page_rows(18), 25);
}

// Labels and enables of a menu, for a compact comparison.
std::string describe(const ExplorerMenu& m) {
  std::string out = m.title + ":";
  for (const ExplorerMenuItem& i : m.items) {
    if (i.id == 0) {
      out += " |";
      continue;
    }
    out += " [" + std::to_string(i.id) + (i.enabled ? " " : " -") + i.label + "]";
  }
  return out;
}

TEST_F(ExplorerCoreMenus, ListMenuByTheSelection) {
  struct Case {
    int n, first, count;
    bool full, url;
    int copied;
    const char* menu;
  };
  const Case cases[] = {
      // Two rows in the full interface: counted items, no single-row items.
      {2, 1, 5, true, false, 0,
       "Edit 2 Puzzles: [17911 -Edit Puzzle Info] [17925 -Edit Puzzle URL] | [17922 -Goto URL] | [17907 Copy 2 "
       "Puzzles] [17906 Cut 2 Puzzles] [17908 Delete 2 Puzzles] | [17909 -Paste Before Here] [17910 -Paste After "
       "Here] | [17921 -Save Puzzle to Selected] [17920 -Save Before Selected] [17919 -Save After Selected] [17923 "
       "-Save as New Puzzle]"},
      // One row in the simple interface: no web-address items.
      {1, 2, 5, false, true, 3,
       "Edit 1 Puzzle : [17911 Edit Puzzle Info] [17907 Copy 1 Puzzle ] [17906 Cut 1 Puzzle ] [17908 Delete 1 "
       "Puzzle ] | [17909 Paste Before Here] [17910 Paste After Here] | [17921 Save Puzzle to Selected] [17920 Save "
       "Before Selected] [17919 Save After Selected] [17923 Save as New Puzzle]"},
      // The closing row alone: Save as New, the pastes when puzzles wait, and
      // Goto URL by the current puzzle's address.
      {1, 5, 5, true, true, 2,
       "Edit 1 Puzzle : [17911 -Edit Puzzle Info] [17925 -Edit Puzzle URL] | [17922 Goto URL] | [17907 -Copy 1 "
       "Puzzle ] [17906 -Cut 1 Puzzle ] [17908 -Delete 1 Puzzle ] | [17909 Paste Before Here] [17910 Paste After "
       "Here] | [17921 -Save Puzzle to Selected] [17920 -Save Before Selected] [17919 -Save After Selected] [17923 "
       "Save as New Puzzle]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(list_menu(c.n, c.first, c.count, c.full, c.url, c.copied)), c.menu);
}

TEST_F(ExplorerCoreMenus, TreeMenuOnRootFileAndDefaultFile) {
  EXPECT_EQ(describe(tree_menu(true, false, true, 0)),
            "Edit Directory: [17917 -Rename Dir] | [17913 -Copy Dir] [17912 -Cut Dir] [17914 -Delete Dir] | [17915 "
            "-Paste File] [17916 -Paste File As] | [17927 New File] [17928 New Dir]");
  EXPECT_EQ(describe(tree_menu(true, false, true, 2 | 4)),
            "Edit Directory: [17917 -Rename Dir] | [17913 -Copy Dir] [17912 -Cut Dir] [17914 -Delete Dir] | [17915 "
            "Paste Directory] [17916 Paste Directory As] | [17927 New File] [17928 New Dir]");
  EXPECT_EQ(describe(tree_menu(false, true, false, 2)),
            "Edit File Entry: [17917 -Rename File] | [17913 Copy File] [17912 -Cut File] [17914 -Delete File] | "
            "[17915 -Paste File] [17916 -Paste File As] | [17927 -New File] [17928 -New Dir]");
  EXPECT_EQ(describe(tree_menu(false, false, false, 0)),
            "Edit File Entry: [17917 Rename File] | [17913 Copy File] [17912 Cut File] [17914 Delete File] | [17915 "
            "-Paste File] [17916 -Paste File As] | [17927 -New File] [17928 -New Dir]");
}

class ExplorerCoreWalkTree : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char pattern[] = "/tmp/explorer_walk_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    EngineTest::TearDown();
  }
  void file(const std::string& rel) { std::ofstream(root_ + "/" + rel) << "x"; }
  void dir(const std::string& rel) { std::filesystem::create_directories(root_ + "/" + rel); }
  // The walk's reports as "D rel" and "F rel"; stop_at: a path whose report
  // answers stop.
  std::vector<std::string> walk(const std::string& stop_at = "") {
    std::vector<std::string> seen;
    auto note = [&](char kind, const std::string& p) {
      const std::string rel = p.substr(root_.size() + 1);
      seen.push_back(std::string(1, kind) + " " + rel);
      return rel == stop_at ? WALK_STOP : WALK_CONTINUE;
    };
    EXPECT_TRUE(sorted_walk(root_, [&](const std::string& p) { return note('D', p); },
                            [&](const std::string& p) { return note('F', p); }));
    return seen;
  }
  std::string root_;
};

TEST_F(ExplorerCoreWalkTree, FoldersFirstThenFilesInAFixedOrder) {
  // Made in an order unlike the walk's.
  file("y.sud");
  dir("b");
  file("notes.txt");
  dir("A");
  file("A/x.sud");
  file(".hidden.sud");
  file("B.sud");
  file("a.sud");
  dir("B2/deep");
  file("B2/deep/z.sud");
  const std::vector<std::string> expected = {"D A",   "F A/x.sud",     "D b",     "D B2",    "D B2/deep",
                                             "F B2/deep/z.sud", "F .hidden.sud", "F a.sud", "F B.sud", "F notes.txt",
                                             "F y.sud"};
  EXPECT_EQ(walk(), expected);
}

TEST_F(ExplorerCoreWalkTree, StopEndsOnlyTheFolderBeingWalked) {
  dir("A");
  file("A/1.sud");
  file("A/2.sud");
  file("A/3.sud");
  dir("B");
  file("z.sud");
  // A stop at A/2.sud ends A's loop; B and the root's files still come.
  const std::vector<std::string> expected = {"D A", "F A/1.sud", "F A/2.sud", "D B", "F z.sud"};
  EXPECT_EQ(walk("A/2.sud"), expected);
  // A stop on a folder's report: it is not walked, and its parent's loop ends.
  const std::vector<std::string> at_a = {"D A"};
  EXPECT_EQ(walk("A"), at_a);
}

TEST_F(ExplorerCoreWalkTree, LinkCyclesEndAndAMissingRootFails) {
  dir("A");
  ASSERT_EQ(symlink(root_.c_str(), (root_ + "/A/loop").c_str()), 0);
  const std::vector<std::string> expected = {"D A", "D A/loop"};
  EXPECT_EQ(walk(), expected);
  int calls = 0;
  EXPECT_FALSE(sorted_walk(root_ + "/missing", [&](const std::string&) { return ++calls, WALK_CONTINUE; },
                           [&](const std::string&) { return ++calls, WALK_CONTINUE; }));
  EXPECT_EQ(calls, 0);
}

}  // namespace
