// A run that still goes beside the test: a child process that does its work
// (an operation that keeps its record and entries, as a second run on the
// same home folder would), says so, and waits with all of it in place until
// the test lets it end; it then ends at once, as a run ends that is killed,
// leaving what it made as it stands.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

class GoingRun {
 public:
  // Starts the child, which runs work. work does its part and calls hold()
  // with all it made still in place (its objects alive): hold tells the test
  // and waits until the test lets the child end, then ends the child at once
  // (_exit: nothing is undone, no destructor runs). A work that returns
  // without calling hold failed. Returns once the child is holding, or has
  // ended without.
  explicit GoingRun(const std::function<void(const std::function<void()>& hold)>& work) {
    int ready[2], go[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(go) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      work([&ready, &go] {
        const char word = 'y';
        char none;
        if (::write(ready[1], &word, 1) != 1) ::_exit(2);
        // Until the test closes its end (or ends).
        (void)!::read(go[0], &none, 1);
        ::_exit(0);
      });
      ::_exit(1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    if (pid_ < 0) {
      ::close(ready[0]);
      ::close(go[1]);
      return;
    }
    go_ = go[1];
    char word = 0;
    holding_ = ::read(ready[0], &word, 1) == 1 && word == 'y';
    ::close(ready[0]);
  }
  ~GoingRun() { end(); }
  GoingRun(const GoingRun&) = delete;
  GoingRun& operator=(const GoingRun&) = delete;

  // True when the child's work called hold: it waits now, its work in place.
  bool holding() const { return holding_; }
  // Kills the child and waits until it has ended, without collecting it: it
  // stays a zombie (its process number and start time still there, as a
  // killed run whose parent does not wait for it) until end(). True once it
  // is one.
  bool kill_uncollected() {
    if (pid_ <= 0 || ::kill(pid_, SIGKILL) != 0) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0 && info.si_pid == pid_;
  }
  // Lets the child end and waits for it; true once it has ended (false when
  // there was none, or it had been ended before).
  bool end() {
    if (go_ >= 0) ::close(go_);
    go_ = -1;
    if (pid_ <= 0) return false;
    const pid_t child = pid_;
    pid_ = -1;
    return ::waitpid(child, nullptr, 0) == child;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool holding_ = false;
};
