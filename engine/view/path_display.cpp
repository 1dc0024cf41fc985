/*
 * Produces what the user reads about the current path: the counter panel, the status texts, the
 * legend and the evaluated logic on the board. show_path is the centre: it decides whether the
 * path has to be evaluated again, turns the marks, the work sets or a cover group into set lists,
 * runs eval_path on them, and then names and draws the result. The panel and status functions put
 * text in fixed slots, and the panel functions and show_path raise bits in g_panel_dirty for what
 * has changed. The shown layout in g_panel_layout picks both the labels and the values, so it has
 * to be set before the values are filled. The counts and the shown group must be current before
 * set_panel_values runs, which is why show_path calls it after the evaluation.
 */
#include "engine/view/path_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/gui_api.h"
#include "engine/logic/classifier.h"
#include "engine/logic/maker.h"
#include "engine/logic/step_history.h"
#include "engine/model/aur_sets.h"
#include "engine/model/cans.h"
#include "engine/model/cover_groups.h"
#include "engine/model/cover_logic.h"
#include "engine/model/defs.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/logic_tools.h"
#include "engine/model/notation.h"
#include "engine/model/path_logic.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/results.h"
#include "engine/model/undo.h"
#include "engine/view/board.h"
#include "engine/model/chain_recorder.h"
#include "engine/view/cube_render.h"
#include "engine/view/diagram.h"
#include "engine/view/fonts.h"
#include "engine/view/mouse.h"
#include "engine/view/path_draw.h"
#include "engine/view/raster.h"
#include "engine/view/set_tracks.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"

char g_panel_labels[PANEL_SLOTS][PANEL_TEXT_SIZE];
char g_panel_values[PANEL_SLOTS][PANEL_TEXT_SIZE];
// No layout yet. It differs from each valid number, so the first set_panel_labels call with a
// valid layout does its work; until then set_panel_values fills the logic view's values.
int g_panel_layout = -1;
// The solver window's state at the last follow_solver_window call, kept so that closing it is
// noticed once.
int g_solver_seen_open = 0;
char g_status_texts[STATUS_TEXT_COUNT][STATUS_TEXT_SIZE];
// Indexed by the filter mode; modes 0 to 3 have their own names, and the last entry serves each
// higher mode.
const char* const g_filter_names[5] = {"Cell", "Hatch", "Hide", "Truth", "None"};
const char* const g_legend_headers[2][2] = {{"Truths", "Links"}, {"Base Sets", "Cover Sets"}};

int g_search_count = 0;
int g_duplicate_count = 0;
int g_reject_count = 0;
int g_subpath_count = 0;

// The same value path_centroid stores when fewer than two box-digit sets are found.
float g_plane_mean = 9.9f;
// The cover group of the last evaluation. show_path evaluates again when g_cover_group no longer
// equals it.
int g_evaluated_group = -1;
int g_perm_shown = 0;

namespace {
const EngineState kState{g_duplicate_count, g_evaluated_group, g_panel_labels, g_panel_layout,
                          g_panel_values, g_perm_shown, g_plane_mean, g_reject_count,
                          g_search_count, g_solver_seen_open, g_status_texts, g_subpath_count};
}  // namespace

