// The program's own files at fixed names in the home folder.
#include "engine/model/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "engine/gui_api.h"
#include "engine/model/file_handle.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// What the log calls the entry st describes.
const char* kind_of(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "a link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

// A link to a plain file of exactly size bytes.
bool links_to_file_of(const std::string& path, long long size) {
  struct stat st;
  return size > 0 && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
}

}  // namespace

bool own_file_ready(const std::string& path, long long follow_size) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (S_ISREG(st.st_mode)) return true;
  if (S_ISLNK(st.st_mode) && links_to_file_of(path, follow_size)) return true;
  if (S_ISDIR(st.st_mode)) {
    log_printf(3, "Not the program's own file: %s is a folder, left as it is\n", path.c_str());
    errno = EISDIR;
    return false;
  }
  // Never written through, emptied or removed: kept under a new name.
  std::string kept;
  const platform::FileOpResult r = platform::move_aside_kept(path, kept);
  if (r.ok()) {
    log_printf(3, "Not the program's own file: %s (%s) kept as %s\n", path.c_str(), kind_of(st), kept.c_str());
    return true;
  }
  log_printf(3, "Not the program's own file: %s (%s) can't be moved aside (%s), left as it is\n", path.c_str(),
             kind_of(st), platform::error_text(r.error).c_str());
  errno = r.error;
  return false;
}

int open_own_file(const std::string& path, bool through_link) {
  // A plain file only, and its open never waits for a writer (open_file).
  return open_file(path, O_RDONLY | (through_link ? 0 : O_NOFOLLOW));
}

void log_write_failure(const std::string& path, int error, int kind) {
  log_text(platform::write_failure_text(path, error).c_str(), kind);
}
