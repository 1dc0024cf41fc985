// Puzzle files for the GUI tests, written by the engine's own store before the
// program starts, and a driver that answers the program's text-entry dialogs.
#pragma once

#include <wx/string.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxTextCtrl;
class wxWindow;

namespace guitest {

struct Puzzle {
  std::string title;
  std::string url;
};

// Writes the default puzzle file of the home folder anew with the puzzles
// (grids with a unique solution each), puzzle current the file's case number.
// Runs before the program starts.
void write_puzzle_file(const std::string& home, const std::vector<Puzzle>& puzzles, int current);

// A puzzle file of n puzzles titled title + number (byte for byte distinct),
// made from the records of the build's template (real puzzles), with the
// stored current puzzle case_num; header and entries written by the store's
// own writers. Quick for files of any size.
void write_titled_pfile(const std::string& path, int n, const std::string& title, int case_num = 0);

// Another program inserts a record at the top of the puzzle file at path: a
// copy of its first record titled title (a new file of the same name). What
// the file holds then.
std::string insert_record_at_top(const std::string& path, const std::string& title);

// Answers the text dialog with the caption once it runs modally: notes what
// it proposes and its message, puts the answer in its field and presses
// Enter (OK), or Escape without an answer, once, with the pointer over the
// dialog (a bare X server gives the keys to the window under the pointer) and
// the engine idle.
class TextDialogDriver {
 public:
  TextDialogDriver(std::string caption, std::optional<wxString> answer);
  TextDialogDriver(std::string caption, const std::string& answer);
  bool seen() const { return seen_; }
  std::string proposed;
  std::string message;
  // Runs when the dialog is first seen, before it is answered.
  std::function<void()> on_seen;

 private:
  void tick();
  wxTimer timer_;
  std::string caption_;
  std::optional<wxString> answer_;
  bool seen_ = false;
  std::chrono::steady_clock::time_point pressed_at_;
  using Clock = std::chrono::steady_clock;
};

}  // namespace guitest