namespace {

// Path flag bits read or changed here besides the PF_* names.
constexpr uint32_t PF_REEVALUATE = 0x1000;
constexpr uint32_t PF_NO_LINKING_DISPLAY = 0x20000;
// A stored ordered path that has not been evaluated yet.
constexpr uint32_t FIRST_EVAL_MASK = PF_EVALUATED | PF_KIND_EXTRA | PF_ORDERED | PF_MARKED_ONLY;
// Under the mask, both the extra kind and the order must be set while PF_EVALUATED and
// PF_MARKED_ONLY are clear; a path that has been evaluated once no longer matches.
constexpr uint32_t FIRST_EVAL_VALUE = PF_KIND_EXTRA | PF_ORDERED;
// eval_path's answer when the logic was not evaluated.
constexpr int EVAL_NOT_DONE = -9;


constexpr int CLASS_LINE_INK = 0x707050;
constexpr int LEGEND_INK = 0x000003;
constexpr int LEGEND_HEADER_INK = 0x707073;
constexpr int LEGEND_GLYPH = 56;
constexpr int LEGEND_ROW = 16;

// Text too long for a slot is cut and still terminated. The index is not checked, so callers must
// keep it below PANEL_SLOTS.
void set_slot(char (*slots)[PANEL_TEXT_SIZE], int i, const char* text) {
  std::snprintf(slots[i], PANEL_TEXT_SIZE, "%s", text);
}
void set_number(char (*slots)[PANEL_TEXT_SIZE], int i, int value) {
  std::snprintf(slots[i], PANEL_TEXT_SIZE, "%d", value);
}

const char* filter_name() {
  const int mode = g_filter_digits & FILTER_MODE_MASK;
  return g_filter_names[mode > 3 ? 4 : mode];
}

// The order of the tests matters when several mode bits are set: truths win over candidates, and
// candidates over cover groups. MODE_AUTO shows only together with MODE_TRUTHS.
const char* edit_mode_text() {
  const uint32_t mode = g_logic_mode;
  if (mode & MODE_TRUTHS) return (mode & MODE_AUTO) ? "Auto" : "Truths";
  if (mode & MODE_CANDIDATES) return "Cand.";
  if (mode & MODE_COVER_GROUPS) return "Cover";
  return "--";
}

// Tests the array size as well as the count, so a path that passes can index g_paths even if
// g_path_count is larger than PATH_SLOTS.
bool path_valid(int path) { return g_path_count > 0 && path >= 0 && path < g_path_count && path < PATH_SLOTS; }

}  // namespace

// ---- Counters ----------------------------------------------------------------------

void set_panel_labels(int layout) {
  // Asking for the layout already shown does nothing at all: the values are not refreshed and the
  // GUI is not called.
  if (layout == g_panel_layout) return;
  static const char* const LABELS[3][PANEL_SLOTS] = {
      {"Filter Mode", "Editing Mode", "Solutions", "Assigned", "Candidates", "Eliminations", "Assignments",
       "AURs found", "Cover Group", "Virtual Cand.", ""},
      {"Filter Mode", "Editing Mode", "Searchs", "Duplicate", "Reject", "Subpaths", "Paths", "Eliminations",
       "Assignments", "Candidates", ""},
      {"Filter Mode", "Editing Mode", "Loops", "Grid no.", "Candidates", "Assigned", "Difficulty", "", "", "", ""},
  };
  if (layout < 0 || layout > 2) return;
  // Must be set before set_panel_values below, which reads it to choose the counters.
  g_panel_layout = layout;
  for (int i = 0; i < PANEL_SLOTS; i++) set_slot(g_panel_labels, i, LABELS[layout][i]);
  // The values change with the labels: the GUI never shows one layout's
  // values under another's labels.
  set_panel_values();
  // set_panel_values has already raised PANEL_VALUES, so both dirty bits stand by the time the GUI
  // is called.
  g_panel_dirty |= PANEL_LABELS;
  gui_callback(CB_COUNTERS_CHANGED, PANEL_LABELS | PANEL_VALUES);
}

