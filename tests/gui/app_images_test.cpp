// Image names and the images folder and index in the real program, with the
// export recorded by a test saver; and the questions the engine asks: bad
// sets, the overwrite of an image, and the case number at start-up.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/numdlg.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/mouse.h"
#include "engine/view/view_control.h"
#include "gui/main/commands.h"
#include "gui/main/engine_calls.h"
#include "gui/main/engine_dialogs.h"
#include "gui/main/images.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/board_clicks.h"
#include "tests/gui/puzzle_fixture.h"

namespace {

namespace fs = std::filesystem;
using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;
using guitest::TextDialogDriver;

size_t log_count(const std::string& line) {
  const std::string text = log_contents();
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) n++;
  return n;
}

std::string current_title() {
  auto park = guitest::park_for_test();
  return park ? std::string(g_puzzle_title) : std::string("<busy>");
}

struct Started : guitest::Started {
  using guitest::Started::Started;
  ~Started() {
    set_image_saver(nullptr);
    set_folder_dialog_hook(nullptr);
  }
};

// ---- Names ----------------------------------------------------------------------------------

TEST(ImageName, FourTitleCharactersThenTheIndex) {
  struct Case {
    const char* title;
    int index;
    const char* name;
  };
  const Case cases[] = {
      {"Easy one", 7, "Easy007"}, {"ab", 7, "ab__007"},   {"Easy one", 1000, "Easy1000"},
      {"a/b c", 7, "a_b_007"},    {"", 0, "____000"},     {" x y", 42, "_x_y042"},
  };
  for (const Case& c : cases) EXPECT_EQ(image_name(c.title, c.index), c.name) << c.title << " " << c.index;
}

// ---- Saving ---------------------------------------------------------------------------------

struct Export {
  int kind;
  std::string name;
};
std::vector<Export>& exports() {
  static std::vector<Export> e;
  return e;
}
void record_export(int kind, const char* name) { exports().push_back({kind, name}); }


void set_image_dir(const std::string& folder) { copy_field(g_image_dir, sizeof g_image_dir, folder.c_str()); }

TEST(Images, TheNameDialogHandsTheNameToTheExportAndTheIndexCountsTheSaves) {
  Started run({{"Easy one", ""}, {"ab", ""}}, 0);
  ASSERT_TRUE(run.start());
  fs::create_directories(run.home.file("shots"));
  set_image_dir(run.home.file("shots"));
  set_image_saver(record_export);
  g_defs.image_index = 7;

  // OK: the proposed name goes to the export, for each image command's kind.
  const std::pair<int, int> commands[] = {{ID_SAVE_IMAGE, 2}, {ID_SAVE_IMAGE_BORDER, 3}, {ID_LAST_REGION, 4}};
  int index = 7;
  for (const auto& [id, kind] : commands) {
    TextDialogDriver driver(kImageNameCaption, std::string("keep"));
    guitest::send_menu_command(id);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.proposed, image_name("Easy one", index));
    EXPECT_EQ(driver.message, kImageNameMessage);
    ASSERT_FALSE(exports().empty());
    EXPECT_EQ(exports().back().kind, kind);
    EXPECT_EQ(exports().back().name, "keep");
    EXPECT_EQ(g_defs.image_index, ++index);
  }
  EXPECT_EQ(exports().size(), 3u);

  // The proposal taken as it stands: "Easy010".
  {
    TextDialogDriver driver(kImageNameCaption, std::string("Easy010"));
    guitest::send_menu_command(ID_SAVE_IMAGE);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(driver.proposed, "Easy010");
  }
  EXPECT_EQ(exports().back().name, "Easy010");

  // Cancel: nothing saved, the index stays.
  {
    TextDialogDriver driver(kImageNameCaption, std::optional<wxString>());
    guitest::send_menu_command(ID_SAVE_IMAGE);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_EQ(exports().size(), 4u);
  EXPECT_EQ(g_defs.image_index, 11);

  // The selected row's title names the image; the new-case row, which has
  // none, takes the current puzzle's.
  guitest::pick_list_row(1);
  {
    TextDialogDriver driver(kImageNameCaption, std::optional<wxString>());
    guitest::send_menu_command(ID_SAVE_IMAGE);
    EXPECT_EQ(driver.proposed, "ab__011");
  }
  guitest::pick_list_row(2);
  {
    TextDialogDriver driver(kImageNameCaption, std::optional<wxString>());
    guitest::send_menu_command(ID_SAVE_IMAGE);
    EXPECT_EQ(driver.proposed, "Easy011");
  }

  // A name longer than the name area is refused.
  {
    const size_t lines = log_count(kImageNameTooLong);
    TextDialogDriver driver(kImageNameCaption, std::string(IMAGE_NAME_SIZE, 'n'));
    guitest::send_menu_command(ID_SAVE_IMAGE);
    ASSERT_TRUE(driver.seen());
    EXPECT_EQ(log_count(kImageNameTooLong), lines + 1);
  }
  {
    TextDialogDriver driver(kImageNameCaption, std::string(IMAGE_NAME_SIZE - 1, 'n'));
    guitest::send_menu_command(ID_SAVE_IMAGE);
    ASSERT_TRUE(driver.seen());
  }
  EXPECT_EQ(exports().size(), 5u);
  EXPECT_EQ(exports().back().name.size(), static_cast<size_t>(IMAGE_NAME_SIZE - 1));

  // A right press ends a region selection and saves the region (kind 1).
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    start_rubber_band();
  }
  {
    TextDialogDriver driver(kImageNameCaption, std::string("region"));
    wxUIActionSimulator sim;
    const wxRect p = g_main_panel->GetScreenRect();
    sim.MouseMove(p.x + 300, p.y + 300);
    guitest::sync_input();
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until([&] { return driver.seen() && exports().size() == 6; }));
  }
  EXPECT_EQ(exports().back().kind, 1);
  EXPECT_EQ(g_region_mode, 0);
}

