// The functions of the engine's contract (engine/gui_api.h) whose GUI bodies
// are not built yet, with the least that links: every contract function
// without its real body has its stand-in here, so that the program always
// links. Each window's work moves its functions out of this file.
#include "engine/gui_api.h"
#include "gui/main/handover.h"

void ask_case_number() {}
// Until the question is asked, an existing image is never replaced.
int confirm_overwrite(const char* /*path*/) { return 0; }

// The "Confirm" box of a pasted set list comes with the clipboard commands;
// until then the question is refused (1), which leaves the paste undone. No
// paste command reaches it before those commands exist.
int confirm_bad_sets(int /*count*/) {
  return ask_gui<int>([] { return 1; }, 1);
}
