#include "gui/main/puzzle_combo.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <algorithm>
#include <utility>

#include "gui/main/latin1.h"

// The drop-down's list: the combo's rows, the row under the pointer (or
// moved to by the keys) marked.
class PuzzleComboRows : public RowList, public wxComboPopup {
 public:
  bool Create(wxWindow* parent) override {
    if (!RowList::Create(parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxBORDER_SIMPLE)) return false;
    Bind(wxEVT_MOTION, &PuzzleComboRows::on_motion, this);
    Bind(wxEVT_LEFT_UP, &PuzzleComboRows::on_left_up, this);
    Bind(wxEVT_KEY_DOWN, &PuzzleComboRows::on_key, this);
    Bind(wxEVT_MOUSEWHEEL, &PuzzleComboRows::on_wheel, this);
    // The list's own selection event (a key moved the mark) stays here.
    Bind(wxEVT_LISTBOX, [](wxCommandEvent&) {});
    return true;
  }
  wxWindow* GetControl() override { return this; }
  wxString GetStringValue() const override { return combo()->GetValue(); }

  void OnPopup() override {
    const int row = combo()->GetSelection();
    SetSelection(row >= 0 && row < static_cast<int>(GetCount()) ? row : wxNOT_FOUND);
    // The selected row in the middle of the drop-down.
    if (row >= 0) SetFirstItem(row - static_cast<int>(GetVisibleRowsEnd() - GetVisibleRowsBegin()) / 2);
  }

  wxSize GetAdjustedSize(int min_width, int pref_height, int max_height) override {
    // Whole rows (and the frame): the last row scrolled into sight leaves no
    // space below it.
    const int rows = std::max(1, static_cast<int>(GetCount()));
    const int height = std::min({rows * row_height() + 2, pref_height, max_height});
    const int whole = std::max(1, (height - 2) / row_height());
    return wxSize(min_width, whole * row_height() + 2);
  }

  void PaintComboControl(wxDC& dc, const wxRect& rect) override {
    const wxColour back = combo()->GetBackgroundColour();
    dc.SetBrush(wxBrush(back));
    dc.SetPen(wxPen(back));
    dc.DrawRectangle(rect);
    dc.SetFont(combo()->GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxString text = combo()->GetValue();
    dc.DrawText(text, rect.x + 3, rect.y + (rect.height - dc.GetCharHeight()) / 2);
  }

  // Keys that reach the combo while its drop-down is open: the list's own
  // keys move the mark there.
  void key(wxKeyEvent& event) {
    on_key(event);
    if (event.GetSkipped()) {
      event.Skip(false);
      GetEventHandler()->ProcessEvent(event);
    }
  }

 private:
  PuzzleCombo* combo() const { return static_cast<PuzzleCombo*>(m_combo); }

  void on_motion(wxMouseEvent& event) {
    const int row = HitTest(event.GetPosition());
    if (row != wxNOT_FOUND && row != GetSelection()) SetSelection(row);
    event.Skip();
  }

  // The wheel scrolls the rows, with a modifier key held too, and goes no
  // further: nothing behind the open drop-down takes it (there Shift and the
  // wheel load another puzzle). The pointer then marks the row now under it.
  void on_wheel(wxMouseEvent& event) {
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    wheel_ += event.GetWheelRotation();
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const int notches = wheel_ / delta;
    if (notches == 0) return;
    wheel_ -= notches * delta;
    ScrollRows(-notches * std::max(1, event.GetLinesPerAction()));
    const int row = HitTest(event.GetPosition());
    if (row != wxNOT_FOUND && row != GetSelection()) SetSelection(row);
  }

  void on_left_up(wxMouseEvent& event) {
    const int row = HitTest(event.GetPosition());
    if (row == wxNOT_FOUND) {
      event.Skip();
      return;
    }
    choose(row);
  }

  void on_key(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
      case WXK_ESCAPE:
        Dismiss();
        return;
      case WXK_RETURN:
      case WXK_NUMPAD_ENTER:
        if (GetSelection() != wxNOT_FOUND)
          choose(GetSelection());
        else
          Dismiss();
        return;
      default:
        // The arrows and the page keys move the mark (the list's own keys).
        event.Skip();
        return;
    }
  }

  void choose(int row) {
    Dismiss();
    combo()->pick(row);
  }

  // The wheel's rotation not yet a whole notch.
  int wheel_ = 0;
};

PuzzleCombo::PuzzleCombo(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxComboCtrl(parent, id, wxEmptyString, pos, size, wxCB_READONLY) {
  popup_ = new PuzzleComboRows();
  SetPopupControl(popup_);
  // The keys of an open drop-down go to it before any handler bound on the
  // combo itself (the main window's key mailbox takes the others): a handler
  // of its own in front of the combo's.
  auto* keys = new wxEvtHandler();
  keys->Bind(wxEVT_KEY_DOWN, &PuzzleCombo::on_key, this);
  keys->Bind(wxEVT_CHAR, &PuzzleCombo::on_key, this);
  PushEventHandler(keys);
}

PuzzleCombo::~PuzzleCombo() { PopEventHandler(true); }

void PuzzleCombo::on_key(wxKeyEvent& event) {
  if (!IsPopupShown() || popup_ == nullptr) {
    event.Skip();
    return;
  }
  if (event.GetEventType() == wxEVT_KEY_DOWN) popup_->key(event);
}

void PuzzleCombo::show_rows(PuzzleRows rows) {
  popup_->show_rows(std::move(rows));
  SetSelection(selection_);
}

const PuzzleRows& PuzzleCombo::rows() const { return popup_->rows(); }

unsigned PuzzleCombo::GetCount() const { return popup_->GetCount(); }

wxString PuzzleCombo::GetString(unsigned row) const { return popup_->GetString(row); }

void PuzzleCombo::SetSelection(int row) {
  if (row < 0 || row >= static_cast<int>(GetCount())) row = -1;
  selection_ = row;
  const wxString text = row >= 0 ? GetString(static_cast<unsigned>(row)) : wxString();
  if (text != GetValue()) SetText(text);
}

RowList* PuzzleCombo::drop_down() const { return popup_; }

void PuzzleCombo::ShowPopup() {
  // As it drops down: the handlers widen the list first, so that the rows
  // drop down under the list as wide as it has become.
  wxCommandEvent dropping(wxEVT_COMBOBOX_DROPDOWN, GetId());
  dropping.SetEventObject(this);
  GetEventHandler()->ProcessEvent(dropping);
  wxComboCtrl::ShowPopup();
}

void PuzzleCombo::pick(int row) {
  SetSelection(row);
  wxCommandEvent picked(wxEVT_COMBOBOX, GetId());
  picked.SetInt(row);
  picked.SetString(GetValue());
  picked.SetEventObject(this);
  GetEventHandler()->ProcessEvent(picked);
}
