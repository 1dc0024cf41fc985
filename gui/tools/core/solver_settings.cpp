/*
 * Holds the fixed data of the step-solver window (texts, places, colours, number limits, menu
 * rows) and the arithmetic that turns control states into stored settings and back. A method
 * number from 0 to 3 ties it together: it picks the option texts, the upper limits of the number
 * fields and the slot of g_defs.method_options. On the way in, store_option_controls packs the
 * controls into g_defs and updates methodflag and g_solver_method_options; on the way out,
 * stored_method gives the method and controls_of_settings rebuilds the control states from the
 * record. Typed numbers go through parse_number, then store_number, which limits them by
 * methodflag before writing.
 */
#include "gui/tools/core/solver_settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "engine/gui_api.h"
#include "engine/model/defs.h"

// ---- Texts, places and colours --------------------------------------------------------------------------

const SolverLabel kScoreCaption{"Score:", {16, 7, 50, 13}, NO_COLOUR};
const SolverPlace kScoreBoxPlace{30, 24, 150, 13};
const char kScoreBoxHelp[] =
    "The puzzle solution score shows three values. 1) The total number of truths used, not including singles. "
    "2)The most truths for any one step. 3) An average of the 3 longest steps ";
const SolverLabel kFoundLabel{"Found:", {40, 46, 100, 13}, 0x606060};
const SolverLabel kTimeLabel{"Time:", {40, 61, 100, 13}, 0x606060};
const SolverPlace kAutoBoxPlace{26, 84, 0, 0};
const char kAutoBoxTip[] = "Use auto settings, required for the SOLVE button.";
const char kAutoBoxHelp[] =
    "Select between auto and manual modes. The manual mode allows a number of prameters to be set by the user "
    "such as maximum path length, type of truths used, etc.";
const SolverLabel kAutoLabel{"Auto", {46, 83, 30, 13}, 0xd00000};
const SolverLabel kModeLabel{"Mode", {71, 83, 35, 13}, NO_COLOUR};
const SolverLabel kLinkingLabel{"Linking Step --", {40, 100, 100, 13}, 0xe0e0e0};

// The row index is the method number, so the order must match kOptionTexts and
// g_defs.method_options. Moving a row would show one method's name over another method's options.
const SolverMethodRow kMethodRows[SOLVER_METHODS] = {
    {8, "T.E.Z. Native Solver", "Solve puzzle using TEZ native solver (uses all solvers)."},
    {26, "Solve with Nrczt Chains", "Solve puzzle using nrczt chains."},
    {44, "Single-Step Ribbons", "Solve puzzle using simple ribbons."},
    {62, "Permutation Strings", "Solve puzzle using the permutation solver."},
};

