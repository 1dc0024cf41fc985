// The step-solver window's parts that need no wx: the ids, texts, places and
// colours of its controls and menus, the option labels of each search method,
// the limits of the number fields, the layout of the two modes, the rules of
// which controls are enabled, and the arithmetic between the controls' states
// and the settings (the solver fields of the preference record, methodflag,
// g_solver_method_options and g_truth_size_mask).
//
// Threads: the step solver reads the preference record's solver fields and
// g_solver_method_options while a find or solve runs. The functions here that
// write them (store_option_controls, store_number, raise_nonpositive_limits,
// set_solver_option_bits, and the caller's writes of the favor word) must be
// called with the engine parked (the model lock held); methodflag and
// g_truth_size_mask are shared words and may be written at any time.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/defs.h"

// ---- Ids --------------------------------------------------------------------------------------------------

enum : int {
  ID_SOLVER_PATH_BACK = 3335,
  ID_SOLVER_PATH_NEXT = 3336,
  ID_SOLVER_STEP_BACK = 3337,
  ID_SOLVER_STEP_NEXT = 3338,
  ID_SOLUTION_LIST = 3339,
  ID_LOGIC_PREFERENCES = 3341,
  // Every radio button of both groups.
  ID_SOLVER_RADIO = 13107,
  // Check boxes and text changes of this range go to the option handler.
  ID_SOLVER_OPTION_FIRST = 12289,
  ID_SOLVER_OPTION_LAST = 12801,
  ID_SOLVER_OPTION = 12290,       // option boxes, rank-0 box, truth-type check boxes
  ID_SOLVER_TRUTH_SIZE = 12292,   // the eight truth-size check boxes
  ID_SOLVER_MENU_CHECKS = 12293,  // no control: only the menu checks and the layout rule
  ID_SOLVER_AUTO = 12294,
  ID_SOLVER_IGNORE_SINGLES = 12295,  // no control in this window
  ID_FIELD_MIN_TRUTHS = 16397,
  ID_FIELD_MAX_TRUTHS = 16398,
  ID_FIELD_MIN_PERMS = 16399,
  ID_FIELD_MAX_PERMS = 16400,
  ID_FIELD_LINK_WIDTH = 16401,
  ID_FIELD_FORWARD_WIDTH = 16402,
  // The Settings menu and "*Clear All".
  ID_SHOW_NOTATION = 4444,
  ID_IGNORE_BOXLINE = 4445,
  ID_FAVOR_CLEAR = 4446,
  ID_NO_MULTI_ELIM = 4447,
  ID_RANK0_ITEM = 4448,  // no item carries it
  // Favor item 4600 + i stands for bit i of the favor word.
  ID_FAVOR_FIRST = 4600,
  ID_FAVOR_LAST = 4610,
  ID_FAVOR_END = 4611,  // no item carries it
};

inline constexpr int SOLVER_METHODS = 4;
inline constexpr int FAVOR_BITS = 11;
inline constexpr int NUMBER_FIELDS = 6;
inline constexpr int OPTION_BOXES = 6;  // index 3 has no box
inline constexpr int TRUTH_TYPES = 4;
inline constexpr int TRUTH_SIZES = 8;

// ---- Bits of the preference record's solver_options ----------------------------------------------------

// SOLVER_OPT_AUTO and the two bits below are the preference record's
// (engine/model/defs.h); here they carry the window's names.
enum : uint16_t {
  SOLVER_OPT_RANK0 = SOLVER_OPT_DROP_LARGE,      // "report only rank 0 logic"
  SOLVER_OPT_NOTATION = SOLVER_OPT_LOG_SINGLES,  // the Settings menu's notation display
  SOLVER_OPT_TRUTH_ROWS = 0x100,  // 0x100 to 0x800: rows, columns, cells, boxes
};
// The bits each method keeps of its own.
inline constexpr uint16_t METHOD_OPTION_MASK = 0x10dc;
// Bit of option box k (k = 0, 1, 2, 4, 5) in the option word.
inline constexpr uint16_t option_box_bit(int k) { return static_cast<uint16_t>(1u << (k + 2)); }
// The method 3 options that enable the two width fields.
inline constexpr uint16_t METHOD_OPT_LINK_WIDTH = 0x040;
inline constexpr uint16_t METHOD_OPT_FORWARD_WIDTH = 0x080;
// The truth-type choice "Use Truth Types", which enables the truth-type boxes.
inline constexpr int TRUTH_TYPE_BY_BOXES = 3;

