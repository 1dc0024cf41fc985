/*
 * Makes puzzle files for GUI tests and answers text entry dialogs from a timer. One writer goes
 * through the engine's globals and save calls, so it leaves the engine's grid and current puzzle
 * file changed. The other two work on the bytes of a file, keeping the record count in the header
 * in step with the records. The dialog driver has to exist before the code that opens the dialog
 * blocks: its ticks find the dialog by title, note what it shows, fill in the answer and press the
 * closing key.
 */
#include "tests/gui/puzzle_fixture.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/model/grid.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "tests/gui/app_harness.h"
#include "tests/support/list_rows.h"

namespace guitest {

namespace {

// Puzzles with a unique solution each (tests/data/magictour_top1465.txt).
constexpr const char* kGrids[] = {
    "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........",
    "7.8...3.....2.1...5.........4.....263...8.......1...9..9.6....4....7.5...........",
    "3.7.4...........918........4.....7.....16.......25..........38..9....5...2.6.....",
    ".4..1.2.......9.7..1..........43.6..8......5....2.....7.5..8......6..3..9........",
};

// Needs 81 characters; anything but 1 to 9, such as the dot, becomes an empty cell. SUD must be
// full before the two calls after the loop, which take no argument and work from the engine's
// globals.
void set_grid(const char* text) {
  for (int i = 0; i < 81; i++) {
    const char ch = text[i];
    SUD[i / 9][i % 9] = static_cast<uint8_t>(ch >= '1' && ch <= '9' ? ch - '0' : 0);
  }
  digits_to_cube();
  pack_givens();
}

// Depth first: a child is tested before its own children, and null means no text field at any
// depth.
wxTextCtrl* text_field(wxWindow* w) {
  for (wxWindow* child : w->GetChildren()) {
    if (auto* t = dynamic_cast<wxTextCtrl*>(child)) return t;
    if (wxTextCtrl* t = text_field(child)) return t;
  }
  return nullptr;
}

// Joins the labels in tree order with nothing between them, so a text split over several labels
// reads as one run.
std::string static_texts(wxWindow* w) {
  std::string out;
  for (wxWindow* child : w->GetChildren()) {
    if (dynamic_cast<wxStaticText*>(child) != nullptr) out += child->GetLabel().ToStdString(wxConvISO8859_1);
    out += static_texts(child);
  }
  return out;
}

}  // namespace

// The current index must be valid in puzzles, which therefore cannot be empty. A failed ASSERT
// returns from this function alone; the caller goes on unless it checks for the failure.
void write_puzzle_file(const std::string& home, const std::vector<Puzzle>& puzzles, int current) {
  const std::string folder = home + "/puzzle";
  std::filesystem::remove(folder + "/" + DEFAULT_PFILE_NAME);
  copy_field(g_pfile_dir, sizeof g_pfile_dir, folder.c_str());
  copy_field(g_pfile_name, sizeof g_pfile_name, DEFAULT_PFILE_NAME);
  ASSERT_EQ(new_pfile(folder.c_str(), DEFAULT_PFILE_NAME), 1);
  for (size_t i = 0; i < puzzles.size(); i++) {
    // The grids repeat after four: puzzle 5 gets grid 1 again.
    set_grid(kGrids[i % 4]);
    copy_field(g_puzzle_url, sizeof g_puzzle_url, puzzles[i].url.c_str());
    ASSERT_EQ(save_puzzle(-1, puzzles[i].title.c_str()), 1);
  }
  // The last save names the current puzzle.
  set_grid(kGrids[current % 4]);
  copy_field(g_puzzle_url, sizeof g_puzzle_url, puzzles[current].url.c_str());
  ASSERT_EQ(save_puzzle(current, puzzles[current].title.c_str(), list_now()), 1);
  // Cleared so that a later save does not carry this puzzle's address.
  g_puzzle_url[0] = 0;
}

void write_titled_pfile(const std::string& path, int n, const std::string& title, int case_num) {
  const std::string tpl = read_file(std::string(VOREL_HOME_DIR) + "/puzzle/" + TEMPLATE_PFILE_NAME);
  ASSERT_GE(tpl.size(), static_cast<size_t>(PFILE_HEADER_SIZE + RECORD_DATA_SIZE));
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(tpl.data()));
  // Counts the whole records the template really holds, whatever its header claims. At least 1,
  // since the loop below takes a remainder by it.
  const int kept =
      std::max(1, std::min<int>(h.count, (static_cast<int>(tpl.size()) - PFILE_HEADER_SIZE) / g_record_size));
  h.count = n;
  h.case_num = case_num;
  std::string out(PFILE_HEADER_SIZE, '\0');
  header_to_bytes(h, reinterpret_cast<uint8_t*>(out.data()));
  out.reserve(PFILE_HEADER_SIZE + static_cast<size_t>(n) * g_record_size);
  for (int i = 0; i < n; i++) {
    // Cycles through the template's records: with 3 kept and n = 5 the sources are 0, 1, 2, 0, 1,
    // titled with the numbers 1 to 5. The resize pads a template record that is cut short.
    std::string rec = tpl.substr(PFILE_HEADER_SIZE + static_cast<size_t>(i % kept) * g_record_size, g_record_size);
    rec.resize(g_record_size, '\0');
    PfileEntry e{};
    entry_from_bytes(e, reinterpret_cast<const uint8_t*>(rec.data()));
    copy_field(e.title, PFILE_TITLE_SIZE, (title + std::to_string(i + 1)).c_str());
    entry_to_bytes(e, reinterpret_cast<uint8_t*>(rec.data()));
    out += rec;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

// The file must hold a header and a first record; substr throws when it is shorter than the
// header. The new record is the old first one under another title, and every old record moves down
// by one.
std::string insert_record_at_top(const std::string& path, const std::string& title) {
  std::string file = read_file(path);
  std::string rec = file.substr(PFILE_HEADER_SIZE, g_record_size);
  PfileEntry e{};
  entry_from_bytes(e, reinterpret_cast<const uint8_t*>(rec.data()));
  copy_field(e.title, PFILE_TITLE_SIZE, title.c_str());
  entry_to_bytes(e, reinterpret_cast<uint8_t*>(rec.data()));
  file.insert(PFILE_HEADER_SIZE, rec);
  PfileHeader h{};
  header_from_bytes(h, reinterpret_cast<const uint8_t*>(file.data()));
  h.count++;
  header_to_bytes(h, reinterpret_cast<uint8_t*>(file.data()));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  return file;
}

TextDialogDriver::TextDialogDriver(std::string caption, std::optional<wxString> answer)
    : caption_(std::move(caption)), answer_(std::move(answer)) {
  // A modal dialog runs its own event loop, which still delivers timer events, so ticks arrive
  // while the opener is blocked.
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
  timer_.Start(60);
}

// The answer is read as Latin-1, while the caption is compared as UTF-8.
TextDialogDriver::TextDialogDriver(std::string caption, const std::string& answer)
    : TextDialogDriver(std::move(caption), std::optional<wxString>(wxString(answer.c_str(), wxConvISO8859_1))) {}

void TextDialogDriver::tick() {
  for (wxWindow* w : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxTextEntryDialog*>(w);
    if (dialog == nullptr || dialog->GetTitle() != wxString::FromUTF8(caption_)) continue;
    // Only a dialog in its modal run can be ended.
    if (!shown_modally(dialog)) return;
    wxTextCtrl* field = text_field(dialog);
    if (field == nullptr) return;
    if (!seen_) {
      // Done once per driver, before the answer replaces the proposed text, so on_seen can look at
      // the dialog as the program opened it.
      seen_ = true;
      proposed = field->GetValue().ToStdString(wxConvISO8859_1);
      message = static_texts(dialog);
      if (on_seen) on_seen();
      if (answer_) field->ChangeValue(*answer_);
      field->SetFocus();
    } else if (Clock::now() - pressed_at_ < std::chrono::milliseconds(step_deadline_ms() / 4)) {
      // One key per dialog: a second one would reach the next window.
      return;
    }
    // What the answer sets off parks the engine for a moment: the frames
    // that the pointer's move over the dialog asks for are over first
    // (unless the engine itself waits for the answer, in a long operation).
    const wxRect r = dialog->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + 10);
    sync_input();
    if (g_stop != 0) wait_engine_idle();
    // Without an answer Escape cancels the dialog. The time is noted only when the key went out;
    // otherwise the wait above does not start anew.
    if (type_into(dialog, answer_ ? WXK_RETURN : WXK_ESCAPE)) pressed_at_ = Clock::now();
    return;
  }
  // Reached when no top-level window has the caption: the timer runs on until the dialog has been
  // seen and is gone.
  if (seen_) timer_.Stop();
}

}  // namespace guitest
