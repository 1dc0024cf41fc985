/*
 * Checks a stored web address and starts programs with a single argument. The check and the launch
 * are separate steps: check_web_address only yields the text, and launch_program passes whatever
 * it gets to the launcher set at that moment, or to spawn_detached when none is set. The launcher
 * is shared by all threads under a mutex.
 */
#include "platform/web_launch.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {

namespace {

std::mutex g_launcher_mutex;
Launcher g_launcher;

// Only s is folded to lower case, so scheme must be given in lower case.
bool starts_with_scheme(const std::string& s, const char* scheme) {
  const size_t n = std::strlen(scheme);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; i++) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return true;
}

// C0 and C1 control characters and DEL, as Latin-1 bytes.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0); }

}  // namespace

std::string latin1_to_utf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes carry the upper two and lower six bits: 0xe9 becomes 0xc3 0xa9.
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

WebAddressCheck check_web_address(const char* text, std::string& out) {
  out.clear();
  // The length still counts blanks, so three blanks pass here and end as kInvalid, not kNone.
  if (text == nullptr || std::strlen(text) < static_cast<size_t>(WEB_ADDRESS_MIN)) return WebAddressCheck::kNone;
  std::string address;
  bool dot = false;
  for (const char* p = text; *p != 0; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ') continue;
    if (is_control(c)) return WebAddressCheck::kInvalid;
    if (c == '.') dot = true;
    address += static_cast<char>(c);
  }
  if (!dot || !(starts_with_scheme(address, "http://") || starts_with_scheme(address, "https://")))
    return WebAddressCheck::kInvalid;
  out = latin1_to_utf8(address);
  return WebAddressCheck::kUsable;
}

bool spawn_detached(const std::string& program, const std::string& argument) {
  if (program.empty()) return false;
  // argv wants writable characters, hence the local copies.
  std::string prog = program;
  std::string arg = argument;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp looks a name without '/' up on PATH and reports a program
  // that cannot be run; no shell reads either string.
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped when it ends, so that no zombie stays behind; nobody waits for it.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

void set_launcher(Launcher launcher) {
  std::lock_guard<std::mutex> hold(g_launcher_mutex);
  g_launcher = std::move(launcher);
}

bool launch_program(const std::string& program, const std::string& argument) {
  Launcher launcher;
  {
    std::lock_guard<std::mutex> hold(g_launcher_mutex);
    // Copied so that the launcher runs with the mutex free and may itself call set_launcher.
    launcher = g_launcher;
  }
  return launcher ? launcher(program, argument) : spawn_detached(program, argument);
}

}  // namespace platform
