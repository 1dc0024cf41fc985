/*
 * Wraps the system calls in two gates that tests can set. A call_ function first looks up its kind
 * in a process-wide table of failures and, if one is due, returns -1 with errno set and never
 * reaches the system. Otherwise it passes the counter that may end the process, then makes the
 * real call. The plain_ functions have only the second gate. The settings are atomics shared by
 * all threads, and by default neither gate stops anything.
 */
#include "platform/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "platform/files.h"

namespace platform {

namespace {

struct Injection {
  std::atomic<int> error{0};
  std::atomic<int> after{0};
  std::atomic<int> times{-1};
};
std::array<Injection, static_cast<size_t>(FileCall::count)> g_injections;

// The error the next call of this kind must fail with, or 0.
int injected(FileCall call) {
  // The enum value is the index, so count must stay last in FileCall.
  Injection& in = g_injections[static_cast<size_t>(call)];
  const int error = in.error.load();
  if (error == 0) return 0;
  int after = in.after.load();
  while (after > 0) {
    // A failed exchange reloads after, so each call let through uses up exactly one. With after =
    // 2, two calls pass and the third goes on to times.
    if (in.after.compare_exchange_weak(after, after - 1)) return 0;
  }
  int times = in.times.load();
  while (times != -1) {
    // A used-up times stays at 0 while error is still set, so later calls succeed again.
    if (times == 0) return 0;
    if (in.times.compare_exchange_weak(times, times - 1)) return error;
  }
  return error;
}

std::atomic<long> g_calls_made{0};
std::atomic<long> g_end_at{-1};
std::atomic<int> g_end_status{0};
std::atomic<unsigned> g_counted{kMovesAndRemovals};

// Counts a call of the kind given when the test counts that kind; ends the
// process when the test asked for it before this one.
void ending_point(unsigned kind = kMovesAndRemovals) {
  if ((g_counted.load() & kind) == 0) return;
  const long n = g_calls_made.fetch_add(1);
  // _exit runs no destructors or exit handlers, so what is on disk stays as a killed process would
  // leave it.
  if (n == g_end_at.load()) ::_exit(g_end_status.load());
}

}  // namespace

void inject_failure(FileCall call, int error, int after, int times) {
  Injection& in = g_injections[static_cast<size_t>(call)];
  // Turned off first and set last, so a call that sees the new error also sees its counts.
  in.error = 0;
  in.after = after;
  in.times = times < 0 ? -1 : times;
  in.error = error;
}

void clear_injected_failures() {
  inject_scratch_tails({});
  for (Injection& in : g_injections) {
    in.error = 0;
    in.after = 0;
    in.times = -1;
  }
}

int call_rename(const std::string& from, const std::string& to) {
  if (int e = injected(FileCall::rename)) return errno = e, -1;
  // Counted inside plain_rename; an ending_point here too would count one rename twice.
  return plain_rename(from, to);
}

int call_renameat2(const std::string& from, const std::string& to, unsigned flags) {
  if (int e = injected(FileCall::renameat2)) return errno = e, -1;
  ending_point();
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

int call_link(const std::string& from, const std::string& to) {
  if (int e = injected(FileCall::link)) return errno = e, -1;
  ending_point();
  return ::link(from.c_str(), to.c_str());
}

int call_symlink(const std::string& target, const std::string& path) {
  if (int e = injected(FileCall::symlink)) return errno = e, -1;
  ending_point();
  return ::symlink(target.c_str(), path.c_str());
}

int call_mkdir(const std::string& path, mode_t mode) {
  if (int e = injected(FileCall::mkdir)) return errno = e, -1;
  ending_point(kMakes);
  return ::mkdir(path.c_str(), mode);
}

int call_open(const std::string& path, int flags, mode_t mode) {
  if (int e = injected(FileCall::open)) return errno = e, -1;
  if ((flags & O_CREAT) != 0) ending_point(kMakes);
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int call_unlink(const std::string& path) {
  if (int e = injected(FileCall::unlink)) return errno = e, -1;
  return plain_unlink(path);
}

int call_rmdir(const std::string& path) {
  if (int e = injected(FileCall::rmdir)) return errno = e, -1;
  return plain_rmdir(path);
}

ssize_t call_record_write(int fd, const void* data, size_t size) {
  if (int e = injected(FileCall::record_write)) return errno = e, -1;
  ending_point(kRecordWrites);
  return ::write(fd, data, size);
}

int plain_rename(const std::string& from, const std::string& to) {
  ending_point();
  return ::rename(from.c_str(), to.c_str());
}

int plain_unlink(const std::string& path) {
  ending_point();
  return ::unlink(path.c_str());
}

int plain_rmdir(const std::string& path) {
  ending_point();
  return ::rmdir(path.c_str());
}

// On these errors rename_noreplace turns to its fallbacks; others, such as EEXIST or EXDEV, it
// returns.
bool rename_flags_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

bool links_unsupported(int error) {
  return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

void end_process_before_call(long n, int status, unsigned counted) {
  g_end_status = status;
  g_counted = counted;
  // Set last, once status and kinds are in place. With 5 calls counted and n = 2, numbers 5 and 6
  // go through and number 7 ends the process.
  g_end_at = n < 0 ? -1 : g_calls_made.load() + n;
}

void before_write() { ending_point(kWrites); }

}  // namespace platform
