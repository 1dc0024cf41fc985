/*
 * Draws a button by hand and turns mouse events into clicks. OnPress sets pressed_ and over_ and
 * captures the mouse, OnMotion keeps over_ in step with the pointer, and OnRelease ends the press
 * before it sends a click. Painting reads the same two flags and the enabled state to choose the
 * edge and the picture. A left press on a BmpBut reaches OnLeftDown first, whose Skip lets it go
 * on to OnPress.
 */
#include "gui/main/bmp_but.h"

#include <wx/dcclient.h>
#include <wx/image.h>

#include <utility>

#include "gui/main/routing.h"
#include "gui/main/toolbar.h"

int g_button_modifiers = 0;

// ---- PictureButton ---------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(PictureButton, wxControl)
  EVT_PAINT(PictureButton::OnPaint)
  EVT_LEFT_DOWN(PictureButton::OnPress)
  EVT_LEFT_DCLICK(PictureButton::OnDoubleClick)
  EVT_LEFT_UP(PictureButton::OnRelease)
  EVT_MOTION(PictureButton::OnMotion)
  EVT_MOUSE_CAPTURE_LOST(PictureButton::OnCaptureLost)
wxEND_EVENT_TABLE()

PictureButton::PictureButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                             const wxSize& size, long style)
    : normal_(bitmap) {
  // With this style wx erases nothing before a paint, so OnPaint must fill the whole client area
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Create(parent, id, pos, size, style | wxBORDER_NONE);
}

void PictureButton::SetBitmapLabel(const wxBitmap& bitmap) {
  normal_ = bitmap;
  // Drops the cached grey picture; otherwise a disabled button would go on showing the old one.
  greyed_ = wxBitmap();
  Refresh();
}

void PictureButton::SetBitmapPressed(const wxBitmap& bitmap) {
  pressed_bitmap_ = bitmap;
  if (shows_pressed()) Refresh();
}

void PictureButton::SetBitmapDisabled(const wxBitmap& bitmap) {
  disabled_ = bitmap;
  if (!IsEnabled()) Refresh();
}

void PictureButton::SetBitmapMargins(int x, int y) {
  margins_ = wxSize(x, y);
  InvalidateBestSize();
}

bool PictureButton::Enable(bool enable) {
  // False means the state was already as asked, so nothing needs repainting. Disabling in
  // mid-press also ends the press, and the later button-up then sends no click.
  if (!wxControl::Enable(enable)) return false;
  if (!enable) end_press();
  Refresh();
  return true;
}

wxSize PictureButton::DoGetBestSize() const {
  const wxSize picture = normal_.IsOk() ? normal_.GetSize() : wxSize(0, 0);
  // A 13 x 13 picture with margins of 4 asks for 13 + 2 * 4 = 21 each way. The margins count here
  // alone: bitmap_origin centres without them.
  return picture + 2 * margins_;
}

const wxBitmap& PictureButton::shown_bitmap() const {
  if (!IsEnabled()) {
    if (disabled_.IsOk()) return disabled_;
    // Made at the first need and kept. With no valid normal bitmap the result is invalid too, so
    // callers test IsOk.
    if (!greyed_.IsOk() && normal_.IsOk()) greyed_ = normal_.ConvertToDisabled();
    return greyed_;
  }
  if (shows_pressed() && pressed_bitmap_.IsOk()) return pressed_bitmap_;
  return normal_;
}

wxPoint PictureButton::bitmap_origin() const {
  const wxSize s = GetClientSize();
  const wxBitmap& b = shown_bitmap();
  if (!b.IsOk()) return wxPoint(0, 0);
  return wxPoint((s.x - b.GetWidth()) / 2, (s.y - b.GetHeight()) / 2);
}

void PictureButton::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC dc(this);
  const wxSize s = GetClientSize();
  const wxColour face = GetBackgroundColour();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(0, 0, s.x, s.y);
  // A thin edge, raised at rest and sunken while pressed.
  wxColour light = face.ChangeLightness(140), dark = face.ChangeLightness(65);
  if (shows_pressed()) std::swap(light, dark);
  dc.SetPen(wxPen(light));
  // DrawLine leaves out its end point: at 21 x 21 this covers x 0 to 19, and column 20 is left to
  // the dark edge.
  dc.DrawLine(0, 0, s.x - 1, 0);
  dc.DrawLine(0, 0, 0, s.y - 1);
  dc.SetPen(wxPen(dark));
  dc.DrawLine(0, s.y - 1, s.x, s.y - 1);
  dc.DrawLine(s.x - 1, 0, s.x - 1, s.y);
  const wxBitmap& b = shown_bitmap();
  if (b.IsOk()) dc.DrawBitmap(b, bitmap_origin(), true);
}

void PictureButton::OnPress(wxMouseEvent& /*event*/) {
  if (!IsEnabled()) return;
  pressed_ = over_ = true;
  // The capture keeps motion and release coming here after the pointer leaves the button.
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

void PictureButton::OnDoubleClick(wxMouseEvent& event) {
  // The second press of a double click: a press like the first, through the
  // whole table (BmpBut notes its modifier keys).
  wxMouseEvent press(event);
  press.SetEventType(wxEVT_LEFT_DOWN);
  ProcessWindowEvent(press);
}

void PictureButton::OnRelease(wxMouseEvent& event) {
  if (!pressed_) return;
  const bool click = GetClientRect().Contains(event.GetPosition());
  // Ends the press first, so the click's handler runs with the mouse free and the button raised.
  end_press();
  if (!click || !IsEnabled()) return;
  wxCommandEvent command(wxEVT_BUTTON, GetId());
  command.SetEventObject(this);
  ProcessWindowEvent(command);
}

void PictureButton::OnMotion(wxMouseEvent& event) {
  if (!pressed_) return;
  const bool over = GetClientRect().Contains(event.GetPosition());
  if (over != over_) {
    over_ = over;
    Refresh();
  }
}

void PictureButton::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/) {
  // The capture is already gone, so resetting the flags is enough; a later release finds pressed_
  // false.
  pressed_ = over_ = false;
  Refresh();
}

void PictureButton::end_press() {
  const bool was = pressed_;
  pressed_ = over_ = false;
  if (HasCapture()) ReleaseMouse();
  if (was) Refresh();
}

// ---- BmpBut -------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(BmpBut, PictureButton)
  EVT_LEFT_DOWN(BmpBut::OnLeftDown)
wxEND_EVENT_TABLE()

BmpBut::BmpBut(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos, const wxSize& size,
               long style)
    : PictureButton(parent, id, bitmap, pos, size, style) {
  SetBitmapMargins(4, 4);
}

BmpBut::~BmpBut() { forget_toolbar_button(this); }

void BmpBut::OnLeftDown(wxMouseEvent& event) {
  note_route(Route::kButtonLeftDown);
  if (event.Leaving()) return;
  // Replaces the whole value, so no bit survives from an earlier press: Shift with Control gives 1
  // | 4 = 5.
  if (event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown())
    g_button_modifiers = (event.ShiftDown() ? 1 : 0) | (event.AltDown() ? 2 : 0) | (event.ControlDown() ? 4 : 0);
  event.Skip();
}
