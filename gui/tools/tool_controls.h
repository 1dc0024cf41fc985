// Controls that the tool windows make alike.
#pragma once

#include <wx/gdicmn.h>

class wxCheckBox;
class wxWindow;

// A check box without a label, designed 13 x 13 at its place; the window's
// fit (gui/main/control_fit.h) gives it the size GTK asks for before it is
// shown (a smaller allocation clips the indicator and makes GTK warn).
wxCheckBox* make_check(wxWindow* parent, int id, int x, int y);

// Keeps child, a window inside page, as large as the page's client area less
// margins (the page's designed size less the child's, its place included):
// all of the child stays in sight, its scroll bars too, whatever size the
// page is given.
void fill_page(wxWindow* page, wxWindow* child, wxSize margins);
