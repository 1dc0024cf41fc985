// The window colours: the frame colour that the main window's controls (and
// the tool windows) take as their background, and the view backgrounds the
// engine paints with (the globals are declared in engine/gui_api.h).
#pragma once

#include <wx/colour.h>

// g_frame_colour (stored blue, green, red) as a wx colour.
wxColour frame_colour();

// The view background from the colour with its two lowest bits cleared, its
// darker twin (8 less in every channel, not below 0) and the frame colour.
// With apply the windows, the palette and the next frame take them.
void set_background_colour(const wxColour& colour, int apply);

// Gives the main window's controls the frame colour and repaints them.
void apply_colours();
