// Where the main frame opens: the stored position, kept on the screen.
#pragma once

struct FramePosition {
  int x;
  int y;
};

// A negative coordinate becomes 0; then x is at most screen_width - 40 and y at
// most screen_height - 40, so that a corner of the frame is always in reach.
inline FramePosition clamp_frame_position(int x, int y, int screen_width, int screen_height) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x > screen_width - 40) x = screen_width - 40;
  if (y > screen_height - 40) y = screen_height - 40;
  return {x, y};
}
