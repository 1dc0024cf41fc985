// The in-process GUI tests' main. Each test closes the application it
// started and cleans up after it; once the tests have run, the process ends
// at once, without the exit-time clean-up of the libraries under the
// toolkit, whose own threads may still be running then. Whether the real
// program ends after its close is the black-box tests' question.
//
// A close that leaves the engine running behind (it did not stop within the
// close's wait) ends the process at once, with the program's own code 0: in a
// test that is a failure, which would otherwise pass unseen, its checks cut
// short. The hook makes it one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "gui/main/sim_frame.h"
#include "tests/gui/app_harness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  set_leave_hook(guitest::fail_on_engine_left_behind);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
