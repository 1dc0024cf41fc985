// The window colours: the frame colour that the main window's controls (and
// the tool windows) take as their background, and the view backgrounds the
// engine paints with (the globals are declared in engine/gui_api.h).
#pragma once

#include <wx/colour.h>

#include <functional>
#include <string>

class wxColourData;
class wxWindow;

// A colour stored blue, green, red (0xBBGGRR, as g_frame_colour and the tool
// windows' copies of it) as a wx colour.
wxColour colour_from_bgr(int bgr);
// g_frame_colour as a wx colour.
wxColour frame_colour();

// The view background from the colour with its two lowest bits cleared, its
// darker twin (8 less in every channel, not below 0) and the frame colour.
// With apply the windows, the palette and the next frame take them.
void set_background_colour(const wxColour& colour, int apply);

// Gives the main window's controls the frame colour and repaints them.
void apply_colours();

// The colour dialog of the colour commands. Tests that cannot drive GTK's
// colour chooser answer it through the hook, which sees the dialog's title
// and colour data first.
struct ColourDialogCall {
  std::string title;  // empty: the library's own title
  const wxColourData* data;
};
// Returns wxID_OK with the colour in chosen, wxID_CANCEL, or 0 to show the
// dialog.
using ColourDialogHook = std::function<int(const ColourDialogCall&, wxColour& chosen)>;
void set_colour_dialog_hook(ColourDialogHook hook);
// Shows the modal colour dialog on parent; true and the colour on OK.
bool ask_colour(wxWindow* parent, wxColourData& data, const char* title, wxColour& chosen);

// The dialogs' titles.
extern const char kFrameColourTitle[];
extern const char kBoardColourTitle[];
extern const char kShadowColourTitle[];
