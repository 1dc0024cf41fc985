#include "gui/main/help.h"

#include <wx/cshelp.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlfilt.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stream.h>
#include <wx/textdlg.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/gui_api.h"
#include "gui/main/app.h"
#include "gui/main/frame_position.h"
#include "gui/main/menu_bar.h"
#include "gui/main/message_box.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "platform/files.h"

int g_help_loaded = 0;

namespace {

wxHtmlHelpController* g_help = nullptr;

// The viewer reads a page as HTML only when its MIME type says "text/html";
// the system's MIME table may call ".htm" XHTML instead, and the viewer would
// show the page as plain text. This filter reads such pages as HTML.
class HelpPageFilter : public wxHtmlFilter {
 public:
  bool CanRead(const wxFSFile& file) const override {
    return file.GetMimeType().StartsWith("application/xhtml+xml");
  }
  wxString ReadFile(const wxFSFile& file) const override {
    wxInputStream* in = file.GetStream();
    if (in == nullptr) return wxEmptyString;
    std::string bytes;
    char buffer[4096];
    for (;;) {
      in->Read(buffer, sizeof buffer);
      const size_t n = in->LastRead();
      if (n == 0) break;
      bytes.append(buffer, n);
    }
    // Our pages are plain ASCII; anything else is read as Latin-1.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty()) text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
  }
};

// The library lays out only the page of the viewer's navigation notebook that
// is shown (the contents); the index and the search pages keep the sizes
// their controls were made with until they are first chosen, and GTK
// allocates them as they are when the frame is shown: the index list at 42 x
// 63 pixels, too small for its own scroll bars. Every page is laid out here at
// the notebook's page size, at least at the size its controls need.
wxNotebook* find_notebook(wxWindow* w) {
  if (auto* book = dynamic_cast<wxNotebook*>(w); book != nullptr) return book;
  for (wxWindow* child : w->GetChildren())
    if (wxNotebook* book = find_notebook(child); book != nullptr) return book;
  return nullptr;
}

void lay_out_pages(wxWindow* frame) {
  wxNotebook* book = find_notebook(frame);
  if (book == nullptr) return;
  const wxSize tabs = book->CalcSizeFromPage(wxSize(0, 0));
  const wxSize room = book->GetSize() - tabs;
  for (size_t i = 0; i < book->GetPageCount(); i++) {
    wxWindow* page = book->GetPage(i);
    const wxSize need = page->GetBestSize();
    page->SetSize(std::max(room.x, need.x), std::max(room.y, need.y));
    page->Layout();
  }
}

// The viewer's frame opens over the main frame, whole within the part of its
// screen that windows may take, at a place of its own: without one a window
// manager puts it where it likes, with its bottom off the screen.
void place_frame(wxWindow* frame) {
  const wxRect owner = g_main_frame != nullptr ? g_main_frame->GetScreenRect() : wxRect();
  const wxRect area = work_area(g_main_frame);
  const wxSize size = frame->GetSize();
  const FrameRect r = centre_within({owner.x, owner.y, owner.width, owner.height}, size.x, size.y,
                                    {area.x, area.y, area.width, area.height});
  frame->SetSize(r.x, r.y, r.width, r.height);
}

// The least size GTK can give the control (its borders, a page's scroll
// bars), and for a page with scroll bars at least the room of both bars side
// by side, as a theme without overlay scroll bars shows them.
wxSize gtk_least_size(wxWindow* w) {
  if (w->m_widget == nullptr) return {0, 0};
  GtkRequisition least{}, natural{};
  gtk_widget_get_preferred_size(w->m_widget, &least, &natural);
  wxSize need(least.width, least.height);
  if (GTK_IS_SCROLLED_WINDOW(w->m_widget)) {
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(w->m_widget);
    GtkRequisition h{}, v{};
    if (GtkWidget* bar = gtk_scrolled_window_get_hscrollbar(scrolled); bar != nullptr)
      gtk_widget_get_preferred_size(bar, &h, &natural);
    if (GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(scrolled); bar != nullptr)
      gtk_widget_get_preferred_size(bar, &v, &natural);
    need.IncTo(wxSize(h.width + v.width, h.height + v.height));
  }
  return need;
}

// The splitter between the contents and the page leaves each pane the room
// its controls need, wherever the user drags it: the contents their
// notebook, the page its scroll bars. With less, GTK gave the page's scroll
// bars less than nothing and printed a critical for each ("assertion 'size
// >= 0' failed in GtkScrollbar"). The splitter's best size, which the frame's
// smallest size takes in, is the sum of the two.
void keep_panes_whole(wxHtmlHelpWindow* window) {
  wxSplitterWindow* splitter = window->GetSplitterWindow();
  if (splitter == nullptr) return;
  const bool vertical = splitter->GetSplitMode() == wxSPLIT_VERTICAL;
  int least_pane = 0;
  for (wxWindow* pane : {splitter->GetWindow1(), splitter->GetWindow2()}) {
    if (pane == nullptr) continue;
    wxSize need = gtk_least_size(pane);
    need.IncTo(pane->GetMinSize());
    // The page's best size is its text's; the contents need what their
    // notebook needs.
    if (pane != window->GetHtmlWindow()) need.IncTo(pane->GetBestSize());
    pane->SetMinSize(need);
    const int along = vertical ? need.x : need.y;
    least_pane = least_pane == 0 ? along : std::min(least_pane, along);
  }
  // Neither pane goes below the smaller need, nor is it dragged away.
  if (least_pane > splitter->GetMinimumPaneSize()) splitter->SetMinimumPaneSize(least_pane);
  splitter->InvalidateBestSize();
}

// The frame is never made smaller than its controls need, by the user, a
// window manager or a small screen: GTK gives a control that gets less room
// than its borders one pixel, and prints a warning or a critical on standard
// error for each such control (the toolbar, the notebook, the buttons).
void keep_controls_whole(wxHtmlHelpFrame* frame) {
  wxHtmlHelpWindow* window = frame->GetHelpWindow();
  if (window == nullptr || window->GetSizer() == nullptr) return;
  keep_panes_whole(window);
  frame->SetMinClientSize(window->GetSizer()->CalcMin());
}

class HelpController : public wxHtmlHelpController {
 public:
  explicit HelpController(wxWindow* parent) : wxHtmlHelpController(wxHF_DEFAULT_STYLE, parent) {}