TEST(Images, FrameCaptureSavesWithoutAskingAndRestartsTheNumbering) {
  Started run({{"Film", ""}}, 0);
  ASSERT_TRUE(run.start());
  set_image_saver(record_export);
  g_defs.image_index = 40;

  const auto type_dot = [] {
    wxUIActionSimulator sim;
    const wxRect p = g_main_panel->GetScreenRect();
    sim.MouseMove(p.x + p.width / 2, p.y + p.height - 20);
    guitest::sync_input();
    // The export, if any, is made by the key's own handler.
    guitest::InputArrivals keys;
    const size_t before = exports().size();
    sim.Char('.');
    EXPECT_TRUE(pump_until([&] { return keys.key_ups > 0; }));
    return exports().size() > before;
  };
  // Off: '.' is an ordinary key.
  g_frame_capture = 0;
  EXPECT_FALSE(type_dot());
  // Armed: the numbering starts again and each '.' saves the bordered grid.
  g_frame_capture = 1;
  const size_t lines = log_count(kSaveFrame);
  ASSERT_TRUE(type_dot());
  ASSERT_TRUE(type_dot());
  ASSERT_EQ(exports().size(), 2u);
  EXPECT_EQ(exports()[0].name, "Film000");
  EXPECT_EQ(exports()[1].name, "Film001");
  EXPECT_EQ(exports()[0].kind, 3);
  EXPECT_EQ(g_frame_capture, 2);
  EXPECT_EQ(g_defs.image_index, 2);
  EXPECT_TRUE(pump_until([&] { return log_count(kSaveFrame) == lines + 2; }));
}

// The folder dialog's answers, and the messages it was shown with.
struct FolderAnswers {
  std::vector<std::string> messages;
  std::vector<std::string> answers;  // "" cancels
};
FolderAnswers& folders() {
  static FolderAnswers f;
  return f;
}
bool answer_folder(const std::string& message, std::string* folder) {
  folders().messages.push_back(message);
  if (folders().answers.empty()) return false;
  *folder = folders().answers.front();
  folders().answers.erase(folders().answers.begin());
  return !folder->empty();
}

std::string image_dir() { return std::string(g_image_dir, strnlen(g_image_dir, sizeof g_image_dir)); }

