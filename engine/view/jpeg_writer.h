// The BMP-to-JPEG converter: a BMP file (8 bits with a colour map, or 24
// bits) written as a baseline JPEG file through libjpeg.
//
// Problems with the input are raised through libjpeg's error handler with the
// codes below; the handler writes the message to standard error and the
// conversion ends with -1, releasing its files and the compression object.
// The JPEG is written to a temporary file beside its target and renamed over
// it only when complete.
#pragma once

// Message codes of the BMP reader.
enum : int {
  BMP_ERR_COLOUR_MAP = 1001,   // bad colour map
  BMP_ERR_DEPTH = 1002,        // unsupported bit depth
  BMP_ERR_HEADER = 1003,       // bad header length, or data offset inside the colour map
  BMP_ERR_PLANES = 1004,       // plane count not 1
  BMP_ERR_DIMENSIONS = 1005,   // width or height outside 1..65500
  BMP_ERR_COMPRESSED = 1006,   // compressed image
  BMP_ERR_NOT_BMP = 1007,      // no "BM" signature
  BMP_TRACE_24 = 1008,         // Windows, 24 bits
  BMP_TRACE_MAPPED = 1009,     // Windows, 8 bits with colour map
  BMP_TRACE_OS2_24 = 1010,     // OS/2, 24 bits
  BMP_TRACE_OS2_MAPPED = 1011  // OS/2, 8 bits with colour map
};

// Converts the BMP file to a JPEG file of the given quality (1..100): 0 when
// it was written, -1 when a file could not be opened or written or the BMP was
// refused.
int bmp_file_to_jpeg(const char* bmp_path, const char* jpeg_path, int quality);