// Fills the slots in the order of the labels in set_panel_labels, with next as the running slot. A
// counter added or moved here needs the same change in that table, or values appear under the
// wrong label.
void set_panel_values() {
  // The layout whose labels are shown; the logic view's before any are.
  const int layout = g_panel_layout;
  char(*v)[PANEL_TEXT_SIZE] = g_panel_values;
  set_slot(v, 0, filter_name());
  // Slots 0 and 1 hold the filter and editing modes in each layout; the counters start at slot 2.
  int next = 2;
  if (layout == PANEL_LAYOUT_SEARCH) {
    set_slot(v, 1, "--");
    // Eight counters for slots 2 to 9, in the order from "Searchs" to "Candidates" in the label
    // table.
    const int values[] = {g_search_count, g_duplicate_count, g_reject_count, g_subpath_count,
                          g_path_count,   g_elim_count,      g_assign_count, g_inode};
    for (int value : values) set_number(v, next++, value);
  } else if (layout == PANEL_LAYOUT_MAKER) {
    set_slot(v, 1, "--");
    for (int value : {g_maker_rounds, g_maker_kept, g_maker_open, g_nasa}) set_number(v, next++, value);
    std::snprintf(v[next++], PANEL_TEXT_SIZE, "%4.2f", g_maker_best);
  } else {
    set_slot(v, 1, edit_mode_text());
    for (int value : {static_cast<int>(g_solution_count), g_placed_count, g_inode, g_elim_count, g_assign_count})
      set_number(v, next++, value);
    // Unique rectangles.
    if (g_aur_count == 0) {
      set_slot(v, next++, "--");
    } else {
      // The low byte is the kind of pattern and bit 0x100 a separate mark, handled after the
      // switch.
      switch (g_aur_kind & 0xff) {
        case 1: std::snprintf(v[next++], PANEL_TEXT_SIZE, "%d URs", g_aur_count); break;
        case 2: set_slot(v, next++, "MUG"); break;
        case 3: set_slot(v, next++, "pMUG"); break;
        case 4: set_slot(v, next++, "BUG-Lt"); break;
        case 5: set_slot(v, next++, "BUG"); break;
        default: break;  // no text: the next two move up a slot
      }
      // next has already moved past the kind's text, so the mark is appended to the slot before
      // it: kind 0x102 reads "MUG-0".
      if (g_aur_kind & 0x100) {
        char* slot = v[next - 1];
        const size_t len = std::strlen(slot);
        std::snprintf(slot + len, PANEL_TEXT_SIZE - len, "-0");
      }
    }
    // Cover group.
    const uint32_t mode = g_logic_mode;
    const int groups = g_cover_group_count;
    if (!(mode & MODE_COVER_GROUPS)) {
      set_slot(v, next++, "--");
    } else if (groups == 0) {
      set_slot(v, next++, "None");
    } else {
      const int cur = g_cur_path;
      // shown_group is the group show_path last evaluated for this path. It counts from 0, and a
      // value equal to the number of groups means all of them: with 3 groups, 0 reads "1/3" and 3
      // reads "All".
      const int group = cur >= 0 && cur < PATH_SLOTS ? g_paths[cur].shown_group : 0;
      if (group == groups)
        set_slot(v, next++, "All");
      else
        std::snprintf(v[next++], PANEL_TEXT_SIZE, "%d/%d", group + 1, groups);
    }
    set_number(v, next++, g_vset_min_true);
  }
  // Empties what a longer layout left behind. The maker layout fills slots 0 to 6, so clearing
  // starts at 7.
  for (int i = next; i < PANEL_SLOTS; i++) v[i][0] = 0;
  g_panel_dirty |= PANEL_VALUES;
}

// Acts on the change from open to closed, not on the closed state, so the search counters stay up
// if they are chosen while the window is closed. The maker layout is left alone when the window
// closes.
void follow_solver_window() {
  const int open = g_solver_window_open != 0;
  if (g_solver_seen_open && !open && g_panel_layout == PANEL_LAYOUT_SEARCH) set_panel_labels(PANEL_LAYOUT_LOGIC);
  g_solver_seen_open = open;
}

// ---- Status texts ---------------------------------------------------------------------

void clear_status_texts() {
  for (auto& text : g_status_texts) text[0] = 0;
  std::snprintf(g_status_texts[0], STATUS_TEXT_SIZE, "No paths");
}

void paths_count_text() {
  const bool compact = (g_defs.settings & PREF_COMPACT) != 0;
  std::snprintf(g_status_texts[0], STATUS_TEXT_SIZE, compact ? "%d" : "Paths %d", g_path_count);
}

