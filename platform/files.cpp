#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/digest.h"
#include "platform/file_calls.h"
#include "platform/op_records.h"
#include "platform/paths.h"

namespace platform {

namespace {

std::atomic<long long> g_write_budget{-1};

std::mutex g_tail_mutex;
std::vector<std::string> g_injected_tails;

// How many of size bytes the budget lets through now; takes them from it.
size_t take_budget(size_t size) {
  long long budget = g_write_budget.load();
  while (budget >= 0) {
    long long allowed = budget < static_cast<long long>(size) ? budget : static_cast<long long>(size);
    if (g_write_budget.compare_exchange_weak(budget, budget - allowed)) return static_cast<size_t>(allowed);
  }
  return size;
}

}  // namespace

void ignore_file_size_signal() {
  struct sigaction sa{};
  sa.sa_handler = SIG_IGN;
  ::sigemptyset(&sa.sa_mask);
  ::sigaction(SIGXFSZ, &sa, nullptr);
}

void set_write_budget(long long bytes) { g_write_budget = bytes < 0 ? -1 : bytes; }
long long write_budget() { return g_write_budget.load(); }

bool write_all(int fd, const void* data, size_t size) {
  before_write();
  const size_t allowed = take_budget(size);
  const char* p = static_cast<const char*>(data);
  size_t left = allowed;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (allowed < size) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

bool pwrite_all(int fd, const void* data, size_t size, off_t offset) {
  before_write();
  const size_t allowed = take_budget(size);
  const char* p = static_cast<const char*>(data);
  size_t left = allowed;
  while (left > 0) {
    ssize_t n = ::pwrite(fd, p, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    offset += n;
    left -= static_cast<size_t>(n);
  }
  if (allowed < size) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

ssize_t read_full(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, p + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

ssize_t pread_full(int fd, void* data, size_t size, off_t offset) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, p + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool overwrite_in_place(int fd, const void* data, size_t size, off_t offset) {
  before_write();
  const off_t end = file_size(fd);
  if (end < 0 || offset < 0 || offset + static_cast<off_t>(size) > end) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::pwrite(fd, p, left, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    p += n;
    offset += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

off_t file_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Entry entry_at(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Entry::kNone : Entry::kOther;
  if (S_ISREG(st.st_mode)) return Entry::kFile;
  if (!S_ISLNK(st.st_mode)) return Entry::kOther;
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Entry::kDanglingLink : Entry::kOther;
  return S_ISREG(st.st_mode) ? Entry::kLinkToFile : Entry::kOther;
}

bool may_write(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string scratch_tail() {
  {
    std::lock_guard<std::mutex> lock(g_tail_mutex);
    if (!g_injected_tails.empty()) {
      std::string tail = g_injected_tails.front();
      g_injected_tails.erase(g_injected_tails.begin());
      return tail;
    }
  }
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> calls{0};
  // The clock, the process and the call mixed (splitmix64): a name taken
  // meanwhile only costs another try.
  uint64_t z = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (static_cast<uint64_t>(::getpid()) << 32) ^ (calls.fetch_add(1) * 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  std::string tail;
  for (int i = 0; i < 6; i++, z /= sizeof kLetters - 1) tail += kLetters[z % (sizeof kLetters - 1)];
  return tail;
}

void inject_scratch_tails(std::vector<std::string> tails) {
  std::lock_guard<std::mutex> lock(g_tail_mutex);
  g_injected_tails = std::move(tails);
}

int create_unique_file(const std::string& dir, const char* prefix, const char* suffix, std::string& path) {
  for (int attempt = 0; attempt < 1000; attempt++) {
    path = join_path(dir, prefix + scratch_tail() + suffix);
    const int fd = call_open(path, O_RDWR | O_CREAT | O_EXCL, NEW_FILE_MODE);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0) path.clear();
      return fd;
    }
  }
  path.clear();
  errno = EEXIST;
  return -1;
}

int create_noted_file(const std::string& dir, const char* prefix, const char* suffix, LeftEntry kind,
                      std::string& path, const std::string& of) {
  for (int attempt = 0; attempt < 1000; attempt++) {
    path = join_path(dir, prefix + scratch_tail() + suffix);
    if (!note_planned(kind, path, of)) {
      path.clear();
      return -1;
    }
    const int fd = call_open(path, O_RDWR | O_CREAT | O_EXCL, NEW_FILE_MODE);
    if (fd >= 0) {
      if (note_entry(kind, path, of)) return fd;
      const int error = errno;
      ::close(fd);
      plain_unlink(path);
      path.clear();
      errno = error;
      return -1;
    }
    const int error = errno;
    // Nothing made there: what stands at the name is not the operation's.
    note_not_made(path);
    if (error != EEXIST) {
      path.clear();
      errno = error;
      return -1;
    }
  }
  path.clear();
  errno = EEXIST;
  return -1;
}

namespace {
std::atomic<void (*)(const std::string&)> g_before_replace{nullptr};

// The entry at path (never followed, as held_at looks) is a regular file
// that holds exactly bytes.
bool file_holds(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && open_file_holds(fd, bytes);
  ::close(fd);
  return same;
}
}  // namespace

bool open_file_holds(int fd, const std::vector<uint8_t>& bytes) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size != static_cast<off_t>(bytes.size())) return false;
  std::vector<uint8_t> piece(std::min(bytes.size() + 1, size_t{1} << 16));
  for (size_t at = 0; at < bytes.size(); at += piece.size()) {
    const size_t n = std::min(piece.size(), bytes.size() - at);
    if (pread_full(fd, piece.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n) ||
        std::memcmp(piece.data(), bytes.data() + at, n) != 0)
      return false;
  }
  // Nothing past them either (grown since the size was taken).
  return pread_full(fd, piece.data(), 1, static_cast<off_t>(bytes.size())) == 0;
}

void set_before_replace_hook(void (*hook)(const std::string& target)) { g_before_replace = hook; }

std::string error_text(int error) {
  if (error == CHANGED_SINCE_READ) return "changed since it was read";
  char buf[256];
  return ::strerror_r(error, buf, sizeof buf);
}

std::string write_failure_text(const std::string& path, int error) {
  if (error == CHANGED_SINCE_READ) return path + " changed since it was read: nothing written\n";
  return "Can't write " + path + ": " + error_text(error != 0 ? error : EIO) + "\n";
}

int resolve_links(const std::string& path, std::string& out) {
  std::string at = path;
  // As many links as the system itself follows in one path.
  for (int depth = 0; depth <= 40; depth++) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      out = at;
      return 0;
    }
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;  // it changed meanwhile
    link.resize(static_cast<size_t>(n));
    at = !link.empty() && link[0] == '/' ? link : join_path(dir_name(at), link);
  }
  return ELOOP;
}

bool ReplacementFile::fail() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  failed_ = true;
  return false;
}

bool ReplacementFile::begin(const std::string& target, bool follow_links, const std::vector<uint8_t>* read) {
  abandon();
  read_ = nullptr;
  temp_.clear();
  only_ = false;
  failed_ = false;
  error_ = 0;
  target_ = target;
  if (!follow_links) {
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      errno = ELOOP;
      return fail();
    }
  } else if (const int error = resolve_links(target, target_)) {
    target_ = target;
    errno = error;
    return fail();
  }
  if (path_exists(target_) && !may_write(target_)) {
    errno = EACCES;
    return fail();
  }
  if (read == nullptr) {
    seen_ = held_at(target_);
    return true;
  }
  read_ = read;
  seen_.kind = HeldBytes::Kind::file;
  seen_.digest = sha256_hex(read->data(), read->size());
  return true;
}

bool ReplacementFile::open(const std::string& target, const char* temp_name, const std::vector<uint8_t>& read) {
  if (!begin(target, true, &read)) return false;
  return create_temp(temp_name);
}

bool ReplacementFile::open(const std::string& target, const char* temp_name) {
  if (!begin(target)) return false;
  return create_temp(temp_name);
}

bool ReplacementFile::open_at_name(const std::string& target, const char* temp_name) {
  if (!begin(target, false)) return false;
  return create_temp(temp_name);
}

bool ReplacementFile::create_temp(const char* temp_name) {
  // The name's ending stays last: "___temp.tmp" -> "___temp." + six + ".tmp".
  const std::string name = temp_name;
  const size_t dot = name.rfind('.');
  const bool ending = dot != std::string::npos && dot > 0;
  const std::string prefix = (ending ? name.substr(0, dot) : name) + ".";
  const std::string suffix = ending ? name.substr(dot) : std::string();
  return make_temp(prefix.c_str(), suffix.c_str());
}

bool ReplacementFile::make_temp(const char* prefix, const char* suffix) {
  record_.reset();
  record_ = std::make_unique<OperationRecord>("rewrite", target_, std::string());
  // The bytes the file holds, then the scratch file's name before it is
  // made, and its identity once made: a scratch file its record does not
  // name would stay, unnamed, should the run end before it goes, and one
  // the next start could not judge against the file would be kept for
  // nothing. Without the notes there is no rewrite.
  if (record_->own() && !note_source_bytes(seen_.word())) {
    fail();
    record_.reset();
    return false;
  }
  fd_ = create_noted_file(dir_name(target_), prefix, suffix, LeftEntry::scratch, temp_);
  if (fd_ < 0) {
    fail();  // (its reason, before the record goes)
    record_.reset();
    return false;
  }
  return true;
}

void ReplacementFile::holds_only_copy(off_t from) {
  if (fd_ < 0 || only_) return;
  only_ = true;
  // Without the note the next start would remove the only copy: the rewrite
  // fails.
  if (!note_only_copy(from)) fail();
}

void ReplacementFile::holds(NewBytes what) {
  if (fd_ >= 0 && !note_new_bytes(what)) fail();
}

bool ReplacementFile::open(const std::string& target) {
  if (!begin(target)) return false;
  return make_temp(SCRATCH_FILE_PREFIX, ".tmp");
}

bool ReplacementFile::write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  return write_all(fd_, data, size) || fail();
}

