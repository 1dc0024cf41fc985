// The in-process GUI tests' main. Each test closes the application it
// started and cleans up after it; once the tests have run, the process ends
// at once, without the exit-time clean-up of the libraries under the
// toolkit, whose own threads may still be running then. Whether the real
// program ends after its close is the black-box tests' question.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