// ---- Texts, places and colours --------------------------------------------------------------------------

inline constexpr int SOLVER_FRAME_WIDTH = 510;
inline constexpr int SOLVER_FRAME_HEIGHT = 560;
inline constexpr char kSolverTitle[] = "Tessel Sudoku Solver";
inline constexpr char kSolverIconFile[] = "bitmaps/tez.ico";
inline constexpr int NO_COLOUR = -1;

// A control's place (client pixels); a width or height of 0 leaves the
// control its own size.
struct SolverPlace {
  int x, y, width, height;
};

// A static text: its text, place and text colour (0xRRGGBB or NO_COLOUR).
struct SolverLabel {
  const char* text;
  SolverPlace place;
  int colour;
};

// Top left.
extern const SolverLabel kScoreCaption;  // "Score:"
extern const SolverPlace kScoreBoxPlace;
inline constexpr char kScoreBoxText[] = "SCORE :";
extern const char kScoreBoxHelp[];
extern const SolverLabel kFoundLabel;
extern const SolverLabel kTimeLabel;
extern const SolverPlace kAutoBoxPlace;
extern const char kAutoBoxTip[];
extern const char kAutoBoxHelp[];
extern const SolverLabel kAutoLabel;
extern const SolverLabel kModeLabel;
extern const SolverLabel kLinkingLabel;

// The method column: radio buttons at x 210, their labels at x 230.
struct SolverMethodRow {
  int y;
  const char* label;
  const char* tip;
};
extern const SolverMethodRow kMethodRows[SOLVER_METHODS];
inline constexpr int METHOD_RADIO_X = 210, METHOD_LABEL_X = 230, METHOD_LABEL_WIDTH = 130;

// The option column: boxes at x 360 and the y of each box (index 3 unused).
inline constexpr int OPTION_BOX_X = 360, OPTION_LABEL_X = 380, OPTION_LABEL_WIDTH = 100;
inline constexpr int kOptionBoxY[OPTION_BOXES] = {8, 23, 38, 0, 53, 68};
inline constexpr char kOptionPlaceholder[] = "---";

// The labels, colours, tool tips and help texts of the option boxes by
// method. colour NO_COLOUR leaves the label's colour as it is.
struct OptionText {
  const char* label;
  int colour;
  const char* tip;
  const char* help;
};
// Option k (0, 1, 2, 4 or 5) of method m (0 to 3); options 4 and 5 have texts
// for method 3 only (null label otherwise).
const OptionText& option_text(int method, int k);

// The number fields: 20 x 20, created with the text "qz"; their tool tip and
// help text are one sentence.
struct NumberField {
  int id;
  int x, y;
  const char* tip;
  int low, high;    // limits
  int high_method;  // upper limit while methodflag is not 0
};
extern const NumberField kNumberFields[NUMBER_FIELDS];
inline constexpr int NUMBER_FIELD_SIDE = 20;
inline constexpr char kNumberFieldStart[] = "qz";
// The field of an id, or null.
const NumberField* number_field(int id);

// The static texts of the manual section in creation order: the labels of the
// manual table ("Allow" to "Report only Rank 0"), the four truth-type radio
// labels, the four truth-type check box labels and the eight truth-size
// labels. The labels of the permutation fields are [PERM_LABELS_FIRST,
// PERM_LABELS_END).
inline constexpr int MANUAL_LABELS = 25;
extern const SolverLabel kManualLabels[MANUAL_LABELS];
inline constexpr int PERM_LABELS_FIRST = 3, PERM_LABELS_END = 8;
inline constexpr int TRUTH_TYPE_LABELS_FIRST = 9;   // then the check box labels at 13
inline constexpr int TRUTH_CHECK_LABELS_FIRST = 13;
inline constexpr int TRUTH_SIZE_LABELS_FIRST = 17;

