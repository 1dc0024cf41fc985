#include "engine/model/clipboard_texts.h"

#include <cstring>

#include "engine/model/grid.h"

namespace {

constexpr int NGROUPS = 243;  // row-digit, column-digit and cell groups
constexpr int WRAP_AFTER = 65;
constexpr char WRAP_TEXT[] = "\n     ";

// A bounded writer: text past the end of the buffer is dropped, the buffer
// stays NUL-terminated.
struct Writer {
  char* out;
  size_t size;
  size_t len = 0;
  size_t line = 0;  // characters since the last line start

  void put(char c) {
    if (len + 1 < size) {
      out[len++] = c;
      out[len] = 0;
    }
    line++;
  }
  void put(const char* text) {
    while (*text) put(*text++);
  }
  void wrap() {
    put(WRAP_TEXT);
    line = 0;
  }
};

// The three groups of a candidate.
inline void groups_of(int cand, int (&g)[3]) {
  const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  g[0] = r * 9 + d;
  g[1] = 81 + c * 9 + d;
  g[2] = 162 + r * 9 + c;
}

// Writes the groups of one kind (bits: the marks that count) largest first,
// clearing the written marks in the copy. Returns the number of candidates
// that counted in the first round.
int write_kind(uint8_t* copy, uint8_t bits, const char* relation, bool wrapping, Writer& w) {
  int first_total = -1;
  for (;;) {
    int counts[NGROUPS] = {};
    int total = 0;
    for (int cand = 0; cand < NCANDS; cand++) {
      if (!(copy[cand] & bits) || !(g_cube[cand] & CUBE_OPEN)) continue;
      int g[3];
      groups_of(cand, g);
      for (int k : g) counts[k]++;
      total++;
    }
    if (first_total < 0) first_total = total;
    if (total == 0) break;
    int best = 0;
    for (int k = 1; k < NGROUPS; k++)
      if (counts[k] > counts[best]) best = k;

    // The members of the group that count, in candidate order.
    int members[9];
    int n = 0;
    for (int i = 0; i < 9; i++) {
      int cand;
      if (best < 81)
        cand = (best / 9) * 81 + i * 9 + best % 9;  // row, column i, digit
      else if (best < 162)
        cand = i * 81 + ((best - 81) / 9) * 9 + (best - 81) % 9;  // row i, column, digit
      else
        cand = (best - 162) * 9 + i;  // the cell's digit i
      if ((copy[cand] & bits) && (g_cube[cand] & CUBE_OPEN)) members[n++] = cand;
    }
    if (w.line > WRAP_AFTER && wrapping) w.wrap();
    char text[40];
    int len = 0;
    auto add = [&](char c) { text[len++] = c; };
    const int r0 = members[0] / 81, c0 = (members[0] / 9) % 9, d0 = members[0] % 9;
    add('r');
    if (best >= 81 && best < 162) {
      for (int i = 0; i < n; i++) add(static_cast<char>('1' + members[i] / 81));
    } else {
      add(static_cast<char>('1' + r0));
    }
    add('c');
    if (best < 81) {
      for (int i = 0; i < n; i++) add(static_cast<char>('1' + (members[i] / 9) % 9));
    } else {
      add(static_cast<char>('1' + c0));
    }
    for (const char* p = relation; *p; p++) add(*p);
    if (best >= 162) {
      for (int i = 0; i < n; i++) add(static_cast<char>('1' + members[i] % 9));
    } else {
      add(static_cast<char>('1' + d0));
    }
    add(',');
    add(' ');
    text[len] = 0;
    w.put(text);
    for (int i = 0; i < n; i++) copy[members[i]] = static_cast<uint8_t>(copy[members[i]] & ~bits);
    if (n == total) break;  // this group held every candidate left
  }
  return first_total < 0 ? 0 : first_total;
}

}  // namespace

int elim_list_text(const uint8_t* marks, char* out, int flags, size_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = 0;
  uint8_t copy[NCANDS];
  std::memcpy(copy, marks, sizeof copy);
  Writer w{out, size};
  const bool wrapping = (flags & ELIM_LIST_WRAP) != 0;

  int elims = 0, assigns = 0;
  if (flags & ELIM_LIST_ELIMS) elims = write_kind(copy, 0x1 | 0x2, "<>", wrapping, w);
  if (flags & ELIM_LIST_ASSIGNS) {
    bool any = false;
    for (int cand = 0; cand < NCANDS && !any; cand++) any = (copy[cand] & 0x4) && (g_cube[cand] & CUBE_OPEN);
    if (any && wrapping && (elims > 5 || w.line > WRAP_AFTER)) w.wrap();
    assigns = write_kind(copy, 0x4, "=", wrapping, w);
  }

  // The last ',' among the last five characters becomes a space.
  for (size_t i = w.len, k = 0; i > 0 && k < 5; i--, k++) {
    if (out[i - 1] == ',') {
      out[i - 1] = ' ';
      break;
    }
  }
  if (wrapping) w.put('\n');
  return elims + assigns;
}
