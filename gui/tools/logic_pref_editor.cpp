#include "gui/tools/logic_pref_editor.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstring>

#include "engine/gui_api.h"
#include "gui/main/colours.h"
#include "gui/main/tool_windows.h"
#include "gui/tools/logic_pref_tree.h"
#include "gui/tools/tool_controls.h"
#include "platform/files.h"

int g_logic_editor_open = 0;
D_POP2* g_logic_editor_window = nullptr;
int g_logic_user_page = 0;
wxNotebook* g_logic_user_book = nullptr;
wxNotebook* g_logic_current_book = nullptr;
int g_logic_default_tree_colour = 0;
wxBitmap g_logic_tree_bitmaps[LOGIC_TREE_IMAGES];

namespace {

const wxColour kTreeColour(244, 240, 236);
constexpr int kTreeWidth = 215, kTreeHeight = 415;
constexpr int kPageWidth = 225, kPageHeight = 425;
// Between a tree and the edges of its page, right and below.
constexpr int kTreeMargin = kPageWidth - kTreeWidth;

// The legend: texts, then the bitmaps with their images.
struct LegendText {
  const char* text;
  int x, width;
};
constexpr LegendText kLegendTexts[] = {
    {"Groups:", 10, 40}, {"Items:", 120, 35}, {"Flagged:", 205, 45}, {"Partial Settings", 290, 80}};
struct LegendBitmap {
  int x, image;
};
constexpr LegendBitmap kLegendBitmaps[] = {{50, 4}, {70, 5}, {90, 6}, {155, 0}, {175, 1}, {250, 2}, {370, 7}, {390, 8}};

// A grey square with a dark frame: what stands for an icon that cannot be read.
wxBitmap placeholder(int size) {
  wxImage image(size, size);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
      const unsigned char v = edge ? 96 : 200;
      image.SetRGB(x, y, v, v, v);
    }
  return wxBitmap(image);
}

PTree* make_tree(wxNotebook* book, int index, const wxColour& background) {
  auto* page = new wxWindow(book, wxID_ANY, wxPoint(0, 0), wxSize(kPageWidth, kPageHeight));
  auto* panel = new Vpanel0(page, 0, 0, kPageWidth, kPageHeight);
  // Multiple selection (wxTR_MULTIPLE); the hidden root lets the tree's own
  // root stand at the top level.
  auto* tree = new PTree(panel, ID_LOGIC_TREE_FIRST + index, wxPoint(0, 0), wxSize(kTreeWidth, kTreeHeight),
                         wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_HIDE_ROOT, "tree");
  tree->SetBackgroundColour(background);
  // The panel fills the page the notebook gives it, and the tree the panel
  // but for its margin.
  fill_page(page, panel, wxSize(0, 0));
  fill_page(page, tree, wxSize(kTreeMargin, kTreeMargin));
  g_logic_trees[index] = tree;
  book->AddPage(page, g_logic_tree_titles[index], false);
  return tree;
}

// A notebook's least size: its pages wide enough for the longest item of
// each tree on them.
wxSize book_need(wxNotebook* book) {
  int tree_width = 0;
  for (PTree* tree : g_logic_trees)
    if (tree != nullptr && tree->GetGrandParent() != nullptr && tree->GetGrandParent()->GetParent() == book)
      tree_width = std::max(tree_width, tree->ItemsWidth());
  return wxSize(book->CalcSizeFromPage(wxSize(tree_width + kTreeMargin, 0)).x, 0);
}

}  // namespace

// ---- The pushed handler and the panel ----------------------------------------------------------

wxBEGIN_EVENT_TABLE(D_POP2Evt, wxEvtHandler)
  EVT_LEFT_DOWN(D_POP2Evt::OnLeftDown)
wxEND_EVENT_TABLE()

void D_POP2Evt::OnLeftDown(wxMouseEvent& event) {
  if (pop != nullptr)
    pop->OnButton(event);
  else
    event.Skip();
}

Vpanel0::Vpanel0(wxWindow* parent, int, int, int width, int height)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(width, height), wxTAB_TRAVERSAL | wxNO_BORDER, "panel") {}

// ---- The window -------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(D_POP2, wxFrame)
  EVT_CLOSE(D_POP2::OnClose)
  EVT_LEFT_DOWN(D_POP2::OnButton)
  EVT_WINDOW_CREATE(D_POP2::OnCreate)
  EVT_WINDOW_DESTROY(D_POP2::OnDestroy)
  EVT_NOTEBOOK_PAGE_CHANGED(ID_LOGIC_USER_BOOK, D_POP2::OnPageChanged)
wxEND_EVENT_TABLE()

