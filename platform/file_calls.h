// The system calls that make, move, replace or remove entries, through test
// hooks: the file operations (file_ops.h), the rewritten files (files.h), the
// records of operations in progress (op_records.h), the image export and the
// program's own files (the puzzle store and its clipboard, the dump files, the
// explorer's buffer) make theirs here.
//
// Two hooks: a chosen call can be made to fail (inject_failure), and the
// process can be ended just before a chosen call (end_process_before_call),
// so that a test sees what an operation leaves when it is killed between any
// two of its steps. Every file the program writes is opened here (call_open,
// also the scratch files of files.h) and written by the checked writes of
// files.h, which are such steps too.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// The calls by name.
// record_write: a write into a record of the operations in progress or a
// record that outlasts a call (op_records.h), which a full disk in the
// records folder makes fail.
enum class FileCall { rename, renameat2, link, symlink, mkdir, open, unlink, rmdir, record_write, count };
// After `after` more calls of that kind, the next `times` calls (all of them
// while times is -1) fail with error, until clear_injected_failures(), which
// also drops injected scratch tails (inject_scratch_tails, files.h).
void inject_failure(FileCall call, int error, int after = 0, int times = -1);
void clear_injected_failures();

// The calls, each failing as injected. Each returns what the system call
// returns, with errno set on a failure.
int call_rename(const std::string& from, const std::string& to);
int call_renameat2(const std::string& from, const std::string& to, unsigned flags);
int call_link(const std::string& from, const std::string& to);
// A symbolic link at path that leads to target.
int call_symlink(const std::string& target, const std::string& path);
int call_mkdir(const std::string& path, mode_t mode);
int call_open(const std::string& path, int flags, mode_t mode = 0);  // O_CLOEXEC added
int call_unlink(const std::string& path);
int call_rmdir(const std::string& path);
// One write(2) into a record (op_records.h): not the user's data, so no write
// budget (an end point of its own: kRecordWrites).
ssize_t call_record_write(int fd, const void* data, size_t size);
// The same calls without injected failures, for the clean-up after a
// failure (which must go through while a test makes the operation's own
// calls fail); they still count for end_process_before_call.
int plain_rename(const std::string& from, const std::string& to);
int plain_unlink(const std::string& path);
int plain_rmdir(const std::string& path);

// True for the errors of renameat2 on a file system that takes none of its
// flags (NFS, FUSE, 9p).
bool rename_flags_unsupported(int error);
// True for the errors of link() where the file system makes no hard links
// (or this user may not link that file).
bool links_unsupported(int error);

// The calls end_process_before_call counts, as bits.
enum CountedCalls : unsigned {
  kMovesAndRemovals = 1,  // rename, renameat2, link, symlink, unlink, rmdir
  kWrites = 2,            // each checked write (write_all, pwrite_all, overwrite_in_place)
  kMakes = 4,             // each open that may create a file (O_CREAT), each mkdir
  kRecordWrites = 8,      // each write into a record (call_record_write)
  kEveryCall = kMovesAndRemovals | kWrites | kMakes | kRecordWrites,
};
// Test hook: the process ends with _exit(status) just before the n-th
// further call (from 0) of the kinds counted made here, with or without
// injected failures; n < 0 never.
void end_process_before_call(long n, int status, unsigned counted = kMovesAndRemovals);
// The step before a checked write (files.h): where end_process_before_call
// ends the process when it counts writes.
void before_write();

}  // namespace platform
