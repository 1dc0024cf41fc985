// Help and colours in the real program: the help book in the home folder with
// every page, anchor and link it names; the help commands on their topics, the
// keyword search through the real text box, a home folder without the book,
// the program closed while the help window is open; the context help's pop-up
// for a clicked button; the colour commands through their dialog.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <wx/colordlg.h>
#include <wx/display.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/stream.h>
#include <wx/timer.h>
#include <wx/tipwin.h>
#include <wx/uiaction.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "gui/main/bmp_but.h"
#include "gui/main/colours.h"
#include "gui/main/frame_position.h"
#include "gui/main/help.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "gui/main/tool_windows.h"
#include "gui/main/toolbar.h"
#include "gui/tools/core/explorer_core.h"
#include "gui/tools/core/solver_settings.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/gtk_windows.h"

namespace {

using guitest::AppRun;
using guitest::HomeCopy;
using guitest::log_contents;
using guitest::pump_until;

std::string utf8(const wxString& s) { return s.utf8_string(); }

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The program with the engine past its start, its frame on the screen.
using guitest::Started;

void menu_command(int id) {
  wxCommandEvent e(wxEVT_MENU, id);
  g_main_frame->GetEventHandler()->ProcessEvent(e);
}

// ---- The book -----------------------------------------------------------------------------------

// A file of the book, read through the library's zip file system as the help
// viewer reads it; "" when it is not there.
std::string book_file(wxFileSystem& fs, const std::string& book, const std::string& name) {
  std::unique_ptr<wxFSFile> f(fs.OpenFile(wxString::FromUTF8("file:" + book + "#zip:" + name)));
  if (!f || f->GetStream() == nullptr) return "";
  std::string text;
  char buffer[4096];
  wxInputStream* in = f->GetStream();
  while (!in->Eof()) {
    in->Read(buffer, sizeof buffer);
    const size_t n = in->LastRead();
    if (n == 0) break;
    text.append(buffer, n);
  }
  return text;
}

// A page of the book read with the library started, every run of blanks and
// line ends as one blank, and its sections: each from its anchor to the
// next one.
class BookPage {
 public:
  explicit BookPage(const std::string& name) {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxFileSystem fs;
    const std::string book = std::string(VOREL_HOME_DIR) + "/" + HELP_BOOK_FILE;
    text_ = std::regex_replace(book_file(fs, book, name), std::regex("\\s+"), " ");
  }
  bool ok() const { return library_.IsOk() && !text_.empty(); }
  // "" when the page has no such anchor.
  std::string section(const std::string& anchor) const {
    const size_t from = text_.find("<a name=\"" + anchor + "\">");
    if (from == std::string::npos) return std::string();
    const size_t to = text_.find("<a name=", from + 1);
    return text_.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }

