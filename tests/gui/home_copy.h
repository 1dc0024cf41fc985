// A fresh copy of the built home folder for one test.
#pragma once

#include <string>

namespace guitest {

// A fresh copy of the home folder the build assembled (without what a run
// leaves there), in a folder of its own that goes at the end. With the
// program, the executable is copied too (it finds its home by its own path).
class HomeCopy {
 public:
  explicit HomeCopy(bool with_program = false);
  ~HomeCopy();
  HomeCopy(const HomeCopy&) = delete;
  HomeCopy& operator=(const HomeCopy&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// The bytes of a file, or empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace guitest
