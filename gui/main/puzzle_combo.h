// The main window's puzzle list: a drop-down whose rows are a virtual list
// (gui/main/puzzle_rows.h), so that a file of 2,000 puzzles shows without a
// row made per puzzle. It speaks wxComboBox's words for what the program and
// its tests ask of it (the count, a row's text, the selection) and sends
// wxComboBox's events: wxEVT_COMBOBOX_DROPDOWN as it drops down, before its
// rows are placed (the list widens over the toolbar first), and
// wxEVT_COMBOBOX when the user picks a row.
//
// In the open drop-down the pointer marks the row under it, a click or Enter
// picks the marked row, the arrows, Page Up and Down, Home and End move the
// mark, and Escape closes it picking nothing.
#pragma once

#include <wx/combo.h>

#include "gui/main/puzzle_rows.h"

class PuzzleComboRows;

class PuzzleCombo : public wxComboCtrl {
 public:
  PuzzleCombo(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  ~PuzzleCombo() override;

  // The rows from now on (only the rows that changed are drawn again); the
  // selected row keeps its number.
  void show_rows(PuzzleRows rows);
  const PuzzleRows& rows() const;

  unsigned GetCount() const;
  wxString GetString(unsigned row) const;
  int GetSelection() const { return selection_; }
  void SetSelection(int row);

  // The drop-down's list, while it exists.
  RowList* drop_down() const;

  void ShowPopup() override;

  // A row picked in the drop-down: selected, and the selection event sent.
  void pick(int row);

 private:
  void on_key(wxKeyEvent& event);

  PuzzleComboRows* popup_ = nullptr;
  int selection_ = -1;
};