namespace {

// An explicit black, not NO_COLOUR: method 0 colours the labels of options 1 and 2 blue and red,
// and NO_COLOUR would leave those colours in place when another method's texts are set on the same
// labels.
constexpr int kBlack = 0x000000;

constexpr char kToughTip[] = "Use this for really tough puzzles SER > 9.";
constexpr char kGroupTip[] = "Allow grouped box/line links. (default off)";
constexpr char kGroupHelp[] =
    "Allow the use of box/line group links using multiple RLC and LLC candidates. (default off)";
constexpr char kComplexLinks[] = "Allow more complex connections. Slower but possibly more solutions.";
constexpr char kComplexSearch[] = "Allow a more complex search, allows more permuations to be used.";
constexpr char kInternalLooping[] = "Allow some internal looping. More solutions but slower.";
constexpr char kLinkWidth[] = "Select the number of candidates in connections.";
constexpr char kForwardWidth[] = "Select the number forward paths to search.";

// Stands for "no such option"; its null label is what a caller has to test. option_text returns it
// by reference, so it must live as long as the program.
const OptionText kNoText{nullptr, NO_COLOUR, nullptr, nullptr};

// Options 0, 1, 2, 4, 5 of each method.
const OptionText kOptionTexts[SOLVER_METHODS][5] = {
    {
        {"Tough Puzzles", NO_COLOUR, kToughTip, kToughTip},
        {"Find More Paths", 0x0000c0, "Search for more paths, up to 100, for each step.",
         "Search for more paths for each step (up to 100)."},
        {"Find Longer Paths", 0xc00000, "Search for longer paths even when a shorter path solves the grid.",
         "Find and use longer paths even when a shorter path solves the grid, if the longer paths with more "
         "eliminations or assignments."},
        kNoText,
        kNoText,
    },
    {
        {"Group Links", NO_COLOUR, kGroupTip, kGroupHelp},
        {"No Internal Loops", kBlack, "Don't allow LLC[n] to see RLC[n-j] where j > 1. (default off)",
         "Don't Allow internal loops that occur when an LR sees the last *and* earlier RR candidates."},
        {"No Overlap Truths", kBlack, "Don't allow any reuse of LLC or -t candidates (no overlap truths).",
         "Don't allow any reuse of LLC or -t candidates (no overlap truths."},
        kNoText,
        kNoText,
    },
    {
        {"Group Links", NO_COLOUR, kGroupTip, kGroupHelp},
        {"Internal Loops", kBlack, "Allow LLC[n] to see RLC[n-j] where j > 1. (default off)",
         "Allow internal loops that occur when an LR sees the last *and* earlier RR candidates."},
        {"Overlap Truths", kBlack, "Allow any reuse of LLC or -t candidates (no overlap truths).",
         "Allow any reuse of LLC or -t candidates (no overlap truths."},
        kNoText,
        kNoText,
    },
    {
        {"Complex Links", NO_COLOUR, kComplexLinks, kComplexLinks},
        {"Complex Search", kBlack, kComplexSearch, kComplexSearch},
        {"Allow Internal Loops", kBlack, kInternalLooping, kInternalLooping},
        {"Set Link Width", NO_COLOUR, kLinkWidth, kLinkWidth},
        {"Set Forward Width", NO_COLOUR, kForwardWidth, kForwardWidth},
    },
};

}  // namespace

// Option numbers skip 3, but each table row is packed into five entries, so options 4 and 5 are
// found one place lower. For example option_text(3, 4) gives kOptionTexts[3][3], "Set Link Width".
const OptionText& option_text(int method, int k) {
  if (method < 0 || method >= SOLVER_METHODS) return kNoText;
  switch (k) {
    case 0:
    case 1:
    case 2:
      return kOptionTexts[method][k];
    case 4:
    case 5:
      return kOptionTexts[method][k - 1];
    default:
      // Option 3 and numbers outside 0 to 5 end here, so no argument can index past the table.
      return kNoText;
  }
}

// The last three numbers of a row are the low limit, the upper limit for method 0 and the upper
// limit for the other methods. They also keep the values inside the record's types: 500 fits the
// int16_t permutation fields and 5 fits the int8_t width fields that store_number casts to. Check
// those casts before raising a limit.
const NumberField kNumberFields[NUMBER_FIELDS] = {
    {ID_FIELD_MIN_TRUTHS, 75, 106, "Require at least this many truths in logic paths.", 0, 23, 39},
    {ID_FIELD_MAX_TRUTHS, 115, 106, "Allow no more than this many truths in logic paths.", 0, 24, 40},
    {ID_FIELD_MIN_PERMS, 75, 128, "Adaptive mode, don't go below P min permutations.", 1, 50, 50},
    {ID_FIELD_MAX_PERMS, 115, 128, "Maximum number of allowed permutations.", 1, 500, 500},
    {ID_FIELD_LINK_WIDTH, 75, 150, "The number of new candidates at each step.", 1, 5, 5},
    {ID_FIELD_FORWARD_WIDTH, 115, 150, "Number of new candidates to search for next link.", 1, 5, 5},
};

// Null tells limit_number that the id has no limits. The result points into the constant table and
// must not be freed.
const NumberField* number_field(int id) {
  for (const NumberField& f : kNumberFields)
    if (f.id == id) return &f;
  return nullptr;
}

