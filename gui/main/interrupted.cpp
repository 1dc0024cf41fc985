#include "gui/main/interrupted.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/gui_api.h"
#include "engine/model/record_clipboard.h"
#include "gui/tools/core/explorer_buffer.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "platform/paths.h"

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  if (S_ISREG(mode)) return "a file";
  if (S_ISDIR(mode)) return "a folder of another user";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// True when the records folder dir may serve: missing, or a real folder of
// this user's. Anything else at its name (a link, a file) is moved aside and
// kept, and the log says so; when it cannot be, false (logged): this run
// keeps no records.
bool records_folder_ready(const std::string& dir) {
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return true;
  std::string kept;
  const platform::FileOpResult r = platform::move_aside_kept(dir, kept);
  if (r.ok()) {
    log_text(("Not the program's own file: " + dir + " (" + kind_of(st.st_mode) + ") kept as " + kept + "\n").c_str(),
             3);
    return true;
  }
  log_text(("Not the program's own file: " + dir + " (" + kind_of(st.st_mode) + ") can't be moved aside (" +
            platform::error_text(r.error) + "), left as it is: no records of file operations are kept\n")
               .c_str(),
           3);
  return false;
}

}  // namespace

void note_interrupted_operations(const std::string& home, bool sole_run) {
  platform::set_sole_run(sole_run);
  const std::string dir = platform::join_path(home, OPERATION_RECORDS_FOLDER);
  const bool records = records_folder_ready(dir);
  if (records) {
    for (const std::string& line : platform::interrupted_operations(dir)) log_text(line.c_str(), 3);
    for (const std::string& line : cut_puzzles_of_earlier_runs(dir)) log_text(line.c_str(), 3);
  }
  for (const std::string& line : buffer_leftover_lines(platform::join_path(home, EXPLORER_BUFFER_FOLDER)))
    log_text(line.c_str(), 3);
  platform::set_operation_records(records ? dir : std::string());
}
