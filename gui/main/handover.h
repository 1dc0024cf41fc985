// The GUI's side of the hand-over from the engine thread (the thread-neutral
// core is platform/gui_handover.h). wx may be touched on the GUI thread only:
// every GUI function the engine calls runs its GUI work through run_on_gui
// (queued from the engine thread with copies of what it needs, in call order)
// or, where it returns a value or the engine reads right after what it writes,
// through ask_gui, which waits with the model lock let go and answers the
// cancel value once a close is under way. The images go through newest-only
// slots, so that a fast engine never floods the event queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/gui_handover.h"

platform::HandOver& gui_handover();

// Called on the GUI thread once the application object exists: queued calls
// are then drained by one call posted to the application per wake-up.
void attach_gui_handover();
// On the way out: drains what is queued, then drops every later call.
void detach_gui_handover();

inline bool on_gui_thread() { return gui_handover().on_owner_thread(); }
// GUI work runs on this thread now: the GUI thread's, or any before the
// hand-over is attached (run_on_gui then runs it at once). A function that
// hands itself over when not here must ask this, or it calls itself forever
// before the attach.
inline bool gui_work_runs_here() { return gui_handover().runs_here(); }

template <class F>
void run_on_gui(F&& f) {
  gui_handover().run(std::function<void()>(std::forward<F>(f)));
}

template <class T, class F>
T ask_gui(F&& f, T cancel_answer) {
  return gui_handover().ask<T>(std::function<T()>(std::forward<F>(f)), cancel_answer);
}

// The view image and the board image.
platform::ImageSlot& view_image_slot();
platform::ImageSlot& board_image_slot();
// Copies the image into the slot on the calling thread; when the slot was
// empty, paint runs on the GUI thread and takes the newest image from it.
void hand_over_image(platform::ImageSlot& slot, const uint8_t* pixels, size_t size, int width,
                     int height, void (*paint)());
