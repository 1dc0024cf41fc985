// Windows laid out at fixed pixel places, fitted to the font in use. The
// places and sizes a window is designed with are least sizes: a label, a
// button, a check box, a radio button or a text field takes at least the size
// GTK needs to show its text (a text field: the size for the widest text it
// shows), and the controls right of it in its row and below it in its column
// move by as much as it grew, so the order and the grouping of the controls
// stay; the window's client area grows to hold them.
//
// Columns and rows go by the designed coordinates: every control designed at
// one x moves by the same amount, and so does every control designed at one y.
// Two controls are in one row when their designed heights overlap; a control
// is below another when it is not in its row and their fitted widths overlap.
// A static box holds the controls designed inside it and grows around them.
//
// A window with a resize border is at least as large as the fit; what the
// user gives it beyond that goes to the children marked as growing, each by
// its share, and the controls right of and below a growing one move with it.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class wxWindow;

class ControlFit {
 public:
  // Records the window and its children as designed: each child's place and
  // size now, and the client size. Call once, after the controls are made.
  void capture(wxWindow* window);
  // A child's designed rectangle, when a layout of the window's own changes
  // it (the size -1 keeps the designed one).
  void place(wxWindow* child, int x, int y, int width = -1, int height = -1);
  // Texts the child shows at other times; it is sized for the widest of them
  // and of its present text.
  void texts(wxWindow* child, const std::vector<wxString>& alternatives);
  // The least size of a child whose need the fit cannot tell from its kind
  // (a notebook of trees): asked at every fit.
  void least(wxWindow* child, std::function<wxSize()> need);
  // In a resizable window the child takes width_percent of the width and
  // height_percent of the height that the client area has beyond the fit.
  void grow(wxWindow* child, int width_percent, int height_percent);
  // Fits the shown children and the client area; a hidden child moves with
  // the column and the row of its designed place where shown ones hold them.
  // Call again after showing or hiding children or after a place() change.
  // True when it moved or sized anything.
  bool apply();
  bool captured() const { return window_ != nullptr; }

  // The size the child needs for its text (and alternatives) with its font;
  // (0, 0) for a kind without text to fit.
  static wxSize text_need(wxWindow* child, const std::vector<wxString>& alternatives = {});

 private:
  struct Item {
    wxWindow* window;
    wxRect design;
    std::vector<wxString> texts;
    std::function<wxSize()> least;
    int grow_x = 0, grow_y = 0;  // percent of the extra client area
  };
  Item* find(wxWindow* child);
  bool fit();
  bool resizable() const;

  wxWindow* window_ = nullptr;
  wxSize client_;
  int refits_left_ = 0;
  std::vector<Item> items_;
};
