// The puzzle file store: the ".sud" puzzle files and their records.
//
// A puzzle file holds up to MAX_PUZZLES puzzles, each with its candidate cube,
// title, web address and the settings, working logic and stored diagram that
// were current when it was saved. Layout (all integers little-endian):
//
//   0                 128-byte header: count, case_num, version 1, zeros
//   128 + i*2000      record i: 128-byte entry, 729 cube bytes, 1033-byte
//                     settings block, 110 reserved bytes. A record written by
//                     a save ends after its settings block, so the last record
//                     of a file may be 110 bytes short.
//
// Entry: magic 99998, flags (ENTRY_HAS_ID, ENTRY_HAS_URL), record version 63,
// a zero word, the puzzle id as two u32 words (low word, then its sign
// extension), 12 zero bytes and the title (92 bytes, at most 91 characters).
//
// Every operation opens its file, works on it and closes it again; nothing is
// kept open in between. Inserts, deletes and the copy of the template write
// the whole file to a temporary file beside the puzzle file, which replaces
// it only when it is complete: a failure leaves every record as it was.
// Saves (the record, then the header), titles, web addresses, a record's new
// id and the header's last puzzle used are written in place, so the file
// keeps its hard links, owner and folder rights; the bytes they write over are
// read first, and a write that fails puts them back (a save also cuts off
// what it appended).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "engine/model/shared_word.h"
#include "engine/model/view_settings.h"

// ---- Layout -----------------------------------------------------------------
inline constexpr int PFILE_HEADER_SIZE = 128;
inline constexpr int g_record_size = 2000;  // distance between records
inline constexpr int PFILE_ENTRY_SIZE = 128;
inline constexpr int CUBE_BYTES = 729;
inline constexpr int SETTINGS_BLOCK_SIZE = 1033;
// Entry, cube and settings block: what a save writes of a record.
inline constexpr int RECORD_DATA_SIZE = PFILE_ENTRY_SIZE + CUBE_BYTES + SETTINGS_BLOCK_SIZE;  // 1890
inline constexpr int REC_CUBE = PFILE_ENTRY_SIZE;              // 128
inline constexpr int REC_SETTINGS = REC_CUBE + CUBE_BYTES;     // 857
inline constexpr int BLOCK_URL = 272;                          // web address in the block
inline constexpr int REC_URL = REC_SETTINGS + BLOCK_URL;       // 1129
inline constexpr int BLOCK_VIEW_WORD = 28;                     // selector of partial loads
inline constexpr int BLOCK_GIVENS_1_8 = 44;                    // the givens of rows 1-8 (g_givens)
inline constexpr int BLOCK_GIVENS_9 = 120;                     // and of row 9
// The backup file: the cube and the settings block.
inline constexpr int BACKUP_SIZE = CUBE_BYTES + SETTINGS_BLOCK_SIZE;  // 1762

inline constexpr int32_t PFILE_MAGIC = 99998;
inline constexpr int32_t PFILE_VERSION = 1;
inline constexpr int32_t RECORD_VERSION = 63;
inline constexpr int32_t OLD_RECORD_VERSION = 62;  // this or less: an old record
inline constexpr int MAX_PUZZLES = 2000;
// The puzzles of a file of records puzzles that the lists show and the
// commands reach (g_puzzle_count): its first MAX_PUZZLES; a longer file
// (another program's) keeps the rest, which no command reaches.
inline int listed_count(int records) { return records < MAX_PUZZLES ? records : MAX_PUZZLES; }
// An insert is refused when the file already holds more records than this.
inline constexpr int MAX_COUNT_BEFORE_INSERT = 1998;

inline constexpr int PFILE_TITLE_SIZE = 92;  // at most 91 characters and the NUL
inline constexpr int PFILE_TITLE_MAX = PFILE_TITLE_SIZE - 1;
inline constexpr int PUZZLE_URL_SIZE = 100;  // at most 99 characters and the NUL
inline constexpr int PFILE_DIR_SIZE = 4352;
inline constexpr int PFILE_NAME_SIZE = 256;

// Entry flags.
enum : int32_t { ENTRY_HAS_ID = 0x1, ENTRY_HAS_URL = 0x2 };

// Names of the store's files.
inline constexpr char DEFAULT_PFILE_NAME[] = "voreln.sud";
inline constexpr char TEMPLATE_PFILE_NAME[] = "__vnew__.su_";
inline constexpr char REWRITE_FILE_NAME[] = "___temp.tmp";
inline constexpr char BACKUP_FILE_NAME[] = "puzzle.bak";
// The methods library's folder in the home folder.
inline constexpr char LIBRARY_DIR_NAME[] = "library";
// make_default_pfile copies the template in chunks of this size and refuses a
// template that fills all of them.
inline constexpr int TEMPLATE_CHUNK = 500;
inline constexpr int TEMPLATE_MAX_CHUNKS = 20;

