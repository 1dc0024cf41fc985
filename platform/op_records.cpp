#include "platform/op_records.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

namespace {

constexpr char kRecordPrefix[] = "op-";
constexpr char kRecordSuffix[] = ".rec";
constexpr char kFirstLine[] = "vorel operation 1\n";

std::mutex g_dir_mutex;
std::string g_dir;

std::string records_dir() {
  std::lock_guard<std::mutex> lock(g_dir_mutex);
  return g_dir;
}

// The record of this thread's operation in progress.
struct Active {
  std::string what, source, target;
  std::string path;  // the record's file, once written
  int fd = -1;
  bool failed = false;  // no record could be written: the operation goes on without
};
thread_local Active* t_active = nullptr;

const char* const kKindWords[] = {"part", "trash", "info", "reserved", "link", "kept", "new", "scratch"};

// A path in one word: '%', blanks and control bytes as %XX.
std::string encode(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c <= ' ' || c == '%' || c == 0x7f) {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string decode(const std::string& word) {
  std::string out;
  for (size_t i = 0; i < word.size(); i++) {
    if (word[i] == '%' && i + 2 < word.size() && hex_value(word[i + 1]) >= 0 && hex_value(word[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(word[i + 1]) * 16 + hex_value(word[i + 2])));
      i += 2;
    } else {
      out.push_back(word[i]);
    }
  }
  return out;
}

// Writes all of text (a record is not the user's data: no write budget).
bool put(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Writes the record's head at its first step; false when there is no record.
bool open_record(Active& a) {
  if (a.fd >= 0) return true;
  if (a.failed) return false;
  a.failed = true;
  const std::string dir = records_dir();
  if (dir.empty()) return false;
  if (call_mkdir(dir, 0700) != 0 && errno != EEXIST) return false;
  a.fd = create_unique_file(dir, kRecordPrefix, kRecordSuffix, a.path);
  if (a.fd < 0) return false;
  std::string head = kFirstLine;
  head += "what " + a.what + "\n";
  if (!a.source.empty()) head += "source " + encode(a.source) + "\n";
  if (!a.target.empty()) head += "target " + encode(a.target) + "\n";
  if (!put(a.fd, head)) {
    ::close(a.fd);
    a.fd = -1;
    plain_unlink(a.path);
    return false;
  }
  a.failed = false;
  return true;
}

// What a record's entry is, in the notice.
std::string described(const std::string& key, const std::string& what) {
  if (key == "source") return what == "image" ? "the image" : "its source";
  if (key == "target") return what == "image" ? "its thumbnail" : what == "new" ? "the new file, whole" : "its target";
  if (key == "part") return "a copy it was making";
  if (key == "trash") return "in the trash";
  if (key == "info") return "a trash info file";
  if (key == "reserved") return "an empty entry that took the name for it";
  if (key == "link") return "a second name it gave the entry";
  if (key == "kept") return "the earlier image, kept until the new one was in";
  if (key == "new") return "a new image not yet at its name";
  if (key == "scratch") return "a scratch file it was writing";
  return {};
}

std::string operation_words(const std::string& what, const std::string& source, const std::string& target) {
  if (what == "copy") return "a copy of " + source + " to " + target;
  if (what == "move") return "a move of " + source + " to " + target;
  if (what == "trash") return "a delete of " + source + " into the trash";
  if (what == "rename") return "a rename of " + source + " to " + target;
  if (what == "image") return "the save of the image " + source;
  if (what == "new") return "the making of the new puzzle file " + target;
  return "a file operation";
}

bool stands(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool empty_file(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// The notice of one record's text; empty when it is no record.
std::string notice(const std::string& text) {
  if (text.compare(0, std::strlen(kFirstLine), kFirstLine) != 0) return {};
  std::string what, source, target;
  std::vector<std::pair<std::string, std::string>> entries;
  size_t at = std::strlen(kFirstLine);
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();  // a line cut short by the end
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
    if (key == "what") {
      what = value;
      continue;
    }
    const std::string path = decode(value);
    if (key == "source") source = path;
    if (key == "target") target = path;
    // The new file's name holds it whole, or an empty entry that took the
    // name for it (which its own line names).
    if (what == "new" && key == "target" && empty_file(path)) continue;
    if (!described(key, what).empty() && !path.empty()) entries.emplace_back(key, path);
  }
  std::string line = "An earlier run ended during " + operation_words(what, source, target) + ".";
  std::set<std::string> named;
  std::string list;
  for (const auto& [key, path] : entries) {
    if (!stands(path) || !named.insert(path).second) continue;
    list += (list.empty() ? " What stands of it: " : "; ") + path + " (" + described(key, what) + ")";
  }
  line += list.empty() ? " Nothing of it stands." : list + ".";
  return line + "\n";
}

}  // namespace

void set_operation_records(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_dir_mutex);
  g_dir = dir;
}

OperationRecord::OperationRecord(const char* what, const std::string& source, const std::string& target) {
  if (t_active != nullptr) return;
  outer_ = true;
  Active* a = new Active;
  a->what = what;
  a->source = source;
  a->target = target;
  t_active = a;
}

OperationRecord::~OperationRecord() {
  if (!outer_) return;
  Active* a = t_active;
  t_active = nullptr;
  if (a->fd >= 0) {
    ::close(a->fd);
    plain_unlink(a->path);
  }
  delete a;
}

void note_entry(LeftEntry kind, const std::string& path) {
  Active* a = t_active;
  if (a == nullptr || !open_record(*a)) return;
  if (!put(a->fd, std::string(kKindWords[static_cast<int>(kind)]) + " " + encode(path) + "\n")) a->failed = true;
}

std::vector<std::string> interrupted_operations(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      const size_t n = name.size(), p = std::strlen(kRecordPrefix), s = std::strlen(kRecordSuffix);
      if (n > p + s && name.compare(0, p, kRecordPrefix) == 0 && name.compare(n - s, s, kRecordSuffix) == 0)
        names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    const std::string path = join_path(dir, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    std::string text;
    bool whole = false;  // the file read to its end
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 20)) {
      text.resize(static_cast<size_t>(st.st_size));
      const ssize_t got = read_full(fd, text.data(), text.size());
      whole = got == st.st_size;
      text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    ::close(fd);
    const std::string line = notice(text);
    if (!line.empty()) {
      lines.push_back(line);
      plain_unlink(path);
    } else if (whole && std::string_view(kFirstLine).starts_with(text)) {
      plain_unlink(path);  // ended before its first line was out: no step of it had run
    }
    // Anything else is no record of ours: left as it is.
  }
  return lines;
}

}  // namespace platform
