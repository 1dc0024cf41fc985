// Clipboard texts: the puzzle line and pencil-mark grid, the set solution,
// the set matrix and the diagram text, and the bounds of the clipboard buffer.
#include "engine/view/copy_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/edit_ops.h"
#include "engine/model/grid.h"
#include "engine/model/paths.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/diagram.h"
#include "engine/view/path_draw.h"
#include "support/gui_recorder.h"
#include "support/logic_oracle.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Holds 34 givens in row order. The tests below rely on two things about it: r1c1 is open, so it
// can be solved there, and there are enough givens to cut down to 30 or 16.
const std::string kPuzzle = ".5..83.17...1..4..3.4..56.8....3...9.9.8245....6....7...9....5...729..861.36.72.4";

// Splits at each "\r\n". The piece after the last line end is also kept, so a text that ends with
// a line end gives an empty last element: "a\r\nb\r\n" becomes "a", "b", "".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    out.push_back(text.substr(start, at - start));
  out.push_back(text.substr(start));
  return out;
}

class ClipboardText : public EngineTest {
 protected:
  // The edit buffer is reset before new_path, and the tests then use the one new path as
  // g_paths[0]. Each g_cand_info entry gets its own position as index, since the drawn truths are
  // handed over as pointers into that table. The record is cleared last, so logged() sees just
  // what the test itself causes.
  void SetUp() override {
    EngineTest::SetUp();
    reset_edit_buffer();
    g_cur_truths = &g_work_truths;
    g_cur_links = &g_work_links;
    ASSERT_EQ(new_path(1), 1);
    std::memset(g_result_flags, 0, NCANDS);
    for (int c = 0; c < NCANDS; c++) g_cand_info[c].index = static_cast<int16_t>(c);
    gui_record().clear();
  }
  // Returns the text of one type by value, so the local buffer may go. A result other than 0 from
  // grid_text fails the test without ending it, and the text is still returned.
  static std::string grid(int type) {
    char text[GRID_TEXT_SIZE];
    EXPECT_EQ(grid_text(text, type), 0);
    return text;
  }
  static std::string cb() { return std::string(g_cb_text); }
  static bool logged(const std::string& text) { return gui_record_snapshot().logged(text); }

  // A diagram of rows x cols cells, each cell holding refs references.
  static void big_diagram(int rows, int cols, int refs) {
    // References are one-based, candidate number plus 1, because 0 marks an unused slot; the
    // modulo keeps them within 1 to NCANDS. With r = 1, k = 2, j = 0 the reference is 1 + 13 = 14.
    // The letters are indexed by the same references, so they start at 1 as well.
    g_dgm_rows = rows;
    g_dgm_cols = cols;
    for (int r = 0; r < rows; r++) g_dgm_row_sets[r] = static_cast<int16_t>(r);
    for (int k = 0; k < cols; k++) g_dgm_col_sets[k] = static_cast<int16_t>(DGM_CAND_COLUMN + k);
    for (int r = 0; r < rows; r++)
      for (int k = 0; k < cols; k++)
        for (int j = 0; j < refs; j++) g_dgm_cells[r][k][j] = static_cast<int16_t>(1 + (r * 7 + k * 3 + j) % NCANDS);
    for (int i = 1; i < DGM_LETTERS; i++) g_dgm_letters[i] = static_cast<uint8_t>('A' + i % 26);
  }
};

// ---- Grid texts --------------------------------------------------------------------------

TEST_F(ClipboardText, AnEmptyGridGivesZerosAndFullCells) {
  std::memset(g_cube, CUBE_OPEN, NCANDS);
  EXPECT_EQ(grid(1), std::string(81, '0') + "\r\n\r\n");

  const std::string g4 = grid(4);
  const std::vector<std::string> lines = lines_of(g4);
  ASSERT_EQ(lines.size(), 14u);  // 13 lines and nothing after the last line end
  const std::string cell = "123456789";
  // A box is as wide as three full cells: one space, 9 digits, two spaces, 9 digits, two spaces, 9
  // digits and one space make 33, which the dashes have to match.
  const std::string dashes(33, '-');
  const std::string sep = std::string("+").append(dashes).append("+").append(dashes).append("+").append(dashes).append("+");
  const std::string third = std::string(" ").append(cell).append("  ").append(cell).append("  ").append(cell).append(" ");
  EXPECT_EQ(lines[0], sep);
  EXPECT_EQ(lines[1], std::string("|").append(third).append("|").append(third).append("|").append(third).append("|"));
  EXPECT_EQ(lines[4], sep);
  EXPECT_EQ(lines[12], sep);
  EXPECT_EQ(lines[13], "");
  // The separators and the cell rows must have equal length, or the bars of the grid would not
  // line up.
  for (size_t i = 0; i < 13; i++) EXPECT_EQ(lines[i].size(), sep.size()) << i;

  // Type 2 adds the grid's own empty line and one more.
  EXPECT_EQ(grid(2), g4 + "\r\n\r\n");
}

