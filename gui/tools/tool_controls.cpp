/*
 * Builds unlabelled check boxes and ties a child window's size to its page through the page's size
 * event.
 */
#include "gui/tools/tool_controls.h"

#include <wx/checkbox.h>
#include <wx/window.h>

#include <algorithm>

wxCheckBox* make_check(wxWindow* parent, int id, int x, int y) {
  return new wxCheckBox(parent, id, wxEmptyString, wxPoint(x, y), wxSize(13, 13));
}

void fill_page(wxWindow* page, wxWindow* child, wxSize margins) {
  page->Bind(wxEVT_SIZE, [page, child, margins](wxSizeEvent& event) {
    event.Skip();
    const wxSize room = page->GetClientSize();
    const wxPoint at = child->GetPosition();
    // Clamped at zero: a room of 10 with a margin of 16 gives 0, not -6.
    child->SetSize(at.x, at.y, std::max(0, room.x - margins.x), std::max(0, room.y - margins.y));
  });
}
