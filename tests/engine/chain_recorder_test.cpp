// The chain recorder: clicks on candidates and typed keys build a chain text
// with its history, the last node carries the node mark, Enter writes the
// chain to the dump file; every append is bounded by the text and the
// history store.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/view/view_loop.h"
#include "support/gui_recorder.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Candidate of a node written 1-based, as in the chain text: row, column,
// digit.
constexpr int node(int r, int c, int d) { return cand_index(r - 1, c - 1, d - 1); }
constexpr int row_set(int r, int d) { return (r - 1) * 9 + d - 1; }
constexpr int col_set(int c, int d) { return 81 + (c - 1) * 9 + d - 1; }
constexpr int cell_set(int r, int c) { return 162 + (r - 1) * 9 + c - 1; }

// A few open candidates, each a can of the current logic; one empty path in
// truth editing; the dump file in a home folder of its own; the recorder on.
class ChainRecorder : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char tmpl[] = "/tmp/vorel-chain-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", tmpl);
    close_dump_files();

    std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
    for (int c = 0; c < NCANDS; c++) g_can_index[c] = NO_CAN;
    can_clear(g_logic_cans);
    reset_edit_buffer();
    ASSERT_EQ(new_path(1), 1);
    for (int cand : {node(5, 3, 4), node(5, 7, 4), node(5, 3, 7), node(2, 7, 4), node(5, 1, 4), node(4, 3, 4),
                     node(6, 1, 4), node(5, 8, 4)})
      open_can(cand);
    chain_mode(0);
    ASSERT_EQ(g_chain_mode, 1);
    gui_record().clear();
  }

  void TearDown() override {
    close_dump_files();
    g_home_dir[0] = 0;
    std::filesystem::remove_all(home_);
  }

  void open_can(int cand) {
    g_cube[cand] = CUBE_OPEN;
    g_can_index[cand] = static_cast<int16_t>(next_can_);
    can_add(g_logic_cans, next_can_++);
  }

  std::string dump() const {
    close_dump_files();
    std::ifstream in(home_ / "vdump.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<std::string> history() {
    std::vector<std::string> out;
    if (g_chain_store == nullptr) return out;
    for (int i = 0; i <= g_chain_count; i++) out.emplace_back(g_chain_store + g_chain_entries[i]);
    return out;
  }

  static std::vector<int> marked() {
    std::vector<int> out;
    for (int c = 0; c < NCANDS; c++)
      if (g_cube[c] & CHAIN_NODE_MARK) out.push_back(c);
    return out;
  }

  static void click(int cand, int mods = 0) {
    g_modifiers = mods;
    chain_add(cand);
    g_modifiers = 0;
  }

  std::filesystem::path home_;
  int next_can_ = 0;
};

// One step of a sequence: a click (cand >= 0, with Shift or not) or a key.
struct Step {
  int cand = -1;
  bool shift = false;
  int key = 0;
};
Step at(int cand) { return Step{cand, false, 0}; }
Step shift_at(int cand) { return Step{cand, true, 0}; }
Step key(int k) { return Step{-1, false, k}; }

