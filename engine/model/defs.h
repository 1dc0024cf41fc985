// The preference record, the logic-settings file and the dump files.
//
// Defs is the 808-byte record of "vorel.dfs". It is read and written field by
// field, little-endian, at the offsets below; the bytes that no part of the
// program reads are kept in the reserved arrays and written back as read.
//
// All files live in the home folder g_home_dir (gui_api.h), which is the
// program's current directory; an empty g_home_dir means the current
// directory itself.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/shared_word.h"

inline constexpr int DEFS_SIZE = 808;
inline constexpr uint32_t DEFS_STAMP = 0xC43A53E6u;
inline constexpr int DEFS_DIR_SIZE = 200;
inline constexpr int LOGIC_PREF_SIZE = 256;
inline constexpr int LOGIC_SET_FILE_SIZE = 8 + 4 * LOGIC_PREF_SIZE * 2;  // 2056

// Bits of Defs::settings.
enum : uint16_t {
  PREF_SIMPLE_INTERFACE = 0x0001,  // the simple interface is chosen
  PREF_NO_SOLVED_SINGLES = 0x0002,  // "Don't Assign Solved Singles"
  PREF_ALWAYS_SINGLES = 0x0004,     // "Always Solve Singles"
  PREF_FREEZE_3D = 0x0008,
  PREF_GAME_MODE = 0x0010,          // "Warn On Errors"
  PREF_CUSTOM_GRID_COLOUR = 0x0020,
  PREF_VISUALIZER = 0x0040,
  PREF_SHOW_SOLUTION = 0x0080,
  PREF_SHOW_AXIS = 0x0100,
  PREF_SIZE_A = 0x0200,
  PREF_THUMBNAILS = 0x0400,
  PREF_COMPACT = 0x0800,
  PREF_BROWSER = 0x1000,
  PREF_SIZE_B = 0x2000,
  PREF_CLASS_TRACE = 0x4000,
  PREF_LEGEND = 0x8000,
};

// Bits that every load clears in Defs::settings.
inline constexpr uint16_t PREF_CLEARED_AT_LOAD = PREF_NO_SOLVED_SINGLES | PREF_VISUALIZER | PREF_CLASS_TRACE;
// Bits of Defs::solver_options that the step solver reads at each start; the
// solver window sets them and keeps the rest of the word (its option boxes
// and truth types). Each bit is defined here only.
enum : uint16_t {
  SOLVER_OPT_AUTO = 0x001,  // automatic mode ("Auto"); every load sets it
  // The window's "report only rank 0 logic": outside automatic mode the
  // solver drops large and ranked paths.
  SOLVER_OPT_DROP_LARGE = 0x002,
  // One bit, two readers: the window's "Show Logic Notation With
  // Eliminations" (cleared each time the window opens), and the solver, which
  // writes its singles rounds to the dump file while it is set.
  SOLVER_OPT_LOG_SINGLES = 0x020,
};

struct Defs {
  // The words that menus change while the engine reads them are atomic.
  SharedWord<uint16_t> image_index;  // 0: number in saved image names
  SharedWord<uint16_t> settings;     // 2: PREF_* bits
  int32_t board_colour;              // 4: 0xRRGGBB
  char image_dir[DEFS_DIR_SIZE];     // 8
  uint32_t stamp;                    // 208: DEFS_STAMP after a save
  char browser[DEFS_DIR_SIZE];       // 212: valid while PREF_BROWSER
  uint8_t reserved_412[300];         // 412-711: carried as stored
  uint32_t maker_options;            // 712
  int32_t shade_level;               // 716
  SharedWord<uint32_t> image_options;  // 720: 0x20000 equal thumb size, 0x40000 non-overlap tracks
  uint16_t solver_options;           // 724
  uint16_t solver_select;            // 726: truth type (bits 0-3), method (bits 4 up)
  int16_t max_truths;                // 728
  int16_t min_truths;                // 730
  SharedWord<uint8_t> image_background;  // 732: 0..3
  uint8_t reserved_733;              // 733
  int8_t link_width;                 // 734: 1..5
  int8_t forward_width;              // 735: 1..5
  int16_t max_perms;                 // 736: 1..500
  int16_t min_perms;                 // 738: 1..50
  uint16_t method_options[4];        // 740
  uint8_t reserved_748[4];           // 748-751
  int16_t frame_x;                   // 752
  int16_t frame_y;                   // 754
  int32_t favor;                     // 756: Favor bits 0-10
  uint8_t tail[48];                  // 760-807: zeroed before every save

  // The byte at offset 722 (bits 16-23 of image_options): 0x02 equal thumb
  // size, 0x04 non-overlap tracks.
  uint8_t image_flags() const { return static_cast<uint8_t>(image_options >> 16); }
};
// Bits of Defs::image_options.
inline constexpr uint32_t IMAGE_EQUAL_THUMBS = 0x20000;
inline constexpr uint32_t IMAGE_NON_OVERLAP_TRACKS = 0x40000;  // "Show Non-overlap Tracks"

extern Defs g_defs;
extern char g_image_dir[DEFS_DIR_SIZE];  // folder of exported images

// The preferences that live in words of their own while the program runs; a
// load copies them out of the record and a save back into it.
// Maker options: low 16 bits the target level; 0x10000 symmetric puzzles;
// 0x40000 minimal puzzles.
extern SharedWord<uint32_t> g_maker_options;
// Shade level of the palette (130-230; the palette clamps it).
extern SharedWord<int> g_shade_level;

// Field-by-field conversion between the record and its 808 file bytes.
void defs_to_bytes(const Defs& d, uint8_t out[DEFS_SIZE]);
void defs_from_bytes(Defs& d, const uint8_t in[DEFS_SIZE]);
// Writes the record as it stands to path through a temporary file in the same
// folder; true when the file is complete, else false with errno the reason.
bool write_defs_file(const char* path, const Defs& d);

// Reads "vorel.dfs" from the home folder, or "vorelbak.dfs" when the first
// cannot be opened; 1 when a record was read, 0 when neither opens.
int load_defs();
// Writes "vorel.dfs" and then "vlogic.set" into the home folder. The line
// it logged for the write that failed ("Can't write PATH: REASON\n"; the
// second file is not written when the first fails), empty when both were
// written.
std::string save_defs();

// Appends text (and "\n" with newline set) to "vdump.txt", which the first
// write of the run makes afresh.
void write_dumpfile(const char* text, int newline);
// Appends text and "\n" to "solver.txt"; a null text closes the file.
void write_solver_file(const char* text);
// Closes the dump files (end of the run; also lets tests start a new "run").
void close_dump_files();
