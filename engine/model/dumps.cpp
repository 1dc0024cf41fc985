/*
 * Writes bitsets over can numbers as lines of text, for debugging. The two larger dumps pick the
 * sets, masks and labels and pass each one to dump_bits, which builds the line and gives it to
 * write_dumpfile. They share g_dump_filter: dump_path_sets replaces it in mode 1, and it stays in
 * force for later lines written with mode bit 1 clear.
 */
#include "engine/model/dumps.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/notation.h"
#include "engine/model/paths.h"
#include "engine/model/perms.h"

CanSet g_dump_filter;

namespace {
const EngineState kState{g_dump_filter};

constexpr int RING_LINES_MAX = 1000;

CanSet all_cans() {
  CanSet s;
  for (uint32_t& w : s.w) w = ~0u;
  return s;
}
}  // namespace

void dump_bits(const char* label, const CanSet& bits, const CanSet& mask, int first, int end, const char* suffix,
               char fill, int mode) {
  std::string chars;
  // The width counts from first even when first is negative: first -2 with g_inode 5 reaches no
  // further than can 2.
  const int last = std::min({end, MAX_CANS, first + std::max(g_inode, 0)});
  for (int i = std::max(first, 0); i < last; i++) {
    // A filtered can adds no character, so the line closes up, whereas a can outside mask keeps
    // its column as fill. In digit mode cans 0, 8 and 9 show 1, 9 and 1.
    if (!(mode & 2) && !can_has(g_dump_filter, i)) continue;
    if (!can_has(mask, i))
      chars += fill;
    else if (can_has(bits, i))
      chars += (mode & 1) ? static_cast<char>('1' + i % 9) : '1';
    else
      chars += '0';
  }
  std::string line = std::string(label ? label : "") + " " + chars + " " + (suffix ? suffix : "") + "\n";
  write_dumpfile(line.c_str(), 0);
}

void dump_path_sets(int path, int mode, const CanSet& filter) {
  if (path < 0 || path >= g_path_count || path >= PATH_SLOTS) return;
  int bits_mode = 2;
  if (mode == 1) {
    g_dump_filter = filter;
    bits_mode = 1;
  }
  const CanSet every = all_cans();
  char label[24];
  const LogicPath& p = g_paths[path];
  const int16_t* links = path_link_list(path);
  for (int i = 0; i < p.link_count; i++) {
    // The masked value can reach 511, so it is checked against NSETS before it indexes g_set_cans.
    const int s = links[i] & 0x1ff;
    std::snprintf(label, sizeof label, " %s ", link_name(static_cast<uint32_t>(s)));
    if (s < NSETS) dump_bits(label, g_set_cans[s], every, 0, g_inode, "", '.', bits_mode);
  }
  const int16_t* bases = path_base_list(path);
  for (int i = 0; i < p.base_count; i++) {
    const int s = bases[i];
    std::snprintf(label, sizeof label, " %s ", set_name(static_cast<uint32_t>(s)));
    if (s >= 0 && s < NSETS) dump_bits(label, g_set_cans[s], every, 0, g_inode, "", '.', bits_mode);
  }
  int n = 0;
  for (int i = g_perm_level; i != g_perm_head && n < RING_LINES_MAX; i = perm_next(i), n++) {
    std::snprintf(label, sizeof label, " %3d ", n);
    dump_bits(label, g_perms[i], every, 0, g_inode, "", '.', bits_mode);
  }
}

void dump_set_masks(int set, const CanSet& m1, const CanSet& m2, const CanSet& m3, int mode) {
  if (set < 0 || set >= NSETS) return;
  char name[16];
  std::snprintf(name, sizeof name, "%-5s", set_name(static_cast<uint32_t>(set)));
  // One shared mask keeps the six lines the same length, so a column stands for the same can in
  // each.
  dump_bits("\n tM  ", m1, g_expanded_cans, 0, g_inode, "", '.', mode);
  dump_bits(" M2  ", m2, g_expanded_cans, 0, g_inode, "", '.', mode);
  dump_bits(name, g_set_cans[set], g_expanded_cans, 0, g_inode, "", '_', mode);
  dump_bits("mulm ", m3, g_expanded_cans, 0, g_inode, "", ' ', mode);
  dump_bits(" rM  ", g_int_elim_cans, g_expanded_cans, 0, g_inode, "", '.', mode);
  dump_bits("DDM  ", g_expanded_cans, g_expanded_cans, 0, g_inode, "", '=', mode);
}