 private:
  wxInitializer library_;
  std::string text_;
};

std::vector<std::string> matches(const std::string& text, const std::regex& re) {
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

TEST(HelpBook, EveryPageAndAnchorTheProgramNamesAndEveryLinkOfTheBook) {
  wxInitializer library;
  ASSERT_TRUE(library.IsOk());
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  wxFileSystem fs;
  const std::string book = std::string(VOREL_HOME_DIR) + "/" + HELP_BOOK_FILE;
  ASSERT_TRUE(std::filesystem::exists(book)) << book;

  // The project file names the contents, the index, the start page and the pages.
  const std::string project = book_file(fs, book, "vorel.hhp");
  ASSERT_FALSE(project.empty());
  EXPECT_NE(project.find("Contents file=contents.hhc"), std::string::npos);
  EXPECT_NE(project.find("Index file=index.hhk"), std::string::npos);
  EXPECT_NE(project.find("Default topic=contents.htm"), std::string::npos);
  std::vector<std::string> pages;
  {
    std::istringstream lines(project.substr(project.find("[FILES]")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) pages.push_back(line);
    }
  }
  std::map<std::string, std::string> text;
  for (const std::string& p : pages) {
    text[p] = book_file(fs, book, p);
    EXPECT_FALSE(text[p].empty()) << p;
  }

  // The topics of the help commands and the tutorial the toolbar names.
  const std::regex anchor_re("<a name=\"([^\"]+)\"", std::regex::icase);
  auto anchors_of = [&](const std::string& page) {
    const auto a = matches(text[page], anchor_re);
    return std::set<std::string>(a.begin(), a.end());
  };
  const std::set<std::string> contents_anchors = anchors_of("contents.htm");
  for (const char* topic : {HELP_TOPIC_GETTING_STARTED, HELP_TOPIC_VOREL, HELP_TOPIC_TUTORIALS, HELP_TOPIC_SUDOKU}) {
    const std::string t = topic;
    EXPECT_EQ(t.substr(0, t.find('#')), "contents.htm");
    EXPECT_TRUE(contents_anchors.count(t.substr(t.find('#') + 1))) << t;
  }
  bool tutorial = false;
  for (const auto& [page, body] : text) tutorial = tutorial || body.find("Tutorial 1") != std::string::npos;
  EXPECT_TRUE(tutorial);
  EXPECT_NE(text["tutorials.htm"].find("Tutorial 1"), std::string::npos);

  // Every link of the pages, the contents and the index leads to a page of
  // the book and an anchor on it.
  const std::regex href_re("href=\"([^\"]+)\"", std::regex::icase);
  const std::regex local_re("name=\"Local\" value=\"([^\"]+)\"", std::regex::icase);
  std::vector<std::pair<std::string, std::string>> links;  // from, target
  for (const auto& [page, body] : text)
    for (const std::string& target : matches(body, href_re)) links.emplace_back(page, target);
  for (const char* list : {"contents.hhc", "index.hhk"}) {
    const std::string body = book_file(fs, book, list);
    ASSERT_FALSE(body.empty()) << list;
    const auto targets = matches(body, local_re);
    EXPECT_GE(targets.size(), 8u) << list;
    for (const std::string& target : targets) links.emplace_back(list, target);
  }
  EXPECT_GT(links.size(), 40u);
  for (const auto& [from, target] : links) {
    SCOPED_TRACE(from + " -> " + target);
    const std::string page = target.substr(0, target.find('#'));
    ASSERT_TRUE(text.count(page));
    if (target.find('#') != std::string::npos) {
      EXPECT_TRUE(anchors_of(page).count(target.substr(target.find('#') + 1)));
    }
  }
  // Every page is listed in the project and reached from the contents.
  std::set<std::string> reached;
  for (const auto& [from, target] : links)
    if (from == "contents.hhc") reached.insert(target.substr(0, target.find('#')));
  for (const std::string& p : pages) EXPECT_TRUE(reached.count(p)) << p;
}

// The sections of the tool windows' page send the user to controls by
// their labels as the program has them: the solver's notation line comes
// with the item of its Settings menu, and a sample kept from the Sudoku
// Methods Library goes into a file of the user's own through the Puzzle
// File Explorer's list menu (the library's saves write nothing).
TEST(HelpBook, TheToolWindowsPageNamesTheControlsItSendsTheUserToAsTheProgramLabelsThem) {
  const BookPage page("windows.htm");
  ASSERT_TRUE(page.ok());
  std::string notation, settings = kSettingsMenuTitle;
  for (const SolverMenuRow& row : kSettingsMenuRows)
    if (row.id == ID_SHOW_NOTATION) notation = row.label;
  settings = settings.substr(settings.find_first_not_of(' '));
  settings = settings.substr(0, settings.find_last_not_of(' ') + 1);
  std::string save_new;
  for (const ExplorerMenuItem& item : list_menu(1, 0, 1, true, false, 0).items)
    if (item.id == ID_LIST_SAVE_NEW) save_new = item.label;
  struct Case {
    const char* anchor;
    std::vector<std::string> labels;
  } cases[] = {
      {"solver", {notation, settings}},
      {"library", {save_new, explorer_name(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    const std::string text = page.section(c.anchor);
    ASSERT_FALSE(text.empty());
    for (const std::string& label : c.labels) {
      ASSERT_FALSE(label.empty());
      EXPECT_NE(text.find(">" + label + "</"), std::string::npos) << label;
    }
  }
  // The library's editor has no control: its section sends nobody there.
  EXPECT_EQ(page.section("library").find("editing"), std::string::npos);
}

// The label of the item with the id in the menu table, "" when none.
std::string menu_label(int table, int id) {
  const MenuTable& t = g_menu_tables[table];
  for (size_t i = 0; i < t.count; i++)
    if (t.rows[i].id == id && t.rows[i].label != nullptr) {
      const std::string label = t.rows[i].label;
      return label.substr(0, label.find('\t'));
    }
  return "";
}

// The puzzle list's section says when the grid is its puzzle: by its givens,
// and for a pattern without givens while it is worked on (a cell's only
// candidate taken out too), never once it holds what the pattern does not or
// nothing; and what Undo brings back: the loaded puzzle after Clear and Edit
// New Puzzle, a transpose or a move, nothing after a paste or a made puzzle
// (both empty the undo ring). Items by their labels as the menus have them.
TEST(HelpBook, ThePuzzleListSectionSaysWhenTheGridIsItsPuzzleAndWhatAnUndoBringsBack) {
  const BookPage page("toolbar.htm");
  ASSERT_TRUE(page.ok());
  const std::string section = page.section("puzzlelist");
  ASSERT_FALSE(section.empty());
  const std::string pattern = menu_label(SUB_SAVE_PATTERN, 192), clear = menu_label(MENU_EDIT, ID_CLEAR_AND_EDIT);
  ASSERT_EQ(pattern, "Save Logic as Pattern");
  ASSERT_EQ(clear, "Clear and Edit New Puzzle");
  for (const std::string& sentence : std::vector<std::string>{
           "The grid is its puzzle's while it holds that puzzle's givens.",
           "A puzzle without givens (a pattern saved with <b>" + pattern +
               "</b>, a grid entered by hand) stays its puzzle while you work on it: candidates taken out, also "
               "the only one of a cell, and digits placed.",
           "Once the grid holds a candidate or a digit that the saved puzzle does not hold, or nothing at "
                       "all, it is another puzzle.",
           "Undo after <b>" + clear +
               "</b>, a transpose or a move brings back the grid from before it, the loaded puzzle again, and a "
               "resave asks nothing;",
           "A paste or a made puzzle leaves nothing to undo: load the puzzle from the list again.",
       })
    EXPECT_NE(section.find(sentence), std::string::npos) << sentence;
  EXPECT_EQ(section.find("after a paste or"), std::string::npos) << "an Undo after a paste";
}

// ---- The help commands ------------------------------------------------------------------------------

wxHtmlWindow* help_page() {
  wxHtmlHelpController* help = help_controller();
  if (help == nullptr || help->GetHelpWindow() == nullptr) return nullptr;
  return help->GetHelpWindow()->GetHtmlWindow();
}

bool shows(const std::string& page, const std::string& anchor) {
  wxHtmlWindow* w = help_page();
  if (w == nullptr) return false;
  const std::string opened = utf8(w->GetOpenedPage());
  return opened.size() >= page.size() && opened.compare(opened.size() - page.size(), page.size(), page) == 0 &&
         utf8(w->GetOpenedAnchor()) == anchor;
}

// Types text and Enter (or only presses Escape when text is null) into the
// text box whose title begins with caption, once it runs modally.
class TextBoxDriver {
 public:
  TextBoxDriver(std::string caption, const char* text) : caption_(std::move(caption)), text_(text) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
    timer_.Start(100);
  }
  bool done() const { return done_; }

 private:
  void tick() {
    wxDialog* box = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsShown() && utf8(d->GetTitle()).rfind(caption_, 0) == 0)
        box = d;
    if (box == nullptr) {
      if (typed_) {
        done_ = true;
        timer_.Stop();
      }
      return;
    }
    // Once, into the box in its modal run, once it has the keyboard.
    if (typed_ || !guitest::shown_modally(box) || !guitest::keyboard_to(box)) return;
    wxUIActionSimulator sim;
    if (text_ != nullptr) {
      sim.Text(text_);
      sim.Char(WXK_RETURN);
    } else {
      sim.Char(WXK_ESCAPE);
    }
    typed_ = true;
    guitest::sync_input();
  }
  wxTimer timer_;
  std::string caption_;
  const char* text_;
  bool typed_ = false;
  bool done_ = false;
};

TEST(HelpBook, TheHelpCommandsOpenTheBookOnceOnTheirTopicsAndTheProgramClosesOverIt) {
  Started run;
  ASSERT_TRUE(run.start());
  EXPECT_EQ(g_help_loaded, 0);
  EXPECT_EQ(help_controller(), nullptr);

  struct Topic {
    int id;
    const char* page;
    const char* anchor;
  } topics[] = {{5, "contents.htm", "gettingstart"}, {6, "contents.htm", "vorel"}, {7, "contents.htm", "Tutorial"},
                {9, "contents.htm", "sudoku"},       {4, "contents.htm", ""}};
  wxHtmlHelpController* first = nullptr;
  for (const Topic& t : topics) {
    SCOPED_TRACE(t.id);
    menu_command(t.id);
    EXPECT_EQ(g_help_loaded, 1);
    ASSERT_NE(help_controller(), nullptr);
    if (first == nullptr) first = help_controller();
    EXPECT_EQ(help_controller(), first);
    EXPECT_TRUE(pump_until([&] { return shows(t.page, t.anchor); }))
        << utf8(help_page()->GetOpenedPage()) << " # " << utf8(help_page()->GetOpenedAnchor());
    ASSERT_NE(help_controller()->GetFrame(), nullptr);
    EXPECT_TRUE(help_controller()->GetFrame()->IsShown());
  }
  // One book, loaded once.
  EXPECT_EQ(help_controller()->GetHelpWindow()->GetData()->GetBookRecArray().size(), 1u);
  EXPECT_EQ(help_controller()->GetFrame()->GetParent(), g_main_frame);

  // The keyword search through the real text box: Cancel and an empty answer
  // do nothing, a keyword of the index shows its page.
  {
    TextBoxDriver cancel(kHelpSearchCaption, nullptr);
    menu_command(ID_HELP_SEARCH);
    EXPECT_TRUE(pump_until([&] { return cancel.done(); }));
    EXPECT_TRUE(shows("contents.htm", ""));
  }
  {
    TextBoxDriver empty(kHelpSearchCaption, "");
    menu_command(ID_HELP_SEARCH);
    EXPECT_TRUE(pump_until([&] { return empty.done(); }));
    EXPECT_TRUE(shows("contents.htm", ""));
  }
  {
    TextBoxDriver wing(kHelpSearchCaption, "wing");
    menu_command(ID_HELP_SEARCH);
    EXPECT_TRUE(pump_until([&] { return wing.done(); }));
    EXPECT_TRUE(pump_until([] { return shows("tutorials.htm", "tutorial1"); }))
        << utf8(help_page()->GetOpenedPage()) << " # " << utf8(help_page()->GetOpenedAnchor());
  }
  EXPECT_EQ(help_controller()->GetHelpWindow()->GetData()->GetBookRecArray().size(), 1u);
  EXPECT_EQ(log_contents().find("help book"), std::string::npos);

  // The main frame closed with the help window open: the program ends, and
  // the preferences are written.
  ASSERT_TRUE(help_controller()->GetFrame()->IsShown());
  const std::string prefs = run.home.file("vorel.dfs");
  std::filesystem::remove(prefs);
  run.close_frame();
  EXPECT_TRUE(run.app->frame_gone());
  EXPECT_EQ(help_controller(), nullptr);
  run.app->finish();
  EXPECT_TRUE(std::filesystem::exists(prefs));
  EXPECT_EQ(std::filesystem::file_size(prefs), 808u);
}

// ---- The help window on the screen -------------------------------------------------------------

TEST(HelpWindow, OpensCentredOverItsOwnerAndWithinTheArea) {
  struct Case {
    const char* what;
    FrameRect owner;
    int width, height;
    FrameRect area;
    FrameRect want;
  } cases[] = {
      {"in the middle", {100, 100, 900, 700}, 700, 480, {0, 0, 1280, 1024}, {200, 210, 700, 480}},
      {"owner at the bottom right", {1100, 900, 920, 700}, 700, 480, {0, 0, 1280, 1024}, {580, 544, 700, 480}},
      {"owner off the top left", {-800, -600, 920, 700}, 700, 480, {0, 0, 1280, 1024}, {0, 0, 700, 480}},
      {"an area that does not start at 0", {0, 0, 300, 200}, 700, 480, {50, 30, 1000, 700}, {50, 30, 700, 480}},
      {"larger than the area", {0, 0, 920, 700}, 1400, 1100, {0, 20, 1280, 1004}, {0, 20, 1280, 1004}},
      {"as large as the area", {500, 500, 10, 10}, 1280, 1024, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameRect r = centre_within(c.owner, c.width, c.height, c.area);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.width, c.want.width);
    EXPECT_EQ(r.height, c.want.height);
  }
}

// True when the top-level window tells the window manager where it wants to
// be (the user or program position hint): without it a window manager
// places the window where it likes.
bool asks_for_its_place(wxWindow* top) {
  GdkWindow* w = top->m_widget != nullptr ? gtk_widget_get_window(top->m_widget) : nullptr;
  if (w == nullptr) return false;
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(gdk_x11_display_get_xdisplay(gdk_window_get_display(w)), gdk_x11_window_get_xid(w), &hints,
                        &supplied) == 0)
    return false;
  return (hints.flags & (USPosition | PPosition)) != 0;
}

// The help frame once it is on the screen and laid out with the page shown.
wxFrame* shown_help_frame() {
  wxFrame* frame = nullptr;
  pump_until([&] {
    frame = help_controller() != nullptr ? help_controller()->GetFrame() : nullptr;
    if (frame == nullptr || !frame->IsShown() || !guitest::laid_out(frame)) return false;
    auto* book = dynamic_cast<wxNotebook*>(frame->FindWindow(wxID_HTML_NOTEBOOK));
    return book != nullptr && guitest::laid_out(book->GetCurrentPage()) && guitest::laid_out(help_page());
  });
  gdk_display_sync(gdk_display_get_default());
  guitest::sync_input();
  return frame;
}

TEST(HelpWindow, OpensWholeOnTheScreenOverTheMainWindowAndWithoutGtkComplaintsEachTime) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_EQ(run.err.fail_on_complaints(), 0);
  // The main frame at the bottom right, with its Help menu's title just on
  // the screen: a help window opened over it would end below and right of
  // the screen.
  const wxRect area = wxDisplay(0u).GetClientArea();
  const xtest::Rect title = guitest::gtk_screen_rect(g_menu_bar->GetMenu(MENU_HELP)->m_owner);
  const wxPoint at(area.GetRight() - (title.x + title.width - g_main_frame->GetPosition().x) - 10,
                   area.GetBottom() - 150);
  g_main_frame->Move(at);
  ASSERT_TRUE(pump_until([&] { return g_main_frame->GetPosition() == at && guitest::laid_out(g_main_frame); }));

  guitest::CommandArrivals arrivals;
  struct Opening {
    const char* what;
    int id;
    const char* page;
    const char* anchor;
  } openings[] = {{"Getting Started", ID_HELP_GETTING_STARTED, "contents.htm", "gettingstart"},
                  {"Contents, after the help window was closed", ID_HELP_CONTENTS, "contents.htm", ""},
                  {"Tutorials, after it was closed again", ID_HELP_TUTORIALS, "contents.htm", "Tutorial"}};
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    // Through the real menu.
    ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_HELP, o.id));
    wxFrame* frame = shown_help_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(pump_until([&] { return shows(o.page, o.anchor); }));

    // Whole on the screen, its status line too, at a place of its own.
    const wxRect r = frame->GetScreenRect();
    EXPECT_TRUE(area.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    ASSERT_NE(frame->GetStatusBar(), nullptr);
    EXPECT_TRUE(area.Contains(frame->GetStatusBar()->GetScreenRect()));
    EXPECT_TRUE(asks_for_its_place(frame));
    // Over the main frame: they overlap.
    EXPECT_TRUE(r.Intersects(g_main_frame->GetScreenRect()));
    // Nothing on standard error that GTK prints for a widget laid out
    // smaller than it can be.
    EXPECT_EQ(run.err.fail_on_complaints(), 0);

    // Closed as by the window manager's close box.
    frame->Close();
    ASSERT_TRUE(pump_until([] { return help_controller()->GetFrame() == nullptr; }));
  }
  // The keyword search shows the index page of a new window.
  {
    TextBoxDriver wing(kHelpSearchCaption, "wing");
    menu_command(ID_HELP_SEARCH);
    EXPECT_TRUE(pump_until([&] { return wing.done(); }));
    EXPECT_NE(shown_help_frame(), nullptr);
    EXPECT_TRUE(pump_until([] { return shows("tutorials.htm", "tutorial1"); }));
    EXPECT_EQ(run.err.fail_on_complaints(), 0);
  }
}

