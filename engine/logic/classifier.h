// The logic classifier's results.
#pragma once

// Name of the last classified logic.
extern char g_class_name[112];
