// Pasted logic notations: set lists with unique-rectangle points, ribbon and
// nrczt chains, Eureka chains. Good texts give their truths and links; a text
// the readers refuse changes nothing; a chain recorded by clicks reads back as
// the same logic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/chain_recorder.h"
#include "engine/model/cover_logic.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/paste_notation.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/copy_texts.h"
#include "engine/view/engine_main.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "support/pattern_finders.h"
#include "support/pattern_positions.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Copies a counted int16_t list into a vector of int, so a gtest comparison with an expected list
// prints both sides. The order of the list is kept, because several tests check the order in which
// sets were read.
std::vector<int> list_of(const int16_t* list, int count) { return std::vector<int>(list, list + count); }

// Walks the set numbers upwards, so the result is in ascending order whatever order the text named
// them in. That is why the tests sort their expected truths before comparing them with a path, but
// not before comparing them with g_paste_truths.
std::vector<int> truths_of_path(int path) {
  std::vector<int> out;
  for (int s = 0; s < NSETS; s++)
    if (setbits_test(*path_truths(path), s)) out.push_back(s);
  return out;
}

// Reads the elimination flags left by the last evaluation, as ascending candidate numbers. A
// candidate number is row * 81 + column * 9 + digit, counted from 0, so number / 9 is the cell and
// number % 9 the digit.
std::vector<int> eliminated() {
  std::vector<int> out;
  for (int c = 0; c < NCANDS; c++)
    if (g_result_flags[c] & RESULT_ELIM) out.push_back(c);
  return out;
}

// The state a refused paste must leave as it was.
struct Snapshot {
  std::vector<uint8_t> cube, paths, undo;
  int path_count, cur_path, undo_pos, undo_top, undo_depth;
  uint32_t mode;
  int style;

  static Snapshot take() {
    Snapshot s;
    s.cube.assign(g_cube, g_cube + NCANDS);
    const auto* p = reinterpret_cast<const uint8_t*>(g_paths);
    // Two path slots are copied: slot 0 holds the fixture's path and slot 1 is the next one after
    // it. A reader that wrote into the next slot without raising g_path_count would still be
    // noticed.
    s.paths.assign(p, p + 2 * sizeof(LogicPath));
    const auto* u = reinterpret_cast<const uint8_t*>(g_undo_grids);
    s.undo.assign(u, u + sizeof g_undo_grids);
    s.path_count = g_path_count;
    s.cur_path = g_cur_path;
    s.undo_pos = g_undo_pos;
    s.undo_top = g_undo_top;
    s.undo_depth = g_undo_depth;
    s.mode = g_logic_mode;
    s.style = g_style_flags;
    return s;
  }
  // The cube, the paths and the undo ring are compared as raw bytes, so a write to a field that no
  // test looks at also counts as a change.
  bool operator==(const Snapshot& o) const {
    return cube == o.cube && paths == o.paths && undo == o.undo && path_count == o.path_count &&
           cur_path == o.cur_path && undo_pos == o.undo_pos && undo_top == o.undo_top &&
           undo_depth == o.undo_depth && mode == o.mode && style == o.style;
  }
};

// The solved grid with a few cells opened (digits 0-based): row 1 digit 5 in
// columns 1, 2 and 7; row 3 digits 1 and 2 in two cells each; digit 5 open in
// r2c3 and r2c4 (r2c3 also 2, r2c4 also 1). One path with truth C11 in the
// buffer, the undo ring started.
class PasteNotation : public EngineTest {
 protected:
  // The table tests call this again for each case, so it has to rebuild the same state however the
  // last paste left it: the grid first, then the buffer with its one path, then the undo ring.
  void SetUp() override {
    EngineTest::SetUp();
    init_bit_tables();
    oracle::load_opened({{0, 0, {2, 4, 8}},
                         {0, 1, {2, 4}},
                         {0, 6, {4, 8}},
                         {2, 0, {0, 7}},
                         {2, 2, {0, 7}},
                         {2, 5, {1, 6}},
                         {2, 8, {1, 6}},
                         {1, 2, {1, 4}},
                         {1, 3, {0, 4}},
                         {1, 5, {0, 1, 4}}});
    reset_edit_buffer();
    ASSERT_EQ(new_path(1), 1);
    // Set numbers run in blocks of 81: rows from 0, columns from 81, cells from 162 and boxes from
    // 243. Within the row, column and box blocks the number is line * 9 + digit, so 81 is digit 1
    // in column 1.
    setbits_set(*g_cur_truths, 81);
    g_command = 0;
    // MODE_AUTO is switched on so that a stored set list can be seen to switch it off, and a
    // refused text to leave it on.
    g_logic_mode = MODE_TRUTHS | MODE_AUTO;
    reset_undo(0);
    push_undo(0, 1);
    // Cleared last, so that messages logged while the state was being built cannot satisfy a later
    // check for a logged text.
    gui_record().clear();
  }
};

