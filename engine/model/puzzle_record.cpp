// The byte layout of puzzle records: header, entry and settings block, and the
// givens kept in the block.
#include <cstring>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/le_bytes.h"
#include "engine/model/marks.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/trace_settings.h"
#include "platform/files.h"

// Turns the engine's global puzzle state into the fixed bytes of a puzzle record and back. A
// record is an entry, the raw cube and a settings block; record_to_bytes lays them out, and
// settings_to_bytes and settings_from_bytes mirror each other over the same offsets. The givens
// live in g_givens as nine packed decimal rows, which travel inside the block and are separate
// from the cube. Loading a block fills g_givens but leaves g_cube as it was. pack_givens and
// unpack_givens move digits between the two, so pack_givens must run before a save that should
// carry givens taken from the cube.
SettingsKept g_settings_kept = {0, 1, 0, 323, {1, 15, 1, 0, 10, 1}};
// One int per row, one decimal digit per column, with column 0 in the units place and 0 for no
// given. The largest row, 999999999, still fits a 32-bit int.
int g_givens[9];
char g_puzzle_url[PUZZLE_URL_SIZE];

namespace {
const EngineState kState{g_givens, g_puzzle_url, g_settings_kept};
}  // namespace

namespace {

// Offsets inside the settings block.
enum : int {
  // These offsets are the stored form: moving one makes existing records load wrongly. Several are
  // not aligned (514, 557), so fields are reached through byte helpers and memcpy, not by casting
  // the block to a struct.
  B_KEPT_A = 16,
  B_KEPT_B = 20,
  B_VIEW_FLAGS = BLOCK_VIEW_WORD,  // 28
  B_LOGIC_VIEW = 34,
  B_VIEW_EXTRA = 36,
  B_KEPT_C = 38,
  B_KEPT_D = 40,
  B_TRUTH_SIZES = 42,
  // Rows 0 to 7 fill 44 to 75. The ninth row sits apart at 120, because 76 to 119 hold the vset
  // truths and the 42-byte work truths.
  B_GIVENS_1_8 = BLOCK_GIVENS_1_8,  // 44
  B_VSET_TRUTHS = 76,
  B_WORK_TRUTHS = 78,
  B_GIVENS_9 = BLOCK_GIVENS_9,  // 120
  B_OPACITY = 128,
  B_LOGIC_MODE = 132,
  B_FILTER = 136,
  B_KEPT_E = 140,
  B_CELL_COLOURS = 159,
  B_VIEW_RX = 240,
  B_VIEW_RY = 244,
  B_VIEW_RZ = 248,
  B_CUR_PATH = 252,
  B_VIEW_OPTIONS = 256,
  B_STYLE = 260,
  B_URL = BLOCK_URL,  // 272
  B_SWAP_TRUTHS = 372,
  B_SWAP_LINKS = 414,
  B_CROSS_X = 468,
  B_CROSS_Y = 470,
  B_WORK_LINKS = 472,
  B_TRACE_FLAGS = 514,
  B_TRACE_MAX_PERMS = 518,
  B_TRACE_KPERMS = 522,
  B_TRACE_SHORTS = 526,  // the eight i16 limits, last first
  B_TRACE_TIE = 542,
  B_TRACE_OPTION = 543,
  B_TRACE_SEED = 544,
  B_TRACE_AUX = 545,
  B_DIAGRAM_SWITCH = 546,
  B_DIAGRAM = 557,
  // 12 bytes of counts and state, then 100 truths and 100 links of two bytes each: 557 + 12 = 569,
  // 569 + 200 = 769, 769 + 200 = 969.
  B_END_OF_DIAGRAM = B_DIAGRAM + 412,
};
// The last 64 bytes of the block are written as zeros and skipped on load.
static_assert(B_END_OF_DIAGRAM + 64 == SETTINGS_BLOCK_SIZE);
// The offsets leave exactly 42 bytes for a set: 78 + 42 = 120, 372 + 42 = 414 and 472 + 42 = 514.
// A larger SetBits would run into the next field.
static_assert(sizeof(SetBits) == 42);

// The eight 16-bit trace limits in the order the block stores them.
uint16_t* trace_shorts_block_order(int i) {
  // The casts switch off type checking, so each of these fields must stay 16 bits wide. i must be
  // 0 to 7.
  uint16_t* fields[8] = {
      &g_trace_limits.max_ms,
      &g_trace_limits.retrace_max_ms,
      &g_trace_limits.max_length,
      &g_trace_limits.retrace_max_length,
      reinterpret_cast<uint16_t*>(&g_trace_limits.select_1),
      reinterpret_cast<uint16_t*>(&g_trace_limits.select_n),
      reinterpret_cast<uint16_t*>(&g_trace_limits.range_start),
      reinterpret_cast<uint16_t*>(&g_trace_limits.range_end),
  };
  return fields[i];
}

int cell_digit(int row, int col) {
  // Relies on the nine candidates of a cell lying side by side in the cube, digit d at offset d -
  // 1.
  const uint8_t* cell = &g_cube[cand_index(row, col, 0)];
  for (int d = 0; d < 9; d++)
    if (cell[d] == CUBE_VALUE) return d + 1;
  return 0;
}

// Digit of column col (0-8) in a packed row, 0 when it is no digit 1-9.
int given_digit(int row_value, int col) {
  // A negative row, as a damaged block may hold, reads as nine empty cells.
  if (row_value <= 0) return 0;
  // Drops the columns before col: for 305 and col 2, 305 becomes 30, then 3, and 3 % 10 gives 3.
  for (int i = 0; i < col; i++) row_value /= 10;
  return row_value % 10;
}

}  // namespace

