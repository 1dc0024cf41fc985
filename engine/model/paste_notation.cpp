/*
 * Reads set lists, ribbon and nrczt chains and Eureka chains from text and stores their truths and
 * links as a path. Each reader first collects into the g_paste_ globals and calls prepare_store
 * and add_path only once at least one set was found, so text that fails earlier leaves the cube
 * and the paths alone. Set lists and the first two chain forms are read one brace group at a time.
 * Eureka text instead goes through a row of rewriting steps until its nodes read like "n5r1c2",
 * and then each '=' is turned into truths. The globals are shared, so one paste must end before
 * the next starts.
 */
#include "engine/model/paste_notation.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/logic_tools.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"

int g_paste_truth_count;
int g_paste_link_count;
// One entry more than the list limit, because the chain readers write a value just after the last
// truth even when the list is full.
int16_t g_paste_truths[PASTE_MAX_SETS + 1];
int16_t g_paste_links[PASTE_MAX_SETS + 1];
// Working copy of the cube for set lists: UR marks are set here first and reach g_cube only when
// the paste is stored.
uint8_t g_paste_cube[NCANDS];
// Indexed by set number and used by the ribbon and nrczt reader to take a truth once. prefix_truth
// gives at most 243 + 80 = 323, so 324 entries are enough.
uint8_t g_paste_seen[324];

// keyword_pass takes the first entry that matches, so a word must stand before any shorter word it
// begins with, as "krakencolumn" does before "krakencol". The number picks the treatment: 1
// rewrites the group that follows, 3 reads a bracketed list, 4 writes the node twice, and 2 just
// drops the word.
const EurekaWord g_eureka_words[EUREKA_WORD_COUNT] = {
    {"krakencell", 1},  {"krakenrow", 1},    {"krakenbox", 1},    {"krakencolumn", 1}, {"krakencol", 1},
    {"aals", 1},        {"aahs", 4},         {"als", 1},          {"ahs", 4},          {"grp", 2},
    {"sdc", 3},         {"nakedpair", 2},    {"hiddenpair", 2},   {"np", 2},           {"hp", 2},
    {"nakedtriple", 2}, {"hiddentriple", 2}, {"nt", 2},           {"ht", 2},           {"nakedquad", 2},
    {"hiddenquad", 2},  {"nq", 2},           {"hq", 2},           {"x-wing", 2},       {"xwing", 2},
    {"2xish", 2},       {"loop", 2},         {"2-xish", 2},       {"3fish", 2},        {"3-fish", 2},
    {"4fish", 2},       {"4-fish", 2},       {"5fish", 2},        {"5-fish", 2},       {"fsf", 2},
    {"sw", 2},          {"xw", 2},           {"sc", 2},           {"'s", 2},
};

namespace {

int g_paste_full_logged;  // the list limit was reported in this paste

const EngineState kState{g_paste_truth_count, g_paste_link_count, g_paste_truths, g_paste_links,
                         g_paste_cube,        g_paste_seen,       g_paste_full_logged};

constexpr char kNodeChars[] = "rcnba123456789";

// strchr also finds the closing NUL of the set, so without the test for 0 the scanning loops would
// run past the end of their text.
bool is_in(const char* set, char ch) { return ch != 0 && std::strchr(set, ch) != nullptr; }
bool is_digit19(char ch) { return ch >= '1' && ch <= '9'; }

// Resets the counts and the log flag but not the arrays; the cube copy and the seen table are
// prepared by the readers that use them.
void start_paste() {
  g_paste_truth_count = 0;
  g_paste_link_count = 0;
  g_paste_full_logged = 0;
}

// Appends a set to a list of the paste; past PASTE_MAX_SETS the set is not
// taken, and the first such set of a paste is reported.
void take_set(int16_t* list, int* count, int set) {
  if (*count >= PASTE_MAX_SETS) {
    if (!g_paste_full_logged) log_printf(3, "Paste: more than %d sets, the rest not taken\n", PASTE_MAX_SETS);
    g_paste_full_logged = 1;
    return;
  }
  list[(*count)++] = static_cast<int16_t>(set);
}

// Keeps the order of first appearance. The linear search is needed because the strong links of one
// Eureka chain often lead to the same set.
void take_truth_once(int set) {
  for (int i = 0; i < g_paste_truth_count; i++)
    if (g_paste_truths[i] == set) return;
  take_set(g_paste_truths, &g_paste_truth_count, set);
}

// The store step that every reader shares: an undo state, the edit buffer
// emptied, truth editing, assigned values shown.
void prepare_store() {
  // The undo state comes first, before the mode, the style flags, the edit buffer and the mask of
  // path 0 are changed below. Callers also overwrite g_cube only after this function.
  push_undo(1, 1);
  g_logic_mode.update([](uint32_t m) {
    return ((m & ~static_cast<uint32_t>(MODE_EDIT_MASK)) | MODE_TRUTHS) & ~static_cast<uint32_t>(MODE_AUTO);
  });
  g_style_flags &= ~STYLE_HIDE_VALUES;
  reset_edit_buffer();
  std::memset(g_paths[0].mask, 0, sizeof g_paths[0].mask);
}

// The empty-set check and its question; false when the user refused.
bool confirm_sets(const int16_t* truths, const int16_t* links, int truth_count, int link_count) {
  const int bad = check_empty_sets(truths, links, truth_count, link_count);
  // The question is asked only when some set is empty, and an answer of 0 means go on.
  return bad == 0 || confirm_bad_sets(bad) == 0;
}

// The brace group from open ('{') to its '}' copied into group (at most
// PASTE_MAX_GROUP characters). 1 done, 0 no '}', -1 too long.
int copy_group(const char* open, char* group, const char** close_out) {
  const char* close = std::strchr(open, '}');
  if (close == nullptr) return 0;
  // The length includes both braces. The caller's buffer needs one character more than
  // PASTE_MAX_GROUP for the NUL, and close_out is set only on a return of 1.
  const long len = close - open + 1;
  if (len > PASTE_MAX_GROUP) return -1;
  std::memcpy(group, open, static_cast<size_t>(len));
  group[len] = 0;
  *close_out = close;
  return 1;
}

bool has_aur(const char* text) { return find_aur_text(text) >= 0; }

}  // namespace

