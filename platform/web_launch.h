// Opening a puzzle's web address in a browser.
//
// The address comes from a puzzle file, so it is checked before anything
// runs: it must be a plain web address (http or https), and it is handed to
// the browser as one argument of an argument vector, never through a shell,
// so that no part of it can become an option of the browser or a command.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Fewer characters than this: there is no address at all.
inline constexpr int WEB_ADDRESS_MIN = 3;
// The desktop's opener, which starts the user's default browser.
inline constexpr char kDesktopOpener[] = "xdg-open";

enum class WebAddressCheck { kUsable, kNone, kInvalid };

// Checks a stored address (Latin-1): kNone when it has fewer than
// WEB_ADDRESS_MIN characters. Otherwise its blanks are removed, and it is
// kInvalid unless it then begins with "http://" or "https://" (the scheme in
// any letter case), holds a '.' and no control character. A usable address is
// written to out in UTF-8.
WebAddressCheck check_web_address(const char* text, std::string& out);

// Latin-1 bytes as UTF-8.
std::string latin1_to_utf8(const std::string& text);

// Starts program (a path, or a name looked up on PATH) with argument as its
// only argument, without waiting for it; the child is reaped once it ends.
// True when the program started.
bool launch_program(const std::string& program, const std::string& argument);

// The launch that launch_program goes through; tests put a recorder in its
// place. An empty function puts the real launch back.
using Launcher = std::function<bool(const std::string& program, const std::string& argument)>;
void set_launcher(Launcher launcher);

// The real launch itself, whatever launcher is set.
bool spawn_detached(const std::string& program, const std::string& argument);

}  // namespace platform
