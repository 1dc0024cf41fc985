// GUI functions that the engine will call but that the engine's contract
// header (engine/gui_api.h) does not declare yet; the engine issue that first
// calls one moves its declaration there. On the engine thread each of them
// hands its work to the GUI thread like every function of the contract.
#pragma once

// Questions the engine waits for: 0 when the user chose OK, else 1.
int confirm_bad_sets(int count);
