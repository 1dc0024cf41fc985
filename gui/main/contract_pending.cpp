// The functions of the engine's contract (engine/gui_api.h) whose GUI bodies
// are not built yet, with the least that links: every contract function
// without its real body has its stand-in here, so that the program always
// links. Each window's work moves its functions out of this file.
#include "engine/gui_api.h"

void ask_case_number() {}
void refresh_puzzle_list(int /*mode*/) {}
// Until the question is asked, an existing image is never replaced.
int confirm_overwrite(const char* /*path*/) { return 0; }