// Slot 0 gets the path's number, slot 1 its rank and permutations, slot 2 its truths and links. It
// also draws the class name under the board, so it belongs in a drawing pass and not just in a
// text update.
void path_status_text(int path, const int16_t* links, int n) {
  if (path < 0 || path >= PATH_SLOTS) return;
  const LogicPath& p = g_paths[path];
  const bool compact = (g_defs.settings & PREF_COMPACT) != 0;
  std::snprintf(g_status_texts[0], STATUS_TEXT_SIZE, compact ? "%d/%d" : "Path %d/%d", path + 1, g_path_count);

  // Rank and permutations.
  char rank[16];
  const bool known = (p.flags & PF_RANKED) && p.rank != -1;
  std::snprintf(rank, sizeof rank, "rank %c%s", known ? static_cast<char>('0' + p.rank) : '?',
                (p.flags & PF_ILLEGAL) ? "!" : "");
  // Counts of a million or more are shown in whole thousands, rounded down: 1234567 becomes
  // "1234K", while 999999 is still written in full.
  int perms = p.perm_count;
  char suffix = ' ';
  if (perms > 999999) {
    perms /= 1000;
    suffix = 'K';
  }
  std::snprintf(g_status_texts[1], STATUS_TEXT_SIZE, "%s p%d/%d%c", rank, g_perm_shown + 1, perms, suffix);

  // Truths.
  char text[2 * FSL_MAX_TEXT];
  int len;
  if (p.base_count <= 0) {
    len = std::snprintf(text, sizeof text, "T0 = ");
  } else if (p.flags & PF_ORDERED) {
    // An ordered path lists its sets in chain order, joined by '-'; other paths go through
    // format_set_list. The clamp bounds the reads from p.ordered.
    const int count = std::clamp<int>(p.ordered_count, 0, 80);
    len = std::snprintf(text, sizeof text, "T%d = ", count);
    for (int i = 0; i < count && len < STATUS_TRUTHS_MAX; i++)
      len += std::snprintf(text + len, sizeof text - len, "%s%c", set_name_dig(static_cast<uint32_t>(p.ordered[i])),
                           i + 1 < count ? '-' : ' ');
  } else {
    const int count = std::clamp<int>(p.base_count, 0, MAX_LIST_SETS);
    len = std::snprintf(text, sizeof text, "T%d = ", count);
    char list[FSL_MAX_TEXT];
    format_set_list(path_base_list(path), count, list, 0, 0);
    len += std::snprintf(text + len, sizeof text - len, "%s", list);
  }
  // Caps the truths so that the links still get a share of the slot. snprintf returns the length
  // it wanted to write, not what fitted, so len has to be brought down before it is used as an
  // index.
  len = std::min(len, STATUS_TRUTHS_MAX);
  text[len] = 0;

  // The class-name line under the board.
  if (!(g_chain_mode == 1 && g_chain_text[0] != 0))
    draw_text(g_path_text_x, g_path_text_y, g_batch_mode != 0 ? "Running..." : g_class_name, CLASS_LINE_INK,
              NO_PAPER, 2);

  // Links.
  len += std::snprintf(text + len, sizeof text - len, "  L%d = ", n);
  // Without links the text ends after the count, as in "L0 = ".
  if (n > 0 && links != nullptr) {
    char list[FSL_MAX_TEXT];
    format_set_list(links, std::min(n, NSETS), list, FSL_LINKS, 0);
    std::snprintf(text + len, sizeof text - len, "%s", list);
  }
  // The whole text is cut to fit its slot.
  const size_t keep = std::min(std::strlen(text), static_cast<size_t>(STATUS_TEXT_SIZE - 1));
  std::memcpy(g_status_texts[2], text, keep);
  g_status_texts[2][keep] = 0;
}

// Averages, over the truths and links numbered 243 and up, the remainder by 9 of the first open
// candidate visited in each set. First candidates 20 and 31 give 2 and 4, so the mean is 3 and
// 3.001 is stored. Sets with no open candidate do not count, and null links are skipped.
void path_centroid(int path, int count, const int16_t* links, int n) {
  float sum = 0.0f;
  int found = 0;
  auto take = [&](int set) {
    if (set <= 242 || set >= NSETS) return;
    int first = -1;
    for_each_open_cand(set, [&](int cand) {
      if (first < 0) first = cand;
    });
    if (first < 0) return;
    sum += static_cast<float>(first % 9);
    found++;
  };
  if (path >= 0 && path < PATH_SLOTS) {
    const int16_t* bases = path_base_list(path);
    for (int i = 0; i < std::clamp(count, 0, MAX_LIST_SETS); i++) take(bases[i]);
  }
  // The low nine bits are the set number; a link entry can carry flags above them, which would
  // otherwise fail the range test in take.
  if (links != nullptr)
    for (int i = 0; i < std::clamp(n, 0, NSETS); i++) take(links[i] & 0x1ff);
  // With no box-digit set at all the bars behave as with one.
  g_plane_mean = found <= 1 ? 9.9f : sum / static_cast<float>(found) + 0.001f;
}

// ---- The path -------------------------------------------------------------------------

