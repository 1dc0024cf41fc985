// An open file descriptor that closes itself, for the store's short-lived
// opens of puzzle, clipboard and memory files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_calls.h"

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { reset(-1); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Gives up the descriptor held, unclosed.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes what is held and takes fd.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// open(2) of path, never inherited by a child process; -1 (errno set) on
// failure. Only a plain file is opened: a pipe or a device at the name (a
// puzzle file is never one) gives -1 with errno EINVAL, and its open does
// not wait for a writer. An open for writing goes through the file layer
// (platform::call_open), where tests make it fail.
inline int open_file(const std::string& path, int flags) {
  const int fd = (flags & O_ACCMODE) != O_RDONLY ? platform::call_open(path, flags | O_NONBLOCK)
                                                 : ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