// ---- Good texts ---------------------------------------------------------------------------

TEST_F(PasteNotation, SetListsGiveTheirTruthsAndLinks) {
  // Capitals name truths and small letters links, unless truth_flag makes the small ones truths
  // too. 12R3 gives 18 and 19: row index 2 times 9, plus digits 0 and 1. 2N3 is a cell, row 2 and
  // column 3, so 162 + 9 + 2. With several digits and several lines the digit is the outer loop:
  // 12R34 reads as 18, 27, 19, 28.
  struct Case {
    const char* text;
    int truth_flag;
    std::vector<int> truths, links;
  } cases[] = {
      {"{12R3}", 0, {18, 19}, {}},
      {"{12r3}", 0, {}, {18, 19}},
      {"{12r3}", 1, {18, 19}, {}},
      {"{5R1 5c1} {2N3 5b1}", 0, {4, 162 + 9 + 2}, {81 + 4, 243 + 4}},
      {"{12R34}", 0, {18, 27, 19, 28}, {}},
      {"text before {1R1}\n{ 1n1 } after", 0, {0}, {162}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ASSERT_EQ(paste_sets_text(c.text, c.truth_flag), 1);
    EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), c.truths);
    EXPECT_EQ(list_of(g_paste_links, g_paste_link_count), c.links);
    EXPECT_EQ(g_path_count, 1);
    EXPECT_EQ(g_cur_path, 0);
    // The path keeps its truths as a bit set and loses the reading order, so the expected list is
    // sorted here. The fixture's truth 81 is absent from it, which shows that the paste replaces
    // the path's truths and does not add to them.
    std::vector<int> want = c.truths;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(truths_of_path(0), want);
    EXPECT_EQ(g_logic_mode & (MODE_EDIT_MASK | MODE_AUTO), MODE_TRUTHS);
  }
  // The stored list logs its sets digit first.
  EXPECT_TRUE(gui_record().logged("add { "));
  // The record is cleared by each SetUp, so this sees the last case alone. Set 162 is that case's
  // link, cell r1c1.
  EXPECT_TRUE(gui_record().logged("1N1 "));
}

TEST_F(PasteNotation, UniqueRectanglePointsMarkTheirOpenCandidates) {
  g_cube[cand_index(0, 1, 4)] |= CUBE_UR_NODE;  // an old point goes
  ASSERT_EQ(paste_sets_text("{AUR 5r2c3, 5r2c4} {5R1}", 0), 1);
  EXPECT_TRUE(gui_record().logged("2 UR points\n"));
  std::vector<int> nodes;
  for (int c = 0; c < NCANDS; c++)
    if (g_cube[c] & CUBE_UR_NODE) nodes.push_back(c);
  // Digit 5 is open in both r2c3 and r2c4, so both points are marked. The mark set by hand on r1c2
  // must be missing from the list, because a new AUR group replaces the old points.
  EXPECT_EQ(nodes, (std::vector<int>{cand_index(1, 2, 4), cand_index(1, 3, 4)}));

  SetUp();
  // r9c9 is not among the opened cells, so its point is counted as bad while the good one beside
  // it is still taken.
  ASSERT_EQ(paste_sets_text("{AUR 5r2c3 9r9c9} {5R1}", 0), 1);
  EXPECT_TRUE(gui_record().logged("1 UR points, 1 bad\n"));
  SetUp();
  // A point without a column and a point with two digits are both rejected, which leaves the group
  // empty. The set list before it is still stored, so the call returns 1.
  EXPECT_EQ(paste_sets_text("{5R1} {aur 5r2 55r2c3}", 0), 1);
  EXPECT_TRUE(gui_record().logged("bad UR\n"));
  EXPECT_TRUE(gui_record().logged("bad aur point\n"));
  EXPECT_TRUE(gui_record().logged("no points \n"));
}

