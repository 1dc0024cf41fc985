// The toolbar: 23 bitmap buttons along the top of the main frame, and the
// four cell-filter buttons on the display panel. The bitmaps of the "bitmaps"
// folder and the custom cursor, the two button tables, the creation of the
// buttons, their enable masks, the icons that follow the edit mode and the
// maker's level, the digit selector (buttons 1-9) with the cell filter, and
// the two edit-buffer arrows.
//
// The engine calls reset_toolbar, reset_filter_buttons, enable_toolbar_buttons,
// disable_toolbar_buttons, set_toolbar_icon and update_maker_icon
// (engine/gui_api.h) from its thread, and
// through the menus' state also enable_toolbar and update_mode_icons: on the
// engine thread each of them hands its button work to the GUI thread.
// reset_toolbar clears the filter word and the selected digit at once on the
// calling thread (the engine draws with them right after).
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/cursor.h>

#include <cstdint>

#include "gui/main/bitmap_files.h"

class BmpBut;
class wxMask;

// One row of a button table.
struct ToolbarEntry {
  int32_t id;
  int16_t normal;    // bitmap numbers (indexes of g_bitmaps)
  int16_t selected;
  int16_t disabled;
  int16_t spare;
  const char* tip1;
  const char* tip2;
  int16_t state;     // 1 while a digit button is selected
  int16_t column;
};

inline constexpr int TOOLBAR_BUTTONS = 23;
inline constexpr int FILTER_BUTTONS = 4;
// Every button enabled but Undo (19) and Redo (20).
inline constexpr int TOOLBAR_DEFAULT_MASK = 0xe7ffff;

// Ids this part handles.
enum : int {
  ID_PREV_PATH = 243,
  ID_NEXT_PATH = 244,
  ID_FILTER_ICON = 7777,  // button 0
  ID_DIGIT_1 = 7778,      // buttons 1-9: 7778-7786
  ID_TOOL_LAST = 7787,    // the end of the routed range; no button carries it
  ID_FILTER_FIRST = 119,  // the filter buttons: 119-122
};

// Buttons by index.
enum : int {
  TB_FILTER = 0,
  TB_HIDE_SHOW = 10,
  TB_MAKER = 11,
  TB_SOLVER = 12,
  TB_MODE_C = 13,
  TB_MODE_A = 14,
  TB_MODE_T = 15,
  TB_APPLY = 16,
  TB_LOAD = 17,
  TB_UNDO = 19,
  TB_REDO = 20,
  TB_PREV_PATH = 21,
  TB_NEXT_PATH = 22,
};

extern ToolbarEntry g_toolbar_table[TOOLBAR_BUTTONS];
extern ToolbarEntry g_filter_table[FILTER_BUTTONS];
// The filters' tooltips (the names are the engine's g_filter_names).
extern const char* const g_filter_tips[FILTER_BUTTONS];
// The context-help texts of the toolbar buttons and of the filter buttons.
extern const char* const g_toolbar_help[TOOLBAR_BUTTONS];
extern const char kFilterButtonHelp[];

extern wxBitmap g_bitmaps[BITMAP_COUNT];
extern wxMask* g_bitmap_masks[BITMAP_COUNT];  // owned by the bitmaps
extern int g_bitmaps_loaded;
extern wxCursor g_custom_cursor;
extern BmpBut* g_toolbar_buttons[TOOLBAR_BUTTONS];
extern BmpBut* g_filter_buttons[FILTER_BUTTONS];
// The cell filter 0-3 as the GUI last chose it.
extern int g_cell_filter;
// The edit-mode bits the three mode buttons show; 12345 at first, a value no
// mode word takes.
extern int g_shown_edit_mode;

// Loads the 102 bitmaps once, with their masks, and the custom cursor. A file
// that cannot be loaded is logged and its slot gets a plain placeholder.
void load_bitmaps();
// The 23 toolbar buttons on the main frame; ends with reset_toolbar(mask).
void create_toolbar(int mask);
// The four filter buttons on the display panel; ends with
// reset_filter_buttons().
void create_filter_buttons();
// Bit i of mask enables (1) or disables (0) button i.
void set_toolbar_enables(int mask);
// Mask 0 stands for TOOLBAR_DEFAULT_MASK.
void enable_toolbar(int mask);
// Bit i set while button i is enabled.
int toolbar_enable_mask();
// Shows the edit mode of g_logic_mode on buttons 13-15.
void update_mode_icons();
// Filter 0-3: the filter buttons, the filter word, the first counter and
// button 0 show it.
void select_cell_filter(int filter);
// Button 11's bitmap for a maker level.
int maker_icon_bitmap(int level);

// The main frame's layout: buttons 17-22 after the puzzle list (list_grown
// pixels further right when the list is wider than the layout's width), the
// filter buttons only in the full layout.
void place_toolbar_buttons(bool full, int list_grown = 0);
// The frame colour as the buttons' background.
void set_toolbar_backgrounds(const wxColour& colour);
// The frame's icon from FRAME_ICON_FILE; false (logged) when it cannot be read.
bool set_frame_icon();

// A button going away leaves its slot empty.
void forget_toolbar_button(BmpBut* button);

// The log line of a bitmap file that cannot be loaded.
inline constexpr char kBitmapLoadFailure[] = "Can't load bitmap %s\n";
