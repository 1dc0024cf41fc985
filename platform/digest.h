// SHA-256 of a file's bytes (GLib's checksum): what tells that a file still
// holds what it held (the next start's judgement of an interrupted rewrite),
// whatever its entry, size or times say.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The digest of size bytes at data, in 64 lowercase hex digits.
std::string sha256_hex(const void* data, size_t size);

// The digest of all the bytes of the file open as fd, read from its start
// (the file position is not used); "" with errno set when it cannot be read.
std::string file_digest(int fd);

// What stands at a path, as far as a rewrite's check goes: nothing, or a
// regular file and the digest of its bytes; anything else (an entry of
// another kind, a file whose bytes cannot be read) is unknown, and never
// equal to anything.
struct HeldBytes {
  enum class Kind { none, file, unknown };
  Kind kind = Kind::unknown;
  std::string digest;  // of a file
  bool operator==(const HeldBytes& o) const {
    return kind != Kind::unknown && kind == o.kind && digest == o.digest;
  }
  // One word: "-" for nothing, the digest of a file, "?" when unknown.
  std::string word() const;
  static HeldBytes from_word(const std::string& word);
};
// What stands at path (a link itself is "other": never followed).
HeldBytes held_at(const std::string& path);

}  // namespace platform
