// Recording double of the GUI functions the engine calls: the calls are kept so
// that tests can assert on log lines, callbacks, cursor changes and the rest.
// Each list keeps the last kKeep entries at least and 2 * kKeep at most: a
// long run (a benchmark that logs on every turn) drops its oldest entries
// instead of growing without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct GuiRecorder {
  static constexpr size_t kKeep = 50000;

  struct LogLine {
    std::string text;
    int kind;
  };

  std::vector<LogLine> logs;
  std::vector<std::pair<int, int>> callbacks;
  std::vector<int> cursors;
  std::vector<std::string> calls;  // every other call, as "name(args)"
  // The view image as draw_view_image was handed it last, and how often.
  std::vector<uint8_t> view_image;
  int view_images = 0;
  // Entries dropped from the front of the lists since the last clear().
  size_t dropped = 0;

  // Optional reaction to ask_case_number (runs on the calling thread).
  std::function<void()> on_ask_case_number;
  // Optional reaction to every log line, after it was recorded (runs on the
  // calling thread, without the recorder's lock held).
  std::function<void(const std::string& text, int kind)> on_log;
  // Optional reaction to every gui_callback, after it was recorded (runs on
  // the calling thread, without the recorder's lock held): a test that plays
  // the display panel clears g_board_pending here.
  std::function<void(int code, int value)> on_callback;
  // The answer to confirm_overwrite (1 OK, 0 Cancel); without it the double
  // answers OK.
  std::function<int(const std::string& path)> on_confirm_overwrite;
  // The answers confirm_bad_sets gives, first one first (0 OK, 1 refused);
  // once they are used up it answers 0.
  std::vector<int> confirm_answers;
  // Optional reaction to every call kept in calls, after it was recorded
  // (runs on the calling thread, without the recorder's lock held).
  std::function<void(const std::string& call)> on_call;
  // Optional reaction to show_grid_menu, while the menu would be open.
  std::function<void(int kind)> on_grid_menu;
  // Optional reaction to draw_view_image, after the image was taken (runs on
  // the calling thread, without the recorder's lock held): the GUI's doings
  // while a frame is handed over.
  std::function<void()> on_view_image;

  void clear();
  // True when some log line contains the text.
  bool logged(const std::string& text) const;
  // Number of log lines equal to the text.
  int count_logged(const std::string& text) const;
  // True when some call starts with the text.
  bool called(const std::string& prefix) const;
  std::string all_logs() const;
};

// The recorder and the lock that guards it (engine and test threads both write).
GuiRecorder& gui_record();
std::mutex& gui_record_mutex();

// A consistent copy for assertions made while the engine thread may still run.
GuiRecorder gui_record_snapshot();
