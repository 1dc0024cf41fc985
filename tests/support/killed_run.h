// Runs an operation in a child process that the file layer ends just before
// its n-th call that moves or removes an entry (rename, renameat2, link,
// symlink, unlink, rmdir: platform::end_process_before_call), and with
// platform::kWrites also before each of its checked writes, as a crash or a
// kill would end it between two of its steps. The test then looks at what the
// operation left, for n = 0, 1, 2, ... until the operation finishes.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "platform/file_calls.h"

enum class RunEnd { ended, finished, lost };

inline RunEnd run_ended_before_call(long n, const std::function<void()>& op,
                                    unsigned counted = platform::kMovesAndRemovals) {
  constexpr int kEnded = 71, kFinished = 72;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child < 0) return RunEnd::lost;
  if (child == 0) {
    platform::end_process_before_call(n, kEnded, counted);
    op();
    ::_exit(kFinished);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return RunEnd::lost;
  if (WEXITSTATUS(status) == kEnded) return RunEnd::ended;
  if (WEXITSTATUS(status) == kFinished) return RunEnd::finished;
  return RunEnd::lost;
}