// The smallest size the top-level window lets a window manager give it (its
// minimum size hint), or 1x1 when it has none.
wxSize smallest_size(wxWindow* top) {
  GdkWindow* w = gtk_widget_get_window(top->m_widget);
  XSizeHints hints{};
  long supplied = 0;
  if (w == nullptr || XGetWMNormalHints(gdk_x11_display_get_xdisplay(gdk_window_get_display(w)),
                                        gdk_x11_window_get_xid(w), &hints, &supplied) == 0 ||
      (hints.flags & PMinSize) == 0)
    return wxSize(1, 1);
  return wxSize(std::max(hints.min_width, 1), std::max(hints.min_height, 1));
}

// The help window opened from the real menu and made as small as the window
// manager lets the user make it (the window's smallest size); null when that
// did not happen within the deadline.
wxHtmlHelpFrame* smallest_help_window() {
  guitest::CommandArrivals arrivals;
  if (!guitest::click_menu_item(arrivals, MENU_HELP, ID_HELP_CONTENTS)) return nullptr;
  auto* frame = dynamic_cast<wxHtmlHelpFrame*>(shown_help_frame());
  xtest::Rect opened;
  if (frame == nullptr || !pump_until([&] { return guitest::window_settled(frame->m_widget, opened); }))
    return nullptr;
  const wxSize smallest = smallest_size(frame);
  const unsigned long xid = gdk_x11_window_get_xid(gtk_widget_get_window(frame->m_widget));
  xtest::shell("xdotool windowsize " + std::to_string(xid) + " " + std::to_string(smallest.x) + " " +
               std::to_string(smallest.y));
  xtest::Rect now;
  const bool small = pump_until([&] {
    return guitest::window_settled(frame->m_widget, now) && now.width == smallest.x && now.height == smallest.y &&
           guitest::laid_out(frame->GetHelpWindow()->GetSplitterWindow());
  });
  EXPECT_TRUE(small) << "the window is " << now.width << "x" << now.height;
  return small ? frame : nullptr;
}