// ---- Set lists -------------------------------------------------------------------------------

int find_aur_text(const char* text) {
  // Each comparison runs only if the one before it matched, so a text ending in "A" or "AU" is not
  // read beyond its NUL.
  for (int i = 0; text[i] != 0; i++)
    if (std::toupper(static_cast<unsigned char>(text[i])) == 'A' &&
        std::toupper(static_cast<unsigned char>(text[i + 1])) == 'U' &&
        std::toupper(static_cast<unsigned char>(text[i + 2])) == 'R')
      return i;
  return -1;
}

// Each token is crossed out: every digit before the letter is paired with every digit after it.
// "12R3" gives sets 18 and 19 (R31 and R32), and "1N23" gives 163 and 164. The counts are the
// paste globals, so truths and links must be the global lists that belong to them. On a return of
// 0 the sets of earlier tokens stay in the lists, and paste_sets_text goes on with them.
int parse_set_tokens(const char* group, int16_t* truths, int16_t* links, int truth_flag) {
  if (has_aur(group)) return parse_aur_points(group);
  const char* p = std::strchr(group, '{');
  if (p == nullptr) {
    log_text("Bad set syntax \n", 3);
    return 0;
  }
  log_text("add { ", 0);
  p++;
  while (*p != 0 && *p != '}') {
    if (std::isspace(static_cast<unsigned char>(*p))) {
      p++;
      continue;
    }
    char before[PASTE_MAX_GROUP + 1], after[PASTE_MAX_GROUP + 1];
    int nb = 0, na = 0;
    char letter = 0;
    for (; *p != 0 && *p != '}' && !std::isspace(static_cast<unsigned char>(*p)); p++) {
      const char ch = *p;
      // The first set letter fixes the kind of the token. After it, only digits and repeats of
      // that same letter are accepted; a second, different letter is a bad token.
      if (letter == 0 && is_in("RCNBrcnb", ch)) {
        letter = ch;
      } else if (is_digit19(ch)) {
        if (letter == 0) {
          if (nb == 9) {
            log_text("Too many digits for set\n", 3);
            return 0;
          }
          before[nb++] = ch;
        } else if (na < PASTE_MAX_GROUP) {
          after[na++] = ch;
        }
      } else if (ch != letter) {
        log_printf(3, "Bad token (%c)\n", ch);
        return 0;
      }
    }
    // A token of digits alone names no set and is passed over without a message.
    if (letter == 0) continue;
    // A non-zero truth_flag makes truths of lower-case names too; otherwise the case decides
    // between truth and link.
    const bool truth = truth_flag || std::isupper(static_cast<unsigned char>(letter));
    // The position in "RCNB" is also the kind in the set number, so the order of these letters
    // must not change.
    const int kind = static_cast<int>(std::strchr("RCNB", std::toupper(static_cast<unsigned char>(letter))) - "RCNB");
    for (int i = 0; i < nb; i++) {
      for (int j = 0; j < na; j++) {
        const int a = before[i] - '1', b = after[j] - '1';
        // R, C and B: digit a in house b; N: row a, column b.
        const int set = kind == 2 ? 162 + a * 9 + b : kind * 81 + b * 9 + a;
        char name[16];
        std::snprintf(name, sizeof name, "%s ", set_name_dig(static_cast<uint32_t>(set)));
        log_text(name, truth ? 0 : 1);
        if (truth)
          take_set(truths, &g_paste_truth_count, set);
        else
          take_set(links, &g_paste_link_count, set);
      }
    }
  }
  log_text("}\n", 0);
  return 1;
}

// Reads points such as "5r2c3" and marks their candidates in g_paste_cube. A malformed point is
// logged and skipped while the others still count; the result is 0 only when there is no '{' or no
// well-formed point.
int parse_aur_points(const char* group) {
  const char* open = std::strchr(group, '{');
  if (open == nullptr) {
    log_text("bad syntax \n", 3);
    return 0;
  }
  char kept[PASTE_MAX_GROUP + 2];
  int n = 0;
  for (const char* p = open; *p != 0 && *p != '}' && n < PASTE_MAX_GROUP; p++) {
    if (!is_in("RCrc ,123456789\n", *p)) continue;
    // The R of the word AUR would otherwise look like the row letter of the first point. Its A and
    // U are not among the kept characters and need no test.
    if ((*p == 'R' || *p == 'r') && p - group >= 2 && std::toupper(static_cast<unsigned char>(p[-2])) == 'A' &&
        std::toupper(static_cast<unsigned char>(p[-1])) == 'U')
      continue;
    kept[n++] = *p;
  }
  kept[n] = 0;

  int good = 0, open_points = 0, closed = 0;
  int cands[PASTE_MAX_GROUP];
  // strtok cuts the text in place, which is why it works on the filtered copy and not on group.
  for (char* point = std::strtok(kept, "\n ,"); point != nullptr; point = std::strtok(nullptr, "\n ,")) {
    // digit, R, row, C, column
    int parts[3] = {0, 0, 0}, values[3] = {0, 0, 0}, part = 0;
    bool order = true;
    for (const char* q = point; *q != 0; q++) {
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(*q)));
      if (up == 'R') {
        if (part != 0) order = false;
        part = 1;
      } else if (up == 'C') {
        if (part != 1) order = false;
        part = 2;
      } else {
        parts[part]++;
        values[part] = *q - '1';
      }
    }
    if (!order || parts[0] == 0 || parts[1] == 0 || parts[2] == 0) {
      log_text("bad UR\n", 3);
      continue;
    }
    if (parts[0] > 1 || parts[1] > 1 || parts[2] > 1) {
      log_text("bad aur point\n", 3);
      continue;
    }
    cands[good++] = cand_index(values[1], values[2], values[0]);
  }
  if (good == 0) {
    log_text("no points \n", 4);
    return 0;
  }
  for (int i = 0; i < good; i++) {
    // Only candidates still open in the cube copy are marked. The others are counted as bad in the
    // log line but don't make the group fail.
    if (cube_open(g_paste_cube[cands[i]])) {
      g_paste_cube[cands[i]] |= CUBE_UR_NODE;
      open_points++;
    } else {
      closed++;
    }
  }
  if (closed == 0)
    log_printf(4, "%d UR points\n", open_points);
  else
    log_printf(4, "%d UR points, %d bad\n", open_points, closed);
  return 1;
}

