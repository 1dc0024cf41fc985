#include "tests/engine/engine_fixture.h"

#include <mutex>

#include "engine/model/engine_state.h"
#include "engine/view/engine_main.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/model_lock.h"
#include "support/gui_recorder.h"
#include "tests/support/engine_waits.h"

void EngineTest::SetUp() {
  // A test that left the engine thread running would share the engine with
  // the next one; it is closed first.
  if (platform::engine_thread_alive()) {
    ADD_FAILURE() << "the engine thread of an earlier test was still running";
    close_engine(TEST_WAIT_MS);
  }
  reset_engine_state();
  install_engine_hooks();
  platform::set_tsc_source(nullptr);
  platform::set_ms_source(nullptr);
  platform::set_write_budget(-1);
  platform::clear_injected_failures();
  platform::refuse_engine_thread_starts(false);
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  GuiRecorder& r = gui_record();
  r.clear();
  r.on_log = nullptr;
  r.on_ask_case_number = nullptr;
  r.on_callback = nullptr;
  r.on_grid_menu = nullptr;
  r.on_view_image = nullptr;
  r.on_call = nullptr;
  r.on_confirm_overwrite = nullptr;
}

EngineTest::~EngineTest() {
  platform::resume_engine_thread();  // a park this thread still holds
  if (platform::engine_thread_alive()) {
    if (!HasFailure()) ADD_FAILURE() << "the test left the engine thread running";
    if (!close_engine(TEST_WAIT_MS)) ADD_FAILURE() << "the engine thread the test left running did not leave";
  } else {
    // A thread whose body has returned is joined; nothing else is touched.
    platform::wait_engine_thread(0);
  }
}
