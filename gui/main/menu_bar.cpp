/*
 * Builds the main window's menu bar from constant row tables and keeps its items enabled, checked
 * and titled as the engine and the windows ask. build_menu_bar drops the old bar, makes a wxMenu
 * for each table, fills them recursively and attaches the result to the frame, then puts back the
 * states held in g_kept. The enable and check functions hand their work to the GUI thread and look
 * items up by id on the bar that exists when that work runs. A request with no matching item is
 * passed over without an error. At the end, run_menu_accelerator turns a key press into the menu
 * command that carries that key.
 */
#include "gui/main/menu_bar.h"

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "engine/gui_api.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "gui/main/bmp_but.h"
#include "gui/main/commands.h"
#include "gui/main/handover.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/settings.h"
#include "gui/main/sim_frame.h"
#include "gui/main/toolbar.h"

// ---- Tables ------------------------------------------------------------------------------

const char* const g_menu_titles[TOP_MENUS][2] = {
    {"Puzzle", "Puzzle"},   {"Copy/Paste", "Copy"}, {"Edit", "Edit"},      {"Assume", "Assume"},
    {"LogicView", "View"},  {"LogicTools", "Tools"}, {"VOREL", "VOREL"},   {"Execute", "Exec"},
    {"Settings", "Set"},    {"Style", "Style"},     {"Help", "Help"},
};