// Lists every set that has no open candidate left, with its position in its own list, and returns
// how many there are. It changes nothing; the decision lies with confirm_sets.
int check_empty_sets(const int16_t* truths, const int16_t* links, int truth_count, int link_count) {
  int bad = 0;
  char line[32];
  for (int i = 0; i < truth_count; i++) {
    if (set_open_count(truths[i]) != 0) continue;
    std::snprintf(line, sizeof line, "[%d <%s>]", i, set_name(static_cast<uint32_t>(truths[i])));
    log_text(line, 3);
    bad++;
  }
  for (int i = 0; i < link_count; i++) {
    if (set_open_count(links[i]) != 0) continue;
    std::snprintf(line, sizeof line, "[%d <%s>]", i, link_name(static_cast<uint32_t>(links[i])));
    log_text(line, 3);
    bad++;
  }
  return bad;
}

int paste_sets_text(const char* text, int truth_flag) {
  start_paste();
  if (std::strlen(text) < 4) {
    log_text("No sets to paste\n", 3);
    return 0;
  }
  // The copy starts without UR marks, so the marks of this paste replace the earlier ones instead
  // of adding to them.
  for (int c = 0; c < NCANDS; c++) g_paste_cube[c] = static_cast<uint8_t>(g_cube[c] & ~CUBE_UR_NODE);

  char group[PASTE_MAX_GROUP + 1];
  for (const char* open = std::strchr(text, '{'); open != nullptr; open = std::strchr(open, '{')) {
    const char* close = nullptr;
    const int got = copy_group(open, group, &close);
    // A group without its '}' gives up the whole paste, while one that is too long or can't be
    // parsed only ends the reading: what was collected before it is still stored.
    if (got == 0) {
      log_text("No end of set: [ } ] \n", 3);
      return 0;
    }
    if (got < 0) {
      log_text("Too many sets in {..}\n", 3);
      break;
    }
    if (!parse_set_tokens(group, g_paste_truths, g_paste_links, truth_flag)) break;
    open = close + 1;
  }

  const int tc = g_paste_truth_count, lc = g_paste_link_count;
  // UR points alone don't get past this test; their marks are stored only together with at least
  // one set.
  if (tc + lc == 0 || !confirm_sets(g_paste_truths, g_paste_links, tc, lc)) {
    log_text("No Sets \n", 4);
    return 0;
  }
  prepare_store();
  std::memcpy(g_cube, g_paste_cube, sizeof g_cube);
  add_path(g_paste_truths, g_paste_links, tc, lc, 0);
  log_printf(4, "\nTruths %d, Links %d\n", tc, lc);
  return 1;
}

// ---- Ribbon and nrczt chains -------------------------------------------------------------

namespace {

// The truth of a prefix ("5R3", "R1C2", "N5R3"; upper case), or -1 after
// logging why not. group is the brace group (nrczt checks its letters).
int prefix_truth(const char* prefix, const char* group, bool nrczt) {
  // One pass sorts the prefix into leading digits and up to eight letters with the digits after
  // each. Digits are held from 0, so "5R3" gives lead 1, lead_digit 4 and digits[0] = {1, 2}.
  char letters[8];
  int digits[8][2];  // per letter: how many digits follow, the first of them
  int nl = 0, lead = 0, lead_digit = 0;
  for (const char* p = prefix; *p != 0; p++) {
    if (is_digit19(*p)) {
      if (nl == 0) {
        lead++;
        lead_digit = *p - '1';
      } else {
        // Only the first digit after a letter is kept, but all are counted, so that "5R34" can be
        // refused as a bad digit.
        if (digits[nl - 1][0]++ == 0) digits[nl - 1][1] = *p - '1';
      }
    } else {
      if (nl == 8) {
        log_text("Bad syntax\n", 4);
        return -1;
      }
      letters[nl] = *p;
      digits[nl][0] = 0;
      digits[nl][1] = 0;
      nl++;
    }
  }
  // The form with one letter, as set_name_dig writes it: "5R3" gives 2 * 9 + 4 = 22. It returns
  // from here, so the letters inside the braces are checked only for the forms with two letters.
  if (nl == 1) {
    if (lead == 0) {
      log_text("Bad syntax\n", 4);
      return -1;
    }
    if (lead != 1 || digits[0][0] != 1) {
      log_text("Bad digit\n", 4);
      return -1;
    }
    const int a = lead_digit, b = digits[0][1];
    switch (letters[0]) {
      case 'R': return b * 9 + a;
      case 'C': return 81 + b * 9 + a;
      case 'B': return 243 + b * 9 + a;
      case 'N': return 162 + a * 9 + b;
      default: log_text("Bad syntax\n", 4); return -1;
    }
  }
  if (nl != 2 || lead != 0) {
    log_text("Bad syntax\n", 4);
    return -1;
  }
  // The two letters may come in either order: "C2R1" and "R1C2" both give 162 + 0 * 9 + 1 = 163.
  // digit_of is meant for a letter that has() has already found.
  auto has = [&](char x, char y) {
    return (letters[0] == x && letters[1] == y) || (letters[0] == y && letters[1] == x);
  };
  auto digit_of = [&](char x) { return letters[0] == x ? digits[0] : digits[1]; };
  // The letters that may stand inside the braces: those of the coordinates the prefix leaves open.
  // A cell prefix leaves the digit (N), a digit in a row leaves the column (C), and a digit in a
  // box leaves both R and C.
  char allowed[3] = {0, 0, 0};
  int set = -1;
  if (has('R', 'C')) {
    if (digit_of('R')[0] != 1 || digit_of('C')[0] != 1) {
      log_text("Bad digit \n", 4);
      return -1;
    }
    set = 162 + digit_of('R')[1] * 9 + digit_of('C')[1];
    allowed[0] = 'N';
  } else if (nrczt && (has('N', 'R') || has('N', 'C') || has('N', 'B'))) {
    const char house = letters[0] == 'N' ? letters[1] : letters[0];
    if (digit_of('N')[0] != 1 || digit_of(house)[0] != 1) {
      log_text("Bad digit \n", 4);
      return -1;
    }
    const int d = digit_of('N')[1], h = digit_of(house)[1];
    if (house == 'R') {
      set = h * 9 + d;
      allowed[0] = 'C';
    } else if (house == 'C') {
      set = 81 + h * 9 + d;
      allowed[0] = 'R';
    } else {
      set = 243 + h * 9 + d;
      allowed[0] = 'R';
      allowed[1] = 'C';
    }
  } else {
    log_text("Bad syntax\n", 4);
    return -1;
  }
  if (nrczt) {
    // Starts at 1 to step over the '{'. Digits 1-9 and punctuation pass; a zero or a letter
    // outside allowed refuses the prefix.
    for (int i = 1; i <= 100 && group[i] != 0 && group[i] != '}'; i++) {
      const char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(group[i])));
      if (ch == '0' || (std::isalpha(static_cast<unsigned char>(ch)) && std::strchr(allowed, ch) == nullptr)) {
        log_text("Bad symbols in {}\n", 4);
        return -1;
      }
    }
  }
  return set;
}