D_POP2::D_POP2(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name) {
  if (pos == wxDefaultPosition && size == wxDefaultSize)
    SetSize(0, 0, LOGIC_EDITOR_WIDTH, LOGIC_EDITOR_HEIGHT);
  else if (size == wxDefaultSize)
    SetSize(LOGIC_EDITOR_WIDTH, LOGIC_EDITOR_HEIGHT);
  g_logic_default_tree_colour = g_frame_colour;
  SetBackgroundColour(colour_from_bgr(g_logic_default_tree_colour));
  CreateControls();
  Centre(wxBOTH);
}

D_POP2::~D_POP2() {
  for (wxButton* b : {save_button, restore_button, exit_button})
    if (b != nullptr && b->GetEventHandler() != b) b->PopEventHandler(true);
  g_logic_editor_open = 0;
  if (g_logic_editor_window == this) g_logic_editor_window = nullptr;
  // The trees go with the frame's children; they let go of the shared image
  // list first, which is released here once.
  reset_logic_drag();
  for (PTree*& tree : g_logic_trees) {
    if (tree != nullptr) tree->SetImageList(nullptr);
    tree = nullptr;
  }
  delete g_logic_tree_images;
  g_logic_tree_images = nullptr;
  g_logic_user_book = g_logic_current_book = nullptr;
}

void D_POP2::CreateControls() {
  // 1. The resets; the title.
  g_logic_user_page = 0;
  g_drag_active = 0;
  SetTitle("Logic Preference Editor");

  // 2. The buttons, each with its pushed handler and colour.
  struct ButtonRow {
    wxButton** slot;
    const char* label;
    int x, width;
    wxColour colour;
  };
  const ButtonRow rows[] = {
      {&exit_button, "Exit", 370, 65, wxColour(208, 208, 208)},
      {&restore_button, "Restore", 189, 160, wxColour(200, 224, 204)},
      {&save_button, "Save", 10, 160, wxColour(204, 221, 238)},
  };
  for (const ButtonRow& r : rows) {
    auto* b = new wxButton(this, wxID_ANY, wxEmptyString, wxPoint(r.x, 473), wxSize(r.width, 20));
    b->SetLabel(r.label);
    b->PushEventHandler(new D_POP2Evt(this));
    b->SetBackgroundColour(r.colour);
    *r.slot = b;
  }

  // 3. The notebooks, right then left.
  g_logic_user_book =
      new wxNotebook(this, ID_LOGIC_USER_BOOK, wxPoint(222, 40), wxSize(kPageWidth, kPageHeight), 0, "Logic...");
  g_logic_current_book =
      new wxNotebook(this, ID_LOGIC_CURRENT_BOOK, wxPoint(3, 40), wxSize(kPageWidth, kPageHeight), 0, "Logic...");

  // 4. The trees on their pages.
  make_tree(g_logic_current_book, 0, kTreeColour);
  make_tree(g_logic_user_book, 1, kTreeColour);
  make_tree(g_logic_user_book, 2, kTreeColour);
  make_tree(g_logic_user_book, 3, colour_from_bgr(g_logic_default_tree_colour));
  // GTK need not report the first page's selection as a page change: the
  // buttons are labelled for page 0 here.
  LabelButtons(0);

  // 5. The image list.
  delete g_logic_tree_images;
  g_logic_tree_images = new wxImageList(16, 16, true, 1);
  load_logic_tree_icons(this, 16);

  // 6. The used length and the trees.
  g_logic_pref_count = logic_pref_used_length();
  for (int index = 0; index < LOGIC_TREES; index++) build_logic_tree(index, g_logic_pref_count, 1);

  // 7. The legend.
  for (const LegendText& t : kLegendTexts)
    new wxStaticText(this, wxID_ANY, t.text, wxPoint(t.x, 14), wxSize(t.width, 13), wxST_NO_AUTORESIZE, "message");
  for (const LegendBitmap& b : kLegendBitmaps)
    new wxStaticBitmap(this, wxID_ANY, g_logic_tree_bitmaps[b.image], wxPoint(b.x, 12), wxSize(16, 16), 0, "xx");

  // The places above are least places: the controls grow to the texts they
  // show with the font in use, the two buttons to their labels of every page.
  fit_.capture(this);
  std::vector<wxString> saves, restores;
  for (int page = 0; page < static_cast<int>(g_logic_user_book->GetPageCount()); page++) {
    LabelButtons(page);
    saves.push_back(save_button->GetLabel());
    restores.push_back(restore_button->GetLabel());
  }
  LabelButtons(0);
  fit_.texts(save_button, saves);
  fit_.texts(restore_button, restores);
  // The notebooks are as wide as their trees' items need, and share what the
  // user widens the window by; both take what it is made higher by.
  for (wxNotebook* book : {g_logic_current_book, g_logic_user_book}) {
    fit_.least(book, [book] { return book_need(book); });
    fit_.grow(book, 50, 100);
  }
  fit_.apply();
  Refresh();
}

