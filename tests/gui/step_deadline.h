// The one deadline of a GUI test's step, for both kinds of GUI test.
#pragma once

namespace guitest {

// The longest a step of a test waits for what it needs (a window shown, a
// dialog up, the engine parked, a counter changed, a program ended):
// generous, so that a busy machine makes a test slower, never wrong.
// VOREL_GUI_DEADLINE_MS overrides it.
int step_deadline_ms();

}  // namespace guitest
