/*
 * Holds the process-wide state the fuzz targets share: one scratch folder, made on first use, and
 * a fake millisecond clock used only during start-up. start_engine builds on fresh_engine, and
 * both leave g_home_dir at the scratch folder. File helpers that cannot do their work end in the
 * same abort as a failed check.
 */
#include "tests/fuzz/fuzz_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/gui_recorder.h"

namespace fuzz {

namespace {

std::string g_scratch;

void remove_scratch() {
  std::error_code ec;
  if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ec);
}

uint64_t g_fake_ms = 0;
// Each reading moves time on by 50 ms, so a loop waiting for 1000 ms ends after about 20 readings.
uint64_t fast_ms() { return g_fake_ms += 50; }

}  // namespace

const std::string& scratch_dir() {
  if (g_scratch.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorel-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) fail("cannot make a scratch folder");
    g_scratch = tmpl;
    std::atexit(remove_scratch);
  }
  return g_scratch;
}

std::string scratch_path(const char* name) { return scratch_dir() + "/" + name; }

void write_bytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) fail("cannot write a scratch file");
}

// A file that cannot be opened reads as empty, without a failure.
std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void fresh_engine() {
  reset_engine_state();
  install_engine_hooks();
  platform::set_tsc_source(nullptr);
  platform::set_ms_source(nullptr);
  platform::set_write_budget(-1);
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", scratch_dir().c_str());
  clear_gui_record();
}

void start_engine() {
  fresh_engine();
  // Start-up needs the build's home folder; the scratch folder returns once engine_startup is
  // done.
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", VOREL_HOME_DIR);
  g_fake_ms = 0;
  platform::set_ms_source(fast_ms);
  engine_startup();
  platform::set_ms_source(nullptr);
  std::snprintf(g_home_dir, sizeof g_home_dir, "%s", scratch_dir().c_str());
  clear_gui_record();
}

void clear_gui_record() {
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  gui_record().clear();
}

// wait_for returns false only on a timeout with done_ still unset. With ms = 500, g_stop is stored
// at about 500, 505 and 510 ms. The thread can use the other members at once because thread_ is
// declared last.
StopControl::StopControl(int ms)
    : thread_([this, ms] {
        std::unique_lock<std::mutex> lock(mutex_);
        auto wait = std::chrono::milliseconds(ms);
        while (!done_cv_.wait_for(lock, wait, [this] { return done_; })) {
          g_stop = 1;
          wait = std::chrono::milliseconds(5);
        }
      }) {}

StopControl::~StopControl() {
  {
    // Setting done_ under the lock keeps the wake-up from falling between the thread's test and
    // its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  done_cv_.notify_one();
  thread_.join();
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  // abort skips atexit handlers, so the scratch folder stays behind.
  std::abort();
}

}  // namespace fuzz
