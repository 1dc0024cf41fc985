// The grid model: the candidate cube, the digit grid, the 326 sets and the
// derived set and candidate records with the links between candidates.
//
// Candidate index: row*81 + column*9 + digit (all from 0), 0..728.
// Set index: R row*9+digit (0-80), C 81+column*9+digit, N 162+row*9+column,
// B 243+box*9+digit, 324 VSET, 325 a second virtual set.
#pragma once

#include <cstdint>

inline constexpr int NCANDS = 729;
inline constexpr int NSETS = 326;   // 324 constraint sets and two virtual sets
inline constexpr int NCSETS = 324;  // constraint sets only
inline constexpr int VSET = 324;
inline constexpr int VSET2 = 325;
inline constexpr int MAXLINK = 36;

// Cube byte: low two bits the state, marks above.
enum : uint8_t {
  CUBE_ELIMINATED = 0,
  CUBE_VALUE = 1,
  CUBE_OPEN = 2,
  CUBE_STATE_MASK = 0x03,
  CUBE_RED = 0x04,        // red user mark
  CUBE_BLUE = 0x08,       // blue user mark
  CUBE_UR_NODE = 0x10,    // unique-rectangle node
  CUBE_VSET = 0x20,       // member of the virtual set
  CUBE_CAND_MARK = 0x40,  // candidate mark
  CUBE_PATH = 0x80,       // part of the current path
};

// Set kinds in set-number order.
enum : int { SET_R = 0, SET_C = 1, SET_N = 2, SET_B = 3 };

struct CandInfo;

struct SetInfo {
  uint8_t row;    // 0xff for C and B sets
  uint8_t col;    // 0xff for R and B sets
  uint8_t digit;  // 0xff for N sets
  uint8_t box;    // 0xff for R and C sets
  CandInfo* open_recs[9];  // records of the open members, first open_count valid
  int16_t static_cands[9];  // the nine members in static order
  int16_t open_cands[9];    // open members in static order, first open_count valid
  int16_t flags;            // drawing marks, owned by the painters
  int16_t open_count;
};

struct CandInfo {
  uint8_t* state;                // the candidate's byte in g_cube
  CandInfo* links[MAXLINK];      // linked records
  int16_t link_sets[MAXLINK];    // the set each link goes through
  int16_t sets[4];               // R, C, N and B set of the candidate
  int16_t index;                 // own candidate number
  uint16_t link_count;
  int32_t visit;                 // pass stamp, owned by the path logic
  uint8_t row, col, digit, box, box_pos;
};

extern uint8_t g_cube[NCANDS];
extern uint8_t SUD[9][9];
extern SetInfo g_set_info[NSETS];
extern uint16_t g_set_masks[NSETS];
extern CandInfo g_cand_info[NCANDS];
extern uint8_t g_cand_colour_codes[NCANDS];

inline constexpr int cand_index(int row, int col, int digit) { return row * 81 + col * 9 + digit; }
inline constexpr int box_of(int row, int col) { return (row / 3) * 3 + col / 3; }
inline constexpr bool cube_open(uint8_t b) { return (b & CUBE_OPEN) != 0; }

void make_cand_recs();
void make_static_sets();
void make_sets();
void make_links();
void makelink(CandInfo* a, CandInfo* b, int major, int minor, int kind);
void digits_to_cube();
void cube_to_digits();
void clear_cand_colours();