// The order is fixed by the header's index constants: 3 to 7 are the permutation and width labels,
// 9 to 12 the truth-type radios, 13 to 16 the truth-type check boxes and 17 to 24 the truth sizes.
// An entry added in the middle shifts all that follow, so MANUAL_LABELS and those constants must
// change with it.
const SolverLabel kManualLabels[MANUAL_LABELS] = {
    {"Allow", {40, 108, 40, 13}, NO_COLOUR},
    {" to ", {95, 108, 30, 13}, NO_COLOUR},
    {"Truths", {140, 108, 40, 13}, NO_COLOUR},
    {"Perms", {40, 130, 40, 13}, NO_COLOUR},
    {" to ", {95, 130, 30, 13}, NO_COLOUR},
    {" Maximum", {140, 130, 60, 13}, NO_COLOUR},
    {"Link", {40, 152, 40, 13}, NO_COLOUR},
    {"Forward", {140, 152, 60, 13}, NO_COLOUR},
    {"Report only Rank 0", {90, 182, 100, 13}, NO_COLOUR},
    {"All Truth Types", {230, 93, 100, 13}, NO_COLOUR},
    {"Single Digit", {230, 108, 100, 13}, NO_COLOUR},
    {"Cell Truths Only", {230, 123, 100, 13}, NO_COLOUR},
    {"Use Truth Types", {230, 138, 100, 13}, NO_COLOUR},
    {"Rows", {251, 153, 120, 13}, NO_COLOUR},
    {"Columns", {251, 168, 120, 13}, NO_COLOUR},
    {"Cells", {251, 183, 120, 13}, NO_COLOUR},
    {"Boxes", {251, 198, 120, 13}, NO_COLOUR},
    {"1 Cand. Truth", {380, 93, 120, 13}, NO_COLOUR},
    {"2 Cand. Truths", {380, 108, 120, 13}, NO_COLOUR},
    {"3 Cand. Truths", {380, 123, 120, 13}, NO_COLOUR},
    {"4 Cand. Truths", {380, 138, 120, 13}, NO_COLOUR},
    {"5 Cand. Truths", {380, 153, 120, 13}, NO_COLOUR},
    {"6 Cand. Truths", {380, 168, 120, 13}, NO_COLOUR},
    {"7 Cand. Truths", {380, 183, 120, 13}, NO_COLOUR},
    {"8 Cand. Truths", {380, 198, 120, 13}, NO_COLOUR},
};

const SolverPlace kRank0BoxPlace{70, 182, 0, 0};
const char kRank0Help[] =
    "Report only rank 0 type logic, such as standard fish, continous loops, naked hidden multiples, doubly "
    "linked ALS chains, and complex rank logic.";

// The index is the truth-type choice kept in the low four bits of solver_select; the last entry,
// 3, is TRUTH_TYPE_BY_BOXES.
const char* const kTruthTypeHelp[TRUTH_TYPES] = {
    "Allow any kind of truths in the logic paths.",
    "Find only single digit solutions.",
    "Allow only truths in cells. This will produce mostly ALS type solutions.",
    "Allow user to select truths by type.",
};

// Entry k describes truths with k + 1 candidates, the same step of one that truth_size_mask_of
// uses for its bits.
const char* const kTruthSizeHelp[TRUTH_SIZES] = {
    "This checkbox allows truths to have 1 candidate, required to manually find singles.",
    "This checkbox allows truths to have 2 candidates, includes bi-value and bi-local truths.",
    "This checkbox allows truths to have 3 candidates.",
    "This checkbox allows truths to have 4 candidates.",
    "This checkbox allows truths to have 5 candidates.",
    "This checkbox allows truths to have 6 candidates.",
    "This checkbox allows truths to have 7 candidates.",
    "This checkbox allows truths to have 8 candidates.",
};

const SolverButton kFindButton{
    "Find in Grid", {140, 225, 80, 20}, FIND_IDLE_BACKGROUND, "Find logic for the current grid.",
    "This button will find one or more solutions to the grid that is selected in the solution list window. "
    "Multiple solutions are put in the edit buffer and can be viewed using the Path Number buttons at the "
    "bottom of the window."};
const SolverButton kApplyButton{
    "Apply Path", {240, 225, 70, 20}, 0xdcdcc8, "Apply eliminations and assignments from the current logic path.",
    "This button applies eliminations and assignments from the current logic path to the grid, and moves to "
    "the next step. If there are multiple paths in the edit buffer, only the currently visible one is applied."};
const SolverButton kSolveButton{
    kSolvePuzzleText, {330, 225, 120, 20}, SOLVE_IDLE_BACKGROUND, "Solve the puzzle from the currently selected grid.",
    "This button will solve the puzzle from the currently selected step in the solution list window. This "
    "button is disabled in the manual mode."};
