#include "platform/home_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

// How long a start waits for another start that deals with the lock file's
// name: that takes a few file calls, so only a start stopped in its middle
// (a debugger, SIGSTOP) or a run, which keeps it to its end, keeps the
// folder locked this long.
constexpr auto kFolderWait = std::chrono::seconds(5);

// The home folder's own lock. A start holds it while it moves what stands at
// the lock file's name aside and makes the lock file in its place, and a run
// holds it to its end beside the lock file (or alone, where no lock file can
// be made); the kernel lets go of it when the process dies holding it.
class FolderLock {
 public:
  enum class Result { kHeld, kBusy, kNone };
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // kHeld once held; kBusy when another holder keeps it past the wait; kNone
  // (error() says why) when the folder gives no lock or cannot be opened.
  Result take(const std::string& dir, int injected, const std::function<void()>& busy) {
    if (fd_ >= 0) return Result::kHeld;
    do fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return none(errno);
    if (injected != 0) return none(injected);
    const auto until = std::chrono::steady_clock::now() + kFolderWait;
    bool told = false;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::kHeld;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return none(errno);
      if (!told && busy) busy();
      told = true;
      if (std::chrono::steady_clock::now() >= until) {
        ::close(fd_);
        fd_ = -1;
        return Result::kBusy;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool held() const { return fd_ >= 0; }
  int error() const { return error_; }
  // Hands the held lock's descriptor over (-1 when none is held).
  int release_fd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  Result none(int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    error_ = error;
    return Result::kNone;
  }
  int fd_ = -1;
  int error_ = 0;
};
}  // namespace

void HomeLock::inject_lock_failure(int error) { g_injected_lock_failure = error; }

HomeLock::State HomeLock::take(const std::string& dir) {
  release();
  path_ = dir + "/" + HOME_LOCK_FILE_NAME;
  kept_.clear();
  kept_kind_ = "";
  const int injected = g_injected_lock_failure.exchange(0);
  FolderLock folder;
  const auto folder_busy = [this] { step(Step::kFolderBusy); };
  // The lock file's errno where it cannot be made (a home folder this user
  // may not write that holds none): the folder's own lock stands in for it.
  int unmade = 0;
  // A few turns: each one that finds the name changed meanwhile looks again.
  for (int turn = 0; turn < 20; turn++) {
    struct stat seen;
    if (::lstat(path_.c_str(), &seen) == 0 && !S_ISREG(seen.st_mode)) {
      // Not the program's: moved aside and kept, never followed or removed;
      // only under the folder's lock, and after a look under it.
      if (!folder.held()) {
        switch (folder.take(dir, injected, folder_busy)) {
          case FolderLock::Result::kHeld:
            continue;
          case FolderLock::Result::kBusy:
            return state_ = State::kHeld;
          case FolderLock::Result::kNone:
            error_ = folder.error();
            return state_ = State::kUnavailable;
        }
      }
      step(Step::kStrayLooked);
      std::string kept;
      const FileOpResult r = move_aside_kept(path_, kept);
      if (r.error == ENOENT) continue;  // gone meanwhile
      if (!r.ok()) {
        error_ = r.error;
        return state_ = State::kUnavailable;
      }
      kept_ = kept;
      kept_kind_ = kind_of(seen.st_mode);
      step(Step::kStrayMoved);
      continue;
    }
    fd_ = open_lock_file(path_);
    if (fd_ < 0) {
      // Something else came to the name since the look: looked at again.
      if (errno == EAGAIN || errno == ELOOP || errno == EISDIR || errno == ENXIO) continue;
      // Where this user may not make it, the folder's own lock is the run's,
      // taken (or waited for) first; under it the name is looked at once
      // more, as another user's start may have made the file meanwhile.
      if ((errno == EACCES || errno == EROFS) && !folder.held()) {
        const int error = errno;
        switch (folder.take(dir, injected, folder_busy)) {
          case FolderLock::Result::kHeld:
            continue;
          case FolderLock::Result::kBusy:
            return state_ = State::kHeld;
          case FolderLock::Result::kNone:
            error_ = error;
            return state_ = State::kUnavailable;
        }
      }
      if (errno == ENOENT) continue;
      if ((errno == EACCES || errno == EROFS) && folder.held()) {
        unmade = errno;
        break;
      }
      error_ = errno;
      return state_ = State::kUnavailable;
    }
    int rc;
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
    if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &now) == 0 && same_entry(held, now)) break;
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0 && unmade == 0) {
    error_ = EAGAIN;
    return state_ = State::kUnavailable;
  }
  // The folder's own lock too, kept to the run's end: a run that holds it
  // alone (its lock file could not be made) stops this start, and this run
  // stops such a start. A start that holds it for a moment (it moves an entry
  // aside) is waited for. A folder that gives no lock leaves the lock file's.
  if (!folder.held() && folder.take(dir, injected, folder_busy) == FolderLock::Result::kBusy) {
    release();
    return state_ = State::kHeld;
  }
  folder_fd_ = folder.release_fd();
  return state_ = State::kTaken;
}

void HomeLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (folder_fd_ >= 0) ::close(folder_fd_);
  folder_fd_ = -1;
  state_ = State::kNone;
  error_ = 0;
}

}  // namespace platform
