/*
 * Creates the toolbar buttons and the cell-filter buttons and keeps their pictures, tooltips and
 * enabled states in step with the engine and the user's clicks. load_bitmaps has to run first,
 * because the create functions and all later picture changes take their bitmaps from g_bitmaps by
 * number. A function the engine may call gathers its values on the calling thread and passes the
 * button work through run_on_gui; that work looks up the button slots only when it runs and skips
 * empty ones. Clicks arrive in the two event handlers, which work on the GUI thread and update
 * g_filter_digits, the word holding both the filter number and one bit for each selected digit.
 * They then set g_redraw to ask for a new drawing.
 */
#include "gui/main/toolbar.h"

#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/stattext.h>

#include <cstdio>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/path_display.h"
#include "engine/view/view_control.h"
#include "gui/main/bmp_but.h"
#include "gui/main/colours.h"
#include "gui/main/engine_calls.h"
#include "gui/main/engine_park.h"
#include "gui/main/handover.h"
#include "gui/main/layout.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "platform/files.h"

// ---- Tables --------------------------------------------------------------------------------

namespace {

// Each text must fit in 64 bytes with its terminating zero; these take 54 characters plus the
// zero. A longer one would not compile.
constexpr char kDigitTips[9][64] = {
    "Select digit 1 alone; Control+Click adds or removes it", "Select digit 2 alone; Control+Click adds or removes it",
    "Select digit 3 alone; Control+Click adds or removes it", "Select digit 4 alone; Control+Click adds or removes it",
    "Select digit 5 alone; Control+Click adds or removes it", "Select digit 6 alone; Control+Click adds or removes it",
    "Select digit 7 alone; Control+Click adds or removes it", "Select digit 8 alone; Control+Click adds or removes it",
    "Select digit 9 alone; Control+Click adds or removes it",
};

constexpr char kCellTip[] =
    "CELL Filter: Cells with All Selected Candidates. SHIFT KEY: Cells With Any Selected Candidate, Gray for "
    "Multiple Candidates.";
constexpr char kHatchTip[] = "HATCH Filter: Highlight all Cells Seen by Assigned Digit";
constexpr char kHideTip[] = "HIDE Filter: Hide All Candidates Except Selected";
constexpr char kTruthTip[] = "TRUTH Filter: Truths that have Selected Number of Candidates";

}  // namespace

// The order is that of the filter numbers 0-3, which is also the order of g_filter_table and of
// the ids from 119 up. A reordering has to be made in all three.
const char* const g_filter_tips[FILTER_BUTTONS] = {kCellTip, kHatchTip, kHideTip, kTruthTip};

// A row's place is the button's index: the TB_ constants, the bits of the enable masks and the
// g_toolbar_help entries all count on it. Rows 1-9 are also the digits themselves, so
// digit_clicked(4) uses row 4. Only state changes at run time.
ToolbarEntry g_toolbar_table[TOOLBAR_BUTTONS] = {
    {7777, 60, 0, 0, 0, "CELL Filter: Cells with All Selected Candidates", "", 0, 0},
    {7778, 21, 31, 41, 0, kDigitTips[0], "", 0, 1},
    {7779, 22, 32, 42, 0, kDigitTips[1], "", 0, 2},
    {7780, 23, 33, 43, 0, kDigitTips[2], "", 0, 3},
    {7781, 24, 34, 44, 0, kDigitTips[3], "", 0, 4},
    {7782, 25, 35, 45, 0, kDigitTips[4], "", 0, 5},
    {7783, 26, 36, 46, 0, kDigitTips[5], "", 0, 6},
    {7784, 27, 37, 47, 0, kDigitTips[6], "", 0, 7},
    {7785, 28, 38, 48, 0, kDigitTips[7], "", 0, 8},
    {7786, 29, 39, 49, 0, kDigitTips[8], "", 0, 9},
    {137, 56, 57, 0, 0, "Hide Candidates and Logic ", "Show Candidates and Logic", 0, 10},
    {240, 1, 5, 0, 0, "Make a New Puzzle", "Accept Current Puzzle", 0, 11},
    {68, 6, 4, 0, 0, "Open the Tessel Solver", "", 0, 12},
    {63, 73, 74, 75, 0, "Draw Logic as Individual Candidates", "", 0, 13},
    {65, 70, 71, 72, 0, "Draw Logic as Truths (strong constraints), Autofill links (weak constraints)", "", 0, 14},
    {64, 76, 77, 78, 0, "Draw Logic as Truths (strong constraints) and links.", "", 0, 15},
    {66, 69, 30, 79, 0, "Apply Visible Assignments and Eliminations", "", 0, 16},
    {245, 10, 3, 0, 0, "Load Puzzle From the Puzzle List", "", 0, 17},
    {166, 20, 0, 0, 0, "Open Puzzle File Explorer", "", 0, 18},
    {241, 52, 54, 50, 0, "Undo Last Move (Ctrl Z)", "Previous Method.", 0, 19},
    {242, 51, 53, 40, 0, "Redo Last Move (ShiftCtrl Z)", "Next Method.", 0, 20},
    {243, 8, 16, 0, 0, "Previous Logic Path in Edit Buffer", "", 0, 21},
    {244, 9, 17, 0, 0, "Next Logic Path in Edit Buffer", "", 0, 22},
};

