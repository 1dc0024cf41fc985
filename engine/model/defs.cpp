#include "engine/model/defs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/engine_state.h"
#include "engine/model/le_bytes.h"
#include "engine/model/own_files.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/paths.h"

Defs g_defs;
char g_image_dir[DEFS_DIR_SIZE] = "./images/";
SharedWord<uint32_t> g_maker_options{0};
SharedWord<int> g_shade_level{205};

namespace {

const EngineState kState{g_image_dir, g_maker_options, g_shade_level};
// The record holds atomic words, so it is kept and put back as its file bytes.
const EngineState kDefsState{[initial = [] {
  std::array<uint8_t, DEFS_SIZE> bytes;
  defs_to_bytes(g_defs, bytes.data());
  return bytes;
}()] { defs_from_bytes(g_defs, initial.data()); }};

std::string home_path(const char* name) {
  if (g_home_dir[0] == 0) return name;
  return platform::join_path(g_home_dir, name);
}

// Writes a whole file through a temporary file in the same folder, renamed
// over path only when complete, so a failed write never damages the file.
// A link at path is followed only to a file of the same size, the user's
// own preference file kept elsewhere; anything else the program never puts
// there is moved aside and kept first (own_file_ready), never written
// through. 0, or the errno of the step that failed.
int write_file_replacing(const std::string& path, const void* data, size_t size) {
  const size_t slash = path.rfind('/');
  const std::string temp = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
  if (!own_file_ready(path, static_cast<long long>(size))) return errno != 0 ? errno : EIO;
  platform::ReplacementFile out;
  if (!out.open(path, temp.c_str())) return out.error();
  // What is written is this run's, kept nowhere else: should the run end
  // before the rename, the next start puts the new file in (or keeps it,
  // and calls it preferences).
  out.holds(platform::NewBytes::preferences);
  out.holds_only_copy();
  out.write(data, size);
  return out.commit() ? 0 : out.error();
}

// ---- Dump files ----------------------------------------------------------------
// A dump file's descriptor: DUMP_NOT_OPEN until the first write of the run,
// DUMP_FAILED once it could not be made (the run's later texts are dropped).
constexpr int DUMP_NOT_OPEN = -1;
constexpr int DUMP_FAILED = -2;

std::mutex g_dump_mutex;
int g_dump_fd = DUMP_NOT_OPEN;
int g_solver_fd = DUMP_NOT_OPEN;
// A reset closes the dump files: the next write starts a new run's files.
const EngineState kDumpState{[] { close_dump_files(); }};

// The earlier run's dump file at path, where the folder may not be written
// so the file cannot be replaced: emptied, to be written from its start.
// Only a plain file of one name is taken (no link, no pipe, no file with
// another name whose bytes would go); -1 (errno set) otherwise.
int empty_in_place(const std::string& path) {
  const int fd = platform::call_open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_APPEND);
  if (fd < 0) return -1;
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
    error = EINVAL;  // not the program's to empty
  else if (::ftruncate(fd, 0) != 0)
    error = errno;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Opens the file afresh at the first write; false when the text is dropped.
// An earlier run's file goes; what the program never puts at the name (a
// link, a pipe) is moved aside and kept (own_file_ready), and the new file
// is made there, never through a link. In a folder the user may not write,
// the earlier run's file is emptied and written instead. A file that cannot
// be made is logged once, with its reason; the run's texts are then dropped.
bool ensure_open(int& fd, const char* name) {
  if (fd == DUMP_FAILED) return false;
  if (fd >= 0) return true;
  const std::string path = home_path(name);
  int error = 0;
  if (!own_file_ready(path)) {
    error = errno;
  } else if (platform::plain_unlink(path) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A file this run may not take in place stays: the folder's refusal is
    // the reason.
    const int refused = errno;
    fd = empty_in_place(path);
    if (fd < 0) error = errno == EINVAL ? refused : errno;
  } else {
    fd = platform::call_open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND, platform::NEW_FILE_MODE);
  }
  if (fd < 0) {
    if (error == 0) error = errno;
    fd = DUMP_FAILED;
    log_write_failure(path, error);
    return false;
  }
  return true;
}

// The first failed write of a dump file in its run is logged, with its
// reason (a full disk); the later texts are still tried.
bool g_dump_write_logged = false;
bool g_solver_write_logged = false;