TEST_F(PasteNotation, RibbonAndNrcztChainsGiveOrderedTruthsOnce) {
  // The chain's end: the target its head names ("rRcC <> D = "), else -1.
  struct Case {
    const char* text;
    bool nrczt;
    // 5r3 is 2 * 9 + 4 = 22 and 5c4 is 81 + 27 + 4 = 112. A truth named twice is taken once, also
    // when it is spelled in two ways: r1c2 and 1n2 are both cell 163. For the end, r9c8 <> 7 gives
    // 8 * 81 + 7 * 9 + 6 = 717.
    std::vector<int> truths;
    int end;
  } cases[] = {
      {"5r3{c12} 5c4{r12}", false, {22, 112}, -1},
      {"5r3{c12} 5c4{r12} 5r3{c45}", false, {22, 112}, -1},
      {"5b1{r12} r1c2{n45} 1n2{x}", false, {243 + 4, 162 + 1}, -1},
      {"r1c1 <> 5 =  5r3{c12} 5c4{r12}", false, {22, 112}, 4},
      {"n5r3{ c4 c5 }", true, {22}, -1},
      {"n5c4{r1 r2} r5n5{c1} n1b2{r1c4 r2c5} r1c2{n1 n2}", true, {112, 36 + 4, 243 + 9, 162 + 1}, -1},
      {" r9c8 <> 7 = n5r3{ c4 c5 }", true, {22}, 8 * 81 + 7 * 9 + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ASSERT_EQ(c.nrczt ? paste_nrczt_text(c.text) : paste_ribbon_text(c.text), 1);
    EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), c.truths);
    ASSERT_EQ(g_path_count, 1);
    const LogicPath& p = g_paths[0];
    ASSERT_TRUE(p.flags & PF_ORDERED);
    // The ordered list must follow the text, not the set numbers: the chain starting with 5b1
    // keeps 247 before 163.
    EXPECT_EQ(list_of(p.ordered, p.ordered_count), c.truths);
    EXPECT_EQ(p.chain_end, c.end);
    EXPECT_TRUE(gui_record().logged(c.nrczt ? "Paste nrczt[" : "Paste ribbon["));
  }
}

TEST_F(PasteNotation, EurekaChainsGiveTheirTruths) {
  // A strong link becomes the set its two ends share. Digit 5 in r1c2 and r1c7 gives row set 4,
  // and (5=3)r1c2 gives cell set 163. In the chain over r1c1 and r1c2, digit 5 also stands in r1c7
  // and yields both the row and the box set, while digit 3 has just those two places in row 1 and
  // yields the row set alone. What follows => or -> adds no truth.
  struct Case {
    const char* text;
    std::vector<int> truths;
  } cases[] = {
      {"(5)r1c2=(5)r1c7", {4}},
      {"5r1c2", {4}},
      {"r1c2n5 = r1c7n5 => r1c1<>5", {4}},
      {"(5)r1c2=(5)r1c7 -> r1c1 <> 5", {4}},
      {"(5=3)r1c2", {162 + 1}},
      {"(5)r1c1=(5)r1c2-(3)r1c2=(3)r1c1", {4, 243 + 4, 2}},
      {"r3c6n2=r3c9n2-r3c9n7=r3c6n7", {19, 24}},
      {"n2r3c6|n2r3c9=n7r3c6", {162 + 18 + 5, 162 + 18 + 8}},
      {"(5)b1a12=(5)r1c7", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ASSERT_EQ(paste_eureka_text(c.text, 1), 1) << gui_record().all_logs();
    EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), c.truths);
    std::vector<int> want = c.truths;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(truths_of_path(0), want);
    EXPECT_TRUE(gui_record().logged("Eureka chain, "));
  }
}

