// Shared pieces of the fuzz targets: a scratch folder of the process, file
// helpers, the engine's one-time set-up and the check that ends a run with a
// report, so that the fuzzer keeps the input that broke a property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A folder of this process under $TMPDIR (or /tmp), removed at exit.
const std::string& scratch_dir();
// scratch_dir() joined with name.
std::string scratch_path(const char* name);

void write_bytes(const std::string& path, const uint8_t* data, size_t size);
std::vector<uint8_t> read_bytes(const std::string& path);

// Start-up of the engine as its thread makes it (fonts from the build's home
// folder, palette, tables), once per process, with a clock that makes the
// calibration instant. Leaves the home folder at the scratch folder.
void start_engine_once();

// Forgets what the recording GUI double kept of the previous input, so that a
// long run does not grow.
void clear_gui_record();

// Reports what broke and aborts.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace fuzz
