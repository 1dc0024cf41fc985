/*
 * Turns the state of the grid and of a logic path into compact text. Result marks are copied, then
 * grouped greedily: each round writes the biggest row, column or cell group and clears its marks,
 * until no open candidate is left. The head of a set solution is built separately, from the path's
 * stored counts, the truth and link lists, the unique-rectangle sets and the selected puzzle's
 * title. The list goes through a bounded writer into the caller's buffer, while the head grows in
 * a std::string.
 */
#include "engine/model/clipboard_texts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/grid.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/puzzle_file.h"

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
    // One byte is held back for the NUL, so a full buffer drops characters but remains a valid
    // string.
    if (len + 1 < size) {
      out[len++] = c;
      out[len] = 0;
    }
    // Dropped characters count too, so line breaks do not depend on the buffer size.
    line++;
  }
  void put(const char* text) {
    while (*text) put(*text++);
  }
  void wrap() {
    put(WRAP_TEXT);
    // Reset after the put, which leaves the five spaces of indent out of the line length.
    line = 0;
  }
};

// The three groups of a candidate.
inline void groups_of(int cand, int (&g)[3]) {
  // Candidate 200 is row 2, column 4, digit 2 (0-based), which gives groups 20, 119 and 184.
  const int r = cand / 81, c = (cand / 9) % 9, d = cand % 9;
  g[0] = r * 9 + d;
  g[1] = 81 + c * 9 + d;
  g[2] = 162 + r * 9 + c;
}