// The user makes the help window as small as the window manager lets them
// (the window's smallest size): it keeps the room its controls need (its
// toolbar, notebook and buttons), and GTK has nothing to say about a control
// given too little.
TEST(HelpWindow, MadeAsSmallAsItGoesItKeepsTheRoomOfItsControls) {
  Started run;
  ASSERT_TRUE(run.start());
  wxHtmlHelpFrame* frame = smallest_help_window();
  ASSERT_NE(frame, nullptr);
  const wxSize need = frame->GetHelpWindow()->GetSizer()->CalcMin();
  EXPECT_GE(frame->GetHelpWindow()->GetSize().x, need.x);
  EXPECT_GE(frame->GetHelpWindow()->GetSize().y, need.y);
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

// The least width GTK gives the widget (with its scroll bars, borders).
int gtk_least_width(wxWindow* w) {
  int least = 0, natural = 0;
  gtk_widget_get_preferred_width(w->m_widget, &least, &natural);
  return least;
}

// At the help window's smallest size the user drags the splitter between the
// contents and the page with the real pointer to the right edge of the
// window, then to the left edge, and back: each pane keeps the room its
// controls need (the page its scroll bars, the contents its notebook), the
// splitter stays split, and GTK has nothing to say about a control given too
// little room.
TEST(HelpWindow, TheSplitterDraggedToEitherEdgeAtTheSmallestSizeLeavesEachPaneItsRoom) {
  Started run;
  ASSERT_TRUE(run.start());
  wxHtmlHelpFrame* frame = smallest_help_window();
  ASSERT_NE(frame, nullptr);
  wxSplitterWindow* splitter = frame->GetHelpWindow()->GetSplitterWindow();
  ASSERT_NE(splitter, nullptr);
  ASSERT_TRUE(splitter->IsSplit());
  ASSERT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
  ASSERT_EQ(run.err.fail_on_complaints(), 0);

  wxUIActionSimulator sim;
  const auto sash_middle = [&] {
    const wxPoint origin = splitter->GetScreenPosition();
    return wxPoint(origin.x + splitter->GetSashPosition() + splitter->GetSashSize() / 2,
                   origin.y + splitter->GetSize().y / 2);
  };
  const wxRect window = frame->GetScreenRect();
  struct Drag {
    const char* what;
    int to_x;
  } drags[] = {{"to the right edge", window.GetRight() + 40},
               {"to the left edge", window.GetLeft() - 40},
               {"to the right edge again", window.GetRight() + 40}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.what);
    const int before = splitter->GetSashPosition();
    const wxPoint from = sash_middle();
    sim.MouseMove(from);
    guitest::sync_input();
    sim.MouseDown();
    guitest::sync_input();
    // In steps, as a hand moves it.
    for (int i = 1; i <= 8; i++) {
      sim.MouseMove(from.x + (d.to_x - from.x) * i / 8, from.y);
      guitest::sync_input();
    }
    sim.MouseUp();
    guitest::sync_input();
    ASSERT_TRUE(pump_until([&] {
      return !splitter->HasCapture() && splitter->GetSashPosition() != before &&
             guitest::laid_out(frame->GetHelpWindow()->GetHtmlWindow());
    })) << "the sash stayed at " << before;
    gdk_display_sync(gdk_display_get_default());
    guitest::sync_input();

    EXPECT_TRUE(splitter->IsSplit());
    wxWindow* contents = splitter->GetWindow1();
    wxWindow* page = splitter->GetWindow2();
    ASSERT_NE(contents, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(contents->IsShown());
    EXPECT_TRUE(page->IsShown());
    EXPECT_GE(page->GetSize().x, gtk_least_width(page)) << "the page";
    EXPECT_GE(contents->GetSize().x, contents->GetBestSize().x) << "the contents";
    EXPECT_EQ(run.err.fail_on_complaints(), 0);
  }
}

// The top-level window's place among the X server's top-level windows, from
// 0 at the bottom.
int stacking_place(wxWindow* top) {
  GdkWindow* w = top->m_widget != nullptr ? gtk_widget_get_window(top->m_widget) : nullptr;
  return w != nullptr ? xtest::stacking_place(gdk_x11_window_get_xid(w)) : -1;
}

// The window is above the other one and has the keyboard.
bool in_front_with_the_keyboard(wxTopLevelWindow* window, wxWindow* other) {
  return guitest::has_keyboard(window) && stacking_place(window) > stacking_place(other);
}

// The main window brought to the front with the keyboard, as a window manager
// does on a click on it: at the server's time now.
void activate_main_frame() {
  GdkWindow* w = gtk_widget_get_window(g_main_frame->m_widget);
  gtk_window_present_with_time(GTK_WINDOW(g_main_frame->m_widget), gdk_x11_get_server_time(w));
}

// The help window opened from the real menu comes to the front and takes the
// keyboard from the main window, which had it: when it opens, and again when
// it is open behind the main window.
TEST(HelpWindow, ComesToTheFrontWithTheKeyboardWhenItOpensAndWhenItIsOpenedAgain) {
  Started run;
  ASSERT_TRUE(run.start());
  activate_main_frame();
  ASSERT_TRUE(pump_until([] { return guitest::has_keyboard(g_main_frame); }));

  guitest::CommandArrivals arrivals;
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_HELP, ID_HELP_CONTENTS));
  wxFrame* frame = shown_help_frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(pump_until([&] { return in_front_with_the_keyboard(frame, g_main_frame); }))
      << stacking_place(frame) << " " << stacking_place(g_main_frame);

  // The main window in front again, with the keyboard (as after a click on
  // it); the help command brings the help window back.
  activate_main_frame();
  ASSERT_TRUE(pump_until([&] { return in_front_with_the_keyboard(g_main_frame, frame); }));
  ASSERT_TRUE(guitest::click_menu_item(arrivals, MENU_HELP, ID_HELP_TUTORIALS));
  EXPECT_EQ(shown_help_frame(), frame);
  EXPECT_TRUE(pump_until([&] { return in_front_with_the_keyboard(frame, g_main_frame); }))
      << stacking_place(frame) << " " << stacking_place(g_main_frame);
  EXPECT_TRUE(pump_until([] { return shows("contents.htm", "Tutorial"); }));
  EXPECT_EQ(run.err.fail_on_complaints(), 0);
}

