// An open file descriptor that closes itself, for the store's short-lived
// opens of puzzle, clipboard and memory files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { reset(-1); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes what is held and takes fd.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// open(2) of path, never inherited by a child process; -1 (errno set) on failure.
inline int open_file(const std::string& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC); }