extern const SolverPlace kRank0BoxPlace;
extern const char kRank0Help[];  // also its tool tip
// Truth-type radio buttons (second group) at x 210, y 93 + 15k; their help
// texts. Truth-type check boxes at x 231, y 153 + 15k.
inline constexpr int TRUTH_RADIO_X = 210, TRUTH_RADIO_Y = 93;
extern const char* const kTruthTypeHelp[TRUTH_TYPES];
inline constexpr int TRUTH_CHECK_X = 231, TRUTH_CHECK_Y = 153;
// Truth-size check boxes at x 360, y 93 + 15k; their help texts.
inline constexpr int TRUTH_SIZE_X = 360, TRUTH_SIZE_Y = 93;
extern const char* const kTruthSizeHelp[TRUTH_SIZES];
inline constexpr int SOLVER_ROW_STEP = 15;

// Buttons: text, place, background (0xRRGGBB or NO_COLOUR), tool tip, help.
struct SolverButton {
  const char* text;
  SolverPlace place;
  int background;
  const char* tip;
  const char* help;
};
extern const SolverButton kFindButton;
extern const SolverButton kApplyButton;
extern const SolverButton kSolveButton;
extern const SolverButton kPrintButton;
extern const SolverButton kExitButton;
extern const SolverPlace kSolutionListPlace;
inline constexpr int SOLUTION_LIST_BACKGROUND = 0xf4f0ec;

// The arrow buttons: id, place, bitmaps (indexes of the button bitmaps:
// normal, pressed, disabled), tool tip. The step buttons are made with the
// bitmaps of the toolbar's path buttons (first_normal, first_pressed) and then
// given their own.
struct ArrowButton {
  int id;
  SolverPlace place;
  int first_normal, first_pressed;
  int normal, pressed, disabled;
  const char* tip;
};
extern const ArrowButton kArrowButtons[4];  // step back, step next, path back, path next
extern const SolverLabel kStepCaption;      // "Solution Step"
extern const SolverLabel kStepCounter;
extern const SolverLabel kPathCaption;      // "Path Number"
extern const SolverLabel kPathCounter;
inline constexpr int COUNTER_BACKGROUND = 0xffffff;

// The buttons' looks while idle and while a search runs.
inline constexpr int FIND_IDLE_BACKGROUND = 0xc8e0cc;   // (200, 224, 204)
inline constexpr int SOLVE_IDLE_BACKGROUND = 0xccddee;  // (204, 221, 238)
inline constexpr int SEARCH_BACKGROUND = 0xeebbbb;      // (238, 187, 187)
inline constexpr char kFindIdleText[] = "Find in grid";
inline constexpr char kStopText[] = "Stop ..";
inline constexpr char kSolvePuzzleText[] = "Solve Puzzle ...";

// Menus: " Settings " and " Favor ".
enum SolverMenuKind : int { SOLVER_ITEM_CHECK, SOLVER_ITEM_NORMAL, SOLVER_ITEM_SEPARATOR };
struct SolverMenuRow {
  int id;  // 0 for a separator
  SolverMenuKind kind;
  const char* label;
  const char* help;  // null: none
  bool full_only;    // only in the full interface
};
inline constexpr char kSettingsMenuTitle[] = " Settings ";
inline constexpr char kFavorMenuTitle[] = " Favor ";
inline constexpr int SETTINGS_MENU_ROWS = 6;
extern const SolverMenuRow kSettingsMenuRows[SETTINGS_MENU_ROWS];
inline constexpr int FAVOR_MENU_ROWS = 15;
extern const SolverMenuRow kFavorMenuRows[FAVOR_MENU_ROWS];

