#include "gui/main/engine_park.h"

#include "engine/gui_api.h"
#include "engine/view/engine_main.h"
#include "platform/model_lock.h"

EnginePark::EnginePark(Kind kind) {
  if (platform::model_held()) {
    held_ = true;
    return;
  }
  if (park_engine_for_gui()) {
    held_ = parked_here_ = true;
    return;
  }
  if (kind == kAction) log_text(ENGINE_BUSY_TEXT, 3);
}

EnginePark::~EnginePark() {
  if (parked_here_) resume_engine();
}
