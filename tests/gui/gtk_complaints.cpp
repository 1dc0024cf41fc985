#include "tests/gui/gtk_complaints.h"

#include <regex>
#include <sstream>

namespace guitest {

std::vector<std::string> gtk_complaints(const std::string& text) {
  // "(vorel:123): Gtk-CRITICAL **: ...", "** (vorel:123): CRITICAL **: ..."
  // (a critical without a log domain); GTK's gadgets and widgets that are
  // given less than nothing: "Negative content width -5 (allocation 1, ...",
  // "attempt to allocate widget with width -3 and height 20", and an
  // allocation below the child's least size.
  static const std::regex rule(
      "CRITICAL \\*\\*|Negative content (width|height)|"
      "attempt to allocate widget with width (-|[0-9]+ and height -)|attempt to underallocate");
  std::vector<std::string> found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (std::regex_search(line, rule)) found.push_back(line);
  return found;
}

}  // namespace guitest