TEST_F(PasteNotation, EurekaKeywordsAndBarsAreRewritten) {
  // Each keyword text reads as the same chain as its plain form.
  struct Case {
    const char* text;
    // The expected truths come from reading this form with the same reader, so the table needs no
    // set numbers. An als or sdc digit pair turns into a strong link inside its cell, and ahs
    // repeats its node on both sides of a strong link.
    const char* plain;
  } cases[] = {
      {"als56 r1c2 = (5)r1c7", "(5=6)r1c2=(5)r1c7"},
      {"als(56)r1c2=(5)r1c7", "(5=6)r1c2=(5)r1c7"},
      {"ahsr1c2n5 - (5)r1c7", "r1c2n5=r1c2n5-(5)r1c7"},
      {"sdc[(53)r1c2-(35)r1c1]", "(5=3)r1c2-(3=5)r1c1"},
      {"sdc(53)r1c2", "(5=3)r1c2"},
      {"Naked Pair (5)r1c2=(5)r1c7", "(5)r1c2=(5)r1c7"},
      {"krakenrow (5)r1c2=(5)r1c7", "(5)r1c2=(5)r1c7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    ASSERT_EQ(paste_eureka_text(c.plain, 1), 1) << gui_record().all_logs();
    const std::vector<int> plain = list_of(g_paste_truths, g_paste_truth_count);
    // The first paste has already changed the path and the paste lists, so the keyword form needs
    // the starting state again.
    SetUp();
    ASSERT_EQ(paste_eureka_text(c.text, 1), 1) << gui_record().all_logs();
    EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), plain);
  }
}

TEST_F(PasteNotation, EurekaAddsToTheCurrentPathsTruthsWithFlagBit1) {
  // The value 3 has bits 0 and 1 set. The fixture's truth 81 therefore stays, and the chain's row
  // set 4 joins it in both the paste list and the path.
  ASSERT_EQ(paste_eureka_text("(5)r1c2=(5)r1c7", 3), 1);
  EXPECT_TRUE(gui_record().logged("adding\n"));
  EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), (std::vector<int>{4, 81}));
  EXPECT_EQ(truths_of_path(0), (std::vector<int>{4, 81}));
}

// ---- Refused texts ---------------------------------------------------------------------

enum Reader { kSets, kRibbon, kNrczt, kEureka };

// Gives the four readers one signature for the table tests, with their flags at 0. The Eureka
// reader is the default branch, so the function returns a value on each path through the switch.
int paste(Reader r, const char* text) {
  switch (r) {
    case kSets: return paste_sets_text(text, 0);
    case kRibbon: return paste_ribbon_text(text);
    case kNrczt: return paste_nrczt_text(text);
    default: return paste_eureka_text(text, 0);
  }
}

TEST_F(PasteNotation, MalformedTextsChangeNothingAndSayWhy) {
  // The parentheses hold 61 digits, more than one token may carry, so the chain is refused as a
  // bad token and not cut short.
  std::string long_part(1, '(');
  long_part.append(61, '5').append(")r1c2=(5)r1c7");
  // This group names a single set, but its 330 blanks count towards the length a group may have,
  // so it is refused for its size.
  std::string long_group(1, '{');
  long_group.append(330, ' ').append("1R1}");
  // An unclosed group voids the whole text, even after a good one: {1R1} {2R2 stores nothing. A
  // bad token in a closed group behaves differently, as the next test shows. The last chain here
  // is well formed, but it has a weak link only, so there is no truth to store.
  struct Case {
    Reader reader;
    std::string text;
    const char* message;
  } cases[] = {
      {kSets, "{0R1}", "Bad token (0)\n"},
      {kSets, "{2X3 1R1}", "Bad token (X)\n"},
      {kSets, "{1234567891R1}", "Too many digits for set\n"},
      {kSets, "{1R1", "No end of set: [ } ] \n"},
      {kSets, "{1R1} {2R2", "No end of set: [ } ] \n"},
      {kSets, "{1}", "No sets to paste\n"},
      {kSets, "no braces at all", "No Sets \n"},
      {kSets, long_group, "Too many sets in {..}\n"},
      {kRibbon, "5r3{c12", "No end of truth: [ } ] \n"},
      {kRibbon, "5r{c12}", "Bad digit\n"},
      {kRibbon, "55r3{c12}", "Bad digit\n"},
      {kRibbon, "r12c3{n1}", "Bad digit \n"},
      {kRibbon, "xyz{c12}", "Bad syntax\n"},
      {kRibbon, "n5r3{c12}", "Bad syntax\n"},
      {kRibbon, "ab", "No truths to paste\n"},
      {kNrczt, "n5r3{ r4 }", "Bad symbols in {}\n"},
      {kNrczt, "n5r3{ c0 }", "Bad symbols in {}\n"},
      {kNrczt, "n5c3{ c4 }", "Bad symbols in {}\n"},
      {kNrczt, "n5r3" + std::string("{") + std::string(330, 'c') + "}", "Too many truths in {..}\n"},
      {kEureka, "(5)r1c2)=(5)r1c7", "Unmatched brace (...\n"},
      {kEureka, long_part, "Bad token \n"},
      {kEureka, "(5)r1=(5)r1c7", "Bad rcn at   "},
      {kEureka, "(5)r1c2=c7", "Bad rcn at   "},
      {kEureka, "(5)r1c2=(5)r1c2b1", "Bad rcn at   "},
      {kEureka, "r1c", "No chain to paste\n"},
      {kEureka, "(5)r1c2-(5)r1c7", "No truths \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    // Taken after SetUp and before the paste, so the comparison covers exactly what the reader
    // did.
    const Snapshot before = Snapshot::take();
    EXPECT_EQ(paste(c.reader, c.text.c_str()), 0);
    EXPECT_TRUE(Snapshot::take() == before);
    EXPECT_TRUE(gui_record().logged(c.message)) << gui_record().all_logs();
  }
}

TEST_F(PasteNotation, AnErrorAfterGoodGroupsStoresExactlyTheGroupsReadBefore) {
  // Reading stops at the first bad group and what came before is stored. In the first text 5R1
  // gives truth 4 and 5r2 gives link 9 + 4 = 13, while the well-formed {5R3} after the error must
  // not appear.
  struct Case {
    Reader reader;
    const char* text;
    std::vector<int> truths, links;
    const char* message;
  } cases[] = {
      {kSets, "{5R1} {5r2} {0C1} {5R3}", {4}, {13}, "Bad token (0)\n"},
      {kRibbon, "5r3{c12} 5c4{r12} 5x9{c1} 5r1{c1}", {22, 112}, {}, "Bad syntax\n"},
      {kNrczt, "n5r3{c1} n5c4{r1} n5r1{ r1 } n1r1{c1}", {22, 112}, {}, "Bad symbols in {}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    EXPECT_EQ(paste(c.reader, c.text), 1);
    EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), c.truths);
    EXPECT_EQ(list_of(g_paste_links, g_paste_link_count), c.links);
    EXPECT_EQ(g_path_count, 1);
    EXPECT_TRUE(gui_record().logged(c.message));
  }
}