TEST(Images, AMissingFolderIsAskedForFirstAndTheIndexDialogKeepsItsRange) {
  Started run({{"Easy one", ""}}, 0);
  ASSERT_TRUE(run.start());
  set_image_saver(record_export);
  const std::string missing = run.home.file("no-such-folder");
  set_image_dir(missing);

  // The real dialogs: the question in a message box, where its lines can be
  // read, answered with Enter; then the folder chooser, whose title is one
  // line (GTK shows a chooser's message as its title), cancelled with Escape:
  // nothing more happens.
  {
    std::vector<std::string> chooser_titles;
    bool question_gone = false;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      for (unsigned long w : xtest::find_windows(kImageDirMessage)) {
        chooser_titles.push_back(xtest::window_title(w));
        question_gone = xtest::find_windows(kNoImageDirCaption).empty();
      }
    });
    look.Start(50);
    guitest::BoxDriver ok(kNoImageDirCaption, WXK_RETURN);
    guitest::BoxDriver escape(kImageDirMessage, WXK_ESCAPE);
    // No window has the question as its title.
    guitest::BoxDriver question_as_title("No Image Directory Set!", WXK_ESCAPE);
    guitest::send_menu_command(ID_SAVE_IMAGE);
    look.Stop();
    EXPECT_GT(ok.presses(), 0);
    EXPECT_GT(escape.presses(), 0);
    EXPECT_EQ(question_as_title.presses(), 0);
    ASSERT_FALSE(chooser_titles.empty());
    for (const std::string& t : chooser_titles) EXPECT_EQ(t, kImageDirMessage);
    EXPECT_TRUE(question_gone);
  }
  ASSERT_FALSE(guitest::message_boxes().seen.empty());
  EXPECT_EQ(guitest::message_boxes().seen.back().caption, kNoImageDirCaption);
  EXPECT_EQ(guitest::message_boxes().seen.back().text, kNoImageDirMessage);
  EXPECT_TRUE(exports().empty());
  EXPECT_EQ(image_dir(), missing);

  // Cancel in the question: no chooser.
  set_folder_dialog_hook(answer_folder);
  guitest::message_boxes().answers.push_back(wxID_CANCEL);
  guitest::send_menu_command(ID_SAVE_IMAGE);
  EXPECT_TRUE(folders().messages.empty());
  EXPECT_TRUE(exports().empty());

  // OK, and the chooser cancelled.
  guitest::message_boxes().answers.push_back(wxID_OK);
  folders().answers = {""};
  guitest::send_menu_command(ID_SAVE_IMAGE);
  EXPECT_EQ(folders().messages, std::vector<std::string>{kImageDirMessage});
  EXPECT_TRUE(exports().empty());
  EXPECT_EQ(image_dir(), missing);

  // A folder chosen: the save goes on with its name dialog.
  const std::string shots = run.home.file("shots");
  fs::create_directories(shots);
  {
    folders().answers = {shots};
    guitest::message_boxes().answers.push_back(wxID_OK);
    TextDialogDriver names(kImageNameCaption, std::string("first"));
    guitest::send_menu_command(ID_SAVE_IMAGE);
    EXPECT_EQ(folders().messages.back(), kImageDirMessage);
    EXPECT_TRUE(names.seen());
  }
  EXPECT_EQ(image_dir(), shots);
  ASSERT_EQ(exports().size(), 1u);

  // "Set Image Directory" with its own message; a folder name longer than
  // the record keeps is refused.
  const std::string deep = shots + "/" + std::string(DEFS_DIR_SIZE, 'd');
  folders().answers = {deep};
  guitest::send_menu_command(ID_IMAGE_DIR);
  EXPECT_EQ(folders().messages.back(), kImageDirMessage);
  EXPECT_EQ(image_dir(), shots);
  EXPECT_TRUE(pump_until([] { return log_count(kImageDirTooLong) == 1; }));

  // The index dialog: a number within 0-9999 is stored, Cancel keeps it.
  struct IndexAnswer {
    int value;  // -1: Cancel
    int stored;
  };
  g_defs.image_index = 12;
  for (const IndexAnswer& a : {IndexAnswer{1234, 1234}, IndexAnswer{-1, 1234}, IndexAnswer{0, 0}, IndexAnswer{9999, 9999}}) {
    wxTimer answer;
    bool seen = false;
    std::string prompt;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      for (wxWindow* w : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxNumberEntryDialog*>(w);
        // Only a dialog in its modal run can be ended.
        if (dialog == nullptr || !guitest::shown_modally(dialog) || seen) continue;
        seen = true;
        EXPECT_EQ(dialog->GetTitle(), kImageIndexCaption);
        for (wxWindow* child : dialog->GetChildren())
          if (auto* spin = dynamic_cast<wxSpinCtrl*>(child)) {
            EXPECT_EQ(spin->GetMin(), 0);
            EXPECT_EQ(spin->GetMax(), IMAGE_INDEX_MAX);
            if (a.value >= 0) spin->SetValue(a.value);
          }
        wxCommandEvent press(wxEVT_BUTTON, a.value >= 0 ? wxID_OK : wxID_CANCEL);
        press.SetEventObject(dialog);
        dialog->GetEventHandler()->AddPendingEvent(press);
      }
    });
    answer.Start(60);
    guitest::send_menu_command(ID_IMAGE_INDEX);
    EXPECT_TRUE(seen);
    EXPECT_EQ(g_defs.image_index, a.stored) << a.value;
  }
}

