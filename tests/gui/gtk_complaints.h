// What no window of the program may print on standard error while the GUI
// tests run: a critical of GTK, GDK, GLib or any other library that logs
// through GLib (a failed check inside the toolkit, most often a widget
// allocated less than it needs), and GTK's warnings of a widget given a
// negative size. Both kinds of GUI test fail a test on each such line.
#pragma once

#include <string>
#include <vector>

namespace guitest {

// The offending lines of text, in order.
std::vector<std::string> gtk_complaints(const std::string& text);

}  // namespace guitest