void D_POP2::Refit() { fit_.apply(); }

void load_logic_tree_icons(wxWindow* /*window*/, int size) {
  for (int i = 0; i < LOGIC_TREE_IMAGES; i++) {
    const char* file = g_logic_tree_icon_files[i];
    wxBitmap bitmap;
    if (platform::path_exists(file)) {
      wxLogNull quiet;
      wxIcon icon;
      if (icon.LoadFile(file, wxBITMAP_TYPE_ICO) && icon.IsOk()) bitmap.CopyFromIcon(icon);
    }
    if (!bitmap.IsOk()) {
      char line[300];
      std::snprintf(line, sizeof line, "Can't load bitmap %s\n", file);
      log_text(line, 3);
      bitmap = placeholder(16);
    }
    if (g_logic_tree_images != nullptr) {
      wxBitmap listed = bitmap;
      if (listed.GetWidth() != 16 || listed.GetHeight() != 16)
        listed = wxBitmap(listed.ConvertToImage().Scale(16, 16, wxIMAGE_QUALITY_HIGH));
      g_logic_tree_images->Add(listed);
    }
    if (bitmap.GetWidth() != size || bitmap.GetHeight() != size)
      bitmap = wxBitmap(bitmap.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_HIGH));
    g_logic_tree_bitmaps[i] = bitmap;
  }
}

void D_POP2::OnClose(wxCloseEvent& event) {
  if (event.GetEventObject() == this || event.GetEventObject() == nullptr) g_logic_editor_open = 0;
  event.Skip();
}

void D_POP2::OnCreate(wxWindowCreateEvent& event) { event.Skip(); }
void D_POP2::OnDestroy(wxWindowDestroyEvent& event) { event.Skip(); }

void D_POP2::LabelButtons(int page) {
  if (save_button == nullptr || restore_button == nullptr) return;
  if (page == 2) {
    restore_button->SetLabel("Restore Defaults to Current");
    restore_button->Enable(true);
    save_button->SetLabel("Save Current to Defaults");
    save_button->Enable(false);
  } else {
    restore_button->SetLabel(wxString::Format("Restore User %d to Current", page + 1));
    save_button->SetLabel(wxString::Format("Save Current to User %d", page + 1));
    restore_button->Enable(true);
    save_button->Enable(true);
  }
}

void D_POP2::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  if (g_logic_user_book == nullptr) return;
  g_logic_user_page = g_logic_user_book->GetSelection();
  LabelButtons(g_logic_user_page);
}

void D_POP2::OnButton(wxMouseEvent& event) {
  event.Skip();
  const wxObject* source = event.GetEventObject();
  if (source == nullptr || source == this) return;
  const int page = g_logic_user_page;
  if (source == exit_button) {
    g_logic_editor_open = 0;
    Close(true);
  } else if (source == save_button) {
    if (page != 0 && page != 1) return;
    std::memcpy(logic_pref_array(page + 1), g_logic_pref_current, sizeof g_logic_pref_current);
    build_logic_tree(page + 1, g_logic_pref_count, 0);
    Refit();
    log_text("Logic Settings Saved\n", 1);
  } else if (source == restore_button) {
    if (page < 0 || page > 2) return;
    std::memcpy(g_logic_pref_current, logic_pref_array(page + 1), sizeof g_logic_pref_current);
    build_logic_tree(0, g_logic_pref_count, 0);
    Refit();
    log_text("Logic Settings Restored\n", 1);
  }
}

// ---- The opener -------------------------------------------------------------------------------

void open_logic_editor(wxWindow* parent) {
  if (g_logic_editor_open && g_logic_editor_window != nullptr &&
      !wxTheApp->IsScheduledForDestruction(g_logic_editor_window)) {
    if (g_logic_editor_window->IsIconized()) g_logic_editor_window->Iconize(false);
    g_logic_editor_window->Raise();
    return;
  }
  // One closed in this turn of the event loop goes now, so that its
  // destructor cannot clear the state of the one made next.
  if (g_logic_editor_window != nullptr) delete g_logic_editor_window;
  g_logic_editor_open = 1;
  g_logic_editor_window =
      new D_POP2(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 tool_window_style() | wxRESIZE_BORDER, wxFrameNameStr);
  g_logic_editor_window->Show();
}

void close_logic_editor() {
  if (!g_logic_editor_open) return;
  g_logic_editor_open = 0;
  if (g_logic_editor_window != nullptr) g_logic_editor_window->Close(true);
}
