// Controls that the tool windows make alike.
#pragma once

class wxCheckBox;
class wxWindow;

// A check box without a label, designed 13 x 13 at its place; the window's
// fit (gui/main/control_fit.h) gives it the size GTK asks for before it is
// shown (a smaller allocation clips the indicator and makes GTK warn).
wxCheckBox* make_check(wxWindow* parent, int id, int x, int y);
