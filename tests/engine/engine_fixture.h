// The base of every engine test fixture. Its SetUp installs the hooks through
// which the model calls the view and the logic, as the engine thread and the
// GUI do (install_engine_hooks), and clears the recording GUI double.
//
// A fixture with its own SetUp calls EngineTest::SetUp() first; a suite
// without a fixture of its own uses this one (using Suite = EngineTest).
#pragma once

#include <gtest/gtest.h>

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
};