TEST(HelpBook, AHomeFolderWithoutTheBookLogsItAtEachHelpCommandAndNothingElse) {
  Started run([](const HomeCopy& home) { std::filesystem::remove(home.file(HELP_BOOK_FILE)); });
  ASSERT_TRUE(run.start());
  const std::string line = "Can't load the help book " + run.home.path() + "/" + HELP_BOOK_FILE + "\n";
  menu_command(ID_HELP_GETTING_STARTED);
  EXPECT_EQ(count_of(log_contents(), line), 1u) << log_contents();
  EXPECT_EQ(help_controller(), nullptr);
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);
  // The keyword search asks nothing either.
  menu_command(ID_HELP_SEARCH);
  EXPECT_EQ(count_of(log_contents(), line), 2u);
  EXPECT_EQ(wxTopLevelWindows.GetCount(), 1u);
  EXPECT_EQ(g_help_loaded, 1);
}

// ---- Context help ------------------------------------------------------------------------------------

TEST(ContextHelp, AClickAfterTheCommandShowsTheClickedButtonsHelpInAPopUp) {
  Started run;
  ASSERT_TRUE(run.start());
  BmpBut* apply = g_toolbar_buttons[TB_APPLY];
  auto tip_of = [](wxWindow* w) -> wxTipWindow* {
    for (wxWindow* child : w->GetChildren())
      if (auto* tip = dynamic_cast<wxTipWindow*>(child); tip != nullptr) return tip;
    return nullptr;
  };
  ASSERT_EQ(tip_of(apply), nullptr);

  // The command waits for the next click; a timer makes it on the Apply button.
  wxTimer clicker;
  bool clicked = false;
  clicker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (clicked) return;
    clicked = true;
    const wxRect r = apply->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
  });
  clicker.StartOnce(300);
  menu_command(ID_MENU_CONTEXT_HELP);
  EXPECT_TRUE(clicked);

  wxTipWindow* tip = nullptr;
  ASSERT_TRUE(pump_until([&] { return (tip = tip_of(apply)) != nullptr && tip->IsShown(); }));
  // On the screen: a box of text beside the button.
  xtest::Capture shot;
  EXPECT_TRUE(pump_until(
      [&] {
        const wxRect r = tip->GetScreenRect();
        shot = guitest::capture({r.x, r.y, r.width, r.height});
        if (shot.rgb.empty() || r.width < 100) return false;
        const guitest::Colour m = guitest::mean_colour(shot);
        const int background = shot.rgb[3 * (shot.width * 2 + shot.width / 2)] << 16 |
                               shot.rgb[3 * (shot.width * 2 + shot.width / 2) + 1] << 8 |
                               shot.rgb[3 * (shot.width * 2 + shot.width / 2) + 2];
        // Text: a good share of the pixels differ from the box's background.
        const int plain = guitest::count_near(shot, background, 24);
        return m.r + m.g + m.b > 0 && plain < shot.width * shot.height * 97 / 100;
      }))
      << "saved " << guitest::save_capture(shot, "tip");
  tip->Close();
}

