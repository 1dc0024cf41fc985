// Checked file access for the engine's binary files.
//
// Every write goes through write_all/pwrite_all, which retry partial writes
// and report any failure. A file that is rewritten as a whole is written to a
// temporary file in its own folder and renamed over the original only once it
// is complete (ReplacementFile), so a failed write never damages or removes
// the original.
//
// Tests can make writes fail as on a full disk: set_write_budget(n) lets the
// checked writes put n more bytes on disk, after which they fail with ENOSPC;
// and end the process just before any checked write (end_process_before_call
// with kWrites, file_calls.h).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/digest.h"
#include "platform/op_records.h"

namespace platform {

// Called once at the program's start: a write beyond the file-size limit
// (RLIMIT_FSIZE, which a shell or a desktop session may set) then fails with
// EFBIG like any other failed write, and the writer cleans up and reports it,
// instead of the process ending on SIGXFSZ.
void ignore_file_size_signal();

// -1 (the default) means no limit.
void set_write_budget(long long bytes);
long long write_budget();

// Writes all size bytes at the file position; false on any failure.
bool write_all(int fd, const void* data, size_t size);
// Writes all size bytes at offset (the file position is not used).
bool pwrite_all(int fd, const void* data, size_t size, off_t offset);
// Reads up to size bytes, stopping only at the end of the file; the number
// of bytes read, or -1 on an error.
ssize_t read_full(int fd, void* data, size_t size);
ssize_t pread_full(int fd, void* data, size_t size, off_t offset);
// Writes size bytes at offset over bytes the file already holds; false when
// they would reach past its end, or on a failure. Such a write needs no new
// room on the disk (it puts back bytes a failed operation changed), so the
// write budget does not limit it.
bool overwrite_in_place(int fd, const void* data, size_t size, off_t offset);
// Size of an open file, or -1.
off_t file_size(int fd);
// The file open as fd holds exactly bytes, from its start to its end (read
// in pieces, compared as they come).
bool open_file_holds(int fd, const std::vector<uint8_t>& bytes);
// True when something exists at path (a link is looked through: a link that
// leads nowhere is not counted; see entry_at).
bool path_exists(const std::string& path);
// What stands at path, a link itself not followed but looked through.
enum class Entry {
  kNone,          // nothing
  kFile,          // a regular file
  kLinkToFile,    // a link that leads to a regular file
  kDanglingLink,  // a link that leads nowhere (also one in a loop)
  kOther,         // a folder, a link to one, a device, a pipe, a socket, or
                  // an entry that cannot be looked at
};
Entry entry_at(const std::string& path);
// True when the file at path exists and this process may write it.
bool may_write(const std::string& path);
// The mode a new file is created with; the umask takes its bits off.
inline constexpr mode_t NEW_FILE_MODE = 0666;
// The start of the names of the program's own scratch files.
inline constexpr char SCRATCH_FILE_PREFIX[] = ".vorel-";
// Six letters or digits that differ from call to call and from process to
// process: the part of a scratch name that makes it new.
std::string scratch_tail();
// Test hook: the next scratch_tail() calls give these tails, in order, and
// then new ones again (so a test can put entries of its own at the names
// an operation tries first).
void inject_scratch_tails(std::vector<std::string> tails);
// Creates a new file in folder dir named prefix, six letters or digits and
// suffix, never one that exists (O_EXCL), with NEW_FILE_MODE; its descriptor
// (read and write) and its path in path, or -1 with errno. The program's own
// scratch files take such names, so that removing them can never remove a
// file of the user's.
int create_unique_file(const std::string& dir, const char* prefix, const char* suffix, std::string& path);
// create_unique_file for a file an operation makes on its way, of that kind
// (op_records.h): each name tried is noted in the operation's record before
// the file is made there, and the file once made, so that whenever the run
// ends the next start knows it. -1 with errno when no file was made (a note
// the record could not take stops it: a file made goes again).
int create_noted_file(const std::string& dir, const char* prefix, const char* suffix, LeftEntry kind,
                      std::string& path, const std::string& of = std::string());
// The reason a replacement was not put in place: the file at its name is no
// longer the one that stood there when the rewrite began (ReplacementFile),
// so what was written from it would undo another program's change. No errno
// value; error_text and write_failure_text say it.
inline constexpr int CHANGED_SINCE_READ = -2;
// Test hook: runs in every replacement's commit just before it looks at the
// name it is to take (as another program's change at that moment would);
// nullptr for none.
void set_before_replace_hook(void (*hook)(const std::string& target));
// The system's text for an errno value ("File name too long"); for
// CHANGED_SINCE_READ, "changed since it was read".
std::string error_text(int error);
// The line that says a write of path failed, with the system's reason
// (EIO for an error of 0): "Can't write PATH: No space left on device\n";
// for CHANGED_SINCE_READ, "PATH changed since it was read: nothing
// written\n".
std::string write_failure_text(const std::string& path, int error);

// The path that a write to path reaches: a symbolic link is followed to the
// entry it names (through every link of a chain), which need not exist; path
// itself when it is no link. 0, or the errno (ELOOP for a chain that does not
// end, or what reading a link met).
int resolve_links(const std::string& path, std::string& out);

// A replacement for a file, written beside it.
//
// The temporary file is always a new file of its own (create_unique_file):
// an entry of the user's beside the target, whatever its name, is never
// emptied, written through or removed. A target that is a symbolic link
// stays a link: the file it names is replaced (in that file's folder).
//
// While the temporary file stands, a record of the rewrite is kept
// (op_records.h; inside another operation, in that one's), with the bytes
// the file held as the rewrite read it (their digest): should the run end
// before the rename, the next start puts a whole temporary file in at the
// file's name while the file still holds those bytes (the rewrite done as
// the command meant), keeps and names one whose file changed since (named at
// every start until it is dealt with), and removes one not yet whole, or
// holding what the file holds then, and says so. A temporary file the record
// cannot name (a full disk in the records folder) is not made: open fails
// with that reason.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile() { abandon(); }
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file beside target, named after temp_name with six
  // letters or digits before its ending ("___temp.tmp" gives
  // "___temp.k2x9qa.tmp"); false when it cannot be created, or when target
  // exists and this process may not write it (errno EACCES): a file the user
  // may not write is not replaced.
  bool open(const std::string& target, const char* temp_name);
  // The same with a hidden name (SCRATCH_FILE_PREFIX, six letters or digits,
  // ".tmp").
  bool open(const std::string& target);
  // As open(target, temp_name) for a file of the program's own at a fixed
  // name, whose links are never followed: the replacement takes the name
  // itself. False (errno ELOOP) when a link stands there.
  bool open_at_name(const std::string& target, const char* temp_name);
  int fd() const { return fd_; }
  // The new bytes hold something the user has nowhere else (a puzzle saved
  // from the grid): a whole temporary file that the end of the run left is
  // put in its place or kept and named, never removed. Called after open.
  // When the record cannot take that (a full disk in the records folder),
  // the replacement fails (its later writes and commit fail with that
  // reason).
  // from: the offset in the new file where that begins (what comes before
  // it, a header and records copied from the file, is found elsewhere).
  void holds_only_copy(off_t from = 0);
  // What the new bytes are, where they are no puzzle file (note_new_bytes):
  // the next start calls the file it keeps by it. When the record cannot
  // take that, the replacement fails as above.
  void holds(NewBytes what);
  // The temporary file's path while it stands ("" before open).
  const std::string& temp_path() const { return temp_; }
  // Checked writes; after the first failure every later write fails too.
  bool write(const void* data, size_t size);
  bool pwrite(const void* data, size_t size, off_t offset);
  // As open(target, temp_name), for a file whose bytes the caller read
  // (read, which the caller keeps as it is until commit or abandon): they
  // are what commit expects at the name, byte for byte, and their digest is
  // what the record notes for the next start; the file itself is not read
  // again before commit's check.
  bool open(const std::string& target, const char* temp_name, const std::vector<uint8_t>& read);
  // Flushes and closes the temporary file and renames it over the target.
  // A target that exists keeps its permission bits; a new one gets
  // NEW_FILE_MODE less the umask. Just before the rename, the name must
  // still hold, byte for byte, what stood there at open (or the bytes the
  // caller read), whatever its entry, size or times say; or still nothing where
  // nothing stood; else error() is CHANGED_SINCE_READ (so also where what
  // stands there cannot be read, or is no file). False, with the target
  // untouched and the temporary file removed, when any write or this step
  // failed.
  bool commit();
  // Closes and removes the temporary file; the target is left as it was.
  void abandon();
  // The errno of the first step that failed (open, a write or commit), 0
  // while none did: the reason a failure's log line gives.
  int error() const { return error_; }

 private:
  // Takes target, its links followed (with follow_links); false (errno
  // EACCES) when it exists and may not be written, or with the errno of a
  // link that cannot be followed (ELOOP for any link without follow_links).
  bool begin(const std::string& target, bool follow_links = true, const std::vector<uint8_t>* read = nullptr);
  // The temporary file beside target_, named after temp_name.
  bool create_temp(const char* temp_name);
  // The record of the rewrite (kept from before the temporary file is made
  // until it is renamed or removed), and the temporary file, named prefix,
  // six letters or digits and suffix, noted in it; false, the failure kept
  // and the record gone, when either cannot be made.
  bool make_temp(const char* prefix, const char* suffix);
  // Keeps errno as the first failure's reason; false.
  bool fail();
  // What stood at target_ at open, or the caller's bytes read (then read_
  // points to them: the commit compares them with the file's).
  HeldBytes seen_;
  const std::vector<uint8_t>* read_ = nullptr;
  int fd_ = -1;
  bool only_ = false;  // holds_only_copy
  bool failed_ = false;
  int error_ = 0;
  std::string target_;
  std::string temp_;
  std::unique_ptr<OperationRecord> record_;
};

}  // namespace platform
