// Runs checks as an ordinary user, for tests of what such a user may not do
// (root may read and write every file).
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

// Returns what checks returns (0 when every check held). Run by an ordinary
// user, checks runs in this process. Run as root, the files and folders named
// in hand_over are given to the unprivileged user 65534, and checks runs in a
// child process that has become that user; its result comes back as the
// child's exit status (so it must lie in 0..199); a child that ends by a
// signal gives kCheckProcessLost. -1, with why filled, when the checks could
// not run as an ordinary user.
inline constexpr int kCheckProcessLost = 250;

inline int run_as_ordinary_user(const std::vector<std::string>& hand_over, const std::function<int()>& checks,
                                std::string& why) {
  if (::geteuid() != 0) return checks();
  constexpr uid_t kNobody = 65534;
  constexpr int kNoDrop = 200;
  for (const std::string& path : hand_over) {
    if (::chown(path.c_str(), kNobody, kNobody) != 0) {
      why = "cannot give " + path + " to an unprivileged user";
      return -1;
    }
  }
  const pid_t child = ::fork();
  if (child < 0) {
    why = "cannot start a process";
    return -1;
  }
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kNoDrop);
    ::_exit(checks());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    why = "the checking process did not end normally";
    return kCheckProcessLost;
  }
  if (WEXITSTATUS(status) == kNoDrop) {
    why = "cannot become an unprivileged user";
    return -1;
  }
  return WEXITSTATUS(status);
}