// ---- Header and entry -----------------------------------------------------------

void copy_field(char* field, int size, const char* text) {
  // Clearing the whole field first leaves no old bytes after the text and guarantees the
  // terminator. It also means that text must not point into field.
  std::memset(field, 0, static_cast<size_t>(size));
  if (text == nullptr) return;
  // Reads at most size - 1 bytes, so text may be an unterminated field of the same size; longer
  // text is cut.
  size_t n = strnlen(text, static_cast<size_t>(size - 1));
  std::memcpy(field, text, n);
}

void header_to_bytes(const PfileHeader& h, uint8_t out[PFILE_HEADER_SIZE]) {
  le::put32(out + 0, static_cast<uint32_t>(h.count));
  le::put32(out + 4, static_cast<uint32_t>(h.case_num));
  le::put32(out + 8, static_cast<uint32_t>(h.version));
  std::memcpy(out + 12, h.reserved, sizeof h.reserved);
}

void header_from_bytes(PfileHeader& h, const uint8_t in[PFILE_HEADER_SIZE]) {
  h.count = le::get_i32(in + 0);
  h.case_num = le::get_i32(in + 4);
  h.version = le::get_i32(in + 8);
  std::memcpy(h.reserved, in + 12, sizeof h.reserved);
}

// Reserved bytes and word3 are carried as they are, so a record read, changed in one field and
// written back keeps the rest.
void entry_to_bytes(const PfileEntry& e, uint8_t out[PFILE_ENTRY_SIZE]) {
  le::put32(out + 0, static_cast<uint32_t>(e.magic));
  le::put32(out + 4, static_cast<uint32_t>(e.flags));
  le::put32(out + 8, static_cast<uint32_t>(e.version));
  le::put32(out + 12, static_cast<uint32_t>(e.word3));
  le::put32(out + 16, e.id_lo);
  le::put32(out + 20, e.id_hi);
  std::memcpy(out + 24, e.reserved, sizeof e.reserved);
  std::memcpy(out + 36, e.title, PFILE_TITLE_SIZE);
}

// The magic is copied without being judged; state_is_puzzle_of is one place that compares it.
void entry_from_bytes(PfileEntry& e, const uint8_t in[PFILE_ENTRY_SIZE]) {
  e.magic = le::get_i32(in + 0);
  e.flags = le::get_i32(in + 4);
  e.version = le::get_i32(in + 8);
  e.word3 = le::get_i32(in + 12);
  e.id_lo = le::get32(in + 16);
  e.id_hi = le::get32(in + 20);
  std::memcpy(e.reserved, in + 24, sizeof e.reserved);
  std::memcpy(e.title, in + 36, PFILE_TITLE_SIZE);
  // A title that fills its field is cut to 91 characters.
  e.title[PFILE_TITLE_MAX] = 0;
}

PfileEntry make_entry(const char* title) {
  PfileEntry e;
  // Leaves the flags and both id words zero: the new entry claims neither an id nor a web address
  // until the caller sets them.
  std::memset(&e, 0, sizeof e);
  e.magic = PFILE_MAGIC;
  e.version = RECORD_VERSION;
  copy_field(e.title, PFILE_TITLE_SIZE, title);
  return e;
}

// ---- Settings block ----------------------------------------------------------------

