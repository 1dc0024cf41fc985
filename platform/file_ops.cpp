#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "platform/paths.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// ---- Small helpers ---------------------------------------------------------

FileOpResult failure(int error, const std::string& path) {
  FileOpResult r;
  r.error = error != 0 ? error : EIO;
  r.path = path;
  return r;
}

std::string strip_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string base_name(const std::string& path) {
  const std::string p = strip_slashes(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// A name beside target for building its replacement: hidden, with a tail of
// six letters or digits that differs from call to call and from process to
// process. The name may still be taken: the caller creates it exclusively
// and takes another when it is.
std::string temp_beside(const std::string& target) {
  std::string base = base_name(target);
  if (base.size() > 180) base.resize(180);
  return join_path(dir_name(strip_slashes(target)), "." + base + ".part-" + scratch_tail());
}

int remove_tree(const std::string& path, bool checked, std::string* stuck = nullptr);

// Removes what an operation made on its way; failures are ignored.
void discard(const std::string& path) { remove_tree(path, false); }

bool is_dir_mode(mode_t mode) { return S_ISDIR(mode); }

// True when path is still the entry st was read from.
bool same_entry(const std::string& path, const struct stat& st) {
  struct stat now;
  return ::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// True when the sticky folder dir keeps this user from removing entry (only
// the owner of either, or root, may).
bool held_by_sticky(const struct stat& dir, const struct stat& entry) {
  const uid_t me = ::geteuid();
  return (dir.st_mode & S_ISVTX) != 0 && me != 0 && dir.st_uid != me && entry.st_uid != me;
}

// check_removable below the top: whether everything inside folder dir (read
// as st) can be removed.
int removable_inside(const std::string& dir, const struct stat& st) {
  // Its entries go when the user may write and search it; a folder of the
  // user's own gets those rights first (remove_tree).
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int e = errno;
    if (e != EACCES || st.st_uid != ::geteuid()) return e;
  }
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return errno;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = join_path(dir, name);
    struct stat est;
    if (::lstat(path.c_str(), &est) != 0) return errno;
    if (held_by_sticky(st, est)) return EPERM;
    if (!S_ISDIR(est.st_mode)) continue;
    if (est.st_dev != st.st_dev) return EBUSY;  // a mount point
    if (int e = removable_inside(path, est)) return e;
  }
  return 0;
}

// True when inner is outer or lies inside it.
bool lies_within(const std::string& inner, const std::string& outer) {
  std::error_code ec1, ec2;
  const fs::path a = fs::weakly_canonical(inner, ec1);
  const fs::path b = fs::weakly_canonical(outer, ec2);
  if (ec1 || ec2) return false;
  const std::string as = a.string(), bs = b.string();
  if (as == bs) return true;
  const std::string prefix = bs == "/" ? bs : bs + "/";
  return as.compare(0, prefix.size(), prefix) == 0;
}

// The plain rename of from onto an empty entry of its kind made at to
// exclusively, which takes the name first: a folder onto an empty folder,
// anything else onto an empty file, which is replaced only while it is still
// the one made here. An entry that came at to before it keeps its name
// (EEXIST); a folder someone fills meanwhile makes the rename fail, and a
// file someone writes into is found changed, so nothing of theirs is ever
// replaced. On a failure the empty entry goes again, unless it is filled.
int rename_onto_reserved(const std::string& from, const std::string& to, bool folder) {
  // Its name is noted before the empty entry is made: ended between the two,
  // the next start knows the empty entry there as the operation's own.
  if (!note_planned(LeftEntry::reserved, to)) return errno;
  struct stat mine;
  const auto not_made = [&to] {
    const int e = errno;
    note_not_made(to);
    return e;
  };
  if (folder) {
    if (call_mkdir(to, 0700) != 0) return not_made();
    if (::lstat(to.c_str(), &mine) != 0) return errno;
  } else {
    const int fd = call_open(to, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return not_made();
    const bool seen = ::fstat(fd, &mine) == 0;
    ::close(fd);
    if (!seen) return EIO;
  }
  const auto still_mine = [&] {
    struct stat now;
    return ::lstat(to.c_str(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino &&
           (folder || now.st_size == 0);
  };
  // The next start tells the empty entry from the entry moved there by the
  // record's note alone: without it no rename is made onto it.
  int e = EEXIST;
  if (!note_entry(LeftEntry::reserved, to)) {
    e = errno;
  } else if (still_mine()) {
    if (call_rename(from, to) == 0) return 0;
    e = errno == ENOTEMPTY ? EEXIST : errno;
  }
  if (still_mine()) folder ? plain_rmdir(to) : plain_unlink(to);
  return e;
}

// Renames without replacing: EEXIST when to is taken. Where the file system
// does not take the no-replace flag, a file is linked to the new name (which
// fails when the name is taken) and then unlinked from the old one; a folder,
// or a file where no hard link can be made, goes onto an empty entry that
// takes the name first (rename_onto_reserved).
int rename_noreplace(const std::string& from, const std::string& to) {
  if (call_renameat2(from, to, RENAME_NOREPLACE) == 0) return 0;
  const int e = errno;
  if (!rename_flags_unsupported(e)) return e;
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder) {
    // (A second name needs no note to be judged right, both names holding
    // the one whole entry; noted first all the same, the next start removes
    // whichever of the two is the operation's own.)
    note_planned(LeftEntry::second_name, to);
    if (call_link(from, to) == 0) {
      note_entry(LeftEntry::second_name, to);
      if (call_unlink(from) == 0) return 0;
      const int e2 = errno;
      plain_unlink(to);
      return e2;
    }
    const int e2 = errno;
    note_not_made(to);
    if (!links_unsupported(e2)) return e2;
  }
  return rename_onto_reserved(from, to, folder);
}

// Notes a copy's top entry as made (note: the kind of entry it is, or
// nothing), once it is created exclusively and so the copy's own. False,
// errno set, when the record could not take the note: the copy stops there
// (the next start would neither remove nor name what it made).
bool note_made(const std::string& to, const LeftEntry* note) { return note == nullptr || note_entry(*note, to); }

// Before the copy's top entry is made: its name noted as the entry the
// operation is about to make (ended before note_made, the next start knows
// it). False, errno set, when the record could not take it: nothing is made.
bool note_making(const std::string& to, const LeftEntry* note) {
  return note == nullptr || note_planned(*note, to);
}

// The copy's top entry could not be made (its name taken): what stands
// there is not the operation's. The errno of the make.
int not_made(const std::string& to, const LeftEntry* note) {
  const int e = errno;
  if (note != nullptr) note_not_made(to);
  return e;
}

int copy_file_data(const std::string& from, const std::string& to, mode_t mode, bool& made, const LeftEntry* note) {
  const int in = call_open(from, O_RDONLY);
  if (in < 0) return errno;
  if (!note_making(to, note)) {
    const int e = errno;
    ::close(in);
    return e;
  }
  const int out = call_open(to, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (out < 0) {
    const int e = not_made(to, note);
    ::close(in);
    return e;
  }
  made = true;
  if (!note_made(to, note)) {
    const int e = errno;
    ::close(out);
    ::close(in);
    return e;
  }
  int error = 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t n = read_full(in, buf.data(), buf.size());
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) break;
    if (!write_all(out, buf.data(), static_cast<size_t>(n))) {
      error = errno != 0 ? errno : EIO;
      break;
    }
    if (static_cast<size_t>(n) < buf.size()) break;
  }
  if (error == 0 && ::fchmod(out, mode & 07777) != 0) error = errno;
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  return error;
}

// Copies from (file, folder or link) to the new name to, which is created
// exclusively: an entry already at to is never written into or removed.
// made tells whether to was created; on a failure after that the caller
// discards to, which is then its own. With note, to is noted as that kind of
// entry in the operation's record as soon as it is made.
int copy_tree(const std::string& from, const std::string& to, bool& made, const LeftEntry* note = nullptr) {
  made = false;
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (S_ISREG(st.st_mode)) return copy_file_data(from, to, st.st_mode, made, note);
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(from.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= buf.size()) return ENAMETOOLONG;
    buf[static_cast<size_t>(n)] = 0;
    if (!note_making(to, note)) return errno;
    if (call_symlink(buf.data(), to) != 0) return not_made(to, note);
    made = true;
    return note_made(to, note) ? 0 : errno;
  }
  if (!S_ISDIR(st.st_mode)) return ENOTSUP;  // devices, fifos and sockets are not copied
  if (!note_making(to, note)) return errno;
  if (call_mkdir(to, 0700) != 0) return not_made(to, note);
  made = true;
  if (!note_made(to, note)) return errno;
  DIR* dir = ::opendir(from.c_str());
  if (dir == nullptr) return errno;
  int error = 0;
  errno = 0;
  while (dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    bool inner = false;
    error = copy_tree(join_path(from, name), join_path(to, name), inner);
    if (error != 0) break;
    errno = 0;
  }
  if (error == 0 && errno != 0) error = errno;
  ::closedir(dir);
  if (error == 0 && ::chmod(to.c_str(), st.st_mode & 07777) != 0) error = errno;
  return error;
}

// Deletes for good; the first error. A folder without the owner's rights
// gets them first (a copy of a read-only folder must go again). With checked
// the removal stops at the first entry that cannot go, which stuck then
// names, and the unlinks and rmdirs go through the test hooks.
int remove_tree(const std::string& path, bool checked, std::string* stuck) {
  const auto stop = [&](int error) {
    if (stuck != nullptr) *stuck = path;
    return error;
  };
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return stop(errno);
  if (!S_ISDIR(st.st_mode)) {
    const int r = checked ? call_unlink(path) : plain_unlink(path);
    return r == 0 ? 0 : stop(errno);
  }
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return stop(errno);
  std::vector<std::string> names;
  while (dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  int first = 0;
  for (const std::string& name : names) {
    const int e = remove_tree(join_path(path, name), checked, stuck);
    if (e != 0 && first == 0) first = e;
    if (e != 0 && checked) return e;
  }
  if (first != 0) return first;
  const int r = checked ? call_rmdir(path) : plain_rmdir(path);
  return r == 0 ? 0 : stop(errno);
}

// ---- Trash -----------------------------------------------------------------

// Makes the folder and any missing parents (mode 0700); the first error.
int make_folders(const std::string& path) {
  std::string prefix;
  size_t pos = 0;
  const std::string p = strip_slashes(path);
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    prefix = p.substr(0, next);
    pos = next + 1;
    if (prefix.empty()) continue;
    struct stat st;
    if (::lstat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        // A link to a folder serves as a parent.
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ENOTDIR;
      }
      continue;
    }
    if (errno != ENOENT) return errno;
    if (call_mkdir(prefix, 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

int ready_trash(const std::string& trash) {
  if (int e = make_folders(join_path(trash, "files"))) return e;
  return make_folders(join_path(trash, "info"));
}

std::string deletion_date() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

// The n-th name tried for base: base itself, then a number before its ending.
std::string trash_name(const std::string& base, int n) {
  if (n == 1) return base;
  const size_t dot = base.rfind('.');
  char tag[16];
  std::snprintf(tag, sizeof tag, ".%d", n);
  std::string name = base;
  name.insert(dot == std::string::npos || dot == 0 ? name.size() : dot, tag);
  return name;
}

// Where an entry went in a trash.
struct TrashPlace {
  std::string dest;  // files/NAME
  std::string info;  // info/NAME.trashinfo
};

// A failure of the trash folder trash (empty: none was found): it could not
// take the entry at path, which stays where it was.
FileOpResult trash_failure(int error, const std::string& path, const std::string& trash) {
  FileOpResult r = failure(error, path);
  r.trash_failure = FileOpResult::TrashFailure::entry;
  r.trash = trash;
  return r;
}

// True when this user may take the entry at path out of its folder (a
// folder must also be writable itself, as its ".." changes): a move of it
// that fails then fails at the place it was to go.
bool may_leave(const std::string& path) {
  struct stat st, parent;
  const std::string up = dir_name(path);
  if (::lstat(path.c_str(), &st) != 0 || ::stat(up.c_str(), &parent) != 0) return false;
  if (::faccessat(AT_FDCWD, up.c_str(), W_OK | X_OK, AT_EACCESS) != 0 || held_by_sticky(parent, st)) return false;
  return !S_ISDIR(st.st_mode) || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Moves the entry at abs into the trash folder as the entry that stood at
// recorded (abs itself, or the place of an entry that is replaced): the info
// file names recorded, and the entry keeps its name. A name is reserved by
// creating its info file exclusively and writing it, then the entry goes
// under files/, so that it is never there without its info. With copy_ok an
// entry on another file system is copied in and then removed. where, when
// given, receives the two paths.
FileOpResult put_in_trash(const std::string& trash, const std::string& abs, const std::string& recorded, bool copy_ok,
                          TrashPlace* where) {
  const std::string base = base_name(recorded);
  std::string info, dest;
  int fd = -1;
  for (int n = 1; n <= 100000 && fd < 0; n++) {
    const std::string name = trash_name(base, n);
    if (name.size() > 240) return failure(ENAMETOOLONG, abs);
    info = join_path(trash, "info/" + name + ".trashinfo");
    dest = join_path(trash, "files/" + name);
    // An info file the record does not name would never go again (and the
    // next entry of that name would take another): its name is noted before
    // it is made.
    if (!note_planned(LeftEntry::trash_info, info)) return failure(errno, operation_records());
    fd = call_open(info, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
      const int e = errno;
      note_not_made(info);
      if (e == EEXIST) continue;
      return trash_failure(e, abs, trash);
    }
    // An info file the record does not name would never go again.
    if (!note_entry(LeftEntry::trash_info, info)) {
      const int e = errno;
      ::close(fd);
      plain_unlink(info);
      return failure(e, operation_records());
    }
    struct stat st;
    if (::lstat(dest.c_str(), &st) == 0) {  // an entry without its info: not ours
      ::close(fd);
      plain_unlink(info);
      fd = -1;
    }
  }
  if (fd < 0) return trash_failure(EEXIST, abs, trash);
  const std::string text =
      "[Trash Info]\nPath=" + encode_trash_path(recorded) + "\nDeletionDate=" + deletion_date() + "\n";
  int error = 0;
  bool trash_side = true;
  if (!write_all(fd, text.data(), text.size())) error = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  // The next start finds what went into the trash by this note (and, for a
  // copy into it, removes an unfinished one): without it nothing goes there.
  if (error == 0 && !note_entry(LeftEntry::in_trash, dest)) {
    error = errno;
    plain_unlink(info);
    return failure(error, operation_records());
  }
  if (error == 0) {
    error = rename_noreplace(abs, dest);
    trash_side = error != EXDEV && may_leave(abs);
  }
  if (error == EXDEV && copy_ok) {
    // Only an entry this user can remove whole is copied in.
    struct stat st;
    error = ::lstat(abs.c_str(), &st) == 0 ? check_removable(abs) : errno;
    trash_side = false;
    bool made = false;
    if (error == 0 && (error = copy_tree(abs, dest, made)) != 0) {
      trash_side = true;
      if (made) discard(dest);
    }
    // From here on the trash holds the whole entry. Without the note the
    // next start would take a source partly removed for the whole one: the
    // source stays, and its copy goes again.
    if (error == 0 && !note_whole(dest)) {
      error = errno;
      discard(dest);
      plain_unlink(info);
      return failure(error, operation_records());
    }
    std::string stuck;
    if (error == 0 && (error = remove_tree(abs, true, &stuck)) != 0) {
      // A file that could not be removed is still whole: its copy goes. Of
      // a folder that is partly removed the trash keeps the complete copy
      // with its info file.
      if (!S_ISDIR(st.st_mode) && same_entry(abs, st)) {
        discard(dest);
      } else {
        FileOpResult r = failure(error, stuck.empty() ? abs : stuck);
        r.placed = dest;
        return r;
      }
    }
  }
  if (error != 0) {
    plain_unlink(info);
    return trash_side ? trash_failure(error, abs, trash) : failure(error, abs);
  }
  if (where != nullptr) {
    where->dest = dest;
    where->info = info;
  }
  return {};
}

// The top folder of the file system that holds path (whose device is dev).
std::string mount_top(const std::string& path, dev_t dev) {
  std::string top = path;
  while (top != "/") {
    const std::string up = dir_name(top);
    struct stat st;
    if (::lstat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    top = up;
  }
  return top;
}

// The trash folder at the top of another file system, made when missing;
// empty when it is unusable (not a real folder of this user).
std::string top_trash(const std::string& top) {
  const std::string dir = join_path(top, ".Trash-" + std::to_string(::getuid()));
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) {
    if (call_mkdir(dir, 0700) != 0 || ::lstat(dir.c_str(), &st) != 0) return {};
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
  if (ready_trash(dir) != 0) return {};
  return dir;
}

// The absolute path without "." and ".." parts and without a slash at its
// end; false with error set when there is none.
bool absolute_of(const std::string& path, std::string& abs, int& error) {
  std::error_code ec;
  abs = strip_slashes(fs::absolute(path, ec).lexically_normal().string());
  error = ec.value();
  return !ec;
}

// trash_entry of the entry at path, kept in the trash as the entry that
// stood at recorded (see put_in_trash); where, when given, receives where it
// went.
FileOpResult trash_as(const std::string& path, const std::string& recorded, TrashPlace* where) {
  std::string abs, rec;
  int error = 0;
  if (!absolute_of(path, abs, error)) return failure(error, path);
  if (!absolute_of(recorded, rec, error)) return failure(error, recorded);
  struct stat st;
  if (::lstat(abs.c_str(), &st) != 0) return failure(errno, path);
  if (abs == "/") return failure(EBUSY, path);
  struct stat parent;
  if (::lstat(dir_name(abs).c_str(), &parent) != 0) return failure(errno, path);
  const std::string home = home_trash_dir();
  if (home.empty()) return trash_failure(ENOENT, path, home);
  // The home trash serves its own file system; an entry elsewhere goes to
  // the trash at the top of its file system, else is copied home.
  struct stat home_st;
  std::string probe = home;
  while (::stat(probe.c_str(), &home_st) != 0) {
    if (probe == "/" || probe == ".") return trash_failure(ENOENT, path, home);
    probe = dir_name(probe);
  }
  const int home_error = ready_trash(home);
  if (home_st.st_dev == parent.st_dev) {
    if (home_error != 0) return trash_failure(home_error, path, home);
    return put_in_trash(home, abs, rec, true, where);
  }
  const std::string top = top_trash(mount_top(dir_name(abs), parent.st_dev));
  if (!top.empty()) {
    FileOpResult r = put_in_trash(top, abs, rec, false, where);
    if (r.ok() || home_error != 0) return r;
  }
  if (home_error != 0) return trash_failure(home_error, path, home);
  return put_in_trash(home, abs, rec, true, where);
}

// ---- Putting an entry in place ---------------------------------------------

// Puts the whole entry at temp (a copy made beside to, or the source of a
// move) at to. A new name is taken without replacing anything.
//
// A confirmed replacement deletes nothing: the entry at to goes into the
// trash as the entry of to (its info file names to), a folder whole with
// everything in it, and only then does the new entry take the name; trashed
// in the result names where the old one went. So at every moment the old
// entry is at its name or in the trash with its info file, and the new one
// at temp or at to. When the trash cannot take the old entry it stays where
// it was; when the new one cannot take its place the old one comes back from
// the trash (or, when it cannot, stays there with its info file).
//
// moved tells whether the entry from temp stands at to. When it is false
// temp still holds the entry. An old folder copied into a trash elsewhere
// whose removal stopped part-way is whole in the trash (placed names it) and
// partly at to, which the new entry then does not take.
FileOpResult place(const std::string& temp, const std::string& to, bool replace, bool& moved) {
  moved = false;
  if (!replace) {
    if (int e = rename_noreplace(temp, to)) return failure(e, to);
    moved = true;
    return {};
  }
  TrashPlace where;
  FileOpResult r = trash_as(to, to, &where);
  if (!r.ok()) {
    if (r.trash_failure != FileOpResult::TrashFailure::none) r.trash_failure = FileOpResult::TrashFailure::old_entry;
    return r;
  }
  if (const int e = rename_noreplace(temp, to); e != 0) {
    // The old entry back from the trash; when it cannot come back it stays
    // there, with its info file.
    FileOpResult f = failure(e, to);
    if (move_entry(where.dest, to, nullptr).ok()) {
      plain_unlink(where.info);
    } else {
      f.trashed = where.dest;
    }
    return f;
  }
  moved = true;
  r.trashed = where.dest;
  return r;
}

// Checks the target before a copy or move: taken names need a yes. Fills r
// and returns false when the operation must stop.
bool may_take(const std::string& from, const struct stat& from_st, const std::string& to, const ReplaceQuestion& ask,
              bool& exists, FileOpResult& r) {
  if (is_dir_mode(from_st.st_mode) && lies_within(to, from)) {
    r = failure(EINVAL, to);
    return false;
  }
  struct stat to_st;
  exists = ::lstat(to.c_str(), &to_st) == 0;
  if (!exists) return true;
  if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) {
    r = failure(EINVAL, to);  // the entry itself
    return false;
  }
  if (is_dir_mode(to_st.st_mode) != is_dir_mode(from_st.st_mode)) {
    r = failure(is_dir_mode(to_st.st_mode) ? EISDIR : ENOTDIR, to);
    return false;
  }
  const ReplaceAnswer answer = ask ? ask(to) : ReplaceAnswer::no;
  if (answer == ReplaceAnswer::yes) return true;
  if (answer == ReplaceAnswer::cancel) {
    r = FileOpResult{};
    r.aborted = true;
    r.path = to;
  } else {
    r = failure(EEXIST, to);
  }
  return false;
}

// Copies from to to through a complete copy beside it, made under a name no
// one uses: a name in use costs another try and what is there stays. The
// name it was made at (noted in the record as a copy being made) into made_at.
FileOpResult copy_into_place(const std::string& from, const std::string& to, bool replace,
                             std::string* made_at = nullptr) {
  std::string temp;
  int e = EEXIST;
  static constexpr LeftEntry kPart = LeftEntry::part_copy;
  for (int attempt = 0; attempt < 1000 && e == EEXIST; attempt++) {
    temp = temp_beside(to);
    bool made = false;
    e = copy_tree(from, temp, made, &kPart);
    if (e != 0 && made) {
      discard(temp);
      return failure(e, to);
    }
  }
  if (e != 0) return failure(e, to);
  if (made_at != nullptr) *made_at = temp;
  bool moved = false;
  FileOpResult r = place(temp, to, replace, moved);
  if (!moved) discard(temp);
  return r;
}

// A failure that the record of the operation meant (a note it could not take
// stopped a step) names the records folder.
FileOpResult named_records(FileOpResult r) {
  const int error = operation_record_error();
  if (!r.ok() && error != 0 && r.error == error && r.trash_failure == FileOpResult::TrashFailure::none)
    r.path = operation_records();
  return r;
}

// move_entry once its target was checked, within its record.
FileOpResult move_recorded(const std::string& from, const struct stat& st, const std::string& to, bool exists) {
  FileOpResult r;
  const bool folder = is_dir_mode(st.st_mode);
  // A rename that replaces nothing first: it also tells whether the target
  // lies on another file system (EXDEV) before anything is moved.
  int e = rename_noreplace(from, to);
  if (e == 0) return {};
  if (e == EEXIST && exists) {
    bool moved = false;
    r = place(from, to, true, moved);
    if (r.ok() || moved || r.error != EXDEV) return r;
    e = EXDEV;
  }
  if (e != EXDEV) return failure(e, to);
  // Another file system: a complete copy first, then the source goes. Only
  // a source this user can remove whole is copied.
  if ((e = check_removable(from)) != 0) return failure(e, from);
  std::string made_at;
  r = copy_into_place(from, to, exists, &made_at);
  if (!r.ok()) return r;
  // From here on the target holds the whole entry. Without the note the next
  // start would take a source partly removed for the whole one: nothing of
  // the source goes, and the move fails. A copy that took no one's place goes
  // again, first back to the name the record knows it by; one that replaced
  // an entry (now in the trash) stays, whole, beside the whole source.
  if (!note_whole(to)) {
    FileOpResult f = failure(errno, operation_records());
    if (!exists && rename_noreplace(to, made_at) == 0) {
      discard(made_at);
    } else {
      f.placed = to;
      f.trashed = r.trashed;
    }
    return f;
  }
  std::string stuck;
  if ((e = remove_tree(from, true, &stuck)) != 0) {
    // A file that could not be removed is still whole: the new copy goes
    // again when it took no one's place, and nothing has moved. Otherwise
    // the complete copy stays, whatever is left at the source.
    if (!folder && !exists && same_entry(from, st)) {
      discard(to);
      return failure(e, from);
    }
    const std::string trashed = r.trashed;
    r = failure(e, stuck.empty() ? from : stuck);
    r.placed = to;
    r.trashed = trashed;
    return r;
  }
  return r;
}

}  // namespace

// ---- Interface -------------------------------------------------------------

std::string FileOpResult::reason() const {
  if (aborted) return "Cancelled";
  if (error == 0) return {};
  // The trash's own reason, with the trash it is about: the line is about
  // the trash, not about the user's entry.
  const std::string why = (trash.empty() ? std::string() : trash + ": ") + error_text(error);
  switch (trash_failure) {
    case TrashFailure::entry:
      return "putting it in the trash failed (" + why + "); it was kept where it was";
    case TrashFailure::old_entry:
      return "putting the old entry in the trash failed (" + why + "); the old entry was kept";
    case TrashFailure::none:
      break;
  }
  return error_text(error);
}

FileOpResult copy_entry(const std::string& from, const std::string& to, const ReplaceQuestion& ask) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return failure(errno, from);
  bool exists = false;
  FileOpResult r;
  if (!may_take(from, st, to, ask, exists, r)) return r;
  OperationRecord record("copy", from, to);
  return named_records(copy_into_place(from, to, exists));
}

FileOpResult move_entry(const std::string& from, const std::string& to, const ReplaceQuestion& ask) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) return failure(errno, from);
  bool exists = false;
  FileOpResult r;
  if (!may_take(from, st, to, ask, exists, r)) return r;
  OperationRecord record("move", from, to);
  return named_records(move_recorded(from, st, to, exists));
}


FileOpResult trash_entry(const std::string& path) {
  OperationRecord record("trash", path, std::string());
  return named_records(trash_as(path, path, nullptr));
}

FileOpResult trash_entry_as(const std::string& path, const std::string& place) {
  OperationRecord record("trash", path, std::string());
  return named_records(trash_as(path, place, nullptr));
}

FileOpResult move_aside_kept(const std::string& path, std::string& kept) {
  const std::string p = strip_slashes(path);
  const std::string dir = dir_name(p);
  const std::string name = base_name(p);
  const size_t dot = name.rfind('.');
  const bool ending = dot != std::string::npos && dot > 0;
  const std::string stem = ending ? name.substr(0, dot) : name;
  const std::string ext = ending ? name.substr(dot) : std::string();
  FileOpResult r = failure(EEXIST, p);
  for (int attempt = 0; attempt < 100 && r.error == EEXIST; attempt++) {
    const std::string aside = join_path(dir, stem + "-kept-" + scratch_tail() + ext);
    r = rename_entry(p, aside);
    if (r.ok()) kept = aside;
  }
  return r;
}

FileOpResult remove_entry(const std::string& path) {
  if (int e = remove_tree(path, true)) return failure(e, path);
  return {};
}

FileOpResult rename_entry(const std::string& from, const std::string& to) {
  OperationRecord record("rename", from, to);
  if (int e = rename_noreplace(from, to)) return named_records(failure(e, to));
  return {};
}

FileOpResult make_folder(const std::string& path) {
  if (call_mkdir(path, 0777) != 0) return failure(errno, path);
  return {};
}

int check_removable(const std::string& path) {
  const std::string p = strip_slashes(path);
  struct stat st, parent;
  if (::lstat(p.c_str(), &st) != 0) return errno;
  const std::string up = dir_name(p);
  if (::stat(up.c_str(), &parent) != 0) return errno;
  if (::faccessat(AT_FDCWD, up.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  if (held_by_sticky(parent, st)) return EPERM;
  if (!S_ISDIR(st.st_mode)) return 0;
  if (st.st_dev != parent.st_dev) return EBUSY;  // a mount point
  return removable_inside(p, st);
}

std::string home_trash_dir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return join_path(data, "Trash");
  const char* home = std::getenv("HOME");
  std::string h = home != nullptr ? home : "";
  if (h.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid())) h = pw->pw_dir;
  }
  if (h.empty()) return {};
  return join_path(h, ".local/share/Trash");
}

std::string encode_trash_path(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

int entry_attributes(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return -1;
  int bits = 0;
  if (S_ISDIR(st.st_mode)) bits |= ATTR_DIRECTORY;
  if (S_ISREG(st.st_mode)) bits |= ATTR_NORMAL;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    bits |= ATTR_DEVICE;
  }
  if ((st.st_mode & S_IWUSR) == 0) bits |= ATTR_READONLY;
  const std::string name = base_name(path);
  if (!name.empty() && name[0] == '.' && name != "/") bits |= ATTR_HIDDEN;
  return bits;
}

}  // namespace platform