bool ReplacementFile::pwrite(const void* data, size_t size, off_t offset) {
  if (fd_ < 0 || failed_) return false;
  return pwrite_all(fd_, data, size, offset) || fail();
}

bool ReplacementFile::commit() {
  if (fd_ < 0) {
    if (error_ == 0) error_ = EBADF;
    return false;
  }
  bool ok = !failed_;
  struct stat st;
  // The replacement takes the owner, group and permission bits of the file
  // it replaces, the owner where this user may give it (root, or this user's
  // own file); a file that keeps this user as its owner is no failure.
  if (ok && ::stat(target_.c_str(), &st) == 0) {
    // Another user's file: at least its group, where this user is a member
    // (its members keep their write access).
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
    }
    if (::fchmod(fd_, st.st_mode & 07777) != 0) ok = fail();
  }
  if (ok && ::fsync(fd_) != 0) ok = fail();
  if (::close(fd_) != 0 && ok) ok = fail();
  fd_ = -1;
  // A scratch file that holds an only copy is kept by the next start only
  // when the record says it is whole: without the note there is no rename.
  if (ok && !note_whole(temp_) && only_) ok = fail();
  if (ok) {
    // Another program's change since the rewrite began is not undone.
    if (auto* hook = g_before_replace.load()) hook(target_);
    if (read_ != nullptr ? !file_holds(target_, *read_) : !(held_at(target_) == seen_)) {
      failed_ = true;
      if (error_ == 0) error_ = CHANGED_SINCE_READ;
      ok = false;
    }
  }
  if (ok && plain_rename(temp_, target_) != 0) ok = fail();
  if (!ok) plain_unlink(temp_);
  record_.reset();
  return ok;
}

void ReplacementFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  plain_unlink(temp_);
  record_.reset();
}

}  // namespace platform