namespace {
constexpr char kPrintHelp[] = "Print this solution to the dump file <vdump.txt>";
}  // namespace
const SolverButton kPrintButton{"Print", {15, 480, 50, 20}, 0xb0b0b0, kPrintHelp, kPrintHelp};
const SolverButton kExitButton{"EXIT", {440, 480, 50, 20}, NO_COLOUR, nullptr, nullptr};
// This place and the y of 225 in the Find, Apply Path and Solve buttons are those of manual mode.
// They repeat the numbers in solver_layout's manual branch, so change both together.
const SolverPlace kSolutionListPlace{20, 255, 467, 215};

// Bitmaps by number: 8, 9 the left and right arrows, 16, 17 pressed; 65, 66
// the up and down arrows, 18, 19 pressed; 0 none.
const ArrowButton kArrowButtons[4] = {
    {ID_SOLVER_STEP_BACK, {140, 478, 24, 24}, 8, 16, 65, 18, 0, "Select the previous solution step in the list"},
    {ID_SOLVER_STEP_NEXT, {164, 478, 24, 24}, 9, 17, 66, 19, 0, "Select the next solution step in the list"},
    {ID_SOLVER_PATH_BACK, {320, 478, 24, 24}, 8, 16, 8, 16, 0, "Select the previous solution path for this grid"},
    {ID_SOLVER_PATH_NEXT, {344, 478, 24, 24}, 9, 17, 9, 17, 0, "Select the next solution path for this grid"},
};
const SolverLabel kStepCaption{"Solution Step", {75, 482, 90, 13}, NO_COLOUR};
const SolverLabel kStepCounter{"", {195, 482, 50, 13}, NO_COLOUR};
const SolverLabel kPathCaption{"Path Number", {255, 482, 90, 13}, NO_COLOUR};
const SolverLabel kPathCounter{"", {375, 482, 50, 13}, NO_COLOUR};

// The second separator is marked full_only like the item after it, so the two are left out
// together; otherwise the simple interface's menu would end in a bare separator line.
const SolverMenuRow kSettingsMenuRows[SETTINGS_MENU_ROWS] = {
    {ID_SHOW_NOTATION, SOLVER_ITEM_CHECK, "Show Logic Notation With Eliminations",
     "Show logic notation underneath the selected elimination in the solution window.", false},
    {ID_IGNORE_BOXLINE, SOLVER_ITEM_CHECK, "Ignore Identical Box/Line Constraints",
     "Skip Box constraints that are identical to row or column constraints.", false},
    {0, SOLVER_ITEM_SEPARATOR, nullptr, nullptr, false},
    {ID_NO_MULTI_ELIM, SOLVER_ITEM_CHECK, "Don't prefer multi-eliminations",
     "Don't chose multi-elimination paths over single elimination ones.", false},
    {0, SOLVER_ITEM_SEPARATOR, nullptr, nullptr, true},
    {ID_LOGIC_PREFERENCES, SOLVER_ITEM_NORMAL, "Logic Preferences (testing, no function)", "Edit Preferences.", true},
};

// Item 4600 + i sets bit i; bits 8-10 are the XY/XYZ-Wings, the Hybrid Wings
// and the Purple Cows, which the path weights read.
const SolverMenuRow kFavorMenuRows[FAVOR_MENU_ROWS] = {
    {4600, SOLVER_ITEM_CHECK, "ALS", "Favor logic with ALS.", false},
    {4601, SOLVER_ITEM_CHECK, "Fish", "Favor Fish type logic.", false},
    {4602, SOLVER_ITEM_CHECK, "Rank 0 Logic", "Favor all Rank 0 logic.", false},
    {0, SOLVER_ITEM_SEPARATOR, nullptr, nullptr, false},
    {4603, SOLVER_ITEM_CHECK, "W-Rings", nullptr, false},
    {4604, SOLVER_ITEM_CHECK, "M-Rings", nullptr, false},
    {0, SOLVER_ITEM_SEPARATOR, nullptr, nullptr, false},
    {4605, SOLVER_ITEM_CHECK, "W-Wings", nullptr, false},
    {4606, SOLVER_ITEM_CHECK, "M-Wings", nullptr, false},
    {4607, SOLVER_ITEM_CHECK, "S-Wings", nullptr, false},
    {4608, SOLVER_ITEM_CHECK, "XY/XYZ-Wings", nullptr, false},
    {4609, SOLVER_ITEM_CHECK, "Hybrid Wings", nullptr, false},
    {4610, SOLVER_ITEM_CHECK, "Purple Cows", nullptr, false},
    {0, SOLVER_ITEM_SEPARATOR, nullptr, nullptr, false},
    {ID_FAVOR_CLEAR, SOLVER_ITEM_NORMAL, "*Clear All", "Clear all Favor settings.", false},
};