// ---- Colours ----------------------------------------------------------------------------------------

struct ColourAnswers {
  std::vector<ColourDialogCall> calls;
  std::vector<std::vector<int>> customs;  // the custom colours each call was given
  std::vector<bool> full;
  int answer = wxID_OK;
  wxColour colour;
  ColourAnswers() {
    set_colour_dialog_hook([this](const ColourDialogCall& call, wxColour& chosen) {
      calls.push_back(call);
      std::vector<int> c;
      for (int i = 0; i < 16; i++) {
        const wxColour k = call.data->GetCustomColour(i);
        c.push_back(k.Red() << 16 | k.Green() << 8 | k.Blue());
      }
      customs.push_back(c);
      full.push_back(call.data->GetChooseFull());
      if (answer == wxID_OK) chosen = colour;
      return answer;
    });
  }
  ~ColourAnswers() { set_colour_dialog_hook(nullptr); }
};

guitest::Colour view_mean() {
  const wxRect v = g_main_panel->view_rect();
  const wxPoint at = g_main_panel->ClientToScreen(v.GetTopLeft());
  return guitest::mean_colour(guitest::capture({at.x, at.y, v.width, v.height}));
}

TEST(ColourDialog, TheColourCommandsThroughTheirDialog) {
  Started run;
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(pump_until([] { return g_main_panel->views_shown() > 0; }));
  ColourAnswers dialog;

  // Shadow: the mean of the three channels in all three; Cancel keeps it.
  struct Shadow {
    int r, g, b, grey;
  } shadows[] = {{10, 20, 40, 0x171717}, {255, 255, 254, 0xfefefe}, {0, 0, 2, 0}, {3, 3, 3, 0x030303}};
  for (const Shadow& s : shadows) {
    dialog.colour = wxColour(s.r, s.g, s.b);
    menu_command(ID_SHADOW_COLOUR);
    EXPECT_EQ(g_shadow_colour, s.grey) << s.r << " " << s.g << " " << s.b;
  }
  dialog.answer = wxID_CANCEL;
  dialog.colour = wxColour(200, 200, 200);
  menu_command(ID_SHADOW_COLOUR);
  EXPECT_EQ(g_shadow_colour, 0x030303);
  ASSERT_EQ(dialog.calls.size(), 5u);
  // Each time the full chooser with the sixteen greys.
  std::vector<int> greys;
  for (int i = 0; i < 16; i++) greys.push_back(0x101010 * i);
  for (size_t i = 0; i < dialog.calls.size(); i++) {
    EXPECT_EQ(dialog.calls[i].title, kShadowColourTitle);
    EXPECT_EQ(dialog.customs[i], greys);
    EXPECT_TRUE(dialog.full[i]);
  }

  // Frame background: the view backgrounds and the stored frame colour.
  dialog.answer = wxID_OK;
  dialog.colour = wxColour(0x12, 0x34, 0x57);
  menu_command(ID_FRAME_COLOUR);
  EXPECT_EQ(dialog.calls.back().title, kFrameColourTitle);
  EXPECT_EQ(g_background, 0x123454);
  EXPECT_EQ(g_background_dark, 0x0a2c4c);
  EXPECT_EQ(g_frame_colour, 0x573412);
  EXPECT_EQ(g_main_frame->GetBackgroundColour(), wxColour(0x12, 0x34, 0x57));
  dialog.answer = wxID_CANCEL;
  menu_command(ID_FRAME_COLOUR);
  EXPECT_EQ(g_frame_colour, 0x573412);

  // Board: with the custom grid colour in use, the next frame on the screen
  // moves toward the new colour.
  g_defs.settings |= PREF_CUSTOM_GRID_COLOUR;
  g_redraw = 1;
  guitest::Colour before;
  ASSERT_TRUE(pump_until(
      [&] {
        before = view_mean();
        return before.r + before.g + before.b > 0;
      }));
  // The view as the engine leaves it before the change.
  {
    const wxRect v = g_main_panel->view_rect();
    const wxPoint at = g_main_panel->ClientToScreen(v.GetTopLeft());
    before = guitest::mean_colour(guitest::steady_capture({at.x, at.y, v.width, v.height}));
  }
  dialog.answer = wxID_OK;
  dialog.colour = wxColour(255, 0, 0);
  g_redraw = 0;
  // Reached through its menu item, "Set Custom Grid Color".
  ASSERT_EQ(utf8(g_menu_bar->FindItem(ID_BOARD_COLOUR)->GetItemLabelText()), "Set Custom Grid Color");
  menu_command(ID_BOARD_COLOUR);
  EXPECT_EQ(dialog.calls.back().title, kBoardColourTitle);
  EXPECT_EQ(g_board_colour, 0xff0000);
  guitest::Colour after;
  EXPECT_TRUE(pump_until(
      [&] {
        after = view_mean();
        return (after.r - after.g) - (before.r - before.g) > 30;
      }))
      << "red-green before " << before.r - before.g << " after " << after.r - after.g;

  // The real dialog, titled by its command: Escape cancels it.
  dialog.answer = 0;
  const int shadow = g_shadow_colour;
  {
    guitest::BoxDriver escape(kShadowColourTitle, WXK_ESCAPE);
    menu_command(ID_SHADOW_COLOUR);
    EXPECT_GE(escape.presses(), 1);
  }
  EXPECT_EQ(g_shadow_colour, shadow);
}

}  // namespace
