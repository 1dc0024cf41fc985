#include "tests/engine/engine_fixture.h"

#include <mutex>

#include "engine/view/engine_main.h"
#include "tests/support/gui_recorder.h"

void EngineTest::SetUp() {
  install_engine_hooks();
  std::lock_guard<std::mutex> lock(gui_record_mutex());
  GuiRecorder& r = gui_record();
  r.clear();
  r.on_log = nullptr;
  r.on_ask_case_number = nullptr;
}