// ---- Texts that follow the state ---------------------------------------------------------------------

// The solution list's first line for the class name of the current logic.
std::string first_list_line(const char* class_name);
// The Solve button's text as the report sets it: "Solve From step %d" with
// step + 1 while a step is shown (step_shown non-zero), else "Solve Puzzle ...".
std::string report_solve_text(int step, int step_shown);
// The Solve button's text when a search ends: "Solve from step %d" with
// step_shown + 1 while a step is shown, else "Solve Puzzle ...".
std::string idle_solve_text(int step_shown);

// ---- Layout and enabling --------------------------------------------------------------------------------

struct SolverLayout {
  int list_y, list_height;
  int buttons_y;  // Find, Apply Path and Solve
  int linking_y;  // the linking label
};
// Automatic mode (auto_mode 1) or manual mode (0).
SolverLayout solver_layout(int auto_mode);

struct SolverEnabling {
  bool truth_fields;  // fields 16397 and 16398, the rank-0 box, the truth-type radios, the truth sizes
  bool perm_fields;   // fields 16399 and 16400
  bool link_width;    // field 16401
  bool forward_width; // field 16402
  bool solve;         // the Solve button
  bool truth_checks;  // the four truth-type check boxes
};
// What the manual controls' enables are: manual while the interface is not
// the simple one and the stored Auto bit is clear; the truth-type check boxes
// follow the Auto box and the "Use Truth Types" button as the window shows them.
SolverEnabling solver_enabling(int interface_level, uint16_t solver_options, int method, uint16_t method_options,
                               bool auto_checked, bool use_truth_types);

// ---- The settings -----------------------------------------------------------------------------------

// The method of a select word: bits 4-7, 0 in the simple interface (level 0),
// lowered to method_max.
int stored_method(uint16_t solver_select, int interface_level, int method_max);

// What the window's controls show.
struct SolverControls {
  bool auto_box = false;
  bool rank0 = false;
  bool option[OPTION_BOXES] = {};  // index 3 unused
  bool notation = false;           // the check of menu item 4444
  bool truth_checks[TRUTH_TYPES] = {};
  int truth_radio = -1;   // the selected truth-type button, -1 none
  int method_radio = -1;  // the selected method button, -1 none
  bool truth_size[TRUTH_SIZES] = {};
};

// Bit k + 1 for each checked truth-size box k.
uint16_t truth_size_mask_of(const bool boxes[TRUTH_SIZES]);
// The option word of the controls: bit 0 Auto, 1 rank 0, 2-4 option boxes
// 0-2, 5 the notation item, 6-7 option boxes 4-5, 8-11 the truth-type boxes.
uint16_t option_word_of(const SolverControls& c);
// Stores the controls' options into the record (engine parked): the option
// word whole, its method bits as the options of the method methodflag held
// before, the truth-type choice and the method (from the method buttons, 0 in
// the simple interface, at most method_max) in the select word; methodflag
// and g_solver_method_options follow.
void store_option_controls(const SolverControls& c, int interface_level, int method_max);
// The state the controls show for the stored settings, with method the
// method they show (stored_method of the record); truth_radio is -1 for a
// stored choice above 3.
SolverControls controls_of_settings(int method);
// Raises each of the permutation and width limits that is 0 or less to 1
// (engine parked).
void raise_nonpositive_limits();

// The number fields.
// The C run time's atoi: leading white space, a sign, then digits; no digits
// give 0. Values beyond the int range saturate instead of overflowing.
int parse_number(const char* text);
// The value limited for the field (method: methodflag).
int limit_number(int id, int value, int method);
// Stores the limited value into the record's field (engine parked).
void store_number(int id, int value);
// The record's value of the field.
int stored_number(int id);

// The favor word after item id (4600 to 4610) got its check; any other id
// leaves it as it is.
int32_t favor_after(int32_t favor, int id, bool checked);
// Sets or clears bits of the record's solver_options (engine parked).
void set_solver_option_bits(uint16_t bits, bool on);
