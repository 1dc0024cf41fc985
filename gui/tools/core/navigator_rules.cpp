/*
 * Converts between what the navigator's controls show and what the engine's trace settings store.
 */
#include "gui/tools/core/navigator_rules.h"

#include "engine/model/notation.h"

NavStore nav_time_limit(int typed) {
  if (typed > NAV_MAX_MS) return {NAV_MAX_MS, true};
  return {typed & 0xffff, false};
}

NavStore nav_length_limit(int typed) {
  const int low = typed & 0xffff;
  if (low > NAV_MAX_LENGTH) return {NAV_MAX_LENGTH, true};
  return {low, false};
}

NavStore nav_perm_limit(int typed) {
  // A negative number becomes a huge unsigned one and is therefore capped as well.
  const uint32_t u = static_cast<uint32_t>(typed);
  if (u > NAV_MAX_PERMS) return {static_cast<int>(NAV_MAX_PERMS), true};
  return {typed, false};
}

NavStore nav_candidate_selector(int typed) {
  // The number wraps to 16 bits before the tests: 65535 becomes -1 and selects nothing.
  const int v = static_cast<int16_t>(static_cast<uint16_t>(typed & 0xffff));
  if (v > 999) return {NAV_NO_CANDIDATE, true};
  if (v >= 111) {
    const int r = v / 100, c = (v / 10) % 10, d = v % 10;
    if (r == 0 || c == 0 || d == 0) return {NAV_NO_CANDIDATE, false};
    // 345 gives 81 * 2 + 9 * 3 + 4 = 193. A typed 999 gives 728, so it cannot be confused with
    // NAV_NO_CANDIDATE.
    return {81 * (r - 1) + 9 * (c - 1) + (d - 1), false};
  }
  if (v >= 1 && v <= 9) return {-v, false};
  return {NAV_NO_CANDIDATE, false};
}

int nav_selector_shown(int v) {
  if (v < 0) return -v;
  // Undoes the index: 193 gives row 3, column 4, digit 5, shown as 345.
  return 100 * (v / 81 + 1) + 10 * ((v / 9) % 9 + 1) + v % 9 + 1;
}

int32_t nav_flags_from_controls(const bool boxes[NAV_FLAG_BOXES], const bool radios[NAV_FLAG_RADIOS]) {
  uint32_t flags = 0;
  for (int i = 0; i < NAV_FLAG_BOXES; i++)
    if (i != NAV_MARKS_SLOT && boxes[i]) flags |= 1u << i;
  for (int k = 0; k < NAV_FLAG_RADIOS; k++)
    if (radios[k]) flags |= 1u << (NAV_FIRST_RADIO_BIT + k);
  return static_cast<int32_t>(flags);
}

NavSettings nav_settings_now() {
  return {g_trace_flags, g_trace_option, g_trace_tie_mode, g_trace_seed_mode, g_trace_limits};
}

std::string nav_set_name(int set) {
  // Room for three characters and the NUL.
  char buf[4];
  set_name_into(static_cast<uint32_t>(set), buf);
  return buf;
}
