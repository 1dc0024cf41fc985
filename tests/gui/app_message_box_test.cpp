// The program's message boxes as GTK shows them: each fits the work area of
// its screen with its buttons on it, whatever the length of its text (a path
// without spaces) or its caption, and is at least as wide as its caption
// needs where the screen has room; each shows the icon its style asks for.
// The name questions fit the work area with a long name too.
#include <gtest/gtest.h>

#include <wx/msgdlg.h>

#include <string>
#include <vector>

#include "engine/model/protocol.h"
#include "gui/main/menu_bar.h"
#include "gui/main/message_box.h"
#include "gui/main/sim_frame.h"
#include "gui/main/text_dialog.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/gtk_windows.h"

namespace {

using guitest::BoxLook;
using guitest::Started;

std::string text_of(const xtest::Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The box shown for real on the main frame and looked at once settled, then
// answered by key; its answer.
int show_and_look(const std::string& caption, const std::string& text, long style, BoxLook& look, int key) {
  guitest::BoxDriver driver(caption.substr(0, 40), key, &look);
  return message_box(g_main_frame, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
}

// A path as the explorer names one: folders below a home folder, then a name
// of name_bytes letters without a space or any other place to break a line.
std::string long_path(size_t folder_bytes, size_t name_bytes) {
  std::string path = "/home/user/vorel/puzzle/";
  while (path.size() < folder_bytes) path += "Folder_" + std::to_string(path.size()) + "/";
  return path + std::string(name_bytes, 'n') + ".sud";
}

TEST(MessageBox, EveryBoxFitsTheWorkAreaWithItsButtonsOnTheScreen) {
  Started run;
  ASSERT_TRUE(run.start());
  std::string wide_caption;
  while (wide_caption.size() < 400) wide_caption += "A caption wider than any screen ";
  struct Case {
    const char* what;
    std::string caption;
    std::string text;
    long style;
  } cases[] = {
      {"a long path", "File Operation Failed",
       "Could not finish with \"" + long_path(30, 260) + "\":\nFile name too long", wxOK | wxCANCEL | wxICON_ERROR},
      {"a very long path", "Overwrite Current file?", "The file [" + long_path(1000, 400) + "] exists. Overwrite?",
       wxOK | wxCANCEL | wxDIALOG_NO_PARENT},
      {"a long caption", wide_caption, "Delete ?", wxOK | wxCANCEL | wxICON_EXCLAMATION},
      {"a long caption and a long path", wide_caption, long_path(100, 300), wxYES_NO | wxICON_QUESTION},
      {"a short box", "Delete Puzzle", "Delete ?", wxOK | wxCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxLook look;
    guitest::MapWidths maps(c.caption.substr(0, 40));
    EXPECT_EQ(show_and_look(c.caption, c.text, c.style, look, WXK_ESCAPE), wxID_CANCEL);
    ASSERT_TRUE(look.taken);
    EXPECT_TRUE(guitest::rect_within(look.window, look.work_area))
        << text_of(look.window) << " in " << text_of(look.work_area);
    // Mapped once, at that size.
    EXPECT_EQ(maps.widths(), std::vector<int>{look.window.width});
    EXPECT_EQ(look.buttons.size(), 2u);
    for (const xtest::Rect& b : look.buttons) {
      EXPECT_TRUE(guitest::rect_within(b, look.window)) << text_of(b) << " in " << text_of(look.window);
      EXPECT_TRUE(guitest::rect_within(b, look.work_area)) << text_of(b);
    }
    // The caption rule, as far as the screen has room.
    EXPECT_GE(look.window.width, std::min(caption_width(wxString::FromUTF8(c.caption)), look.work_area.width));
    // A path broken over lines shows its characters alone: no hyphen at a
    // break that reads as part of the name.
    EXPECT_EQ(look.added_glyphs, 0);
  }
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

TEST(MessageBox, EachBoxShowsTheIconItsStyleAsks) {
  Started run;
  ASSERT_TRUE(run.start());
  struct Case {
    long style;
    std::vector<std::string> icons;
  } cases[] = {
      {wxOK | wxICON_ERROR, {"dialog-error"}},
      {wxOK | wxCANCEL | wxICON_EXCLAMATION, {"dialog-warning"}},
      {wxOK | wxICON_WARNING, {"dialog-warning"}},
      {wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, {"dialog-question"}},
      {wxOK | wxICON_INFORMATION | wxDIALOG_NO_PARENT, {"dialog-information"}},
      {wxOK | wxCANCEL, {}},
      {wxOK | wxSTAY_ON_TOP, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    BoxLook look;
    show_and_look("Icon test", "Which icon?", c.style, look, WXK_ESCAPE);
    ASSERT_TRUE(look.taken);
    EXPECT_EQ(look.icons, c.icons);
  }

  // The explorer's box without a current puzzle, through the menu command.
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    g_puzzle_index = -1;
  }
  BoxLook look;
  guitest::BoxDriver ok("Explorer", WXK_RETURN, &look);
  guitest::send_menu_command(ID_OPEN_EXPLORER);
  ASSERT_TRUE(look.taken);
  EXPECT_EQ(look.icons, std::vector<std::string>{"dialog-error"});
  ASSERT_FALSE(guitest::message_boxes().seen.empty());
  EXPECT_EQ(guitest::message_boxes().seen.back().text, "Please save the current puzzle first");
}

// The text-entry dialogs as the program's questions use them, proposing a
// long name.
TEST(MessageBox, TheNameQuestionsFitTheWorkAreaWithALongName) {
  Started run;
  ASSERT_TRUE(run.start());
  for (const std::string& value : {std::string(196, 'n') + ".sud", long_path(200, 250)}) {
    BoxLook look;
    guitest::BoxDriver driver("Edit File Name", WXK_ESCAPE, &look);
    wxString answer;
    EXPECT_FALSE(ask_text(g_main_frame, "New Name", "Edit File Name", wxString::FromUTF8(value), &answer));
    ASSERT_TRUE(look.taken);
    EXPECT_TRUE(guitest::rect_within(look.window, look.work_area)) << text_of(look.window);
    EXPECT_EQ(look.buttons.size(), 2u);
    for (const xtest::Rect& b : look.buttons)
      EXPECT_TRUE(guitest::rect_within(b, look.work_area)) << text_of(b);
  }
}

}  // namespace
