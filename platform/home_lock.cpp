#include "platform/home_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/file_ops.h"
#include "platform/files.h"

namespace platform {

namespace {
std::atomic<int> g_injected_lock_failure{0};

constexpr int kOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The lock file, made when missing; read-only where this user may not write
// it (a home folder shared read-only still locks on most file systems).
// Only a plain file is kept open: anything else that came to the name since
// it was looked at gives EAGAIN (and is not waited for: no pipe blocks).
int open_lock_file(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, NEW_FILE_MODE);
  while (fd < 0 && errno == EINTR);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    const int first = errno;
    do fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) errno = first;
  }
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

const char* kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when another holder has the lock of the file at path.
bool locked_by_another(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}
}  // namespace

void HomeLock::inject_lock_failure(int error) { g_injected_lock_failure = error; }

HomeLock::State HomeLock::take(const std::string& dir) {
  release();
  path_ = dir + "/" + HOME_LOCK_FILE_NAME;
  kept_.clear();
  kept_kind_ = "";
  // A few turns: each one that finds the name changed by another start
  // meanwhile looks again.
  for (int turn = 0; turn < 20; turn++) {
    struct stat seen;
    if (::lstat(path_.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
      // Not the program's: moved aside and kept, never followed or removed.
      std::string kept;
      const FileOpResult r = move_aside_kept(path_, kept);
      if (r.error == ENOENT) continue;  // gone meanwhile
      if (!r.ok()) {
        error_ = r.error;
        return state_ = State::kUnavailable;
      }
      struct stat moved;
      if (::lstat(kept.c_str(), &moved) != 0 || same_entry(moved, seen) || !S_ISREG(moved.st_mode)) {
        kept_ = kept;
        kept_kind_ = kind_of(seen.st_mode);
        continue;
      }
      // Another start made its lock file between the look and the move, and
      // that went aside instead: it goes back to its name. Where a third
      // start has made one there since, a run holding the one moved aside
      // is going: this start stops.
      if (!rename_entry(kept, path_).ok() && locked_by_another(kept)) return state_ = State::kHeld;
      continue;
    }
    fd_ = open_lock_file(path_);
    if (fd_ < 0) {
      // Something else came to the name since the look: looked at again.
      if (errno == EAGAIN || errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == ENOENT) continue;
      error_ = errno;
      return state_ = State::kUnavailable;
    }
    int rc;
    const int injected = g_injected_lock_failure.exchange(0);
    if (injected != 0) {
      rc = -1;
      errno = injected;
    } else {
      do rc = ::flock(fd_, LOCK_EX | LOCK_NB);
      while (rc != 0 && errno == EINTR);
    }
    if (rc != 0) {
      const int error = errno;
      ::close(fd_);
      fd_ = -1;
      if (error == EWOULDBLOCK) return state_ = State::kHeld;
      error_ = error;
      return state_ = State::kUnavailable;
    }
    // The lock counts only on the file at the name: one moved away meanwhile
    // is let go, and the name is tried again.
    struct stat held, now;
    if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &now) == 0 && same_entry(held, now))
      return state_ = State::kTaken;
    ::close(fd_);
    fd_ = -1;
  }
  error_ = EAGAIN;
  return state_ = State::kUnavailable;
}

void HomeLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kNone;
  error_ = 0;
}

}  // namespace platform