void show_path(int path, int mode) {
  // 1. The marks of the last frame.
  clear_cell_drawn();
  clear_set_drawn_2d();
  clear_cand_colours();

  // 2. Nothing to show without a path.
  if (!path_valid(path)) return;
  LogicPath& p = g_paths[path];
  g_cur_path_mask = p.mask;
  // Redraws the path as it stands: no evaluation, no new tracks, and the stop and evaluating flags
  // stay untouched.
  if (mode & 2) {
    draw_path(path, 1);
    return;
  }

  // 3. A path shown anew sheds the sets that take no part.
  const uint32_t edit = g_logic_mode & MODE_EDIT_MASK;
  const bool editing = (edit & (MODE_TRUTHS | MODE_CANDIDATES)) != 0;
  // The test must come before the drawing at the end, and the evaluate test below relies on the
  // same comparison. While truths or candidates are edited, the cover groups of the path shown
  // before are dropped too.
  if (path != g_last_drawn_path) {
    clean_path_busets(path);
    if (editing) g_cover_group_count = 0;
  }

  // 4. Whether to evaluate, and whether to show the linking.
  const bool solver_open = g_solver_window_open != 0;
  // An earlier evaluation is reused only if the path carries PF_EVALUATED, was the last one drawn
  // and was evaluated with the cover group now chosen. The two tests below can still force a new
  // one.
  bool evaluate = !((p.flags & PF_EVALUATED) && path == g_last_drawn_path && g_evaluated_group == g_cover_group);
  bool relink = false;
  if (p.flags & PF_REEVALUATE) evaluate = relink = true;
  if (solver_open && (p.flags & FIRST_EVAL_MASK) == FIRST_EVAL_VALUE) evaluate = relink = true;
  const bool linking = relink && !(p.flags & PF_NO_LINKING_DISPLAY);
  // Has to come before mode_now is read, so that a pending step selection is evaluated in the mode
  // this call leaves behind.
  if (solver_open && g_step_selection_pending && (g_logic_mode & MODE_CANDIDATES))
    edit_mode_truths();

  // 5. The evaluation.
  bool step_saved = false;
  if (evaluate) {
    // Marked before g_stop falls and cleared after it rises again; the fall
    // is a release, so that the GUI's park, which reads g_stop with acquire,
    // sees the mark with this frame's g_stop 0.
    g_frame_evaluating = 1;
    g_stop.store(0, std::memory_order_release);
    // Reset only when evaluating: a frame that just redraws keeps the counts of the last
    // evaluation for the panel.
    g_assign_count = 0;
    g_elim_count = 0;
    g_evaluated_group = g_cover_group;
    // Read afresh, not taken from edit above, since edit_mode_truths may have changed the mode in
    // between.
    const uint32_t mode_now = g_logic_mode;
    if (g_stored_logic_kind != 0) {
      // A load that took only the logic of a record.
      recompute_path(path, g_stored_logic_kind == 1 ? (RECOMPUTE_RESPLIT | RECOMPUTE_DROP_LINKS) : 0, 0);
      // Used up by this one evaluation; later frames go by the editing mode again.
      g_stored_logic_kind = 0;
    } else if (mode_now & MODE_CANDIDATES) {
      marks_to_grid(path);
      // A chain stays as it stands until one of its candidates is marked or
      // unmarked: its candidates split into sets are other logic (a long
      // chain's too large to evaluate), and its links and target would go.
      // Once they are, the logic is no longer the chain, nor its order.
      if ((p.flags & PF_ORDERED) && mask_is_bases(path)) {
        make_path_lists(path, 0);
        sets_to_lists(path, SF_SELECTED_LINK);
      } else {
        p.flags &= ~PF_ORDERED;
        split_path_sets(path);
      }
    } else if ((mode_now & MODE_TRUTHS) && (linking || (mode_now & MODE_AUTO))) {
      make_path_lists(path, 1);
      // The step is shown for the span of path_logic only; the call with -1 ends it, so the two
      // calls must stay paired around it.
      if (linking) show_linking_step(g_step_shown);
      path_logic(path, 1);
      if (linking) {
        show_linking_step(-1);
        // Without this the flag would force a new evaluation in each following frame.
        p.flags &= ~PF_REEVALUATE;
        if (solver_open && g_cur_path == 0) {
          save_step(0);
          // The step's text needs the class name, which is not known before classify_logic, so it
          // is written further down if the step was saved here.
          step_saved = true;
        }
      }
    } else if (g_cover_group_count != 0) {
      mark_cover_group(g_cover_group);
    } else {
      make_path_lists(path, 1);
    }

    const int r = eval_path(path, 1);
    // When the evaluation fails or is not done, the path keeps its earlier name, diagram, weight
    // and shown group.
    if (r != PATH_FAILED && r != EVAL_NOT_DONE) {
      classify_logic(path, 99, CLASSIFY_DISPLAY);
      std::snprintf(g_path_names[path], sizeof g_path_names[path], "%.99s", g_class_name);
      build_diagram(path);
      path_weight(path);
      if (solver_open) {
        // The text goes to the step only if the evaluated logic still matches it; the step index
        // is clamped so that an unset g_step_shown cannot reach outside the array.
        if (step_saved && same_as_step_logic(1)) {
          StepStatus& step = g_step_statuses[std::clamp(g_step_shown, 0, MAX_STEPS - 1)];
          std::snprintf(step.result_text, sizeof step.result_text, "%s[%d] %s. ", method_name(), p.base_count,
                        g_class_name);
        }
        solver_report(2, 0);
      }
      // Must be stored before set_panel_values below, which builds the "1/3" text from it.
      p.shown_group = static_cast<int16_t>(g_cover_group);
      // The evaluation can change the number of truths. The stored order then no longer covers
      // them, and path_status_text would list the wrong sets, so the path stops counting as
      // ordered.
      if ((p.flags & PF_ORDERED) && p.base_count != p.ordered_count) p.flags &= ~PF_ORDERED;
      // A freshly loaded puzzle shows its stored diagram's order.
      if (g_just_loaded) retrieve_diagram();
    }
    // In the editing modes the work sets are brought in line with the lists just evaluated, so
    // that the next edit starts from what is shown.
    if (g_logic_mode & (MODE_TRUTHS | MODE_CANDIDATES)) work_sets_from_lists(path);
    g_panel_dirty |= PANEL_STATUS;
    set_panel_values();
    sync_menus(1);
  }

  // 6. Drawing.
  clear_track_grid();
  g_step_selection_pending = 0;
  draw_path_tracks(path);
  check_tracks(path);
  draw_path(g_cur_path, (g_draw_style & STYLE_HIDE_LOGIC) ? 0 : 1);
  // Cleared after the evaluation has had its chance to call retrieve_diagram, so the stored order
  // is fetched for the first frame only.
  g_just_loaded = 0;
  g_stop = 1;
  g_frame_evaluating.store(0, std::memory_order_release);
}