// ---- Texts that follow the state ---------------------------------------------------------------------

std::string first_list_line(const char* class_name) {
  // A null class name is treated as an empty one, since building a std::string from null is
  // undefined.
  const char* name = class_name != nullptr ? class_name : "";
  char line[256];
  // rfind with position 0 can match only at the start, so this is a "begins with" test. An empty
  // or dashed name gets the "[--]" form without the action words; a name such as "ALS" gives "[
  // 0] 1. ALS  (Apply, All, Solve)" and a newline. snprintf cuts the line at 255 characters.
  if (name[0] == 0 || std::string(name).rfind("----", 0) == 0)
    std::snprintf(line, sizeof line, "[--] %d. %s\n", 1, name);
  else
    std::snprintf(line, sizeof line, "[%3d] %d. %s  (Apply, All, Solve)\n", 0, 1, name);
  return line;
}

// step counts from 0 and supplies the number, while step_shown is only a flag here: step 4 with
// any non-zero step_shown reads "Solve From step 5".
std::string report_solve_text(int step, int step_shown) {
  if (step_shown == 0) return kSolvePuzzleText;
  char text[64];
  std::snprintf(text, sizeof text, "Solve From step %d", step + 1);
  return text;
}

// Here step_shown is both the flag and the number: 0 gives the whole-puzzle text and 4 gives
// "Solve from step 5".
std::string idle_solve_text(int step_shown) {
  if (step_shown == 0) return kSolvePuzzleText;
  char text[64];
  std::snprintf(text, sizeof text, "Solve from step %d", step_shown + 1);
  return text;
}

// ---- Layout and enabling --------------------------------------------------------------------------------

SolverLayout solver_layout(int auto_mode) {
  SolverLayout l;
  // Only the value 1 selects the automatic layout; any other value gives the manual one. The list
  // starts 130 pixels higher and is 130 taller, so its bottom edge stays at 470 in both modes (125
  // + 345 and 255 + 215) and the row of controls below it need not move.
  if (auto_mode == 1) {
    l.list_y = 125;
    l.list_height = 345;
    l.buttons_y = 95;
  } else {
    l.list_y = 255;
    l.list_height = 215;
    l.buttons_y = 225;
  }
  // Derived from the buttons so that it moves with them: 107 in automatic mode, 237 in manual
  // mode.
  l.linking_y = l.buttons_y + 12;
  return l;
}

SolverEnabling solver_enabling(int interface_level, uint16_t solver_options, int method, uint16_t method_options,
                               bool auto_checked, bool use_truth_types) {
  // Interface level 0 is never manual, even with the Auto bit clear. For example, level 1 with
  // Auto clear, method 3 and method_options 0x40 enables the truth, permutation and link width
  // fields but neither the forward width field nor Solve.
  const bool manual = interface_level != 0 && !(solver_options & SOLVER_OPT_AUTO);
  SolverEnabling e;
  e.truth_fields = manual;
  e.perm_fields = manual && method == 3;
  // Both width fields build on perm_fields, because the same bits are ordinary option boxes 4 and
  // 5 in the word and mean a width only under method 3.
  e.link_width = e.perm_fields && (method_options & METHOD_OPT_LINK_WIDTH);
  e.forward_width = e.perm_fields && (method_options & METHOD_OPT_FORWARD_WIDTH);
  e.solve = !manual;
  // Uses the boxes as shown instead of the stored word, so it can differ from manual until the
  // controls have been stored.
  e.truth_checks = !auto_checked && use_truth_types;
  return e;
}

// ---- The settings -----------------------------------------------------------------------------------

int stored_method(uint16_t solver_select, int interface_level, int method_max) {
  // The simple interface ignores the stored method but leaves the select word as it is.
  if (interface_level == 0) return 0;
  const int method = (solver_select >> 4) & 0xf;
  // The inner clamp keeps the upper bound within 0 to 3, since std::clamp is undefined when the
  // upper bound is below the lower. A select word of 0x23 holds method 2; with method_max 1 the
  // result is 1, and with a negative method_max it is 0.
  return std::clamp(method, 0, std::clamp(method_max, 0, SOLVER_METHODS - 1));
}

