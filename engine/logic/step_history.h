// The solver's step history.
#pragma once

// Steps saved in the history (a copy for the solver window).
extern int g_step_total;
