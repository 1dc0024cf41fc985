#include "engine/view/image_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/le_bytes.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "engine/view/palette.h"
#include "engine/view/png_writer.h"
#include "engine/view/view_control.h"
#include "engine/view/view_loop.h"
#include "platform/file_calls.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/model_lock.h"
#include "platform/op_records.h"
#include "platform/paths.h"

int g_forum_tags = 1;
int g_export_background = 0x000000;

namespace {

const EngineState kState{g_forum_tags, g_export_background};

constexpr int kBmpHeader = 54;
// Room around the thumbnail in its buffer: the sharpening of the pixels at the
// ends of the rows next to the first and last reads a byte beyond the rows.
constexpr size_t kThumbSlack = 1000;
constexpr int kForumScanMax = 600;

int padded_row(int width) { return (3 * width + 3) & ~3; }

// The 54-byte header of a 24-bit bottom-up BMP.
void bmp_header(uint8_t* h, int width, int height) {
  const uint32_t data = static_cast<uint32_t>(padded_row(width)) * static_cast<uint32_t>(height);
  std::memset(h, 0, kBmpHeader);
  h[0] = 'B';
  h[1] = 'M';
  le::put32(h + 2, kBmpHeader + data);
  le::put32(h + 10, kBmpHeader);
  le::put32(h + 14, 40);
  le::put32(h + 18, static_cast<uint32_t>(width));
  le::put32(h + 22, static_cast<uint32_t>(height));
  le::put16(h + 26, 1);
  le::put16(h + 28, 24);
}

// The engine standing for the export: under the caller's hold when it has one,
// else parked here by the rule of the GUI's park (park_engine_for_gui: a turn
// of the view loop is waited out; refused with the busy line when a long
// operation runs) and given back by release() or at the latest on the way out.
class EngineHold {
 public:
  EngineHold() {
    if (platform::model_held()) {
      held_ = true;
      return;
    }
    if (park_engine_for_gui()) {
      held_ = parked_ = true;
      return;
    }
    log_text(ENGINE_BUSY_TEXT, 3);
  }
  ~EngineHold() { release(); }
  EngineHold(const EngineHold&) = delete;
  EngineHold& operator=(const EngineHold&) = delete;
  explicit operator bool() const { return held_; }
  void release() {
    if (parked_) resume_engine();
    parked_ = false;
  }

 private:
  bool held_ = false;
  bool parked_ = false;
};

// The export colours, from set() until restore() (or the way out): the
// colours go back, the export flag is cleared and a new frame is asked for,
// so that the frame drawn in the export colours does not stay on the screen.
class ExportColours {
 public:
  void set(int background) {
    saved_[0] = g_background;
    saved_[1] = g_background_dark;
    saved_[2] = g_chequer_light;
    saved_[3] = g_chequer_dark;
    saved_[4] = g_shadow_colour;
    active_ = true;
    g_background = background;
    g_chequer_light = background;
    g_background_dark = background - 0x080808;
    g_chequer_dark = background - 0x080808;
    g_export_active = 1;
  }
  void restore() {
    if (!active_) return;
    g_background = saved_[0];
    g_background_dark = saved_[1];
    g_chequer_light = saved_[2];
    g_chequer_dark = saved_[3];
    g_shadow_colour = saved_[4];
    g_export_active = 0;
    g_redraw = 1;
    active_ = false;
  }
  ~ExportColours() { restore(); }

