#include "engine/view/paste_grid.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "engine/gui_api.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/view/path_display.h"

namespace {

constexpr int kBlockSize = PASTE_TEXT_SIZE;

// Every character is taken as unsigned: Latin-1 bytes above 127 are ordinary
// characters of no class.
inline unsigned char at(const char* s, size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool is_digit(unsigned char ch) { return ch >= '1' && ch <= '9'; }
inline bool in_list(unsigned char ch, const char* list) { return ch != 0 && std::strchr(list, ch) != nullptr; }
inline bool is_layout(unsigned char ch) { return in_list(ch, PASTE_LAYOUT_CHARS); }
inline bool is_separator(unsigned char ch) { return in_list(ch, PASTE_GRID_SEPARATORS); }
inline bool is_cell_char(unsigned char ch) { return in_list(ch, PASTE_GRID_CELL_CHARS); }

size_t paste_length() {
  g_paste_text[PASTE_TEXT_SIZE - 1] = 0;
  return std::strlen(g_paste_text);
}

// Copies at most size - 1 characters of text, NUL-terminated.
void copy_bounded(char* out, size_t size, const char* text, size_t len) {
  const size_t n = len < size - 1 ? len : size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Keeps only the characters of keep (and those keep_also accepts) of text, in
// place.
template <class Keep>
void filter_text(char* text, Keep keep) {
  size_t w = 0;
  for (size_t i = 0; text[i] != 0; i++)
    if (keep(at(text, i))) text[w++] = text[i];
  text[w] = 0;
}

// The model as after a new puzzle: one empty path, truth editing without the
// automatic mode, no logic, a fresh undo entry. The grid is no longer the
// record it was loaded from.
void reset_for_new_grid(bool game_marks) {
  detach_from_record();
  g_path_count = 1;
  g_cur_path = 0;
  g_grid_status = 0;
  edit_mode_truths();
  g_logic_mode.fetch_and(~static_cast<uint32_t>(MODE_AUTO));
  g_style_flags.fetch_and(~STYLE_HIDE_VALUES);
  clear_all_logic(1);
  if (game_marks) clear_game_marks();
  push_undo(1, 1);
  if (game_marks) clear_game_marks();
  reset_view_state();
}

void fail(const char* message, int saved_count) {
  log_text(message, 3);
  restore_snapshot(SNAP_PASTE);
  g_solution_count = saved_count;
}

// Reads a grid of 81 cells from text (already reduced to cell characters and
// separators): a single digit between separators is a value, any longer run
// of cell characters gives its digits as open candidates. false at the end of
// the text before the 81st cell.
bool read_grid_cells(const char* text, bool template_cells) {
  size_t p = 0;
  for (int cell = 0; cell < 81; cell++) {
    while (text[p] != 0 && !is_cell_char(at(text, p))) p++;
    if (text[p] == 0) return false;
    const unsigned char next = at(text, p + 1);
    if (!template_cells && (next == 0 || is_separator(next))) {
      if (is_digit(at(text, p))) g_cube[cell * 9 + at(text, p) - '1'] = CUBE_VALUE;
      p++;
      continue;
    }
    for (; is_cell_char(at(text, p)); p++)
      if (is_digit(at(text, p))) g_cube[cell * 9 + at(text, p) - '1'] = CUBE_OPEN;
  }
  return true;
}

// The template test: letters become the digit of their first appearance,
// '.', '/' and '\' become '.'. true when the whole text passed with at least
// 81 letters and dots; out then holds the converted text.
bool template_text(const char* text, char* out, size_t size) {
  const size_t len = strnlen(text, size);
  if (len >= static_cast<size_t>(PASTE_TEMPLATE_LIMIT) || len >= size) return false;
  char letters[26] = {};
  int distinct = 0, count = 0;
  for (size_t i = 0; i < len; i++) {
    const unsigned char ch = at(text, i);
    const unsigned char up = (ch >= 'a' && ch <= 'z') ? static_cast<unsigned char>(ch - 'a' + 'A') : ch;
    if (is_digit(up)) return false;
    if (up >= 'A' && up <= 'Z') {
      char& digit = letters[up - 'A'];
      if (digit == 0) {
        if (distinct == 9) return false;
        digit = static_cast<char>('1' + distinct++);
      }
      out[i] = digit;
      count++;
    } else if (up == '.' || up == '/' || up == '\\') {
      out[i] = '.';
      count++;
    } else {
      out[i] = static_cast<char>(up);
    }
  }
  out[len] = 0;
  return count >= 81;
}

// Where the stored givens of a pasted grid come from: a puzzle of the same
// paste, the grid itself when its values fix one solution, or nowhere (the
// copy of a grid without givens).
enum class Givens { kPuzzle, kIfOneSolution, kNone };

// Loads the template text (already converted); 1 loaded. Without a puzzle the
// template leaves no givens.
int load_template(char* text, Givens givens) {
  log_text("Temlate Read\n", 0);
  const int saved_count = g_solution_count;
  save_snapshot(SNAP_PASTE);
  if (std::strlen(text) <= 80) {
    fail("No Grid Found\n", saved_count);
    return 0;
  }
  std::memset(g_cube, 0, NCANDS);
  filter_text(text, [](unsigned char ch) { return is_cell_char(ch) || is_separator(ch); });
  if (!read_grid_cells(text, true)) {
    fail("Improper Grid\n", saved_count);
    return 0;
  }
  if (givens != Givens::kPuzzle) clear_givens();
  reset_for_new_grid(true);
  g_solution_count = 0;
  log_text("Template Loaded\n", 1);
  return 1;
}

// The cells' values now in the cube, 0 where none.
void record_values(uint8_t* values) {
  for (int cell = 0; cell < 81; cell++) {
    values[cell] = 0;
    for (int d = 0; d < 9; d++)
      if ((g_cube[cell * 9 + d] & CUBE_STATE_MASK) == CUBE_VALUE) values[cell] = static_cast<uint8_t>(d + 1);
  }
}

// Loads the grid block (in g_paste_text). givens: where its stored givens
// come from; values: the values the grid's state has (a cell with one digit
// and no value there is an open candidate), or null.
void load_grid(bool layer, Givens givens, const uint8_t* values) {
  static char converted[kBlockSize];
  if (template_text(g_paste_text, converted, sizeof converted)) {
    load_template(converted, givens);
    return;
  }
  const int saved_count = g_solution_count;
  save_snapshot(SNAP_PASTE);
  // The layer's own loader saves the cleared cube: a failure must still give
  // back the cube from before the paste.
  static uint8_t before[NCANDS];
  std::memcpy(before, g_cube, NCANDS);
  const size_t len = paste_length();
  if (len < 81) {
    fail("No Grid Found\n", saved_count);
    return;
  }
  std::memset(g_cube, 0, NCANDS);
  // In the lines before the first line that holds a digit, ':' and '.' are
  // no cells. A row line of the grid ("| " first) ends them too: the first
  // rows of a grid can hold no digit at all (cells without candidates).
  size_t line_start = 0;
  for (size_t i = 0; i < len; i++) {
    if (is_digit(at(g_paste_text, i))) break;
    if (i == line_start && g_paste_text[i] == '|') break;
    if (g_paste_text[i] == '\n') line_start = i + 1;
  }
  for (size_t i = 0; i < line_start; i++)
    if (g_paste_text[i] == ':' || g_paste_text[i] == '.') g_paste_text[i] = ' ';

  if (layer) {
    // A layer is no puzzle: without a puzzle it leaves no givens, and a
    // failed layer leaves those it found.
    int kept[9];
    std::memcpy(kept, g_givens, sizeof kept);
    if (givens != Givens::kPuzzle) clear_givens();
    if (!paste_layer()) {
      std::memcpy(g_givens, kept, sizeof kept);
      std::memcpy(g_cube, before, NCANDS);
      save_snapshot(SNAP_PASTE);
      g_solution_count = saved_count;
    }
    return;
  }
  filter_text(g_paste_text, [](unsigned char ch) { return is_cell_char(ch) || is_separator(ch); });
  if (!read_grid_cells(g_paste_text, false)) {
    fail("Improper Grid\n", saved_count);
    return;
  }
  save_snapshot(SNAP_PASTE_EVAL);
  eval_grid(2);
  if (givens == Givens::kIfOneSolution && g_solution_count == 1)
    pack_givens();
  else if (givens != Givens::kPuzzle)
    clear_givens();
  restore_snapshot(SNAP_PASTE_EVAL);
  reset_for_new_grid(false);
  if (values != nullptr) {
    for (int c = 0; c < NCANDS; c++) {
      if (values[c / 9] != 0 || !(g_cube[c] & CUBE_VALUE)) continue;
      g_cube[c] = static_cast<uint8_t>((g_cube[c] & ~CUBE_VALUE) | CUBE_OPEN);
    }
  }
}

// A line that is a whole puzzle: exactly 81 cells (digits, '0' or '.') with
// more than 16 givens of more than six digits, optionally followed by
// " original" (the stored givens above the grid in the grid-and-puzzle copy)
// and by layout characters (the mark after each grid line of the batch's
// report), then a line end or the end of the text.
struct PuzzleLine {
  size_t cells_end = 0;  // after the 81st cell
  size_t line_end = 0;   // the line end (or the end of the text)
  unsigned digits = 0;   // bit d - 1 for each digit d used
};

// The puzzle line that starts at text[p] (len: the text's length); false when
// the line is none.
bool read_puzzle_line(const char* text, size_t p, size_t len, PuzzleLine& line) {
  static constexpr const char* kOriginal = PASTE_ORIGINAL_MARK;
  static constexpr size_t kOriginalLen = sizeof PASTE_ORIGINAL_MARK - 1;
  if (len - p < 81) return false;
  int givens = 0;
  unsigned used = 0;
  for (size_t i = p; i < p + 81; i++) {
    const unsigned char ch = at(text, i);
    if (is_digit(ch)) {
      givens++;
      used |= 1u << (ch - '1');
    } else if (ch != '0' && ch != '.') {
      return false;
    }
  }
  if (givens <= 16 || __builtin_popcount(used) <= 6) return false;
  size_t e = p + 81;
  if (len - e >= kOriginalLen && std::strncmp(text + e, kOriginal, kOriginalLen) == 0) e += kOriginalLen;
  while (e < len && text[e] != '\n' && text[e] != '\r' && is_layout(at(text, e))) e++;
  if (e != len && text[e] != '\n' && text[e] != '\r') return false;
  line = {p + 81, e, used};
  return true;
}

struct Block {
  char text[kBlockSize];
  unsigned digits;  // bit d - 1 for each digit d used
};

// The cells of a puzzle text as a puzzle is loaded from it: a digit is a
// given, a layout character is skipped, any other character is an empty cell
// (0). The number of cells read, at most 82: an 82nd is counted, never
// written.
int read_puzzle_cells(const char* text, size_t len, uint8_t* cells) {
  std::memset(cells, 0, 81);
  int n = 0;
  for (size_t i = 0; i < len && n < 82; i++) {
    const unsigned char ch = at(text, i);
    if (is_layout(ch)) continue;
    if (n < 81 && is_digit(ch)) cells[n] = static_cast<uint8_t>(ch - '0');
    n++;
  }
  return n;
}

// True when the puzzle text state holds every given of the puzzle text
// givens, with the same digit: it can be a state of that puzzle.
bool holds_givens(const char* state, const char* givens) {
  uint8_t a[81], b[81];
  read_puzzle_cells(givens, std::strlen(givens), a);
  read_puzzle_cells(state, std::strlen(state), b);
  for (int cell = 0; cell < 81; cell++)
    if (a[cell] != 0 && b[cell] != a[cell]) return false;
  return true;
}

// The 81 cells of a grid block whose every cell is one digit standing apart,
// as the grid loader reads them (characters other than cell characters and
// separators are no part of the grid); false when a cell is not such a digit
// or the block has not exactly 81 cells.
bool read_single_digit_grid(const char* text, size_t len, uint8_t* cells) {
  int n = 0;
  bool after_cell = false;  // the last kept character was a cell character
  for (size_t i = 0; i < len; i++) {
    const unsigned char ch = at(text, i);
    if (is_separator(ch)) {
      after_cell = false;
    } else if (is_cell_char(ch)) {
      if (after_cell || !is_digit(ch) || n == 81) return false;
      cells[n++] = static_cast<uint8_t>(ch - '0');
      after_cell = true;
    }
  }
  return n == 81;
}

// A line end at text[p] ("\r\n", "\n" or "\r"), after spaces or tabs; the
// position after it, or 0 when there is none.
size_t after_line_end(const char* text, size_t p, size_t len) {
  while (p < len && (text[p] == ' ' || text[p] == '\t')) p++;
  if (p < len && text[p] == '\r') return p + 1 < len && text[p + 1] == '\n' ? p + 2 : p + 1;
  if (p < len && text[p] == '\n') return p + 1;
  return 0;
}

// The head of the grid-and-puzzle copy of a grid without givens: a line of
// 81 empty cells ('0' or '.') with the " original" mark, then a line of 81
// cells, the grid's values ('0' or '.' where none). values: the cells of the
// second line; grid_at: where the grid starts, after its line end.
bool read_no_givens_head(const char* text, size_t len, uint8_t* values, size_t* grid_at) {
  static constexpr size_t kMarkLen = sizeof PASTE_ORIGINAL_MARK - 1;
  size_t p = 0;
  while (p < len && (text[p] == '\n' || text[p] == '\r' || text[p] == ' ' || text[p] == '\t')) p++;
  if (len - p < 81 + kMarkLen) return false;
  for (size_t i = p; i < p + 81; i++)
    if (text[i] != '0' && text[i] != '.') return false;
  p += 81;
  if (std::strncmp(text + p, PASTE_ORIGINAL_MARK, kMarkLen) != 0) return false;
  p = after_line_end(text, p + kMarkLen, len);
  if (p == 0 || len - p < 81) return false;
  for (int cell = 0; cell < 81; cell++) {
    const unsigned char ch = at(text, p + static_cast<size_t>(cell));
    if (is_digit(ch))
      values[cell] = static_cast<uint8_t>(ch - '0');
    else if (ch == '0' || ch == '.')
      values[cell] = 0;
    else
      return false;
  }
  p = after_line_end(text, p + 81, len);
  if (p == 0) return false;
  *grid_at = p;
  return true;
}

}  // namespace

bool paste_reads_as_puzzle(const char* line) {
  int givens = 0;
  unsigned used = 0;
  for (int i = 0; i < 81; i++) {
    const unsigned char ch = at(line, static_cast<size_t>(i));
    if (ch == 0) return false;
    if (is_digit(ch)) {
      givens++;
      used |= 1u << (ch - '1');
    }
  }
  return givens > 16 && __builtin_popcount(used) > 6;
}

int paste_puzzle(int, int pack) {
  const int saved_count = g_solution_count;
  save_snapshot(SNAP_PASTE);
  std::memset(g_cube, 0, NCANDS);
  const size_t len = paste_length();
  const char* message = nullptr;
  if (len <= 80) {
    message = "Bad Puzzle\n";
  } else {
    uint8_t cells[81];
    if (read_puzzle_cells(g_paste_text, len, cells) != 81) {
      message = "Bad Puzzle\n";
    } else {
      for (int cell = 0; cell < 81; cell++) {
        if (cells[cell] != 0)
          g_cube[cell * 9 + cells[cell] - 1] = CUBE_VALUE;
        else
          std::memset(g_cube + cell * 9, CUBE_OPEN, 9);
      }
    }
  }
  if (message == nullptr) {
    g_solution_count = 1;
    apply_singles(0);
    eval_grid(3);
    if (g_solution_count == 0) message = "No solution.\n";
  }
  if (message != nullptr) {
    fail(message, saved_count);
    return 0;
  }
  // A puzzle of several solutions is no puzzle whose givens can be stored;
  // the givens of the puzzle before it belong to another grid.
  if (pack && g_solution_count == 1)
    pack_givens();
  else if (pack)
    clear_givens();
  reset_for_new_grid(false);
  return 1;
}

int paste_layer() {
  save_snapshot(SNAP_PASTE);
  const size_t len = paste_length();
  if (len <= 80) {
    log_text("No grid\n", 3);
    log_text("Improper Layer\n", 3);
    restore_snapshot(SNAP_PASTE);
    return 0;
  }
  std::memset(g_cube, 0, NCANDS);
  static char text[kBlockSize];
  copy_bounded(text, sizeof text, g_paste_text, len);
  filter_text(text, [](unsigned char ch) { return is_digit(ch) || is_separator(ch) || ch == '.'; });
  size_t p = 0;
  for (int cell = 0; cell < 81; cell++) {
    while (text[p] != 0 && !is_digit(at(text, p)) && text[p] != '.') p++;
    if (text[p] == 0) {
      log_text("Improper Layer\n", 3);
      restore_snapshot(SNAP_PASTE);
      return 0;
    }
    if (text[p] == '.') {
      p++;
      continue;
    }
    for (; is_digit(at(text, p)); p++) g_cube[cell * 9 + at(text, p) - '1'] = CUBE_OPEN;
    if (text[p] == '.') p++;
  }
  reset_for_new_grid(true);
  g_solution_count = 0;
  log_text("Layer Loaded\n", 1);
  return 1;
}

int paste_grid() {
  static Block puzzles[2];
  static Block grid;
  static char block[kBlockSize];
  int npuzzles = 0;
  int found = 0;  // puzzle blocks, also those past the two kept
  bool have_grid = false, layer = false;
  const size_t total = paste_length();

  // The grid-and-puzzle copy of a grid without givens: its grid, with the
  // values of its head, and no givens.
  static uint8_t hand_values[81];
  size_t grid_at = 0;
  if (read_no_givens_head(g_paste_text, total, hand_values, &grid_at)) {
    log_text("Input , 1 grid\n", 1);
    std::memmove(g_paste_text, g_paste_text + grid_at, total - grid_at + 1);
    load_grid(false, Givens::kNone, hand_values);
    return 1;
  }

  // The cells of the last block when it was a puzzle line ended at its line
  // end, so that the next block starts on the line after it.
  static uint8_t line_cells[81];
  bool after_line = false;

  size_t pos = 0;
  for (int round = 0; round < 3 && pos < total; round++) {
    copy_bounded(block, sizeof block, g_paste_text + pos, total - pos);
    const size_t len = std::strlen(block);
    if (len < 81) break;

    // First scan: up to the first blank line. The first line with cells,
    // when it is a puzzle line, may end the puzzle block sooner: the
    // grid-and-puzzle copy writes its puzzle lines and its grid without a
    // blank line between.
    size_t p = 0;
    while (block[p] == '\n' || block[p] == '\r') p++;
    const std::string_view lead(block, p);
    const bool next_line = after_line && (lead == "\n" || lead == "\r\n" || lead == "\r");
    after_line = false;
    int empties = 0, digits = 0;
    unsigned used = 0;
    size_t end = len;
    PuzzleLine line;
    bool have_line = false, line_tried = false;
    for (; p < len; p++) {
      if (std::strncmp(block + p, "\n\n", 2) == 0 || std::strncmp(block + p, "\r\n\r\n", 4) == 0) {
        end = p;
        break;
      }
      const unsigned char ch = at(block, p);
      const bool cell = ch == '0' || ch == '.' || is_digit(ch);
      if (cell && !line_tried) {
        line_tried = true;
        const bool line_start = p == 0 || block[p - 1] == '\n' || block[p - 1] == '\r';
        have_line = line_start && read_puzzle_line(block, p, len, line);
      }
      if (ch == '0' || ch == '.') {
        empties++;
      } else if (is_digit(ch)) {
        digits++;
        used |= 1u << (ch - '1');
      }
    }
    bool puzzle = empties + digits == 81 && __builtin_popcount(used) > 6 && digits > 16;
    // The grid-and-puzzle copy of a state whose every open cell keeps one
    // candidate: its grid, on the line right after the state's puzzle line,
    // is 81 digits that stand apart as grid cells and hold the line's digits.
    // It is that state's grid (its digits that the line does not hold are
    // open candidates), not a further puzzle.
    bool state_grid = false;
    if (puzzle && next_line && !have_line && empties == 0) {
      uint8_t cells[81];
      state_grid = read_single_digit_grid(block, end, cells);
      for (int cell = 0; cell < 81 && state_grid; cell++)
        state_grid = line_cells[cell] == 0 || line_cells[cell] == cells[cell];
      puzzle = !state_grid;
    }
    // A block that reads as a puzzle up to its blank line stays as it was,
    // unless its puzzle line carries the " original" mark.
    if (have_line && (!puzzle || line.line_end != line.cells_end)) {
      puzzle = true;
      used = line.digits;
      end = line.line_end;
      block[line.cells_end] = 0;
    }
    if (puzzle && have_line && end == line.line_end) {
      after_line = true;
      read_puzzle_cells(block + (line.cells_end - 81), 81, line_cells);
    }
    bool rest = false;
    if (puzzle || state_grid) {
      block[end] = 0;
    } else {
      // Second scan: the whole text, from after its leading layout characters.
      rest = true;
      end = len;
      size_t q = 0;
      while (is_layout(at(g_paste_text, q))) q++;
      int ndigits = 0, zeros = 0, dots = 0;
      unsigned used2 = 0;
      size_t cut = 0;
      for (; q < total && ndigits < 82; q++) {
        const unsigned char ch = at(g_paste_text, q);
        if (is_digit(ch)) {
          ndigits++;
          used2 |= 1u << (ch - '1');
        } else if (ch == '0') {
          zeros++;
        } else if (ch == '.') {
          dots++;
        } else {
          continue;
        }
        if (ndigits + dots == 81 && cut == 0) cut = q + 1;
      }
      if (ndigits + zeros == 81 && __builtin_popcount(used2) > 6 && ndigits > 16) {
        puzzle = true;
        used = used2;
      } else if (ndigits + dots == 81) {
        if (cut > pos) block[cut - pos] = 0;
        if (__builtin_popcount(used2) <= 6) layer = true;
      }
    }
    if (puzzle) {
      found++;
      if (npuzzles < 2) {
        copy_bounded(puzzles[npuzzles].text, kBlockSize, block, std::strlen(block));
        puzzles[npuzzles].digits = used;
        npuzzles++;
      }
    } else if (!have_grid) {
      copy_bounded(grid.text, kBlockSize, block, std::strlen(block));
      have_grid = true;
    }
    if (rest) break;
    pos += end;
  }

  if (npuzzles == 0 && !have_grid) {
    log_text("Puzzle not recognized\n", 4);
    return 0;
  }
  // Two puzzles are a puzzle and its state: the one loaded first gives the
  // givens, and the other must hold each of them with its digit. Any other
  // text of several puzzles (a list, one puzzle a line) gives its first
  // puzzle alone, and says so.
  int first = 0;
  bool list = found > 2;
  if (npuzzles == 2 && !list) {
    first = puzzles[1].digits < puzzles[0].digits ? 1 : 0;
    if (!holds_givens(puzzles[1 - first].text, puzzles[first].text)) {
      // A state before its puzzle, of the same digits.
      if (holds_givens(puzzles[first].text, puzzles[1 - first].text))
        first = 1 - first;
      else
        list = true;
    }
  }
  if (list) {
    npuzzles = 1;
    first = 0;
    have_grid = false;
    layer = false;
  }
  char input[64] = "Input ";
  if (npuzzles == 1) std::strcat(input, "1 puzzle ");
  if (npuzzles == 2) std::strcat(input, "2 puzzles ");
  if (have_grid) std::strcat(input, ", 1 grid");
  std::strcat(input, "\n");
  log_text(input, 1);

  static uint8_t values[81];
  bool recorded = false, puzzle_loaded = false;
  auto load = [&](const Block& b, int pack) {
    copy_bounded(g_paste_text, PASTE_TEXT_SIZE, b.text, std::strlen(b.text));
    return paste_puzzle(0, pack);
  };
  // The state's line above a grid that does not load as a puzzle (a wrong
  // value placed: no solution) still gives the grid its values, so that the
  // grid's cells of one open candidate come back open.
  const auto state_values = [&](const Block& state) {
    recorded = have_grid && read_puzzle_cells(state.text, std::strlen(state.text), values) == 81;
  };
  if (npuzzles == 1) {
    if (load(puzzles[0], 1)) {
      puzzle_loaded = true;
      record_values(values);
      recorded = true;
    } else {
      state_values(puzzles[0]);
    }
  } else if (npuzzles == 2) {
    const int ok = load(puzzles[first], 1);
    if (load(puzzles[1 - first], ok ? 0 : 1)) {
      record_values(values);
      recorded = true;
    } else if (ok) {
      state_values(puzzles[1 - first]);
    }
    puzzle_loaded = ok || recorded;
  }
  if (have_grid) {
    copy_bounded(g_paste_text, PASTE_TEXT_SIZE, grid.text, std::strlen(grid.text));
    load_grid(layer, puzzle_loaded ? Givens::kPuzzle : Givens::kIfOneSolution, recorded ? values : nullptr);
  }
  if (list && puzzle_loaded) log_text(PASTE_FIRST_PUZZLE_ONLY, 3);
  return 1;
}