TEST_F(PasteNotation, EmptySetsAskAndARefusalChangesNothing) {
  // R11 and r99: digit 1 in row 1 and digit 9 in row 9 are values only.
  const Snapshot before = Snapshot::take();
  // The recorder answers the next two questions with 1, which refuses. The list and the ribbon use
  // up one answer apiece, so the last paste below meets no prepared answer and goes through.
  gui_record().confirm_answers = {1, 1};
  EXPECT_EQ(paste_sets_text("{5R1 1R1} {9r9}", 0), 0);
  EXPECT_TRUE(gui_record().called("confirm_bad_sets(2)"));
  EXPECT_TRUE(gui_record().logged("[1 <R11>]"));
  EXPECT_TRUE(gui_record().logged("[0 <r99>]"));
  EXPECT_TRUE(gui_record().logged("No Sets \n"));
  EXPECT_EQ(paste_ribbon_text("5r1{c1} 1r1{c1}"), 0);
  EXPECT_TRUE(gui_record().logged("No truths \n"));
  // Compared once after both refusals, so neither the set list nor the ribbon may have touched the
  // grid, the path, the modes or the undo ring.
  EXPECT_TRUE(Snapshot::take() == before);
  // OK stores them.
  EXPECT_EQ(paste_sets_text("{5R1 1R1} {9r9}", 0), 1);
  EXPECT_EQ(truths_of_path(0), (std::vector<int>{0, 4}));
}

TEST_F(PasteNotation, AListStopsAtItsLimitAndSaysSo) {
  // 40 tokens of nine sets each: 360 truths asked for.
  std::string text;
  for (int g = 0; g < 4; g++) {
    text += "{";
    // Each token names the nine cells of one column, so the text holds at most 81 different cells.
    // Repeats still count towards the limit here, unlike in ribbon chains. Three groups bring 270
    // sets, and the fourth reaches 328 after 58 more.
    for (int i = 0; i < 10; i++) text += "123456789N" + std::to_string(1 + i % 9) + " ";
    text += "} ";
  }
  // Most of these cells are solved, so the reader asks about sets without open candidates. The
  // answer 0 accepts them.
  gui_record().confirm_answers = {0};
  ASSERT_EQ(paste_sets_text(text.c_str(), 0), 1);
  EXPECT_EQ(g_paste_truth_count, PASTE_MAX_SETS);
  // The message must come once for the list, not once for each of the 32 sets left out.
  EXPECT_EQ(gui_record().count_logged("Paste: more than 328 sets, the rest not taken\n"), 1);
}

