// GUI functions that the engine will call but that the engine's contract
// header (engine/gui_api.h) does not declare yet; the engine issue that first
// calls one moves its declaration there. On the engine thread each of them
// hands its work to the GUI thread like every function of the contract.
#pragma once

// The main frame's title: "VOREL Master  v1.31a <dir>/<file> - puzzle
// <index + 1>", or "... <dir>/<file> <in buffer>" for index -1.
void set_main_title(const char* dir, const char* file, int index);

// Questions the engine waits for: 0 when the user chose OK, else 1.
int confirm_bad_sets(int count);
