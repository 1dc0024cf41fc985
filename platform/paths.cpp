/*
 * Works on paths as plain text; the one question put to the system is where the running program's
 * own link in /proc leads.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <climits>

namespace platform {

// Slashes are trimmed at the seam only: "a//" and "/b" give "a/b". An empty piece returns the
// other unchanged.
std::string join_path(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  size_t skip = 0;
  while (skip < b.size() && b[skip] == '/') ++skip;
  if (out.back() != '/') out.push_back('/');
  out.append(b.substr(skip));
  return out;
}

std::string executable_dir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // A path that fills the buffer may have been cut: no folder then.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) return {};
  // readlink writes no closing zero; the check above left room for it.
  buf[n] = 0;
  return dir_name(buf);
}

std::string dir_name(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace platform
