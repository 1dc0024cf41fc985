/*
 * Turns set and candidate numbers into short names and reads set names back. The single-set names
 * start from split_set, which strips the link mark, checks the range and yields kind and
 * coordinates; name_r12, name_1r2 and set_name_into then put these in their own order. Functions
 * that return a pointer write into static buffers, so a name must be used or copied before the
 * next call that shares its buffer. format_set_list works apart from these buffers: it sorts a
 * whole list into one 9x9 table per kind and writes grouped text into the caller's memory.
 */
#include "engine/model/notation.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/model/cans.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"

const char g_set_letters[11] = "RCNBVrcnbv";

namespace {

char g_name_buf[4];      // set_name, link_name, set_name_alt
char g_name_dig_buf[4];  // set_name_dig, link_name_dig
char g_cand_buf[8];      // cand_name

const EngineState kState{g_cand_buf, g_name_buf, g_name_dig_buf};

// Splits a set argument; false when the number is no set.
bool split_set(uint32_t set, int& kind, int& a, int& b, bool& link) {
  // The mark is stripped before the range check, so a marked number passes the same test as a
  // plain one. On false, kind, a and b are left unset and must not be read. Set 166 gives kind 2,
  // a = 0, b = 4, the name N15.
  link = (set & SET_LINK_MARK) != 0;
  uint32_t s = set & ~SET_LINK_MARK;
  if (s >= static_cast<uint32_t>(NSETS)) return false;
  kind = static_cast<int>(s / 81);
  a = static_cast<int>(s % 81) / 9;
  b = static_cast<int>(s % 9);
  return true;
}

char kind_letter(int kind, bool link) { return g_set_letters[kind + (link ? 5 : 0)]; }

const char* name_r12(uint32_t set, bool force_link) {
  int kind, a, b;
  bool link;
  if (!split_set(set, kind, a, b, link)) {
    std::memcpy(g_name_buf, "***", 4);
    return g_name_buf;
  }
  g_name_buf[0] = kind_letter(kind, link || force_link);
  g_name_buf[1] = static_cast<char>('1' + a);
  g_name_buf[2] = static_cast<char>('1' + b);
  g_name_buf[3] = 0;
  return g_name_buf;
}

// Set 1 (R, a = 0, b = 1) comes out as "2R1", while set 163 (N, with the same a and b) comes out
// as "1N2".
const char* name_1r2(uint32_t set, bool force_link) {
  int kind, a, b;
  bool link;
  if (!split_set(set, kind, a, b, link)) {
    std::memcpy(g_name_dig_buf, "***", 4);
    return g_name_dig_buf;
  }
  // N names its row first; the other kinds their digit (b), then the house.
  int first = kind == SET_N ? a : b;
  int second = kind == SET_N ? b : a;
  g_name_dig_buf[0] = static_cast<char>('1' + first);
  g_name_dig_buf[1] = kind_letter(kind, link || force_link);
  g_name_dig_buf[2] = static_cast<char>('1' + second);
  g_name_dig_buf[3] = 0;
  return g_name_dig_buf;
}

}  // namespace

const char* set_name(uint32_t set) { return name_r12(set, false); }
// Touches none of the static buffers, and the case of the letter follows the link mark alone.
void set_name_into(uint32_t set, char out[4]) {
  int kind, a, b;
  bool link;
  if (!split_set(set, kind, a, b, link)) {
    std::memcpy(out, "***", 4);
    return;
  }
  out[0] = kind_letter(kind, link);
  out[1] = static_cast<char>('1' + a);
  out[2] = static_cast<char>('1' + b);
  out[3] = 0;
}
const char* link_name(uint32_t set) { return name_r12(set, true); }
const char* set_name_alt(uint32_t set) { return name_r12(set, false); }
const char* set_name_dig(uint32_t set) { return name_1r2(set, false); }
const char* link_name_dig(uint32_t set) { return name_1r2(set, true); }

namespace {
// A can number's candidate, or -1 when the can has none.
int can_candidate(int can) {
  if (can < 0 || can >= NCANDS) return -1;
  return g_can_cand[can];
}
}  // namespace

const char* cand_name(int cand, int flags) {
  // With bit 0 set, cand is a can number and is translated first; a can without a candidate
  // becomes -1 and so ends as "pxxx".
  if (flags & 1) cand = can_candidate(cand);
  if (cand < 0 || cand >= NCANDS) {
    std::memcpy(g_cand_buf, "pxxx", 5);
    return g_cand_buf;
  }
  // Candidate 100 has digit 100 % 9 + 1 = 2, row 100 / 81 + 1 = 2 and column 11 % 9 + 1 = 3, which
  // gives "2r2c3".
  std::snprintf(g_cand_buf, sizeof g_cand_buf, "%dr%dc%d", cand % 9 + 1, cand / 81 + 1,
                (cand / 9) % 9 + 1);
  return g_cand_buf;
}

