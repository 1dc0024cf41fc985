// How long the tests let the engine thread take to come to a release point.
// The engine holds the model lock while it draws a frame, and a frame drawn
// under a sanitizer, or on a busy machine, takes many times longer than the
// GUI's own limit (ENGINE_PARK_WAIT_MS); parking returns as soon as the engine
// is parked, so the longer limit costs nothing when it does.
#pragma once

inline constexpr int TEST_PARK_WAIT_MS = 10000;
