// Fuzz target: set names as the user types or pastes them. The input text is
// read name by name, as the readers of set lists do, with the digit bases '1'
// (the names the program writes) and '0'; every set read is written back in
// each of the name forms, which must read as the same set. The input's bytes,
// taken as a list of set numbers, also go through the grouped brace list
// writer.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model/grid.h"
#include "engine/model/notation.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kMaxText = 4096;

void read_names(const char* text, int digit_base) {
  const char* p = text;
  while (*p != 0) {
    const char* end = nullptr;
    const int set = parse_set_name(p, &end, digit_base);
    fuzz::check(end != nullptr && end >= p && end <= p + 20 && end <= text + std::strlen(text),
                "a set name read past its text");
    fuzz::check(set == SET_NAME_BAD || (set >= 0 && set < NSETS), "a set name read as no set");
    if (set != SET_NAME_BAD && digit_base == '1') {
      for (const char* name : {set_name(static_cast<uint32_t>(set)), link_name(static_cast<uint32_t>(set))})
        fuzz::check(parse_set_name(name, nullptr, '1') == set, "a written set name reads as another set");
    }
    p = end > p ? end : p + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::fresh_engine();
  if (size > kMaxText) size = kMaxText;
  const std::string text(reinterpret_cast<const char*>(data), size);
  read_names(text.c_str(), '1');
  read_names(text.c_str(), '0');

  std::vector<int16_t> sets(size / 2);
  for (size_t i = 0; i < sets.size(); i++) sets[i] = static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8);
  for (int flags = 0; flags < 8; flags++) {
    for (int group = 0; group < 2; group++) {
      char out[FSL_MAX_TEXT + 1];
      std::memset(out, 'x', sizeof out);
      format_set_list(sets.data(), static_cast<int>(sets.size()), out, flags, group);
      fuzz::check(std::memchr(out, 0, FSL_MAX_TEXT) != nullptr, "a set list longer than its room");
    }
  }
  return 0;
}