// ---- Legend ------------------------------------------------------------------------------

void draw_legend() {
  if (g_view3d) return;
  const unsigned settings = g_defs.settings;
  const int cell = g_cell_size;
  const bool filter = g_filter_drawn != 0;
  const bool has_paths = g_path_count > 0;
  // In filter mode the legend is drawn whatever the paths and settings. Otherwise it needs a path,
  // and with the compact setting also cells of at most 11 pixels.
  if (!filter && !(has_paths && (!(settings & PREF_COMPACT) || cell <= 11))) return;

  // Put back at the end of the function. A return added in between would leave the changed weight
  // to later drawing.
  const float saved_weight = g_blend_weight;
  g_blend_weight = 0.8f;
  const int x = g_legend_x;
  int y = g_legend_y + 22;
  const int label_dy = cell >= 14 ? 2 : 3;

  // The three helpers share y and move it down by what they drew, so the order of the calls is the
  // order on screen and an omitted entry leaves no gap.
  auto entry = [&](const char* label, int colour, bool framed) {
    const int ink = cand_glyph_ink(colour);
    if (framed)
      glyph_in_frame(LEGEND_GLYPH, x, y, ink, colour, 0, 2);
    else if (cell <= 12)
      glyph_on_round_box(LEGEND_GLYPH, x, y, ink, colour, 0, 2);
    else
      glyph_on_bevel_box(LEGEND_GLYPH, x, y, ink, colour, 0, 2);
    draw_text(x + 15, y + label_dy, label, LEGEND_INK, NO_PAPER, 0);
    y += LEGEND_ROW;
  };
  auto header = [&](const char* text) {
    draw_text(x - 5, y + 7, text, LEGEND_HEADER_INK, NO_PAPER, 2);
    y += 22;
  };
  // A set sample: a short bar left of its label.
  auto sample = [&](const char* label, int colour, bool link) {
    // draw_bevel_box takes coordinates from the canvas centre with y upwards, while the legend
    // counts pixels down from the top; hence the subtraction here and the CANVAS_CX in the call.
    const int my = CANVAS_CY - (y + 8);
    draw_bevel_box(x + 4 - CANVAS_CX, my, 0, x + 34 - CANVAS_CX, my, 0, 2, colour,
                   link ? QUAD_BLEND | QUAD_EDGES : QUAD_EDGES | QUAD_EDGES_DARK);
    draw_text(x + 43, y + label_dy, label, LEGEND_INK, NO_PAPER, 0);
    y += LEGEND_ROW;
  };

  const int cur = g_cur_path;
  const LogicPath* p = path_valid(cur) ? &g_paths[cur] : nullptr;
  const uint32_t mode = g_logic_mode;
  const int style = g_draw_style;
  if (!filter) {
    if (p != nullptr && p->base_count > 0) {
      // The same orange or blue sample changes its meaning with the mode: colour 0x0381ff is a
      // linked candidate while candidates are edited, and a plain candidate otherwise.
      if (mode & MODE_CANDIDATES) {
        entry("Candidate", 0x666666, false);
        entry("Linked Can", 0x0381ff, false);
      } else {
        entry("Candidate", 0x0381ff, false);
      }
    }
    int results = 0;
    // Gathers the flags of all candidates, so an entry appears as soon as one candidate on the
    // board has that result.
    for (int c = 0; c < NCANDS; c++) results |= g_result_flags[c];
    if (results & RESULT_ELIM) entry("Eliminate", 0xff5703, false);
    if (results & RESULT_INNER_ELIM) entry("Cannibal", 0xff0303, false);
    if (results & RESULT_ASSIGN) entry("Assignment", 0x03d503, false);
    if (style & STYLE_ZONES) entry("Elim. Zone", 0xee9943, false);
    if (g_aur_count != 0 && (mode & MODE_APPLY_AURS)) entry("AUR Cand.", 0x575757, false);
    if (g_view_extra_bits & VIEW_EXTRA_PERMS) entry("True Cand.", 0x10dfdf03, false);
    if ((mode & MODE_SHOW_FINS) && p != nullptr && (p->class_flags & CLASS_HAS_FINS))
      entry("Fish Fin", 0x10c060f3, true);
    if (!(style & STYLE_HIDE_CANDS) && (g_vset_truths & 0xf) && g_vset_count != 0 && (mode & MODE_APPLY_VS))
      entry("Virt. SIS", zone_colour(g_vset_status), true);
  }

  // Truths of the current path by kind: row, column, box, cell.
  if (!filter && p != nullptr) {
    int kinds = 0;
    const int16_t* bases = path_base_list(cur);
    // Sets are numbered in blocks of 81: rows, columns, cells, boxes. Set 250 gives 250 / 81 = 3,
    // so bit 8, "Box"; bit 4 is the cells, although boxes are listed before them.
    for (int i = 0; i < std::clamp<int>(p->base_count, 0, MAX_LIST_SETS); i++)
      if (bases[i] >= 0 && bases[i] < NCSETS) kinds |= 1 << (bases[i] / 81);
    if (kinds) {
      header(g_legend_headers[0][0]);
      if (kinds & 1) sample("Row", 0xc04080, false);
      if (kinds & 2) sample("Col", 0x309060, false);
      if (kinds & 8) sample("Box", 0xaf8073, false);
      if (kinds & 4) sample("Cell", 0x4080c0, false);
    }
  }

  // Links drawn by kind; all of them in filter mode, which shows sets only.
  int kinds = filter ? 0xf : 0;
  for (int i = 0; i < g_view_set_count && !filter; i++)
    if (g_view_sets[i] >= 0 && g_view_sets[i] < NCSETS) kinds |= 1 << (g_view_sets[i] / 81);
  if (kinds) {
    header(filter ? g_legend_headers[0][0] : g_legend_headers[0][1]);
    // Rows and columns share one sample, so either bit is enough.
    if (kinds & 3) sample("R/C", 0x808080, true);
    if (kinds & 8) sample("Box", 0xc0907c, true);
    if (kinds & 4) sample("Cell", 0x808080, true);
  }
  g_blend_weight = saved_weight;
}

// The cells and the board go to canvas 1. Canvas 0 is selected again before the legend, so the
// legend is drawn there and callers continue on canvas 0.
void draw_board_canvas(int fill) {
  take_draw_style();
  select_canvas(1);
  if (fill) paint_cells(1);
  paint_board();
  select_canvas(0);
  if (g_defs.settings & PREF_LEGEND) draw_legend();
}

// ---- Reset ---------------------------------------------------------------------------------

void reset_view_state() {
  // Drops the undo ring, the step history and the game marks together, so that none of them refers
  // to a state the others have forgotten.
  reset_undo(1);
  restart_step_history();
  g_solution_list_step = -1;
  clear_game_marks();
  g_link_choice = 0;
  update_cursor(0);
}