// The first tooltips are the filters' tips; no disabled bitmap.
ToolbarEntry g_filter_table[FILTER_BUTTONS] = {
    {119, 60, 85, 0, 0, kCellTip, "", 0, 0},
    {120, 61, 86, 0, 0, kHatchTip, "", 0, 1},
    {121, 62, 87, 0, 0, kHideTip, "", 0, 2},
    {122, 63, 88, 0, 0, kTruthTip, "", 0, 3},
};

// External linkage comes from the extern declaration in the header; a const array defined without
// it would be private to this source file.
const char kFilterButtonHelp[] =
    "The Cell Filter depends on the Show/Hide icon. [Hide mode]: the filter selects cells with assigned values that "
    "are set in the digit selector. [Show Mode]: the filter shows cells with candidates whose values are set in the "
    "digit selector. Both modes allow multiple digits in the digit selector.";

namespace {

// The argument must be a plain literal, since #d turns its spelling into text that joins the
// neighbouring strings at compile time: VOREL_DIGIT_HELP(3) yields "... the digit 3 for use in the
// filters...".
#define VOREL_DIGIT_HELP(d)                                                                                    \
  "This icon selects or deselects the digit " #d                                                                \
  " for use in the filters. Using Control_Click will add or subtract the digit from the currently selected "  \
  "digits."

constexpr char kUndoRedoHelp[] =
    "The left and right direction arrows control the undo buffer. Any change to the current logic is saved in the "
    "undo buffer, including AUR markings";
constexpr char kPathArrowsHelp[] =
    "The left and right arrow buttons change the edit buffer selection up and down. The edit buffer can hold up to "
    "5000 logic paths for the current grid. The lower left status bar shows the number of paths and the selected "
    "path in the edit buffer.";

}  // namespace

