#include "gui/tools/tool_controls.h"

#include <wx/checkbox.h>

wxCheckBox* make_check(wxWindow* parent, int id, int x, int y) {
  return new wxCheckBox(parent, id, wxEmptyString, wxPoint(x, y), wxSize(13, 13));
}
