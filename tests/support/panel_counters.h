// The main panel's counters as the engine's variables give them: the three
// rows of labels the panel knows, and for each row the text every value slot
// must show, taken from the variable its label names. The engine tests and
// the GUI tests compare what is shown with these (read with the engine held).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/logic/maker.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/results.h"
#include "engine/view/path_display.h"

namespace counters {

enum : int { kNoLayout = -1, kLogic = 0, kSearch = 1, kMaker = 2 };

inline const std::vector<std::vector<std::string>>& label_rows() {
  static const std::vector<std::vector<std::string>> rows = {
      {"Filter Mode", "Editing Mode", "Solutions", "Assigned", "Candidates", "Eliminations", "Assignments",
       "AURs found", "Cover Group", "Virtual Cand.", ""},
      {"Filter Mode", "Editing Mode", "Searchs", "Duplicate", "Reject", "Subpaths", "Paths", "Eliminations",
       "Assignments", "Candidates", ""},
      {"Filter Mode", "Editing Mode", "Loops", "Grid no.", "Candidates", "Assigned", "Difficulty", "", "", "", ""},
  };
  return rows;
}

// The layout whose labels these are; kNoLayout for any other row.
inline int layout_of(const std::vector<std::string>& labels) {
  for (int k = 0; k < 3; k++)
    if (labels == label_rows()[k]) return k;
  return kNoLayout;
}

inline std::string number(int v) { return std::to_string(v); }

inline std::string filter_text() {
  static const char* const names[] = {"Cell", "Hatch", "Hide", "Truth", "None"};
  const int mode = g_filter_digits & FILTER_MODE_MASK;
  return names[mode > 3 ? 4 : mode];
}

inline std::string edit_text() {
  const uint32_t mode = g_logic_mode;
  if (mode & MODE_TRUTHS) return (mode & MODE_AUTO) ? "Auto" : "Truths";
  if (mode & MODE_CANDIDATES) return "Cand.";
  if (mode & MODE_COVER_GROUPS) return "Cover";
  return "--";
}

// The unique-rectangle text; "?" for a kind without one (the panel then
// moves the next texts up a slot, which these rows do not follow).
inline std::string aur_text() {
  if (g_aur_count == 0) return "--";
  static const char* const kinds[] = {"", "URs", "MUG", "pMUG", "BUG-Lt", "BUG"};
  const int kind = g_aur_kind & 0xff;
  if (kind < 1 || kind > 5) return "?";
  std::string t = kind == 1 ? number(g_aur_count) + " URs" : kinds[kind];
  if (g_aur_kind & 0x100) t += "-0";
  return t;
}

inline std::string cover_text() {
  if (!(g_logic_mode & MODE_COVER_GROUPS)) return "--";
  if (g_cover_group_count == 0) return "None";
  const int cur = g_cur_path;
  const int group = cur >= 0 && cur < PATH_SLOTS ? g_paths[cur].shown_group : 0;
  if (group == g_cover_group_count) return "All";
  return number(group + 1) + "/" + number(g_cover_group_count);
}

// The eleven values the labels of the layout stand for now.
inline std::vector<std::string> values_of(int layout) {
  switch (layout) {
    case kLogic:
      return {filter_text(),          edit_text(),           number(g_solution_count), number(g_placed_count),
              number(g_inode),        number(g_elim_count),  number(g_assign_count),   aur_text(),
              cover_text(),           number(g_vset_min_true), ""};
    case kSearch:
      return {filter_text(),          "--",                    number(g_search_count), number(g_duplicate_count),
              number(g_reject_count), number(g_subpath_count), number(g_path_count),   number(g_elim_count),
              number(g_assign_count), number(g_inode),         ""};
    case kMaker: {
      char best[40];
      std::snprintf(best, sizeof best, "%4.2f", g_maker_best);
      return {filter_text(), "--", number(g_maker_rounds), number(g_maker_kept), number(g_maker_open),
              number(g_nasa), best, "", "", "", ""};
    }
    default:
      return {};
  }
}

// Each "label = value" pair shown next to the pair the engine's variables
// give for that label; empty when every pair agrees, else the lines that
// differ (an unknown row of labels is one such line).
inline std::string disagreements(const std::vector<std::string>& labels, const std::vector<std::string>& values) {
  const int layout = layout_of(labels);
  if (layout == kNoLayout) {
    std::string row;
    for (const std::string& l : labels) row += "[" + l + "]";
    return "labels of no layout: " + row + "\n";
  }
  const std::vector<std::string> expected = values_of(layout);
  std::string out;
  for (size_t i = 0; i < expected.size(); i++) {
    const std::string shown = i < values.size() ? values[i] : "<missing>";
    if (shown != expected[i])
      out += "slot " + std::to_string(i) + " " + labels[i] + " = " + shown + ", the engine has " + expected[i] + "\n";
  }
  return out;
}

// The engine's own texts of the panel.
inline std::vector<std::string> engine_labels() { return {std::begin(g_panel_labels), std::end(g_panel_labels)}; }
inline std::vector<std::string> engine_values() { return {std::begin(g_panel_values), std::end(g_panel_values)}; }

}  // namespace counters
