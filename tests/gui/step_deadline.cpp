/*
 * Reads the environment once, at the first call; unset, non-numeric, zero or negative values give
 * 60000.
 */
#include "tests/gui/step_deadline.h"

#include <cstdlib>

namespace guitest {

int step_deadline_ms() {
  static const int deadline = [] {
    const char* v = std::getenv("VOREL_GUI_DEADLINE_MS");
    const int ms = v != nullptr ? std::atoi(v) : 0;
    return ms > 0 ? ms : 60000;
  }();
  return deadline;
}

}  // namespace guitest