void write_text(int fd, const char* name, bool& logged, const char* text, size_t size) {
  if (platform::write_all(fd, text, size) || logged) return;
  logged = true;
  log_write_failure(home_path(name), errno);
}

}  // namespace

void defs_to_bytes(const Defs& d, uint8_t out[DEFS_SIZE]) {
  std::memset(out, 0, DEFS_SIZE);
  le::put16(out + 0, d.image_index);
  le::put16(out + 2, d.settings);
  le::put32(out + 4, static_cast<uint32_t>(d.board_colour));
  std::memcpy(out + 8, d.image_dir, DEFS_DIR_SIZE);
  le::put32(out + 208, d.stamp);
  std::memcpy(out + 212, d.browser, DEFS_DIR_SIZE);
  std::memcpy(out + 412, d.reserved_412, sizeof d.reserved_412);
  le::put32(out + 712, d.maker_options);
  le::put32(out + 716, static_cast<uint32_t>(d.shade_level));
  le::put32(out + 720, d.image_options);
  le::put16(out + 724, d.solver_options);
  le::put16(out + 726, d.solver_select);
  le::put16(out + 728, static_cast<uint16_t>(d.max_truths));
  le::put16(out + 730, static_cast<uint16_t>(d.min_truths));
  out[732] = d.image_background;
  out[733] = d.reserved_733;
  out[734] = static_cast<uint8_t>(d.link_width);
  out[735] = static_cast<uint8_t>(d.forward_width);
  le::put16(out + 736, static_cast<uint16_t>(d.max_perms));
  le::put16(out + 738, static_cast<uint16_t>(d.min_perms));
  for (int i = 0; i < 4; i++) le::put16(out + 740 + 2 * i, d.method_options[i]);
  std::memcpy(out + 748, d.reserved_748, sizeof d.reserved_748);
  le::put16(out + 752, static_cast<uint16_t>(d.frame_x));
  le::put16(out + 754, static_cast<uint16_t>(d.frame_y));
  le::put32(out + 756, static_cast<uint32_t>(d.favor));
  std::memcpy(out + 760, d.tail, sizeof d.tail);
}

void defs_from_bytes(Defs& d, const uint8_t in[DEFS_SIZE]) {
  d.image_index = le::get16(in + 0);
  d.settings = le::get16(in + 2);
  d.board_colour = static_cast<int32_t>(le::get32(in + 4));
  std::memcpy(d.image_dir, in + 8, DEFS_DIR_SIZE);
  d.stamp = le::get32(in + 208);
  std::memcpy(d.browser, in + 212, DEFS_DIR_SIZE);
  std::memcpy(d.reserved_412, in + 412, sizeof d.reserved_412);
  d.maker_options = le::get32(in + 712);
  d.shade_level = static_cast<int32_t>(le::get32(in + 716));
  d.image_options = le::get32(in + 720);
  d.solver_options = le::get16(in + 724);
  d.solver_select = le::get16(in + 726);
  d.max_truths = static_cast<int16_t>(le::get16(in + 728));
  d.min_truths = static_cast<int16_t>(le::get16(in + 730));
  d.image_background = in[732];
  d.reserved_733 = in[733];
  d.link_width = static_cast<int8_t>(in[734]);
  d.forward_width = static_cast<int8_t>(in[735]);
  d.max_perms = static_cast<int16_t>(le::get16(in + 736));
  d.min_perms = static_cast<int16_t>(le::get16(in + 738));
  for (int i = 0; i < 4; i++) d.method_options[i] = le::get16(in + 740 + 2 * i);
  std::memcpy(d.reserved_748, in + 748, sizeof d.reserved_748);
  d.frame_x = static_cast<int16_t>(le::get16(in + 752));
  d.frame_y = static_cast<int16_t>(le::get16(in + 754));
  d.favor = static_cast<int32_t>(le::get32(in + 756));
  std::memcpy(d.tail, in + 760, sizeof d.tail);
}

bool write_defs_file(const char* path, const Defs& d) {
  uint8_t bytes[DEFS_SIZE];
  defs_to_bytes(d, bytes);
  const int error = write_file_replacing(path, bytes, sizeof bytes);
  errno = error;
  return error == 0;
}