// One text for each button, by index. With too few entries the last pointers would be null, and
// create_toolbar reads all 23.
const char* const g_toolbar_help[TOOLBAR_BUTTONS] = {
    "The currently selected filter icon indicates which filter is currently active. Clicking the icon will also "
    "invert the currently selected digits.",
    VOREL_DIGIT_HELP(1),
    VOREL_DIGIT_HELP(2),
    VOREL_DIGIT_HELP(3),
    VOREL_DIGIT_HELP(4),
    VOREL_DIGIT_HELP(5),
    VOREL_DIGIT_HELP(6),
    VOREL_DIGIT_HELP(7),
    VOREL_DIGIT_HELP(8),
    VOREL_DIGIT_HELP(9),
    "Toggling the Hide/Show icon will hide or show all candidates and all logic. It is used mostly for solving "
    "puzzles manually without candidates.",
    "Pressing the Puzzle Maker icon will make a new puzzle according to the current puzzle maker settings. The "
    "number in the lower right of the icon is the currently set difficulty level. All puzzle maker settings are "
    "found in the [Settings] / [Puzzle Maker] menu.",
    "The Solver icon opens the Tessel Sudoku Solver. The solver remains open until closed by the user.",
    "The C in CAT sets the logic edit mode to [Edit candidates]. In this mode, double click any candidate to add or "
    "remove it from the current logic. Vorel will automatically connect truths and link them with links.\nSee "
    "Help/Tutorials/Tutorial 1 for examples.",
    "The A in CAT sets the logic edit mode to [Edit Truths, Auto]. In this mode, clicking on any 2 candidates in "
    "the same house will place all candidates of that value in a truth. Vorel will then auto link all truths in the "
    "logic.\nSee Help/Tutorials/Tutorial 1 for examples.",
    "The T in CAT sets the logic edit mode to [Edit Truths]. In this mode, clicking on any 2 candidates in the same "
    "house will place all candidates of that value in a truth.  Truths must then be linked manually.\nSee "
    "Help/Tutorials/Tutorial 1 for examples.",
    "The Apply Logic icon is active whenever the current logic produces eliminations or assignments. Clicking the "
    "icon will apply all current eliminations and assignments to the grid. The logic will not be erased.",
    "The Loadfile icon will load or reload the puzzle currently showing in the drop down puzzle list to the left "
    "of the icon.",
    "The Eyeglass icon opens the Puzzle File Explorer. The PFE will remain open until closed by the user.",
    kUndoRedoHelp,
    kUndoRedoHelp,
    kPathArrowsHelp,
    kPathArrowsHelp,
};

#undef VOREL_DIGIT_HELP

// ---- State ---------------------------------------------------------------------------------

wxBitmap g_bitmaps[BITMAP_COUNT];
wxMask* g_bitmap_masks[BITMAP_COUNT] = {};
int g_bitmaps_loaded = 0;
wxCursor g_custom_cursor;
// A slot is null until its button is created and again after forget_toolbar_button, so code that
// uses one tests it first.
BmpBut* g_toolbar_buttons[TOOLBAR_BUTTONS] = {};
BmpBut* g_filter_buttons[FILTER_BUTTONS] = {};
// Kept apart from the filter bits in g_filter_digits: a click on button 0 steps on from this
// value, whatever the engine or a reset has done to the word.
int g_cell_filter = 0;
int g_shown_edit_mode = 12345;

