#include "gui/main/interrupted.h"

#include "engine/gui_api.h"
#include "engine/model/record_clipboard.h"
#include "gui/tools/core/explorer_buffer.h"
#include "platform/op_records.h"
#include "platform/paths.h"

void note_interrupted_operations(const std::string& home, bool sole_run) {
  platform::set_sole_run(sole_run);
  const std::string dir = platform::join_path(home, OPERATION_RECORDS_FOLDER);
  for (const std::string& line : platform::interrupted_operations(dir)) log_text(line.c_str(), 3);
  for (const std::string& line : cut_puzzles_of_earlier_runs(dir)) log_text(line.c_str(), 3);
  for (const std::string& line : buffer_leftover_lines(platform::join_path(home, EXPLORER_BUFFER_FOLDER)))
    log_text(line.c_str(), 3);
  platform::set_operation_records(dir);
}