// ---- The folder chooser ------------------------------------------------------------------------

TEST(ImageFolderChooser, OpensAtTheImagesFolderOrTheNearestFolderAboveIt) {
  const fs::path work = fs::temp_directory_path() / ("vorel-chooser-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "images");
  { std::ofstream(work / "a-file") << "x"; }
  const fs::path cwd = fs::current_path();
  fs::current_path(work);
  struct Case {
    std::string dir;
    std::string opens_at;
  } cases[] = {
      {(work / "images").string(), (work / "images").string()},
      {(work / "images").string() + "/", (work / "images").string()},
      {(work / "images/new/deeper/").string(), (work / "images").string()},
      {(work / "a-file").string(), work.string()},
      {(work / "a-file/below").string(), work.string()},
      {"./images/", (work / "images").string()},
      {"missing/images", work.string()},
      {"", work.string()},
      {"/", "/"},
      {"/no-such-folder-of-vorel/x", "/"},
  };
  for (const Case& c : cases) EXPECT_EQ(folder_chooser_start(c.dir), c.opens_at) << "\"" << c.dir << "\"";
  fs::current_path(cwd);
  fs::remove_all(work);
}

// The folder GTK's chooser shows, or "" when it shows none (its recent files).
std::string chooser_folder(GtkWidget* chooser) {
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
  const std::string shown = folder != nullptr ? folder : "";
  g_free(folder);
  return shown;
}

// The chooser's completion pop-up, while it is on the screen.
GtkWidget* completion_popup(GtkWidget* chooser) {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l != nullptr; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP && gtk_window_get_transient_for(w) == GTK_WINDOW(chooser) &&
        gtk_widget_get_mapped(GTK_WIDGET(w)))
      found = GTK_WIDGET(w);
  }
  g_list_free(all);
  return found;
}

// The real folder chooser, driven by real input while it runs modally, one
// step at a time, each once the chooser shows what the step needs: with
// location, Ctrl+L, the text typed key by key into the location entry, then,
// once its completion pop-up shows, Escape (which closes the pop-up and the
// location entry), and a click on Open; without, Escape (Cancel). Notes the
// folder the chooser opened at, the GTK complaints that Ctrl+L brought and
// the folder the chooser gave for Open.
class ChooserWalk {
 public:
  ChooserWalk(guitest::StderrCapture& err, std::string location) : err_(err), location_(std::move(location)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
    timer_.Start(50);
  }
  std::string opened_at;
  int complaints_after_ctrl_l = -1;
  bool popup_seen = false;
  bool opened = false;  // Open clicked
  std::string answer;   // the folder the chooser gave for Open
  bool cancelled = false;
  int stuck_at = -1;  // the step whose condition did not come

 private:
  void tick() {
    // wx does not list the chooser among its windows: it is GTK's own.
    GtkWidget* chooser = guitest::mapped_toplevel_titled(kImageDirMessage);
    if (chooser == nullptr || !gtk_window_get_modal(GTK_WINDOW(chooser)) || busy_) return;
    if (step_ != last_step_) {
      last_step_ = step_;
      step_since_ = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - step_since_ > std::chrono::milliseconds(guitest::step_deadline_ms())) {
      // The chooser never showed what the step waits for: the walk ends here.
      stuck_at = step_;
      step_ = 99;
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
      return;
    }
    busy_ = true;
    step(chooser);
    busy_ = false;
  }