struct PfileHeader {
  int32_t count;
  int32_t case_num;  // index of the puzzle used last
  int32_t version;
  uint8_t reserved[116];
};

struct PfileEntry {
  int32_t magic;
  int32_t flags;
  int32_t version;
  int32_t word3;
  uint32_t id_lo;
  uint32_t id_hi;
  uint8_t reserved[12];
  char title[PFILE_TITLE_SIZE];
};

void header_to_bytes(const PfileHeader& h, uint8_t out[PFILE_HEADER_SIZE]);
void header_from_bytes(PfileHeader& h, const uint8_t in[PFILE_HEADER_SIZE]);
void entry_to_bytes(const PfileEntry& e, uint8_t out[PFILE_ENTRY_SIZE]);
// The title comes out NUL-terminated within its 91 characters.
void entry_from_bytes(PfileEntry& e, const uint8_t in[PFILE_ENTRY_SIZE]);
// A zeroed entry with the magic, record version 63 and the title (cut to 91
// characters); the caller adds the id and the flags.
PfileEntry make_entry(const char* title);
// Copies text into a field of size bytes: at most size - 1 characters, the
// rest zero.
void copy_field(char* field, int size, const char* text);

// ---- Settings block ----------------------------------------------------------
// The settings block is written from, and read back into, the globals of the
// current puzzle's settings, field by field.
void settings_to_bytes(uint8_t out[SETTINGS_BLOCK_SIZE]);
void settings_from_bytes(const uint8_t in[SETTINGS_BLOCK_SIZE]);
// Takes only the working truths, the cell colours and the working links.
void logic_from_settings_bytes(const uint8_t in[SETTINGS_BLOCK_SIZE]);
// Takes only the givens.
void givens_from_settings_bytes(const uint8_t in[SETTINGS_BLOCK_SIZE]);
// The block at the file position of an open file; true when all of it was
// written (read).
bool write_settings_block(int fd);
bool read_settings_block(int fd);
// The entry, the cube and the settings block: the RECORD_DATA_SIZE bytes a
// save writes of a record.
void record_to_bytes(const PfileEntry& entry, uint8_t out[RECORD_DATA_SIZE]);

// Values of the settings block that the program carries through a load and a
// save without reading them.
struct SettingsKept {
  int32_t a;
  int32_t b;
  uint16_t c;
  uint16_t d;
  uint8_t e[6];  // E1 to E6
};
extern SettingsKept g_settings_kept;

// ---- Settings owned by the store -----------------------------------------------
// (The view's settings that the block keeps are in engine/model/view_settings.h.)
// The givens, one number per row: the digit of column 1 is the units digit,
// column 2 the tens, up to column 9 at 10^8; an empty cell is 0.
extern int g_givens[9];
// Web address of the current puzzle, "" when it has none.
extern char g_puzzle_url[PUZZLE_URL_SIZE];

// ---- The store's state ------------------------------------------------------------
// The current puzzle file is g_pfile_dir and g_pfile_name joined; a relative
// folder is taken from the home folder g_home_dir when that is set.
extern char g_pfile_dir[PFILE_DIR_SIZE];    // folder of the current puzzle file
extern char g_pfile_name[PFILE_NAME_SIZE];  // its name
extern int g_puzzle_count;                  // count of the current file, as last read or written
extern int g_case_num;                      // its case_num, as last read or written
extern uint32_t g_puzzle_id[2];             // id of the current puzzle, low word first
extern char g_puzzle_title[PFILE_TITLE_SIZE];
extern int g_puzzle_has_url;
extern int g_record_version;                // of the entry loaded last
extern int g_pfile_version;                 // of the header read last
extern char* g_index_titles[MAX_PUZZLES];   // never null after read_pfile_index
extern char g_title_pool[MAX_PUZZLES * PFILE_TITLE_SIZE];
extern uint8_t g_index_has_url[MAX_PUZZLES];
// 1 or 2 after a load that took only the logic of a record; the path display
// consumes it.
extern int g_stored_logic_kind;
extern int g_diagram_unsaved;               // a diagram was stored since the last save
// 1 after a puzzle has been loaded, 0 again once it was first shown.
extern SharedWord<int> g_just_loaded;

// ---- Writes by row ----------------------------------------------------------------
// A command that writes over, edits or removes a record by its row, or puts
// records before a row, acts on the row of the file as its list was read
// (pfile_known.h): only while the file holds, byte for byte, what this run
// last read from it or wrote into it. Otherwise nothing is written, the log
// says that the file changed since its list was read, and the list is read
// again. A row past the list's rows (the new-case row) is the file's end as
// it is at the write: an append checks no row.

// A puzzle file's header: version 1, a count not below 0, and zeros after
// them. A file whose header is not one (another kind of file with a name
// like a puzzle file's) is listed and read, but no operation writes in it:
// each refuses with a log line naming the file.
bool is_pfile_header(const PfileHeader& header);

