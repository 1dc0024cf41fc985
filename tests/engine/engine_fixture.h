// The base of every engine test fixture. Its SetUp puts the whole engine back
// to the state of a freshly started program (reset_engine_state), installs
// the hooks as the engine thread and the GUI do (install_engine_hooks), takes
// the clock, write-budget, injected-failure and refused-start switches of the platform layer
// back and clears the recording GUI double. A test therefore sees the same
// engine whether it runs alone or after any other test in the same process.
//
// A fixture with its own SetUp calls EngineTest::SetUp() first; a suite
// without a fixture of its own uses this one (using Suite = EngineTest).
//
// When the test is over (after every TearDown) an engine thread that it left
// running is ended: a failed assertion that returns from the test half-way
// fails it cleanly, with no thread left behind (a std::thread still joinable
// when the program ends would abort it). A hold of the engine that the test
// kept is let go first. A test that passed and left the thread running fails.
#pragma once

#include <gtest/gtest.h>

class EngineTest : public ::testing::Test {
 protected:
  ~EngineTest() override;
  void SetUp() override;
};
