/*
 * Checks the text forms of sets, links and candidates against fixed expected strings, and the
 * parser that turns set names back into numbers. Most tests run a table of cases through one
 * function. The name functions return pointers into shared buffers, so a result has to be used
 * before the next call of the same form. The label and list writers fill a buffer supplied by the
 * caller, so those tests also look at lengths and guard bytes. Can lookups need the engine tables
 * built first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/model/bit_tables.h"
#include "engine/model/cans.h"
#include "engine/model/grid.h"
#include "engine/model/notation.h"
#include "tests/engine/engine_fixture.h"

namespace {

// ORed into a set number, this turns the letter of the name to lower case: 12 gives R24, 12 | L
// gives r24.
constexpr uint32_t L = SET_LINK_MARK;

using Notation = EngineTest;

// Names come from blocks of 81 numbers, nine per first digit: 170 is 162 + 0 * 9 + 8, so N19. The
// dig forms move the last digit to the front, except for N, where 170 reads 1N9. Numbers past 325
// give three asterisks, with or without the link mark.
TEST_F(Notation, SetNamesInBothForms) {
  struct Case {
    const char* (*fn)(uint32_t);
    const char* fn_name;
    uint32_t set;
    const char* expect;
  } cases[] = {
      {set_name, "set_name", 0, "R11"},
      {set_name, "set_name", 1, "R12"},
      {set_name, "set_name", 81, "C11"},
      {set_name, "set_name", 170, "N19"},
      {set_name, "set_name", 250, "B18"},
      {set_name, "set_name", 323, "B99"},
      {set_name, "set_name", 324, "V11"},
      {set_name, "set_name", 325, "V12"},
      {set_name, "set_name", 12 | L, "r24"},
      {set_name, "set_name", 326, "***"},
      {set_name, "set_name", 511, "***"},
      {set_name, "set_name", 326 | L, "***"},
      {set_name, "set_name", 0x7fffffff, "***"},
      {set_name_alt, "set_name_alt", 170 | L, "n19"},
      {link_name, "link_name", 12, "r24"},
      {link_name, "link_name", 12 | L, "r24"},
      {link_name, "link_name", 325, "v12"},
      {link_name, "link_name", 400, "***"},
      {set_name_dig, "set_name_dig", 1, "2R1"},
      {set_name_dig, "set_name_dig", 88, "8C1"},
      {set_name_dig, "set_name_dig", 250, "8B1"},
      {set_name_dig, "set_name_dig", 170, "1N9"},
      {set_name_dig, "set_name_dig", 324, "1V1"},
      {set_name_dig, "set_name_dig", 325, "2V1"},
      {set_name_dig, "set_name_dig", 1 | L, "2r1"},
      {set_name_dig, "set_name_dig", 326, "***"},
      {link_name_dig, "link_name_dig", 170, "1n9"},
      {link_name_dig, "link_name_dig", 88 | L, "8c1"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(c.fn(c.set), c.expect) << c.fn_name << "(" << std::hex << c.set << ")";
}

// Equal pointers show that a later call overwrites an earlier name: once set_name(2) has run,
// first reads R13 although it came from set_name(1).
TEST_F(Notation, NameBuffersAreSharedPerForm) {
  const char* first = set_name(1);
  const char* second = set_name(2);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "R13");
  EXPECT_EQ(link_name(3), first);
  EXPECT_EQ(set_name_alt(4), first);
  EXPECT_EQ(set_name_dig(5), link_name_dig(6));

  // One name of each form can be held at the same time.
  const char* r12 = set_name(1);
  const char* dig = set_name_dig(1);
  EXPECT_STREQ(r12, "R12");
  EXPECT_STREQ(dig, "2R1");
  // A third buffer is at work here, since neither set name changes when the candidate is named.
  const char* cand = cand_name(cand_index(1, 2, 4), 0);
  EXPECT_STREQ(r12, "R12");
  EXPECT_STREQ(dig, "2R1");
  EXPECT_STREQ(cand, "5r2c3");
}

TEST_F(Notation, CandidateNamesAndLabels) {
  EXPECT_STREQ(cand_name(cand_index(1, 2, 4), 0), "5r2c3");
  EXPECT_STREQ(cand_name(0, 0), "1r1c1");
  EXPECT_STREQ(cand_name(728, 0), "9r9c9");
  EXPECT_STREQ(cand_name(729, 0), "pxxx");
  EXPECT_STREQ(cand_name(-1, 0), "pxxx");

  // With flags 0 or 1, ch is a trailer after the name; with 2 it is the label itself, followed by
  // a dot, and the digit 7 comes out as an ampersand.
  struct Case {
    int cand, ch, flags;
    int len;
    const char* expect;
  } cases[] = {
      {cand_index(1, 2, 4), ',', 0, 6, "5r2c3,"},
      {cand_index(1, 2, 4), ' ', 1, 4, "523 "},
      {cand_index(1, 2, 4), 'a', 2, 2, "a."},
      {cand_index(1, 2, 4), 'Q', 2, 2, "Q."},
      {cand_index(1, 2, 4), '7', 2, 2, "&."},
      {cand_index(8, 8, 8), 0, 0, 6, "9r9c9"},  // a NUL trailer ends the text
      {729, ',', 0, 0, ""},
      {-5, ',', 1, 0, ""},
  };
  for (const Case& c : cases) {
    char buf[16];
    // The fill makes any byte written after the returned length visible. It also shows that no
    // terminator is added, which is why the text is built from the count n.
    std::memset(buf, '#', sizeof buf);
    int n = cand_label(buf, c.cand, c.ch, c.flags);
    EXPECT_EQ(n, c.len) << c.expect;
    std::string got(buf, n);
    // Compares just the visible characters, because a NUL trailer is counted in n but not by
    // strlen of the expected text.
    EXPECT_EQ(got.substr(0, std::strlen(c.expect)), c.expect);
    EXPECT_EQ(buf[n], '#') << "wrote past its label: " << c.expect;
  }
}

// Cans are numbered in cube order over the open candidates, so two open cells give cans 0 and 1,
// and can 2 has nothing behind it. A second argument of 1 to cand_name, or the 0x1000 flag to
// cand_label, makes the number a can instead of a candidate.
TEST_F(Notation, CanNumbersAreLookedUpInTheCanTable) {
  init_bit_tables();
  std::memset(g_cube, CUBE_ELIMINATED, sizeof g_cube);
  g_cube[cand_index(0, 0, 3)] = CUBE_OPEN;  // can 0
  g_cube[cand_index(4, 5, 6)] = CUBE_OPEN;  // can 1
  make_cand_recs();
  make_sets();
  make_links();
  init_cans();
  EXPECT_STREQ(cand_name(1, 1), "7r5c6");
  EXPECT_STREQ(cand_name(2, 1), "pxxx");  // no candidate behind can 2
  char buf[8];
  EXPECT_EQ(cand_label(buf, 0, ' ', 0x1000 | 1), 4);
  EXPECT_EQ(std::string(buf, 4), "411 ");
  EXPECT_EQ(cand_label(buf, 2, ' ', 0x1000), 0);
}

TEST_F(Notation, ParseSetName) {
  // The base is the character that stands for zero: R12 is 0 * 9 + 1 = 1 with base '1', but 1 * 9
  // + 2 = 11 with base '0'. V13 would come to 326, one past the last set.
  struct Case {
    const char* text;
    int base;
    int expect;
    int stop;  // where the scan ends
  } cases[] = {
      {"r12", '1', 1, 3},
      {"R12", '1', 1, 3},
      {" R 1 2", '1', 1, 6},
      {"N19", '1', 170, 3},
      {"c11", '1', 81, 3},
      {"b18", '1', 250, 3},
      {"V12", '1', 325, 3},
      {"R1x2", '1', 1, 4},          // other characters are skipped
      {"R1", '1', SET_NAME_BAD, 2},
      {"R123", '1', SET_NAME_BAD, 4},
      {"X12", '1', SET_NAME_BAD, 3},  // digits count only after a letter
      {"RC1", '1', SET_NAME_BAD, 3},
      {"R10", '1', SET_NAME_BAD, 3},  // 0 is not accepted
      {"", '1', SET_NAME_BAD, 0},
      {"R12 C34", '1', SET_NAME_BAD, 7},  // one name per call
      {"V13", '1', SET_NAME_BAD, 3},      // no such virtual set
      {"V99", '1', SET_NAME_BAD, 3},
      {"R12", '0', 11, 3},
      {"R11", '2', SET_NAME_BAD, 3},  // below the digit base
      {"......................R12", '1', SET_NAME_BAD, 20},  // only 20 characters are read
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(parse_set_name(c.text, &end, c.base), c.expect) << '"' << c.text << '"';
    // The end pointer is checked for failures too: a bad name still reports how far the scan went.
    EXPECT_EQ(end - c.text, c.stop) << '"' << c.text << '"';
    // A null end pointer is allowed and must not change the result.
    EXPECT_EQ(parse_set_name(c.text, nullptr, c.base), c.expect);
  }
}

// Link names parse to the plain set number, so the lower case letter does not bring the link mark
// back.
TEST_F(Notation, SetNamesParseBack) {
  for (int s = 0; s < NSETS; s++) {
    EXPECT_EQ(parse_set_name(set_name(s), nullptr, '1'), s);
    EXPECT_EQ(parse_set_name(link_name(s), nullptr, '1'), s);
  }
}

// Sets that share a digit or a line are merged into one term, and the output order is V, R, C, N,
// B whatever the input order. R + 0, R + 1 and R + 9 could be 1R12 2R1 or 12R1 1R2, two terms
// each; the tie goes to grouping by digit. With group set, parentheses enclose a run of two or
// more members.
TEST_F(Notation, FormatSetList) {
  const int R = 0, C = 81, N = 162, B = 243;
  struct Case {
    std::vector<int16_t> sets;
    int flags, group;
    const char* expect;
  } cases[] = {
      {{R + 1, R + 19}, 0, 0, "{2R13}"},          // digit 2 in rows 1 and 3
      {{R + 18, R + 19}, 0, 0, "{12R3}"},         // digits 1 and 2 in row 3
      {{N + 1, N + 2}, 0, 0, "{1N23}"},           // r1c2, r1c3
      {{N + 1, N + 19}, 0, 0, "{13N2}"},          // r1c2, r3c2
      {{B + 1, N + 0, C + 1, R + 1}, 0, 0, "{2R1 2C1 1N1 2B1}"},
      {{325, 324}, 0, 0, "{12V1}"},
      {{324, R + 1}, 0, 0, "{1V1 2R1}"},          // the virtual sets come first
      {{R + 1, R + 19}, FSL_LINKS, 0, "{2r13}"},
      {{R + 18, R + 19}, FSL_LINKS, 0, "{12r3}"},
      {{R + 1, R + 19}, 0, 1, "{2R(13)}"},
      {{R + 18, R + 19}, 0, 1, "{(12)R3}"},
      {{R + 1}, 0, 1, "{2R1}"},                   // one member: no parentheses
      {{R + 1}, 0, 0, "{2R1}"},
      {{}, 0, 0, "{}"},
      {{}, FSL_NO_BRACES, 0, ""},
      {{R + 1, R + 19}, FSL_NO_BRACES, 0, "2R13"},
      {{R + 1, R + 19}, FSL_NO_NUMBER, 0, "{R13}"},
      {{R + 1, R + 19}, FSL_LINKS | FSL_NO_NUMBER | FSL_NO_BRACES, 0, "r13"},
      {{R + 0, R + 1, R + 9}, 0, 0, "{1R12 2R1}"},  // a tie groups per digit
      {{R + 0, R + 1, R + 9, R + 10}, 0, 0, "{1R12 2R12}"},
      {{N + 0, N + 1, N + 9}, 0, 0, "{12N1 1N2}"},  // N ties group per column
      {{R + 19, R + 1, R + 1}, 0, 0, "{2R13}"},   // repeats count once
      {{static_cast<int16_t>(R + 1 + 0x8000), R + 19}, 0, 0, "{2R13}"},  // flag bits above bit 8
      {{326, 400, R + 1}, 0, 0, "{2R1}"},          // numbers that are no set
      {{C + 9 * 2 + 4, C + 9 * 5 + 4, C + 9 * 2 + 6}, 0, 1, "{5C(36) 7C3}"},
  };
  for (const Case& c : cases) {
    char out[FSL_MAX_TEXT];
    format_set_list(c.sets.data(), static_cast<int>(c.sets.size()), out, c.flags, c.group);
    EXPECT_STREQ(out, c.expect);
  }
}

// Passes each set twice with parentheses on, so the text is long and repeats must not lengthen it.
TEST_F(Notation, FormatSetListFitsItsBufferForEverySet) {
  std::vector<int16_t> all;
  for (int s = 0; s < NSETS; s++) all.push_back(static_cast<int16_t>(s));
  for (int s = 0; s < NSETS; s++) all.push_back(static_cast<int16_t>(s));  // repeats
  char out[FSL_MAX_TEXT + 16];
  std::memset(out, '#', sizeof out);
  format_set_list(all.data(), static_cast<int>(all.size()), out, 0, 1);
  size_t len = std::strlen(out);
  // Strictly less, because the terminating NUL has to fit within FSL_MAX_TEXT as well.
  EXPECT_LT(len, static_cast<size_t>(FSL_MAX_TEXT));
  EXPECT_EQ(out[sizeof out - 1], '#');
  EXPECT_EQ(std::string(out, 25), "{(12)V1 1R(123456789) 2R(");
}

}  // namespace