namespace {

constexpr int kButtonY = 5;
constexpr int kToolbarButtonSide = 21;
constexpr int kFilterButtonSide = 24;
constexpr int kFilterButtonX = 13;
// The four buttons start at x = 13, 44, 75 and 106; at 24 pixels wide they leave gaps of 7 pixels.
constexpr int kFilterButtonStep = 31;
constexpr int kFilterButtonY = 10;
constexpr int kDigitBitShift = 5;  // bit d + 5 of g_filter_digits: digit d selected

// A number outside the table gives an empty bitmap instead of reading past the array. That bitmap
// is static because the function returns a reference.
const wxBitmap& bitmap(int n) {
  static const wxBitmap none;
  return n >= 0 && n < BITMAP_COUNT ? g_bitmaps[n] : none;
}

BmpBut* toolbar_button(int i) { return i >= 0 && i < TOOLBAR_BUTTONS ? g_toolbar_buttons[i] : nullptr; }

// Accepts null, so callers can pass a slot without testing it, even before the buttons exist.
void show_bitmap(BmpBut* b, int n) {
  if (b == nullptr) return;
  b->SetBitmapLabel(bitmap(n));
  b->Refresh();
}

// For d from 1 to 9: digit 1 is bit 6 (64), digit 9 is bit 14 (16384). The bits lie clear of the
// filter number in the low bits of the same word.
int digit_bit(int d) { return 1 << (d + kDigitBitShift); }

// A plain picture of the size the slot's file should have: grey with a darker edge.
wxBitmap placeholder(int n) {
  const int side = bitmap_side(n);
  wxImage image(side, side);
  for (int y = 0; y < side; y++)
    for (int x = 0; x < side; x++) {
      const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
      const unsigned char v = edge ? 0x80 : 0xc8;
      image.SetRGB(x, y, v, v, v);
    }
  return wxBitmap(image);
}

void log_load_failure(const char* name) {
  // snprintf cuts a very long name off at the buffer's end and still terminates the line.
  char line[512];
  std::snprintf(line, sizeof line, kBitmapLoadFailure, name);
  log_text(line, 3);
}

// Loads one file; false when it is missing or unreadable.
bool load_picture(const char* name, wxImage& image) {
  const wxString path = wxString::FromUTF8(name);
  // A missing file is sorted out before wxWidgets tries to open it; the caller logs both kinds of
  // failure in the same way.
  if (!platform::path_exists(name)) return false;
  wxLogNull quiet;  // the failure is ours to report
  return image.LoadFile(path, wxBITMAP_TYPE_BMP) && image.IsOk();
}

// The transparent colour: (64, 128, 192) for a '$' name, else the colour of
// palette entry 7, which the BMP reader leaves with the image (a mask made
// from a palette index is not supported here). A file without a palette is
// shown without a mask.
void set_mask_colour(const char* name, wxImage& image) {
  if (masked_by_colour(name)) {
    image.SetMaskColour(MASK_RED, MASK_GREEN, MASK_BLUE);
    return;
  }
  const wxPalette& palette = image.GetPalette();
  unsigned char r, g, b;
  // The count must exceed 7 for entry 7 to exist. r, g and b are set only by a successful GetRGB,
  // so the tests have to stay in this order ahead of SetMaskColour.
  if (palette.IsOk() && palette.GetColoursCount() > PALETTE_MASK_ENTRY &&
      palette.GetRGB(PALETTE_MASK_ENTRY, &r, &g, &b))
    image.SetMaskColour(r, g, b);
}

// ---- The button work, on the GUI thread ------------------------------------------------------

void reset_toolbar_now(int mask) {
  // Buttons and words together: a digit chosen after the engine's reset
  // (before this ran) loses its bit with its button.
  g_filter_digits &= FILTER_MODE_MASK;
  g_selected_digit = 0;
  // This puts the three mode buttons back to their normal pictures too, but leaves
  // g_shown_edit_mode as it was. update_mode_icons_now must therefore be told of a new puzzle to
  // mark the mode again.
  for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
    g_toolbar_table[i].state = 0;
    show_bitmap(g_toolbar_buttons[i], g_toolbar_table[i].normal);
  }
  set_toolbar_enables(mask != 0 ? mask : TOOLBAR_DEFAULT_MASK);
}

// Changes pictures only: filter 0 appears chosen, while g_cell_filter and the filter word stay as
// they are.
void reset_filter_buttons_now() {
  for (int k = 0; k < FILTER_BUTTONS; k++)
    show_bitmap(g_filter_buttons[k], k == 0 ? g_filter_table[k].selected : g_filter_table[k].normal);
}

void set_toolbar_enables_now(int mask) {
  // The shift stands in the loop header so that it also happens on continue; otherwise an empty
  // slot or an unchanged button would put the remaining bits on the wrong buttons. Buttons already
  // in the wanted state are left alone and not repainted.
  for (int i = 0; i < TOOLBAR_BUTTONS; i++, mask >>= 1) {
    BmpBut* b = g_toolbar_buttons[i];
    const bool on = (mask & 1) != 0;
    if (b == nullptr || b->IsEnabled() == on) continue;
    b->Enable(on);
    b->Refresh();
  }
}

// Here the mask picks the buttons to touch, and a 0 bit leaves its button as it is. In
// set_toolbar_enables_now a 0 bit disables.
void enable_buttons_now(int mask, bool on) {
  for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
    BmpBut* b = g_toolbar_buttons[i];
    if (b == nullptr || !(mask & (1 << i))) continue;
    b->Enable(on);
    b->Refresh();
  }
}

