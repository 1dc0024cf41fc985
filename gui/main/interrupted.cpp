#include "gui/main/interrupted.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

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
// kept, and line says so; when it cannot be, false (line says so too): this
// run keeps no records.
bool records_folder_ready(const std::string& dir, std::string& line) {
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    line = "Can't use " + dir + ", the folder of the records of file operations: " + platform::error_text(errno) +
           ": no records of file operations are kept\n";
    return false;
  }
  if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return true;
  std::string kept;
  const platform::FileOpResult r = platform::move_aside_kept(dir, kept);
  if (r.ok()) {
    line = "Not the program's own file: " + dir + " (" + kind_of(st.st_mode) + ") kept as " + kept + "\n";
    return true;
  }
  line = "Not the program's own file: " + dir + " (" + kind_of(st.st_mode) + ") can't be moved aside (" +
         platform::error_text(r.error) + "), left as it is: no records of file operations are kept\n";
  return false;
}

// What keep_operation_records found and did, for note_interrupted_operations.
bool g_records_kept = false;
std::string g_records_line;
std::vector<std::string> g_interrupted_lines;

}  // namespace

void keep_operation_records(const std::string& home, bool sole_run) {
  platform::set_sole_run(sole_run);
  const std::string dir = platform::join_path(home, OPERATION_RECORDS_FOLDER);
  g_records_line.clear();
  g_interrupted_lines.clear();
  g_records_kept = records_folder_ready(dir, g_records_line);
  // What the ended runs' operations left is dealt with before this run reads
  // or writes a file: a whole new preference file put in its place is the
  // one this run reads.
  platform::set_operation_records(g_records_kept ? dir : std::string());
  if (g_records_kept) g_interrupted_lines = platform::interrupted_operations(dir);
}

void note_interrupted_operations(const std::string& home) {
  if (!g_records_line.empty()) log_text(g_records_line.c_str(), 3);
  for (const std::string& line : g_interrupted_lines) log_text(line.c_str(), 3);
  g_interrupted_lines.clear();
  if (g_records_kept) {
    const std::string dir = platform::join_path(home, OPERATION_RECORDS_FOLDER);
    for (const std::string& line : cut_puzzles_of_earlier_runs(dir)) log_text(line.c_str(), 3);
  }
  for (const std::string& line : buffer_leftover_lines(platform::join_path(home, EXPLORER_BUFFER_FOLDER)))
    log_text(line.c_str(), 3);
}
