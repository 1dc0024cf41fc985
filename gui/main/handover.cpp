#include "gui/main/handover.h"

#include <wx/app.h>

#include "gui/main/puzzle_rows.h"

platform::HandOver& gui_handover() {
  static platform::HandOver handover;
  return handover;
}

void attach_gui_handover() {
  wxAppConsole* app = wxAppConsole::GetInstance();
  gui_handover().attach([app] {
    // Queues an event on the application: safe from any thread.
    // The lists the calls refill show the last refill once.
    if (app != nullptr)
      app->CallAfter([] {
        ListBatch batch;
        gui_handover().drain();
      });
  });
}

void detach_gui_handover() {
  gui_handover().drain();
  gui_handover().detach();
}

platform::ImageSlot& view_image_slot() {
  static platform::ImageSlot slot;
  return slot;
}

platform::ImageSlot& board_image_slot() {
  static platform::ImageSlot slot;
  return slot;
}

void hand_over_image(platform::ImageSlot& slot, const uint8_t* pixels, size_t size, int width,
                     int height, void (*paint)()) {
  if (slot.put(pixels, size, width, height)) run_on_gui(paint);
}