// The bit number equals the candidate count, so bit 0 stays clear. Boxes for 2 and 3 candidates (k
// = 1 and 2) give 0x0c, and the box for 8 gives 0x100, which is why the mask needs more than 8
// bits.
uint16_t truth_size_mask_of(const bool boxes[TRUTH_SIZES]) {
  uint16_t mask = 0;
  for (int k = 0; k < TRUTH_SIZES; k++)
    if (boxes[k]) mask |= static_cast<uint16_t>(1u << (k + 1));
  return mask;
}

// Builds the word from zero, so bits that no control stands for come out clear.
// controls_of_settings is the reverse and must use the same bits.
uint16_t option_word_of(const SolverControls& c) {
  uint16_t word = 0;
  if (c.auto_box) word |= SOLVER_OPT_AUTO;
  if (c.rank0) word |= SOLVER_OPT_RANK0;
  // Index 3 must be skipped: option_box_bit(3) would be 0x20, the bit of the notation item. Boxes
  // 4 and 5 give 0x40 and 0x80, the two width options of method 3.
  for (int k : {0, 1, 2, 4, 5})
    if (c.option[k]) word |= option_box_bit(k);
  if (c.notation) word |= SOLVER_OPT_NOTATION;
  for (int t = 0; t < TRUTH_TYPES; t++)
    if (c.truth_checks[t]) word |= static_cast<uint16_t>(SOLVER_OPT_TRUTH_ROWS << t);
  return word;
}

// The order of steps matters, because the option boxes still belong to the method that was current
// before this call. Example: methodflag 0, method button 3, truth type 1. The box bits go to
// method_options[0], solver_select becomes 0x31, methodflag becomes 3, and g_solver_method_options
// is loaded from method_options[3].
void store_option_controls(const SolverControls& c, int interface_level, int method_max) {
  const uint16_t word = option_word_of(c);
  // Must be read before methodflag is overwritten below, or the old method's boxes would be saved
  // as the new method's options. The clamp keeps it a valid index.
  const int before = std::clamp(static_cast<int>(methodflag), 0, SOLVER_METHODS - 1);
  g_defs.solver_options = word;
  g_defs.method_options[before] = word & METHOD_OPTION_MASK;
  // Overwrites the whole select word, which clears the old method bits; the new method is added
  // once it has been limited. No selected button (-1) is stored as choice 0.
  g_defs.solver_select = static_cast<uint16_t>(std::max(0, c.truth_radio));
  int method = interface_level == 0 ? 0 : std::max(0, c.method_radio);
  // The limit keeps method within 0 to 3, so it is a valid index for method_options and fits the
  // four bits above the truth type.
  method = std::min(method, std::clamp(method_max, 0, SOLVER_METHODS - 1));
  methodflag = method;
  g_defs.solver_select = static_cast<uint16_t>(g_defs.solver_select | method * 16);
  // Takes the chosen method's own saved options, not the word just built; the two agree only when
  // the method did not change.
  g_solver_method_options = g_defs.method_options[method];
}

// Reads the option boxes from the method's own slot, so each method shows its own choices, while
// Auto, rank 0, notation and the truth-type boxes come from the word that all methods share. After
// a change of method the window must be refilled from here, or the next store would save the old
// boxes under the new method.
SolverControls controls_of_settings(int method) {
  method = std::clamp(method, 0, SOLVER_METHODS - 1);
  const uint16_t options = g_defs.solver_options;
  const uint16_t own = g_defs.method_options[method];
  // Copied once so that all eight size boxes come from the same value, as the shared word may be
  // written at any time.
  const uint16_t mask = g_truth_size_mask;
  SolverControls c;
  const int choice = g_defs.solver_select & 0xf;
  // A stored choice from 4 to 15 has no button, so none is selected; storing the controls in that
  // state writes choice 0.
  c.truth_radio = choice < TRUTH_TYPES ? choice : -1;
  c.method_radio = method;
  c.auto_box = options & SOLVER_OPT_AUTO;
  c.rank0 = options & SOLVER_OPT_RANK0;
  for (int k : {0, 1, 2, 4, 5}) c.option[k] = own & option_box_bit(k);
  c.notation = options & SOLVER_OPT_NOTATION;
  for (int t = 0; t < TRUTH_TYPES; t++) c.truth_checks[t] = options & (SOLVER_OPT_TRUTH_ROWS << t);
  for (int k = 0; k < TRUTH_SIZES; k++) c.truth_size[k] = mask & (1u << (k + 1));
  return c;
}

