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
#include "platform/files.h"
#include "platform/model_lock.h"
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
constexpr char kOpenFailed[] = "Can't open output, check image directory setting\n";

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
// never touched.
class ScratchFile {
 public:
  ScratchFile(const std::string& dir, const char* kind, const char* suffix) {
    fd_ = platform::create_unique_file(dir, (std::string(platform::SCRATCH_FILE_PREFIX) + kind).c_str(), suffix, path_);
  }
  ~ScratchFile() {
    close();
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }
  // What is at the name now is no longer the export's to remove.
  void keep() { path_.clear(); }

 private:
  int fd_ = -1;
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
  std::optional<ScratchFile> old;    // what stood at place while the new ones go in
  bool set_aside = false;
  bool in_place = false;
};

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

// Renames without replacing what stands at to (a file or folder that came
// there since the save looked stays as it is).
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// Puts the new images in place together or not at all. What stands at each
// place is first set aside under a name of the export's own, then each new
// image takes its place. When a step fails every step is undone, the new
// images back to their scratch names and the old entries to their own names,
// and the file that failed is returned. On success the old entries, which
// the user agreed to overwrite, go; null.
const ImageFile* put_in_place(ImageFile* const* files, int n) {
  const ImageFile* failed = nullptr;
  for (int i = 0; i < n && failed == nullptr; i++) {
    ImageFile& f = *files[i];
    if (f.entry == platform::Entry::kNone) continue;
    f.old.emplace(platform::dir_name(f.place), "old-", ".png");
    if (f.old->fd() >= 0 && f.old->close() && ::rename(f.place.c_str(), f.old->path().c_str()) == 0) {
      f.set_aside = true;
      continue;
    }
    const bool gone = errno == ENOENT;  // removed since the save looked: nothing to set aside
    f.old.reset();
    if (!gone) failed = &f;
  }
  for (int i = 0; i < n && failed == nullptr; i++) {
    ImageFile& f = *files[i];
    const bool keeps_mode = f.entry == platform::Entry::kFile || f.entry == platform::Entry::kLinkToFile;
    if (keeps_mode && ::chmod(f.fresh->path().c_str(), f.mode) != 0) failed = &f;
    if (failed == nullptr && rename_no_replace(f.fresh->path(), f.place) != 0) failed = &f;
    f.in_place = failed == nullptr;
  }
  if (failed == nullptr) {
    for (int i = 0; i < n; i++) files[i]->fresh->keep();
    return nullptr;
  }
  for (int i = n - 1; i >= 0; i--) {
    ImageFile& f = *files[i];
    if (f.in_place && ::rename(f.place.c_str(), f.fresh->path().c_str()) != 0) f.fresh->keep();
    if (!f.set_aside) continue;
    if (rename_no_replace(f.old->path(), f.place) != 0)
      log_printf(3, "The file %s is kept as %s\n", f.place.c_str(), f.old->path().c_str());
    f.old->keep();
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

std::string image_dir() {
  const size_t n = strnlen(g_image_dir, DEFS_DIR_SIZE);
  const std::string dir = n > 0 ? std::string(g_image_dir, n) : std::string(".");
  if (dir[0] != '/' && g_home_dir[0] != 0) return platform::join_path(g_home_dir, dir);
  return dir;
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

int export_image(const char* name, const uint8_t* pixels, int width, int height, int stride) {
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
      log_printf(3, "Can't save image %s: %s\n", files[i]->path.c_str(), why.c_str());
      return 0;
    }
  }
  // The overwrite question, asked with the engine standing, for each image
  // file the save would replace (a link too, also one that leads nowhere); a
  // refusal of any one saves nothing.
  if (!g_frame_capture) {
    for (int i = 0; i < file_count; i++)
      if (files[i]->entry != platform::Entry::kNone && confirm_overwrite(files[i]->path.c_str()) != 1) return 0;
  }

  // 2. The BMP files, scratch files of the export's own, and a scratch file
  // beside each place for its new PNG.
  ScratchFile bmp(dir, "image-", ".bmp");
  if (bmp.fd() < 0) {
    log_text(kOpenFailed, 3);
    return 0;
  }
  std::optional<ScratchFile> thumb_bmp;
  if (thumbnail) {
    thumb_bmp.emplace(dir, "thumb-", ".bmp");
    if (thumb_bmp->fd() < 0) {
      log_text(kOpenFailed, 3);
      return 0;
    }
  }
  for (int i = 0; i < file_count; i++) {
    ImageFile& f = *files[i];
    f.fresh.emplace(platform::dir_name(f.place), "new-", ".png");
    if (f.fresh->fd() < 0 || !f.fresh->close()) {
      log_printf(3, "Can't save image %s\n", f.path.c_str());
      return 0;
    }
  }

  // 3. The export colours; a background value of 4 or more keeps the last one.
  const unsigned choice = g_defs.image_background;
  if (choice < 4) g_export_background = EXPORT_BACKGROUNDS[choice];
  const int background = g_export_background;
  ExportColours colours;
  colours.set(background);

  // 4. One frame in these colours, drawn here while the engine stands.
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
  for (int i = 0; i < height && written; i++) {
    uint8_t* row = rows.get() + static_cast<size_t>(i % 3) * rb;
    std::memcpy(row, pixels + static_cast<size_t>(height - 1 - i) * stride * 3, static_cast<size_t>(width) * 3);
    written = platform::write_all(bmp.fd(), row, static_cast<size_t>(rb));
    // 6. The thumbnail row of the three rows just written.
    if (i % 3 == 2 && i / 3 < th) {
      uint8_t* t = thumb + static_cast<size_t>(i / 3) * trb;
      for (int x = 0; x < tw; x++)
        for (int c = 0; c < 3; c++) t[3 * x + c] = static_cast<uint8_t>(block_mean(rows.get() + 9 * x + c, rb));
    }
  }
  // 7. The thumbnail file.
  if (written && thumbnail)
    written = write_thumbnail(thumb_bmp->fd(), thumb, tw, th, (g_defs.image_flags() & 0x02) != 0, background);

  // 8. The files are complete; the screen gets its own colours back and the
  // engine goes on.
  written = bmp.close() && written;
  if (thumbnail) written = thumb_bmp->close() && written;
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
  const ImageFile* failed = written ? nullptr : &image_png;
  if (failed == nullptr && bmp_file_to_png(bmp.path().c_str(), image_png.fresh->path().c_str()) != 0)
    failed = &image_png;
  if (failed == nullptr && thumbnail &&
      bmp_file_to_png(thumb_bmp->path().c_str(), thumb_png.fresh->path().c_str()) != 0)
    failed = &thumb_png;
  if (failed == nullptr) failed = put_in_place(files, file_count);
  if (failed != nullptr) {
    log_printf(3, "Can't save image %s\n", failed->path.c_str());
    return 0;
  }

  // 10. The dump file.
  if (g_forum_tags)
    write_dumpfile(forum_text(name, thumbnail).c_str(), 1);
  else
    write_dumpfile(image_png.path.c_str(), 1);
  return 1;
}