void settings_to_bytes(uint8_t out[SETTINGS_BLOCK_SIZE]) {
  // The gaps between fields must not carry leftovers of the caller's buffer, which
  // write_settings_block passes uninitialised. It also makes equal state give equal bytes.
  std::memset(out, 0, SETTINGS_BLOCK_SIZE);
  le::put32(out + B_KEPT_A, static_cast<uint32_t>(g_settings_kept.a));
  le::put32(out + B_KEPT_B, static_cast<uint32_t>(g_settings_kept.b));
  le::put32(out + B_VIEW_FLAGS, static_cast<uint32_t>(static_cast<int>(g_view_flags)));
  le::put8(out + B_LOGIC_VIEW, g_logic_view_bits);
  le::put8(out + B_VIEW_EXTRA, g_view_extra_bits);
  le::put16(out + B_KEPT_C, g_settings_kept.c);
  le::put16(out + B_KEPT_D, g_settings_kept.d);
  le::put16(out + B_TRUTH_SIZES, g_truth_size_mask);
  for (int r = 0; r < 8; r++) le::put32(out + B_GIVENS_1_8 + 4 * r, static_cast<uint32_t>(g_givens[r]));
  le::put16(out + B_VSET_TRUTHS, g_vset_truths);
  std::memcpy(out + B_WORK_TRUTHS, g_work_truths.bytes, sizeof(SetBits));
  le::put32(out + B_GIVENS_9, static_cast<uint32_t>(g_givens[8]));
  le::put_f32(out + B_OPACITY, g_opacity);
  le::put32(out + B_LOGIC_MODE, g_logic_mode);
  le::put32(out + B_FILTER, static_cast<uint32_t>(static_cast<int>(g_filter_digits)));
  std::memcpy(out + B_KEPT_E, g_settings_kept.e, sizeof g_settings_kept.e);
  std::memcpy(out + B_CELL_COLOURS, g_cell_colours, sizeof g_cell_colours);
  le::put_f32(out + B_VIEW_RX, g_view_rx);
  le::put_f32(out + B_VIEW_RY, g_view_ry);
  le::put_f32(out + B_VIEW_RZ, g_view_rz);
  le::put32(out + B_CUR_PATH, static_cast<uint32_t>(g_cur_path));
  le::put32(out + B_VIEW_OPTIONS, static_cast<uint32_t>(g_view_options));
  le::put32(out + B_STYLE, static_cast<uint32_t>(static_cast<int>(g_style_flags)));
  copy_field(reinterpret_cast<char*>(out + B_URL), PUZZLE_URL_SIZE, g_puzzle_url);
  std::memcpy(out + B_SWAP_TRUTHS, g_swap_truths.bytes, sizeof(SetBits));
  std::memcpy(out + B_SWAP_LINKS, g_swap_links.bytes, sizeof(SetBits));
  le::put16(out + B_CROSS_X, static_cast<uint16_t>(g_cross_x));
  le::put16(out + B_CROSS_Y, static_cast<uint16_t>(g_cross_y));
  std::memcpy(out + B_WORK_LINKS, g_work_links.bytes, sizeof(SetBits));
  le::put32(out + B_TRACE_FLAGS, static_cast<uint32_t>(g_trace_flags));
  le::put32(out + B_TRACE_MAX_PERMS, g_trace_limits.max_perms);
  le::put32(out + B_TRACE_KPERMS, g_trace_limits.retrace_max_kperms);
  // Saving and loading share one pointer table, so their order cannot drift apart: i = 0 puts
  // max_ms at 526, i = 7 puts range_end at 540.
  for (int i = 0; i < 8; i++) le::put16(out + B_TRACE_SHORTS + 2 * i, *trace_shorts_block_order(i));
  le::put8(out + B_TRACE_TIE, g_trace_tie_mode);
  le::put8(out + B_TRACE_OPTION, g_trace_option);
  le::put8(out + B_TRACE_SEED, g_trace_seed_mode);
  le::put8(out + B_TRACE_AUX, g_trace_aux_option);
  le::put8(out + B_DIAGRAM_SWITCH, g_diagram_switch);
  uint8_t* dgm = out + B_DIAGRAM;
  le::put32(dgm + 0, static_cast<uint32_t>(g_diag_truth_count));
  le::put32(dgm + 4, static_cast<uint32_t>(g_diag_link_count));
  le::put32(dgm + 8, static_cast<uint32_t>(g_diag_state));
  // All slots are written whatever the counts say, which keeps the layout fixed.
  for (int i = 0; i < DIAG_MAX_SETS; i++) {
    le::put16(dgm + 12 + 2 * i, static_cast<uint16_t>(g_diag_truths[i]));
    le::put16(dgm + 212 + 2 * i, static_cast<uint16_t>(g_diag_links[i]));
  }
}

