// SHA-256 against the standard's own examples, of bytes in memory and of a
// file read in pieces, from its start whatever its position.
#include "platform/digest.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

TEST(Sha256, TheStandardsExamples) {
  const struct {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
       "rstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Lengths about the block's end, where the padding takes a block more.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size() > 80 ? std::to_string(c.text.size()) + " bytes" : c.text);
    EXPECT_EQ(platform::sha256_hex(c.text.data(), c.text.size()), c.digest);
  }
}

TEST(Sha256, AFilesDigestIsOfAllItsBytesAndTellsWhatStandsAtAName) {
  char tmpl[] = "/tmp/vorel_digest_XXXXXX";
  const int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  // The standard's million a's: a file read in many pieces.
  const std::string text(1000000, 'a');
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // (Its position at the end: the digest reads from the start all the same.)
  EXPECT_EQ(platform::file_digest(fd), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  ::close(fd);
  const platform::HeldBytes held = platform::held_at(tmpl);
  EXPECT_EQ(held.kind, platform::HeldBytes::Kind::file);
  EXPECT_EQ(held.word(), platform::sha256_hex(text.data(), text.size()));
  EXPECT_TRUE(platform::HeldBytes::from_word(held.word()) == held);
  ::unlink(tmpl);
  const platform::HeldBytes none = platform::held_at(tmpl);
  EXPECT_EQ(none.word(), "-");
  EXPECT_TRUE(platform::HeldBytes::from_word("-") == none);
  EXPECT_FALSE(none == held);
  // A folder is no file: never equal, not even to itself.
  const platform::HeldBytes folder = platform::held_at("/tmp");
  EXPECT_EQ(folder.word(), "?");
  EXPECT_FALSE(folder == platform::held_at("/tmp"));
}

}  // namespace
