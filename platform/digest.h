// SHA-256 of a file's bytes: what tells that a file still holds what it held
// (a whole-file rewrite before it takes the file's name, the next start's
// judgement of an interrupted one), whatever its entry, size or times say.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t size);
  // The digest of everything given; the object then starts afresh.
  std::array<uint8_t, 32> finish();

 private:
  void block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buf_[64];
  size_t used_ = 0;
  uint64_t bytes_ = 0;
};

// The digest in 64 lowercase hex digits.
std::string digest_hex(const std::array<uint8_t, 32>& digest);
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