namespace {

// Help texts of our own where the items have none of their own.
constexpr char kPreferencesHelp[] = "Grid colour, set tracks and 3D preferences.";
constexpr char kGridHelp360[] = "Draw the grid 360 pixels wide: the smallest window.";
constexpr char kGridHelp396[] = "Draw the grid 396 pixels wide.";
constexpr char kGridHelp432[] = "Draw the grid 432 pixels wide.";
constexpr char kGridHelp504[] = "Draw the grid 504 pixels wide: the largest window.";
// The two literals join into one string, so the space that ends the first one is needed: without
// it the status bar would show "maximizebox".
constexpr char kCompactLayoutHelp[] =
    "Switch between the full layout and the compact layout without counters and log, as the window's maximize "
    "box does.";

// Position 0, "Puzzle"
const MenuRow kPuzzleMenu[] = {
    {577, ITEM_SUBMENU, "Save Images", ".", ALWAYS, SUB_SAVE_IMAGES},
    {577, ITEM_SUBMENU, "Save Logic as Pattern", ".", FULL_ONLY, SUB_SAVE_PATTERN},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {186, ITEM_NORMAL, "Store Logic Diagram", "Store the current truth/link interconnect diagram. The puzzle must be saved to save the diagram to the file.", FULL_ONLY},
    {187, ITEM_NORMAL, "Retrieve Logic Diagram", "Retrieve the current  truth/link interconnect diagram from file, if present.", FULL_ONLY},
    {0, ITEM_SEPARATOR, nullptr, nullptr, FULL_ONLY},
    {188, ITEM_NORMAL, "Load Puzzle\tCtrl-O", "Load the puzzle shown in the puzzle list, with settings.", ALWAYS},
    {222, ITEM_NORMAL, "Delete Puzzle from File\tAlt-D", "Delete puzzle shown in the puzzle list from the puzzle file.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {217, ITEM_NORMAL, "Save Puzzle to Selected", "Save current puzzle and overwrite the puzzle shown in the puzzle list.", ALWAYS},
    {220, ITEM_NORMAL, "Save Before Selected", "Save current puzzle, inserting before the puzzle shown in the puzzle list.", ALWAYS},
    {219, ITEM_NORMAL, "Save After Selected", "Save current puzzle, inserting after the puzzle shown in the puzzle list.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {223, ITEM_NORMAL, "Resave This Puzzle\tCtrl-S", "Resave the current puzzle and settings.", ALWAYS},
    {218, ITEM_NORMAL, "Save as New Puzzle\tCtrl-A", "Save current puzzle at the end of the puzzle list.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {224, ITEM_NORMAL, "Resave and Edit Notes", "Resave the current puzzle and settings, edit notes in popup.", ALWAYS},
    {225, ITEM_NORMAL, "Resave and Edit URL\tCtrl-U", "Resave the current puzzle and settings, add or edit the puzzle's URL.", FULL_ONLY},
    {0, ITEM_SEPARATOR, nullptr, nullptr, FULL_ONLY},
    {226, ITEM_NORMAL, "Goto UR\tCtrl-G", "Go to the URL saved in this puzzle.", FULL_ONLY},
    {227, ITEM_NORMAL, "Set Browser", "Set a path to your current browser location (the exe file).", FULL_ONLY},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {5006, ITEM_NORMAL, "Exit\tAlt-X", "Exit the program.", ALWAYS},
};

// Position 1, "Copy/Paste"
const MenuRow kCopyPasteMenu[] = {
    {148, ITEM_NORMAL, "Paste Grid + Puzzle \tCtrl-V", "Paste a puzzle or a pencilmark grid from the clipboard, overwrites current puzzle.", ALWAYS},
    {577, ITEM_SUBMENU, "Paste Logic Input", ".", ALWAYS, SUB_PASTE_LOGIC},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {157, ITEM_NORMAL, "Copy Puzzle to Clipboard", "Copy current puzzle as an 81 digit string to the clipboard.", ALWAYS},
    {158, ITEM_NORMAL, "Copy Pencil Mark (PM) Grid", "Copy current puzzle as a pencil mark (PM) grid with candidates to the clipboard.", ALWAYS},
    {159, ITEM_NORMAL, "Copy PM Grid and Puzzle \tCtrl-C", "Copy current puzzle as an 81 digit string AND a pencil mark grid to the clipboard.", ALWAYS},
    {577, ITEM_SUBMENU, "Copy Other Puzzle Information", ".", ALWAYS, SUB_COPY_OTHER},
};

// Position 2, "Edit"
const MenuRow kEditMenu[] = {
    {52, ITEM_NORMAL, "Quick Edit Current Puzzle", "Edit candidates/givens in the Candidate/Given Editor. Left Click candidates, Right Click Givens.", ALWAYS},
    {53, ITEM_NORMAL, "Clear and Edit New Puzzle", "Clear puzzle and edit candidates/givens in the Candidate/Given Editor.", ALWAYS},
    {54, ITEM_NORMAL, "Save and Exit (Enter)", "Save the Candidate Editor work and return.", ALWAYS},
    {56, ITEM_NORMAL, "Add Candidates, Exit (Shift_Enter)", "Fill the work in the Candidate Editor with extra candidates, save, and exit", ALWAYS},
    {55, ITEM_NORMAL, "Abort and Exit (Escape)", "Abort the Candidate Editor and return.", ALWAYS},
};

// Position 3, "Assume"
const MenuRow kAssumeMenu[] = {
    {182, ITEM_NORMAL, "Assume True Candidate(s)", "Assume that selected candidates are always true.", ALWAYS},
    {183, ITEM_NORMAL, "Assume False Candidate(s)", "Assume that selected candidates are always false.", ALWAYS},
    {184, ITEM_NORMAL, "Don't Assume Candidate(s)", "Remove Assumptions from selected candidates.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {181, ITEM_NORMAL, "Manually Toggle Assumes F/T/0", "Use the cursor to manually toggle assumes from off --> false --> true --> off. [Escape] to exit mode.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {180, ITEM_NORMAL, "Remove All Assumptions", "Remove all current assumptions.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, FULL_ONLY},
    {212, ITEM_CHECK, "Apply Virtual Set to Logic", "The virtual set is applied to the logic with the user selected number of truths.", FULL_ONLY},
    {577, ITEM_SUBMENU, "Number of Truths in VS", "Sets the number of truths int the virtual set to be applied to logic.", FULL_ONLY, SUB_VS_TRUTHS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, FULL_ONLY},
    {216, ITEM_CHECK, "Apply AURs", "Apply all valid user entered AURs to the current logic.", FULL_ONLY},
};

// Position 4, "LogicView"
const MenuRow kLogicviewMenu[] = {
    {136, ITEM_CHECK, "Hide Candidates", "Hide all candidates. Useful with filter functions.", ALWAYS},
    {98, ITEM_CHECK, "Hide Logic", "Hide all logic tracks.", ALWAYS},
    {84, ITEM_CHECK, "Show Elimination Zones", "Show potential elimination zones for the current logic. Zones are yellowish  candidates or cubes in 3D.", ALWAYS},
    {100, ITEM_CHECK, "Show Truth Zones (strong links)", "Show houses for truths in the current logic.", ALWAYS},
    {99, ITEM_CHECK, "Show Link Zones (weak links)", "Show houses for links in the current logic.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {206, ITEM_CHECK, "Highlight ALS and AHS", "Highlight ALS and AHS when found in logic with eliminations.", ALWAYS},
    {139, ITEM_CHECK, "Hide Diagram Eliminations", "Do not include eliminations in the truth/tink interconnect diagrams.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {82, ITEM_CHECK, "Show Possible Fins", "Highlight candidates in single digit patterns that might qualify as (fish) fins.", ALWAYS},
    {39, ITEM_CHECK, "Show Rank-0 Links as Black", "Highlight rank 0 links in black/dark gray.", ALWAYS},
    {40, ITEM_CHECK, "Show AURs as Black Cand.", "Show AURs as black candidates.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {32, ITEM_CHECK, "Show Links to Eliminatees", "Link removable candidates (eliminations) to their removing cover sets.", ALWAYS},
    {45, ITEM_CHECK, "Show Candidate Permutations", "Show the true candidates and individual candidate permutations. Use up/down arrow keys to select permutations.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {127, ITEM_NORMAL, "Default (nice) Views", "Set LogicView Settings to their default nice values, no effect on logic", ALWAYS},
};

// Position 5, "LogicTools"
const MenuRow kLogictoolsMenu[] = {
    {12, ITEM_SUBMENU, "Internal Settings", "A place where strange things can happen.", ALWAYS, SUB_INTERNAL},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {25, ITEM_NORMAL, "*Find All Eliminations", "Find all eliminations that can be caused by the current group of truths. This funtion may add aditional links to the logic.", ALWAYS},
    {62, ITEM_NORMAL, "*Find Cover Groups", "Find individual base/cover groups for this logic, if possible. If found, the program enters a view base/cover set mode.", ALWAYS},
    {28, ITEM_NORMAL, "*Edit This Cover Group [Enter]", "Return this cover group to the edit buffer for editing.", ALWAYS},
    {29, ITEM_NORMAL, "*Edit All Groups [Shift_Enter]", "Edit with this base/cover set group.", ALWAYS},
    {30, ITEM_NORMAL, "*Return to Edit [Escape]", "Return to Edit previous logic.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {33, ITEM_NORMAL, "*Convert Truths to Links", "Convert truths to links if the truths are not required for the current eliminations or assignments. Eliminations are required to apply this funtion.", ALWAYS},
    {24, ITEM_NORMAL, "*Remove Unused Links", "Remove unused links, i.e., links that are not required for the current eliminations or assignments. Eliminations are required to apply this funtion.", ALWAYS},
    {34, ITEM_NORMAL, "*Find Base/Cover Sets ", "Try to find a new set of base and cover sets.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {96, ITEM_CHECK, "Ignore Singles in Patterns", "A hint to the logic engine that the current logic is a pattern, prevents some functions from assuming unused houses contain singles.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {17, ITEM_NORMAL, "*Stop", "Stop the search thread from what ever it is doing.", ALWAYS},
};

// Position 6, "VOREL": the tool windows' items with their pictures and colours
const MenuRow kVorelMenu[] = {
    {68, ITEM_NORMAL, "Tessel Sudoku Solver", "hello", ALWAYS, -1, 59, 0xffcccc},
    {71, ITEM_NORMAL, "Sudoku Methods Library", "hello", ALWAYS, -1, 68, 0xccffcc},
    {165, ITEM_NORMAL, "Puzzle File Explorer", "hello", ALWAYS, -1, 58, 0xccccff},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {59, ITEM_RADIO, "[C] Draw Logic as Candidates", "Enter logic as individual candidates. Truths and Links are automatically placed. If eliminations are found, un-needed links are removed.", ALWAYS},
    {61, ITEM_RADIO, "[A] Draw Logic as Truths, Auto", "Enter logic as truths.  Linking is done automatically. If eliminations are found, un-needed links are removed..", ALWAYS},
    {60, ITEM_RADIO, "[T] Draw Logic as Truths, ", "Manually place and edit both truths and links. The results are automatically analyzed.", ALWAYS},
};

// Position 7, "Execute"
const MenuRow kExecuteMenu[] = {
    {85, ITEM_NORMAL, "Solve All Singles Once \tF12", "One time solve the grid for naked/hidden singles.", ALWAYS},
    {23, ITEM_NORMAL, "Restore Original Puzzle \tF4", "Restore to the originally pasted/created puzzle.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {234, ITEM_NORMAL, "Clear Cell Highlights \tCtrl-Q", "Clear all cell highlighting.", ALWAYS},
    {238, ITEM_NORMAL, "Clear Candidate Marks \tCtrl-M", "Clear all candidate marks.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {235, ITEM_NORMAL, "Clear All User Marks", "Clear all user marks from the grid", ALWAYS},
    {237, ITEM_NORMAL, "Clear Blue User Marks", "Clear blue user marks from the grid", ALWAYS},
    {236, ITEM_NORMAL, "Clear Red User Marks", "Clear red user marks from the grid", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {241, ITEM_NORMAL, "Undo Last Change \tCtrl-Z", "Undo the last elimination or assignment.", ALWAYS},
    {242, ITEM_NORMAL, "Redo Last Change \tShift-Ctrl-Z", "Redo the last elimination or assignment.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {101, ITEM_NORMAL, "Transpose Grid", "Symetrically transpose the grid.", ALWAYS},
};

// Position 8, "Settings"
const MenuRow kSettingsMenu[] = {
    {577, ITEM_SUBMENU, "Puzzle Maker", "Settings that control the puzzle maker.", ALWAYS, SUB_MAKER},
    {577, ITEM_SUBMENU, "Grid Size", "Set the size of the screen grid and image output in pixels.", ALWAYS, SUB_GRID_SIZE},
    {577, ITEM_SUBMENU, "Preferences", kPreferencesHelp, ALWAYS, SUB_PREFERENCES},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {88, ITEM_CHECK, "Don't Assign Solved Singles", "Leave an isolated (solved) candidate as a candidate, don't assign.", ALWAYS},
    {87, ITEM_CHECK, "Always Solve Singles", "Always solve the grid for naked/hidden singles. This is reset off when loading a new puzzle.", ALWAYS},
    {233, ITEM_CHECK, "Warn On Errors", "Warn about errors setting a value or removing candidates.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {239, ITEM_CHECK, "Show Puzzle Solution", "Show the current puzzle's solution in the right hand mini-grid.", ALWAYS},
    {201, ITEM_CHECK, "Show Row/Column Axis", "Show coordinate labels for the rows and columns.", ALWAYS},
    {11, ITEM_CHECK, "Show Image Symbols Legend", "Show righthand candidate legend, explains candidate color meanings.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {191, ITEM_CHECK, "Run the Visualizer", "Show graphical solution steps for some long analysis, puzzle generation etc. ", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {126, ITEM_NORMAL, "Default (nice) Settings", "Set this menu to default nice settings", ALWAYS},
};

// Position 9, "Style"
const MenuRow kStyleMenu[] = {
    {577, ITEM_SUBMENU, "Styles for 3D", "Style Settings for 3D mode.", ALWAYS, SUB_STYLES_3D},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {134, ITEM_CHECK, "Hide Assigned Values ", "Hide all assigned values.", ALWAYS},
    {135, ITEM_CHECK, "Lite Assigned Values ", "Light colors for all assigned values.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {164, ITEM_CHECK, "Show All Eliminates", "Show eliminations for all logic paths in the edit buffer.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {197, ITEM_CHECK, "Show Cell Tiles", "Use high relief cells when in 2D mode.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {125, ITEM_NORMAL, "Default (nice) Styles", "Clear all of the aobe settings, no effect on logic.", ALWAYS},
};

// Position 10, "Help"
const MenuRow kHelpMenu[] = {
    {3, ITEM_NORMAL, "Context Help", "Context help for the toolbar items.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {5, ITEM_NORMAL, "Getting Started", "HTML pages giving an overview of where to start with Vorel.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {4, ITEM_NORMAL, "Contents", "A list of all HTML Help Pages.", ALWAYS},
    {6, ITEM_NORMAL, "Help on Vorel", "HTML Pages that explain Vorel Functions, menu by menu HTML help pages.", ALWAYS},
    {9, ITEM_NORMAL, "Help on Sudoku", "A few pages to learn the basics of Sudoku (not a substitute for a good website).", ALWAYS},
    {7, ITEM_NORMAL, "Tutorials", "A list of current tutorials.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {204, ITEM_NORMAL, "About Vorel", "Creation and version information for Vorel.", ALWAYS},
};

// Sub-menu "Save Images"
const MenuRow kSaveImagesSub[] = {
    {171, ITEM_NORMAL, "Save Grid Image", "Save a .png image of the grid to a selected file, no raised border.", ALWAYS},
    {168, ITEM_NORMAL, "Save Grid Image + Border", "Save a .png image of the grid to a selected file, with a raised border.", ALWAYS},
    {169, ITEM_NORMAL, "Select Region and Save (3D)", "Save a .png image of a user selected region to a file, useful for 3D images.", ALWAYS},
    {170, ITEM_NORMAL, "Save Image From Last Region", "Save a .png image of the last user selected region to a file, useful for 3D images.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {97, ITEM_CHECK, "Save Thumbnail Files", "Save a thumbnail file with the image.", ALWAYS},
    {167, ITEM_CHECK, "Equal Thumb Size", "Make all thumbs the same size.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {577, ITEM_SUBMENU, "Image Background Color", "Set the background color for the saved image.", ALWAYS, SUB_IMAGE_BACKGROUND},
    {199, ITEM_NORMAL, "Set Image Directory", "Choose a local directory for saving images.", ALWAYS},
    {200, ITEM_NORMAL, "Set Image File Index", "Set the starting index number for saved image filenames, increments for each save.", ALWAYS},
};

// Sub-menu "Image Background Color"
const MenuRow kImageBackgroundColorSub[] = {
    {160, ITEM_RADIO, "Light Cream", "Use a light cream background color for images.", ALWAYS},
    {161, ITEM_RADIO, "Bright White", "Use a white background common to many forums.", ALWAYS},
    {162, ITEM_RADIO, "Forum Light Gray", "Use a light gray background common to many forums.", ALWAYS},
    {163, ITEM_RADIO, "Forum Dark Gray", "Use a dark gray background common to many forums.", ALWAYS},
};

// Sub-menu "Save Logic as Pattern" (full interface only)
const MenuRow kSaveLogicAsPatternSub[] = {
    {192, ITEM_NORMAL, "Save Logic as Pattern", "Save the current logic and eliminations as a pattern, but without other grid candidates.", ALWAYS},
    {193, ITEM_NORMAL, "Save Pattern, No Eliminations", "Save the current logic as a pattern, but without other grid candidates or eliminations.", ALWAYS},
};

// Sub-menu "Paste Logic Input"
const MenuRow kPasteLogicInputSub[] = {
    {149, ITEM_NORMAL, "Truth/Link Solution", "Paste an ASCII truth/link set list, using uddpercase RCNB for truths and lowercase rcnb for links.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {150, ITEM_NORMAL, "Ribbon/Perm Notation", "Paste a truth chain in ribbon/permutation notation.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {151, ITEM_NORMAL, "Nrczt Type Notation", "Paste simple form nrczt type notation.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {152, ITEM_NORMAL, "Paste Eureka Notation, Cleanup", "Attempt to paste a chain in Eureka Notation, let Vorel clean up.", ALWAYS},
    {153, ITEM_NORMAL, "Paste Eureka Notation, As Is", "Attempt to paste a chain in Eureka Notation, don't let Vorel clean up.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {154, ITEM_NORMAL, "Add Eureka Notation, Cleanup", "Attempt to paste a chain in Eureka Notation, let Vorel clean up.", ALWAYS},
    {155, ITEM_NORMAL, "Add Eureka Notation, As Is", "Attempt to paste a chain in Eureka Notation, don't let Vorel clean up.", ALWAYS},
};

// Sub-menu "Copy Other Puzzle Information"
const MenuRow kCopyOtherPuzzleInformationSub[] = {
    {89, ITEM_NORMAL, "Truth/Link Solution", "Save an ASCII truth/link set list, using RCNB (truths) or rcnb (links) notation.", ALWAYS},
    {90, ITEM_NORMAL, "Truth/Link Solution, long", "Save an ASCII truth/link set list, including detailed elimination information.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, FULL_ONLY},
    {95, ITEM_NORMAL, "Logic Diagram, Symbols", "Copy the current truth/link logic diagram to the clipboard, candidates are symbols.", FULL_ONLY},
    {94, ITEM_NORMAL, "Logic Diagram, rcn=123", "Copy the current truth/link logic diagram the clipboard, using RCN format.", FULL_ONLY},
    {93, ITEM_NORMAL, "Logic Diagram, nrc=3r1c2", "Copy the current truth/link logic diagram the clipboard, using <3r1c2> format.", FULL_ONLY},
};

// Sub-menu "Number of Truths in VS" (full interface only)
const MenuRow kNumberOfTruthsInVsSub[] = {
    {102, ITEM_RADIO, "Apply No Truths", "The virtual set has no truths, same as not applied.", ALWAYS},
    {103, ITEM_RADIO, "Apply 1 Truth", "The virtual set applies 1 truth to the logic where connected.", ALWAYS},
    {104, ITEM_RADIO, "Apply 2 Truths", "The virtual set applies 2 truths to the logic where connected.", ALWAYS},
    {105, ITEM_RADIO, "Apply 3 Truths", "The virtual set applies 3 truths to the logic where connected.", ALWAYS},
    {106, ITEM_RADIO, "Apply 4 Truths", "The virtual set applies 4 truths to the logic where connected.", ALWAYS},
};

// Sub-menu "Internal Settings"
const MenuRow kInternalSettingsSub[] = {
    {210, ITEM_CHECK, "Report More Detail", "Provide more output in various places.", ALWAYS},
    {214, ITEM_CHECK, "Show Logic Classes", "Show the logic class tree when assigning names to logic.", ALWAYS},
    {211, ITEM_CHECK, "Log Saved Paths", "Log saved paths in the log window.", ALWAYS},
};

// Sub-menu "Puzzle Maker"
const MenuRow kPuzzleMakerSub[] = {
    {107, ITEM_RADIO, "Level 0 - Very Easy", "Make a puzzle that can be solved with singles only.", ALWAYS},
    {108, ITEM_RADIO, "Level 1 - Easy", "Make a puzzle that can be solved a mazimum of 1 Truth.", ALWAYS},
    {109, ITEM_RADIO, "Level 2 - Medium", "Make a puzzle that can be solved a mazimum of 2 Truths.", ALWAYS},
    {110, ITEM_RADIO, "Level 3 - Hard", "Make a puzzle that can be solved a mazimum of 3 Truths.", ALWAYS},
    {111, ITEM_RADIO, "Level 4 - Very Hard", "Make a puzzle that can be solved a mazimum of 4 Truths.", ALWAYS},
    {112, ITEM_RADIO, "Level 5 - Much Harder", "Make a puzzle that can be solved a mazimum of 5 Truths.", ALWAYS},
    {113, ITEM_RADIO, "Level 6-7 - Extreme", "Make a puzzle that can be solved a mazimum of 5-7 Truths.", ALWAYS},
    {114, ITEM_RADIO, "Level 8-9 - Beyond Extreme", "Make a puzzle that can be solved a mazimum of 7-9 Truths.", ALWAYS},
    {115, ITEM_RADIO, "Make Harder and Harder", "Continue to evolve the puzzle to become harder, rarely goes beyond 11.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {116, ITEM_CHECK, "Make Symetrical Puzzles", "Add some interesting symetry to puzzles.", ALWAYS},
    {117, ITEM_CHECK, "Make Minimal Puzzles", "Make minimal puzzles with no removable clues. Doesn't apply to symmetrical puzzles.", ALWAYS},
};

// Sub-menu "Grid Size", with the compact layout's switch at its end
const MenuRow kGridSizeSub[] = {
    {78, ITEM_RADIO, "Grid is 360 pixels", kGridHelp360, ALWAYS},
    {79, ITEM_RADIO, "Grid is 396 pixels", kGridHelp396, ALWAYS},
    {80, ITEM_RADIO, "Grid is 432 pixels", kGridHelp432, ALWAYS},
    {81, ITEM_RADIO, "Grid is 504 pixels", kGridHelp504, ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {ID_COMPACT_LAYOUT, ITEM_CHECK, "Compact Layout", kCompactLayoutHelp, ALWAYS},
};

// Sub-menu "Preferences"
const MenuRow kPreferencesSub[] = {
    {147, ITEM_CHECK, "Show Non-overlap Tracks", "Force non-overlapping set tracks in 2D.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {130, ITEM_NORMAL, "Set Custom Grid Color", "Select a custom color for the puzzle grid backgroud color.", ALWAYS},
    {196, ITEM_CHECK, "Use Custom Grid Color", "Use the  custom puzzle grid color.", ALWAYS},
    {46, ITEM_CHECK, "Freeze 3D on entry", "Show some extra graphical outputs during searches, i.e.,.", ALWAYS},
};

// Sub-menu "Styles for 3D"
const MenuRow kStylesFor3DSub[] = {
    {144, ITEM_RADIO, "3D Large Size", "Larger 3D dimensions.", ALWAYS},
    {145, ITEM_RADIO, "3D Normal Size", "Normal 3D dimensions.", ALWAYS},
    {146, ITEM_RADIO, "3D Small Size", "Smaller 3D dimensions.", ALWAYS},
    {0, ITEM_SEPARATOR, nullptr, nullptr, ALWAYS},
    {132, ITEM_CHECK, "Show Assigned Values in 3D", "Show all assigned values in 3D, if not hidden, default is don't show.", ALWAYS},
    {133, ITEM_CHECK, "Show Candidates in 3D", "Show all candidates in 3D, if not hidden, default is don't show.", ALWAYS},
    {142, ITEM_CHECK, "3D Back Wall", "Impose a solid colored floor in 3D.", ALWAYS},
};

}  // namespace

// The index here is also the index into menus[] and used[] in build_menu_bar, and the number a row
// carries to name the sub-menu it opens. Moving an entry therefore changes what rows open. The
// first eleven entries stand in the order of g_menu_titles, and the sub-menus follow;
// kGridSizeSub, for example, is at index 19, so the "Grid Size" row has to carry 19.
const MenuTable g_menu_tables[ALL_MENUS] = {
    {kPuzzleMenu, std::size(kPuzzleMenu)},
    {kCopyPasteMenu, std::size(kCopyPasteMenu)},
    {kEditMenu, std::size(kEditMenu)},
    {kAssumeMenu, std::size(kAssumeMenu)},
    {kLogicviewMenu, std::size(kLogicviewMenu)},
    {kLogictoolsMenu, std::size(kLogictoolsMenu)},
    {kVorelMenu, std::size(kVorelMenu)},
    {kExecuteMenu, std::size(kExecuteMenu)},
    {kSettingsMenu, std::size(kSettingsMenu)},
    {kStyleMenu, std::size(kStyleMenu)},
    {kHelpMenu, std::size(kHelpMenu)},
    {kSaveImagesSub, std::size(kSaveImagesSub)},
    {kImageBackgroundColorSub, std::size(kImageBackgroundColorSub)},
    {kSaveLogicAsPatternSub, std::size(kSaveLogicAsPatternSub)},
    {kPasteLogicInputSub, std::size(kPasteLogicInputSub)},
    {kCopyOtherPuzzleInformationSub, std::size(kCopyOtherPuzzleInformationSub)},
    {kNumberOfTruthsInVsSub, std::size(kNumberOfTruthsInVsSub)},
    {kInternalSettingsSub, std::size(kInternalSettingsSub)},
    {kPuzzleMakerSub, std::size(kPuzzleMakerSub)},
    {kGridSizeSub, std::size(kGridSizeSub)},
    {kPreferencesSub, std::size(kPreferencesSub)},
    {kStylesFor3DSub, std::size(kStylesFor3DSub)},
};

// ---- State ----------------------------------------------------------------------------------

wxMenuBar* g_menu_bar = nullptr;

namespace {

// The Assume menu while the simple interface keeps it off the bar: a menu
// taken off a bar is no longer the bar's, so it is kept here and deleted with
// the next bar or with the frame.
wxMenu* g_detached_menu = nullptr;

// The toolbar buttons of the edit modes, by the menu item they go with.
struct EditModePair {
  // Id of the menu item, as enable_now takes it.
  int item;
  int button;  // the button's id
};
// The button ids do not run in the order of the items: A goes with 65 and T with 64. Pair them by
// this table, not by counting up from 63.
constexpr EditModePair kEditModePairs[] = {{ID_MODE_C, 63}, {ID_MODE_A, 65}, {ID_MODE_T, 64}};

// Gives null while there is no bar and for an id that is not on it, so callers test the result.
// The search goes into sub-menus, but not into an Assume menu kept in g_detached_menu, which is no
// longer part of the bar. Several sub-menu entries share id 577, so this lookup cannot tell them
// apart.
wxMenuItem* find_item(int id) { return g_menu_bar != nullptr ? g_menu_bar->FindItem(id) : nullptr; }

// Works on the bar directly, so it has to run on the GUI thread; enable_menu_item is the way in
// from elsewhere. An id without an item is passed over, which lets callers name rows that the
// simple interface leaves out.
void enable_now(int id, bool on) {
  wxMenuItem* item = find_item(id);
  if (item != nullptr) item->Enable(on);
}

// Gives one state to a whole group. The ids are looked up one by one, so one that is absent does
// not keep the rest from being set.
void enable_now(std::initializer_list<int> ids, bool on) {
  for (int id : ids) enable_now(id, on);
}

// What the windows and the commands last asked of the items that the
// engine's words do not give (sync_menus sets the others again): a bar
// built anew shows them so.
struct KeptEnables {
  // True matches the state of items just appended, so the first build leaves the saves on until
  // somebody asks otherwise.
  bool saves = true;     // enable_save_menu
  bool resaves = true;   // enable_resave_menu
  // False means that the first build already greys the three items that finish an edit and leaves
  // the two that start one on.
  bool editing = false;  // enable_cand_edit_menu
  // Bit p stands for place p on the bar. 0xfff sets twelve bits, places 0 to 11, so it covers the
  // eleven titles with one bit to spare.
  int tops = 0xfff;      // enable_top_menus, by place
};
// Outlives the bar: build_menu_bar deletes the items, and this is where their last asked state is
// found again. The setters change it inside the closures they give to run_on_gui, so it needs no
// lock as long as new code does the same.
KeptEnables g_kept;

// The saves' items as enable_save_menu and enable_resave_menu left them:
// the methods library's viewer only shows its files, so while it is open the
// pattern saves, which would write into the file it shows, are off with the
// other saves; the resaves, which write the puzzle's own file, only while
// that file is one of the library's.
void show_save_items() {
  // Read afresh on each call and not kept in g_kept, so a change of g_explorer_folder or
  // g_grid_file_library shows in the menu only when this function runs again.
  const bool viewer = g_explorer_folder == 1;
  enable_now({ID_DELETE_PUZZLE, ID_SAVE_TO_SELECTED, ID_SAVE_BEFORE, ID_SAVE_AFTER, ID_SAVE_AS_NEW}, g_kept.saves);
  // The pattern saves follow g_kept.saves only while the viewer is open. With saves false and the
  // viewer closed, the five items above go grey but these two stay on; with the viewer open they
  // go grey as well.
  enable_now({ID_SAVE_LOGIC_PATTERN, ID_SAVE_PATTERN_PLAIN}, g_kept.saves || !viewer);
  // Two conditions can turn the resaves off: a refusal kept in g_kept.resaves, or the viewer being
  // open on a library puzzle. With resaves true, the viewer open and g_grid_file_library 0, they
  // stay on, since the puzzle's own file is then not one of the library's.
  enable_now({ID_RESAVE, ID_RESAVE_NOTES, ID_RESAVE_URL}, g_kept.resaves && !(viewer && g_grid_file_library != 0));
}

void show_editor_items() {
  // The two groups are opposites: the items that start an edit are on exactly while those that end
  // one are off. Both come from the one flag, so they cannot drift apart.
  enable_now({ID_QUICK_EDIT, ID_CLEAR_AND_EDIT}, !g_kept.editing);
  enable_now({ID_EDITOR_ABORT, ID_EDITOR_ADD, ID_EDITOR_SAVE}, g_kept.editing);
}

void show_top_menus() {
  // Takes the whole mask from g_kept, not just the bits changed last, so the same function serves
  // a single change and a newly built bar.
  wxMenuBar* bar = g_menu_bar;
  if (bar == nullptr) return;
  // Positions past the last menu are ignored (the library asserts on them).
  const int count = static_cast<int>(bar->GetMenuCount());
  // Bits count places on the bar as it stands, not rows of g_menu_titles. With the Assume menu
  // taken off, place 3 holds LogicView, and bit 3 then governs that menu.
  for (int p = 0; p < 12 && p < count; p++) bar->EnableTop(p, (g_kept.tops & (1 << p)) != 0);
}

BmpBut* toolbar_button_with_id(int id) {
  // Entries of g_toolbar_buttons can be null, hence the test before GetId.
  for (BmpBut* b : g_toolbar_buttons)
    if (b != nullptr && b->GetId() == id) return b;
  // Null when no button has the id; enable_edit_mode_menu then changes the menu item alone.
  return nullptr;
}

// Appends one row to menu; sub-menu entries open menus[row.submenu].
void append_row(wxMenu* menu, const MenuRow& row, wxMenu* const menus[]) {
  // Separator rows have null texts, so both are turned into empty strings before the kind is
  // looked at. In a label, wx takes what follows the tab as the accelerator: "Load Puzzle\tCtrl-O"
  // shows the name and binds Ctrl-O. run_menu_accelerator later reads the key back from the item.
  const wxString label = wxString::FromUTF8(row.label != nullptr ? row.label : "");
  const wxString help = wxString::FromUTF8(row.help != nullptr ? row.help : "");
  switch (row.kind) {
    case ITEM_SEPARATOR:
      menu->AppendSeparator();
      return;
    case ITEM_SUBMENU:
      // From here the parent menu owns the sub-menu and deletes it with itself. The row's submenu
      // number must be a valid index, as nothing here checks it.
      show_own_help_when_selected(menu->Append(row.id, label, menus[row.submenu], help));
      return;
    case ITEM_CHECK:
      menu->AppendCheckItem(row.id, label, help);
      return;
    case ITEM_RADIO:
      // wx puts neighbouring radio items into one group, and an item of another kind ends it. In
      // the "Styles for 3D" table, 144, 145 and 146 form one group that the separator closes.
      // Putting a row of another kind between them would split the group and let two sizes be
      // checked at once.
      menu->AppendRadioItem(row.id, label, help);
      return;
    // Leaves the switch, because a normal item can have a picture and a colour and is put together
    // by hand below.
    case ITEM_NORMAL:
      break;
  }
  // The menu owns the item once it is appended, so it is not deleted here.
  auto* item = new wxMenuItem(menu, row.id, label, help, wxITEM_NORMAL);
  // GTK makes an item that can show a picture only when the picture is
  // there before the item is appended.
  const bool picture = row.picture >= 0 && row.picture < BITMAP_COUNT && g_bitmaps[row.picture].IsOk();
  // A row with a negative picture number, one past the bitmaps, or one whose bitmap is not loaded
  // still gets its item, just without a picture. The index is tested before g_bitmaps is read with
  // it.
  if (picture) item->SetBitmap(g_bitmaps[row.picture]);
  menu->Append(item);
  // wxGTK makes the native item during Append, so work that needs it has to stay after that call.
  if (picture) show_menu_item_picture(item);
  // A negative colour means no mark. Black, 0x000000, would count as a colour, which is why the
  // test is not for zero.
  if (row.colour >= 0) mark_menu_item(item, row.colour);
}

// Fills menu k from its table, the sub-menus first; used[] marks the menus
// that end up on the bar or in a menu on it.
void fill_menu(int k, wxMenu* const menus[], bool full, bool used[]) {
  // Takes k as the index of both the table and the menu to fill, so g_menu_tables and menus[] have
  // to stay in step.
  const MenuTable& table = g_menu_tables[k];
  for (size_t i = 0; i < table.count; i++) {
    const MenuRow& row = table.rows[i];
    // Skipping the row before the recursion also skips the sub-menu it would open. In the simple
    // interface "Save Logic as Pattern" and "Number of Truths in VS" are therefore never marked in
    // used[], and build_menu_bar deletes their empty menus.
    if (row.level == FULL_ONLY && !full) continue;
    if (row.kind == ITEM_SUBMENU) {
      // The depth is not limited: "Puzzle" opens "Save Images", which opens "Image Background
      // Color". Let one row at most open a given sub-menu. A second one would append its rows
      // twice and give the same wxMenu two owners, and a table that led back to itself would never
      // finish.
      fill_menu(row.submenu, menus, full, used);
      // Marks the menu as owned by a parent, so that the clean-up in build_menu_bar leaves it
      // alone.
      used[row.submenu] = true;
    }
    // Also runs for sub-menu rows, which by now have their menu filled and need just the entry
    // that opens it.
    append_row(menus[k], row, menus);
  }
}

// Takes the bar from the frame, falling back to g_menu_bar when there is no frame. Afterwards both
// bar pointers of this code are null, so lookups find nothing until the next bar is in place.
void drop_menu_bar() {
  SimFrame* frame = g_main_frame;
  wxMenuBar* old = frame != nullptr ? frame->GetMenuBar() : g_menu_bar;
  // Detaching comes before the delete; otherwise the frame would keep a pointer to a deleted bar.
  if (frame != nullptr && old != nullptr) frame->SetMenuBar(nullptr);
  // Deletes the bar's menus and their sub-menus with it. A null pointer is fine here, which is the
  // case at start-up.
  delete old;
  // The menu taken off the bar is not deleted with the bar, so it needs its own delete.
  delete g_detached_menu;
  g_detached_menu = nullptr;
  g_menu_bar = nullptr;
}

}  // namespace

// ---- The bar ---------------------------------------------------------------------------------

void build_menu_bar(int /*rebuild*/) {
  // The interface switch rebuilds with rebuild 1; start-up builds with 0 on
  // a frame without a bar. Either way a bar that is there goes first.
  SimFrame* frame = g_main_frame;
  // Without a frame there is nothing to attach a bar to, and whatever bar exists is left as it
  // was.
  if (frame == nullptr) return;
  // 1. The old bar goes; a bar replaced without this would only be detached
  // by the frame, and stay.
  drop_menu_bar();

  // 2. The 22 menus, filled from their tables.
  const bool full = g_interface_level != 0;
  // The menus are all made before the first is filled, because a row of an early menu such as
  // "Puzzle" needs the pointer of a sub-menu that comes later in the array.
  wxMenu* menus[ALL_MENUS];
  // The empty braces start every flag at false. The flags decide at the end which menus have no
  // owner and must be deleted here.
  bool used[ALL_MENUS] = {};
  for (wxMenu*& m : menus) m = new wxMenu;
  for (int k = 0; k < TOP_MENUS; k++) {
    fill_menu(k, menus, full, used);
    // The top menus go onto the bar below, so they count as owned even though no row opens them.
    used[k] = true;
  }
  // The sub-menus of the full interface that the simple one leaves out.
  for (int k = 0; k < ALL_MENUS; k++)
    if (!used[k]) delete menus[k];

  // 3-4. The bar, attached to the frame.
  auto* bar = new wxMenuBar;
  // The bar takes over the menus. The long titles in column 0 are a start; set_menu_titles puts in
  // the right column further down. Appending in table order is what makes a bar place equal to a
  // table row until the Assume menu is removed.
  for (int k = 0; k < TOP_MENUS; k++) bar->Append(menus[k], wxString::FromUTF8(g_menu_titles[k][0]));
  fit_menu_bar(bar);
  frame->SetMenuBar(bar);
  // Has to be set before the steps below: set_menu_titles and the show functions work through
  // g_menu_bar and would return without doing anything while it is null.
  g_menu_bar = bar;

  // 5. The simple interface: no Assume menu on the bar.
  if (!full) g_detached_menu = bar->Remove(MENU_ASSUME);

  // 6. The titles for the layout.
  set_menu_titles((g_defs.settings & PREF_COMPACT) != 0);

  // 7. A new bar's items are all on: those that an open window (the
  // explorer, the methods library's viewer), the candidate editor, the undo
  // states or a refused resave turned off are off again, as they were asked
  // for last. The engine's words set the others again (sync_menus).
  show_save_items();
  // Reads g_kept.editing, so a bar rebuilt during an edit in the candidate editor still offers its
  // save, add and abort items.
  show_editor_items();
  show_top_menus();
  // The undo and redo states are not in g_kept; they are asked for here and set directly.
  enable_now(ID_UNDO, undo_enable_shown() != 0);
  enable_now(ID_REDO, redo_enable_shown() != 0);
}

// Any value other than 0 selects the short titles of column 1, such as "Exec" for "Execute". It
// looks at how many menus the bar has, so build_menu_bar calls it after the Assume menu has been
// removed.
void set_menu_titles(int short_titles) {
  wxMenuBar* bar = g_menu_bar;
  if (bar == nullptr) return;
  const int column = short_titles != 0 ? 1 : 0;
  const int count = static_cast<int>(bar->GetMenuCount());
  // The place on the bar, counted apart from the table row since the two differ once a menu is
  // missing.
  int at = 0;
  for (int row = 0; row < TOP_MENUS; row++) {
    // Skips the Assume title without moving on in the bar. With ten menus, row 3 is passed over,
    // row 4 "LogicView" goes to place 3, and row 10 "Help" to place 9. The count is tested too, so
    // that a bar which still has its Assume menu keeps every title in place.
    if (row == MENU_ASSUME && g_interface_level == 0 && count <= TOP_MENUS - 1) continue;
    // The bound keeps SetMenuLabel from being called with a place that the bar does not have.
    if (at < count) bar->SetMenuLabel(at, wxString::FromUTF8(g_menu_titles[row][column]));
    at++;
  }
  bar->Refresh();
}

// For the end of the frame: unlike drop_menu_bar it does not delete the bar, which the frame owns
// and deletes itself. The detached menu has no such owner and goes here. Afterwards lookups find
// no item, so late requests change nothing.
void forget_menu_bar() {
  delete g_detached_menu;
  g_detached_menu = nullptr;
  g_menu_bar = nullptr;
}

// ---- Items by id --------------------------------------------------------------------------------

void enable_menu_item(int id, bool on) {
  // The values are captured by copy, as the closure may run after this call has returned. The item
  // is looked up inside it, not before, so a bar rebuilt in between does not leave it with a
  // deleted item.
  run_on_gui([id, on] { enable_now(id, on); });
}

// Asking for a state that cannot be set, on a missing item, a plain one or a radio item to be
// switched off, is ignored.
void check_menu_item(int id, bool on) {
  run_on_gui([id, on] {
    wxMenuItem* item = find_item(id);
    if (item == nullptr || !item->IsCheckable()) return;
    // A radio item is unchecked by checking another of its group.
    if (!on && item->GetKind() == wxITEM_RADIO) return;
    // For a radio item this also unchecks the rest of its group: checking 61 clears 59 and 60 in
    // the "VOREL" menu.
    item->Check(on);
  });
}

// Must give its answer at once, so it reads the item on the caller's thread instead of going
// through run_on_gui; wx menus are to be used on the GUI thread. A missing or plain item counts as
// not checked.
bool menu_item_checked(int id) {
  wxMenuItem* item = find_item(id);
  return item != nullptr && item->IsCheckable() && item->IsChecked();
}

// ---- Groups of items ------------------------------------------------------------------------------

void enable_top_menus(int mask, int values) {
  // mask says which places to change and values gives their new state; bits of values outside mask
  // are dropped. With tops 0xfff, mask 0x0c and values 0x08, the result is 0xff3 | 0x08 = 0xffb:
  // place 2 goes off, place 3 is on and the others stay as they were.
  run_on_gui([mask, values] {
    g_kept.tops = (g_kept.tops & ~mask) | (values & mask);
    show_top_menus();
  });
}

void enable_cand_edit_menu(int on) {
  run_on_gui([on] {
    // Recorded first, then shown, because show_editor_items reads the state from g_kept. While no
    // bar exists, the record alone remains, and the next build applies it.
    g_kept.editing = on != 0;
    show_editor_items();
  });
}

void enable_cover_group_menu(int on) {
  // Not recorded in g_kept, so a rebuilt bar does not get this state back from build_menu_bar.
  run_on_gui([on] { enable_now({ID_EDIT_ALL_GROUPS, ID_EDIT_GROUP, ID_RETURN_TO_EDIT}, on != 0); });
}

void enable_edit_mode_menu(int on) {
  // Keeps each menu item and its toolbar button in the same state. A button that is not there is
  // passed over, and its menu item is still set.
  run_on_gui([on] {
    for (const EditModePair& p : kEditModePairs) {
      enable_now(p.item, on != 0);
      if (BmpBut* b = toolbar_button_with_id(p.button); b != nullptr) {
        b->Enable(on != 0);
        // Asks for a repaint so that the button's picture follows its new state.
        b->Refresh();
      }
    }
  });
}

void end_cover_group_edit(int request) {
  // Outside the cover group mode the call changes nothing, so g_request keeps whatever it held.
  if (!(g_logic_mode & MODE_COVER_GROUPS)) return;
  // The request and the mode at once: the engine's key handler reads them as
  // soon as it returns to its loop. Only the menus wait for the GUI thread.
  g_request = request;
  // The reverse of what the cover group view needs: the edit modes and the search for groups come
  // back, and the three items that leave the view go off.
  run_on_gui([] {
    enable_now({ID_MODE_C, ID_MODE_T, ID_MODE_A, ID_FIND_COVER_GROUPS}, true);
    enable_now({ID_EDIT_ALL_GROUPS, ID_EDIT_GROUP, ID_RETURN_TO_EDIT}, false);
  });
  g_logic_mode &= ~static_cast<uint32_t>(MODE_AUTO);
}

void enable_save_menu(int on) {
  run_on_gui([on] {
    // Goes through show_save_items instead of setting items here, so that the viewer's rule for
    // the pattern saves is applied in one place.
    g_kept.saves = on != 0;
    show_save_items();
  });
}

// For a change of the viewer or of the puzzle's file: no kept flag changes, but the rules in
// show_save_items can now give another result.
void show_save_items_again() {
  run_on_gui([] { show_save_items(); });
}

void enable_resave_menu(int on) {
  run_on_gui([on] {
    // Kept even while the viewer holds the resaves off. When the viewer closes and the items are
    // shown again, this last wish takes effect.
    g_kept.resaves = on != 0;
    show_save_items();
  });
}

// Just the value 1 turns the item on; 0 and every other value turn it off.
void enable_remove_assumptions(int kind) { enable_menu_item(ID_REMOVE_ASSUMPTIONS, kind == 1); }

void enable_menu_pair(int mask, int values) {
  static const int kPair[2] = {0, 2};
  for (int b = 0; b < 2; b++)
    if (mask & (1 << b)) enable_menu_item(kPair[b], (values & (1 << b)) != 0);
}

// ---- Accelerators --------------------------------------------------------------------------------

namespace {

// The item with the accelerator of the key in menu, searched depth first.
wxMenuItem* item_with_accelerator(wxMenu* menu, int flags, int key) {
  // The first match in menu order wins, so of two items with the same key the later one is not
  // reached this way.
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (wxMenu* sub = item->GetSubMenu(); sub != nullptr) {
      if (wxMenuItem* found = item_with_accelerator(sub, flags, key); found != nullptr) return found;
      // An entry that opens a sub-menu is never a match itself; only the items inside it are.
      continue;
    }
    // GetAccel makes a new object that the caller has to delete, or gives null for an item without
    // a key. The comparison is therefore stored first, and the delete comes before either way out.
    const wxAcceleratorEntry* accel = item->GetAccel();
    // The flags must be equal, not just contained: Shift-Ctrl-Z finds "Redo Last Change" and not
    // "Undo Last Change", whose key is Ctrl-Z.
    const bool match = accel != nullptr && accel->GetFlags() == flags && accel->GetKeyCode() == key;
    delete accel;
    if (match) return item;
  }
  return nullptr;
}

}  // namespace

// Returns true when a menu item has the key, even if it is disabled and nothing runs, and false
// when the key is free for the caller's other uses.
bool run_menu_accelerator(const wxKeyEvent& event) {
  wxMenuBar* bar = g_menu_bar;
  if (bar == nullptr) return false;
  int flags = wxACCEL_NORMAL;
  if (event.ControlDown()) flags |= wxACCEL_CTRL;
  if (event.AltDown()) flags |= wxACCEL_ALT;
  if (event.ShiftDown()) flags |= wxACCEL_SHIFT;
  int key = event.GetKeyCode();
  // Menu keys hold capital letters, so a small letter is raised by 32: 'z' is 122 and becomes 90,
  // 'Z'. Without this a key event that reports small letters would match no item.
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  // Only keys with Control or Alt, and the function keys, can be menu keys.
  if (!(flags & (wxACCEL_CTRL | wxACCEL_ALT)) && !(key >= WXK_F1 && key <= WXK_F24)) return false;
  // Walks the menus that are on the bar, so the items of a detached Assume menu have no keys in
  // the simple interface.
  for (size_t p = 0; p < bar->GetMenuCount(); p++) {
    wxMenu* menu = bar->GetMenu(p);
    wxMenuItem* item = item_with_accelerator(menu, flags, key);
    if (item == nullptr) continue;
    // A disabled item, or one whose top menu is disabled, takes its key and
    // does nothing (GTK would still run it through its own accelerator).
    if (!bar->IsEnabledTop(p) || !item->IsEnabled()) return true;
    // As a click: a check item changes its state first.
    int checked = -1;
    if (item->IsCheckable()) {
      // A radio item is always switched on, since choosing it again must not clear it; a check
      // item flips. A checked "Hide Logic" would get Check(false) here.
      item->Check(item->GetKind() == wxITEM_RADIO || !item->IsChecked());
      // Read back after the change, so the event carries the new state: 1 for on, 0 for off. Plain
      // items keep the -1 set above.
      checked = item->IsChecked() ? 1 : 0;
    }
    // Sent from the menu that directly holds the item, which may be a sub-menu, not from the top
    // menu found in the loop.
    item->GetMenu()->SendEvent(item->GetId(), checked);
    return true;
  }
  // No item on the bar has this key.
  return false;
}
