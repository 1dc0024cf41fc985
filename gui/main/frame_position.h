// Where the main frame opens: the stored position, kept on the screen; where
// a window opens over it.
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

struct FrameRect {
  int x;
  int y;
  int width;
  int height;
};

// Where a window of the given size opens over another window (owner): centred
// on it, then moved, and made smaller where it is larger, so that it lies
// whole within the area of the screen that windows may take.
inline FrameRect centre_within(const FrameRect& owner, int width, int height, const FrameRect& area) {
  FrameRect r{0, 0, width < area.width ? width : area.width, height < area.height ? height : area.height};
  r.x = owner.x + (owner.width - r.width) / 2;
  r.y = owner.y + (owner.height - r.height) / 2;
  if (r.x + r.width > area.x + area.width) r.x = area.x + area.width - r.width;
  if (r.y + r.height > area.y + area.height) r.y = area.y + area.height - r.height;
  if (r.x < area.x) r.x = area.x;
  if (r.y < area.y) r.y = area.y;
  return r;
}