TEST_F(ChainRecorder, ClicksAndKeysBuildTheTextItsHistoryAndTheMark) {
  struct Case {
    const char* name;
    std::vector<int> truths, links;
    std::vector<Step> steps;
    std::string text;
    std::vector<std::string> entries;  // empty: the history is not checked
    std::vector<int> mark;
  };
  const Case cases[] = {
      {"first node", {}, {}, {at(node(5, 3, 4))}, "(4)r5c3", {"", "(4)r5c3"}, {node(5, 3, 4)}},
      {"row set a truth",
       {row_set(5, 4)},
       {},
       {at(node(5, 3, 4)), at(node(5, 7, 4))},
       "(4)r5c3=(4)r5c7",
       {"", "(4)r5c3", "(4)r5c3=(4)r5c7"},
       {node(5, 7, 4)}},
      {"row set a link", {}, {row_set(5, 4)}, {at(node(5, 3, 4)), at(node(5, 7, 4))}, "(4)r5c3-(4)r5c7", {}, {}},
      {"no relation: the text stays, the step is recorded, the mark moves",
       {},
       {},
       {at(node(5, 3, 4)), at(node(5, 7, 4))},
       "(4)r5c3",
       {"", "(4)r5c3", "(4)r5c3"},
       {node(5, 7, 4)}},
      {"Shift grows the column group, a clicked column goes last",
       {},
       {row_set(5, 4)},
       {at(node(5, 3, 4)), shift_at(node(5, 7, 4)), shift_at(node(5, 3, 4))},
       "(4)r5c73",
       {"", "(4)r5c3", "(4)r5c37", "(4)r5c73"},
       {node(5, 3, 4)}},
      {"Shift grows the row group", {}, {col_set(3, 4)}, {at(node(5, 3, 4)), shift_at(node(4, 3, 4))}, "(4)r54c3", {}, {}},
      {"same cell", {}, {cell_set(5, 3)}, {at(node(5, 3, 4)), at(node(5, 3, 7))}, "(4-7)r5c3", {}, {node(5, 3, 7)}},
      {"same cell with Shift: a digit group",
       {},
       {cell_set(5, 3)},
       {at(node(5, 3, 4)), shift_at(node(5, 3, 7))},
       "(47)r5c3",
       {},
       {}},
      {"same box, other row and column: a bracketed node with Shift",
       {},
       {243 + 3 * 9 + 3},
       {at(node(5, 3, 4)), shift_at(node(6, 1, 4))},
       "(4)r5c3[-(4)r6c1]",
       {},
       {}},
      {"a step back, then a new node above the shown entry",
       {row_set(5, 4), col_set(7, 4)},
       {},
       {at(node(5, 3, 4)), at(node(5, 7, 4)), key(KEY_LEFT), at(node(2, 7, 4))},
       "(4)r5c3=(4)r2c7",
       {"", "(4)r5c3", "(4)r5c3=(4)r2c7"},
       {node(2, 7, 4)}},
      {"back and forward again",
       {row_set(5, 4)},
       {},
       {at(node(5, 3, 4)), at(node(5, 7, 4)), key(KEY_LEFT), key(KEY_LEFT), key(KEY_LEFT), key(KEY_RIGHT)},
       "(4)r5c3",
       {"", "(4)r5c3", "(4)r5c3=(4)r5c7"},
       {}},
      {"typed letters and signs in lower case", {}, {}, {at(node(5, 3, 4)), key('A'), key('='), key('x')}, "(4)r5c3a=x", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (int s : c.truths) setbits_set(*g_cur_truths, s);
    for (int s : c.links) setbits_set(*g_cur_links, s);
    for (const Step& s : c.steps) {
      if (s.cand >= 0)
        click(s.cand, s.shift ? MOD_SHIFT : 0);
      else
        EXPECT_EQ(chain_key(s.key), 1);
    }
    EXPECT_EQ(std::string(g_chain_text), c.text);
    if (!c.entries.empty()) {
      EXPECT_EQ(history(), c.entries);
    }
    if (!c.mark.empty()) {
      EXPECT_EQ(marked(), c.mark);
    }
  }
}

TEST_F(ChainRecorder, EnterWritesTheChainAndAnEmptyLineAndSwitchesOff) {
  setbits_set(*g_cur_truths, row_set(5, 4));
  click(node(5, 3, 4));
  click(node(5, 7, 4));
  EXPECT_EQ(chain_key(13), 1);
  EXPECT_EQ(dump(), "(4)r5c3=(4)r5c7.\n\n");
  EXPECT_EQ(g_chain_mode, 0);
  EXPECT_STREQ(g_chain_text, "");
  EXPECT_TRUE(marked().empty());
  EXPECT_TRUE(gui_record().logged("Chain sent to vdump.txt\n"));
  // The next chain starts afresh.
  chain_mode(0);
  click(node(5, 7, 4));
  EXPECT_STREQ(g_chain_text, "(4)r5c7");
  EXPECT_EQ(history(), (std::vector<std::string>{"", "(4)r5c7"}));
}

TEST_F(ChainRecorder, EscSwitchesOffWithoutWritingAndAnotherKeyOfTheModeWritesFirst) {
  click(node(5, 3, 4));
  EXPECT_EQ(chain_key(27), 1);
  EXPECT_EQ(g_chain_mode, 0);
  EXPECT_EQ(g_chain_store, nullptr);
  EXPECT_STREQ(g_chain_text, "(4)r5c3");  // kept, not written
  EXPECT_EQ(marked(), std::vector<int>{node(5, 3, 4)});
  EXPECT_TRUE(gui_record().logged("Chaining off\n"));

  chain_mode(0);
  click(node(5, 7, 4));  // the first record step of the new chain takes the old mark away
  EXPECT_EQ(marked(), std::vector<int>{node(5, 7, 4)});
  chain_mode('x');
  EXPECT_EQ(g_chain_mode, 0);
  EXPECT_TRUE(gui_record().logged("Chain saved in vdump.txt\n"));
  EXPECT_EQ(dump(), "(4)r5c7.\n\n");
}

TEST_F(ChainRecorder, UnusedKeysAndClicksOutsideTheLogicChangeNothing) {
  click(node(5, 3, 4));
  EXPECT_EQ(chain_key('5'), 0);
  EXPECT_EQ(chain_key(KEY_UP), 0);
  EXPECT_STREQ(g_chain_text, "(4)r5c3");
  // Open but no can of the logic, and a can that is not open any more.
  g_cube[node(9, 9, 9)] = CUBE_OPEN;
  click(node(9, 9, 9));
  g_cube[node(5, 7, 4)] = CUBE_VALUE;
  click(node(5, 7, 4));
  EXPECT_EQ(history(), (std::vector<std::string>{"", "(4)r5c3"}));
  EXPECT_EQ(marked(), std::vector<int>{node(5, 3, 4)});
  // An eliminated candidate outside the truths is taken without a link.
  g_cube[node(9, 9, 9)] = CUBE_OPEN;
  g_result_flags[node(9, 9, 9)] = RESULT_ELIM;
  click(node(9, 9, 9));
  EXPECT_EQ(marked(), std::vector<int>{node(9, 9, 9)});
  EXPECT_EQ(g_chain_count, 2);
}

TEST_F(ChainRecorder, ADigitFurtherBackInTheGroupIgnoresTheClick) {
  setbits_set(*g_cur_links, cell_set(5, 3));
  click(node(5, 3, 4));
  click(node(5, 3, 7));  // (4-7)r5c3
  click(node(5, 3, 4), MOD_SHIFT);
  EXPECT_STREQ(g_chain_text, "(4-7)r5c3");
  EXPECT_EQ(g_chain_count, 2);
  EXPECT_EQ(marked(), std::vector<int>{node(5, 3, 7)});
}

TEST_F(ChainRecorder, TheStoreThatCannotBeObtainedLeavesTheRecorderOff) {
  chain_mode(27);
  g_chain_store_alloc = [](std::size_t) -> void* { return nullptr; };
  chain_mode(0);
  EXPECT_EQ(g_chain_mode, 0);
  EXPECT_TRUE(gui_record().logged("chain malloc = 0\n"));
}

// ---- Limits: a node, character or history entry that would not fit is refused ----

TEST_F(ChainRecorder, ATypedCharacterBeyondTheTextIsRefused) {
  click(node(5, 3, 4));
  while (std::strlen(g_chain_text) < CHAIN_TEXT_SIZE - 1) ASSERT_EQ(chain_key('a'), 1);
  const std::string full = g_chain_text;
  gui_record().clear();
  EXPECT_EQ(chain_key('b'), 1);
  EXPECT_EQ(std::string(g_chain_text), full);
  EXPECT_TRUE(gui_record().logged("Chain text full: character refused\n"));
}

TEST_F(ChainRecorder, ANodeBeyondTheTextIsRefusedWithTheHistoryAndMarkKept) {
  setbits_set(*g_cur_truths, row_set(5, 4));
  click(node(5, 3, 4));
  while (std::strlen(g_chain_text) < CHAIN_TEXT_SIZE - 5) chain_key('a');
  const std::string before = g_chain_text;
  const auto entries = history();
  click(node(5, 7, 4));  // "=(4)r5c7" does not fit
  EXPECT_EQ(std::string(g_chain_text), before);
  EXPECT_EQ(history(), entries);
  EXPECT_EQ(marked(), std::vector<int>{node(5, 3, 4)});
  EXPECT_EQ(g_chain_last_col, 2);
  EXPECT_TRUE(gui_record().logged("Chain text full: node refused\n"));
}

TEST_F(ChainRecorder, TheHundredthEntryAndAFullStoreAreRefused) {
  // Entries: the empty text and 99 more.
  click(node(5, 3, 4));
  for (int i = 0; i < 98; i++) click(i % 2 ? node(5, 3, 4) : node(5, 7, 4));
  ASSERT_EQ(g_chain_count, CHAIN_MAX_ENTRIES - 1);
  const int write = g_chain_write;
  click(node(5, 7, 4));
  EXPECT_EQ(g_chain_count, CHAIN_MAX_ENTRIES - 1);
  EXPECT_EQ(g_chain_write, write);
  EXPECT_TRUE(gui_record().logged("Chain history full: node refused\n"));
  EXPECT_EQ(marked(), std::vector<int>{node(5, 3, 4)});

  // Bytes: long texts fill the 20000 bytes before the entries run out.
  TearDown();
  SetUp();
  click(node(5, 3, 4));
  const int first_end = g_chain_write;
  for (int i = 0; i < 690; i++) chain_key('a');
  const int size = static_cast<int>(std::strlen(g_chain_text)) + 1;
  int taken = 0;
  for (int i = 0; i < 40; i++) {
    const int before = g_chain_count;
    click(i % 2 ? node(5, 3, 4) : node(5, 7, 4));
    if (g_chain_count == before) break;
    taken++;
  }
  EXPECT_EQ(taken, (CHAIN_STORE_SIZE - first_end) / size);
  EXPECT_LE(g_chain_write, CHAIN_STORE_SIZE);
  EXPECT_TRUE(gui_record().logged("Chain history full: node refused\n"));
}

// ---- The overlay's lines ------------------------------------------------------------------

TEST(ChainRecorderOverlay, LinesBreakBeforeALinkOutsideParenthesesOrAfter110Characters) {
  int start[CHAIN_TEXT_LINES], len[CHAIN_TEXT_LINES];
  // No link outside parentheses: 110 and 90 characters.
  const std::string plain(200, 'a');
  ASSERT_EQ(split_chain_text(plain.c_str(), start, len), 2);
  EXPECT_EQ(len[0], 110);
  EXPECT_EQ(len[1], 90);
  // Links: the line ends before the first '-' or '=' outside parentheses past
  // 90 characters; the one inside parentheses does not count.
  std::string chain(89, 'a');
  chain += "(4=5)bbbb-cc";
  ASSERT_EQ(split_chain_text(chain.c_str(), start, len), 2);
  EXPECT_EQ(len[0], 89 + 9);
  EXPECT_EQ(chain[static_cast<size_t>(start[1])], '-');
  // At most three lines.
  const std::string many(500, 'a');
  EXPECT_EQ(split_chain_text(many.c_str(), start, len), 3);
  EXPECT_EQ(split_chain_text("", start, len), 0);
}

}  // namespace