// The checks of a write into the puzzle file at path (null: the current
// file) that can be made before the command asks the user anything; the
// write makes them again, as the file may change while a dialog is open.
// False, with the line the write would log, when the user may not write the
// file, when it is no puzzle file or a file of the methods library outside
// its edit mode, or, with by_row, when the file no longer holds what its list
// was read from (the list is then read again, as at the write), or, for a
// new record (adds), when the file holds as many puzzles as it may before it
// ("File limit: 2000 puzzles"). A file that cannot be opened or read now is
// left to the write to report.
enum class NewRecord { kNone, kAppend, kInsert };
bool pfile_write_allowed(const char* path, bool by_row = true, NewRecord adds = NewRecord::kNone);

// ---- Operations ----------------------------------------------------------------
// The path of the current puzzle file.
std::string current_pfile_path();
// True when the file at path lies in the methods library's folder of the
// home folder (links resolved): a load there only shows a puzzle and writes
// nothing back (no case number, no new id).
bool is_library_file(const std::string& path);
// Reads the header and every entry of the current file into the index; the
// count, 0 when the file cannot be opened.
int read_pfile_index();
// The same from the bytes the store knows of the current file (read from
// the file only where none are known): the list after the program's own
// write, or after a check that has just read the file, is what the store
// knows, and the file is not read again for it.
int known_pfile_index();
// The title of record index of the file at path as this run knows it (its
// list, or its own last write), also past the rows a list shows; empty where
// none is known.
std::string known_record_title(const std::string& path, int index);
// Creates an empty puzzle file; 1 made, 0 not.
int new_pfile(const char* folder, const char* name);
// Copies the template of folder to the default puzzle file of folder; 1 when
// the copy is whole, else 0 (and no default file is made).
int make_default_pfile(const char* folder);
// Loads record index of the current file (or the backup file with
// LOAD_BACKUP); title receives the title (at least 92 bytes). 1 loaded. A
// load by row: while the file no longer holds what its list was read from,
// nothing is loaded (LOAD_REFUSED; the log says why and the list is read
// again).
inline constexpr int LOAD_REFUSED = -1;
int load_puzzle(int index, char* title, int mode);
// The same, for a caller that has just made the check of a load by row
// (pfile_holds_its_list) itself: the file is not read whole again.
int load_checked_puzzle(int index, char* title, int mode);
// Saves the current puzzle as record index (a negative index, or one past
// the rows of the file's list, appends it at the file's end as it is now;
// g_case_num tells where it went); 1 saved. A save over a record is a write
// by row. The rest of the file keeps its bytes; a failed save leaves all of
// it as it was.
int save_puzzle(int index, const char* title);
// Inserts the current puzzle before record index (past the rows of the
// file's list: appends it at the file's end as it is now); the position + 1,
// or 0.
int insert_puzzle(int index, const char* title);
// Removes record index; 1 deleted.
int delete_puzzle(int index);
// Stores title (cut to 91 characters in place) in record index of the file.
void set_puzzle_title(char* title, const char* path, int index);
// Reads (write 0) or writes (write 1) the 100-byte web address of record
// index; 1 read or written, else 0.
int rw_puzzle_url(char* buffer, const char* path, int index, int write);
// Index of the first record carrying the id; -1 none, -2 file not opened.
// A null path means the current file. An id may be shared (another
// program's copy of a record, or a load ended between its writes): no
// command finds a record by it.
int find_puzzle_id(const char* path, uint32_t id_lo, uint32_t id_hi);
// The entry and the stored web address of record index of the file at path
// (null: the current file); false, with nothing logged, when the file does
// not hold a valid record there.
bool read_record_entry(const char* path, int index, PfileEntry& entry, char url[PUZZLE_URL_SIZE]);

void pack_givens();
void unpack_givens();
// No stored givens: the grid is no puzzle of its own (entered by hand, or a
// pasted grid that fixes no one solution).
void clear_givens();
// The givens as 81 digits (row by row, 0 empty), and back: what moves the
// grid moves its givens the same way.
void givens_to_digits(uint8_t digits[81]);
void givens_from_digits(const uint8_t digits[81]);
// 81 digit characters and a NUL; the number of givens that are no longer a
// value in the cube.
int givens_text(char* buffer);

int check_pfile_version(const PfileHeader& header);
// Makes the current puzzle (g_puzzle_index) the current file's last puzzle
// used (its header's number, which the next start opens); with
// grid_record, the grid's record where it lies in the current file: the
// record a reload found again whose puzzle a load still to come (the
// backup's) brings into the grid. 0 when the header cannot be written.
int set_default_case(bool grid_record = false);
void sanitize_loaded_settings(int record_version);
void clear_stored_logic();
