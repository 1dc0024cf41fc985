// The base of every engine test fixture. Its SetUp puts the whole engine back
// to the state of a freshly started program (reset_engine_state), installs
// the hooks as the engine thread and the GUI do (install_engine_hooks), takes
// the clock, write-budget, injected-failure and refused-start switches of the platform layer
// back and clears the recording GUI double. A test therefore sees the same
// engine whether it runs alone or after any other test in the same process.
//
// A fixture with its own SetUp calls EngineTest::SetUp() first; a suite
// without a fixture of its own uses this one (using Suite = EngineTest).
#pragma once

#include <gtest/gtest.h>

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
};