  void step(GtkWidget* chooser) {
    wxUIActionSimulator sim;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(chooser));
    switch (step_) {
      case 0:
        // The X server's keyboard focus, as a window manager gives it to a
        // new window. (Where the keyboard follows the pointer, GTK closes the
        // completion pop-up as soon as it opens.)
        if (!focus_given_) {
          gtk_window_present_with_time(GTK_WINDOW(chooser), gdk_x11_get_server_time(gtk_widget_get_window(chooser)));
          focus_given_ = true;
          return;
        }
        if (!guitest::keyboard_to(chooser)) return;
        opened_at = chooser_folder(chooser);
        if (location_.empty()) {
          sim.Char(WXK_ESCAPE);
          cancelled = true;
          step_ = 99;
          guitest::sync_input();
          return;
        }
        // Ctrl+L: the location entry, with the keyboard.
        sim.Char('l', wxMOD_CONTROL);
        guitest::sync_input();
        complaints_after_ctrl_l = err_.fail_on_complaints();
        step_ = 1;
        return;
      case 1:
        // The first letter once the entry has the keyboard; each further
        // one once the pop-up shows the folders that begin with what the
        // entry holds (its folder read: a user types at that pace).
        if (focus == nullptr || !GTK_IS_ENTRY(focus) || !gtk_widget_get_mapped(focus)) return;
        if (typed_ > 0 && (completion_popup(chooser) == nullptr ||
                           std::string(gtk_entry_get_text(GTK_ENTRY(focus))).rfind(location_.substr(0, typed_), 0) != 0))
          return;
        if (typed_ == location_.size()) {
          step_ = 2;
          return;
        }
        sim.Char(static_cast<unsigned char>(location_[typed_++]));
        guitest::sync_input();
        return;
      case 2:
        if (focus == nullptr || !GTK_IS_ENTRY(focus) || completion_popup(chooser) == nullptr ||
            gtk_entry_get_text(GTK_ENTRY(focus)) != location_)
          return;
        popup_seen = true;
        sim.Char(WXK_ESCAPE);
        guitest::sync_input();
        step_ = 3;
        return;
      case 3: {
        if (completion_popup(chooser) != nullptr) return;
        GtkWidget* open = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        if (open == nullptr || !gtk_widget_get_mapped(open)) return;
        // Escape closed the pop-up and the location entry with it: Open
        // takes the folder selected in the list, or the one shown.
        gchar* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        answer = folder != nullptr ? folder : "";
        g_free(folder);
        const xtest::Rect r = guitest::gtk_screen_rect(open);
        opened = true;
        step_ = 99;
        guitest::click_at(wxPoint(r.x + r.width / 2, r.y + r.height / 2), wxMOUSE_BTN_LEFT);
        return;
      }
      default:
        return;
    }
  }

  guitest::StderrCapture& err_;
  std::string location_;
  wxTimer timer_;
  int step_ = 0;
  int last_step_ = -1;
  std::chrono::steady_clock::time_point step_since_;
  size_t typed_ = 0;
  bool focus_given_ = false;
  bool busy_ = false;
};

// A new user's images folder does not exist yet: the chooser opens at the
// folder it would be made in (the home folder, where the program runs), and
// the walk of Ctrl+L, a folder typed with its completion pop-up, Escape and
// Open stores the folder the chooser gives, without a complaint of GTK
// (opened at no folder, in its recent files, the chooser gave the keyboard to
// a location entry not yet on the screen, and the keys' release printed two
// criticals). Opened again, it shows the stored folder, and Escape keeps it.
TEST(ImageFolderChooser, CtrlLATypedFolderWithItsPopUpEscapeAndOpenWithoutGtkComplaints) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_EQ(run.err.fail_on_complaints(), 0);
  ASSERT_EQ(image_dir(), "./images/");
  ASSERT_FALSE(fs::exists(run.home.file("images")));
  for (const char* folder : {"shots", "shots-old"}) fs::create_directories(run.home.file(folder));
  const std::string home = fs::canonical(run.home.file("")).string();

  std::string chosen;
  {
    ChooserWalk walk(run.err, "shots");
    guitest::send_menu_command(ID_IMAGE_DIR);
    EXPECT_EQ(walk.stuck_at, -1);
    EXPECT_EQ(walk.opened_at, home);
    EXPECT_EQ(walk.complaints_after_ctrl_l, 0);
    EXPECT_TRUE(walk.popup_seen);
    EXPECT_TRUE(walk.opened);
    chosen = walk.answer;
  }
  // The folder shown or the one selected in its list.
  EXPECT_TRUE(chosen == home || fs::path(chosen).parent_path().string() == home) << chosen;
  EXPECT_EQ(image_dir(), chosen);
  EXPECT_EQ(run.err.fail_on_complaints(), 0);

  {
    ChooserWalk walk(run.err, "");
    guitest::send_menu_command(ID_IMAGE_DIR);
    EXPECT_EQ(walk.stuck_at, -1);
    EXPECT_TRUE(walk.cancelled);
    EXPECT_EQ(walk.opened_at, chosen);
  }
  EXPECT_EQ(image_dir(), chosen);
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

