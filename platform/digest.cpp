/*
 * Hashes memory or files with SHA-256 and records what stands at a path. held_at opens the file
 * and hands the descriptor to file_digest, which feeds the checksum block by block; word and
 * from_word carry the result to text and back.
 */
#include "platform/digest.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

struct ChecksumFree {
  void operator()(GChecksum* c) const { g_checksum_free(c); }
};
using Checksum = std::unique_ptr<GChecksum, ChecksumFree>;

Checksum new_checksum() { return Checksum(g_checksum_new(G_CHECKSUM_SHA256)); }

void add(GChecksum* c, const void* data, size_t size) {
  // GLib takes a signed length: a large buffer goes in pieces.
  const auto* p = static_cast<const guchar*>(data);
  // 3 GiB goes in as three updates of 1 GiB; size 0 makes none.
  constexpr size_t kPiece = size_t{1} << 30;
  for (size_t done = 0; done < size;) {
    const size_t n = std::min(kPiece, size - done);
    g_checksum_update(c, p + done, static_cast<gssize>(n));
    done += n;
  }
}

}  // namespace

std::string sha256_hex(const void* data, size_t size) {
  Checksum c = new_checksum();
  add(c.get(), data, size);
  return g_checksum_get_string(c.get());
}

std::string file_digest(int fd) {
  Checksum c = new_checksum();
  std::vector<char> buf(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t n = pread_full(fd, buf.data(), buf.size(), at);
    if (n < 0) return {};
    add(c.get(), buf.data(), static_cast<size_t>(n));
    // A block not filled counts as the end, so a file of exactly 65536 bytes takes a second read
    // of 0.
    if (static_cast<size_t>(n) < buf.size()) break;
    at += n;
  }
  return g_checksum_get_string(c.get());
}

std::string HeldBytes::word() const {
  if (kind == Kind::none) return "-";
  if (kind == Kind::file) return digest;
  return "?";
}

HeldBytes HeldBytes::from_word(const std::string& word) {
  HeldBytes h;
  if (word == "-") {
    h.kind = Kind::none;
  } else if (word.size() == 64 && word.find_first_not_of("0123456789abcdef") == std::string::npos) {
    h.kind = Kind::file;
    h.digest = word;
  }
  return h;
}

HeldBytes held_at(const std::string& path) {
  HeldBytes h;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    // A missing entry or path component counts as nothing there; other errors, such as denied
    // permission, stay unknown.
    if (errno == ENOENT || errno == ENOTDIR) h.kind = HeldBytes::Kind::none;
    return h;
  }
  if (!S_ISREG(st.st_mode)) return h;
  // The entry may change after lstat: O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from
  // blocking the open, and fstat checks the opened file itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return h;
  struct stat now;
  if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode)) {
    h.digest = file_digest(fd);
    if (!h.digest.empty()) h.kind = HeldBytes::Kind::file;
  }
  ::close(fd);
  return h;
}

}  // namespace platform
