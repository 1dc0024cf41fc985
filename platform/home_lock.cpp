#include "platform/home_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

#include "platform/files.h"

namespace platform {

namespace {
std::atomic<int> g_injected_lock_failure{0};

// The lock file, made when missing; read-only where this user may not write
// it (a home folder shared read-only still locks on most file systems).
int open_lock_file(const std::string& path) {
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, NEW_FILE_MODE);
  while (fd < 0 && errno == EINTR);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    const int first = errno;
    do fd = ::open(path.c_str(), O_RDONLY | kFlags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) errno = first;
  }
  return fd;
}
}  // namespace

void HomeLock::inject_lock_failure(int error) { g_injected_lock_failure = error; }

HomeLock::State HomeLock::take(const std::string& dir) {
  release();
  path_ = dir + "/" + HOME_LOCK_FILE_NAME;
  fd_ = open_lock_file(path_);
  if (fd_ < 0) {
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
  if (rc == 0) return state_ = State::kTaken;
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  if (error == EWOULDBLOCK) return state_ = State::kHeld;
  error_ = error;
  return state_ = State::kUnavailable;
}

void HomeLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  state_ = State::kNone;
  error_ = 0;
}

}  // namespace platform