// Writes the groups of one kind (bits: the marks that count) largest first,
// clearing the written marks in the copy. Returns the number of candidates
// that counted in the first round.
int write_kind(uint8_t* copy, uint8_t bits, const char* relation, bool wrapping, Writer& w) {
  // -1 means no round has run yet. Later rounds see fewer marks, so only the first total is the
  // number listed.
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
    // The strict comparison keeps the lowest group on a tie. With digit 4 marked in r1c2, r1c3 and
    // r5c2, groups 3 (row 1) and 93 (column 2) both hold two; the row wins, giving "r1c23<>4,
    // r5c2<>4, ".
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
    // members[0] exists because total is above 0 and the same test filled the counts. It supplies
    // the two coordinates that the whole group shares.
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
    // Clearing all the bits of this kind lists a candidate once even if it carries several, and
    // makes every round smaller, so the loop ends.
    for (int i = 0; i < n; i++) copy[members[i]] = static_cast<uint8_t>(copy[members[i]] & ~bits);
    if (n == total) break;  // this group held every candidate left
  }
  return first_total < 0 ? 0 : first_total;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void appendf(std::string& s, const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  // vsnprintf returns the length it wanted, which can exceed the buffer; then only the 255
  // characters actually written are appended.
  if (n > 0) s.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

int elim_list_text(const uint8_t* marks, char* out, int flags, size_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = 0;
  uint8_t copy[NCANDS];
  // write_kind clears marks as it goes, so it works on a copy and the caller's marks stay intact.
  std::memcpy(copy, marks, sizeof copy);
  Writer w{out, size};
  const bool wrapping = (flags & ELIM_LIST_WRAP) != 0;

  int elims = 0, assigns = 0;
  if (flags & ELIM_LIST_ELIMS) elims = write_kind(copy, 0x1 | 0x2, "<>", wrapping, w);
  if (flags & ELIM_LIST_ASSIGNS) {
    bool any = false;
    for (int cand = 0; cand < NCANDS && !any; cand++) any = (copy[cand] & 0x4) && (g_cube[cand] & CUBE_OPEN);
    // Assignments start a new line only when some will follow and there were more than five
    // eliminations or the line is already long.
    if (any && wrapping && (elims > 5 || w.line > WRAP_AFTER)) w.wrap();
    assigns = write_kind(copy, 0x4, "=", wrapping, w);
  }

  // The last ',' among the last five characters becomes a space.
  for (size_t i = w.len, k = 0; i > 0 && k < 5; i--, k++) {
    if (out[i - 1] == ',') {
      // Overwriting keeps the length unchanged, so w.len still marks the end for the newline
      // below.
      out[i - 1] = ' ';
      break;
    }
  }
  if (wrapping) w.put('\n');
  return elims + assigns;
}

std::string set_solution_head(int path, const int16_t* truths, int ntruths, const int16_t* links, int nlinks) {
  if (path < 0 || path >= PATH_SLOTS) return "";
  const LogicPath& lp = g_paths[path];
  ntruths = truths == nullptr ? 0 : clamp(ntruths, 0, MAX_LIST_SETS);
  nlinks = links == nullptr ? 0 : clamp(nlinks, 0, MAX_LIST_SETS);

  std::string head;
  // The leading "E" and the three spaces after it are placeholders for the title characters
  // written below; the fourth space stays in front of the bracket.
  appendf(head, "E    [%d,%d] %d Candidates%s \n     %d Truths = ", g_placed_count, g_inode, lp.solve_counts[2],
          nlinks < ntruths ? "" : ",", ntruths);
  // The first four characters: the title of the puzzle selected in the list.
  const int sel = g_puzzle_sel;
  const char* title = sel >= 0 && sel < MAX_PUZZLES && sel < g_puzzle_count ? g_index_titles[sel] : nullptr;
  bool ended = title == nullptr;
  for (int i = 0; i < 4; i++) {
    // Once the title's NUL is met nothing behind it is read: a title "Ab" gives "Ab..".
    if (!ended && title[i] == 0) ended = true;
    head[static_cast<size_t>(i)] = ended ? '.' : title[i];
  }
  char list[FSL_MAX_TEXT];
  if (ntruths != 0) {
    format_set_list(truths, ntruths, list, 0, 0);
    head += list;
  }
  appendf(head, "%s%d Links = ", WRAP_TEXT, nlinks);
  if (links != nullptr) {
    format_set_list(links, nlinks, list, FSL_LINKS, 0);
    head += list;
  }

  const int aurs = clamp(g_aur_count, 0, MAX_AURS);
  if (aurs != 0) {
    if (aurs > 1) {
      appendf(head, "%s%d AURs = ", WRAP_TEXT, aurs);
      for (int i = 0; i < aurs; i++) {
        const AurSet& a = g_aur_sets[i];
        appendf(head, "(%d%d)R%d%dC%d%d%c ", a.digits[0] + 1, a.digits[1] + 1, a.rows[0] + 1, a.rows[1] + 1,
                a.cols[0] + 1, a.cols[1] + 1, i < aurs - 1 ? ',' : ' ');
        // Breaks the line after every sixth set.
        if (i % 6 == 5) head += WRAP_TEXT;
      }
    } else if (g_aur_kind == 3) {
      appendf(head, "%s%d Permiable XUG => ", WRAP_TEXT, aurs);
    } else if (g_aur_kind == 2) {
      appendf(head, "%s%d H/N MUG => ", WRAP_TEXT, aurs);
    }
    head += WRAP_TEXT;
    head += "AUR points {aur ";
    int points = 0;
    for (int c = 0; c < NCANDS; c++) {
      if (!(g_cube[c] & CUBE_OPEN) || !(g_cube[c] & CUBE_UR_NODE)) continue;
      appendf(head, "%dr%dc%d ", c % 9 + 1, c / 81 + 1, (c / 9) % 9 + 1);
      if (++points % 10 == 0) head += WRAP_TEXT;
    }
    head += "}";
  }

  const int elims = lp.elim_count, assigns = lp.assign_count;
  if (elims != 0) {
    appendf(head, "%s%d Elimination%s", WRAP_TEXT, elims, elims == 1 ? "" : "s");
    if (assigns != 0) appendf(head, ", %d Assignment%s", assigns, assigns == 1 ? "" : "s");
  } else if (assigns != 0) {
    appendf(head, "%s%d Assignment%s", WRAP_TEXT, assigns, assigns == 1 ? "" : "s");
  }
  if (elims != 0 || assigns != 0) head += " --> ";
  return head;
}

void cut_last_comma(std::string& text) {
  // For "r1c2<>4, " (9 characters) stop is 4; the comma at index 7 is found and the text is cut to
  // "r1c2<>4". Texts of five characters or fewer are searched whole.
  const size_t stop = text.size() > 5 ? text.size() - 5 : 0;
  for (size_t i = text.size(); i > stop; i--) {
    if (text[i - 1] == ',') {
      text.resize(i - 1);
      return;
    }
  }
}