TEST_F(PasteNotation, AEurekaTextIsCutAt1700Characters) {
  // What stands past the cut is never read: here an unmatched ')'.
  std::string text = "(5)r1c2=(5)r1c7";
  // The padding fills the text up to the limit exactly, so the ')' appended below is the first
  // character past the cut.
  text += std::string(EUREKA_MAX_INPUT - text.size(), ' ');
  ASSERT_EQ(paste_eureka_text((text + ")").c_str(), 1), 1) << gui_record().all_logs();
  EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), std::vector<int>{4});
  SetUp();
  // With one blank less, the same ')' becomes the last character inside the limit and has to be
  // read.
  text.pop_back();
  EXPECT_EQ(paste_eureka_text((text + ")").c_str(), 1), 0);
  EXPECT_TRUE(gui_record().logged("Unmatched brace (...\n"));
  // Keywords that double their nodes fill the bounded text without harm.
  std::string doubled;
  while (doubled.size() < EUREKA_MAX_INPUT) doubled += "ahsr1c2n5-";
  SetUp();
  // Each ten-character piece stands for the fourteen-character r1c2n5=r1c2n5-, so the text grows
  // as it is rewritten. Either result is accepted, since the point is that the growth stays within
  // the buffers.
  const int stored = paste_eureka_text(doubled.c_str(), 1);
  EXPECT_TRUE(stored == 0 || stored == 1);
}

TEST_F(PasteNotation, SmallHelpersReadTheirTokens) {
  EXPECT_EQ(find_aur_text("{ aUr 1r1c1}"), 2);
  EXPECT_EQ(find_aur_text("{ au r}"), -1);
  char out[EUREKA_MAX_TOKEN + 1];
  // With a closing character given, the copy starts after it and stops at the next link sign. The
  // result counts the characters passed over as well: five for (5=6) and four for r1c2. With 0 the
  // copy starts at once.
  EXPECT_EQ(copy_eureka_token("(5=6)r1c2-r3", out, ')'), 9);
  EXPECT_STREQ(out, "r1c2");
  EXPECT_EQ(copy_eureka_token("r1c2=", out, 0), 4);
  const std::string far = std::string(70, '-') + ")r1c1";
  // A closing character too far away and a node too long for the buffer both return -1, so a
  // caller has to test the result before moving on by it.
  EXPECT_EQ(copy_eureka_token(far.c_str(), out, ')'), -1);
  const std::string long_node(70, '1');
  EXPECT_EQ(copy_eureka_token(long_node.c_str(), out, 0), -1);
  paste_nice_loop();
  EXPECT_TRUE(gui_record().logged("nice loop paste\n"));
  EXPECT_EQ(std::string(g_eureka_words[6].word), "aahs");
  EXPECT_EQ(std::string(g_eureka_words[EUREKA_WORD_COUNT - 1].word), "'s");
}

TEST_F(PasteNotation, MutatedGoodTextsNeverBreakTheReaders) {
  const char* seeds[] = {"{12R3 4C5} {5r12 3n4}", "{AUR 5r2c3, 5r2c4}", "5r3{c12} 5c4{r12}",
                         "n5r3{ c4 c5 } n5c4{r1}", "(5=3)r1c2-(3)r1c1=(3)r3c3", "sdc[(53)r1c2-(35)r1c1] als56r1c7",
                         "ahsr1c23=n5r1c2||r1c7"};
  // The seed is fixed and the C++ standard defines this generator's sequence, so a failing round
  // can be repeated.
  std::mt19937 rng(12345);
  const char alphabet[] = "{}()[]=-|rcnbaRCNBA0123456789 ,.;:<>\n";
  for (int round = 0; round < 400; round++) {
    // There are seven seed texts and four readers. As 7 and 4 share no factor, the round number
    // brings each text to each reader within 28 rounds, including readers it was not written for.
    std::string text = seeds[round % (sizeof seeds / sizeof *seeds)];
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; e++) {
      // The position may equal the length, which lets an insertion append. Erasing and replacing
      // need a character there, hence their tests against the size.
      const size_t at = rng() % (text.size() + 1);
      // One is taken off the size so that the terminating zero is never drawn.
      const char ch = alphabet[rng() % (sizeof alphabet - 1)];
      switch (rng() % 3) {
        case 0: text.insert(at, 1, ch); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = ch; break;
      }
    }
    SetUp();
    const int stored = paste(static_cast<Reader>(round % 4), text.c_str());
    ASSERT_TRUE(stored == 0 || stored == 1) << text;
    ASSERT_LE(g_paste_truth_count, PASTE_MAX_SETS);
    ASSERT_LE(g_paste_link_count, PASTE_MAX_SETS);
    // A refused text must not have left a new path behind, however it was damaged.
    if (stored == 0) {
      ASSERT_TRUE(g_path_count == 1) << text;
    }
  }
}

