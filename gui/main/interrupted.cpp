#include "gui/main/interrupted.h"

#include "engine/gui_api.h"
#include "platform/op_records.h"
#include "platform/paths.h"

void note_interrupted_operations(const std::string& home) {
  const std::string dir = platform::join_path(home, OPERATION_RECORDS_FOLDER);
  for (const std::string& line : platform::interrupted_operations(dir)) log_text(line.c_str(), 3);
  platform::set_operation_records(dir);
}