void set_toolbar_icon_now(int button, int n, int tip) {
  BmpBut* b = toolbar_button(button);
  if (b == nullptr) return;
  show_bitmap(b, n);
  const ToolbarEntry& row = g_toolbar_table[button];
  // With tip 1 or 2 the tooltip changes along with the picture; any other value keeps the present
  // one.
  if (tip == 1) b->SetToolTip(wxString::FromUTF8(row.tip1));
  if (tip == 2) b->SetToolTip(wxString::FromUTF8(row.tip2));
}

void update_mode_icons_now(int mode, bool just_loaded) {
  // An unchanged mode needs no work, except after a load: the toolbar reset may have cleared the
  // marked button although the mode word is the same.
  if (!just_loaded && mode == g_shown_edit_mode) return;
  int shown = -1;
  // Truths with auto must be tested before truths alone, or A would never show. When neither
  // truths nor candidates is set, shown stays -1 and all three buttons get their normal picture.
  if ((mode & MODE_TRUTHS) && (mode & MODE_AUTO))
    shown = TB_MODE_A;
  else if (mode & MODE_TRUTHS)
    shown = TB_MODE_T;
  else if (mode & MODE_CANDIDATES)
    shown = TB_MODE_C;
  for (int i = TB_MODE_C; i <= TB_MODE_T; i++) {
    BmpBut* b = g_toolbar_buttons[i];
    if (b != nullptr) b->SetBitmapLabel(bitmap(i == shown ? g_toolbar_table[i].selected : g_toolbar_table[i].normal));
  }
  g_shown_edit_mode = mode;
}

// A digit button is clicked: digit d, with Control when it toggles.
void digit_clicked(int d, bool control) {
  bool cleared_other = false;
  // A plain click first takes every other selected digit out of the filter word; with Control the
  // others keep their bits and buttons.
  if (!control) {
    for (int j = 1; j <= 9; j++) {
      ToolbarEntry& row = g_toolbar_table[j];
      if (j == d || row.state != 1) continue;
      show_bitmap(g_toolbar_buttons[j], row.normal);
      g_filter_digits &= ~digit_bit(j);
      g_selected_digit = 0;
      row.state = 0;
      cleared_other = true;
    }
  }
  ToolbarEntry& row = g_toolbar_table[d];
  BmpBut* b = g_toolbar_buttons[d];
  // cleared_other keeps a digit selected when the click has just removed others. With 3 and 5
  // selected, a plain click on 3 drops 5 and keeps 3; a second click finds nothing to clear and
  // turns 3 off. Without that flag the first click would leave no digit at all.
  if (row.state == 0 || cleared_other) {
    if (b != nullptr) b->SetBitmapLabel(bitmap(row.selected));
    row.state = 1;
    g_filter_digits |= digit_bit(d);
    g_selected_digit = d;
  } else {
    if (b != nullptr) b->SetBitmapLabel(bitmap(row.normal));
    row.state = 0;
    // Only this digit's bit goes. After Control+Click has removed 5 from 3 and 5, the bit of 3
    // remains while g_selected_digit is 0.
    g_filter_digits &= ~digit_bit(d);
    g_selected_digit = 0;
  }
  if (b != nullptr) b->Refresh();
  g_redraw = 1;
}

}  // namespace

// ---- Bitmaps ------------------------------------------------------------------------------

void load_bitmaps() {
  // A second pass would replace the bitmaps and leave earlier copies of the g_bitmap_masks
  // pointers without an owner to rely on.
  if (g_bitmaps_loaded) return;
  for (int i = 0; i < BITMAP_COUNT; i++) {
    const char* name = g_bitmap_files[i];
    wxImage image;
    if (!load_picture(name, image)) {
      log_load_failure(name);
      g_bitmaps[i] = placeholder(i);
    } else {
      set_mask_colour(name, image);
      g_bitmaps[i] = wxBitmap(image);
      if (!g_bitmaps[i].IsOk()) {
        log_load_failure(name);
        g_bitmaps[i] = placeholder(i);
      }
    }
    // Taken after the slot has its final bitmap, because the mask belongs to that bitmap. It is
    // null for a placeholder and for a picture without a mask colour.
    g_bitmap_masks[i] = g_bitmaps[i].GetMask();
  }
  g_bitmaps_loaded = 1;
  // Must follow the loop, which fills the slot the cursor is made from; if the file failed to
  // load, the cursor is made from the placeholder.
  g_custom_cursor = wxCursor(g_bitmaps[CURSOR_BITMAP].ConvertToImage());
}