TEST_F(ClipboardText, CellTextsGroupAssignedEliminatedAndDrawnTruthCandidates) {
  std::memset(g_cube, 0, NCANDS);
  // r1c1: open 1 and 2, 3 assigned.
  g_cube[0] = g_cube[1] = g_cube[2] = CUBE_OPEN;
  g_result_flags[2] = RESULT_ASSIGN;
  // r1c2: the value 7.
  g_cube[9 + 6] = CUBE_VALUE;
  // r1c3: 4 eliminated, 5 and 6 candidates of the drawn truths.
  g_cube[18 + 3] = g_cube[18 + 4] = g_cube[18 + 5] = CUBE_OPEN | CUBE_RED;
  // All three digits of r1c3 carry CUBE_RED, yet 4 gets a minus sign and just the two listed as
  // drawn truths get parentheses. The index is cell * 9 + digit, both from 0, so 18 + 3 is digit 4
  // in the third cell.
  g_result_flags[18 + 3] = RESULT_ELIM;
  g_drawn_truth_cands[0] = &g_cand_info[18 + 4];
  g_drawn_truth_cands[1] = &g_cand_info[18 + 5];
  g_drawn_truth_cand_count = 2;
  // r1c4: 9 no longer a candidate, but in the elimination zone.
  g_result_flags[27 + 8] = RESULT_ZONE;

  const std::vector<std::string> lines = lines_of(grid(2));
  // Every column is as wide as its widest cell, here 4 for "12+3" and 6 for "-4(56)". The next row
  // holds dots alone and is padded to the same widths.
  const std::string row1 = "| 12+3  7  -4(56) | -9  .  . | . ";
  EXPECT_EQ(lines[1].substr(0, row1.size()), row1);
  EXPECT_EQ(lines[2].substr(0, row1.size()), "| .     .  .      | .   .  . | . ");
  // The puzzle line of type 1 shows placed values only: the 7 of r1c2 appears, while the open and
  // the assigned candidates of r1c1 leave a 0.
  EXPECT_EQ(grid(1).substr(0, 9), "070000000");
}

TEST_F(ClipboardText, TheOriginalLineComesOnlyOnceCellsAreSolvedBeyondTheGivens) {
  oracle::load_puzzle(kPuzzle);
  pack_givens();
  std::string line = kPuzzle;
  for (char& ch : line)
    if (ch == '.') ch = '0';
  const std::string only_givens = grid(3);
  // 84 characters are the 81 digits, the line end and the "+" that opens the grid, so no second
  // line can stand between them.
  EXPECT_EQ(only_givens.substr(0, 84), line + "\r\n+");
  EXPECT_EQ(only_givens.find("original"), std::string::npos);

  // r1c1 solved with its 6.
  for (int d = 0; d < 9; d++) g_cube[d] = d == 5 ? CUBE_VALUE : CUBE_ELIMINATED;
  std::string solved = line;
  solved[0] = '6';
  const std::string text = grid(3);
  // The lengths add up as 81 digits, 11 characters for " original" with its line end, 81 digits
  // and 2 for the second line end.
  EXPECT_EQ(text.substr(0, 81 + 11 + 81 + 2), line + " original\r\n" + solved + "\r\n");
  // The first and the last match are at the same place, so the marker occurs once.
  EXPECT_EQ(text.find("original"), text.rfind("original"));
}