// ---- The engine's questions --------------------------------------------------------------------

TEST(EngineDialogs, TheQuestionsAnswerOkAndCancelFromEitherThread) {
  Started run({{"One", ""}}, 0);
  ASSERT_TRUE(run.start());
  auto& boxes = guitest::message_boxes();

  // The overwrite question, on the GUI thread inside the export.
  boxes.answers = {wxID_OK, wxID_CANCEL};
  EXPECT_EQ(confirm_overwrite("images/Easy007.png"), 1);
  EXPECT_EQ(boxes.seen.back().caption, kOverwriteCaption);
  EXPECT_EQ(boxes.seen.back().text, "The file [images/Easy007.png] exists. Overwrite?");
  EXPECT_EQ(confirm_overwrite("images/Easy007.png"), 0);

  // The bad-sets question from another thread, which waits for the answer
  // while the GUI thread shows it.
  for (const auto& [answer, result] : {std::pair{wxID_OK, 0}, std::pair{wxID_CANCEL, 1}}) {
    boxes.answers = {answer};
    std::atomic<int> got{-1};
    std::thread asker([&got] { got = confirm_bad_sets(3); });
    EXPECT_TRUE(pump_until([&] { return got != -1; }));
    asker.join();
    EXPECT_EQ(got, result);
    EXPECT_EQ(boxes.seen.back().caption, kBadSetsCaption);
    EXPECT_EQ(boxes.seen.back().text, "List has 3 bad sets or links.\n This list may not belong to this grid, continue?");
    EXPECT_NE(boxes.seen.back().style & wxDIALOG_NO_PARENT, 0);
  }
}

TEST(EngineDialogs, TheCaseNumberCountsFromOneAndOutOfRangeIsTheFirst) {
  struct Case {
    const char* text;
    int index;
  };
  const Case cases[] = {{"1", 0}, {"0", 0}, {"2", 1}, {"3", 2}, {"4", 0},       {"5", 0},
                        {"", 0},  {"x", 0}, {"2x", 1}, {" 2", 0}, {"-2", 0}, {"99999999999999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(case_number_answer(c.text, 3), c.index) << c.text;
}

TEST(EngineDialogs, ShiftHeldAtStartAsksForTheCaseNumberOnlyThen) {
  HomeCopy home;
  guitest::StderrCapture err;
  guitest::write_puzzle_file(home.path(), {{"One", ""}, {"Two", ""}, {"Three", ""}}, 2);
  AppRun app(home.path());
  ASSERT_TRUE(app.start_library());
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_SHIFT);
  TextDialogDriver driver(kCaseNumberCaption, std::string("5"));
  driver.on_seen = [&sim] { sim.KeyUp(WXK_SHIFT); };
  ASSERT_TRUE(app.init());
  ASSERT_TRUE(pump_until([&] { return driver.seen(); }));
  ASSERT_TRUE(guitest::wait_for_startup());
  EXPECT_EQ(driver.proposed, "0");
  EXPECT_EQ(driver.message, kCaseNumberMessage);
  // Case 5 of a file of 3: the first puzzle.
  EXPECT_TRUE(pump_until([] { return log_contents().find("loading case 0\n") != std::string::npos; }));
  EXPECT_TRUE(pump_until([] { return current_title() == "One"; }));
  EXPECT_EQ(g_puzzle_index, 0);
  EXPECT_EQ(g_puzzle_combo->GetSelection(), 0);

  // A later step to the next puzzle with Shift held asks nothing.
  {
    TextDialogDriver later(kCaseNumberCaption, std::string("3"));
    g_modifiers = MOD_SHIFT;
    {
      auto park = guitest::park_for_test();
      ASSERT_TRUE(park);
      go_next(1);
    }
    EXPECT_TRUE(pump_until([] { return current_title() == "Two"; }));
    EXPECT_FALSE(later.seen());
    g_modifiers = 0;
  }

  g_exit_confirmed = 1;
  g_main_frame->Close(true);
  pump_until([&] { return app.frame_gone(); });
  app.finish();
}

}  // namespace