// The candidate a chain text names as its target at its head, "r5c1 <> 8 = "
// as the step solver writes it: -1 when the text starts otherwise.
int chain_target(const char* text) {
  // For "r5c1 <> 8 = " the result is the candidate with row 4, column 0 and digit 7, all counted
  // from 0.
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  if ((p[0] != 'r' && p[0] != 'R') || !is_digit19(p[1]) || (p[2] != 'c' && p[2] != 'C') || !is_digit19(p[3]))
    return -1;
  const int row = p[1] - '1', col = p[3] - '1';
  p += 4;
  while (*p == ' ') p++;
  if (p[0] != '<' || p[1] != '>') return -1;
  p += 2;
  while (*p == ' ') p++;
  // Exactly one digit may follow "<>"; with two, as in "<> 89", the text names no single target.
  if (!is_digit19(p[0]) || is_digit19(p[1])) return -1;
  return cand_index(row, col, p[0] - '1');
}

// The truth is in the prefix before each '{'; the group itself serves to find the end and, for
// nrczt, to check the letters. Truths keep the order of the text, which the path stored with
// PF_ORDERED depends on.
int paste_truth_chain(const char* text, bool nrczt) {
  g_stop = 0;
  start_paste();
  std::memset(g_paste_seen, 0, sizeof g_paste_seen);
  if (std::strlen(text) < 4) {
    log_text("No truths to paste\n", 3);
    return 0;
  }
  char group[PASTE_MAX_GROUP + 1];
  for (const char* open = std::strchr(text, '{'); open != nullptr; open = std::strchr(open, '{')) {
    // Walks back from the brace over touching name characters, stopping at the start of the text,
    // so a blank between prefix and brace leaves the prefix empty and thus bad.
    const char* first = open;
    while (first > text && is_in("RCNBArcnba123456789", first[-1])) first--;
    const char* close = nullptr;
    const int got = copy_group(open, group, &close);
    if (got == 0) {
      log_text("No end of truth: [ } ] \n", 3);
      return 0;
    }
    if (got < 0) {
      log_text(nrczt ? "Too many truths in {..}\n" : "Too many sets in {..}\n", 3);
      break;
    }
    // A prefix longer than any truth's name is no name.
    char prefix[16];
    const long len = open - first;
    if (len >= static_cast<long>(sizeof prefix)) {
      log_text("Bad syntax\n", 4);
      break;
    }
    for (long i = 0; i < len; i++) prefix[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[i])));
    prefix[len] = 0;
    const int set = prefix_truth(prefix, group, nrczt);
    // A bad prefix ends the reading, and prefix_truth has logged the reason. The truths before it
    // are still stored.
    if (set < 0) break;
    // A truth named twice keeps its first place in the order.
    if (!g_paste_seen[set]) {
      g_paste_seen[set] = 1;
      take_set(g_paste_truths, &g_paste_truth_count, set);
    }
    open = close + 1;
  }
  const int tc = g_paste_truth_count;
  if (tc == 0 || !confirm_sets(g_paste_truths, g_paste_links, tc, 0)) {
    log_text("No truths \n", 4);
    return 0;
  }
  prepare_store();
  // The entry after the ordered truths is the chain's end: the target its
  // head names (-1 without one), which the linking of a chain too long to
  // link in full joins in, as it joins a found chain's (mark_link_sets).
  g_paste_truths[tc] = static_cast<int16_t>(chain_target(text));
  add_path(g_paste_truths, g_paste_links, tc, 0, PF_ORDERED);
  recompute_path(g_cur_path, 0, 0);
  log_printf(1, nrczt ? "Paste nrczt[%d]\n" : "Paste ribbon[%d]\n", tc);
  return 1;
}

}  // namespace

int paste_ribbon_text(const char* text) { return paste_truth_chain(text, false); }
int paste_nrczt_text(const char* text) { return paste_truth_chain(text, true); }

