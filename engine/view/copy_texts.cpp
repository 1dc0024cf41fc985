/*
 * Turns the grid, the results and the truth/link diagram into plain text in g_cb_text. There are
 * two ways into that buffer: put_cb_start replaces the text from the start in one piece and leaves
 * g_cb_len alone, while add_cb appends at g_cb_len. The grid texts and the set matrix take the
 * first way; the set solution and the logic diagram empty the buffer with a null add_cb and then
 * append piece by piece.
 */
#include "engine/view/copy_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/clipboard_texts.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/view/diagram.h"
#include "engine/view/paste_grid.h"
#include "engine/view/path_draw.h"

char g_cb_text[CB_TEXT_SIZE] = {};
// The fill as add_cb counts it: put_cb_start does not touch it, so after a grid text it need not
// match the string's length. A series of appends therefore begins with add_cb(nullptr, 0).
int g_cb_len = 0;

namespace {
const EngineState kState{g_cb_text, g_cb_len};

constexpr char kOver[] = "add_cb:over\n";
constexpr char kIndent[] = "\n     ";
constexpr int kElimSet = 325;

// A text written to the start of g_cb_text (the count stays): it goes in
// whole or not at all.
void put_cb_start(const std::string& text) {
  if (text.size() >= static_cast<size_t>(CB_TEXT_SIZE)) {
    log_text(kOver, 3);
    return;
  }
  std::memcpy(g_cb_text, text.data(), text.size());
  g_cb_text[text.size()] = 0;
}

// ---- Grid texts -----------------------------------------------------------------------

// The three groups of a cell's taking-part candidates in digit order.
struct CellGroups {
  std::string plain, plus, minus;
  bool empty() const { return plain.empty() && plus.empty() && minus.empty(); }
  void add(int d, uint8_t flags) {
    const char ch = static_cast<char>('1' + d);
    // Elimination flags are tested first, so a candidate that is also flagged as assigned lands
    // behind the minus sign.
    if (flags & (RESULT_ELIM | RESULT_INNER_ELIM | RESULT_ZONE))
      minus += ch;
    else if (flags & RESULT_ASSIGN)
      plus += ch;
    else
      plain += ch;
  }
  std::string text() const {
    std::string s = plain;
    if (!plus.empty()) s.append(1, '+').append(plus);
    if (!minus.empty()) s.append(1, '-').append(minus);
    return s;
  }
};

// Makes one text and one value digit per cell, then takes the column widths from the 81 texts and
// frames the grid. The type just chooses which pieces are returned; an unknown type gives an empty
// text.
std::string build_grid_text(int type) {
  bool marked[NCANDS] = {};
  const int drawn = g_drawn_truth_cand_count < 0 ? 0
                    : g_drawn_truth_cand_count > MAX_DRAWN_TRUTH_CANDS ? MAX_DRAWN_TRUTH_CANDS
                                                                       : g_drawn_truth_cand_count;
  for (int i = 0; i < drawn; i++) {
    const CandInfo* rec = g_drawn_truth_cands[i];
    if (rec != nullptr && rec->index >= 0 && rec->index < NCANDS) marked[rec->index] = true;
  }

  std::string cells[81];
  char line[82];
  for (int cell = 0; cell < 81; cell++) {
    CellGroups own, drawn_groups;
    char value = '0';
    for (int d = 0; d < 9; d++) {
      const int cand = cell * 9 + d;
      const uint8_t b = g_cube[cand];
      const uint8_t flags = g_result_flags[cand];
      const bool state_part = b == CUBE_VALUE || (b & CUBE_OPEN) != 0;
      if (b == CUBE_VALUE) value = static_cast<char>('1' + d);
      // A marked candidate shows, in parentheses, only while it is a value or open. An unmarked
      // one also shows when it has just the zone flag, so a closed candidate can still appear
      // behind the minus sign.
      if (marked[cand]) {
        if (state_part) drawn_groups.add(d, flags);
      } else if (state_part || (flags & RESULT_ZONE)) {
        own.add(d, flags);
      }
    }
    std::string text = own.text();
    if (!drawn_groups.empty()) text.append(1, '(').append(drawn_groups.text()).append(1, ')');
    if (text.empty()) text.push_back('.');
    cells[cell] = text;
    line[cell] = value;
  }
  line[81] = 0;

  size_t width[9];
  // A column is as wide as its longest text, within 1 to GRID_CELL_WIDTH_MAX. With "12+3" as the
  // longest the width is 4 and the rule gets 6 dashes, matching the text and a blank on either
  // side.
  for (int k = 0; k < 9; k++) {
    width[k] = 1;
    for (int r = 0; r < 9; r++) width[k] = std::max(width[k], cells[r * 9 + k].size());
    width[k] = std::min<size_t>(width[k], GRID_CELL_WIDTH_MAX);
  }
  std::string sep = "+";
  for (int k = 0; k < 9; k++) {
    sep.append(width[k] + 2, '-');
    if (k % 3 == 2) sep += '+';
  }
  sep += "\r\n";
  std::string grid;
  for (int r = 0; r < 9; r++) {
    if (r % 3 == 0) grid += sep;
    for (int k = 0; k < 9; k++) {
      std::string t = cells[r * 9 + k];
      // Pads a short text with blanks and cuts one longer than the capped width, so the bars stay
      // aligned.
      t.resize(width[k], ' ');
      grid += (k % 3 == 0) ? "| " : " ";
      grid.append(t).append(1, ' ');
    }
    grid += "|\r\n";
  }
  grid += sep;
  if (type != 4) grid += "\r\n";

  switch (type) {
    case 1:
      return std::string(line).append("\r\n\r\n");
    case 2:
      return grid.append("\r\n");
    case 3: {
      char givens[GRID_TEXT_SIZE] = {};
      const int lost = givens_text(givens);
      givens[81] = 0;
      const bool original = lost == 0 && std::strcmp(givens, line) != 0;
      std::string text;
      // A grid without stored givens (entered by hand), or one whose first
      // puzzle line would not read back as a puzzle (too few values), opens
      // with a givens line of 81 zeros marked " original": no givens. Its
      // values line follows, whatever it holds, so that a cell with one
      // candidate and no value reads back open and the values do not come
      // back as givens.
      if (std::strspn(givens, "0") == 81 || !paste_reads_as_puzzle(original ? givens : line))
        text.append(81, '0').append(PASTE_ORIGINAL_MARK).append("\r\n");
      else if (original)
        text.append(givens).append(PASTE_ORIGINAL_MARK).append("\r\n");
      return text.append(line).append("\r\n").append(grid).append("\r\n");
    }
    case 4:
      return grid;
    default:
      return "";
  }
}

// ---- Set solution -------------------------------------------------------------------------

bool set_holds(int set, int cand) {
  if (set < 0 || set >= NSETS) return false;
  const SetInfo& info = g_set_info[set];
  const int n = info.open_count < 0 ? 0 : info.open_count > 9 ? 9 : info.open_count;
  for (int i = 0; i < n; i++)
    if (info.open_cands[i] == cand) return true;
  return false;
}

std::string column_name(int id) {
  if (id < 0 || id > kElimSet) return "***";
  return link_name_dig(static_cast<uint32_t>(id));
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

uint8_t letter_of(int ref) { return ref >= 0 && ref < DGM_LETTERS ? g_dgm_letters[ref] : 0; }

}  // namespace

int add_cb(const char* text, int newline) {
  if (text == nullptr) {
    g_cb_len = 0;
    g_cb_text[0] = 0;
    return 0;
  }
  // A count outside the buffer is measured again from the text, stopping one short of the end to
  // leave room for the NUL.
  if (g_cb_len < 0 || g_cb_len >= CB_TEXT_SIZE) g_cb_len = static_cast<int>(strnlen(g_cb_text, CB_TEXT_SIZE - 1));
  const size_t len = std::strlen(text);
  const size_t total = len + (newline ? 1 : 0);
  // The sum must stay below the size: at fill 7990 a text of 9 characters fits, but the same text
  // with a newline makes 8000 and is dropped.
  if (static_cast<size_t>(g_cb_len) + total >= static_cast<size_t>(CB_TEXT_SIZE)) {
    log_text(kOver, 3);
    return 0;
  }
  std::memcpy(g_cb_text + g_cb_len, text, len);
  if (newline) g_cb_text[g_cb_len + len] = '\n';
  g_cb_len += static_cast<int>(total);
  g_cb_text[g_cb_len] = 0;
  // An empty text without newline also returns 0, so a caller that takes 0 as overflow must pass
  // at least one character.
  return static_cast<int>(total);
}

int grid_text_sized(char* buffer, size_t size, int type) {
  const std::string text = build_grid_text(type);
  if (buffer != nullptr && size > 0) {
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return static_cast<int>(text.size());
}

int grid_text(char* buffer, int type) {
  grid_text_sized(buffer, GRID_TEXT_SIZE, type);
  return 0;
}

int grid_text_none(char*, int) { return 0; }

int copy_grid_text(int, int type) {
  put_cb_start(build_grid_text(type));
  return 0;
}

char* cand_sets_text(char* out, const int16_t* links, int nlinks, const int16_t* truths, int ntruths,
                     const CandInfo* cand, int bracket) {
  char* p = out;
  *p++ = bracket ? '[' : '(';
  const int c = cand != nullptr ? cand->index : -1;
  auto add = [&](const char* name) {
    const size_t n = std::strlen(name);
    std::memcpy(p, name, n);
    p += n;
    *p++ = '*';
  };
  for (int i = 0; truths != nullptr && i < ntruths; i++) {
    // The low nine bits of a list entry are the set number; higher bits are dropped before the
    // lookup.
    const int set = truths[i] & 0x1ff;
    if (set_holds(set, c)) add(set_name_dig(static_cast<uint32_t>(set)));
  }
  for (int i = 0; links != nullptr && i < nlinks; i++) {
    const int set = links[i] & 0x1ff;
    if (set_holds(set, c)) add(link_name_dig(static_cast<uint32_t>(set)));
  }
  const char close = bracket ? ']' : ')';
  // The opening bracket is already written, so p[-1] can be read even when no set matched; the
  // closing one is then appended and gives "[]". Otherwise it replaces the last star, as in
  // "[1R2*1r2]".
  if (p[-1] == '*')
    p[-1] = close;
  else
    *p++ = close;
  // Five bytes are four characters and the NUL; the returned pointer stands on the NUL, ready for
  // more text.
  std::memcpy(p, " => ", 5);
  return p + 4;
}

void copy_set_solution(int path, const int16_t* links, int nlinks, int long_form) {
  if (path < 0 || path >= PATH_SLOTS || path >= g_path_count) return;
  const LogicPath& lp = g_paths[path];
  const int truths = clamp(lp.base_count, 0, MAX_LIST_SETS);
  const int16_t* base = path_base_list(path);
  nlinks = links == nullptr ? 0 : clamp(nlinks, 0, MAX_LIST_SETS);
  std::string head = set_solution_head(path, base, truths, links, nlinks);

  std::string second;  // kept only when it holds an entry
  if (!long_form) {
    static char text[ELIM_TEXT_SIZE];
    if (elim_list_text(g_result_flags, text, ELIM_LIST_ELIMS | ELIM_LIST_ASSIGNS | ELIM_LIST_WRAP, sizeof text) > 0)
      second = text;
  } else {
    static char sets[(2 * MAX_LIST_SETS + 2) * 6 + 16];
    int nassign = 0, nelim = 0;
    for (int c = 0; c < NCANDS; c++) {
      if (!(g_cube[c] & CUBE_OPEN)) continue;
      const uint8_t f = g_result_flags[c];
      // Index 100 gives row 2, column 3, digit 2: 100 / 81 is 1, 100 / 9 is 11 and 11 % 9 is 2,
      // 100 % 9 is 1, each plus one.
      const int r = c / 81 + 1, k = (c / 9) % 9 + 1, d = c % 9 + 1;
      // Assignment is tested before elimination here, the reverse of CellGroups::add; assignments
      // extend the head, eliminations the second piece.
      if (f & RESULT_ASSIGN) {
        // The cap is tested before an entry is added, so entries go in whole and the last one may
        // carry the head past the cap.
        if (head.size() >= static_cast<size_t>(SET_SOLUTION_HEAD_CAP)) continue;
        cand_sets_text(sets, links, nlinks, base, truths, &g_cand_info[c], 1);
        head += sets;
        appendf(head, "%sr%dc%d=%d, ", ++nassign % 6 == 0 ? kIndent : "", r, k, d);
      } else if (f & (RESULT_ELIM | RESULT_INNER_ELIM)) {
        if (second.size() >= static_cast<size_t>(SET_SOLUTION_LIST_CAP)) continue;
        cand_sets_text(sets, links, nlinks, base, truths, &g_cand_info[c], 0);
        second += sets;
        appendf(second, "%sr%dc%d<>%d, ", ++nelim % 6 == 0 ? kIndent : "", r, k, d);
      }
    }
  }
  cut_last_comma(second.empty() ? head : second);
  add_cb(nullptr, 0);
  add_cb(head.c_str(), 0);
  if (!second.empty()) add_cb(second.c_str(), 1);
}

void copy_set_matrix() {
  const int rows = clamp(g_dgm_rows, 0, DGM_MAX);
  const int cols = clamp(g_dgm_cols, 0, DGM_MAX_COLS);
  std::string s = "\n    ";
  for (int k = 0; k < cols; k++) s.append(column_name(g_dgm_col_sets[k])).append(1, ' ');
  s += "\n";
  for (int r = 0; r < rows; r++) {
    s += set_name_dig(static_cast<uint32_t>(g_dgm_row_sets[r] & 0x1ff));
    s += " ";
    for (int k = 0; k < cols; k++) {
      const int16_t* refs = g_dgm_cells[r][k];
      // The cell prints slots 2, 0, 1 in that order, so slot 0 stands in the middle.
      char third = static_cast<char>(letter_of(refs[2]));
      char first = static_cast<char>(letter_of(refs[0]));
      char second = static_cast<char>(letter_of(refs[1]));
      if (third == 0) third = '#';
      if (first == 0) first = '#';
      if (second == 0) second = '#';
      // Just the middle character turns from blank to dot, so a cell of three blanks prints as " .
      // ".
      if (first == ' ') first = '.';
      s += third;
      s += first;
      s += second;
      s += ' ';
    }
    s += "\n";
  }
  s += "\n\n";
  put_cb_start(s);
}

// Works in passes over one page of characters: it collects the labels of each cell, sizes the
// rows, writes labels, horizontal lines and vertical connectors, then translates the page line by
// line into g_cb_text. The horizontal pass must come before the vertical one, whose bars replace
// '=' at crossings.
void copy_logic_diagram(int notation) {
  add_cb(nullptr, 0);
  if (notation < 0 || notation > 2) return;
  const int w = notation == 0 ? 7 : notation == 1 ? 5 : 3;
  const int rows = clamp(g_dgm_rows, 0, DGM_MAX);
  const int cols = clamp(g_dgm_cols, 0, DGM_MAX_COLS);

  // Header: the column sets.
  std::string head = "\n    ";
  // Names of three characters would touch in columns 3 wide, so even columns are named on one line
  // and odd ones on the next, a name and three blanks filling two columns.
  if (notation == 2) {
    for (int k = 0; k < cols; k += 2) head.append(column_name(g_dgm_col_sets[k])).append("   ");
    head += "\n    ";
    for (int k = 1; k < cols; k += 2) head.append("   ").append(column_name(g_dgm_col_sets[k]));
  } else {
    for (int k = 0; k < cols; k++)
      head.append(notation == 0 ? " (" : " ").append(column_name(g_dgm_col_sets[k])).append(notation == 0 ? ") " : " ");
  }
  head += "\n";
  if (add_cb(head.c_str(), 0) == 0) return;

  // What each row lists: per column the candidates, one per line, with their
  // display characters.
  struct Label {
    int cand;
    char ch;
  };
  std::vector<std::vector<std::vector<Label>>> lists(static_cast<size_t>(rows));
  // first_line[r] is the page line where row r starts, and the extra last entry is the page
  // length. Rows of depth 2 and 1 give 0, 3, 5, with one spare line after each row.
  std::vector<int> first_line(static_cast<size_t>(rows) + 1, 0);
  for (int r = 0; r < rows; r++) {
    auto& row = lists[static_cast<size_t>(r)];
    row.resize(static_cast<size_t>(cols));
    int depth = 0;
    for (int k = 0; k < cols; k++) {
      auto& cell = row[static_cast<size_t>(k)];
      if (g_dgm_row_sets[r] == kElimSet) {
        const int id = g_dgm_col_sets[k];
        if (id < 0 || id >= NSETS) continue;
        const SetInfo& info = g_set_info[id];
        for (int i = 0; i < clamp(info.open_count, 0, 9); i++) {
          const int c = info.open_cands[i];
          if (c < 0 || c >= NCANDS) continue;
          const uint8_t f = g_result_flags[c];
          if (f & (RESULT_ELIM | RESULT_INNER_ELIM | RESULT_ASSIGN))
            cell.push_back({c, (f & RESULT_ASSIGN) ? '+' : ' '});
        }
      } else {
        for (int j = 0; j < DGM_SLOTS; j++) {
          const int ref = g_dgm_cells[r][k][j];
          // References count from 1, so the candidate index is ref - 1; a 0 or a number out of
          // range ends the cell's list.
          if (ref <= 0 || ref > NCANDS) break;
          cell.push_back({ref - 1, static_cast<char>(letter_of(ref))});
        }
      }
      depth = std::max(depth, static_cast<int>(cell.size()));
    }
    first_line[static_cast<size_t>(r) + 1] = first_line[static_cast<size_t>(r)] + depth + 1;
  }

  // The page, sized from the counts: every label fits its column.
  const int lines = first_line[static_cast<size_t>(rows)];
  const int pw = cols * w;
  // A dot stands for an unused place until the output turns it into a blank. The extra element
  // keeps the page from being empty when there are no rows or columns.
  std::vector<char> page(static_cast<size_t>(lines) * static_cast<size_t>(pw) + 1, '.');
  auto at = [&](int line, int pos) -> char& { return page[static_cast<size_t>(line) * pw + pos]; };
  for (int r = 0; r < rows; r++) {
    const int line0 = first_line[static_cast<size_t>(r)];
    const bool elim_row = g_dgm_row_sets[r] == kElimSet;
    int first_k = -1, last_k = -1;
    for (int k = 0; k < cols; k++) {
      const auto& cell = lists[static_cast<size_t>(r)][static_cast<size_t>(k)];
      for (size_t j = 0; j < cell.size(); j++) {
        // A blank display character in the top slot leaves the place empty, and the column then
        // does not count for the row's horizontal line.
        if (!elim_row && j == 0 && cell[j].ch == ' ') continue;
        char label[8];
        const int n = cand_label(label, cell[j].cand, static_cast<unsigned char>(cell[j].ch), notation);
        for (int i = 0; i < n && i < w; i++) at(line0 + static_cast<int>(j), k * w + i) = label[i];
        if (!elim_row && j == 0) {
          if (first_k < 0) first_k = k;
          last_k = k;
        }
      }
    }
    // Runs from the first labelled column up to the start of the last and replaces just '.' and
    // '*', so other label characters survive. With labels in columns 0 and 2 of width 5 it covers
    // places 0 to 9.
    for (int pos = first_k * w; first_k >= 0 && pos < last_k * w; pos++) {
      char& ch = at(line0, pos);
      if (ch == '.' || ch == '*') ch = '=';
    }
  }

  // Connectors down each column between its first and last label.
  const int key = notation == 2 ? 0 : 2 - notation;
  auto is_key = [&](char ch) {
    // The cast matters where char is signed: a letter code above 127 would otherwise compare as
    // negative.
    if (notation == 2) return ch == '&' || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                              static_cast<unsigned char>(ch) > 'z';
    return ch >= '1' && ch <= '9';
  };
  for (int k = 0; k < cols; k++) {
    const int pos = k * w + key;
    int first = -1, last = -1;
    for (int l = 0; l < lines; l++) {
      if (is_key(at(l, pos))) {
        if (first < 0) first = l;
        last = l;
      }
    }
    if (first < 0) continue;
    // A column with a single label gets one bar below it, if the page has another line and no
    // label stands there.
    if (first == last) {
      if (first + 1 < lines && !is_key(at(first + 1, pos))) at(first + 1, pos) = '|';
      continue;
    }
    for (int l = first + 1; l < last; l++)
      if (!is_key(at(l, pos))) at(l, pos) = '|';
  }

  // Output, line by line.
  std::string text;
  // Each row owns at least one line, so first_line strictly increases and r follows the page by
  // single steps.
  int r = 0;
  for (int l = 0; l < lines; l++) {
    while (r + 1 < rows && first_line[static_cast<size_t>(r) + 1] <= l) r++;
    if (l == first_line[static_cast<size_t>(r)]) {
      if (g_dgm_row_sets[r] == kElimSet) {
        text = "Elim ";
      } else {
        char label[8];
        std::snprintf(label, sizeof label, "%s: ", set_name_dig(static_cast<uint32_t>(g_dgm_row_sets[r] & 0x1ff)));
        label[5] = 0;
        text = label;
      }
    } else {
      text = "     ";
    }
    for (int pos = 0; pos < pw; pos++) {
      // The tests form one else-if chain, so the star made from '&' is not blanked in turn, while
      // a star already in the page is.
      char ch = at(l, pos);
      if (ch == '.' || ch == '*')
        ch = ' ';
      else if (ch == '0')
        ch = '+';
      else if (ch == '&')
        ch = '*';
      text += ch;
    }
    if (add_cb(text.c_str(), 1) == 0) return;
  }
}
