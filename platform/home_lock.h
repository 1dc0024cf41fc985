// One run per home folder.
//
// A run takes an exclusive lock on a file in its home folder and one on the
// home folder itself, and keeps both open to its end. The kernel lets go of
// a lock when the process ends, however it ends, so a run that was killed
// stops no later start; the file's existence alone means nothing. Where the
// lock file cannot be made (a home folder this user may not write that holds
// none) the folder's lock alone is the run's; a start that can make the file
// is stopped by it all the same.
//
// A start moves an entry aside only while it holds the folder's lock, which
// it takes when it finds something other than a plain file at the lock
// file's name: it looks at the name again under that lock, so what it moves
// is what it saw, never a lock file another start has made meanwhile, and a
// run that is going holds that lock too, so a start never moves anything
// from beside it. Every other step (making the lock file where the name is
// free, locking a plain file there) is safe without it: a start never moves
// a plain file.
#pragma once

#include <functional>
#include <string>
#include <utility>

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
                   // system gives none, or neither the lock file can be made
                   // (nor an entry at its name moved aside) nor the folder
                   // locked
  };

  HomeLock() = default;
  ~HomeLock() { release(); }
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  // Tries, without waiting for a holder, to take the lock of folder dir.
  // The lock file is made when it is missing; an entry of another kind at its
  // name is moved aside first (kept() names where), never followed, written
  // or removed, and only under the folder's own lock: another start that
  // deals with the name meanwhile waits for it (kHeld when it is not let go
  // within a few seconds: a start stopped in its middle, or a run that
  // goes on, which holds the folder's lock to its end). Where the folder
  // gives no lock (or cannot be opened), nothing is moved and such an entry
  // leaves the run without a lock (kUnavailable, with the folder's error).
  // Nothing else is written. The lock is taken only on the file that stands
  // at the name (a lock file moved away meanwhile is let go and the name
  // tried again); then on the folder, waited for as above (kHeld when it is
  // still held then: a run whose lock file could not be made goes on).
  // Where this user may not make the lock file, the folder's lock is taken
  // first and the name looked at once more under it: the folder alone is
  // held when the file still cannot be made (kTaken), and kUnavailable (with
  // the file's error) only when the folder gives no lock either. A folder that gives no lock beside a lock file
  // leaves the file's lock alone held. No descriptor is handed to programs
  // this process starts.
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

  // Test hook: the lock calls of the next take (the folder's and the
  // file's) fail with this errno (0 for none), as on a file system that
  // gives no locks.
  static void inject_lock_failure(int error);

  // Test hook: called at these steps of this object's takes, so that a test
  // can put another start between them.
  enum class Step {
    kStrayLooked,  // an entry of another kind seen at the name, the folder locked
    kStrayMoved,   // that entry moved aside, the name not yet looked at again
    kFolderBusy,   // the folder's lock found held by another holder (once per wait)
  };
  void set_step_hook(std::function<void(Step)> hook) { step_hook_ = std::move(hook); }

 private:
  void step(Step s) const {
    if (step_hook_) step_hook_(s);
  }

  int fd_ = -1;         // the lock file, -1 where it could not be made
  int folder_fd_ = -1;  // the home folder itself, -1 where it gives no lock
  State state_ = State::kNone;
  int error_ = 0;
  std::string path_;
  std::string kept_;
  const char* kept_kind_ = "";
  std::function<void(Step)> step_hook_;
};

}  // namespace platform
