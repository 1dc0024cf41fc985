// The functions of the engine's contract (engine/gui_api.h) whose GUI bodies
// are not built yet, with the least that links: every contract function
// without its real body has its stand-in here, so that the program always
// links. Each window's work moves its functions out of this file.
#include "engine/gui_api.h"