 private:
  int saved_[5] = {};
  bool active_ = false;
};

// A file of the export's own: a new file of a name of its own in a folder,
// removed again on every way out unless the export keeps it. Only files the
// export made are ever removed; a file of the user's beside the image is
// never touched. The save's record notes it as the kind of entry it is.
class ScratchFile {
 public:
  // of: the image's name the file belongs to, for the record.
  ScratchFile(const std::string& dir, const char* kind, const char* suffix, platform::LeftEntry note,
              const std::string& of = std::string()) {
    // A file the record does not name would stay, unnamed, should the run
    // end: it is noted before it is made, and without the notes it is not
    // made.
    fd_ = platform::create_noted_file(dir, (std::string(platform::SCRATCH_FILE_PREFIX) + kind).c_str(), suffix, note,
                                      path_, of);
    if (fd_ < 0) error_ = errno;
  }
  ~ScratchFile() {
    close();
    if (!path_.empty()) platform::plain_unlink(path_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Why it could not be made or closed.
  int error() const { return error_; }
  bool close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    if (!ok) error_ = errno;
    fd_ = -1;
    return ok;
  }
  // What is at the name now is no longer the export's to remove.
  void keep() { path_.clear(); }

 private:
  int fd_ = -1;
  int error_ = 0;
  std::string path_;
};

// One PNG file of the save (the image's or the thumbnail's): its name as the
// user knows it, what stood there when the save began, and the file the new
// image takes the place of: the name itself, or the file that a link there
// leads to (a link keeps leading to the image).
struct ImageFile {
  std::string path;
  platform::Entry entry = platform::Entry::kNone;
  std::string place;
  mode_t mode = 0;                   // of a file at place, which the new one keeps
  std::optional<ScratchFile> fresh;  // the new image, complete before any goes in
  std::string kept;                  // a second name of what stood at place while the new ones go in
  bool in_place = false;
};

// True when the file's name is a link to a file elsewhere, which the save
// replaces.
bool through_link(const ImageFile& f) { return f.entry == platform::Entry::kLinkToFile && f.place != f.path; }

// The file as the user reads it in a question or a log line: a link to a
// file names the file it leads to, which the save replaces.
std::string named(const ImageFile& f) {
  if (through_link(f)) return f.path + " (a link to " + f.place + ")";
  return f.path;
}

// The line of a save that failed at the file f, with the system's reason
// where a call of the system failed (error not 0).
void log_not_saved(const ImageFile& f, int error) {
  if (error == 0)
    log_printf(3, "Can't save image %s\n", named(f).c_str());
  else
    log_printf(3, "Can't save image %s: %s\n", named(f).c_str(), platform::error_text(error).c_str());
}

// Looks at what stands at the file's name; "" when the save may write it,
// else why not: a folder, or anything else that is not a file or a link to
// one, is never written over, nor a file this user may not write.
std::string why_not_saved(ImageFile& f) {
  f.entry = platform::entry_at(f.path);
  f.place = f.path;
  if (f.entry == platform::Entry::kOther) {
    std::error_code error;
    return std::filesystem::is_directory(f.path, error) ? platform::error_text(EISDIR) : "Not a regular file";
  }
  if (f.entry != platform::Entry::kFile && f.entry != platform::Entry::kLinkToFile) return {};
  if (f.entry == platform::Entry::kLinkToFile) {
    std::error_code error;
    f.place = std::filesystem::canonical(f.path, error).string();
    if (error) return error.message();
  }
  struct stat st;
  if (::stat(f.place.c_str(), &st) != 0) return platform::error_text(errno);
  f.mode = st.st_mode & 07777;
  if (!platform::may_write(f.place)) return platform::error_text(EACCES);
  return {};
}

// The names of the export's own that keep what stood at an image's place.
std::string kept_prefix() { return std::string(platform::SCRATCH_FILE_PREFIX) + "old-"; }

// Makes an entry under a new name of the export's own beside the file's
// place, by make(name) (0, or -1 with errno set; a name in use is passed
// over), noted in the save's record as the earlier image kept: 0 with f.kept
// naming it, or the errno.
template <typename Make>
int make_kept(ImageFile& f, Make make) {
  const std::string dir = platform::dir_name(f.place);
  for (int attempt = 0; attempt < 1000; attempt++) {
    const std::string name = platform::join_path(dir, kept_prefix() + platform::scratch_tail() + ".png");
    // Noted before it is made, as the entry it is about to be.
    if (!platform::note_planned(platform::LeftEntry::kept_image, name, f.path)) return errno;
    if (make(name) == 0) {
      // The earlier image may be its only copy there once the new one is
      // in: without the note the save goes no further.
      if (platform::note_entry(platform::LeftEntry::kept_image, name, f.path)) {
        f.kept = name;
        return 0;
      }
      const int error = errno;
      platform::plain_unlink(name);
      return error;
    }
    const int error = errno;
    platform::note_not_made(name);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// A copy of the file at place (read as st) under a new name of the export's
// own in its folder, for a file system that makes no hard links: a link is
// made again, a file copied with its permission bits. 0, or the errno.
int copy_aside(ImageFile& f, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(f.place.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(static_cast<size_t>(n));
    return make_kept(f, [&target](const std::string& name) { return platform::call_symlink(target, name); });
  }
  std::string name;
  const int out = platform::create_noted_file(platform::dir_name(f.place), kept_prefix().c_str(), ".png",
                                              platform::LeftEntry::kept_image, name, f.path);
  if (out < 0) return errno;
  f.kept = name;
  int error = 0;
  const int in = ::open(f.place.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (error == 0 && in < 0) error = errno;
  char buf[1 << 16];
  while (error == 0) {
    const ssize_t got = platform::read_full(in, buf, sizeof buf);
    if (got < 0 || !platform::write_all(out, buf, static_cast<size_t>(got > 0 ? got : 0)))
      error = errno != 0 ? errno : EIO;
    if (got < static_cast<ssize_t>(sizeof buf)) break;
  }
  if (in >= 0) ::close(in);
  if (error == 0 && ::fchmod(out, st.st_mode & 07777) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  return error;
}

// Keeps what stands at the file's place under a second name of the export's
// own (a hard link, or a copy where the file system makes none), so that the
// new image can be renamed over it in one step and it can still come back.
// 0, ENOENT when nothing stands there now, or the errno that stops the save
// (also for a folder that came there since the save looked).
int keep_aside(ImageFile& f) {
  struct stat st;
  if (::lstat(f.place.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  const int linked = make_kept(f, [&f](const std::string& name) { return platform::call_link(f.place, name); });
  if (linked == 0 || !platform::links_unsupported(linked)) return linked;
  const int error = copy_aside(f, st);
  if (error != 0 && !f.kept.empty()) {
    platform::plain_unlink(f.kept);
    f.kept.clear();
  }
  return error;
}

// Puts the new images in place together or not at all. What stands at each
// place is first kept under a second name of the export's own; then each new
// image takes its place in one rename, over the old entry, or onto a free
// name without replacing what came there meanwhile. So each name holds its
// old entry or its new image at every moment. When a step fails every step
// is undone, the old entries back at their names and the new images at
// their scratch names, and the file that failed is returned. On success the
// second names of the old entries, which the user agreed to overwrite, go;
// null. error receives the reason of the step that failed.
const ImageFile* put_in_place(ImageFile* const* files, int n, int& error) {
  const ImageFile* failed = nullptr;
  error = 0;
  for (int i = 0; i < n && failed == nullptr; i++) {
    ImageFile& f = *files[i];
    if (f.entry == platform::Entry::kNone) continue;
    const int kept = keep_aside(f);
    if (kept == ENOENT) {
      f.entry = platform::Entry::kNone;  // removed since the save looked: a free name now
    } else if (kept != 0) {
      failed = &f;
      error = kept;
    }
  }
  for (int i = 0; i < n && failed == nullptr; i++) {
    ImageFile& f = *files[i];
    const bool keeps_mode = f.entry == platform::Entry::kFile || f.entry == platform::Entry::kLinkToFile;
    if (keeps_mode && ::chmod(f.fresh->path().c_str(), f.mode) != 0) {
      failed = &f;
      error = errno;
    }
    if (failed == nullptr) {
      const bool over = !f.kept.empty();
      if (over) {
        if (platform::call_rename(f.fresh->path(), f.place) != 0) error = errno;
      } else {
        error = platform::rename_entry(f.fresh->path(), f.place).error;
      }
      if (error != 0) failed = &f;
    }
    f.in_place = failed == nullptr;
  }
  if (failed == nullptr) {
    for (int i = 0; i < n; i++) {
      files[i]->fresh->keep();
      if (!files[i]->kept.empty()) platform::plain_unlink(files[i]->kept);
    }
    return nullptr;
  }
  for (int i = n - 1; i >= 0; i--) {
    ImageFile& f = *files[i];
    if (f.in_place) {
      if (f.kept.empty()) {
        if (platform::plain_rename(f.place, f.fresh->path()) != 0) f.fresh->keep();
      } else {
        // The old entry back over the new image, in one step.
        f.fresh->keep();
        if (platform::plain_rename(f.kept, f.place) == 0) {
          f.kept.clear();
        } else {
          log_printf(3, "The file %s is kept as %s\n", f.place.c_str(), f.kept.c_str());
          continue;
        }
      }
    }
    if (!f.kept.empty()) platform::plain_unlink(f.kept);
  }
  return failed;
}

BmpObserver g_bmp_observer = nullptr;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// A name that stays a file name in the image folder.
bool plain_name(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
         std::strstr(name, "..") == nullptr;
}

// The folder without "." parts and doubled slashes ("/home/./images/"
// gives "/home/images"), as the user reads it in a question or a log line.
// ".." parts stay: a link before one would make its removal name another
// folder.
std::string tidy_folder(const std::string& dir) {
  std::string out = dir[0] == '/' ? "/" : "";
  size_t at = 0;
  while (at <= dir.size()) {
    size_t end = dir.find('/', at);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  return out.empty() ? "." : out;
}

std::string image_dir() {
  const size_t n = strnlen(g_image_dir, DEFS_DIR_SIZE);
  const std::string dir = n > 0 ? std::string(g_image_dir, n) : std::string(".");
  if (dir[0] != '/' && g_home_dir[0] != 0) return tidy_folder(platform::join_path(g_home_dir, dir));
  return tidy_folder(dir);
}

// The thumbnail file: the normal size, or the square of "Equal Thumb Size"
// with the thumbnail centred on the background. The thumbnail's first and
// last rows are copied, the rows between them sharpened.
bool write_thumbnail(int fd, const uint8_t* thumb, int tw, int th, bool equal, int background) {
  const int rb = padded_row(tw);
  const int out_w = equal ? EQUAL_THUMB_SIZE : tw;
  const int out_h = equal ? EQUAL_THUMB_SIZE : th;
  const int out_rb = padded_row(out_w);
  const int ox = equal ? (EQUAL_THUMB_SIZE - tw) / 2 : 0;
  const int oy = equal ? (EQUAL_THUMB_SIZE - th) / 2 : 0;
  const uint8_t bg[3] = {static_cast<uint8_t>(background), static_cast<uint8_t>(background >> 8),
                         static_cast<uint8_t>(background >> 16)};
  uint8_t header[kBmpHeader];
  bmp_header(header, out_w, out_h);
  bool ok = platform::write_all(fd, header, sizeof header);
  Buffer row(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(out_rb), 1)));
  if (!row) return false;
  for (int y = 0; y < out_h; y++) {
    uint8_t* out = row.get();
    const int j = y - oy;
    const uint8_t* src = j >= 0 && j < th ? thumb + static_cast<size_t>(j) * rb : nullptr;
    const bool plain = j == 0 || j == th - 1;
    for (int x = 0; x < out_w; x++, out += 3) {
      const int i = x - ox;
      if (src == nullptr || i < 0 || i >= tw)
        copy_pixel(out, bg);
      else if (plain)
        copy_pixel(out, src + 3 * i);
      else
        sharpen_pixel(out, src + 3 * i, rb);
    }
    ok = ok && platform::write_all(fd, row.get(), static_cast<size_t>(out_rb));
  }
  return ok;
}

// The forum text: the image tag, or with a thumbnail the thumbnail's tag
// linked to the image; every '\' made '/'.
std::string forum_text(const char* name, bool thumbnail) {
  std::string text;
  if (thumbnail)
    text = std::string("[url=http://") + IMAGE_HOST + "/" + name + ".png][img]http://" + IMAGE_HOST + "/" + name +
           "t.png[/img][/url]\n";
  else
    text = std::string("[img]http://") + IMAGE_HOST + "/" + name + ".png[/img]";
  const size_t scan = std::min(text.size(), static_cast<size_t>(kForumScanMax));
  std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(scan), '\\', '/');
  return text;
}

}  // namespace

void copy_pixel(uint8_t* dst, const uint8_t* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

int block_mean(const uint8_t* p, int row_bytes) {
  int sum = 0;
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++) sum += p[r * row_bytes + 3 * k];
  return sum / 9;
}

void sharpen_pixel(uint8_t* out, const uint8_t* p, int row_bytes) {
  const uint8_t* a = p - row_bytes;
  const uint8_t* b = p + row_bytes;
  const int s = a[0] * 2 + a[1] * 3 + a[2] * 2 + b[0] * 2 + b[1] * 3 + b[2] * 2 + p[0] + p[1] * 2 + p[2] + p[-1] +
                a[-1] + b[-1] + p[3] + a[3] + b[3];
  const int own = p[0] + p[1] + p[2];
  float gain = 0.3f;
  if (own != 0) {
    gain = 1.0f + 1.5f * (1.0f - static_cast<float>(s) / (8.0f * static_cast<float>(own)));
    if (!(gain >= 0.3f)) gain = 0.3f;
  }
  for (int c = 0; c < 3; c++) out[c] = static_cast<uint8_t>(std::min(static_cast<int>(p[c] * gain), 255));
}

void set_export_bmp_observer(BmpObserver observer) { g_bmp_observer = observer; }

int export_image(const char* name, const uint8_t* pixels, int width, int height, int stride, bool grid) {
  if (!plain_name(name)) {
    log_printf(3, "Image name not allowed: %s\n", name != nullptr ? name : "");
    return 0;
  }
  if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) return 0;

  EngineHold hold;
  if (!hold) return 0;

  const std::string dir = image_dir();
  // A region under 3 pixels a side has no thumbnail; it is saved without one.
  const int tw = width / 3, th = height / 3;
  const bool thumbnail = (g_defs.settings & PREF_THUMBNAILS) != 0 && tw > 0 && th > 0;
  ImageFile image_png, thumb_png;
  image_png.path = platform::join_path(dir, std::string(name) + ".png");
  thumb_png.path = platform::join_path(dir, std::string(name) + "t.png");
  ImageFile* const files[2] = {&image_png, &thumb_png};
  const int file_count = thumbnail ? 2 : 1;

  // 1. What stands at the names the save writes: a folder (or anything else
  // that is not a file) is refused before anything is asked or written.
  for (int i = 0; i < file_count; i++) {
    const std::string why = why_not_saved(*files[i]);
    if (!why.empty()) {
      log_printf(3, "Can't save image %s: %s\n", named(*files[i]).c_str(), why.c_str());
      return 0;
    }
  }
  // The overwrite question, asked with the engine standing, for each image
  // file the save would replace (a link too, also one that leads nowhere); a
  // refusal of any one saves nothing.
  // A link to a file is asked about with the file it leads to, which the
  // save replaces.
  if (!g_frame_capture) {
    for (int i = 0; i < file_count; i++) {
      const ImageFile& f = *files[i];
      if (f.entry == platform::Entry::kNone) continue;
      if (confirm_overwrite(f.path.c_str(), through_link(f) ? f.place.c_str() : nullptr) != 1) return 0;
    }
  }

  // 2. The BMP files, scratch files of the export's own, and a scratch file
  // beside each place for its new PNG. From here on the save keeps a record
  // of what it makes, which the next start reads should the run end in the
  // middle of it.
  platform::OperationRecord record("image", image_png.path, thumbnail ? thumb_png.path : std::string());
  ScratchFile bmp(dir, "image-", ".bmp", platform::LeftEntry::scratch);
  if (bmp.fd() < 0) {
    log_not_saved(image_png, bmp.error());
    return 0;
  }
  std::optional<ScratchFile> thumb_bmp;
  if (thumbnail) {
    thumb_bmp.emplace(dir, "thumb-", ".bmp", platform::LeftEntry::scratch);
    if (thumb_bmp->fd() < 0) {
      log_not_saved(thumb_png, thumb_bmp->error());
      return 0;
    }
  }
  for (int i = 0; i < file_count; i++) {
    ImageFile& f = *files[i];
    f.fresh.emplace(platform::dir_name(f.place), "new-", ".png", platform::LeftEntry::new_image, f.path);
    if (f.fresh->fd() < 0 || !f.fresh->close()) {
      log_not_saved(f, f.fresh->error());
      return 0;
    }
  }

  // 3. The export colours; a background value of 4 or more keeps the last one.
  const unsigned choice = g_defs.image_background;
  if (choice < 4) g_export_background = EXPORT_BACKGROUNDS[choice];
  const int background = g_export_background;
  ExportColours colours;
  colours.set(background);

  // 4. One frame in these colours, drawn here while the engine stands; the
  // grid at the size the user chose.
  ChosenGridLayout layout(grid);
  view_loop(VIEW_ONE_FRAME);

  // 5. The region, bottom row first, through three rotating row buffers that
  // lie one after the other, so that each third row completes a row of 3x3
  // blocks for the thumbnail.
  const int rb = padded_row(width);
  const int trb = padded_row(tw);
  Buffer rows(static_cast<uint8_t*>(std::calloc(3, static_cast<size_t>(rb))));
  Buffer thumb_block(static_cast<uint8_t*>(
      std::calloc(static_cast<size_t>(trb) * static_cast<size_t>(th) + 2 * kThumbSlack, 1)));
  if (!rows || !thumb_block) {
    log_text("can't malloc thumb\n", 3);
    return 0;
  }
  uint8_t* const thumb = thumb_block.get() + kThumbSlack;
  uint8_t header[kBmpHeader];
  bmp_header(header, width, height);
  bool written = platform::write_all(bmp.fd(), header, sizeof header);
  int error = written ? 0 : errno;
  for (int i = 0; i < height && written; i++) {
    uint8_t* row = rows.get() + static_cast<size_t>(i % 3) * rb;
    std::memcpy(row, pixels + static_cast<size_t>(height - 1 - i) * stride * 3, static_cast<size_t>(width) * 3);
    written = platform::write_all(bmp.fd(), row, static_cast<size_t>(rb));
    if (!written) error = errno;
    // 6. The thumbnail row of the three rows just written.
    if (i % 3 == 2 && i / 3 < th) {
      uint8_t* t = thumb + static_cast<size_t>(i / 3) * trb;
      for (int x = 0; x < tw; x++)
        for (int c = 0; c < 3; c++) t[3 * x + c] = static_cast<uint8_t>(block_mean(rows.get() + 9 * x + c, rb));
    }
  }
  // 7. The thumbnail file.
  if (written && thumbnail) {
    written = write_thumbnail(thumb_bmp->fd(), thumb, tw, th, (g_defs.image_flags() & 0x02) != 0, background);
    if (!written) error = errno;
  }

  // 8. The files are complete; the screen gets its own colours back and the
  // engine goes on.
  if (!bmp.close() && written) {
    written = false;
    error = bmp.error();
  }
  if (thumbnail && !thumb_bmp->close() && written) {
    written = false;
    error = thumb_bmp->error();
  }
  layout.restore();
  colours.restore();
  hold.release();
  rows.reset();
  thumb_block.reset();
  if (written && g_bmp_observer != nullptr) {
    g_bmp_observer(bmp.path().c_str());
    if (thumbnail) g_bmp_observer(thumb_bmp->path().c_str());
  }

  // 9. The conversions, each into its scratch file; only when both are
  // complete do they take the places of the files, together.
  // A conversion puts a new file at the scratch name: the record notes the
  // identity of each new image as it is then, to tell later which name holds
  // it.
  const auto converted = [&error](const char* bmp_path, const ImageFile& f) {
    if (bmp_file_to_png(bmp_path, f.fresh->path().c_str()) != 0) {
      error = errno;
      return false;
    }
    // The next start tells which name holds the new image by this note: the
    // images go in only with it.
    if (!platform::note_entry(platform::LeftEntry::new_image, f.fresh->path(), f.path)) {
      error = errno;
      return false;
    }
    return true;
  };
  const ImageFile* failed = written ? nullptr : &image_png;
  if (failed == nullptr && !converted(bmp.path().c_str(), image_png)) failed = &image_png;
  if (failed == nullptr && thumbnail && !converted(thumb_bmp->path().c_str(), thumb_png)) failed = &thumb_png;
  if (failed == nullptr) failed = put_in_place(files, file_count, error);
  if (failed != nullptr) {
    log_not_saved(*failed, error);
    return 0;
  }
  // An image that went through a link: the log names the file it replaced.
  for (int i = 0; i < file_count; i++) {
    const ImageFile& f = *files[i];
    if (through_link(f))
      log_printf(4, "Image written to %s, the file that the link %s leads to\n", f.place.c_str(), f.path.c_str());
  }

  // 10. The dump file.
  if (g_forum_tags)
    write_dumpfile(forum_text(name, thumbnail).c_str(), 1);
  else
    write_dumpfile(image_png.path.c_str(), 1);
  return 1;
}