int load_defs() {
  // A link to a record kept elsewhere is followed; a pipe or a device at the
  // name counts as no record (its open would wait for a writer).
  int fd = open_own_file(home_path("vorel.dfs"), true);
  if (fd < 0) fd = open_own_file(home_path("vorelbak.dfs"), true);
  if (fd < 0) return 0;
  // The file's bytes go over the record; a short file leaves the rest as it was.
  uint8_t bytes[DEFS_SIZE];
  defs_to_bytes(g_defs, bytes);
  platform::read_full(fd, bytes, sizeof bytes);
  ::close(fd);
  defs_from_bytes(g_defs, bytes);

  if (std::memchr(g_defs.image_dir, 0, DEFS_DIR_SIZE) != nullptr)
    std::memcpy(g_image_dir, g_defs.image_dir, DEFS_DIR_SIZE);
  g_board_colour = g_defs.board_colour;
  g_maker_options = g_defs.maker_options;
  g_shade_level = g_defs.shade_level;
  g_defs.solver_options |= SOLVER_OPT_AUTO;
  g_defs.settings &= static_cast<uint16_t>(~PREF_CLEARED_AT_LOAD);

  // The logic preferences always start from the method table's order.
  for (int i = 0; i < LOGIC_PREF_SIZE; i++) {
    uint16_t v = static_cast<uint16_t>(1 + 64 * i);
    g_logic_pref_default[i] = v;
    g_logic_pref_current[i] = v;
    g_logic_pref_user1[i] = v;
    g_logic_pref_user2[i] = v;
  }
  return 1;
}

std::string save_defs() {
  Defs& d = g_defs;
  std::memset(d.image_dir, 0, DEFS_DIR_SIZE);
  size_t dir_len = strnlen(g_image_dir, DEFS_DIR_SIZE - 1);
  std::memcpy(d.image_dir, g_image_dir, dir_len);
  d.stamp = DEFS_STAMP;
  d.board_colour = g_board_colour;
  d.maker_options = g_maker_options;
  d.shade_level = g_shade_level;
  std::memset(d.tail, 0, sizeof d.tail);
  const std::string defs_path = home_path("vorel.dfs");
  if (!write_defs_file(defs_path.c_str(), d)) {
    const std::string line = platform::write_failure_text(defs_path, errno);
    log_text(line.c_str(), 3);
    return line;
  }

  uint8_t set[LOGIC_SET_FILE_SIZE];
  le::put32(set + 0, static_cast<uint32_t>(g_logic_pref_count));
  le::put32(set + 4, 0);
  const uint16_t* tables[4] = {g_logic_pref_default, g_logic_pref_current, g_logic_pref_user1,
                               g_logic_pref_user2};
  uint8_t* p = set + 8;
  for (const uint16_t* t : tables)
    for (int i = 0; i < LOGIC_PREF_SIZE; i++, p += 2) le::put16(p, t[i]);
  const std::string set_path = home_path("vlogic.set");
  if (const int error = write_file_replacing(set_path, set, sizeof set)) {
    const std::string line = platform::write_failure_text(set_path, error);
    log_text(line.c_str(), 4);
    return line;
  }
  return {};
}

void write_dumpfile(const char* text, int newline) {
  std::lock_guard<std::mutex> lock(g_dump_mutex);
  if (!ensure_open(g_dump_fd, "vdump.txt")) return;
  if (text) write_text(g_dump_fd, "vdump.txt", g_dump_write_logged, text, std::strlen(text));
  if (newline) write_text(g_dump_fd, "vdump.txt", g_dump_write_logged, "\n", 1);
}

void write_solver_file(const char* text) {
  std::lock_guard<std::mutex> lock(g_dump_mutex);
  if (!text) {
    if (g_solver_fd >= 0) ::close(g_solver_fd);
    g_solver_fd = DUMP_NOT_OPEN;
    g_solver_write_logged = false;
    return;
  }
  if (!ensure_open(g_solver_fd, "solver.txt")) return;
  write_text(g_solver_fd, "solver.txt", g_solver_write_logged, text, std::strlen(text));
  write_text(g_solver_fd, "solver.txt", g_solver_write_logged, "\n", 1);
}

void close_dump_files() {
  std::lock_guard<std::mutex> lock(g_dump_mutex);
  for (int* fd : {&g_dump_fd, &g_solver_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = DUMP_NOT_OPEN;
  }
  g_dump_write_logged = false;
  g_solver_write_logged = false;
}
