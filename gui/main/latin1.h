// Texts cross the wx boundary here: the engine's 8-bit texts are Latin-1,
// wx holds Unicode. The conversion to Latin-1 goes character by character,
// so that one character outside Latin-1 costs only itself (the library's
// conversion of the whole text gives nothing at all then).
#pragma once

#include <wx/string.h>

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
