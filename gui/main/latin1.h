// Texts cross the wx boundary here: the engine's 8-bit texts are Latin-1,
// wx holds Unicode. The conversion to Latin-1 goes character by character,
// so that one character outside Latin-1 costs only itself (the library's
// conversion of the whole text gives nothing at all then).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <string>

// Latin-1 bytes as a wx text.
inline wxString from_latin1(const std::string& bytes) { return wxString(bytes.data(), wxConvISO8859_1, bytes.size()); }
inline wxString from_latin1(const char* bytes) { return from_latin1(std::string(bytes != nullptr ? bytes : "")); }

// The text as Latin-1 bytes; a character outside Latin-1 becomes outside.
inline std::string to_latin1(const wxString& text, char outside) {
  std::string out;
  out.reserve(text.length());
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    const wxUniChar ch = *it;
    const auto code = static_cast<unsigned long>(ch.GetValue());
    out += code <= 0xff ? static_cast<char>(static_cast<unsigned char>(code)) : outside;
  }
  return out;
}

// A text that may carry names of files and folders (UTF-8 bytes on disk)
// beside Latin-1 texts (titles, set names), as the log shows it: each valid
// UTF-8 sequence of two to four bytes is its character, every other byte the
// Latin-1 character of its value. A Latin-1 text reads otherwise only where a
// letter from \xc2 to \xf4 is followed by the bytes of a sequence (\xc3\xa9
// is "é" here, never "Ã©"), which real titles do not hold.
inline wxString from_utf8_or_latin1(const std::string& bytes) {
  const size_t n = bytes.size();
  const auto at = [&bytes](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  // The number of continuation bytes (10xxxxxx) from k on, up to want.
  const auto follows = [&](size_t k, size_t want) {
    size_t c = 0;
    while (c < want && k + c < n && (at(k + c) & 0xc0) == 0x80) c++;
    return c == want;
  };
  wxString out;
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    const uint32_t b = at(i);
    uint32_t code = b;
    size_t len = 1;
    if (b >= 0xc2 && b <= 0xdf && follows(i + 1, 1)) {
      code = (b & 0x1f) << 6 | (at(i + 1) & 0x3f);
      len = 2;
    } else if (b >= 0xe0 && b <= 0xef && follows(i + 1, 2)) {
      const uint32_t c = (b & 0x0f) << 12 | (at(i + 1) & 0x3f) << 6 | (at(i + 2) & 0x3f);
      // Not an overlong form, not a surrogate.
      if (c >= 0x800 && (c < 0xd800 || c > 0xdfff)) {
        code = c;
        len = 3;
      }
    } else if (b >= 0xf0 && b <= 0xf4 && follows(i + 1, 3)) {
      const uint32_t c = (b & 0x07) << 18 | (at(i + 1) & 0x3f) << 12 | (at(i + 2) & 0x3f) << 6 | (at(i + 3) & 0x3f);
      if (c >= 0x10000 && c <= 0x10ffff) {
        code = c;
        len = 4;
      }
    }
    out += wxUniChar(code);
    i += len;
  }
  return out;
}