bool set_frame_icon() {
  if (g_main_frame == nullptr) return false;
  wxImage image;
  bool ok = platform::path_exists(FRAME_ICON_FILE);
  if (ok) {
    wxLogNull quiet;
    // wxWidgets reads PNG only once its handler is registered, which has to happen before this
    // call; BMP support is there from the start. Without the handler the load fails and the
    // function returns false.
    ok = image.LoadFile(wxString::FromUTF8(FRAME_ICON_FILE), wxBITMAP_TYPE_PNG) && image.IsOk();
  }
  if (!ok) {
    log_load_failure(FRAME_ICON_FILE);
    return false;
  }
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  g_main_frame->SetIcon(icon);
  return true;
}

// ---- Creation ---------------------------------------------------------------------------------

void create_toolbar(int mask) {
  const wxColour background = frame_colour();
  for (int i = 0; i < TOOLBAR_BUTTONS; i++) {
    ToolbarEntry& row = g_toolbar_table[i];
    row.state = 0;
    // The digit buttons and Hide/Show stand 23 pixels apart; the buttons
    // after the puzzle list move with the layout.
    int offset = 0;
    if (i >= 2 && i <= 10) offset = -i;
    if (i == 11) offset = -4;
    if (i >= 19) offset = g_toolbar_x;
    // Button 10 lands at 240 + 3 - 10 = 233 and button 11 at 264 + 3 - 4 = 263. With g_toolbar_x
    // at 40, button 20 lands at 480 + 3 + 40 = 523. Buttons 17 and 18 get no layout offset here;
    // place_toolbar_buttons moves them.
    const int x = 24 * row.column + 3 + offset;
    // The frame, as the parent window, owns the button and destroys it; g_toolbar_buttons only
    // refers to it. The frame must exist by now.
    auto* b = new BmpBut(g_main_frame, row.id, bitmap(row.normal), wxPoint(x, kButtonY),
                         wxSize(kToolbarButtonSide, kToolbarButtonSide), 0);
    b->SetBackgroundColour(background);
    b->SetToolTip(wxString::FromUTF8(row.tip1));
    b->SetBitmapPressed(bitmap(row.selected));
    b->SetBitmapDisabled(bitmap(row.disabled));
    b->SetHelpText(wxString::FromUTF8(g_toolbar_help[i]));
    g_toolbar_buttons[i] = b;
  }
  // The filter buttons get their help texts as they are made.
  reset_toolbar(mask);
}

void create_filter_buttons() {
  const wxColour background = frame_colour();
  for (int k = 0; k < FILTER_BUTTONS; k++) {
    ToolbarEntry& row = g_filter_table[k];
    row.state = 0;
    auto* b = new BmpBut(g_main_panel, row.id, bitmap(row.normal),
                         wxPoint(kFilterButtonStep * row.column + kFilterButtonX, kFilterButtonY),
                         wxSize(kFilterButtonSide, kFilterButtonSide), 0);
    b->SetBackgroundColour(background);
    b->SetToolTip(wxString::FromUTF8(g_filter_tips[k]));
    b->SetBitmapPressed(bitmap(row.selected));
    b->SetHelpText(kFilterButtonHelp);
    g_filter_buttons[k] = b;
  }
  reset_filter_buttons();
}

// Compares addresses and never uses the button, so it can be called while the button is being
// destroyed. Button work still waiting for the GUI thread then finds an empty slot and skips it.
void forget_toolbar_button(BmpBut* button) {
  for (auto& b : g_toolbar_buttons)
    if (b == button) b = nullptr;
  for (auto& b : g_filter_buttons)
    if (b == button) b = nullptr;
}

// ---- What the engine calls --------------------------------------------------------------------