int cand_label(char* out, int cand, int ch, int flags) {
  if (flags & 0x1000) cand = can_candidate(cand);
  if (cand < 0 || cand >= NCANDS) return 0;
  char digit = static_cast<char>('1' + cand % 9);
  char row = static_cast<char>('1' + cand / 81);
  char col = static_cast<char>('1' + (cand / 9) % 9);
  // The range check above applies to form 2 as well, although that label shows nothing of the
  // candidate itself.
  switch (flags & 0xfff) {
    case 2:
      out[0] = std::isalpha(static_cast<unsigned char>(ch)) ? static_cast<char>(ch) : '&';
      out[1] = '.';
      return 2;
    case 1:
      out[0] = digit;
      out[1] = row;
      out[2] = col;
      out[3] = static_cast<char>(ch);
      return 4;
    default:
      out[0] = digit;
      out[1] = 'r';
      out[2] = row;
      out[3] = 'c';
      out[4] = col;
      out[5] = static_cast<char>(ch);
      return 6;
  }
}

int parse_set_name(const char* text, const char** end, int digit_base) {
  static const char kLetters[] = "RCNBV";
  static const char kAccepted[] = "RCNBV123456789";
  char kept[3] = {0, 0, 0};
  int count = 0;
  int i = 0;
  for (; i < 20 && text[i] != 0; i++) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    bool take = count == 0 ? std::strchr(kLetters, c) != nullptr : std::strchr(kAccepted, c) != nullptr;
    if (!take) continue;
    // The count goes on rising past three, so "R123" ends with four kept characters and is refused
    // instead of being read as R12.
    if (count < 3) kept[count] = c;
    count++;
  }
  if (end) *end = text + i;
  if (count != 3) return SET_NAME_BAD;
  if (!std::isdigit(static_cast<unsigned char>(kept[1])) ||
      !std::isdigit(static_cast<unsigned char>(kept[2])))
    return SET_NAME_BAD;
  // With digit_base '1', "N19" gives 162 + 0 * 9 + 8 = 170.
  int base = static_cast<int>(std::strchr(kLetters, kept[0]) - kLetters) * 81;
  int set = base + (kept[1] - digit_base) * 9 + (kept[2] - digit_base);
  // A V name with larger digits, or an unusual digit base, can land outside
  // the sets; such a number names nothing.
  if (set < 0 || set >= NSETS) return SET_NAME_BAD;
  return set;
}

void format_set_list(const int16_t* sets, int count, char* out, int flags, int group) {
  static const int kKindOrder[5] = {4, SET_R, SET_C, SET_N, SET_B};
  const bool links = (flags & FSL_LINKS) != 0;
  const bool braces = (flags & FSL_NO_BRACES) == 0;
  const bool numbers = (flags & FSL_NO_NUMBER) == 0;
  char* p = out;
  if (braces) *p++ = '{';
  char* body = p;

  for (int kind : kKindOrder) {
    bool table[9][9] = {};
    int per_a[9] = {}, per_b[9] = {};
    for (int i = 0; i < count; i++) {
      // An entry of -1 becomes 511 here, which the range test drops.
      int s = sets[i] & 0x1ff;
      if (s >= NSETS || s / 81 != kind) continue;
      int a = (s % 81) / 9, b = s % 9;
      // A repeated set must not be counted twice, or it could tip the choice of grouping below.
      if (table[a][b]) continue;
      table[a][b] = true;
      per_a[a]++;
      per_b[b]++;
    }
    int max_a = 0, max_b = 0;
    for (int k = 0; k < 9; k++) {
      if (per_a[k] > max_a) max_a = per_a[k];
      if (per_b[k] > max_b) max_b = per_b[k];
    }
    if (max_a == 0) continue;
    // The coordinate with the fullest single group is shared, and a tie goes to b. Sets 162 and
    // 163 (N11, N12) give max_a = 2 and max_b = 1, so they are grouped per a and written "1N12".
    const bool by_b = max_b >= max_a;
    // Before the letter stand the digits (b) for R, C, B and V, the rows (a) for N.
    const bool a_before = kind == SET_N;
    const char letter = kind_letter(kind, links);

    for (int shared = 0; shared < 9; shared++) {
      char members[9];
      int n = 0;
      for (int m = 0; m < 9; m++) {
        bool in = by_b ? table[m][shared] : table[shared][m];
        if (in) members[n++] = static_cast<char>('1' + m);
      }
      if (n == 0) continue;
      // The shared coordinate is a when grouping per a, else b.
      const bool shared_before = by_b ? !a_before : a_before;
      const bool parens = group != 0 && n >= 2;
      auto put_members = [&] {
        if (parens) *p++ = '(';
        for (int k = 0; k < n; k++) *p++ = members[k];
        if (parens) *p++ = ')';
      };
      const char shared_ch = static_cast<char>('1' + shared);
      if (shared_before) {
        if (numbers) *p++ = shared_ch;
        *p++ = letter;
        put_members();
      } else {
        put_members();
        *p++ = letter;
        if (numbers) *p++ = shared_ch;
      }
      *p++ = ' ';
    }
  }

  // No entry was a set. Without this return the step back below would remove the opening brace, or
  // move in front of out when there are no braces.
  if (p == body) {
    if (braces) {
      *p++ = '}';
    }
    *p = 0;
    return;
  }
  // The last blank becomes the closing brace, or the end of the text.
  --p;
  if (braces) *p++ = '}';
  *p = 0;
}
