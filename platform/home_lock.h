// One run per home folder.
//
// A run takes an exclusive lock on a file in its home folder and keeps the
// file open to its end. The kernel lets go of the lock when the process
// ends, however it ends, so a run that was killed stops no later start; the
// file's existence alone means nothing.
#pragma once

#include <string>

namespace platform {

// The lock file's name in the home folder. It is made by the first run and
// stays (removing it would let a start lock a new file beside a run that
// holds the old one). Anything else found at that name (a link, a folder, a
// pipe, a socket, a device), which the program never puts there, is moved
// aside to "vorel-kept-XXXXXX.lock" beside it and kept, and the lock file is
// made in its place: a stray entry never lets a second start run.
inline constexpr char HOME_LOCK_FILE_NAME[] = "vorel.lock";

class HomeLock {
 public:
  enum class State {
    kNone,         // not tried, or let go
    kTaken,        // this object holds the lock
    kHeld,         // another holder has it: a run from this folder is going on
    kUnavailable,  // no lock can be had there (error() says why): the file
                   // system gives none, or the lock file cannot be made (nor
                   // an entry at its name moved aside)
  };

  HomeLock() = default;
  ~HomeLock() { release(); }
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  // Tries, without waiting for a holder, to take the lock of folder dir.
  // The lock file is made when it is missing; an entry of another kind at its
  // name is moved aside first (kept() names where), never followed, written
  // or removed; nothing else is written. The lock is taken only on the file
  // that stands at the name (a lock file moved away meanwhile is let go and
  // the name tried again), and the descriptor is not handed to programs this
  // process starts.
  State take(const std::string& dir);
  // Lets go of the lock (nothing when this object holds none).
  void release();

  State state() const { return state_; }
  // The errno of kUnavailable, else 0.
  int error() const { return error_; }
  // The lock file's path of the last take.
  const std::string& path() const { return path_; }
  // Where the last take moved an entry it found at the lock file's name
  // (empty: none), and what that entry was ("a link", "a folder", "a pipe",
  // "a socket", "a device").
  const std::string& kept() const { return kept_; }
  const char* kept_kind() const { return kept_kind_; }

  // Test hook: the lock call of the next take fails with this errno (0 for
  // none), as on a file system that gives no locks.
  static void inject_lock_failure(int error);

 private:
  int fd_ = -1;
  State state_ = State::kNone;
  int error_ = 0;
  std::string path_;
  std::string kept_;
  const char* kept_kind_ = "";
};

}  // namespace platform