void paste_nice_loop() { log_text("nice loop paste\n", 0); }

int paste_sets(int truth_flag) { return paste_sets_text(g_paste_text, truth_flag); }
int paste_ribbon() { return paste_ribbon_text(g_paste_text); }
int paste_nrczt() { return paste_nrczt_text(g_paste_text); }
int paste_eureka(int flags) { return paste_eureka_text(g_paste_text, flags); }

// ---- Eureka chains ---------------------------------------------------------------------------

namespace {

// A bounded text under construction; a character that does not fit sets
// full and is dropped.
template <int N>
struct Text {
  char s[N + 1] = {};
  int len = 0;
  bool full = false;
  void put(char ch) {
    if (len >= N) {
      full = true;
      return;
    }
    s[len++] = ch;
    s[len] = 0;
  }
  void put(const char* t, int n) {
    for (int i = 0; i < n; i++) put(t[i]);
  }
  void put(const char* t) { put(t, static_cast<int>(std::strlen(t))); }
};

constexpr int kWork = 4 * EUREKA_MAX_WORDS;  // room of the later passes

// Step 2: the "=>" and "->" tails blanked, separators removed, trailing '='
// gone, lower case.
void clean_text(char* s) {
  // Conclusions such as "==> r1c2<>5" are no part of the chain. The step back takes in the
  // repeated first characters of a longer arrow. Blanking goes to the end of the line, so it must
  // come before newlines are removed; the blanks then go out with the other separators.
  for (const char* arrow : {"=>", "->"}) {
    char* at = std::strstr(s, arrow);
    if (at == nullptr) continue;
    char* from = at;
    while (from > s && from[-1] == arrow[0]) from--;
    for (char* p = from; *p != 0 && *p != '\n'; p++) *p = ' ';
  }
  int n = 0;
  for (int i = 0; s[i] != 0; i++)
    if (!is_in("0,.:; \t\n\r", s[i])) s[n++] = s[i];
  while (n > 0 && s[n - 1] == '=') n--;
  s[n] = 0;
  for (int i = 0; i < n; i++) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
}

// A group after a kraken or ALS word at i ("(56)" or "56") written as
// "(5=6)"; i moves past it. False when no group starts at i.
template <int N>
bool rewrite_group(const char* s, int* i, Text<N>& out) {
  int j = *i;
  char digits[EUREKA_MAX_WORDS + 1];
  int nd = 0;
  if (s[j] == '(') {
    j++;
    while (s[j] != 0 && s[j] != ')') {
      if (is_digit19(s[j]) && nd < EUREKA_MAX_WORDS) digits[nd++] = s[j];
      j++;
    }
    if (s[j] == ')') j++;
  } else if (is_digit19(s[j])) {
    while (is_digit19(s[j])) {
      if (nd < EUREKA_MAX_WORDS) digits[nd++] = s[j];
      j++;
    }
  } else {
    return false;
  }
  out.put('(');
  if (nd > 0) out.put(digits[0]);
  if (nd > 1) {
    out.put('=');
    out.put(digits + 1, nd - 1);
  }
  out.put(')');
  *i = j;
  return true;
}

// Kind 1 at i (just after the word): a letter before any '(' or digit keeps
// the text; otherwise the group is rewritten.
template <int N>
void kind1_group(const char* s, int* i, Text<N>& out) {
  int j = *i;
  while (s[j] != 0 && s[j] != '(' && !std::isdigit(static_cast<unsigned char>(s[j])) &&
         !std::isalpha(static_cast<unsigned char>(s[j])))
    j++;
  // With a letter or the end of the text first, i stays where it was and the caller copies the
  // text as it stands.
  if (s[j] == 0 || std::isalpha(static_cast<unsigned char>(s[j]))) return;
  out.put(s + *i, j - *i);
  *i = j;
  rewrite_group(s, i, out);
}

// Step 3: the keywords.
void keyword_pass(const char* s, Text<EUREKA_MAX_WORDS>& out) {
  int i = 0;
  while (s[i] != 0 && !out.full) {
    const EurekaWord* hit = nullptr;
    for (const EurekaWord& w : g_eureka_words) {
      if (std::strncmp(s + i, w.word, std::strlen(w.word)) == 0) {
        hit = &w;
        break;
      }
    }
    if (hit == nullptr) {
      out.put(s[i++]);
      continue;
    }
    i += static_cast<int>(std::strlen(hit->word));
    switch (hit->kind) {
      case 1:
        kind1_group(s, &i, out);
        break;
      case 4: {
        // Node and digits are written on both sides of a '=', so "ahs(12)r1c2" becomes
        // "(12)r1c2=(12)r1c2" and the later steps see a strong link of the node with itself.
        const int from = i;
        while (is_in("rcnba123456789()", s[i])) i++;
        out.put(s + from, i - from);
        out.put('=');
        out.put(s + from, i - from);
        break;
      }
      case 3: {
        int j = i;
        while (s[j] != 0 && s[j] != '[' && s[j] != '(' && !std::isdigit(static_cast<unsigned char>(s[j]))) j++;
        // Without a bracket ahead of the first digit or parenthesis, the word is treated like kind
        // 1. With one, the text between the word and the '[' is dropped.
        if (s[j] != '[') {
          kind1_group(s, &i, out);
          break;
        }
        i = j + 1;
        while (s[i] != 0 && s[i] != ']' && !out.full) {
          // Each round takes a group, then the node characters after it, then connectors. If none
          // of them moved i, one character is copied, so that the loop always gets on.
          const int before = i;
          rewrite_group(s, &i, out);
          while (is_in("rcnba123456789)", s[i])) out.put(s[i++]);
          while (is_in("=-/\\,", s[i])) out.put(s[i++]);
          if (i == before) out.put(s[i++]);  // neither group nor node: copied
        }
        if (s[i] == ']') i++;
        break;
      }
      default:
        break;
    }
  }
}

// Step 4: inside first-level parentheses only "=-()123456789", and 'n'
// before each run of digits. False on a ')' without its '('.
bool parenthesis_pass(const char* s, Text<kWork>& out) {
  int depth = 0;
  for (int i = 0; s[i] != 0; i++) {
    const char ch = s[i];
    if (ch == '(') {
      depth++;
      out.put(ch);
    } else if (ch == ')') {
      // Only a surplus ')' fails. A '(' left open passes here, and group_pass copies it as it is.
      if (depth == 0) return false;
      depth--;
      out.put(ch);
    } else if (depth == 0) {
      out.put(ch);
    } else if (is_in("=-123456789", ch)) {
      // Reading s[i - 1] is in range because a depth above 0 means that a '(' came before.
      // "(56=7)" becomes "(n56=n7)".
      if (is_digit19(ch) && !is_digit19(s[i - 1])) out.put('n');
      out.put(ch);
    }
  }
  return true;
}

// Step 5: "(n5=n6)r1c2" becomes "n5r1c2=n6r1c2". False on a part longer
// than EUREKA_MAX_PART.
bool group_pass(const char* s, Text<kWork>& out) {
  for (int i = 0; s[i] != 0;) {
    if (s[i] != '(') {
      out.put(s[i++]);
      continue;
    }
    const char* close = std::strchr(s + i, ')');
    if (close == nullptr) {
      out.put(s[i++]);
      continue;
    }
    const int inner = i + 1, inner_end = static_cast<int>(close - s);
    // The node is the run of node characters right after the ')'. It may be empty, and then the
    // parts are written without a place.
    int node_end = inner_end + 1;
    while (is_in(kNodeChars, s[node_end])) node_end++;
    const int node_len = node_end - inner_end - 1;
    if (inner_end - inner > EUREKA_MAX_PART || node_len > EUREKA_MAX_PART) return false;
    // The node is put in before each '=' or '-' and once more at the ')', so each part gets its
    // own copy. Inner parentheses are dropped.
    for (int k = inner; k <= inner_end; k++) {
      if (k == inner_end || s[k] == '=' || s[k] == '-') {
        out.put(s + inner_end + 1, node_len);
        if (k < inner_end) out.put(s[k]);
      } else if (s[k] != '(' && s[k] != ')') {
        out.put(s[k]);
      }
    }
    i = node_end;
  }
  return true;
}

// The first run of node characters.
void first_node(const char* s, int* from, int* len) {
  int i = 0;
  while (s[i] != 0 && !is_in(kNodeChars, s[i])) i++;
  int j = i;
  while (is_in(kNodeChars, s[j])) j++;
  *from = i;
  *len = j - i;
}

// Step 6: the "||" rule.
void bars_pass(const char* s, Text<kWork>& out) {
  int from, len;
  first_node(s, &from, &len);
  const bool replace = std::strstr(s, "||") != nullptr && len >= 3;
  for (int i = 0; s[i] != 0;) {
    if (replace && s[i] == '|' && s[i + 1] == '|') {
      out.put('-');
      out.put(s + from, len);
      out.put("=*");
      i += 2;
    } else {
      out.put(s[i++]);
    }
  }
}

// Step 7: 'n' before a digit that follows no node character; a node without
// its own digits takes those of the last 'n' before it.
void digit_pass(const char* s, Text<kWork>& out) {
  Text<kWork> a;
  for (int i = 0; s[i] != 0; i++) {
    if (is_digit19(s[i]) && (i == 0 || !is_in(kNodeChars, s[i - 1]))) a.put('n');
    a.put(s[i]);
  }
  // Carries an overflow of the first round over to the caller, who sees only out.
  out.full = a.full;
  char last[EUREKA_MAX_WORDS + 1] = "";
  for (int i = 0; i < a.len;) {
    if (!is_in(kNodeChars, a.s[i]) && a.s[i] != '|') {
      out.put(a.s[i++]);
      continue;
    }
    int j = i;
    while (j < a.len && (is_in(kNodeChars, a.s[j]) || a.s[j] == '|')) j++;
    // The node's own 'n' digits, the last run of them remembered.
    bool own = false;
    for (int k = i; k < j; k++) {
      if (a.s[k] != 'n' || k + 1 >= j || !is_digit19(a.s[k + 1])) continue;
      own = true;
      int e = k + 1, n = 0;
      while (e < j && is_digit19(a.s[e]) && n < EUREKA_MAX_WORDS) last[n++] = a.s[e++];
      last[n] = 0;
    }
    const bool after_link = i > 0 && (a.s[i - 1] == '-' || a.s[i - 1] == '=');
    // Digits are handed on only across a '-' or '='; a node at the start of the text or after
    // another character stays as written.
    if (!own && after_link && last[0] != 0) {
      out.put('n');
      out.put(last);
    }
    out.put(a.s + i, j - i);
    i = j;
  }
}

// Step 8: a single node "n5r1c2" becomes "n5r1c2=n5r1c2".
void double_single_node(Text<kWork>& t) {
  if (std::strchr(t.s, '=') != nullptr) return;
  int r = 0, c = 0, n = 0;
  for (int i = 0; i < t.len; i++) {
    if (!is_digit19(t.s[i + 1])) continue;
    r += t.s[i] == 'r';
    c += t.s[i] == 'c';
    n += t.s[i] == 'n';
  }
  if (r != 1 || c != 1 || n != 1) return;
  for (int i = 0; i < t.len; i++)
    if (!is_in(kNodeChars, t.s[i])) return;
  const int len = t.len;
  // The copy is needed because put writes behind the same text it would be reading from.
  char copy[kWork + 1];
  std::memcpy(copy, t.s, static_cast<size_t>(len) + 1);
  t.put('=');
  t.put(copy, len);
}

int count_and(const CanSet& a, const CanSet& b) {
  CanSet x;
  for (int i = 0; i < CAN_WORDS; i++) x.w[i] = a.w[i] & b.w[i];
  return count_cans(x);
}
bool meets(const CanSet& a, const CanSet& b) {
  for (int i = 0; i < g_can_words; i++)
    if (a.w[i] & b.w[i]) return true;
  return false;
}
void remove_from(CanSet& a, const CanSet& b) {
  for (int i = 0; i < CAN_WORDS; i++) a.w[i] &= ~b.w[i];
}

// Step 10: the truths of one strong link between the nodes A and B.
void link_truths(const CanSet& a, const CanSet& b) {
  CanSet u;
  for (int i = 0; i < CAN_WORDS; i++) u.w[i] = a.w[i] | b.w[i];
  int link_sets[324], nlinks = 0;
  for (int s = 0; s < 324; s++) {
    const CanSet& cans = g_set_cans[s];
    // A joining set must meet both nodes and hold at least two of their candidates; the count
    // matters when the nodes overlap and one shared candidate would meet both.
    if (g_set_can_count[s] == 0 || !meets(cans, a) || !meets(cans, b) || count_and(cans, u) < 2) continue;
    link_sets[nlinks++] = s;
  }
  // Walks the sets in number order and takes each allowed one that still covers something, until
  // rest is empty. rest is passed by value, so the caller's set is unchanged, and kind goes in as
  // an argument because a lambda with captures can't become a function pointer.
  auto cover_rest = [](CanSet rest, bool (*allowed)(int, int), int kind) {
    for (int s = 0; s < 324 && !can_empty(rest); s++) {
      if (!allowed(s, kind) || !meets(g_set_cans[s], rest)) continue;
      take_truth_once(s);
      remove_from(rest, g_set_cans[s]);
    }
  };
  if (nlinks == 1) {
    // What the only joining set leaves uncovered is filled up with further sets of its own kind.
    const int s = link_sets[0];
    take_truth_once(s);
    CanSet rest = u;
    remove_from(rest, g_set_cans[s]);
    cover_rest(rest, [](int t, int kind) { return t / 81 == kind; }, s / 81);
    return;
  }
  for (int i = 0; i < nlinks; i++) {
    const int s = link_sets[i];
    // A set with exactly these candidates expresses the link by itself, so the other joining sets
    // are not taken.
    if (can_equal(g_set_cans[s], u)) {
      take_truth_once(s);
      return;
    }
  }
  CanSet covered{};
  for (int i = 0; i < nlinks; i++)
    for (int w = 0; w < CAN_WORDS; w++) covered.w[w] |= g_set_cans[link_sets[i]].w[w];
  CanSet outside = u;
  remove_from(outside, covered);
  // There is no return here: the choice of a kind below still runs and may add more truths.
  if (nlinks > 0 && can_empty(outside))
    for (int i = 0; i < nlinks; i++) take_truth_once(link_sets[i]);
  int best = 0, best_score = 0;
  for (int kind = 0; kind < 4; kind++) {
    bool has_link = false;
    for (int i = 0; i < nlinks; i++) has_link = has_link || link_sets[i] / 81 == kind;
    int score = 0;
    if (has_link) {
      CanSet all{};
      for (int s = kind * 81; s < kind * 81 + 81; s++)
        if (meets(g_set_cans[s], u))
          for (int w = 0; w < CAN_WORDS; w++) all.w[w] |= g_set_cans[s].w[w];
      const int in_u = count_and(all, u);
      // Candidates of the nodes count for the kind, foreign ones against it: sets holding 6
      // candidates, 4 of them in the nodes, score 4 - 2 = 2.
      score = in_u - (count_cans(all) - in_u);
    }
    // Rows always set the first mark, even with a negative score; a later kind must beat it, so a
    // tie stays with the earlier kind. A kind without a joining set scores 0.
    if (kind == 0 || score > best_score) {
      best = kind;
      best_score = score;
    }
  }
  CanSet rest = u;
  for (int s = best * 81; s < best * 81 + 81; s++) {
    if (!meets(g_set_cans[s], u)) continue;
    take_truth_once(s);
    remove_from(rest, g_set_cans[s]);
  }
  cover_rest(rest, [](int t, int kind) { return t / 81 != kind; }, best);
}

// The candidates of one alternative of a node ("n5r1c23", "n1b2a45"), or
// -1 when it is not well formed.
int node_cands(const char* s, int len, CanSet* out) {
  int mask[5] = {0, 0, 0, 0, 0};  // r c n b a: digit bits
  int letter = -1;
  for (int i = 0; i < len; i++) {
    const char* at = std::strchr("rcnba", s[i]);
    if (at != nullptr && s[i] != 0) {
      letter = static_cast<int>(at - "rcnba");
      // A letter may come back only if it had no digits the first time.
      if (mask[letter] != 0) return -1;
      continue;
    }
    if (!is_digit19(s[i]) || letter < 0) return -1;
    mask[letter] |= 1 << (s[i] - '1');
  }
  // A place is either row and column or box and position in the box, never a mixture, and digits
  // are required in both forms.
  const bool rc = mask[0] && mask[1] && !mask[3] && !mask[4];
  const bool ba = mask[3] && mask[4] && !mask[0] && !mask[1];
  if (!mask[2] || (!rc && !ba)) return -1;
  int count = 0;
  for (int x = 0; x < 9; x++) {
    for (int y = 0; y < 9; y++) {
      int row, col;
      if (rc) {
        if (!(mask[0] >> x & 1) || !(mask[1] >> y & 1)) continue;
        row = x;
        col = y;
      } else {
        if (!(mask[3] >> x & 1) || !(mask[4] >> y & 1)) continue;
        // For "b2a4" x is 1 and y is 3, which gives row 0 + 1 = 1 and column 3 + 0 = 3 from 0, the
        // cell r2c4.
        row = x / 3 * 3 + y / 3;
        col = x % 3 * 3 + y % 3;
      }
      for (int d = 0; d < 9; d++) {
        if (!(mask[2] >> d & 1)) continue;
        const int k = g_can_index[cand_index(row, col, d)];
        // Candidates without a can are skipped without an error, so a well-formed node can give 0.
        if (k < 0 || k >= MAX_CANS || can_has(*out, k)) continue;
        can_add(*out, k);
        count++;
      }
    }
  }
  return count;
}

}  // namespace

