// The file formats the program reads its pictures from: BMP files (24-bit with
// a transparent colour, 8-bit with a palette whose entry 7 is the transparent
// colour), PNG files with an alpha channel and icon files. Every writer gives
// the same bytes for the same picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/picture.h"

namespace pic {

// A 24-bit BMP: CLEAR pixels become the key colour, which no other pixel may
// have. Empty on failure, with the reason in error.
std::vector<uint8_t> bmp24_bytes(const Picture& p, Rgb key, std::string& error);
// An 8-bit BMP: the palette holds the picture's colours, entry 7 the key
// colour (the colour of the CLEAR pixels), which no other entry holds; at
// most 255 colours besides it.
std::vector<uint8_t> bmp8_bytes(const Picture& p, Rgb key, std::string& error);
// An icon file holding one image: a 32-bit BMP image (alpha 255, and 0 where
// the picture is CLEAR) with its 1-bit mask.
std::vector<uint8_t> ico_bytes(const Picture& p, std::string& error);
// A PNG with 8-bit red, green, blue and alpha; CLEAR pixels have alpha 0.
std::vector<uint8_t> png_bytes(const Picture& p, std::string& error);

// Writes the bytes to the file; false with the reason in error.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace pic