// Restores just the work sets and the cell colours. settings_from_bytes uses it as one of its
// steps, so a field added here is loaded there too.
void logic_from_settings_bytes(const uint8_t in[SETTINGS_BLOCK_SIZE]) {
  std::memcpy(g_work_truths.bytes, in + B_WORK_TRUTHS, sizeof(SetBits));
  std::memcpy(g_cell_colours, in + B_CELL_COLOURS, sizeof g_cell_colours);
  std::memcpy(g_work_links.bytes, in + B_WORK_LINKS, sizeof(SetBits));
}

// Takes the givens alone and leaves every other setting as it is; the cube follows only when
// unpack_givens is called.
void givens_from_settings_bytes(const uint8_t in[SETTINGS_BLOCK_SIZE]) {
  for (int r = 0; r < 8; r++) g_givens[r] = le::get_i32(in + B_GIVENS_1_8 + 4 * r);
  g_givens[8] = le::get_i32(in + B_GIVENS_9);
}

// Each read must match the offset and width used in settings_to_bytes. A field added to only one
// of the two is lost over a save and a load.
void settings_from_bytes(const uint8_t in[SETTINGS_BLOCK_SIZE]) {
  g_settings_kept.a = le::get_i32(in + B_KEPT_A);
  g_settings_kept.b = le::get_i32(in + B_KEPT_B);
  g_view_flags = le::get_i32(in + B_VIEW_FLAGS);
  g_logic_view_bits = in[B_LOGIC_VIEW];
  g_view_extra_bits = in[B_VIEW_EXTRA];
  g_settings_kept.c = le::get16(in + B_KEPT_C);
  g_settings_kept.d = le::get16(in + B_KEPT_D);
  g_truth_size_mask = le::get16(in + B_TRUTH_SIZES);
  for (int r = 0; r < 8; r++) g_givens[r] = le::get_i32(in + B_GIVENS_1_8 + 4 * r);
  g_vset_truths = le::get16(in + B_VSET_TRUTHS);
  g_givens[8] = le::get_i32(in + B_GIVENS_9);
  g_opacity = le::get_f32(in + B_OPACITY);
  g_logic_mode = le::get32(in + B_LOGIC_MODE);
  g_filter_digits = le::get_i32(in + B_FILTER);
  std::memcpy(g_settings_kept.e, in + B_KEPT_E, sizeof g_settings_kept.e);
  logic_from_settings_bytes(in);
  g_view_rx = le::get_f32(in + B_VIEW_RX);
  g_view_ry = le::get_f32(in + B_VIEW_RY);
  g_view_rz = le::get_f32(in + B_VIEW_RZ);
  // The current path indexes the edit buffer: a stored index outside it
  // becomes the first path.
  int cur = le::get_i32(in + B_CUR_PATH);
  g_cur_path = (cur >= 0 && cur < MAX_PATH) ? cur : 0;
  g_view_options = le::get_i32(in + B_VIEW_OPTIONS);
  g_style_flags = le::get_i32(in + B_STYLE);
  // The bounded copy ends the address even where the stored field has no terminator.
  copy_field(g_puzzle_url, PUZZLE_URL_SIZE, reinterpret_cast<const char*>(in + B_URL));
  std::memcpy(g_swap_truths.bytes, in + B_SWAP_TRUTHS, sizeof(SetBits));
  std::memcpy(g_swap_links.bytes, in + B_SWAP_LINKS, sizeof(SetBits));
  g_cross_x = le::get_i16(in + B_CROSS_X);
  g_cross_y = le::get_i16(in + B_CROSS_Y);
  g_trace_flags = le::get_i32(in + B_TRACE_FLAGS);
  g_trace_limits.max_perms = le::get32(in + B_TRACE_MAX_PERMS);
  g_trace_limits.retrace_max_kperms = le::get32(in + B_TRACE_KPERMS);
  for (int i = 0; i < 8; i++) *trace_shorts_block_order(i) = le::get16(in + B_TRACE_SHORTS + 2 * i);
  g_trace_tie_mode = in[B_TRACE_TIE];
  g_trace_option = in[B_TRACE_OPTION];
  g_trace_seed_mode = in[B_TRACE_SEED];
  g_trace_aux_option = in[B_TRACE_AUX];
  g_diagram_switch = in[B_DIAGRAM_SWITCH];
  const uint8_t* dgm = in + B_DIAGRAM;
  // The diagram tables hold at most 100 sets each: a count beyond that
  // forgets the stored diagram.
  int truths = le::get_i32(dgm + 0);
  int links = le::get_i32(dgm + 4);
  // One bad count clears both: 40 truths with 101 links loads as 0 and 0.
  if (truths < 0 || truths > DIAG_MAX_SETS || links < 0 || links > DIAG_MAX_SETS) truths = links = 0;
  g_diag_truth_count = truths;
  g_diag_link_count = links;
  g_diag_state = le::get_i32(dgm + 8);
  // The slots load even when the counts were reset, so a later save writes them back unchanged.
  for (int i = 0; i < DIAG_MAX_SETS; i++) {
    g_diag_truths[i] = le::get_i16(dgm + 12 + 2 * i);
    g_diag_links[i] = le::get_i16(dgm + 212 + 2 * i);
  }
}