void reset_toolbar(int mask) {
  // At once: the engine evaluates and draws right after it loads a puzzle.
  g_filter_digits = 0;
  g_selected_digit = 0;
  // The digits are cleared a second time when this runs, since the user may have clicked one
  // meanwhile. The filter bits survive that second pass, so a filter chosen in between is kept.
  run_on_gui([mask] { reset_toolbar_now(mask); });
}

void reset_filter_buttons() { run_on_gui([] { reset_filter_buttons_now(); }); }

void set_toolbar_enables(int mask) {
  run_on_gui([mask] { set_toolbar_enables_now(mask); });
}

// A mask of 0 cannot disable the whole toolbar through this function; set_toolbar_enables(0) does
// that.
void enable_toolbar(int mask) { set_toolbar_enables(mask != 0 ? mask : TOOLBAR_DEFAULT_MASK); }

void enable_toolbar_buttons(int mask) {
  run_on_gui([mask] { enable_buttons_now(mask, true); });
}

void disable_toolbar_buttons(int mask) {
  run_on_gui([mask] { enable_buttons_now(mask, false); });
}

int toolbar_enable_mask() {
  // The mask is read from the buttons themselves, not from a stored copy, and an empty slot counts
  // as disabled. The result has the bit order set_toolbar_enables takes.
  return ask_gui<int>(
      [] {
        int mask = 0;
        for (int i = 0; i < TOOLBAR_BUTTONS; i++)
          if (g_toolbar_buttons[i] != nullptr && g_toolbar_buttons[i]->IsEnabled()) mask |= 1 << i;
        return mask;
      },
      0);
}

void set_toolbar_icon(int button, int n, int tip) {
  // Above 101 nothing changes, the tooltip included.
  if (n < 0 || n >= BITMAP_COUNT || button < 0 || button >= TOOLBAR_BUTTONS) return;
  // The values are captured by copy because the button work may run after this function has
  // returned.
  run_on_gui([button, n, tip] { set_toolbar_icon_now(button, n, tip); });
}

int maker_icon_bitmap(int level) {
  // Level 3 gives bitmap 95 and level 5 gives 97. From 6 on, two levels share a bitmap; 10-15 and
  // negative levels fall through to 92, the bitmap of level 0.
  if (level >= 0 && level <= 5) return 92 + level;
  if (level == 6 || level == 7) return 98;
  if (level == 8 || level == 9) return 99;
  if (level >= 16) return 100;
  return 92;
}

void update_maker_icon() {
  // The level is the low 16 bits of the options word, so it cannot be negative here. It is read on
  // the calling thread, and only the finished bitmap number goes to the GUI thread.
  const int n = maker_icon_bitmap(static_cast<int>(g_maker_options & 0xffff));
  run_on_gui([n] { show_bitmap(g_toolbar_buttons[TB_MAKER], n); });
}

void update_mode_icons() {
  // The words as they are at the call: the engine clears the load flag once
  // the new puzzle is shown.
  const int mode = static_cast<int>(g_logic_mode & (MODE_AUTO | MODE_COVER_GROUPS | MODE_CANDIDATES | MODE_TRUTHS));
  const bool just_loaded = g_just_loaded != 0;
  run_on_gui([mode, just_loaded] { update_mode_icons_now(mode, just_loaded); });
}

// ---- The filters ------------------------------------------------------------------------------

void select_cell_filter(int f) {
  // The buttons are changed directly below, without run_on_gui, so this has to be called on the
  // GUI thread, as both event handlers do.
  if (f < 0 || f >= FILTER_BUTTONS) return;
  for (int k = 0; k < FILTER_BUTTONS; k++)
    show_bitmap(g_filter_buttons[k], k == f ? g_filter_table[k].selected : g_filter_table[k].normal);
  // Replaces the filter number and keeps the digits: with only digit 4 selected (512), choosing
  // filter 2 gives 514.
  g_filter_digits.update([f](int w) { return (w & ~FILTER_MODE_MASK) | f; });
  // The engine writes the counter texts too: slot 0 only while it stands.
  if (EnginePark park(EnginePark::kQuery); park)
    std::snprintf(g_panel_values[0], PANEL_TEXT_SIZE, "%s", g_filter_names[f]);
  // The counter on the panel is updated even when the engine could not be parked and slot 0 was
  // left unwritten.
  if (g_main_panel != nullptr && g_counter_values[0] != nullptr) {
    g_main_panel->set_counter_text(g_counter_values[0], g_filter_names[f]);
    g_counter_values[0]->Refresh();
  }
  BmpBut* icon = g_toolbar_buttons[TB_FILTER];
  if (icon != nullptr) {
    icon->SetBitmapLabel(bitmap(g_filter_table[f].selected));
    icon->SetToolTip(wxString::FromUTF8(g_filter_tips[f]));
    icon->Refresh();
  }
  g_cell_filter = f;
  g_redraw = 1;
}