 protected:
  // The frame, made again each time the book opens after it was closed, is
  // shown by the caller: it is laid out and placed before that.
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    if (frame != nullptr) {
      keep_controls_whole(frame);
      place_frame(frame);
      lay_out_pages(frame);
    }
    return frame;
  }
};

// The viewer's frame, shown or shown again by a help command, comes to the
// front and takes the keyboard. The library only shows a new frame, and a
// window manager that guards against windows taking the focus may leave it
// behind the main frame; it is presented with the time of the user's event
// that asked for it (of the latest one, outside an event), which such a
// window manager honours.
void bring_to_front(wxFrame* frame) {
  if (frame == nullptr || !frame->IsShown() || frame->m_widget == nullptr) return;
  gtk_window_present_with_time(GTK_WINDOW(frame->m_widget), gtk_get_current_event_time());
}

std::string book_path() {
  std::string path = g_home_dir;
  if (!path.empty()) path += '/';
  return path + HELP_BOOK_FILE;
}

void log_book_failure() {
  char line[HOME_DIR_SIZE + 64];
  std::snprintf(line, sizeof line, kHelpBookFailure, book_path().c_str());
  log_text(line, 3);
}

// The viewer with the book, or null when the book cannot be read.
wxHtmlHelpController* load_book(wxWindow* parent) {
  const std::string path = book_path();
  if (!platform::path_exists(path)) return nullptr;
  // The book is a zip file: the library reads into it through its archive
  // file system.
  static bool ready = false;
  if (!ready) {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxHtmlWindow::AddFilter(new HelpPageFilter);
    ready = true;
  }
  // The viewer's window is a child of the main frame: it can never outlive it.
  auto* help = new HelpController(parent);
  wxLogNull quiet;  // a failure is ours to report
  if (help->AddBook(wxFileName(path_to_wx(path)), false)) return help;
  delete help;
  return nullptr;
}

}  // namespace

wxHtmlHelpController* help_controller() { return g_help; }

void close_help() {
  delete g_help;
  g_help = nullptr;
}

void SimFrame::OnContextHelp(wxCommandEvent& /*event*/) {
  if (route_stops(Route::kFrameContextHelp)) return;
  // The pointer becomes the help pointer until the next click; the help
  // provider shows the clicked control's help text in a pop-up.
  wxContextHelp help(this);
}

void SimFrame::OnHelp(wxCommandEvent& event) {
  if (route_stops(Route::kFrameHelp)) return;
  // 1. The book, once; a book that cannot be read is named in the log at
  // every help command, and nothing else happens.
  if (!g_help_loaded) {
    g_help_loaded = 1;
    g_help = load_book(this);
  }
  if (g_help == nullptr) {
    log_book_failure();
    return;
  }
  // 2. The topic of the command, in the viewer's frame brought to the front.
  bool shown = true;
  switch (event.GetId()) {
    case ID_HELP_CONTENTS:
      g_help->DisplayContents();
      break;
    case ID_HELP_GETTING_STARTED:
      g_help->Display(HELP_TOPIC_GETTING_STARTED);
      break;
    case ID_HELP_VOREL:
      g_help->Display(HELP_TOPIC_VOREL);
      break;
    case ID_HELP_TUTORIALS:
      g_help->Display(HELP_TOPIC_TUTORIALS);
      break;
    case ID_HELP_SUDOKU:
      g_help->Display(HELP_TOPIC_SUDOKU);
      break;
    case ID_HELP_SEARCH: {
      const wxString keyword =
          wxGetTextFromUser(kHelpSearchMessage, kHelpSearchCaption, wxEmptyString, this, wxDefaultCoord,
                            wxDefaultCoord, true);
      // A keyword of the book's index; an empty answer or Cancel does nothing.
      shown = !keyword.empty();
      if (shown) g_help->KeywordSearch(keyword, wxHELP_SEARCH_INDEX);
      break;
    }
    default:
      shown = false;
      break;
  }
  if (shown) bring_to_front(g_help->GetFrame());
}
