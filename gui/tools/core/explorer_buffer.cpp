#include "gui/tools/core/explorer_buffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

std::string last_name(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// 0 when something stands at path, ENOENT when nothing does, else the error
// that keeps it from being looked at (an entry that may well be there).
int look_at(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return 0;
  return errno == ENOTDIR ? ENOENT : errno;
}

// The note's first line. The first form holds a cut entry's place whole, last
// and to the file's end (a path may hold any byte but NUL); the second as one
// word and a line end (a note cut short names no place), relative to the
// home folder (the buffer folder's parent) where it lies inside it, so that
// the place is the one in the home folder wherever that is moved or copied
// to.
constexpr char kOriginFirstLine[] = "vorel buffer 2\n";
constexpr char kOriginFirstLineV1[] = "vorel buffer 1\n";

// The home folder of numbered folder slot: its buffer folder's parent.
std::string home_of_slot(const std::string& slot) { return platform::dir_name(platform::dir_name(slot)); }

// Writes the note of numbered folder slot, before its entry moves or is
// copied in: the run, and for a cut entry its place, for a copy the word
// "copy".
// False when it could not be written whole (the take goes on: only the next
// start would not know the place, and a start without the lock would leave
// the folder to the run that may still own it).
int write_note(const std::string& slot, const std::string& entry, bool cut) {
  const std::string path = platform::join_path(slot, BUFFER_ORIGIN_FILE);
  const int fd = platform::call_open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return errno != 0 ? errno : EIO;
  const std::string text =
      std::string(kOriginFirstLine) + "run " + platform::this_run_words() + "\n" +
      (cut ? "origin " + platform::home_word(entry, home_of_slot(slot)) + "\n" : "copy");
  int error = 0;
  if (!platform::write_all(fd, text.data(), text.size()) || ::fsync(fd) != 0) error = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error != 0) platform::plain_unlink(path);
  return error;
}

// The note of numbered folder slot: true with the run's words when it is
// one of the buffer's, read whole; origin then holds a cut entry's place
// ("" for a copy).
bool read_note(const std::string& slot, std::string& run, std::string& origin) {
  const std::string path = platform::join_path(slot, BUFFER_ORIGIN_FILE);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::string text(8192, '\0');
  struct stat st;
  const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(text.size());
  const ssize_t n = plain ? platform::read_full(fd, text.data(), text.size()) : -1;
  ::close(fd);
  if (n <= 0) return false;
  text.resize(static_cast<size_t>(n));
  const std::string first = kOriginFirstLine;
  const bool v1 = text.compare(0, first.size(), kOriginFirstLineV1) == 0;
  if (!v1 && text.compare(0, first.size(), first) != 0) return false;
  const size_t run_end = text.find('\n', first.size());
  if (run_end == std::string::npos || text.compare(first.size(), 4, "run ") != 0) return false;
  run = text.substr(first.size() + 4, run_end - first.size() - 4);
  if (text.compare(run_end + 1, std::string::npos, "copy") == 0) {
    origin.clear();
    return true;
  }
  if (text.compare(run_end + 1, 7, "origin ") != 0) return false;
  origin = text.substr(run_end + 8);
  if (origin.empty() || origin.find('\0') != std::string::npos) return false;
  if (!v1) {
    if (origin.back() != '\n' || origin.find('\n') + 1 != origin.size()) return false;
    origin.pop_back();
    origin = platform::home_word_path(origin, home_of_slot(slot));
  }
  return !origin.empty();
}

// True for an empty file or an empty folder (not a link).
bool empty_entry(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return st.st_size == 0;
  if (!S_ISDIR(st.st_mode)) return false;
  std::error_code ec;
  return fs::is_empty(path, ec) && !ec;
}

// The entries of folder dir, its note left out.
std::vector<std::string> slot_entries(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename() != BUFFER_ORIGIN_FILE) out.push_back(e.path().string());
  return out;
}

}  // namespace