// The grid-and-puzzle copy opens with a puzzle line only when that line reads
// back as a puzzle (its givens, or its values when the givens are gone or
// equal to them); a grid without givens, or one of too few values, opens with
// a givens line of zeros marked " original" and then its values, whatever
// they are.
TEST_F(ClipboardText, TheGridAndPuzzleCopyOpensWithZerosWhenNoPuzzleLineCarriesIt) {
  std::string line = kPuzzle;
  for (char& ch : line)
    if (ch == '.') ch = '0';
  const std::string zeros(81, '0');
  const std::string head_none = zeros + " original\r\n";
  // kPuzzle with its givens stored and all but its first n given cells open again.
  const auto givens_kept = [&](int n) {
    oracle::load_puzzle(kPuzzle);
    pack_givens();
    std::string values = line;
    int kept = 0;
    for (int cell = 0; cell < 81; cell++)
      if (line[static_cast<size_t>(cell)] != '0' && kept++ >= n) {
        std::memset(g_cube + cell * 9, CUBE_OPEN, 9);
        values[static_cast<size_t>(cell)] = '0';
      }
    return values;
  };
  struct Case {
    const char* name;
    std::function<std::string()> make;  // returns the head the copy must open with
  };
  const std::vector<Case> cases = {
      {"a new grid, nothing entered",
       [&] {
         std::memset(g_cube, 0, NCANDS);
         clear_givens();
         return head_none + zeros + "\r\n+";
       }},
      {"no givens, values that fix one solution",
       [&] {
         oracle::load_puzzle(kPuzzle);
         clear_givens();
         return head_none + line + "\r\n+";
       }},
      {"givens stored, some open again, the values a puzzle", [&] { return givens_kept(30) + "\r\n+"; }},
      {"givens stored, some open again, too few values", [&] { return head_none + givens_kept(16) + "\r\n+"; }},
      {"givens stored, only they placed",
       [&] {
         oracle::load_puzzle(kPuzzle);
         pack_givens();
         return line + "\r\n+";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // make() sets up the grid as well as returning the expected head, so it has to run before the
    // text is taken.
    const std::string head = c.make();
    const std::string text = grid(3);
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    // Also holds when the marker is absent, since both searches then return npos; what it rules
    // out is a second marker.
    EXPECT_EQ(text.find("original"), text.rfind("original"));
  }
}

// ---- The buffer ----------------------------------------------------------------------------

TEST_F(ClipboardText, AppendsThatWouldOverflowAreDroppedAndTheTextStaysTerminated) {
  // A null text is the call that empties the buffer; the tests use it before they build up a text
  // of their own.
  add_cb(nullptr, 0);
  EXPECT_EQ(g_cb_len, 0);
  EXPECT_EQ(cb(), "");
  // The result is the number of characters appended, not the new length: "abc" and the line end
  // asked for by the 1 make 4. The later append of 7995 characters likewise returns 7995, although
  // the buffer then holds 7999.
  EXPECT_EQ(add_cb("abc", 1), 4);
  // Exactly one character too long: 8000 characters would fill the buffer and leave no place for
  // the terminating zero. One less is accepted.
  const std::string big(CB_TEXT_SIZE - 4, 'x');  // 4 + 7996 reaches 8000
  EXPECT_EQ(add_cb(big.c_str(), 0), 0);
  EXPECT_TRUE(logged("add_cb:over\n"));
  EXPECT_EQ(cb(), "abc\n");
  EXPECT_EQ(add_cb(big.substr(1).c_str(), 0), CB_TEXT_SIZE - 5);
  EXPECT_EQ(std::strlen(g_cb_text), static_cast<size_t>(CB_TEXT_SIZE - 1));

  // A null text empties the buffer as well as the count.
  add_cb(nullptr, 0);
  EXPECT_EQ(cb(), "");
}

TEST_F(ClipboardText, TheLargestDiagramAndMatrixOverflowCleanly) {
  big_diagram(DGM_MAX, DGM_MAX_COLS, DGM_SLOTS);
  add_cb(nullptr, 0);
  // The matrix copy does not empty the buffer first, so this word shows that an overflowing matrix
  // adds nothing, not even a part, and leaves the earlier text alone.
  add_cb("keep", 0);
  copy_set_matrix();
  EXPECT_TRUE(logged("add_cb:over\n"));
  EXPECT_EQ(cb(), "keep");

  for (int notation = 0; notation < 3; notation++) {
    gui_record().clear();
    copy_logic_diagram(notation);
    // One message per diagram, however many lines no longer fit. Clearing the record in each round
    // keeps the counts of the three notations apart.
    EXPECT_EQ(gui_record_snapshot().count_logged("add_cb:over\n"), 1) << notation;
    EXPECT_LT(g_cb_len, CB_TEXT_SIZE);
    EXPECT_EQ(std::strlen(g_cb_text), static_cast<size_t>(g_cb_len));
    // Whole lines only: the text ends with a line end.
    EXPECT_EQ(g_cb_text[g_cb_len - 1], '\n');
  }
}

// ---- Set solution ----------------------------------------------------------------------------

TEST_F(ClipboardText, TheSetSolutionHeadTakesTheTitleOrDots) {
  struct Case {
    int count, sel;
    char* title;
    const char* head;
  };
  // Writable arrays, because the title table holds plain char pointers. The head is four
  // characters wide: "ab" is filled up with dots and "Hello" is cut to "Hell". A selection below
  // 0, or at or above the count, gives dots even with a title in place.
  static char t_long[] = "Hello", t_short[] = "ab";
  const Case cases[] = {{0, 5, nullptr, "...."}, {1, 0, t_short, "ab.."}, {1, 0, t_long, "Hell"},
                        {1, -1, t_long, "...."}, {1, 1, t_long, "...."}, {1, MAX_PUZZLES + 3, t_long, "...."}};
  for (const Case& c : cases) {
    g_puzzle_count = c.count;
    g_index_titles[0] = c.title;
    g_puzzle_sel = c.sel;
    copy_set_solution(0, nullptr, 0, 0);
    EXPECT_EQ(cb(), std::string(c.head) + " [0,0] 0 Candidates, \n     0 Truths = \n     0 Links = ");
  }
  // The table would otherwise go on pointing at this test's title.
  g_index_titles[0] = nullptr;
}

TEST_F(ClipboardText, TheSetSolutionListsItsResultsShortOrLong) {
  std::memset(g_cube, CUBE_OPEN, NCANDS);
  // The number in the heading comes from the path's elim_count, the list after it from the result
  // flags, so a test has to set both in agreement.
  g_paths[0].elim_count = 1;
  g_result_flags[11] = RESULT_ELIM;  // r1c2<>3
  copy_set_solution(0, nullptr, 0, 0);
  EXPECT_NE(cb().find("\n     1 Elimination --> r1c2<>3"), std::string::npos) << cb();

  copy_set_solution(0, nullptr, 0, 1);
  EXPECT_NE(cb().find("1 Elimination --> () => r1c2<>3\n"), std::string::npos) << cb();

  // Many eliminations: the second piece stops at its cap, the last comma goes.
  for (int c = 0; c < NCANDS; c++) g_result_flags[c] = RESULT_ELIM;
  g_paths[0].elim_count = NCANDS;
  copy_set_solution(0, nullptr, 0, 1);
  const std::string text = cb();
  const size_t list = text.find(" --> ") + 5;
  const size_t second = text.size() - list;
  // The lower bound shows that the list was filled up to its cap, the upper one that it stopped
  // soon after. The list is measured from behind the 5 characters of " --> " to the end of the
  // text.
  EXPECT_GE(second, static_cast<size_t>(SET_SOLUTION_LIST_CAP) - 2);
  EXPECT_LE(second, static_cast<size_t>(SET_SOLUTION_LIST_CAP) + 30);
  EXPECT_EQ(text.back(), '\n');
  // The character before the line end is the digit of the last elimination, so no comma or space
  // is left over.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[text.size() - 2]))) << text.substr(text.size() - 20);
}

TEST_F(ClipboardText, TheAurPartNamesOneSetByKindAndListsSeveral) {
  std::memset(g_cube, CUBE_OPEN, NCANDS);
  g_cube[0] |= CUBE_UR_NODE;
  g_cube[81 + 9 + 4] |= CUBE_UR_NODE;  // 5r2c2
  g_aur_count = 1;
  g_aur_kind = 3;
  copy_set_solution(0, nullptr, 0, 0);
  EXPECT_NE(cb().find("\n     1 Permiable XUG => \n     AUR points {aur 1r1c1 5r2c2 }"), std::string::npos) << cb();
  g_aur_kind = 2;
  copy_set_solution(0, nullptr, 0, 0);
  EXPECT_NE(cb().find("\n     1 H/N MUG => \n     AUR points"), std::string::npos);

  // Several sets are listed one by one instead of being named by g_aur_kind. Digits, rows and
  // columns count from 0, so set i reads (12)R1xC34 with x = i + 2, from R12 for i = 0 to R18 for
  // i = 6.
  g_aur_count = 7;
  for (int i = 0; i < 7; i++) {
    g_aur_sets[i].digits[0] = 0;
    g_aur_sets[i].digits[1] = 1;
    g_aur_sets[i].rows[0] = 0;
    g_aur_sets[i].rows[1] = static_cast<uint8_t>(i + 1);
    g_aur_sets[i].cols[0] = 2;
    g_aur_sets[i].cols[1] = 3;
  }
  copy_set_solution(0, nullptr, 0, 0);
  EXPECT_NE(cb().find("\n     7 AURs = (12)R12C34, (12)R13C34, "), std::string::npos) << cb();
  // The line breaks between the sixth and the seventh set, and the last one has no comma.
  EXPECT_NE(cb().find("(12)R17C34, \n     (12)R18C34  \n     AUR points"), std::string::npos) << cb();
}

// ---- Matrix and diagram --------------------------------------------------------------------

class ClipboardDiagram : public ClipboardText {
 protected:
  void SetUp() override {
    ClipboardText::SetUp();
    // Truth 1R1 with r1c1 (lettered A) under link 1c1 and r1c2 alone in its
    // candidate column; the elimination row lists 1r2c1 under 1c1.
    std::memset(g_dgm_cells, 0, sizeof g_dgm_cells);
    // Cells hold one-based references, so 1 is 1r1c1 and 10 is 1r1c2, and the letters use the same
    // numbers. Set 81 prints as 1c1 and set 325 as 2V1. The open candidates 0 and 81 of the link
    // are 1r1c1 and 1r2c1, and only the second is flagged as eliminated.
    std::memset(g_dgm_letters, ' ', sizeof g_dgm_letters);
    g_dgm_rows = 2;
    g_dgm_cols = 2;
    g_dgm_row_sets[0] = 0;
    g_dgm_row_sets[1] = 325;
    g_dgm_col_sets[0] = 81;
    g_dgm_col_sets[1] = static_cast<int16_t>(DGM_CAND_COLUMN + 9);
    g_dgm_cells[0][0][0] = 1;
    g_dgm_cells[0][1][0] = 10;
    g_dgm_letters[1] = 'A';
    g_dgm_letters[10] = '*';
    g_set_info[81].open_count = 2;
    g_set_info[81].open_cands[0] = 0;
    g_set_info[81].open_cands[1] = 81;
    g_result_flags[81] = RESULT_ELIM;
  }
};

TEST_F(ClipboardDiagram, TheMatrixAndTheDiagramTexts) {
  // The candidate column has no set to name, so its head is "***". The row 2V1 has no references
  // and shows dots.
  copy_set_matrix();
  EXPECT_EQ(cb(), "\n    1c1 *** \n1R1  A   *  \n2V1  .   .  \n\n\n");

  // The diagram copy replaces the matrix text instead of adding to it. This notation writes
  // candidates in full and puts the letter A behind its candidate, but leaves the "*" out.
  copy_logic_diagram(0);
  EXPECT_EQ(cb(),
            "\n     (1c1)  (***) \n"
            "1R1: 1r1c1A=1r1c2  \n"
            "       |      |    \n"
            "Elim 1r2c1         \n"
            "                   \n");
  // Same layout with three-digit candidates: 112 is digit 1 in row 1, column 2. The columns get
  // narrower accordingly.
  copy_logic_diagram(1);
  EXPECT_EQ(cb(),
            "\n     1c1  *** \n"
            "1R1: 111A=112  \n"
            "      |    |   \n"
            "Elim 121       \n"
            "               \n");
  // Letters alone stand for the candidates here, the "*" included. The columns are too narrow for
  // their heads, which is why those are spread over two lines.
  copy_logic_diagram(2);
  EXPECT_EQ(cb(),
            "\n    1c1   \n       ***\n"
            "1R1: A==*  \n"
            "     |  |  \n"
            "Elim *     \n"
            "           \n");
}

}  // namespace
