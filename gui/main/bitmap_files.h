// The button and menu bitmaps of the home folder's "bitmaps" folder, by
// number: the file names and the size of each picture. No wx here: the
// generator of the pictures (tools/make_bitmaps) and the loader of the main
// window read the same table.
//
// A '$' in a name makes the colour (64, 128, 192) transparent; every other
// file is an 8-bit palette bitmap whose palette entry 7 is its transparent
// colour. Slots 0 and 30 are both "none.bmp".
#pragma once

#include <cstring>

inline constexpr int BITMAP_COUNT = 102;

inline constexpr const char* g_bitmap_files[BITMAP_COUNT] = {
    "bitmaps/none.bmp",     "bitmaps/game8$.bmp",   "bitmaps/accept.bmp",   "bitmaps/open_s.bmp",
    "bitmaps/tez$s.bmp",    "bitmaps/game_s.bmp",   "bitmaps/tez$.bmp",     "bitmaps/cursor1$.bmp",
    "bitmaps/lbutl$.bmp",   "bitmaps/lbutr$.bmp",   "bitmaps/open.bmp",     "bitmaps/xx_row.bmp",
    "bitmaps/xx_col.bmp",   "bitmaps/xx_bit.bmp",   "bitmaps/xx_box.bmp",   "bitmaps/save.bmp",
    "bitmaps/lbutl$s.bmp",  "bitmaps/lbutr$s.bmp",  "bitmaps/lbutu$s.bmp",  "bitmaps/lbutd$s.bmp",
    "bitmaps/expo2$.bmp",   "bitmaps/n1$.bmp",      "bitmaps/n2$.bmp",      "bitmaps/n3$.bmp",
    "bitmaps/n4$.bmp",      "bitmaps/n5$.bmp",      "bitmaps/n6$.bmp",      "bitmaps/n7$.bmp",
    "bitmaps/n8$.bmp",      "bitmaps/n9$.bmp",      "bitmaps/none.bmp",     "bitmaps/n1$s.bmp",
    "bitmaps/n2$s.bmp",     "bitmaps/n3$s.bmp",     "bitmaps/n4$s.bmp",     "bitmaps/n5$s.bmp",
    "bitmaps/n6$s.bmp",     "bitmaps/n7$s.bmp",     "bitmaps/n8$s.bmp",     "bitmaps/n9$s.bmp",
    "bitmaps/arr2l$d.bmp",  "bitmaps/n1$d.bmp",     "bitmaps/n2$d.bmp",     "bitmaps/n3$d.bmp",
    "bitmaps/n4$d.bmp",     "bitmaps/n5$d.bmp",     "bitmaps/n6$d.bmp",     "bitmaps/n7$d.bmp",
    "bitmaps/n8$d.bmp",     "bitmaps/n9$d.bmp",     "bitmaps/arr2r$d.bmp",  "bitmaps/arr2$l.bmp",
    "bitmaps/arr2$r.bmp",   "bitmaps/arr2l$s.bmp",  "bitmaps/arr2r$s.bmp",  "bitmaps/open2$.bmp",
    "bitmaps/cand$a.bmp",   "bitmaps/cand$b.bmp",   "bitmaps/exp$m.bmp",    "bitmaps/find2$.bmp",
    "bitmaps/filt$b.bmp",   "bitmaps/filt$c.bmp",   "bitmaps/filt$a.bmp",   "bitmaps/filt$d.bmp",
    "bitmaps/filt$e.bmp",   "bitmaps/lbutu$.bmp",   "bitmaps/lbutd$.bmp",   "bitmaps/dead2$.bmp",
    "bitmaps/help2$.bmp",   "bitmaps/cutex$.bmp",   "bitmaps/modea$.bmp",   "bitmaps/modea$s.bmp",
    "bitmaps/modea$d.bmp",  "bitmaps/modec$.bmp",   "bitmaps/modec$s.bmp",  "bitmaps/modec$d.bmp",
    "bitmaps/modet$.bmp",   "bitmaps/modet$s.bmp",  "bitmaps/modet$d.bmp",  "bitmaps/cutax$d.bmp",
    "bitmaps/color1$.bmp",  "bitmaps/color2$.bmp",  "bitmaps/color3$.bmp",  "bitmaps/color4$.bmp",
    "bitmaps/color5$.bmp",  "bitmaps/filt$bs.bmp",  "bitmaps/filt$cs.bmp",  "bitmaps/filt$as.bmp",
    "bitmaps/filt$ds.bmp",  "bitmaps/filt$es.bmp",  "bitmaps/cutax$.bmp",   "bitmaps/cutaex$.bmp",
    "bitmaps/game0$.bmp",   "bitmaps/game1$.bmp",   "bitmaps/game2$.bmp",   "bitmaps/game3$.bmp",
    "bitmaps/game4$.bmp",   "bitmaps/game5$.bmp",   "bitmaps/game7$.bmp",   "bitmaps/game9$.bmp",
    "bitmaps/gamepp$.bmp",  "bitmaps/cm_del$.bmp",
};

// The bitmap the main window makes its custom cursor from.
inline constexpr int CURSOR_BITMAP = 7;

// The colour that a '$' file leaves transparent, and the palette entry that
// holds the transparent colour of the other files.
inline constexpr int MASK_RED = 64, MASK_GREEN = 128, MASK_BLUE = 192;
inline constexpr int PALETTE_MASK_ENTRY = 7;

inline bool masked_by_colour(const char* name) { return std::strchr(name, '$') != nullptr; }

// The menus show these pictures without a mask: they fill their whole square.
inline constexpr bool is_menu_picture(int n) {
  return n == 58 || n == 59 || n == 68 || (n >= 80 && n <= 84) || n == 101;
}

// Sides of the square pictures: the button pictures fit a 21 x 21 button with
// its 4-pixel margins; the menu pictures and the cursor are 16 x 16.
inline constexpr int BUTTON_PICTURE_SIDE = 13;
inline constexpr int MENU_PICTURE_SIDE = 16;
inline constexpr int bitmap_side(int n) {
  return n == CURSOR_BITMAP || is_menu_picture(n) ? MENU_PICTURE_SIDE : BUTTON_PICTURE_SIDE;
}

// The frame's icon, a PNG file in the same folder.
inline constexpr char FRAME_ICON_FILE[] = "bitmaps/vorel.png";
inline constexpr int FRAME_ICON_SIDE = 32;

// The step-solver window's icon, an icon file of the same side.
inline constexpr char SOLVER_ICON_FILE[] = "bitmaps/tez.ico";
// The puzzle file explorer's icon, an icon file of the same side.
inline constexpr char EXPLORER_ICON_FILE[] = "bitmaps/explore2.ico";
