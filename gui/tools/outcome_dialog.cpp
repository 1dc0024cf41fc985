/*
 * Builds the outcome dialog from one row of fixed texts and turns the pressed button into the
 * modal result. The constructor creates the controls and reads g_outcome_kind as it does so, so a
 * later change of the kind leaves an existing dialog as it was.
 */
#include "gui/tools/outcome_dialog.h"

#include <wx/button.h>
#include <wx/stattext.h>

#include "engine/model/grid_eval.h"

int g_outcome_kind = 0;

namespace {

// In kind order, kind 1 first. An empty second or third label leaves that button out.
const OutcomeTexts kRows[] = {
    {"VOREL Game .... ", "You have won the game! .. ", {"New Game", "Replay Game", "Do Nothing"}},
    {"VOREL Game .... ", "The game has failed .. ", {"New Game", "Replay Game", "Undo Move"}},
    {"Monte Carlo", "End Monte Carlo  .. ", {"Return", "Solve Again", "Save Solution"}},
    {"", "Return to Edit Buffer .. ", {"Return Logic", "Return Only", "Don't Return"}},
};
const OutcomeTexts kOtherRow = {"", "The end of time .. ", {"No where", "No way", "No Time"}};

}  // namespace

// Kind 1 reads kRows[0] and kind 4 kRows[3]; 0, 5 or a negative kind gets kOtherRow, so the index
// stays inside the table.
const OutcomeTexts& outcome_texts(int kind) { return kind >= 1 && kind <= 4 ? kRows[kind - 1] : kOtherRow; }

long outcome_dialog_style() { return wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP; }

wxBEGIN_EVENT_TABLE(D_POP8, wxDialog)
  EVT_BUTTON(ID_OUTCOME_1, D_POP8::OnButton1)
  EVT_BUTTON(ID_OUTCOME_2, D_POP8::OnButton2)
  EVT_BUTTON(ID_OUTCOME_3, D_POP8::OnButton3)
wxEND_EVENT_TABLE()

D_POP8::D_POP8(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name) {
  if (size == wxDefaultSize) {
    if (pos == wxDefaultPosition)
      SetSize(0, 0, OUTCOME_WIDTH, OUTCOME_HEIGHT);
    else
      SetSize(OUTCOME_WIDTH, OUTCOME_HEIGHT);
  }
  CreateControls();
  // Centring replaces the position passed in. Called from the constructor, it runs this class's
  // version even if a derived class overrides it.
  CentreDialog();
}

void D_POP8::CreateControls() {
  const OutcomeTexts& t = outcome_texts(g_outcome_kind);
  SetTitle(wxString::FromUTF8(t.title));
  button1 = new wxButton(this, ID_OUTCOME_1, wxString::FromUTF8(t.labels[0]), wxPoint(25, 35), wxSize(90, 20));
  // Without a second button the third takes its place at 125; otherwise it stands at 225, ten past
  // the second's right edge (125 + 90).
  int third_x = 125;
  if (t.labels[1][0] != '\0') {
    button2 = new wxButton(this, ID_OUTCOME_2, wxString::FromUTF8(t.labels[1]), wxPoint(125, 35), wxSize(90, 20));
    third_x = 225;
  }
  if (t.labels[2][0] != '\0')
    button3 = new wxButton(this, ID_OUTCOME_3, wxString::FromUTF8(t.labels[2]), wxPoint(third_x, 35), wxSize(90, 20));
  if (g_outcome_kind == 1 && g_solution_count == 0) button1->Enable(false);
  new wxStaticText(this, wxID_ANY, wxString::FromUTF8(t.message), wxPoint(20, 20), wxSize(150, 13),
                   wxST_NO_AUTORESIZE);
  // The places above are least places: the controls grow to their texts.
  fit_.capture(this);
  fit_.apply();
  Refresh();
}

void D_POP8::CentreDialog() { Centre(wxBOTH); }

// The result is the button's position, so its meaning depends on the kind: 3 is "Do Nothing" for
// kind 1 but "Undo Move" for kind 2.
void D_POP8::OnButton1(wxCommandEvent& /*event*/) { EndModal(1); }
void D_POP8::OnButton2(wxCommandEvent& /*event*/) { EndModal(2); }
void D_POP8::OnButton3(wxCommandEvent& /*event*/) { EndModal(3); }
