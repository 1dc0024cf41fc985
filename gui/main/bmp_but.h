// The main window's bitmap buttons.
//
// PictureButton is the bitmap button the toolbar is made of: a control that
// draws itself, its background, a thin raised edge (sunken while pressed)
// and its picture centred inside the margins: the normal bitmap, the pressed
// bitmap while the left button is held down on it, the disabled bitmap while
// it is disabled. Releasing the button over it sends the button's click
// (wxEVT_BUTTON with its id), which goes up to its parent like any button's.
// A double click counts as a second press. GTK's own button would not do here:
// its theme asks far more room than a 21 x 21 button has and cuts the picture.
//
// BmpBut is the toolbar's button: a PictureButton with margins of 4 pixels
// that notes the modifier keys of every left press in g_button_modifiers
// before its click arrives.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

class PictureButton : public wxControl {
 public:
  PictureButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos, const wxSize& size,
                long style = 0);

  void SetBitmapLabel(const wxBitmap& bitmap);
  void SetBitmapPressed(const wxBitmap& bitmap);
  void SetBitmapDisabled(const wxBitmap& bitmap);
  const wxBitmap& GetBitmapLabel() const { return normal_; }
  const wxBitmap& GetBitmapPressed() const { return pressed_bitmap_; }
  const wxBitmap& GetBitmapDisabled() const { return disabled_; }
  void SetBitmapMargins(int x, int y);
  wxSize GetBitmapMargins() const { return margins_; }

  bool Enable(bool enable = true) override;
  // The keyboard stays with the main frame.
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

  // True while the left button is held down on the button and over it.
  bool shows_pressed() const { return pressed_ && over_; }
  // The bitmap the button shows now.
  const wxBitmap& shown_bitmap() const;
  // Where the bitmap stands in the button.
  wxPoint bitmap_origin() const;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnPress(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnRelease(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void end_press();

  wxBitmap normal_, pressed_bitmap_, disabled_;
  mutable wxBitmap greyed_;  // the normal bitmap greyed, when no disabled bitmap is set
  wxSize margins_{0, 0};
  bool pressed_ = false;
  bool over_ = false;
  wxDECLARE_EVENT_TABLE();
};

class BmpBut : public PictureButton {
 public:
  BmpBut(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos, const wxSize& size,
         long style = 0);
  ~BmpBut() override;

  // A left press: the modifier keys held (Shift 1, Alt 2, Control 4) go to
  // g_button_modifiers; the event is passed on, so the click still comes.
  void OnLeftDown(wxMouseEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};

// The modifier keys of the last left press on a toolbar button.
extern int g_button_modifiers;