void SimPanel::OnFilterButton(wxCommandEvent& event) {
  note_route(Route::kPanelFilterButton);
  // Ids 119-122 become filters 0-3; the range test drops any other id.
  const int f = event.GetId() - ID_FILTER_FIRST;
  if (f >= 0 && f < FILTER_BUTTONS) select_cell_filter(f);
}

void SimFrame::OnToolButton(wxCommandEvent& event) {
  if (route_stops(Route::kFrameToolButton)) return;
  const int id = event.GetId();
  auto* clicked = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (id == ID_PREV_PATH || id == ID_NEXT_PATH) {
    // With Shift the previous or next puzzle of the file, else the previous
    // or next path of the edit buffer.
    const int shift = g_button_modifiers & MOD_SHIFT;
    // When the engine cannot be parked the step is skipped, but the button is still repainted and
    // a redraw requested.
    if (EnginePark park; park) {
      if (id == ID_PREV_PATH)
        go_previous(shift);
      else
        go_next(shift);
    }
    BmpBut* b = g_toolbar_buttons[id == ID_PREV_PATH ? TB_PREV_PATH : TB_NEXT_PATH];
    if (b != nullptr) b->Refresh();
    g_redraw = 1;
  } else if (id == ID_FILTER_ICON) {
    // Steps round the filters: from 3 the next is (3 + 1) % 4 = 0.
    select_cell_filter((g_cell_filter + 1) % FILTER_BUTTONS);
    if (clicked != nullptr) clicked->Refresh();
    g_redraw = 1;
  } else if (id > ID_FILTER_ICON && id < ID_TOOL_LAST) {
    // Ids 7778-7786 less 7777 give the digits 1-9, so the branch condition keeps the table index
    // in range.
    digit_clicked(id - ID_FILTER_ICON, (g_button_modifiers & MOD_CONTROL) != 0);
  } else if (id == ID_TOOL_LAST) {
    if (clicked != nullptr) clicked->Refresh();
    g_redraw = 1;
  }
}

// ---- Layout and colours -----------------------------------------------------------------------

void place_toolbar_buttons(bool full, int list_grown) {
  const int origin = g_toolbar_x + list_grown;
  for (int i = TB_LOAD; i < TOOLBAR_BUTTONS; i++) {
    BmpBut* b = g_toolbar_buttons[i];
    if (b == nullptr) continue;
    // With g_toolbar_x at 10 and list_grown at 5 the origin is 15: button 17 goes to 15 + 408 + 3
    // = 426, or 423 in the full layout, and button 19 to 474 in both.
    int x = origin + 24 * i + 3;
    // In the full layout Load and Explorer sit 3 pixels further left.
    if (full && i < TB_UNDO) x -= 3;
    b->Move(x, kButtonY);
  }
  for (BmpBut* b : g_filter_buttons)
    if (b != nullptr) b->Show(full);
}

void set_toolbar_backgrounds(const wxColour& colour) {
  for (BmpBut* b : g_toolbar_buttons)
    if (b != nullptr) {
      b->SetBackgroundColour(colour);
      b->Refresh();
    }
  // The filter buttons stand on the panel, which takes the colour too.
  for (BmpBut* b : g_filter_buttons)
    if (b != nullptr) {
      b->SetBackgroundColour(colour);
      b->Refresh();
    }
}