// The floor of 1 is the low limit these four fields have in kNumberFields. The truth limits are
// left alone because 0 is allowed there.
void raise_nonpositive_limits() {
  if (g_defs.min_perms <= 0) g_defs.min_perms = 1;
  if (g_defs.max_perms <= 0) g_defs.max_perms = 1;
  if (g_defs.forward_width <= 0) g_defs.forward_width = 1;
  if (g_defs.link_width <= 0) g_defs.link_width = 1;
}

int parse_number(const char* text) {
  if (text == nullptr) return 0;
  // The character tests are undefined for negative values other than EOF, so bytes above 127 must
  // be read as unsigned.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) p++;
  bool negative = false;
  // Takes at most one sign and steps past it. A second sign is not a digit, so "--5" gives 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; std::isdigit(*p); p++) {
    value = value * 10 + (*p - '0');
    // Capping after each digit keeps the next multiplication far inside long long, however long
    // the text is. The cap is one above INT_MAX so that "-2147483648" can still be reached;
    // without a minus the final clamp brings it down to INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A maximum-truths value of 100 becomes 24 under method 0 and 40 under the others. An id without a
// table row passes its value through unchanged.
int limit_number(int id, int value, int method) {
  const NumberField* f = number_field(id);
  if (f == nullptr) return value;
  const int high = method != 0 ? f->high_method : f->high;
  return std::clamp(value, f->low, high);
}

void store_number(int id, int value) {
  // Limiting comes before the switch so that the narrowing casts below cannot change the number.
  // The bound depends on methodflag, so a new method must be stored before numbers meant for it.
  const int v = limit_number(id, value, methodflag);
  switch (id) {
    case ID_FIELD_MIN_TRUTHS:
      g_defs.min_truths = static_cast<int16_t>(v);
      break;
    case ID_FIELD_MAX_TRUTHS:
      g_defs.max_truths = static_cast<int16_t>(v);
      break;
    case ID_FIELD_MIN_PERMS:
      g_defs.min_perms = static_cast<int16_t>(v);
      break;
    case ID_FIELD_MAX_PERMS:
      g_defs.max_perms = static_cast<int16_t>(v);
      break;
    case ID_FIELD_LINK_WIDTH:
      g_defs.link_width = static_cast<int8_t>(v);
      break;
    case ID_FIELD_FORWARD_WIDTH:
      g_defs.forward_width = static_cast<int8_t>(v);
      break;
    default:
      break;
  }
}

// An unknown id gives 0, which cannot be told from a truth limit stored as 0.
int stored_number(int id) {
  switch (id) {
    case ID_FIELD_MIN_TRUTHS:
      return g_defs.min_truths;
    case ID_FIELD_MAX_TRUTHS:
      return g_defs.max_truths;
    case ID_FIELD_MIN_PERMS:
      return g_defs.min_perms;
    case ID_FIELD_MAX_PERMS:
      return g_defs.max_perms;
    case ID_FIELD_LINK_WIDTH:
      return g_defs.link_width;
    case ID_FIELD_FORWARD_WIDTH:
      return g_defs.forward_width;
    default:
      return 0;
  }
}

int32_t favor_after(int32_t favor, int id, bool checked) {
  // The range check keeps the shift within bits 0 to 10. ID_FAVOR_CLEAR lies outside the range, so
  // "*Clear All" has no effect through this function and needs its own handling.
  if (id < ID_FAVOR_FIRST || id > ID_FAVOR_LAST) return favor;
  // Item 4603 stands for bit 3: checking it turns 0x1 into 0x9, and clearing it turns 0x9 back
  // into 0x1. Only the new word is returned; the caller has to store it.
  const int32_t bit = static_cast<int32_t>(1u << (id - ID_FAVOR_FIRST));
  return checked ? (favor | bit) : (favor & ~bit);
}

// Changes just the given bits and keeps the rest of the word, unlike store_option_controls, which
// replaces it whole. A bit that has a control must also be changed in that control, or the next
// store will undo it.
void set_solver_option_bits(uint16_t bits, bool on) {
  g_defs.solver_options = static_cast<uint16_t>(on ? (g_defs.solver_options | bits) : (g_defs.solver_options & ~bits));
}