bool write_settings_block(int fd) {
  uint8_t block[SETTINGS_BLOCK_SIZE];
  settings_to_bytes(block);
  return platform::write_all(fd, block, sizeof block);
}

bool read_settings_block(int fd) {
  uint8_t block[SETTINGS_BLOCK_SIZE];
  // The block is read whole before any global changes, so a short or failed read leaves the
  // current settings intact.
  if (platform::read_full(fd, block, sizeof block) != SETTINGS_BLOCK_SIZE) return false;
  settings_from_bytes(block);
  return true;
}

// The entry comes from the caller, while cube and settings come from the globals as they stand
// now. Title, id and flags must therefore be set in entry beforehand.
void record_to_bytes(const PfileEntry& entry, uint8_t out[RECORD_DATA_SIZE]) {
  entry_to_bytes(entry, out);
  std::memcpy(out + REC_CUBE, g_cube, CUBE_BYTES);
  settings_to_bytes(out + REC_SETTINGS);
}

// ---- Givens ----------------------------------------------------------------------------

void pack_givens() {
  // Every cell that holds a value becomes a given, including values placed while solving; other
  // cells pack as 0.
  for (int r = 0; r < 9; r++) {
    int value = 0;
    int place = 1;
    for (int c = 0; c < 9; c++) {
      // A row with 5 in column 0 and 3 in column 2 gives 5 * 1 + 3 * 100 = 305.
      value += cell_digit(r, c) * place;
      place *= 10;
    }
    g_givens[r] = value;
  }
}

void clear_givens() {
  for (int& row : g_givens) row = 0;
}

// Row by row, 0 for an empty cell; the inverse of givens_from_digits.
void givens_to_digits(uint8_t digits[81]) {
  for (int r = 0; r < 9; r++)
    for (int c = 0; c < 9; c++) digits[r * 9 + c] = static_cast<uint8_t>(given_digit(g_givens[r], c));
}

void givens_from_digits(const uint8_t digits[81]) {
  for (int r = 0; r < 9; r++) {
    int value = 0;
    int place = 1;
    for (int c = 0; c < 9; c++) {
      // Each digit must be 0 to 9. A 12 in column 0 would spill over and read back as 2 there and
      // 1 in column 1.
      value += digits[r * 9 + c] * place;
      place *= 10;
    }
    g_givens[r] = value;
  }
}

// Rebuilds the whole cube from g_givens, so eliminations and solved values in it are lost. Nothing
// is eliminated in the row, column or box of a given; that is left to the caller.
void unpack_givens() {
  for (int r = 0; r < 9; r++) {
    for (int c = 0; c < 9; c++) {
      const int d = given_digit(g_givens[r], c);
      uint8_t* cell = &g_cube[cand_index(r, c, 0)];
      for (int k = 0; k < 9; k++) {
        // Without a given all nine candidates open. With d = 5, k = 4 becomes the value and the
        // other eight are eliminated.
        if (d == 0)
          cell[k] = CUBE_OPEN;
        else
          cell[k] = (k == d - 1) ? CUBE_VALUE : CUBE_ELIMINATED;
      }
    }
  }
}

// The buffer needs 82 bytes. The result is not a length but the number of givens that the cube no
// longer holds as values.
int givens_text(char* buffer) {
  int lost = 0;
  for (int r = 0; r < 9; r++) {
    for (int c = 0; c < 9; c++) {
      const int d = given_digit(g_givens[r], c);
      buffer[r * 9 + c] = static_cast<char>('0' + d);
      // Tests the value bit alone, so other bits in the same byte do not make a given count as
      // lost.
      if (d != 0 && (g_cube[cand_index(r, c, d - 1)] & CUBE_VALUE) == 0) lost++;
    }
  }
  buffer[81] = 0;
  return lost;
}