bool explorer_name_ok(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;  // also "." and ".."
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::string explorer_fit_name(const std::string& typed, const std::string& ending, size_t limit) {
  if (typed.size() + ending.size() <= limit) return typed + ending;
  size_t cut = limit > ending.size() ? limit - ending.size() : 0;
  // A cut before a continuation byte splits a character: it moves back to
  // the character's first byte when that byte begins a sequence that reaches
  // beyond the cut.
  const auto byte = [&typed](size_t i) { return static_cast<unsigned char>(typed[i]); };
  if ((byte(cut) & 0xc0) == 0x80) {
    size_t lead = cut;
    while (lead > 0 && cut - lead < 3 && (byte(lead) & 0xc0) == 0x80) lead--;
    const unsigned char b = byte(lead);
    const size_t length = b >= 0xf0 && b < 0xf8 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    if (b >= 0xc0 && b < 0xf8 && lead + length > cut) cut = lead;
  }
  return typed.substr(0, cut) + ending;
}

int buffer_folder_error(const std::string& dir) {
  struct stat st;
  if (::lstat(dir.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != ::geteuid()) return EPERM;
  return 0;
}

platform::FileOpResult buffer_take(const std::string& entry, const std::string& buffer_dir, bool cut,
                                   BufferedEntry& out) {
  if (const int error = buffer_folder_error(buffer_dir)) {
    platform::FileOpResult r;
    r.error = error;
    r.path = buffer_dir;
    return r;
  }
  // A numbered folder of its own, free at this moment.
  std::string slot;
  platform::FileOpResult made;
  for (int n = 1;; n++) {
    slot = platform::join_path(buffer_dir, std::to_string(n));
    made = platform::make_folder(slot);
    if (made.error != EEXIST) break;
  }
  if (!made.ok()) return made;
  const std::string temp = platform::join_path(slot, last_name(entry));
  // The run, and a cut entry's place, are written down before it comes in:
  // without the note the next start could not tell whose entry it is, nor
  // where a cut one belongs, so nothing comes in.
  if (const int error = write_note(slot, entry, cut)) {
    platform::remove_entry(slot);
    platform::FileOpResult r;
    r.error = error;
    r.path = platform::join_path(slot, BUFFER_ORIGIN_FILE);
    return r;
  }
  platform::FileOpResult r = cut ? platform::move_entry(entry, temp, nullptr) : platform::copy_entry(entry, temp, nullptr);
  // A cut that stopped part-way through removing its source has the whole
  // entry here: the slot keeps it.
  if (!r.ok() && r.placed.empty()) {
    platform::remove_entry(slot);
    return r;
  }
  out.temp = temp;
  out.origin = cut ? entry : std::string();
  out.pasted = false;
  return r;
}

std::string returned_log_line(const ReturnedEntry& r) {
  if (r.leftover && !r.origin.empty()) {
    if (!r.trashed && r.reason.empty())
      return "Cut entry left in the buffer by an earlier run put back in its place: " + r.origin + "\n";
    if (!r.trashed)
      return "Left in the buffer by an earlier run: " + r.place + " (cut from " + r.origin + "): " + r.reason + "\n";
    if (r.empty)
      return "Left in the buffer by an earlier run: an empty entry named " + last_name(r.place) +
             ", moved to the trash (" + r.origin + " stands where it was)\n";
    return "Cut entry left in the buffer by an earlier run could not go back to " + r.origin + " (" + r.reason +
           "): moved to the trash as the entry of " + r.origin + "\n";
  }
  if (r.leftover && !r.trashed)
    return "Left in the buffer by an earlier run: " + r.place + ": " + r.reason + "\n";
  if (r.leftover && r.empty)
    return "Left in the buffer by an earlier run: an empty entry named " + last_name(r.place) +
           ", moved to the trash\n";
  if (r.leftover) return "Left in the buffer by an earlier run: " + last_name(r.place) + ", moved to the trash\n";
  if (r.trashed) return "Cut entry could not go back to " + r.place + " (" + r.reason + "): moved to the trash\n";
  return "Cut entry put back in its place: " + r.place + "\n";
}

platform::FileOpResult buffer_release(const BufferedEntry& entry, std::vector<ReturnedEntry>* returned) {
  if (entry.temp.empty()) return {};
  platform::FileOpResult r;
  // Gone only when nothing stands there: an entry that cannot be looked at
  // keeps waiting, its folder with it.
  const int seen = look_at(entry.temp);
  if (seen != 0 && seen != ENOENT) {
    r.error = seen;
    r.path = entry.temp;
    return r;
  }
  if (seen == 0) {
    if (!entry.origin.empty() && !entry.pasted) {
      // Back to its place; when that is taken or gone, into the trash as
      // the entry of its place (its info file names where the user had it,
      // where a restore puts it back, never the buffer).
      ReturnedEntry back;
      back.place = entry.origin;
      r = platform::move_entry(entry.temp, entry.origin, nullptr);
      if (!r.ok()) {
        back.trashed = true;
        back.reason = r.reason();
        r = platform::trash_entry_as(entry.temp, entry.origin);
      }
      if (r.ok() && returned != nullptr) returned->push_back(back);
    } else {
      r = platform::remove_entry(entry.temp);
    }
    if (!r.ok()) return r;
  }
  // Its numbered folder, empty now but for its note: whatever else lies
  // there stays.
  const std::string slot = platform::dir_name(entry.temp);
  platform::plain_unlink(platform::join_path(slot, BUFFER_ORIGIN_FILE));
  platform::plain_rmdir(slot);
  return {};
}

platform::FileOpResult buffer_empty(const std::string& buffer_dir, const BufferedEntry& entry,
                                    std::vector<ReturnedEntry>* returned) {
  const platform::FileOpResult r = buffer_release(entry, returned);
  if (buffer_folder_error(buffer_dir) != 0) return r;
  const std::string keep = r.ok() || entry.temp.empty() ? std::string() : platform::dir_name(entry.temp);
  // Anything else was left by an earlier run that ended without emptying
  // the buffer: it may be a cut entry whose origin is no longer known, so it
  // goes into the trash (a numbered folder's entries, then the empty folder).
  // One the trash cannot take stays where it lies, and the line says why.
  const auto to_trash = [returned](const std::string& path) {
    ReturnedEntry left;
    left.place = path;
    left.leftover = true;
    left.empty = empty_entry(path);
    const platform::FileOpResult r = platform::trash_entry(path);
    if (returned == nullptr) return;
    left.trashed = r.ok();
    if (!r.ok()) left.reason = r.reason();
    returned->push_back(left);
  };
  // A cut entry whose place is known: back there, else into the trash as the
  // entry of that place.
  const auto put_back = [returned](const std::string& path, const std::string& origin) {
    ReturnedEntry left;
    left.place = path;
    left.origin = origin;
    left.leftover = true;
    left.empty = empty_entry(path);
    platform::FileOpResult r = platform::move_entry(path, origin, nullptr);
    if (!r.ok()) {
      left.reason = r.reason();
      r = platform::trash_entry_as(path, origin);
      left.trashed = r.ok();
      if (!r.ok()) left.reason = r.reason();
    }
    if (returned != nullptr) returned->push_back(left);
  };
  std::error_code ec;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(buffer_dir, ec)) left.push_back(e.path().string());
  for (const std::string& path : left) {
    if (path == keep) continue;
    const std::string name = last_name(path);
    const bool slot = fs::is_directory(fs::symlink_status(path, ec)) &&
                      name.find_first_not_of("0123456789") == std::string::npos;
    if (slot) {
      std::string run, origin;
      const bool noted = read_note(path, run, origin);
      const bool known = noted && !origin.empty();
      // Another run that may still be going keeps its entry. (This run's
      // own, other than the one waiting, is one it could not let go before.)
      if (noted && run != platform::this_run_words() && !platform::run_has_ended(run)) continue;
      // So does a folder without a note, unless this run alone works from
      // the home folder: it may be another run's, its note not yet written
      // or not written at all.
      if (!noted && !platform::sole_run()) continue;
      for (const std::string& entry : slot_entries(path)) {
        if (known && last_name(entry) == last_name(origin))
          put_back(entry, origin);
        else
          to_trash(entry);
      }
      // Its note goes with it: also one cut short (a run ended as it wrote
      // it), which is the buffer's own all the same.
      if (slot_entries(path).empty()) {
        const std::string note = platform::join_path(path, BUFFER_ORIGIN_FILE);
        if (platform::entry_at(note) == platform::Entry::kFile) platform::plain_unlink(note);
        platform::plain_rmdir(path);
      }
    } else {
      to_trash(path);
    }
  }
  return r;
}

std::vector<std::string> buffer_leftover_lines(const std::string& buffer_dir) {
  std::vector<std::string> lines;
  if (buffer_folder_error(buffer_dir) != 0) return lines;
  std::error_code ec;
  std::vector<std::string> slots;
  for (const auto& e : fs::directory_iterator(buffer_dir, ec)) slots.push_back(e.path().string());
  std::sort(slots.begin(), slots.end());
  for (const std::string& slot : slots) {
    std::string run, origin;
    if (!read_note(slot, run, origin) || origin.empty() || !platform::run_has_ended(run)) continue;
    const std::string entry = platform::join_path(slot, last_name(origin));
    if (look_at(entry) != 0) continue;
    // What the closing will do, as its place stands now: back there, or,
    // the place taken or its folder gone, into the trash as its entry.
    struct stat folder;
    const bool free = look_at(origin) == ENOENT && ::stat(platform::dir_name(origin).c_str(), &folder) == 0 &&
                      S_ISDIR(folder.st_mode);
    lines.push_back("A cut entry that an earlier run left waiting in the explorer's buffer: " + entry +
                    ", cut from " + origin +
                    (free ? "; the next closing of the explorer puts it back there\n"
                          : "; its place is taken or its folder gone, so the next closing of the explorer moves it "
                            "into the trash as the entry of that place\n"));
  }
  return lines;
}

int run_shell_file_op(const std::string& from, const std::string& to, int op, int options, bool no_confirmation,
                      const ShellQuestions& ask, platform::FileOpResult* out) {
  const bool dialogs = (options & SHELL_SILENT) == 0 && !no_confirmation;
  platform::FileOpResult r;
  if (op == SHELL_DELETE) {
    if (dialogs && ask.confirm_delete && !ask.confirm_delete(from)) return SHELL_ABORTED;
    r = (options & SHELL_NO_TRASH) != 0 ? platform::remove_entry(from) : platform::trash_entry(from);
  } else if (op == SHELL_MOVE || op == SHELL_COPY) {
    // Nothing is replaced without a yes; silent operations never get one.
    platform::ReplaceQuestion replace = [&](const std::string& target) {
      if (!dialogs || !ask.confirm_replace) return platform::ReplaceAnswer::no;
      return ask.confirm_replace(target) ? platform::ReplaceAnswer::yes : platform::ReplaceAnswer::cancel;
    };
    r = op == SHELL_MOVE ? platform::move_entry(from, to, replace) : platform::copy_entry(from, to, replace);
  } else {
    return SHELL_FAILED;
  }
  if (out != nullptr) *out = r;
  if (r.aborted) return SHELL_ABORTED;
  if (r.ok()) return 0;
  int result = SHELL_FAILED;
  if (dialogs && ask.report_error && !ask.report_error(r.path.empty() ? from : r.path, r.reason())) {
    result |= SHELL_ABORTED;
  }
  return result;
}

bool in_buffer_folder(const std::string& path, const std::string& buffer_dir) {
  if (buffer_dir.empty()) return false;
  std::string dir = buffer_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return path == dir || path.compare(0, dir.size() + 1, dir + "/") == 0;
}

std::string file_op_log_line(const char* diagnostic, const std::string& entry, const platform::FileOpResult& r,
                             const std::string& buffer_dir) {
  std::string line = diagnostic;
  line += ": " + entry;
  if (r.error != 0) {
    line += ": " + r.reason();
    if (!r.path.empty() && r.path != entry && !in_buffer_folder(r.path, buffer_dir)) line += " at " + r.path;
    if (!r.placed.empty()) {
      line += in_buffer_folder(r.placed, buffer_dir) ? std::string("; the whole entry waits in the buffer")
                                                      : "; the whole entry is in " + r.placed;
    }
  }
  return line + "\n";
}
