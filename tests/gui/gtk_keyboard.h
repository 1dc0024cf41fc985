// Where the keyboard goes, for the in-process GUI tests.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace guitest {

// True when a key typed now reaches the top-level GTK window: it has the
// toplevel focus, or it holds GTK's grab (a modal dialog, a message box)
// while the X server gives the keyboard to a window of this program.
bool keys_reach(GtkWidget* top);

}  // namespace guitest
