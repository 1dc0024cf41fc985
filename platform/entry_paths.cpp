#include "platform/entry_paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

// Links followed through a chain of links that lead nowhere, at most.
constexpr int kMaxLinks = 40;

std::string without_closing_slash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The path absolute, without "." and ".." and a closing '/', its links left
// as they are written.
std::string written_path(const std::string& path) {
  std::error_code ec;
  return without_closing_slash(fs::absolute(fs::path(path), ec).lexically_normal().string());
}

// The folder part of an absolute path ("/" for an entry of the root).
std::string folder_of(const std::string& absolute, size_t slash) {
  return slash == 0 ? std::string("/") : absolute.substr(0, slash);
}

// An entry told by its folder (device and inode) and its name.
struct FolderAndName {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
};

bool same_folder(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

FolderAndName folder_and_name(const std::string& absolute) {
  FolderAndName k;
  const size_t slash = absolute.rfind('/');
  if (slash == std::string::npos) return k;
  struct stat st;
  if (::stat(folder_of(absolute, slash).c_str(), &st) != 0) return k;
  k.known = true;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.name = absolute.substr(slash + 1);
  return k;
}

bool lies_in(const std::string& at, const std::string& entry) {
  return at == entry || at.compare(0, entry.size() + 1, entry + "/") == 0;
}

// The rename of from (written form wf, its folder and name from_key) to
// to (written form wt; same_place: in from's folder) as path (written form
// wp) sees it.
struct Rename {
  std::string wf, wt, to_name;
  FolderAndName from_key;
  bool same_place = false;
};

bool follow(const std::string& wp, const Rename& r, int links, std::string& moved) {
  // Written as the rename's was.
  if (lies_in(wp, r.wf)) {
    moved = r.wt + wp.substr(r.wf.size());
    return true;
  }
  if (!r.from_key.known) return false;
  // Each entry on path's way, path's own included, by its folder and name:
  // the first that was from takes the new name, the rest of path as it is.
  for (size_t start = 1; start < wp.size();) {
    size_t end = wp.find('/', start);
    if (end == std::string::npos) end = wp.size();
    if (wp.compare(start, end - start, r.from_key.name) == 0 && end - start == r.from_key.name.size()) {
      const std::string folder = folder_of(wp, start - 1);
      struct stat st;
      if (::stat(folder.c_str(), &st) == 0 && st.st_dev == r.from_key.dev && st.st_ino == r.from_key.ino) {
        moved = (r.same_place ? folder + (folder == "/" ? "" : "/") + r.to_name : r.wt) + wp.substr(end);
        return true;
      }
    }
    start = end + 1;
  }
  // A link on path's way that leads nowhere now may have led into from:
  // path then goes on where the link led.
  if (links >= kMaxLinks) return false;
  for (size_t start = 1; start < wp.size();) {
    size_t end = wp.find('/', start);
    if (end == std::string::npos) end = wp.size();
    const std::string prefix = wp.substr(0, end);
    struct stat st;
    if (::lstat(prefix.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode) && ::stat(prefix.c_str(), &st) != 0) {
      char target[PATH_MAX];
      const ssize_t n = ::readlink(prefix.c_str(), target, sizeof target - 1);
      if (n <= 0) return false;
      target[n] = 0;
      const std::string led = target[0] == '/' ? std::string(target) : folder_of(wp, start - 1) + "/" + target;
      return follow(written_path(led + wp.substr(end)), r, links + 1, moved);
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string resolved_path(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::path(path), ec);
  return ec ? written_path(path) : without_closing_slash(p.string());
}

bool same_entry(const std::string& a, const std::string& b) {
  if (written_path(a) == written_path(b)) return true;
  const std::string ra = resolved_path(a), rb = resolved_path(b);
  if (ra == rb) return true;
  const FolderAndName ka = folder_and_name(ra), kb = folder_and_name(rb);
  return ka.known && kb.known && ka.dev == kb.dev && ka.ino == kb.ino && ka.name == kb.name;
}

bool path_after_rename(const std::string& path, const std::string& from, const std::string& to, std::string& moved) {
  Rename r;
  r.wf = written_path(from);
  r.wt = written_path(to);
  r.to_name = r.wt.substr(r.wt.rfind('/') + 1);
  r.from_key = folder_and_name(r.wf);
  r.same_place = same_folder(folder_of(r.wf, r.wf.rfind('/')), folder_of(r.wt, r.wt.rfind('/')));
  return follow(written_path(path), r, 0, moved);
}

}  // namespace platform
