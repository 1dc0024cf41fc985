// Shared pieces of the fuzz targets: a scratch folder of the process, file
// helpers, the engine's fresh start before every input and the check that
// ends a run with a report, so that the fuzzer keeps the input that broke a
// property.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fuzz {

// A folder of this process under $TMPDIR (or /tmp), removed at exit.
const std::string& scratch_dir();
// scratch_dir() joined with name.
std::string scratch_path(const char* name);

void write_bytes(const std::string& path, const uint8_t* data, size_t size);
std::vector<uint8_t> read_bytes(const std::string& path);

// The start of every input: the engine back to the state of a freshly
// started program (reset_engine_state, which also empties the tables the
// engine thread fills and removes the hooks), its hooks installed, the
// platform's clock and write-budget switches back, the home folder at the
// scratch folder and the recording GUI double cleared. What the reset leaves
// alone (the permutation ring and the permutation-string pools) counts only
// below indexes that it resets, so no input sees what the one before left.
void fresh_engine();

// fresh_engine(), then the start-up of the engine as its thread makes it
// (fonts from the build's home folder, palette, tables), with a clock that
// makes the calibration instant.
void start_engine();

// Forgets what the recording GUI double kept of the previous input, so that a
// long run does not grow.
void clear_gui_record();

// The user's stop control: while it lives, a second thread stores g_stop = 1
// once ms have passed, and again every few milliseconds, as the GUI does when
// the user stops a long operation (and each one that follows it). Long
// evaluations of a logic then end early instead of holding up the fuzzer.
class StopControl {
 public:
  explicit StopControl(int ms);
  ~StopControl();
  StopControl(const StopControl&) = delete;
  StopControl& operator=(const StopControl&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// Reports what broke and aborts.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

}  // namespace fuzz
