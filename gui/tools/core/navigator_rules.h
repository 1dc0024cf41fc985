// The chaotic search navigator's number rules without wx: what each field
// stores for the number typed, how a stored value is shown, and the trace
// option bits its boxes stand for.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/trace_settings.h"

// Ids of the navigator's controls.
enum NavigatorId : int {
  ID_NAV_RETRACE = 2000,
  ID_NAV_SCAN = 2001,
  ID_NAV_TRACE_RETRACE = 2002,
  ID_NAV_MARKS = 2003,
  ID_NAV_SOLVE = 2004,
  ID_NAV_EXIT = 2005,
  ID_NAV_ORDER = 2006,
  ID_NAV_USE_MARKS = 2007,
  ID_NAV_RETRACE_ORDER = 2008,
  ID_NAV_RETRACE_MODE = 2009,
  ID_NAV_NONE = 2010,  // no control carries it
  ID_NAV_FLAG = 2011,
  ID_NAV_START = 2012,
  ID_NAV_END = 2013,
  ID_NAV_MAX_MS = 2014,
  ID_NAV_MAX_LENGTH = 2015,
  ID_NAV_MAX_PERMS = 2016,
  ID_NAV_RETRACE_MS = 2017,
  ID_NAV_RETRACE_LENGTH = 2018,
  ID_NAV_RETRACE_KPERMS = 2019,
  ID_NAV_SELECT_1 = 2020,
  ID_NAV_SELECT_N = 2021,
};

// The run kinds the run buttons post with CMD_CHAOS, and the Solve button's.
inline constexpr int kNavRunKind[4] = {2, 1, 3, 5};  // ids 2000-2003
inline constexpr int NAV_SOLVE_KIND = 7;
inline constexpr int NAV_NODE_PATH_KIND = 8;       // the engine shows a node path
inline constexpr int NAV_NODE_PATH_NEXT_KIND = 9;  // Solve during it: the next one

// Caps of the limit fields.
inline constexpr int NAV_MAX_MS = 60000;
inline constexpr int NAV_MAX_LENGTH = 200;
inline constexpr uint32_t NAV_MAX_PERMS = 99999;
// The stored selector that selects no candidate.
inline constexpr int NAV_NO_CANDIDATE = 999;

// A number a field stores, and whether the field is rewritten with it.
struct NavStore {
  int value;
  bool rewrite;
};

// The time fields (2014, 2017): the low 16 bits of the number; above 60000,
// 60000 and a rewrite.
NavStore nav_time_limit(int typed);
// The length fields (2015, 2018): the low 16 bits; above 200 (unsigned),
// 200 and a rewrite.
NavStore nav_length_limit(int typed);
// The permutation fields (2016, 2019): the number as unsigned; above 99999,
// 99999 and a rewrite. value holds the unsigned bits.
NavStore nav_perm_limit(int typed);
// The candidate selectors (2020, 2021), from the number typed taken as a
// signed 16-bit value: above 999, 999 and a rewrite; a three-digit value with
// the digits row, column, digit 1-9 gives its candidate index; 1-9 gives -v
// (every candidate of that digit); anything else (a 0 digit, 10-110, 0 and
// below) 999, which selects nothing, without a rewrite, so that the user can
// go on typing a sign or clear the field.
NavStore nav_candidate_selector(int typed);
// A stored selector as the field shows it: v >= 0 as row, column and digit
// counted from 1; a negative v as -v.
int nav_selector_shown(int stored);

// The 21 boxes of g_trace_flags (bits 0-20; bit 12, "Use Marks", is never
// set from them) and the three radio buttons (bits 28-30).
inline constexpr int NAV_FLAG_BOXES = 21;
inline constexpr int NAV_MARKS_SLOT = 12;
inline constexpr int NAV_FLAG_RADIOS = 3;
inline constexpr int NAV_FIRST_RADIO_BIT = 28;
// The flags rebuilt from zero: box i (i != 12) sets bit i, radio k bit 28 + k.
int32_t nav_flags_from_controls(const bool boxes[NAV_FLAG_BOXES], const bool radios[NAV_FLAG_RADIOS]);

// The settings the navigator shows, copied where the engine may not change
// them meanwhile (on the engine's thread, or with the engine parked).
struct NavSettings {
  int32_t flags;
  uint8_t option;
  uint8_t tie_mode;
  uint8_t seed_mode;
  TraceLimits limits;
};
NavSettings nav_settings_now();

// The name of a set ("N11") into the caller's buffer, "***" for no set.
std::string nav_set_name(int set);
