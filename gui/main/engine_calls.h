// GUI functions that the engine will call but that the engine's contract
// header (engine/gui_api.h) does not declare yet; the engine issue that first
// calls one moves its declaration there. On the engine thread each of them
// hands its work to the GUI thread like every function of the contract.
#pragma once

