// The outcome dialog: a small modal dialog that reports the end of a game,
// of a Monte Carlo run or the return of a logic to the edit buffer, and
// offers three answers (1, 2 or 3; the close box gives the library's cancel
// code). Its kind is chosen before it is built (g_outcome_kind); its openers
// are run_outcome_dialog and run_outcome_dialog_on (gui/main/tool_windows.h).
#pragma once

#include <wx/dialog.h>

#include "gui/main/control_fit.h"

class wxButton;

inline constexpr int ID_OUTCOME_1 = 28672;
inline constexpr int ID_OUTCOME_2 = 28673;
inline constexpr int ID_OUTCOME_3 = 28674;
inline constexpr int OUTCOME_WIDTH = 340;
inline constexpr int OUTCOME_HEIGHT = 120;

// The texts of a kind: title, message and the three buttons' labels.
struct OutcomeTexts {
  const char* title;
  const char* message;
  const char* labels[3];
};
// The row of kind (1-4), or the catch-all row for any other kind.
const OutcomeTexts& outcome_texts(int kind);

extern int g_outcome_kind;

class D_POP8 : public wxDialog {
 public:
  D_POP8(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style,
         const wxString& name);
  ~D_POP8() override = default;

  virtual void OnButton1(wxCommandEvent& event);
  virtual void OnButton2(wxCommandEvent& event);
  virtual void OnButton3(wxCommandEvent& event);
  // Centred on the parent in both directions.
  virtual void CentreDialog();
  void CreateControls();

  wxButton* button1 = nullptr;  // 28672
  wxButton* button3 = nullptr;  // 28674
  wxButton* button2 = nullptr;  // 28673

 private:
  ControlFit fit_;
  wxDECLARE_EVENT_TABLE();
};

// The outcome dialog's style: a caption with the system menu and a close
// box, staying on top.
long outcome_dialog_style();
