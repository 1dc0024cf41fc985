// Image export: a region of the main canvas saved as a PNG file, with a
// one-third-size sharpened thumbnail when the preferences ask for it, and the
// forum image tags of both files appended to the dump file.
//
// export_image runs on the GUI thread with the engine standing: it works
// under the model lock when its caller already holds it (a handler that
// parked the engine), and otherwise parks the engine itself, by the rule of
// the GUI's park (park_engine_for_gui: a turn of the engine is waited out),
// and gives it back on every way out. While a long operation runs the export
// is refused with the busy line. With the engine standing it draws one frame in the export
// colours, writes the region (and the thumbnail) as 24-bit BMP files, lets
// the engine go on, converts the BMP files to PNG and removes them. The BMP
// files, and the new PNG files until they are complete, are scratch files of
// new names of their own; the export never removes or changes any other file
// in the folder.
//
// The image's PNG and the thumbnail's go in together or not at all: when
// either cannot be made or put in place, both names keep what they held.
// Each new image takes its name in one rename, over the old file (kept
// under a second name until both are in) or onto a free name, so that a run
// ended at any moment leaves each name with its old file or its new image.
// The next start removes the scratch files it left, and says which name holds
// the new image and which the earlier one; an earlier image whose name holds
// the new one while another name still holds its earlier image is its only
// copy, and is named at every start until it is dealt with (op_records.h).
// Before anything is asked or written, a folder (or anything else that is
// not a file or a link to one) at either name, or a file there that this user
// may not write, refuses the save with a log line naming it. Anything else
// there, a link included, is replaced only after a yes to the overwrite
// question; a link to a file keeps leading to it, and the file takes the new
// image: the question and the log name that file. The paths asked about and
// logged have no "." parts.
#pragma once

#include <cstdint>

// Selects the text written to the dump file: 1 the forum image tags, 0 the
// PNG file's path.
extern int g_forum_tags;
// The background of the last export (0xRRGGBB); a background preference of 4
// or more keeps it.
extern int g_export_background;

// The export backgrounds, by the preference byte: "Light Cream", "Bright
// White", "Forum Light Gray", "Forum Dark Gray".
inline constexpr int EXPORT_BACKGROUNDS[4] = {0xeceae0, 0xfffffc, 0xefefec, 0xdee3e8};
// The side of the square thumbnail of "Equal Thumb Size".
inline constexpr int EQUAL_THUMB_SIZE = 168;
// The host part of the image addresses in the forum tags.
inline constexpr char IMAGE_HOST[] = "ROOT";

// Saves the region: pixels points at its top-left pixel (blue, green, red
// bytes, rows top-down, stride pixels a row), width x height pixels. With
// grid the region is the board square (with or without its border) at the
// grid size the user chose, and the frame is drawn at that size where the
// screen shows a smaller grid (ChosenGridLayout). 1 when the PNG files were
// made; 0 when the user declined to overwrite, the name is not a plain file
// name, the engine is busy, or a file, buffer or conversion failed (each with
// a log line).
int export_image(const char* name, const uint8_t* pixels, int width, int height, int stride, bool grid = false);

// Tests: called with the path of each BMP file once it is complete, before
// its conversion (null: none).
using BmpObserver = void (*)(const char* bmp_path);
void set_export_bmp_observer(BmpObserver observer);

// One sharpened thumbnail pixel from the 3x3 neighbourhood of p (its blue
// byte), rows row_bytes apart; the three bytes go to out.
void sharpen_pixel(uint8_t* out, const uint8_t* p, int row_bytes);
// The mean of one channel over the 3x3 pixel block from p, rows row_bytes apart.
int block_mean(const uint8_t* p, int row_bytes);
// Copies one pixel (three bytes).
void copy_pixel(uint8_t* dst, const uint8_t* src);