// Reads the node that has one end at pos and runs left (dir below 0) or right, and unites its
// alternatives separated by '|'. The result is -1 for a malformed alternative and 0 both when pos
// is not on a node and when the node has no cans, so callers must test the character themselves to
// tell these apart.
int eureka_node_mask(const char* text, int pos, int dir, CanSet* out) {
  can_clear(*out);
  const int n = static_cast<int>(std::strlen(text));
  auto node_char = [&](int i) { return i >= 0 && i < n && (is_in(kNodeChars, text[i]) || text[i] == '|'); };
  if (!node_char(pos)) return 0;
  int from = pos, to = pos;
  if (dir < 0)
    while (node_char(from - 1)) from--;
  else
    while (node_char(to + 1)) to++;
  int count = 0;
  for (int i = from; i <= to;) {
    int j = i;
    while (j <= to && text[j] != '|') j++;
    const int got = node_cands(text + i, j - i, out);
    if (got < 0) return -1;
    count += got;
    i = j + 1;
  }
  return count;
}

// Copies one run of node characters and returns the position after it. With a stop character the
// text up to and including it is skipped first: "=n5r1c2-" with stop '=' gives "n5r1c2" and 7. The
// result is -1 when stop is missing or more than EUREKA_MAX_TOKEN characters would be skipped or
// copied; out needs room for one more than that.
int copy_eureka_token(const char* text, char* out, int stop) {
  int i = 0;
  if (stop != 0) {
    while (text[i] != 0 && text[i] != stop) {
      if (++i > EUREKA_MAX_TOKEN) return -1;
    }
    if (text[i] == 0) return -1;
    i++;
  }
  int n = 0;
  while (is_in(kNodeChars, text[i])) {
    if (n == EUREKA_MAX_TOKEN) return -1;
    out[n++] = text[i++];
  }
  out[n] = 0;
  return i;
}