TEST_F(PasteNotation, TheEngineLoopReadsTheClipboardTextForEachPasteResult) {
  struct Case {
    // The view result alone picks the reader and its flags. The two add results keep the fixture's
    // truth 81 beside the new one, and the nice loop result only logs.
    int result;
    const char* text;
    std::vector<int> truths;
    const char* message;
  } cases[] = {
      {VL_PASTE_SETS, "{5R1} {1c1}", {4}, "Truths 1, Links 1"},
      {VL_PASTE_RIBBON, "5r1{c12} 5c7{r1}", {4, 81 + 54 + 4}, "Paste ribbon[2]"},
      {VL_PASTE_NRCZT, "n5r1{c1 c2}", {4}, "Paste nrczt[1]"},
      {VL_PASTE_EUREKA, "(5)r1c2=(5)r1c7", {4}, "Eureka chain, 1 truths"},
      {VL_PASTE_EUREKA_ASIS, "(5)r1c2=(5)r1c7", {4}, "Eureka chain, 1 truths"},
      {VL_ADD_EUREKA, "(5)r1c2=(5)r1c7", {4, 81}, "adding"},
      {VL_ADD_EUREKA_ASIS, "(5)r1c2=(5)r1c7", {4, 81}, "adding"},
      {VL_PASTE_NICE_LOOP, "(5)r1c2=(5)r1c7", {}, "nice loop paste"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    SetUp();
    std::snprintf(g_paste_text, sizeof g_paste_text, "%s", c.text);
    g_command = 0;
    int carried = 0;
    EXPECT_EQ(view_result_action(c.result, &carried), LOOP_REBUILD);
    EXPECT_TRUE(g_command & CMD_NO_AUTO);
    EXPECT_EQ(list_of(g_paste_truths, g_paste_truth_count), c.truths);
    EXPECT_TRUE(gui_record().logged(c.message)) << gui_record().all_logs();
  }
  // The clipboard buffer is global, so it is emptied for the tests that follow.
  g_paste_text[0] = 0;
}

// ---- Round trips ------------------------------------------------------------------------

TEST_F(PasteNotation, AChainRecordedByClicksOnAnXChainPastesToTheSameEliminations) {
  const patterns::PatternCase* pos = nullptr;
  for (const auto& pc : patterns::kFishPositions)
    if (std::strcmp(pc.label, "X-Chain") == 0) pos = &pc;
  ASSERT_NE(pos, nullptr);
  ASSERT_TRUE(patterns::load_grid_text(pos->grid));
  const oracle::Logic lg = patterns::find_x_chain(4);
  ASSERT_EQ(lg.truths.size(), 4u);
  oracle::make_path(lg);
  path_logic(0, 0);
  // These eliminations come from the logic the oracle built. The pasted chain has to produce them
  // again after the trip through clicks and text.
  const std::vector<int> elims = eliminated();
  ASSERT_FALSE(elims.empty());

  // The chain's order: from an end candidate along the bases and the joints.
  std::vector<int> cands;
  for (int b : lg.truths)
    for (int c : oracle::members(b)) cands.push_back(c);
  auto base_of = [&](int c) {
    for (int b : lg.truths)
      for (int m : oracle::members(b))
        if (m == c) return b;
    return -1;
  };
  // Two candidates are joined when they belong to different truths and some link holds both, which
  // is a weak step of the chain.
  auto joint = [&](int x, int y) {
    if (base_of(x) == base_of(y)) return false;
    for (int s : lg.links)
      if (patterns::holds(s, x) && patterns::holds(s, y)) return true;
    return false;
  };
  // A chain end has no weak link to any other candidate. Both ends qualify and the later one in
  // the list wins; the direction does not matter, because the truths are sorted before they are
  // compared.
  int start = -1;
  for (int c : cands) {
    bool has = false;
    for (int o : cands) has = has || joint(c, o);
    if (!has) start = c;
  }
  ASSERT_GE(start, 0);
  std::vector<int> order;
  // Each round adds a candidate and its partner in the same truth, then crosses a link to a
  // candidate not yet used. Without an unused one, next stays -1 and the walk ends. The size test
  // keeps the loop finite.
  for (int c = start; c >= 0 && order.size() < cands.size();) {
    order.push_back(c);
    const int b = base_of(c);
    int partner = -1;
    for (int m : oracle::members(b))
      if (m != c) partner = m;
    order.push_back(partner);
    int next = -1;
    for (int o : cands)
      if (joint(partner, o) && std::find(order.begin(), order.end(), o) == order.end()) next = o;
    c = next;
  }
  // Fails if the walk missed a candidate, as it would when a truth has three candidates or the
  // chain branches.
  ASSERT_EQ(order.size(), cands.size());

  // The recorder reads the drawn logic: its truths and links.
  for (int l : lg.links) setbits_set(*g_cur_links, l);
  chain_mode(0);
  for (int c : order) chain_add(c);
  // Copied because the recorder's text is global. Eight clicked candidates give four strong links
  // inside the truths and three weak links between them.
  const std::string text = g_chain_text;
  ASSERT_EQ(std::count(text.begin(), text.end(), '='), 4) << text;
  ASSERT_EQ(std::count(text.begin(), text.end(), '-'), 3) << text;
  chain_mode(27);

  ASSERT_EQ(paste_eureka_text(text.c_str(), 0), 1) << gui_record().all_logs();
  std::vector<int> truths = lg.truths;
  std::sort(truths.begin(), truths.end());
  std::vector<int> read = list_of(g_paste_truths, g_paste_truth_count);
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, truths) << text;
  path_logic(0, 0);
  EXPECT_EQ(eliminated(), elims) << text;
  const auto solution = oracle::solution_of(patterns::puzzle_on_line(pos->file, pos->line));
  ASSERT_EQ(solution.size(), 81u);
  // Checks the eliminations against the puzzle's own solution: none may be the digit that belongs
  // in its cell.
  for (int c : eliminated()) EXPECT_NE(solution[static_cast<size_t>(c / 9)], c % 9 + 1) << c;
}

