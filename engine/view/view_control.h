// View control: turning the view after the mouse and switching between the
// flat board and the 3D cube, choosing the drawing canvas, handing finished
// frames to the GUI (the view image and the 2D board image), the region
// bookkeeping of saved images, stepping through puzzles, paths, cover groups
// and the opacity, and the view loop's keys.
//
// view_key, drag_rotate, present_view and present_board run where the frame is
// drawn (the engine thread). go_previous, go_next and save_view_image run on
// the GUI thread; go_previous/go_next(0) change the current path, so their
// caller holds the model lock as for every edit.
#pragma once

#include <cstdint>

#include "engine/model/shared_word.h"
#include "engine/model/view_settings.h"
#include "engine/view/board.h"

// Where the view window and the saved board squares lie on the main canvas:
// the presented view image starts here (with the layout's offsets, less the
// board size), and the mouse maps panel points back through the same corner.
inline constexpr int VIEW_WINDOW_X = 685;
inline constexpr int VIEW_WINDOW_Y = 535;

// ---- View state -------------------------------------------------------------
// The view word g_view_flags, the angles g_view_rx, g_view_ry, g_view_rz and
// the other view settings a puzzle keeps are in engine/model/view_settings.h.
// The view flags the GUI asks for (same bits); initially 5.
extern SharedWord<int> g_view_flags_req;
// 1 while the 3D cube is shown, 0 for the flat board; the GUI reads it.
extern SharedWord<int> g_view3d;
// Mouse motion per radian of rotation is scaled by this: 1.0 or 0.5.
extern float g_mouse_sensitivity;
// Offsets of the light direction that shade the cube faces ([1] across,
// [2] up and down; [0] is not used).
extern float g_light_dir[3];
// The key 'R' toggles the chain colouring of ordered truths.
extern int g_chain_ramp;
// Set while an image export draws its frame: the flat view's presentation then
// writes what the screen shows back into the canvas.
extern int g_export_active;
// Frames handed on by present_view_sets.
extern int g_sets_frames;

// ---- Images handed to the GUI ---------------------------------------------------
inline constexpr int VIEW_IMAGE_W = 839;
inline constexpr int VIEW_IMAGE_H = 669;
inline constexpr int VIEW_IMAGE_STRIDE = VIEW_IMAGE_W * 3;  // 2517 bytes per row
// The view window of the main canvas: red, green, blue bytes, top row first.
extern uint8_t g_view_image[VIEW_IMAGE_H * VIEW_IMAGE_STRIDE];
// The 2D board: g_board_width pixels square, red, green, blue, rows of
// 3 * g_board_width bytes.
extern uint8_t g_board_image[BOARD_CANVAS_MAX * BOARD_CANVAS_MAX * 3];
inline constexpr int BOARD_PENDING_SLEEP_MS = 3;  // a turn of the board hand-over wait

// ---- Saved image regions --------------------------------------------------------------
struct ImageRegion {
  int x0, y0, x1, y1;  // main-canvas pixels
};
// The region saved last ("Save Image From Last Region"); kept for the run.
extern ImageRegion g_last_region;

// ---- Operations ---------------------------------------------------------------------------
// Turns the view (light 0) or moves the light (light 1) after the mouse.
void drag_rotate(int light);
// The tilt threshold check of the view loop's entry.
void check_tilt();
// With zbuf, every depth becomes empty (10000); with canvas, the 1250 x 950
// pixels are filled with the colour (0xRRGGBB).
void clear_canvas(uint8_t* canvas, int32_t* zbuf, int colour);
// 1: the board canvas becomes the drawing target with the board at (0, 0);
// 0: the main canvas, with the board origin where the view shows it.
void select_canvas(int board);
// Copies the view window of the main canvas into g_view_image (with the local
// contrast of the flat view) and calls draw_view_image.
void present_view();
// The presentation with the sets panel: with with_sets the panel is drawn at
// (SETS_PANEL_X, SETS_PANEL_Y) of the current target first; the frame is
// counted and presented as present_view does. The first argument is not read.
inline constexpr int SETS_PANEL_X = 1010;
inline constexpr int SETS_PANEL_Y = 200;
void present_view_sets(int ignored, int with_sets);
// Copies the board canvas into g_board_image, raises g_board_pending and
// posts CB_BOARD_READY; does not wait.
void present_board();
// The puzzle maker's board: the cube painted onto the board canvas with its
// values drawn and without the digit filter (the drawing copies of the style
// word and the filter, never the user's words), then presented without
// waiting.
void present_maker_board();
// Presents the board and waits, 3 ms a turn with the model lock released,
// until the GUI has drawn it (and, with wait_buttons, the mouse buttons are
// up). Leaves early when the engine is asked to quit.
void present_board_wait(int wait_buttons);
// Waits as present_board_wait does, without presenting.
void wait_board_drawn(int wait_buttons);
// The region bookkeeping of a saved image of the given type (2 the board
// square, 3 the board square with border, 1 the rubber-band region, 4 the
// last region): out receives the rectangle to save, clipped to the canvas.
// False when there is nothing to save.
bool view_image_region(int type, ImageRegion* out);
// Saves a region of the main canvas as an image (GUI thread). The board
// square, with or without its border, is saved at the grid size the user
// chose, also where the screen shows a smaller one; the rubber-band regions
// as the screen shows them.
void save_view_image(int type, const char* name);

// The view laid out at the grid size the user chose, from the object's making
// (on true) to restore() or its end, where the screen shows a smaller grid:
// for a frame drawn for an image of the grid. The layout of the screen comes
// back at the end, with a new frame asked for. GUI thread, the engine
// standing; nothing shows a frame drawn meanwhile.
class ChosenGridLayout {
 public:
  explicit ChosenGridLayout(bool on);
  ~ChosenGridLayout() { restore(); }
  ChosenGridLayout(const ChosenGridLayout&) = delete;
  ChosenGridLayout& operator=(const ChosenGridLayout&) = delete;
  void restore();

 private:
  bool active_ = false;
};
// The base set of the path whose open candidates hold the candidate:
// set | 0x8000 with its member position, or 0 when there is none.
int find_path_set(int path, int cand, int* position);
// One step through the edit buffer, wrapping at both ends (an empty buffer
// leaves path 0 current), then path_changed().
void step_path(bool forward);
void prev_cover_group();
void next_cover_group();
// Previous or next puzzle of the file (puzzle 1, posts a reload) or path of
// the edit buffer (puzzle 0).
void go_previous(int puzzle);
void go_next(int puzzle);
// The puzzle half of go_previous/go_next: from the current record, or from
// the record a pasted or made grid replaced (replaced_record), wrapping at
// both ends; with no place in the file, to the first or the last puzzle.
// Without a current puzzle file (the explorer opened, no file picked there
// yet) nothing changes and STEP_NO_PUZZLE_FILE is logged.
void step_puzzle(int forward);
inline constexpr char STEP_NO_PUZZLE_FILE[] = "No puzzle file selected\n";
// Opacity of the board texture up or down by 0.05.
void opacity_step(int up);
int null_view_op();
// The morph-drag step of the view loop: VL_ESCAPE after a morph, else 0.
int morph_drag_step();
// The view loop's key handler: 27 for a plain Esc (which also stops a running
// operation), else 0.
int view_key(int key);
