#include "platform/op_records.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/digest.h"
#include "platform/file_calls.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace platform {

namespace {

constexpr char kRecordPrefix[] = "op-";
constexpr char kRecordSuffix[] = ".rec";
// The first line of a record; records of the earlier forms are still read:
// the second names each entry by its whole path, the first has no run and
// no identities either.
constexpr char kFirstLine[] = "vorel operation 3\n";
constexpr char kFirstLineV2[] = "vorel operation 2\n";
constexpr char kFirstLineV1[] = "vorel operation 1\n";

std::mutex g_dir_mutex;
std::string g_dir;
std::atomic<bool> g_sole_run{true};

std::string records_dir() {
  std::lock_guard<std::mutex> lock(g_dir_mutex);
  return g_dir;
}

// The record of this thread's operation in progress.
struct Active {
  std::string what, source, target;
  std::string source_id, target_id;  // as the operation began
  std::string path;  // the record's file, once written
  int fd = -1;
  bool unkept = false;  // no records folder is set: no record is kept, and no note fails
  bool failed = false;  // the record could not be made or took a line only in part: no more lines go in
  int error = 0;        // why it failed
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

// A path as a word of a record in the records folder set now: relative to
// the home folder (the records folder's parent) when it lies inside it.
std::string path_word(const std::string& path) {
  const std::string dir = records_dir();
  return dir.empty() ? encode(path) : home_word(path, dir_name(dir));
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// ---- Identities --------------------------------------------------------------------------------

// An entry's identity: its device and inode.
struct Ident {
  bool known = false;
  unsigned long long dev = 0, ino = 0;
  bool operator==(const Ident& o) const { return known && o.known && dev == o.dev && ino == o.ino; }
};

Ident ident_of(const struct stat& st) {
  Ident id;
  id.known = true;
  id.dev = static_cast<unsigned long long>(st.st_dev);
  id.ino = static_cast<unsigned long long>(st.st_ino);
  return id;
}

// The identity of what stands at path (a link itself, not where it leads).
Ident lstat_ident(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? ident_of(st) : Ident{};
}

std::string ident_word(const Ident& id) {
  return id.known ? std::to_string(id.dev) + ":" + std::to_string(id.ino) : std::string("-");
}

Ident parse_ident(const std::string& word) {
  Ident id;
  const size_t colon = word.find(':');
  if (colon == std::string::npos) return id;
  char* end = nullptr;
  id.dev = std::strtoull(word.c_str(), &end, 10);
  if (end != word.c_str() + colon) return Ident{};
  id.ino = std::strtoull(word.c_str() + colon + 1, &end, 10);
  if (*end != 0) return Ident{};
  id.known = true;
  return id;
}

// ---- Runs ----------------------------------------------------------------------------------------

// The contents of a small file of /proc, without its line end; empty when
// it cannot be read.
std::string read_small(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[1024];
  const ssize_t n = read_full(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return {};
  std::string text(buf, static_cast<size_t>(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The start time of process pid (field 22 of its stat, after the name in
// parentheses, which may hold blanks); "" when there is no such process or
// it cannot be read (error then says why). A process that has ended and
// waits only for its parent to collect it (a zombie) is no process: error
// is then ENOENT, as for a number no process has.
std::string process_start(long pid, int& error) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return {};
  }
  char buf[2048];
  const ssize_t n = read_full(fd, buf, sizeof buf - 1);
  ::close(fd);
  error = EIO;
  if (n <= 0) return {};
  const std::string text(buf, static_cast<size_t>(n));
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  const std::vector<std::string> fields = words_of(text.substr(close + 1));
  // Field 3 (the state) is the first after the name; the start time is 22.
  if (fields.size() < 20) return {};
  if (fields[0] == "Z" || fields[0] == "X") {
    error = ENOENT;
    return {};
  }
  error = 0;
  return fields[19];
}

struct RunWords {
  long pid = 0;
  std::string start, boot, host;
  bool ok = false;
};

RunWords parse_run(const std::string& words) {
  const std::vector<std::string> w = words_of(words);
  RunWords r;
  if (w.size() != 4) return r;
  char* end = nullptr;
  r.pid = std::strtol(w[0].c_str(), &end, 10);
  if (*end != 0 || r.pid <= 0) return r;
  r.start = w[1];
  r.boot = w[2];
  r.host = decode(w[3]);
  r.ok = !r.start.empty() && r.start != "-";
  return r;
}

// ---- Writing ----------------------------------------------------------------------------------------

// Writes all of text (a record is not the user's data: no write budget);
// false with errno set when the file took it only in part.
bool put(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = call_record_write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Marks the record failed with the errno of the step that failed; false.
bool record_failed(Active& a) {
  a.error = errno != 0 ? errno : EIO;
  a.failed = true;
  return false;
}

// Writes the record's head at its first step; false when there is no record
// (a.unkept tells when none is kept at all).
bool open_record(Active& a) {
  if (a.fd >= 0) return true;
  if (a.failed || a.unkept) return false;
  const std::string dir = records_dir();
  if (dir.empty()) {
    a.unkept = true;
    return false;
  }
  if (call_mkdir(dir, 0700) != 0 && errno != EEXIST) return record_failed(a);
  a.fd = create_unique_file(dir, kRecordPrefix, kRecordSuffix, a.path);
  if (a.fd < 0) return record_failed(a);
  std::string head = kFirstLine;
  head += "run " + this_run_words() + "\n";
  head += "what " + a.what + "\n";
  // The identities of the source and the target as the operation found them.
  if (!a.source.empty()) head += "source " + path_word(a.source) + " " + a.source_id + "\n";
  if (!a.target.empty()) head += "target " + path_word(a.target) + " " + a.target_id + "\n";
  if (!put(a.fd, head)) {
    record_failed(a);
    ::close(a.fd);
    a.fd = -1;
    plain_unlink(a.path);
    return false;
  }
  return true;
}

// Adds a line to the record of this thread's operation: true once it is
// there whole, or when no record is kept (no operation, no records folder).
// False, errno set, when the record could not be made or could not take the
// line; no later line goes in then (a line cut short would run into it).
bool add_line(const std::string& line) {
  Active* a = t_active;
  if (a == nullptr) return true;
  if (!a->failed && !open_record(*a) && a->unkept) return true;
  if (a->failed) {
    errno = a->error;
    return false;
  }
  if (!put(a->fd, line)) return record_failed(*a);
  return true;
}

// ---- Reading ----------------------------------------------------------------------------------------

struct Line {
  std::string key, path, of;
  Ident id;
};

// An entry the operation was about to make, noted before the step that
// makes it: made and noted once a line of its kind names it with an
// identity; the step made nothing when a "taken" line follows (its name was
// in use).
struct Plan {
  std::string key, path, of;
  bool open = true;  // neither noted as made since, nor taken
};

struct Record {
  bool has_run = false;  // a record of the second form or later: it names its run
  std::string run, what;
  Line source, target;
  // The bytes of a rewrite's file as it was read (HeldBytes::word); "" when
  // the record does not say (a record of an earlier version).
  std::string source_bytes;
  std::vector<Line> entries;  // in the order noted
  std::vector<Plan> plans;    // in the order noted
  std::set<std::string> whole;
  bool only = false;
  // Where the only copy begins in the new file: what comes before it (a
  // header, records copied from the file) is found elsewhere.
  long long only_from = 0;
  NewBytes holds = NewBytes::puzzle_file;
};

// The plan of path that no later line closed, or nullptr.
Plan* open_plan(Record& r, const std::string& path) {
  for (auto it = r.plans.rbegin(); it != r.plans.rend(); ++it)
    if (it->path == path) return it->open ? &*it : nullptr;
  return nullptr;
}

// The record's text read, its paths below the home folder home; false when
// it is no record of ours.
bool parse(const std::string& text, const std::string& home, Record& r) {
  size_t at;
  bool relative = false;  // paths inside the home folder are written relative to it
  if (text.compare(0, std::strlen(kFirstLine), kFirstLine) == 0) {
    r.has_run = relative = true;
    at = std::strlen(kFirstLine);
  } else if (text.compare(0, std::strlen(kFirstLineV2), kFirstLineV2) == 0) {
    r.has_run = true;
    at = std::strlen(kFirstLineV2);
  } else if (text.compare(0, std::strlen(kFirstLineV1), kFirstLineV1) == 0) {
    at = std::strlen(kFirstLineV1);
  } else {
    return false;
  }
  const auto path_of = [&home, relative](const std::string& word) {
    return relative ? home_word_path(word, home) : decode(word);
  };
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool cut_short = end == std::string::npos;  // a line cut short by the end
    if (cut_short) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (key == "only") {
      // "only FROM"; an earlier version's "only" alone: from the start.
      r.only = true;
      if (!cut_short && !rest.empty()) r.only_from = std::max(0LL, std::atoll(rest.c_str()));
      continue;
    }
    if (key == "holds") {
      if (rest == "preferences") r.holds = NewBytes::preferences;
      if (rest == "backup") r.holds = NewBytes::grid_backup;
      continue;
    }
    if (key == "run") {
      r.run = rest;
      continue;
    }
    if (key == "what") {
      r.what = rest;
      continue;
    }
    if (key == "seen") continue;  // an earlier version's size and time: not a judge of bytes
    if (key == "bytes") {
      if (!cut_short) r.source_bytes = rest;
      continue;
    }
    if (key == "plan" || key == "taken") {
      // "plan KIND PATH [OF]", "taken PATH"; a line cut short is none.
      const std::vector<std::string> w = words_of(rest);
      if (cut_short || w.empty()) continue;
      if (key == "taken") {
        if (Plan* p = open_plan(r, path_of(w[0]))) p->open = false;
        continue;
      }
      if (w.size() < 2 || std::find(std::begin(kKindWords), std::end(kKindWords), w[0]) == std::end(kKindWords))
        continue;
      Plan p;
      p.key = w[0];
      p.path = path_of(w[1]);
      if (w.size() > 2) p.of = path_of(w[2]);
      r.plans.push_back(p);
      continue;
    }
    // A record of the first form: the rest of the line is the path.
    const std::vector<std::string> w = r.has_run ? words_of(rest) : std::vector<std::string>{rest};
    if (w.empty() || w[0].empty()) continue;
    Line l;
    l.key = key;
    l.path = path_of(w[0]);
    // (An identity cut short is none: what stands there is never taken for
    // the entry made.)
    if (w.size() > 1 && !cut_short) l.id = parse_ident(w[1]);
    if (w.size() > 2) l.of = path_of(w[2]);
    if (key == "whole") {
      // (A whole line cut short names a path that is not the entry's.)
      if (!cut_short) r.whole.insert(l.path);
    } else if (key == "source") {
      r.source = l;
    } else if (key == "target") {
      r.target = l;
    } else if (std::find(std::begin(kKindWords), std::end(kKindWords), key) != std::end(kKindWords)) {
      r.entries.push_back(l);
      // Made, and noted with its identity: no longer a plan.
      if (l.id.known)
        if (Plan* p = open_plan(r, l.path); p != nullptr && p->key == key) p->open = false;
    }
  }
  return true;
}

// What stands at a path now.
struct Now {
  bool stands = false;
  Ident id;
  bool folder = false;
  bool file = false;   // a regular file
  bool empty = false;  // an empty file or an empty folder
  long long size = 0;  // a file's
};

Now look(const std::string& path) {
  Now n;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return n;
  n.stands = true;
  n.id = ident_of(st);
  n.folder = S_ISDIR(st.st_mode);
  n.file = S_ISREG(st.st_mode);
  if (n.file) {
    n.empty = st.st_size == 0;
    n.size = static_cast<long long>(st.st_size);
  }
  if (n.folder) {
    n.empty = true;
    if (DIR* d = ::opendir(path.c_str())) {
      while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
          n.empty = false;
          break;
        }
      }
      ::closedir(d);
    } else {
      n.empty = false;
    }
  }
  return n;
}

// How the bytes of the file at part stand to those of the file at whole (a
// link at whole followed, none at part): the same bytes, or a first part of
// them (every byte part holds, whole holds at the same place), or neither
// (also where either is no file or cannot be read).
enum class Within { none, first_part, same };
Within bytes_within(const std::string& part, const std::string& whole) {
  const int a = ::open(part.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (a < 0) return Within::none;
  const int b = ::open(whole.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  Within out = Within::none;
  struct stat sa, sb;
  if (b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) &&
      sa.st_size <= sb.st_size) {
    std::vector<char> x(1 << 16), y(1 << 16);
    long long left = static_cast<long long>(sa.st_size);
    bool same = true;
    while (same && left > 0) {
      const size_t n = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(x.size())));
      const ssize_t want = static_cast<ssize_t>(n);
      same = read_full(a, x.data(), n) == want && read_full(b, y.data(), n) == want &&
             std::memcmp(x.data(), y.data(), n) == 0;
      left -= static_cast<long long>(n);
    }
    if (same) out = sa.st_size == sb.st_size ? Within::same : Within::first_part;
  }
  ::close(a);
  if (b >= 0) ::close(b);
  return out;
}

// The identity of the file an image's name leads to (a link to the image
// is followed, as the save replaces the file it names).
Ident image_ident(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? ident_of(st) : Ident{};
}

std::string operation_words(const Record& r) {
  const std::string& source = r.source.path;
  const std::string& target = r.target.path;
  if (r.what == "copy") return "a copy of " + source + " to " + target;
  if (r.what == "move") return "a move of " + source + " to " + target;
  if (r.what == "trash") return "a delete of " + source + " into the trash";
  if (r.what == "rename") return "a rename of " + source + " to " + target;
  if (r.what == "image") return "the save of the image " + source;
  if (r.what == "rewrite") return "a rewrite of " + source;
  if (r.what == "new") return "the making of the new puzzle file " + target;
  return "a file operation";
}

// What the next start does with the entries of one record.
class Reading {
 public:
  // r: the record read from the file at record.
  Reading(const Record& r, const std::string& record) : r_(r), record_(record) {
    add_path(r.source.path);
    add_path(r.target.path);
    for (const Line& l : r.entries) {
      add_path(l.path);
      noted_[l.key][l.path] = l;  // a path noted again: its later identity
    }
    for (const Plan& p : r.plans)
      if (p.open && std::find_if(unmade_.begin(), unmade_.end(), [&p](const Plan& u) { return u.path == p.path; }) ==
                        unmade_.end())
        unmade_.push_back(p);
  }

  // Deals with every entry; the notice line, or "" for none.
  std::string run() {
    remove_second_names();
    remove_unnoted();
    remove_reserved();
    remove_trash_copies();
    remove_lone_infos();
    deal_with_parts();
    deal_with_images();
    deal_with_scratch();
    describe_the_rest();
    keep_a_gone_only_copy();
    const bool said =
        !named_.empty() || !removed_.empty() || !made_again_.empty() || !placed_.empty() || !gone_.empty();
    if (r_.what == "rewrite" && !said) return {};
    std::string line = "An earlier run ended during " + operation_words(r_) + ".";
    const auto list = [](const std::vector<Said>& said) {
      std::string out;
      for (const Said& s : said) out += (out.empty() ? "" : "; ") + s.path + " (" + s.what + ")";
      return out;
    };
    if (!placed_.empty()) line += " Put in its place, as the command that wrote it meant: " + list(placed_) + ".";
    if (!named_.empty()) line += " What stands of it: " + list(named_) + ".";
    if (!removed_.empty()) line += " Removed, as the program's own and holding nothing that is not elsewhere: " +
                                   list(removed_) + ".";
    if (!made_again_.empty())
      line += " Removed, as the program's own, made anew when the command is done again: " + list(made_again_) + ".";
    if (!gone_.empty()) line += gone_;
    if (!said) line += " Nothing of it stands.";
    if (!kept_.empty()) {
      std::string paths;
      for (size_t i = 0; i < kept_.size(); i++)
        paths += (i == 0 ? "" : i + 1 == kept_.size() ? " and " : ", ") + kept_[i];
      line += " Named again at every start while " + paths + (kept_.size() == 1 ? " stands." : " stand.");
    }
    return line + "\n";
  }

  // True when an entry that holds the only copy of something stands.
  bool keep_record() const { return !kept_.empty() || !gone_.empty(); }

 private:
  void add_path(const std::string& p) {
    if (!p.empty() && std::find(order_.begin(), order_.end(), p) == order_.end()) order_.push_back(p);
  }
  bool has(const char* key, const std::string& p) const {
    const auto it = noted_.find(key);
    return it != noted_.end() && it->second.count(p) > 0;
  }
  const Line& noted(const char* key, const std::string& p) const { return noted_.at(key).at(p); }
  std::vector<std::string> paths_of(const char* key) const {
    std::vector<std::string> out;
    for (const std::string& p : order_)
      if (has(key, p)) out.push_back(p);
    return out;
  }
  bool done(const std::string& p) const { return done_.count(p) > 0; }
  // The entry at p is still the one noted under key.
  bool still_noted(const char* key, const std::string& p) const {
    return has(key, p) && lstat_ident(p) == noted(key, p).id;
  }

  void name(const std::string& p, const std::string& what, bool only_copy = false) {
    done_.insert(p);
    named_.push_back({p, what});
    if (only_copy) kept_.push_back(p);
  }
  // Removes the entry at p (a folder with everything in it); when that
  // fails it is named instead, with the reason.
  // made_again: what it holds is no copy of anything, but made anew when the
  // command is done again (a new image, its scratch files).
  void remove(const std::string& p, const std::string& what, bool made_again = false) {
    const Now n = look(p);
    int error = 0;
    if (n.folder) {
      error = remove_entry(p).error;
    } else if (plain_unlink(p) != 0) {
      error = errno;
    }
    if (error == 0) {
      done_.insert(p);
      (made_again ? made_again_ : removed_).push_back({p, what});
    } else {
      name(p, what + "; it could not be removed: " + error_text(error));
    }
  }

  // The source stands as the operation found it and nothing of it was
  // removed yet.
  bool source_whole() const {
    if (r_.source.path.empty() || !(lstat_ident(r_.source.path) == r_.source.id)) return false;
    return r_.what == "copy" || r_.whole.empty();
  }

  // 1. A second name the operation made (a hard link) while the name it was
  // made from still stands: of the two names, a scratch name of the
  // operation's own (a copy it was making, a new image) goes, and the entry
  // stands whole at its new name; else the second name goes, and the entry
  // is as it was before the operation.
  void remove_second_names() {
    std::vector<std::pair<std::string, Ident>> links;
    for (const std::string& p : paths_of("link"))
      if (still_noted("link", p)) links.emplace_back(p, noted("link", p).id);
    // A link made and not yet noted: a second name while it names the entry
    // of one of the operation's own paths.
    for (const Plan& u : unmade_)
      if (u.key == "link") links.emplace_back(u.path, lstat_ident(u.path));
    for (const auto& [p, id] : links) {
      if (done(p) || !id.known) continue;
      for (const std::string& other : order_) {
        if (other == p || done(other) || !(lstat_ident(other) == id)) continue;
        if (has("part", other) || has("new", other) || has("scratch", other))
          remove(other, "a second name of " + p + ", where the entry it was making stands whole");
        else
          remove(p, "a second name it had given " + other + ", which stands at its name");
        break;
      }
    }
  }

  // 1b. An entry the operation was making when it ended, before the note
  // that names it was out: nothing is written into an entry before its note,
  // so one it made is empty (an entry that holds something, or that is no
  // file or folder, was at that name before: not the operation's, left
  // alone). A second name made so went above; the earlier image kept under
  // a second name is that image's.
  void remove_unnoted() {
    for (const Plan& u : unmade_) {
      const std::string& p = u.path;
      if (done(p) || u.key == "link") continue;
      if (u.key == "kept" && !u.of.empty() && lstat_ident(p).known && image_ident(u.of) == lstat_ident(p)) {
        remove(p, "a second name of the earlier " + u.of + ", which stands at its name");
        continue;
      }
      const Now n = look(p);
      if (!n.stands || !n.empty) continue;
      remove(p, unnoted_said(u));
    }
  }

  std::string unnoted_said(const Plan& u) const {
    if (u.key == "reserved") return "an empty entry it had made to take the name for it, holding nothing";
    if (u.key == "info") return "an empty trash info file it had just made, for no entry in the trash, holding nothing";
    if (u.key == "part")
      return "an empty entry it had just made for a copy of " + r_.source.path + ", holding nothing";
    if (u.key == "new")
      return u.of.empty() ? std::string("an empty entry made to take a name for a new image, holding nothing")
                          : "an empty entry made to take a name for the new image of " + u.of + ", holding nothing";
    if (u.key == "kept") return "an empty file it had just made to keep the earlier image in, holding nothing";
    // A rewrite's scratch file, empty: the rewrite had not begun to write.
    if (r_.what == "rewrite" && !r_.source.path.empty())
      return "an empty scratch file it had just made, holding nothing, so the command that wrote it changed "
             "nothing: " +
             rewritten_file_now(HeldBytes::from_word(r_.source_bytes), held_at(r_.source.path));
    return "an empty scratch file it had just made, holding nothing";
  }

  // 2. An empty entry the operation made to take a name, still empty.
  void remove_reserved() {
    for (const std::string& p : paths_of("reserved")) {
      if (done(p) || !still_noted("reserved", p)) continue;
      if (look(p).empty)
        remove(p, "an empty entry it had made to take the name for it, holding nothing");
      else
        name(p, "an entry it had made empty to take the name for it, which holds something now");
    }
  }

  // The entry the trash was to take, as the operation found it: the source
  // of a delete, the old target of a replacement.
  const Line& trashed_from() const { return r_.what == "trash" ? r_.source : r_.target; }

  std::string info_of(const std::string& dest) const {
    const std::string files = dir_name(dest);
    const std::string name = dest.substr(dest.rfind('/') + 1);
    return join_path(dir_name(files), "info/" + name + ".trashinfo");
  }

  // 3. A copy into a trash on another file system not yet whole (or whole,
  // with its source not yet touched): the source stands whole, so the copy
  // and its info file go.
  void remove_trash_copies() {
    for (const std::string& p : paths_of("trash")) {
      if (done(p) || r_.whole.count(p) > 0) continue;
      const Line& from = trashed_from();
      const Now n = look(p);
      if (!n.stands || from.path.empty() || !(lstat_ident(from.path) == from.id) || n.id == from.id) continue;
      const std::string info = info_of(p);
      if (!still_noted("info", info)) continue;
      // (An empty entry is no copy yet: the copy had only taken the name.)
      remove(p, n.empty ? std::string("an empty entry it had made to take the name for it, holding nothing")
                        : "a copy it was making in the trash of " + from.path + ", which stands whole");
    }
  }

  // 4. An info file whose entry never reached the trash (or left it again).
  void remove_lone_infos() {
    for (const std::string& p : paths_of("info")) {
      if (done(p) || !still_noted("info", p)) continue;
      std::string name = p.substr(p.rfind('/') + 1);
      const size_t ending = std::strlen(".trashinfo");
      if (name.size() > ending) name.resize(name.size() - ending);
      if (look(join_path(dir_name(dir_name(p)), "files/" + name)).stands) continue;
      remove(p, "a trash info file it had made, for an entry that is not in the trash");
    }
  }

  // 5. A copy being made beside its target: a copy of a source that stands
  // whole goes; any other may be the only copy.
  void deal_with_parts() {
    for (const std::string& p : paths_of("part")) {
      if (done(p) || !still_noted("part", p)) continue;
      if (look(p).empty)
        remove(p, "an empty entry it had made for a copy of " + r_.source.path + ", holding nothing");
      else if (source_whole())
        remove(p, "a copy it was making of " + r_.source.path + ", which stands whole");
      else
        name(p, "a copy it was making of " + r_.source.path + ", which no longer stands as it was: this copy may "
                "be its only one", true);
    }
  }

  // The identity of the new image made for the image name of (the last one
  // noted: a conversion replaces the scratch file).
  Ident new_image_of(const std::string& of) const {
    Ident id;
    for (const Line& l : r_.entries)
      if (l.key == "new" && l.of == of && l.id.known) id = l.id;
    return id;
  }
  bool holds_new_image(const std::string& name) const {
    const Ident id = new_image_of(name);
    return id.known && image_ident(name) == id;
  }

  // 6. and 7. An image save: the earlier image kept under a second name goes
  // while its name still holds it, or once every name holds its new image
  // (the save had put them all in); while a name holds its new image and
  // another does not, the earlier one is the only copy. A new image not at
  // its name goes.
  void deal_with_images() {
    std::set<std::string> names;
    for (const Line& l : r_.entries)
      if ((l.key == "new" || l.key == "kept") && !l.of.empty()) names.insert(l.of);
    bool all_new = !names.empty();
    for (const std::string& n : names) all_new = all_new && holds_new_image(n);
    for (const std::string& p : paths_of("kept")) {
      if (done(p) || !still_noted("kept", p)) continue;
      const std::string of = noted("kept", p).of;
      if (of.empty()) {
        name(p, "the earlier image, kept until the new one was in", true);
      } else if (image_ident(of) == lstat_ident(p)) {
        remove(p, "a second name of the earlier " + of + ", which stands at its name");
      } else if (look(of).stands && !holds_new_image(of)) {
        // A copy of what its name holds (or a first part of one, the copy
        // cut short) goes; what its name no longer holds is its only copy.
        const Within w = bytes_within(p, of);
        if (look(p).empty)
          remove(p, "an empty file it had made to keep the earlier image in, holding nothing");
        else if (w == Within::same)
          remove(p, "a copy of the earlier " + of + ", which stands at its name");
        else if (w == Within::first_part)
          remove(p, "a copy it was making of the earlier " + of + ", not yet whole, which stands at its name");
        else {
          name(p, "the earlier " + of + ", kept until the new one was in: its only copy now, as " + of +
                      " holds another file since",
               true);
          other_image_.insert(of);
        }
      } else if (all_new) {
        remove(p, "the earlier " + of + ", which the save replaced as asked");
      } else {
        name(p, "the earlier " + of + ", kept until the new one was in: its only copy now", true);
      }
    }
    for (const std::string& p : paths_of("new")) {
      // (A conversion renames its scratch file onto the new image's name.)
      if (done(p) || !(still_noted("new", p) || is_noted_scratch(lstat_ident(p)))) continue;
      const std::string of = noted("new", p).of;
      if (look(p).empty)
        remove(p, of.empty() ? std::string("an empty entry made to take a name for a new image, holding nothing")
                             : "an empty entry made to take a name for the new image of " + of + ", holding nothing");
      else
        remove(p,
               of.empty() ? std::string("a new image not put at its name")
                          : "a new image for " + of + ", not put in place",
               true);
    }
  }

  // 8. Scratch files. A new file written whole is what the command was
  // about to put in: a rewrite's goes in at its file's name while that file
  // still holds, byte for byte, what it held as the rewrite read it (or
  // still nothing, where nothing stood), and so does the new file of New
  // File while nothing stands at its name. A rewrite's whole new file whose
  // file changed since (or of a record that cannot tell) is kept and named:
  // what the file held, with the command's change, may be found nowhere
  // else now. What holds nothing new goes: a scratch file not yet whole, a
  // new file holding the bytes its file holds now, New File's empty puzzle
  // file where its name was taken since, an image save's scratch files (the
  // save is made again from the grid).
  void deal_with_scratch() {
    for (const std::string& p : paths_of("scratch")) {
      if (done(p)) continue;
      if (!still_noted("scratch", p)) {
        // Another entry than the one it made stands there: never removed or
        // put in, but named (a rewrite's entries are named nowhere else).
        if (r_.what == "rewrite" && look(p).stands) name_other_scratch(p, r_.whole.count(p) > 0);
        continue;
      }
      const bool whole = r_.whole.count(p) > 0;
      if (r_.what == "rewrite")
        deal_with_rewrite(p, whole);
      else if (r_.what == "new" && whole)
        put_new_file(p);
      else if (look(p).empty)
        remove(p, "an empty scratch file it had made, holding nothing");
      else
        remove(p,
               whole ? "a new file it had written whole, not put in place"
                     : "a scratch file it was writing, not yet whole",
               true);
    }
  }

  // What a rewrite's new bytes are, in the words of its notice: what the
  // command saved (an only copy), or what the file held with its change
  // (what a part of it is), and what the user can do with the file.
  struct NewBytesWords {
    std::string saved, part, changed, use;
  };
  NewBytesWords new_bytes_words() const {
    const std::string& x = r_.source.path;
    if (r_.holds == NewBytes::preferences)
      return {"the preferences the run saved as it ended", "them", "the preferences the run saved as it ended",
              "; they are preferences, not a puzzle file: to use them, rename it to " + x +
                  " while the program is not running"};
    if (r_.holds == NewBytes::grid_backup)
      return {"the grid the Puzzle File Explorer backed up as it opened", "it",
              "the grid the Puzzle File Explorer backed up as it opened", "; it is a backup of the grid, not a puzzle file"};
    return {"what the command saved", "it", "what the file held with the command's change",
            "; to open it in the Puzzle File Explorer, rename it to a name ending in .sud"};
  }
  // What a new file that may hold something found nowhere else holds.
  std::string may_hold(const NewBytesWords& w) const {
    return r_.only ? w.saved + ", found nowhere else" : w.changed + ", which may be found nowhere else now";
  }

  // A rewrite's scratch name that holds another entry than the one the
  // rewrite made there: a copy of it, where the home folder was copied (or
  // moved to another file system, which gives each entry another identity),
  // or an entry of someone else's. Named, with what it holds; kept named at
  // every start while it may hold something found nowhere else.
  void name_other_scratch(const std::string& p, bool whole) {
    const std::string& x = r_.source.path;
    const Now n = look(p);
    const std::string what = "left as it is: another entry than the new " + x +
                             " the run was writing there, as in a copy of the home folder";
    if (!n.file) {
      name(p, what + ": " + (n.folder ? "a folder" : "no plain file"));
      return;
    }
    if (n.empty) {
      name(p, what + ": an empty file");
      return;
    }
    const Within w = bytes_within(p, x);
    if (w != Within::none) {
      name(p, what + "; it holds nothing that " + x + " does not hold now, byte for byte");
      return;
    }
    const NewBytesWords words = new_bytes_words();
    // A copy of a file the run had written whole holds it whole: said so,
    // as far as the entry is such a copy.
    if (whole)
      name(p, what + "; as far as it is a copy of that file, it holds " + may_hold(words) + ", written whole" + words.use,
           true);
    else
      name(p, what + "; it may hold " + may_hold(words) + ", or a part of " + words.part + words.use, true);
  }

  void deal_with_rewrite(const std::string& p, bool whole) {
    const std::string& x = r_.source.path;
    const HeldBytes was = HeldBytes::from_word(r_.source_bytes);
    const HeldBytes now = held_at(x);
    const NewBytesWords words = new_bytes_words();
    const Now n = look(p);
    if (!whole && n.empty) {
      remove(p, "an empty scratch file it had just made, holding nothing, so the command that wrote it changed "
                "nothing: " +
                    rewritten_file_now(was, now));
      return;
    }
    if (!whole) {
      // Not noted whole: it may be unfinished, and never goes in. What the
      // command saved may be in it all the same (ended as it was about to
      // say that it is whole): kept while it holds any of it (it reaches
      // past what came before it) and more than its file holds.
      if (!r_.only) {
        remove(p, "an unfinished new " + x + ", not put in its place, so the command that wrote it changed nothing: " +
                      rewritten_file_now(was, now));
        return;
      }
      if (n.size <= r_.only_from) {
        remove(p, "an unfinished new " + x + ", not put in its place, holding none of " + words.saved +
                      ", so the command that wrote it changed nothing: " + rewritten_file_now(was, now));
        return;
      }
      const Within w = bytes_within(p, x);
      if (w == Within::same) {
        remove(p, "a new " + x + " that may be unfinished, not put in its place, holding what " + x +
                      " holds now, byte for byte");
        return;
      }
      if (w == Within::first_part) {
        remove(p, "an unfinished new " + x + ", not put in its place, holding the first " + std::to_string(n.size) +
                      " bytes of what " + x + " holds now, byte for byte");
        return;
      }
      name(p, "a new " + x + " that may be unfinished, not put in its place; it holds " + words.saved +
                  ", found nowhere else, or a part of " + words.part + ", and " + rewritten_file_now(was, now) +
                  words.use,
           true);
      return;
    }
    if (held_at(p) == now) {
      remove(p, "a new " + x + ", written whole but not put in its place, holding what " + x +
                    " holds now, byte for byte");
      return;
    }
    if (was == now) {
      const int error = put_in(p, x, was);
      if (error == 0) {
        place(p, x, "the new " + x + ", written whole; " + x +
                        " still held what it held as the rewrite read it, and holds the new file now");
      } else {
        name(p, "the new " + x + ", written whole but not put in its place; " + x +
                    " holds what it held before, and the new file could not take its place now (" +
                    error_text(error) + ")" + words.use,
             true);
      }
      return;
    }
    name(p, "the new " + x + ", written whole but not put in its place; it holds " + may_hold(words) + ", and " +
                rewritten_file_now(was, now) + words.use,
         true);
  }

  // A rewrite whose new file may hold an only copy, of which nothing stands
  // because the folder its record names stands nowhere now (moved or renamed
  // with the file in it, as a home folder may be): its record is kept and
  // said at every start, never dropped without a word.
  void keep_a_gone_only_copy() {
    if (r_.what != "rewrite" || !r_.only) return;
    std::string folder;
    for (const std::string& p : paths_of("scratch")) {
      if (look(p).stands || look(dir_name(p)).stands) return;
      folder = dir_name(p);
    }
    if (folder.empty()) return;
    gone_ = " Its new file may hold " + new_bytes_words().saved + ", found nowhere else, but " + folder +
            ", the folder its record names for it, stands nowhere now: the record " + record_ +
            " is kept, and this is said at every start until it is removed.";
  }

  // New File's whole new file: in at its name while nothing stands there.
  void put_new_file(const std::string& p) {
    const std::string& x = r_.target.path;
    HeldBytes none;
    none.kind = HeldBytes::Kind::none;
    if (!x.empty() && held_at(x) == none) {
      const int error = put_in(p, x, none);
      if (error == 0) {
        place(p, x, "the new file, written whole: it stands at " + x + " now");
        return;
      }
      remove(p, "the new file it had written whole, holding no puzzle, which could not take its name now (" +
                    error_text(error) + "; made again by doing the command again)");
      return;
    }
    remove(p, "the new file it had written whole, holding no puzzle, not put in place: something stands at " + x +
                  " now");
  }

  // Puts the whole new file at p in at x, while x still holds what was says
  // (nothing: without replacing anything); 0 or the errno.
  static int put_in(const std::string& p, const std::string& x, const HeldBytes& was) {
    if (!(held_at(x) == was)) return EEXIST;
    if (was.kind == HeldBytes::Kind::none) return rename_entry(p, x).error;
    return plain_rename(p, x) == 0 ? 0 : errno;
  }

  void place(const std::string& p, const std::string& x, const std::string& what) {
    done_.insert(p);
    placed_.push_back({p, what});
    // (The name it took is dealt with: not named again. Said already, as an
    // empty entry that held it and went, it keeps that text.)
    done_.insert(x);
  }

  // What stands at a rewrite's file now (now), against what stood there as
  // the rewrite read it (was): a file made, replaced or written since (a
  // later command's, another program's, or the next start's copy of the
  // template) no longer holds what it held; the bytes alone tell, never the
  // entry's size or times.
  std::string rewritten_file_now(const HeldBytes& was, const HeldBytes& now) const {
    const std::string& x = r_.source.path;
    if (now.kind == HeldBytes::Kind::none) return "no file stands at " + x;
    // (A record of an earlier version noted no bytes.)
    if (was.kind == HeldBytes::Kind::unknown) return x + " stands, as it is now";
    if (was == now) return x + " holds what it held before";
    if (was.kind == HeldBytes::Kind::none) return x + " was made since";
    return x + (lstat_ident(x) == r_.source.id ? " has been written since" : " has been replaced since");
  }

  bool is_noted_scratch(const Ident& id) const {
    for (const Line& l : r_.entries)
      if (l.key == "scratch" && l.id == id) return true;
    return false;
  }

  bool is_part(const Ident& id) const {
    for (const Line& l : r_.entries)
      if (l.key == "part" && l.id == id) return true;
    return false;
  }

  static std::string described(const std::string& key) {
    if (key == "part") return "a copy it was making";
    if (key == "trash") return "in the trash";
    if (key == "info") return "a trash info file";
    if (key == "reserved") return "an entry at a name it had taken with an empty entry";
    if (key == "link") return "a second name it gave the entry";
    if (key == "kept") return "the earlier image, kept until the new one was in";
    if (key == "new") return "a new image not yet at its name";
    return "a scratch file it was writing";
  }

  std::string image_said(const std::string& p, bool thumbnail) const {
    const std::string what = thumbnail ? "its thumbnail" : "the image";
    if (holds_new_image(p)) return what + ": the new one";
    if (other_image_.count(p) > 0) return what + ": another file than the earlier one or the new one";
    return what + ": the earlier one";
  }

  // What still stands of the source, the target and the trash entries.
  void describe_the_rest() {
    if (r_.what == "rewrite") return;
    std::string whole_at;  // where the whole entry stands once its source was being removed
    for (const std::string& w : r_.whole) whole_at = w;
    for (const std::string& p : order_) {
      if (done(p)) continue;
      const Now n = look(p);
      if (!n.stands) continue;
      if (r_.what == "image" && (p == r_.source.path || p == r_.target.path)) {
        name(p, image_said(p, p == r_.target.path));
      } else if (p == r_.source.path) {
        if (r_.what == "copy" || whole_at.empty())
          name(p, n.id == r_.source.id ? "its source, whole, at its name" : "its source");
        else
          name(p, "what is left of its source, which was being removed: the whole entry is " +
                      std::string(has("trash", whole_at) ? "in the trash as " : "at ") + whole_at);
      } else if (p == r_.target.path && r_.what == "new" && is_noted_scratch(n.id)) {
        // Made whole beside its name and put in with one step: the entry
        // there is the scratch file it wrote.
        name(p, "the new file, whole");
      } else if (p == r_.target.path) {
        if (n.id == r_.target.id)
          name(p, "its target: the entry that stood there before, not replaced");
        else if (is_part(n.id))
          name(p, std::string("its target: the whole copy") + (r_.what == "copy" ? "" : " of the entry"));
        else if (r_.what != "copy" && n.id == r_.source.id)
          name(p, "its target: the entry, moved there whole");
        else if (r_.whole.count(p) > 0)
          name(p, "its target: the whole entry");
        else
          name(p, "its target");
      } else if (has("trash", p)) {
        const std::string info = info_of(p);
        const bool with_info = look(info).stands;
        const std::string from = trashed_from().path;
        name(p, std::string("in the trash") + (r_.whole.count(p) > 0 ? ", whole" : "") +
                    (with_info ? ", with its info file " + info : ", without an info file") +
                    (from.empty() ? std::string() : ": the entry that stood at " + from));
        // Its info file is said with it, not on its own.
        if (with_info) {
          done_.insert(info);
          named_.erase(std::remove_if(named_.begin(), named_.end(), [&info](const Said& s) { return s.path == info; }),
                       named_.end());
        }
      } else if (has("info", p)) {
        if (!done(p)) name(p, "a trash info file");
      } else {
        // An entry noted of a kind dealt with above that is no longer the
        // entry noted (or a record of the first form, without identities):
        // named, never removed.
        for (const Line& l : r_.entries) {
          if (l.path != p) continue;
          std::string what = described(l.key);
          if (l.id.known && !(n.id == l.id)) what += ", though not the entry it made there";
          if (n.empty) what += ": empty";
          name(p, what);
          break;
        }
      }
    }
  }

  const Record& r_;
  std::vector<std::string> order_;
  std::map<std::string, std::map<std::string, Line>> noted_;
  const std::string record_;
  // What is said of each entry dealt with, one text each; done_ holds the
  // paths dealt with.
  struct Said {
    std::string path, what;
  };
  std::vector<Said> named_, removed_, made_again_, placed_;
  std::set<std::string> done_;
  std::vector<std::string> kept_;
  // The image names that hold neither their earlier image nor the new one.
  std::set<std::string> other_image_;
  // The text of a record kept because it names an only copy in a folder that
  // stands nowhere now ("" for none).
  std::string gone_;
  std::vector<Plan> unmade_;  // entries being made, not yet noted
};

}  // namespace

void set_operation_records(const std::string& dir) {
  std::lock_guard<std::mutex> lock(g_dir_mutex);
  g_dir = dir;
}

void set_sole_run(bool sole) { g_sole_run = sole; }

std::string this_run_words() {
  int error = 0;
  std::string start = process_start(static_cast<long>(::getpid()), error);
  if (start.empty()) start = "-";
  std::string boot = read_small("/proc/sys/kernel/random/boot_id");
  if (boot.empty()) boot = "-";
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  return std::to_string(::getpid()) + " " + start + " " + encode(boot) + " " + encode(host[0] != 0 ? host : "-");
}

bool sole_run() { return g_sole_run.load(); }

bool run_has_ended(const std::string& words) {
  const RunWords them = parse_run(words);
  const RunWords me = parse_run(this_run_words());
  // A run whose process still runs on this host and boot is going, also
  // where this run holds the lock (a run that started without it, its lock
  // file's folder or the lock refused it, goes on); a killed run its parent
  // has not collected yet is no process (process_start). What cannot be
  // told is an ended run's only where this run holds the lock.
  if (them.ok && me.ok && them.host == me.host && them.boot != "-" && them.boot == me.boot) {
    if (them.pid == me.pid && them.start == me.start) return false;  // this run
    int error = 0;
    const std::string start = process_start(them.pid, error);
    if (start.empty() && error == ENOENT) return true;  // no such process
    if (!start.empty()) return start != them.start;     // another process took its number
  } else if (them.ok && me.ok && them.host == me.host && them.boot != "-" && me.boot != "-") {
    return true;  // an earlier boot of this host
  }
  return g_sole_run.load();
}

OperationRecord::OperationRecord(const char* what, const std::string& source, const std::string& target) {
  if (t_active != nullptr) return;
  outer_ = true;
  Active* a = new Active;
  a->what = what;
  a->source = source;
  a->target = target;
  if (!source.empty()) a->source_id = ident_word(lstat_ident(source));
  if (!target.empty()) a->target_id = ident_word(lstat_ident(target));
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

bool note_entry(LeftEntry kind, const std::string& path, const std::string& of) {
  std::string line = std::string(kKindWords[static_cast<int>(kind)]) + " " + path_word(path) + " " +
                     ident_word(lstat_ident(path));
  if (!of.empty()) line += " " + path_word(of);
  return add_line(line + "\n");
}

bool note_planned(LeftEntry kind, const std::string& path, const std::string& of) {
  std::string line = std::string("plan ") + kKindWords[static_cast<int>(kind)] + " " + path_word(path);
  if (!of.empty()) line += " " + path_word(of);
  return add_line(line + "\n");
}

bool note_not_made(const std::string& path) { return add_line("taken " + path_word(path) + "\n"); }

bool note_source_bytes(const std::string& word) { return add_line("bytes " + word + "\n"); }

bool note_whole(const std::string& path) { return add_line("whole " + path_word(path) + "\n"); }

bool note_only_copy(long long from) {
  return add_line(from > 0 ? "only " + std::to_string(from) + "\n" : std::string("only\n"));
}

bool note_new_bytes(NewBytes what) {
  if (what == NewBytes::preferences) return add_line("holds preferences\n");
  if (what == NewBytes::grid_backup) return add_line("holds backup\n");
  return true;
}

std::string operation_records() { return records_dir(); }

int operation_record_error() { return t_active != nullptr && t_active->failed ? t_active->error : 0; }

std::string entry_identity(const std::string& path) { return ident_word(lstat_ident(path)); }

std::string open_file_identity(int fd) {
  struct stat st;
  return ident_word(::fstat(fd, &st) == 0 ? ident_of(st) : Ident{});
}

bool is_entry(const std::string& path, const std::string& identity) {
  return lstat_ident(path) == parse_ident(identity);
}

std::string write_lasting_record(const char* prefix, const std::string& first_line, const std::string& text) {
  const std::string dir = records_dir();
  if (dir.empty()) return {};
  if (call_mkdir(dir, 0700) != 0 && errno != EEXIST) return {};
  std::string path;
  const int fd = create_unique_file(dir, (std::string(prefix) + "-").c_str(), kRecordSuffix, path);
  if (fd < 0) return {};
  const bool ok = put(fd, first_line + "run " + this_run_words() + "\n" + text);
  const int error = errno;
  ::close(fd);
  if (ok) return path;
  plain_unlink(path);
  errno = error;
  return {};
}

bool append_to_record(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = put(fd, text);
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

void remove_record(const std::string& path) {
  if (!path.empty()) plain_unlink(path);
}

std::vector<std::string> lasting_records(const std::string& dir, const char* prefix) {
  std::vector<std::string> out;
  const std::string head = std::string(prefix) + "-";
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      const size_t s = std::strlen(kRecordSuffix);
      if (name.size() > head.size() + s && name.compare(0, head.size(), head) == 0 &&
          name.compare(name.size() - s, s, kRecordSuffix) == 0)
        out.push_back(join_path(dir, name));
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string record_word(const std::string& path) { return path_word(path); }

std::string record_path(const std::string& word, const std::string& dir) {
  return home_word_path(word, dir_name(dir));
}

std::string home_word(const std::string& path, const std::string& home) {
  const std::string below = home.empty() || home.back() == '/' ? home : home + "/";
  if (!below.empty() && path.size() > below.size() && path.compare(0, below.size(), below) == 0)
    return "~/" + encode(path.substr(below.size()));
  // (Never read as a path below the home folder.)
  std::string word = encode(path);
  if (!word.empty() && word[0] == '~') word.replace(0, 1, "%7E");
  return word;
}

std::string home_word_path(const std::string& word, const std::string& home) {
  if (word.compare(0, 2, "~/") == 0) return join_path(home, decode(word.substr(2)));
  return decode(word);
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      // Whose it is, and what it says, is not known: it stays, and every
      // start says so until it can be read.
      lines.push_back("Can't read " + path + ", a record of a file operation: " + error_text(errno) +
                      "; it was left as it is\n");
      continue;
    }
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
    Record record;
    if (parse(text, dir_name(dir), record)) {
      // A run that may still be going keeps its record, and what it names.
      if (record.has_run && !run_has_ended(record.run)) continue;
      if (!record.has_run && !g_sole_run.load()) continue;
      Reading reading(record, path);
      const std::string line = reading.run();
      if (!line.empty()) lines.push_back(line);
      if (!reading.keep_record()) plain_unlink(path);
    } else if (whole && g_sole_run.load() &&
               (std::string_view(kFirstLine).starts_with(text) || std::string_view(kFirstLineV2).starts_with(text) ||
                std::string_view(kFirstLineV1).starts_with(text))) {
      // Ended before its first line was out: no step of it had run. (Where
      // another run may be going, it may be that run's record being begun:
      // left to it.)
      plain_unlink(path);
    }
    // Anything else is no record of ours: left as it is.
  }
  return lines;
}

}  // namespace platform