int paste_eureka_text(const char* text, int flags) {
  g_stop = 0;
  char input[EUREKA_MAX_INPUT + 1];
  // The steps change the text in place, so they get a copy, cut off at EUREKA_MAX_INPUT
  // characters.
  std::snprintf(input, sizeof input, "%s", text);
  start_paste();
  if (std::strlen(input) < 4) {
    log_text("No chain to paste\n", 3);
    return 0;
  }
  clean_text(input);
  Text<EUREKA_MAX_WORDS> words;
  keyword_pass(input, words);
  Text<kWork> parens;
  if (!parenthesis_pass(words.s, parens)) {
    log_text("Unmatched brace (...\n", 3);
    return 0;
  }
  Text<kWork> moved;
  if (!group_pass(parens.s, moved)) {
    log_text("Bad token \n", 4);
    return 0;
  }
  Text<kWork> bars;
  bars_pass(moved.s, bars);
  Text<kWork> chain;
  digit_pass(bars.s, chain);
  double_single_node(chain);
  // An overflow in one of these steps refuses the chain, since a text cut short could still read
  // as a valid but different one.
  if (parens.full || moved.full || bars.full || chain.full) {
    log_text("Bad token \n", 4);
    return 0;
  }

  for (int i = 0; i < chain.len; i++) {
    // Only strong links give truths; a '-' merely separates nodes.
    if (chain.s[i] != '=') continue;
    CanSet a, b;
    const int na = eureka_node_mask(chain.s, i - 1, -1, &a);
    const int bad_at = na < 0 ? i - 1 : i + 1;
    const int nb = na < 0 ? -1 : eureka_node_mask(chain.s, i + 1, 1, &b);
    // The character tests catch a missing node, for which eureka_node_mask gives 0 just as for a
    // node without candidates. With '=' at the very start, the index is held at 0 and finds the
    // '=' itself, which is no node character.
    if (na < 0 || nb < 0 || !is_in(kNodeChars, chain.s[i - 1 < 0 ? 0 : i - 1]) ||
        !is_in(kNodeChars, chain.s[i + 1])) {
      // Steps back to the start of the node so that the log shows it whole, followed by the rest
      // of the chain.
      int from = bad_at < 0 ? 0 : bad_at;
      while (from > 0 && is_in(kNodeChars, chain.s[from - 1])) from--;
      log_text("Bad rcn at   ", 5);
      log_text(chain.s + from, 0);
      log_text("\n", 0);
      return 0;
    }
    link_truths(a, b);
  }
  // Flag 2 joins the truths of the current path to those of the chain. They are read before
  // prepare_store, which clears the edit buffer and the mask of path 0.
  if ((flags & 2) && g_path_count > 0) {
    log_text("adding\n", 3);
    const SetBits& current = *path_truths(g_cur_path);
    for (int s = 0; s < NSETS; s++)
      if (setbits_test(current, s)) take_truth_once(s);
  }
  const int tc = g_paste_truth_count;
  if (tc == 0) {
    log_text("No truths \n", 4);
    return 0;
  }
  prepare_store();
  g_paste_truths[tc] = 0;
  // The truth list also stands in for the links here; with a link count of 0 it names none.
  add_path(g_paste_truths, g_paste_truths, tc, 0, 0);
  // Flag 1 recomputes without further options; otherwise the path is also split anew and its links
  // dropped.
  recompute_path(g_cur_path, (flags & 1) ? 0 : RECOMPUTE_RESPLIT | RECOMPUTE_DROP_LINKS, 0);
  log_printf(1, "Eureka chain, %d truths\n", tc);
  return 1;
}