TEST_F(PasteNotation, TheSetSolutionOfAnXChainPastesToTheSameTruthsAndLinks) {
  const patterns::PatternCase* pos = nullptr;
  for (const auto& pc : patterns::kFishPositions)
    if (std::strcmp(pc.label, "X-Chain") == 0) pos = &pc;
  ASSERT_NE(pos, nullptr);
  ASSERT_TRUE(patterns::load_grid_text(pos->grid));
  const oracle::Logic lg = patterns::find_x_chain(4);
  ASSERT_EQ(lg.truths.size(), 4u);
  oracle::make_path(lg);
  path_logic(0, 0);
  std::vector<int16_t> links(lg.links.begin(), lg.links.end());
  for (int long_form = 0; long_form < 2; long_form++) {
    SCOPED_TRACE(long_form);
    copy_set_solution(0, links.data(), static_cast<int>(links.size()), long_form);
    // Copied out of the clipboard buffer before pasting, so the text stays available for the
    // failure messages.
    const std::string text = g_cb_text;
    ASSERT_EQ(paste_sets_text(text.c_str(), 0), 1) << text;
    std::vector<int> truths = list_of(g_paste_truths, g_paste_truth_count);
    std::vector<int> read_links = list_of(g_paste_links, g_paste_link_count);
    std::sort(truths.begin(), truths.end());
    std::sort(read_links.begin(), read_links.end());
    std::vector<int> want_truths = lg.truths, want_links = lg.links;
    std::sort(want_truths.begin(), want_truths.end());
    std::sort(want_links.begin(), want_links.end());
    EXPECT_EQ(truths, want_truths) << text;
    EXPECT_EQ(read_links, want_links) << text;
    // The paste has rewritten the path, so grid, path and evaluation are restored before the other
    // text form is copied.
    ASSERT_TRUE(patterns::load_grid_text(pos->grid));
    oracle::make_path(lg);
    path_logic(0, 0);
  }
}

}  // namespace
