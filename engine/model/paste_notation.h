// Pasted logic notations: a truth/link set solution (brace set lists with
// unique-rectangle points), a ribbon or permutation chain, an nrczt chain and
// a Eureka chain. Each reader collects truths (and, for set lists, links) and
// stores them as path 0 of an emptied edit buffer. Engine thread.
//
// The readers take the text as an argument; the engine loop hands them the
// clipboard's text.
#pragma once

#include <cstdint>

#include "engine/model/cans.h"
#include "engine/model/grid.h"

inline constexpr int PASTE_MAX_SETS = 328;      // most sets of a truth or link list
inline constexpr int PASTE_MAX_GROUP = 323;     // most characters of a brace group
inline constexpr int EUREKA_MAX_INPUT = 1700;   // a Eureka text is cut here
inline constexpr int EUREKA_MAX_WORDS = 1900;   // the text after the keyword pass
inline constexpr int EUREKA_MAX_PART = 60;      // a group or node moved by the group pass
inline constexpr int EUREKA_MAX_TOKEN = 61;     // a token of copy_eureka_token

extern int g_paste_truth_count;
extern int g_paste_link_count;
// The lists of the paste in progress (one spare entry after the last).
extern int16_t g_paste_truths[PASTE_MAX_SETS + 1];
extern int16_t g_paste_links[PASTE_MAX_SETS + 1];
// Set-list pastes: the cube with the unique-rectangle node bit cleared and the
// pasted points set; it replaces the cube when the paste is stored.
extern uint8_t g_paste_cube[NCANDS];
// Ribbon and nrczt pastes: each truth is taken once.
extern uint8_t g_paste_seen[324];

struct EurekaWord {
  const char* word;
  int kind;  // 1 kraken and ALS words, 2 dropped, 3 "sdc", 4 AHS words
};
inline constexpr int EUREKA_WORD_COUNT = 39;
extern const EurekaWord g_eureka_words[EUREKA_WORD_COUNT];

// One brace group of a set list: 1 go on, 0 stop (an error was logged).
int parse_set_tokens(const char* group, int16_t* truths, int16_t* links, int truth_flag);
// A brace group holding "AUR": marks its points in g_paste_cube; 1 when some
// point was read.
int parse_aur_points(const char* group);
// Logs each listed set without an open candidate; their number.
int check_empty_sets(const int16_t* truths, const int16_t* links, int truth_count, int link_count);

// The readers: 1 when a path was stored, 0 when not. paste_sets,
// paste_ribbon, paste_nrczt and paste_eureka read the clipboard's text
// (g_paste_text).
int paste_sets_text(const char* text, int truth_flag);
int paste_ribbon_text(const char* text);
int paste_nrczt_text(const char* text);
// flags bit 0 keeps the path as pasted, bit 1 adds the current path's truths.
int paste_eureka_text(const char* text, int flags);
void paste_nice_loop();
int paste_sets(int truth_flag);
int paste_ribbon();
int paste_nrczt();
int paste_eureka(int flags);

// The candidates of the node that ends (dir -1) or starts (dir +1) at pos of
// a prepared Eureka text, as open cans in out: their number (0 when there is
// no node or it names no open candidate), -1 for a node that is not well
// formed.
int eureka_node_mask(const char* text, int pos, int dir, CanSet* out);
// After the first stop character (when stop is not 0), copies the following
// node characters into out (EUREKA_MAX_TOKEN + 1 bytes): the position after
// them, or -1 when either run is longer than EUREKA_MAX_TOKEN.
int copy_eureka_token(const char* text, char* out, int stop);
// Index of the first "AUR" in any case, -1 none.
int find_aur_text(const char* text);
