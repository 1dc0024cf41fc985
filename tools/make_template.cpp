// Writes the template puzzle file "__vnew__.su_" from which the program makes
// the default puzzle file of a fresh home folder. The records are written by
// the engine's own record writer from the settings of a freshly started
// engine; they carry no puzzle id yet, so that each copy of the template gives
// its puzzles ids of their own when they are first loaded.
//
//   make_template <output file>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/model/grid.h"
#include "engine/model/puzzle_file.h"
#include "platform/files.h"
#include "support/gui_recorder.h"


namespace {

// Sample puzzles, each with a unique solution, from a public collection of
// hard puzzles (tests/data/magictour_top1465.txt).
constexpr const char* kSamples[] = {
    "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........",
    "7.8...3.....2.1...5.........4.....263...8.......1...9..9.6....4....7.5...........",
    "3.7.4...........918........4.....7.....16.......25..........38..9....5...2.6.....",
    ".4..1.2.......9.7..1..........43.6..8......5....2.....7.5..8......6..3..9........",
};
constexpr int kCount = sizeof kSamples / sizeof kSamples[0];

// The last record ends after its settings block, as a save leaves it.
constexpr long kFileSize = PFILE_HEADER_SIZE + static_cast<long>(kCount - 1) * g_record_size + RECORD_DATA_SIZE;
// The default file is copied from the template in TEMPLATE_MAX_CHUNKS chunks
// at most, the last of them not full.
static_assert(kFileSize < static_cast<long>(TEMPLATE_CHUNK) * (TEMPLATE_MAX_CHUNKS - 1),
              "the template must fit the copy into the default puzzle file");

bool set_grid(const char* text) {
  if (std::strlen(text) != 81) return false;
  for (int i = 0; i < 81; i++) {
    const char ch = text[i];
    SUD[i / 9][i % 9] = static_cast<uint8_t>(ch >= '1' && ch <= '9' ? ch - '0' : 0);
  }
  digits_to_cube();
  pack_givens();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The engine reports through the log; here the log is standard error.
  gui_record().on_log = [](const std::string& text, int) { std::fputs(text.c_str(), stderr); };
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  platform::ReplacementFile out;
  if (!out.open(argv[1], REWRITE_FILE_NAME)) {
    std::fprintf(stderr, "%s: cannot create a file beside %s\n", argv[0], argv[1]);
    return 1;
  }
  PfileHeader header;
  std::memset(&header, 0, sizeof header);
  header.count = kCount;
  header.case_num = 0;
  header.version = PFILE_VERSION;
  uint8_t hb[PFILE_HEADER_SIZE];
  header_to_bytes(header, hb);
  bool ok = out.pwrite(hb, sizeof hb, 0);

  for (int i = 0; ok && i < kCount; i++) {
    if (!set_grid(kSamples[i])) {
      std::fprintf(stderr, "%s: sample %d is not a grid\n", argv[0], i + 1);
      return 1;
    }
    const std::string title = "Sample " + std::to_string(i + 1);
    PfileEntry entry = make_entry(title.c_str());
    entry.flags = 0;  // no id yet
    uint8_t rec[g_record_size] = {};
    record_to_bytes(entry, rec);
    const size_t size = i + 1 < kCount ? sizeof rec : RECORD_DATA_SIZE;
    ok = out.pwrite(rec, size, PFILE_HEADER_SIZE + static_cast<off_t>(i) * g_record_size);
  }
  if (!ok || !out.commit()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
