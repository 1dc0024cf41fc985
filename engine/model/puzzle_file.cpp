// Operations of the puzzle file store on the current puzzle file and its
// records.
#include "engine/model/puzzle_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/cans.h"
#include "engine/model/clocks.h"
#include "engine/model/edit_ops.h"
#include "engine/model/engine_state.h"
#include "engine/model/file_handle.h"
#include "engine/model/grid.h"
#include "engine/model/hooks.h"
#include "engine/model/le_bytes.h"
#include "engine/model/own_files.h"
#include "engine/model/paths.h"
#include "engine/model/pfile_known.h"
#include "engine/model/pfile_rewrite.h"
#include "engine/model/protocol.h"
#include "engine/model/record_clipboard.h"
#include "engine/model/undo.h"
#include "platform/entry_paths.h"
#include "platform/file_calls.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "platform/paths.h"

char g_pfile_dir[PFILE_DIR_SIZE] = "./puzzle/";
char g_pfile_name[PFILE_NAME_SIZE] = "voreln.sud";
int g_puzzle_count = 0;
int g_case_num = 0;
uint32_t g_puzzle_id[2];
char g_puzzle_title[PFILE_TITLE_SIZE] = "<no case>";
int g_puzzle_has_url = 0;
int g_record_version = 0;
int g_pfile_version = 0;
char* g_index_titles[MAX_PUZZLES];
char g_title_pool[MAX_PUZZLES * PFILE_TITLE_SIZE];
uint8_t g_index_has_url[MAX_PUZZLES];
int g_stored_logic_kind = 0;
int g_diagram_unsaved = 0;
SharedWord<int> g_just_loaded{0};

namespace {

constexpr char NO_PUZZLE_TITLE[] = " <no puzzle> ";
char g_empty_title[1] = "";

const EngineState kState{g_empty_title, g_case_num, g_diagram_unsaved, g_index_has_url,
                          g_index_titles, g_just_loaded, g_pfile_dir, g_pfile_name,
                          g_pfile_version, g_puzzle_count, g_puzzle_has_url, g_puzzle_id,
                          g_puzzle_title, g_record_version, g_stored_logic_kind, g_title_pool};

// Logic-mode and style bits that the clean-up of a loaded record sets or clears.
constexpr uint32_t MODE_BIT_200000 = 0x200000;
constexpr uint32_t MODE_CLEARED_AT_LOAD = MODE_IGNORE_SINGLES | MODE_BIT_200000 | MODE_LOG_PATHS | MODE_SHOW_FINS;
constexpr int STYLE_CLEARED_AT_LOAD = STYLE_ALL_ELIMS | STYLE_3D_SIZES;
constexpr int STYLE_SET_AT_LOAD = STYLE_DIGIT_LABELS | STYLE_SHADOWS | STYLE_SIZE_3;
constexpr int CROSS_LIMIT = 999;

std::string pfile_path() {
  std::string dir = g_pfile_dir;
  if (!dir.empty() && dir[0] != '/' && g_home_dir[0] != 0) dir = platform::join_path(g_home_dir, dir);
  return platform::join_path(dir, g_pfile_name);
}

std::string path_or_current(const char* path) { return path != nullptr ? std::string(path) : pfile_path(); }

off_t record_offset(int index) {
  return static_cast<off_t>(PFILE_HEADER_SIZE) + static_cast<off_t>(index) * g_record_size;
}

// Reads the header; a file shorter than a header reads as zeros there (count
// 0, version 0). False on a read error.
bool read_header(int fd, PfileHeader& h) {
  uint8_t bytes[PFILE_HEADER_SIZE] = {};
  if (platform::pread_full(fd, bytes, sizeof bytes, 0) < 0) return false;
  header_from_bytes(h, bytes);
  return true;
}

bool write_header(int fd, const PfileHeader& h) {
  uint8_t bytes[PFILE_HEADER_SIZE];
  header_to_bytes(h, bytes);
  return platform::pwrite_all(fd, bytes, sizeof bytes, 0);
}

// The header's count; a negative count (a damaged file) counts as none.
int header_count(const PfileHeader& h) { return h.count < 0 ? 0 : h.count; }

// The records of an open file: the header's count, but never more than the
// file's size holds (a record that has begun counts; the last one is often
// short). A header that counts more is logged as damage.
int records_counted(int fd, const PfileHeader& h, bool quiet) {
  const int count = header_count(h);
  const off_t size = platform::file_size(fd);
  if (size < 0) return count;
  const off_t body = size - PFILE_HEADER_SIZE;
  const off_t held = body <= 0 ? 0 : (body + g_record_size - 1) / g_record_size;
  if (count <= held) return count;
  if (!quiet) log_printf(3, "Damaged puzzle file: %d puzzles counted, %d held\n", count, static_cast<int>(held));
  return static_cast<int>(held);
}
int records_in(int fd, const PfileHeader& h) { return records_counted(fd, h, false); }

// True when an open failed only because the user may not write the file.
bool write_denied(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// A file whose header is no puzzle file's is not written: false, with the
// log line naming it. Nor is a file of the methods library outside its edit
// mode: the viewer only shows them, and a puzzle kept from the viewer or the
// editor stays the library's (a resave, a save or a removal afterwards would
// write into the library without its editor).
bool header_writable(const PfileHeader& h, const std::string& path) {
  if (g_explorer_folder != 2 && is_library_file(path)) {
    if (g_explorer_folder == 1)
      log_printf(3, "%s is shown by the Sudoku Methods Library, which writes nothing: nothing written\n",
                 path.c_str());
    else
      log_printf(3,
                 "%s is a file of the Sudoku Methods Library: nothing written. To keep the puzzle, save it into a "
                 "puzzle file of your own: open that file in the Puzzle File Explorer and choose Save as New Puzzle "
                 "in the menu of its puzzle list\n",
                 path.c_str());
    return false;
  }
  if (is_pfile_header(h)) return true;
  log_printf(3, "%s is no puzzle file: nothing written\n", path.c_str());
  return false;
}

// Opens the puzzle file for reading and writing, or, when the user may only
// read it, for reading (read_only set).
int open_rw_or_read(const std::string& path, bool& read_only) {
  read_only = false;
  int fd = open_file(path, O_RDWR);
  if (fd < 0 && write_denied(errno)) {
    fd = open_file(path, O_RDONLY);
    read_only = fd >= 0;
  }
  return fd;
}

// Reads entry index; false when the file does not hold all of it (the entry
// then reads as zeros, which is no valid entry).
bool read_entry(int fd, int index, PfileEntry& e) {
  uint8_t bytes[PFILE_ENTRY_SIZE] = {};
  ssize_t got = platform::pread_full(fd, bytes, sizeof bytes, record_offset(index));
  if (got != PFILE_ENTRY_SIZE) std::memset(bytes, 0, sizeof bytes);
  entry_from_bytes(e, bytes);
  return got == PFILE_ENTRY_SIZE;
}


}  // namespace

namespace {

// An append writes where the file's count records end: bytes past them (no
// record of it, another program's) would be written over. True, logged, when
// the file of size holds such bytes.
bool appends_over_bytes(off_t size, const std::string& path, int count) {
  if (size <= record_offset(count)) return false;
  log_printf(3, "%s holds bytes past its %d puzzles, which a new puzzle would be written over: nothing written\n",
             path.c_str(), count);
  return true;
}

}  // namespace

bool pfile_write_allowed(const char* path, bool by_row, NewRecord adds) {
  const std::string file = path_or_current(path);
  if (platform::path_exists(file) && !platform::may_write(file)) {
    log_write_failure(file, errno);
    return false;
  }
  FileHandle f(open_file(file, O_RDONLY));
  PfileHeader h;
  // What cannot be read now is the write's to report.
  if (!f.ok() || !read_header(f.get(), h)) return true;
  if (!header_writable(h, file)) return false;
  if (by_row && !pfile_holds_its_list(file)) return false;
  // A new record the file has no room for: the limits of the save and of
  // the insert, on the file as it is now.
  const int count = records_counted(f.get(), h, true);
  if ((adds == NewRecord::kAppend && count > MAX_PUZZLES - 1) ||
      (adds == NewRecord::kInsert && count > MAX_COUNT_BEFORE_INSERT)) {
    log_printf(4, "File limit: %d puzzles\n", MAX_PUZZLES);
    return false;
  }
  return adds != NewRecord::kAppend || !appends_over_bytes(platform::file_size(f.get()), file, count);
}

namespace {

// Puts back bytes a failed write changed; errno stays the failure's.
void put_back(int fd, const void* old, size_t size, off_t offset) {
  const int error = errno;
  platform::overwrite_in_place(fd, old, size, offset);
  errno = error;
}

// Writes size bytes at offset over bytes the file holds; when the write
// fails on the way the old bytes are put back (a write over bytes the file
// holds needs no new room), so that a failed edit leaves the record as it
// was. False on a failure.
bool write_or_restore(int fd, const void* data, size_t size, off_t offset) {
  std::vector<uint8_t> old(size);
  const ssize_t got = platform::pread_full(fd, old.data(), size, offset);
  if (got != static_cast<ssize_t>(size)) {
    if (got >= 0) errno = EIO;  // fewer bytes than the write would cover
    return false;
  }
  if (platform::pwrite_all(fd, data, size, offset)) return true;
  put_back(fd, old.data(), size, offset);
  return false;
}

// The header of a file that holds one, written over it; a failure leaves it
// as it was.
bool write_header_in_place(int fd, const PfileHeader& h) {
  uint8_t bytes[PFILE_HEADER_SIZE];
  header_to_bytes(h, bytes);
  return write_or_restore(fd, bytes, sizeof bytes, 0);
}

// Gives a record without an id the entry's id: the two id words first, then
// the flags word that says the record has them (each write a few bytes within
// one page of the file, which a kill does not split). Ended between the two,
// the record is still one without an id by its flags, as it was (the next
// load gives it one); never one flagged as having an id whose words are not
// written. The rest of the entry stays as the file holds it. A failure leaves
// the entry as it was.
bool write_entry_id(int fd, int index, const PfileEntry& e) {
  uint8_t bytes[PFILE_ENTRY_SIZE];
  entry_to_bytes(e, bytes);
  const off_t at = record_offset(index);
  uint8_t old_id[8];
  if (platform::pread_full(fd, old_id, sizeof old_id, at + 16) != sizeof old_id) return false;
  if (!write_or_restore(fd, bytes + 16, 8, at + 16)) return false;
  if (write_or_restore(fd, bytes + 4, 4, at + 4)) return true;
  put_back(fd, old_id, sizeof old_id, at + 16);
  return false;
}

// Cuts a file back to size; a failure leaves bytes past the count, which no
// reader looks at.
void truncate_file(int fd, off_t size) {
  if (::ftruncate(fd, size) != 0) return;
}

void set_new_id(PfileEntry& e) {
  const uint32_t low = static_cast<uint32_t>(new_puzzle_id());
  e.id_lo = low;
  e.id_hi = (low & 0x80000000u) ? 0xFFFFFFFFu : 0;
}

// Clean-up of loaded settings: the opacity and the strong-links notice.
void clean_opacity_and_links() {
  const float o = g_opacity;
  if (!(o > 0.0f && o <= 1.0f)) g_opacity = 1.0f;
  if (g_logic_mode & MODE_STRONG_LINKS) log_text("Allow Strong Links=On\n", 4);
}

// Defaults for the settings an old record does not carry.
void old_record_defaults() {
  log_text("fix file\n", 2);
  g_settings_kept.e[1] = 15;
  g_settings_kept.e[2] = 1;
  g_settings_kept.e[3] = 0;
  g_settings_kept.e[4] = 10;
  g_settings_kept.e[5] = 1;
  edit_mode_truths();
}

// Clean-up of loaded settings: cross-hair, option bits, virtual-set truths.
void clean_view_and_modes() {
  if (g_cross_x < -CROSS_LIMIT || g_cross_x > CROSS_LIMIT || g_cross_y < -CROSS_LIMIT || g_cross_y > CROSS_LIMIT) {
    g_cross_x = 0;
    g_cross_y = 0;
  }
  g_settings_kept.e[0] = 1;
  g_logic_mode.update([](uint32_t m) { return (m & ~MODE_CLEARED_AT_LOAD) | MODE_LINKS_TO_ELIMS; });
  const int vs = g_vset_truths & 15;
  if (vs < 1 || vs > 4) g_vset_truths = static_cast<uint16_t>((g_vset_truths & ~15u) | 1u);
  g_style_flags.update([](int s) { return (s & ~STYLE_CLEARED_AT_LOAD) | STYLE_SET_AT_LOAD; });
}

int load_backup() {
  std::string path = g_home_dir[0] != 0 ? platform::join_path(g_home_dir, BACKUP_FILE_NAME) : BACKUP_FILE_NAME;
  // Never through a link (the backup's write moves one aside) nor a pipe.
  FileHandle f(open_own_file(path));
  uint8_t bytes[BACKUP_SIZE];
  if (!f.ok() || platform::pread_full(f.get(), bytes, sizeof bytes, 0) != BACKUP_SIZE) {
    log_text("Can't open restore file\n", 3);
    return 0;
  }
  std::memcpy(g_cube, bytes, CUBE_BYTES);
  settings_from_bytes(bytes + CUBE_BYTES);
  clean_opacity_and_links();
  clean_view_and_modes();
  g_just_loaded = 1;
  hook_reset_view_state();
  return 1;
}

// The checks before a title or web address is changed or read: the open
// record file and its entry (a file that is no puzzle file is not written,
// and a write by row acts only while the file holds what its list was read
// from); -1 (logged) when the record cannot be used.
int open_record_for_edit(const char* path, int index, int flags, PfileEntry& entry) {
  if (index < 0) {
    log_text("Bad index entry\n", 4);
    return -1;
  }
  const std::string file = path_or_current(path);
  FileHandle f(open_file(file, flags));
  if (!f.ok()) {
    // A file the user may only read is not changed; the line of a write
    // names the file and why.
    if (flags != O_RDONLY)
      log_write_failure(file, errno);
    else
      log_text("Can't open puzzle file\n", 5);
    return -1;
  }
  PfileHeader h;
  if (!read_header(f.get(), h)) {
    log_text("Can't open puzzle file\n", 4);
    return -1;
  }
  check_pfile_version(h);
  if (flags != O_RDONLY && (!header_writable(h, file) || !pfile_holds_its_list(file))) return -1;
  const int count = records_in(f.get(), h);
  const char* error = nullptr;
  if (count == 0)
    error = "Empty puzzle file\n";
  else if (index >= count)
    error = "Beyond end of pfile\n";
  else if (!read_entry(f.get(), index, entry) || entry.magic != PFILE_MAGIC)
    error = "Invalid file entry\n";
  if (error != nullptr) {
    log_text(error, 4);
    return -1;
  }
  const int fd = f.get();
  f.release();
  return fd;
}

}  // namespace

std::string current_pfile_path() { return pfile_path(); }

void store_rows_moved(const std::string& key, const RowMap& map, bool outside) {
  if (pfile_key(pfile_path()) != key) return;
  g_puzzle_sel = selection_through(map, g_puzzle_sel, outside);
  // The marked row of a file the explorer shows that is not the puzzle's own
  // (the puzzle's own file marks the grid's record, which its memory keeps).
  if (is_last_pfile() == 0 && g_puzzle_index >= 0) g_puzzle_index = row_through(map, g_puzzle_index);
}

int check_pfile_version(const PfileHeader& header) {
  g_pfile_version = header.version;
  if (header.version != PFILE_VERSION) log_text("Old or wrong file version.\n", 3);
  return header.version;
}

bool is_pfile_header(const PfileHeader& header) {
  if (header.version != PFILE_VERSION || header.count < 0) return false;
  return std::all_of(std::begin(header.reserved), std::end(header.reserved), [](uint8_t b) { return b == 0; });
}

// ---- Index ------------------------------------------------------------------------

namespace {

// The index of the current file from the bytes known of it (none: it could
// not be read). quiet: what the bytes say of the file (too many puzzles, a
// damaged count) was logged when they were read.
int index_from(const std::vector<uint8_t>* known, bool quiet) {
  for (char*& t : g_index_titles) t = g_empty_title;
  std::memset(g_index_has_url, 0, sizeof g_index_has_url);
  if (known == nullptr) {
    log_text("No puzzle file\n", 3);
    g_puzzle_count = 0;
    return 0;
  }
  const std::vector<uint8_t>& bytes = *known;
  PfileHeader h;
  uint8_t head[PFILE_HEADER_SIZE] = {};
  if (!bytes.empty()) std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
  header_from_bytes(h, head);
  check_pfile_version(h);
  // The header's count, never more than the file holds (a begun record
  // counts); a header that counts more is logged as damage.
  const long long size = static_cast<long long>(bytes.size());
  const long long body = size - PFILE_HEADER_SIZE;
  const long long held = body <= 0 ? 0 : (body + g_record_size - 1) / g_record_size;
  int count = header_count(h);
  if (count > held) {
    if (!quiet) log_printf(3, "Damaged puzzle file: %d puzzles counted, %d held\n", count, static_cast<int>(held));
    count = static_cast<int>(held);
  }
  if (count > MAX_PUZZLES) {
    if (!quiet) log_text("Too many puzzles in file\n", 3);
    // The list shows MAX_PUZZLES rows; the file's own number, never one
    // another file left (a command writes it back).
    g_case_num = h.case_num < 0 || h.case_num > MAX_PUZZLES ? MAX_PUZZLES : h.case_num;
    g_puzzle_count = MAX_PUZZLES;
    return MAX_PUZZLES;
  }
  char* pool = g_title_pool;
  for (int i = 0; i < count; i++) {
    uint8_t rec[g_record_size];
    pfile_bytes_record(bytes, i, rec);
    // An entry the file does not hold whole is no entry.
    if (bytes.size() < static_cast<size_t>(record_offset(i)) + PFILE_ENTRY_SIZE) std::memset(rec, 0, PFILE_ENTRY_SIZE);
    PfileEntry e;
    entry_from_bytes(e, rec);
    const char* title = e.magic == PFILE_MAGIC ? e.title : NO_PUZZLE_TITLE;
    const size_t n = strnlen(title, PFILE_TITLE_MAX);
    std::memcpy(pool, title, n);
    pool[n] = 0;
    g_index_titles[i] = pool;
    pool += n + 1;
    g_index_has_url[i] = (e.flags & ENTRY_HAS_URL) ? 1 : 0;
  }
  int case_num = h.case_num;
  if (case_num < 0 || case_num > count) {
    case_num = count;
    log_text("fix case_num\n", 0);
  }
  g_case_num = case_num;
  g_puzzle_count = count;
  return count;
}

}  // namespace

int read_pfile_index() {
  // The list is read from the file's bytes, which become the ones known: a
  // command by row acts on them.
  const std::string path = pfile_path();
  const PfileNow now = sync_pfile(path);
  return index_from(now == PfileNow::kUnreadable ? nullptr : known_pfile(path), false);
}

std::string known_record_title(const std::string& path, int index) {
  const std::vector<uint8_t>* known = known_pfile(path);
  if (known == nullptr || index < 0 || index >= pfile_bytes_count(*known)) return std::string();
  uint8_t rec[g_record_size];
  pfile_bytes_record(*known, index, rec);
  PfileEntry e;
  entry_from_bytes(e, rec);
  return e.magic == PFILE_MAGIC ? std::string(e.title, strnlen(e.title, sizeof e.title)) : std::string();
}

int known_pfile_index() {
  const std::string path = pfile_path();
  if (const std::vector<uint8_t>* known = known_pfile(path)) return index_from(known, true);
  return read_pfile_index();
}

// ---- New files ----------------------------------------------------------------------

int new_pfile(const char* folder, const char* name) {
  const std::string path = platform::join_path(folder, name);
  // The system's reason, unless it is the name in use.
  const auto refused = [&path](int error) {
    if (error == EEXIST)
      log_text("Puzzle file exists.\n", 3);
    else
      log_printf(3, "Can't open new puzzle file %s: %s\n", path.c_str(), platform::error_text(error).c_str());
    return 0;
  };
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return refused(EEXIST);
  if (errno != ENOENT) return refused(errno);
  // The file is written whole under a scratch name of its own beside the
  // name, and only then put in at the name, never over an entry there: ended
  // at any step, the name holds nothing or the whole new file, and the next
  // start names what else stands (the operation's record).
  platform::OperationRecord record("new", std::string(), path);
  std::string scratch;
  // A scratch file the record does not name would stay, unnamed, should the
  // run end: it is noted before it is made, and without the notes there is
  // no new file.
  const int fd = platform::create_noted_file(folder, platform::SCRATCH_FILE_PREFIX, ".tmp",
                                             platform::LeftEntry::scratch, scratch);
  if (fd < 0) return refused(errno);
  int error = 0;
  PfileHeader h;
  std::memset(&h, 0, sizeof h);
  h.version = PFILE_VERSION;
  if (!(write_header(fd, h) && ::fsync(fd) == 0)) error = errno != 0 ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  // Whole: ended from here on, the next start puts it in at its name.
  if (error == 0) platform::note_whole(scratch);
  if (error != 0) {
    platform::plain_unlink(scratch);
    log_write_failure(path, error);
    return 0;
  }
  const platform::FileOpResult put = platform::rename_entry(scratch, path);
  if (!put.ok()) {
    platform::plain_unlink(scratch);
    return refused(put.error);
  }
  // A new file: what was known of a file at that name before is not it.
  pfile_forgotten(path);
  g_puzzle_count = 0;
  return 1;
}

int make_default_pfile(const char* folder) {
  FileHandle tmpl(open_file(platform::join_path(folder, TEMPLATE_PFILE_NAME), O_RDONLY));
  if (!tmpl.ok()) return 0;
  platform::ReplacementFile out;
  if (!out.open(platform::join_path(folder, DEFAULT_PFILE_NAME), REWRITE_FILE_NAME)) return 0;
  for (int chunk = 0; chunk < TEMPLATE_MAX_CHUNKS; chunk++) {
    char buf[TEMPLATE_CHUNK];
    const ssize_t n = platform::read_full(tmpl.get(), buf, sizeof buf);
    if (n < 0) return 0;
    if (n > 0 && !out.write(buf, static_cast<size_t>(n))) return 0;
    if (n < TEMPLATE_CHUNK) {
      pfile_forgotten(platform::join_path(folder, DEFAULT_PFILE_NAME));
      if (out.commit()) return 1;
      // Made meanwhile by another start (where no lock is had): that one
      // stands.
      return out.error() == platform::CHANGED_SINCE_READ &&
                     platform::path_exists(platform::join_path(folder, DEFAULT_PFILE_NAME))
                 ? 1
                 : 0;
    }
  }
  // The template filled every chunk: too large to be a template.
  return 0;
}

bool is_library_file(const std::string& path) {
  const std::string home = g_home_dir[0] != 0 ? std::string(g_home_dir) : std::string(".");
  const std::string library = platform::resolved_path(platform::join_path(home, LIBRARY_DIR_NAME)) + "/";
  return platform::resolved_path(path).compare(0, library.size(), library) == 0;
}

// ---- Loading ----------------------------------------------------------------------------

int load_puzzle(int index, char* title, int mode) {
  if (mode == LOAD_BACKUP) return load_backup();
  if (index < 0) {
    std::strcpy(title, "test case<0.");
    return 0;
  }
  // A load by row: the record the list shows there, while the file holds
  // what the list was read from.
  if (!pfile_holds_its_list(pfile_path(), "nothing loaded")) return LOAD_REFUSED;
  return load_checked_puzzle(index, title, mode);
}

int load_checked_puzzle(int index, char* title, int mode) {
  if (mode == LOAD_BACKUP) return load_backup();
  if (index < 0) {
    std::strcpy(title, "test case<0.");
    return 0;
  }
  const std::string path = pfile_path();
  // A file the user may only read is loaded too; what a load writes back (a
  // new id, the case number) is then left out. So it is in a file of the
  // methods library, which a load only shows.
  bool read_only = false;
  FileHandle f(open_rw_or_read(path, read_only));
  if (is_library_file(path)) read_only = true;
  PfileHeader h;
  if (!f.ok() || !read_header(f.get(), h)) {
    log_text("Can't load puzzle-1\n", 5);
    return 0;
  }
  check_pfile_version(h);
  // Nor is anything written back into a file that is no puzzle file.
  if (!is_pfile_header(h)) read_only = true;
  // The puzzles a list shows: a row past them is none (a longer file's
  // puzzles past them are reached by no command).
  const int count = listed_count(records_in(f.get(), h));
  g_puzzle_count = count;
  if (count == 0) {
    g_record_version = 0;
    return 0;
  }
  if (index >= count) {
    log_text("Too many puzzles\n", 3);
    return 0;
  }

  // The whole record is read before anything changes, so that a damaged or
  // short record leaves the current puzzle as it is.
  uint8_t rec[RECORD_DATA_SIZE] = {};
  const ssize_t got = platform::pread_full(f.get(), rec, sizeof rec, record_offset(index));
  PfileEntry e;
  entry_from_bytes(e, rec);
  g_record_version = e.version;
  if (got != RECORD_DATA_SIZE || e.magic != PFILE_MAGIC) {
    log_text("Invalid file entry\n", 3);
    return 0;
  }

  if (e.flags & ENTRY_HAS_ID) {
    g_puzzle_id[0] = e.id_lo;
    g_puzzle_id[1] = e.id_hi;
  } else {
    // A record without an id gets one now; its other flags stay. (Where
    // nothing is written back the id lives only in memory, and the record
    // stays known by its bytes as the file holds them.)
    set_new_id(e);
    e.flags |= ENTRY_HAS_ID;
    g_puzzle_id[0] = e.id_lo;
    g_puzzle_id[1] = e.id_hi;
    if (!read_only) {
      if (write_entry_id(f.get(), index, e)) {
        // The file as this run wrote it: its rows stay.
        uint8_t entry[PFILE_ENTRY_SIZE];
        entry_to_bytes(e, entry);
        pfile_written(path, record_offset(index) + 16, entry + 16, 8);
        pfile_written(path, record_offset(index) + 4, entry + 4, 4);
      } else {
        log_write_failure(path, errno);
      }
    }
  }
  g_puzzle_has_url = (e.flags & ENTRY_HAS_URL) ? 1 : 0;

  std::memcpy(g_cube, rec + REC_CUBE, CUBE_BYTES);

  if (mode != LOAD_CUBE_ONLY) {
    const uint8_t* block = rec + REC_SETTINGS;
    const int32_t view_word = le::get_i32(block + BLOCK_VIEW_WORD);
    g_stored_logic_kind = view_word == 0 ? 1 : view_word == 2 ? 2 : 0;
    if (g_stored_logic_kind == 0) {
      settings_from_bytes(block);
    } else {
      logic_from_settings_bytes(block);
      edit_mode_truths();
    }
  }
  // The givens are the record's puzzle's, whatever else the load takes: a
  // load never leaves the givens of the puzzle shown before with the grid.
  givens_from_settings_bytes(rec + REC_SETTINGS);

  copy_field(title, PFILE_TITLE_SIZE, e.title);
  sanitize_loaded_settings(g_record_version);

  h.case_num = index;
  if (!read_only) {
    if (write_header_in_place(f.get(), h)) {
      uint8_t head[PFILE_HEADER_SIZE];
      header_to_bytes(h, head);
      pfile_written(path, 0, head, sizeof head);
    } else {
      log_write_failure(path, errno);
    }
  }
  g_case_num = index;
  g_just_loaded = 1;
  hook_reset_view_state();

  if (g_explorer_folder == 0 && g_record_version <= OLD_RECORD_VERSION)
    log_printf(1, "Puzzle Version %d\n", g_record_version);
  return 1;
}

void sanitize_loaded_settings(int record_version) {
  if (record_version == 0) return;
  clean_opacity_and_links();
  if (record_version <= OLD_RECORD_VERSION) old_record_defaults();
  clean_view_and_modes();
}

// ---- Saving, inserting, deleting ----------------------------------------------------------

namespace {

// The row a command by row names in the file at path, or none (-1): a row of
// its list, where a list was read (past its rows: the file's end, which an
// append takes as it is at the write).
bool row_of_list(const std::string& path, int index) {
  const std::vector<uint8_t>* known = known_pfile(path);
  return index >= 0 && (known == nullptr || index < pfile_bytes_count(*known));
}

// Before a write into the file at path: a write by row goes on only while
// the file holds what its list was read from (logged otherwise); an append
// goes after whatever the file holds now (the rows remembered follow another
// program's change first).
bool write_may_go_on(const std::string& path, bool by_row) {
  if (by_row) return pfile_holds_its_list(path);
  const int error = errno;
  sync_pfile(path);
  errno = error;
  return true;
}

}  // namespace

int save_puzzle(int index, const char* title) {
  const std::string path = pfile_path();
  const bool by_row = row_of_list(path, index);
  FileHandle f(open_file(path, O_RDWR));
  if (!f.ok()) {
    log_write_failure(path, errno);
    return 0;
  }
  PfileHeader h;
  if (!read_header(f.get(), h)) {
    log_text("Can't open outfile-2\n", 3);
    return 0;
  }
  check_pfile_version(h);
  if (!header_writable(h, path)) return 0;
  // A save over a record writes over the one the list showed, or nothing.
  if (!write_may_go_on(path, by_row)) return 0;
  if (!read_header(f.get(), h)) {
    log_text("Can't open outfile-2\n", 3);
    return 0;
  }
  const int count = records_in(f.get(), h);
  // Any negative index appends, as -1 does; so does a save past the list's
  // rows (its new-case row), at the file's end as it is now.
  const int p = by_row ? std::min(index, count) : count;
  if (p > MAX_PUZZLES - 1) {
    log_printf(4, "File limit: %d puzzles\n", MAX_PUZZLES);
    return 0;
  }

  PfileEntry e = make_entry(title);
  e.flags = ENTRY_HAS_ID | (is_http_url(g_puzzle_url) ? ENTRY_HAS_URL : 0);
  set_new_id(e);

  // The record first, the header with its count last, in place (the file
  // keeps its links, owner and folder rights). The bytes the record's place
  // held are kept first: a save that fails on the way puts them back (a
  // write over bytes the file holds needs no new room) and takes off what it
  // added at the end, so that the record it would replace, and every other,
  // stays as it was.
  const off_t old_size = platform::file_size(f.get());
  const off_t at = record_offset(p);
  if (p == count && appends_over_bytes(old_size, path, count)) return 0;
  const size_t held =
      old_size > at ? static_cast<size_t>(std::min<off_t>(old_size - at, static_cast<off_t>(RECORD_DATA_SIZE))) : 0;
  std::vector<uint8_t> old_record(held);
  if (old_size < 0 || (held > 0 && platform::pread_full(f.get(), old_record.data(), held, at) !=
                                       static_cast<ssize_t>(held))) {
    log_text("Can't open outfile-2\n", 3);
    return 0;
  }
  uint8_t rec[RECORD_DATA_SIZE];
  record_to_bytes(e, rec);
  PfileHeader nh = h;
  nh.count = p == count ? p + 1 : count;
  nh.case_num = p;
  const bool ok = platform::pwrite_all(f.get(), rec, sizeof rec, at) && write_header_in_place(f.get(), nh);
  if (!ok) {
    const int error = errno;
    if (held > 0) platform::overwrite_in_place(f.get(), old_record.data(), held, at);
    if (platform::file_size(f.get()) > old_size) truncate_file(f.get(), old_size);
    log_write_failure(path, error);
    return 0;
  }
  h = nh;
  // The file as this run wrote it. A record appended moves the file's end
  // (where a list shows its new-case row) past it.
  uint8_t head[PFILE_HEADER_SIZE];
  header_to_bytes(h, head);
  pfile_written(path, at, rec, sizeof rec);
  pfile_written(path, 0, head, sizeof head);
  if (p == count) move_remembered_rows(path, rows_after_insert(count, {p}));

  int clues = 0, cands = 0;
  for (int c = 0; c < NCANDS; c++) {
    if (g_cube[c] == CUBE_VALUE) clues++;
    if (g_cube[c] & CUBE_OPEN) cands++;
  }
  log_printf(0, "Save %d clues, %d cand.\n", clues, cands);

  g_puzzle_id[0] = e.id_lo;
  g_puzzle_id[1] = e.id_hi;
  copy_field(g_puzzle_title, PFILE_TITLE_SIZE, e.title);
  g_puzzle_has_url = (e.flags & ENTRY_HAS_URL) ? 1 : 0;
  g_puzzle_count = listed_count(h.count);
  g_case_num = p;
  g_diagram_unsaved = 0;
  mark_state_stored();
  return 1;
}

void PfileRewrite::record(int index, uint8_t* out) const { pfile_bytes_record(bytes, index, out); }

bool PfileRewrite::put(const void* data, size_t size, off_t offset) {
  if (!out.pwrite(data, size, offset)) return false;
  const size_t end = static_cast<size_t>(offset) + size;
  if (written.size() < end) written.resize(end, 0);
  std::memcpy(written.data() + offset, data, size);
  return true;
}

bool PfileRewrite::append(const void* data, size_t size) { return put(data, size, static_cast<off_t>(written.size())); }

bool PfileRewrite::keep_tail(int new_count) {
  const size_t from = static_cast<size_t>(record_offset(count));
  if (bytes.size() <= from) return true;
  return put(bytes.data() + from, bytes.size() - from, record_offset(new_count));
}

bool begin_pfile_rewrite(const std::string& path, const PfileRewriteTexts& texts,
                         int (*count_records)(int fd, const PfileHeader& h), PfileRewrite& r, bool by_row,
                         const std::function<bool()>& opened) {
  r.path = path;
  r.src.reset(open_file(path, O_RDONLY));
  if (!r.src.ok()) {
    log_write_failure(path, errno);
    return false;
  }
  if (opened && !opened()) return false;
  // A file the user may not write is not replaced.
  if (!platform::may_write(path)) {
    log_write_failure(path, errno);
    return false;
  }
  // The file read once, whole: its header, the check and the copy are of
  // these bytes, and the replacement takes the name only while the file
  // still holds them.
  if (!read_pfile_bytes(r.src.get(), r.bytes)) {
    log_text(texts.cannot_read, 3);
    return false;
  }
  // A file that is no puzzle file is known before the replacement is made
  // (a short one reads as zeros past its end).
  uint8_t head[PFILE_HEADER_SIZE] = {};
  std::memcpy(head, r.bytes.data(), std::min(r.bytes.size(), sizeof head));
  header_from_bytes(r.header, head);
  check_pfile_version(r.header);
  if (!header_writable(r.header, path)) return false;
  // A write by row goes on only while the file holds what its list was read
  // from; an append or a put-back takes another program's change first (the
  // rows remembered follow it).
  const int error = errno;
  const bool may = by_row ? pfile_holds_its_list(path, "nothing written", &r.bytes)
                          : sync_pfile_read(path, r.bytes) != PfileNow::kUnreadable;
  errno = error;
  if (!may) return false;
  if (!r.out.open(path, REWRITE_FILE_NAME, r.bytes)) {
    log_write_failure(path, r.out.error());
    return false;
  }
  r.count = std::min(count_records(r.src.get(), r.header), pfile_bytes_count(r.bytes));
  // The new file is about the old one's size (a record more or less).
  r.written.reserve(r.bytes.size() + g_record_size);
  return true;
}

bool commit_rewrite(PfileRewrite& r, bool written, const RowMap& rows) {
  // A record that could not be read stops the copy with its own errno.
  const int read_error = written ? 0 : errno;
  if (written && r.out.commit()) {
    pfile_replaced(r.path, std::move(r.written), rows);
    return true;
  }
  const int error = r.out.error() != 0 ? r.out.error() : read_error;
  log_write_failure(r.path, error);
  return false;
}

int insert_puzzle(int index, const char* title) {
  const std::string path = pfile_path();
  if (index < 0) {
    log_text("Bad index entry\n", 4);
    return 0;
  }
  // Before a row of the list; past its rows (the new-case row): at the
  // file's end as it is now.
  const bool by_row = row_of_list(path, index);
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{"Can't open insert file-2\n"};
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw, by_row)) return 0;
  const PfileHeader& h = rw.header;
  const int count = rw.count;
  if (count > MAX_COUNT_BEFORE_INSERT) {
    log_printf(4, "File limit: %d puzzles\n", MAX_PUZZLES);
    return 0;
  }
  const int p = by_row ? std::min(index, count) : count;
  // The new record is the grid's puzzle, found in no file yet: should the run
  // end before the rename, the next start keeps the whole new file and names
  // it, and so an unfinished one that reaches into the new record (the
  // header and the records before it are found elsewhere).
  rw.out.holds_only_copy(record_offset(p));

  // The web address goes with its flag, as a save stores it.
  PfileEntry e = make_entry(title);
  e.flags = ENTRY_HAS_ID | (is_http_url(g_puzzle_url) ? ENTRY_HAS_URL : 0);
  set_new_id(e);
  uint8_t rec[g_record_size] = {};
  record_to_bytes(e, rec);

  PfileHeader out_header = h;
  out_header.count = count + 1;
  out_header.case_num = p;
  uint8_t hb[PFILE_HEADER_SIZE];
  header_to_bytes(out_header, hb);
  bool ok = rw.put(hb, sizeof hb, 0);
  // Each record copied as a whole 2000-byte record (what the file does not
  // hold written as zeros); appended as the last record, the new one ends
  // after its settings block.
  for (int i = 0; ok && i < count; i++) {
    if (i == p) ok = rw.put(rec, sizeof rec, record_offset(p));
    uint8_t old[g_record_size];
    rw.record(i, old);
    if (ok) ok = rw.put(old, sizeof old, record_offset(i < p ? i : i + 1));
  }
  if (ok && p == count) ok = rw.put(rec, RECORD_DATA_SIZE, record_offset(p));
  if (ok) ok = rw.keep_tail(count + 1);
  if (!commit_rewrite(rw, ok, rows_after_insert(count, {p}))) return 0;

  g_puzzle_id[0] = e.id_lo;
  g_puzzle_id[1] = e.id_hi;
  copy_field(g_puzzle_title, PFILE_TITLE_SIZE, e.title);
  g_puzzle_has_url = (e.flags & ENTRY_HAS_URL) ? 1 : 0;
  g_puzzle_count = count + 1;
  g_case_num = p;
  mark_state_stored();
  return p + 1;
}

int delete_puzzle(int index) {
  const std::string path = pfile_path();
  if (index < 0) return 0;
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{"Can't delete puzzle-3\n"};
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw, true)) return 0;
  const PfileHeader& h = rw.header;
  const int count = rw.count;
  if (index >= count) return 0;

  PfileHeader out_header = h;
  out_header.count = count - 1;
  // The case number follows its record: it names the deleted one no more
  // (then 0), or moves down with the records after it.
  if (h.case_num == index)
    out_header.case_num = 0;
  else if (h.case_num > index)
    out_header.case_num = h.case_num - 1;
  uint8_t hb[PFILE_HEADER_SIZE];
  header_to_bytes(out_header, hb);
  bool ok = rw.put(hb, sizeof hb, 0);
  for (int i = 0, to = 0; ok && i < count; i++) {
    if (i == index) continue;
    uint8_t old[g_record_size];
    rw.record(i, old);
    ok = rw.put(old, sizeof old, record_offset(to++));
  }
  if (ok) ok = rw.keep_tail(count - 1);
  std::vector<uint8_t> removed(static_cast<size_t>(count), 0);
  removed[static_cast<size_t>(index)] = 1;
  if (!commit_rewrite(rw, ok, rows_after_removal(count, removed))) return 0;
  g_case_num = out_header.case_num;
  g_puzzle_count = listed_count(count - 1);
  return 1;
}

// ---- Titles, web addresses, ids ----------------------------------------------------------------

void set_puzzle_title(char* title, const char* path, int index) {
  PfileEntry e;
  const int fd = open_record_for_edit(path, index, O_RDWR, e);
  if (fd < 0) return;
  FileHandle f(fd);
  if (std::strlen(title) > static_cast<size_t>(PFILE_TITLE_MAX)) title[PFILE_TITLE_MAX] = 0;
  copy_field(e.title, PFILE_TITLE_SIZE, title);
  uint8_t bytes[PFILE_ENTRY_SIZE];
  entry_to_bytes(e, bytes);
  if (!write_or_restore(f.get(), bytes, sizeof bytes, record_offset(index))) {
    log_write_failure(path_or_current(path), errno);
    return;
  }
  pfile_written(path_or_current(path), record_offset(index), bytes, sizeof bytes);
}

int rw_puzzle_url(char* buffer, const char* path, int index, int write) {
  PfileEntry e;
  const int fd = open_record_for_edit(path, index, write ? O_RDWR : O_RDONLY, e);
  if (fd < 0) return 0;
  FileHandle f(fd);
  const off_t at = record_offset(index) + REC_URL;
  if (write) {
    char field[PUZZLE_URL_SIZE];
    copy_field(field, PUZZLE_URL_SIZE, buffer);
    const int32_t was = e.flags;
    e.flags = is_http_url(field) ? (e.flags | ENTRY_HAS_URL) : (e.flags & ~ENTRY_HAS_URL);
    // The flag and the address change together or not at all. Ended between
    // the two writes, the record holds no flag without its address: a flag
    // that goes is cleared before the address changes, one that comes is set
    // after it.
    const off_t flags_at = record_offset(index) + 4;
    uint8_t old_flags[4], new_flags[4];
    char old_field[PUZZLE_URL_SIZE];
    le::put32(new_flags, static_cast<uint32_t>(e.flags));
    const bool clear_first = (was & ENTRY_HAS_URL) && !(e.flags & ENTRY_HAS_URL);
    const bool set_last = !(was & ENTRY_HAS_URL) && (e.flags & ENTRY_HAS_URL);
    bool ok = platform::pread_full(f.get(), old_flags, sizeof old_flags, flags_at) == sizeof old_flags &&
              platform::pread_full(f.get(), old_field, sizeof old_field, at) == sizeof old_field;
    if (!ok) errno = EIO;
    if (ok && clear_first) ok = write_or_restore(f.get(), new_flags, sizeof new_flags, flags_at);
    if (ok && !write_or_restore(f.get(), field, sizeof field, at)) {
      if (clear_first) put_back(f.get(), old_flags, sizeof old_flags, flags_at);
      ok = false;
    }
    if (ok && set_last && !write_or_restore(f.get(), new_flags, sizeof new_flags, flags_at)) {
      put_back(f.get(), old_field, sizeof old_field, at);
      ok = false;
    }
    if (!ok) {
      log_write_failure(path_or_current(path), errno);
      return 0;
    }
    // The file as this run wrote it: the same record, with its new address.
    pfile_written(path_or_current(path), flags_at, new_flags, sizeof new_flags);
    pfile_written(path_or_current(path), at, field, sizeof field);
    return 1;
  }
  char field[PUZZLE_URL_SIZE] = {};
  if (platform::pread_full(f.get(), field, sizeof field, at) < 0) field[0] = 0;
  copy_field(buffer, PUZZLE_URL_SIZE, field);
  return 1;
}

int find_puzzle_id(const char* path, uint32_t id_lo, uint32_t id_hi) {
  FileHandle f(open_file(path_or_current(path), O_RDONLY));
  PfileHeader h;
  if (!f.ok() || !read_header(f.get(), h)) return -2;
  const int count = records_in(f.get(), h);
  for (int i = 0; i < count; i++) {
    PfileEntry e;
    if (!read_entry(f.get(), i, e)) break;
    if (e.id_lo == id_lo && e.id_hi == id_hi) return i;
  }
  return -1;
}

bool read_record_entry(const char* path, int index, PfileEntry& entry, char url[PUZZLE_URL_SIZE]) {
  FileHandle f(open_file(path_or_current(path), O_RDONLY));
  PfileHeader h;
  if (!f.ok() || !read_header(f.get(), h)) return false;
  if (index < 0 || index >= records_in(f.get(), h)) return false;
  if (!read_entry(f.get(), index, entry) || entry.magic != PFILE_MAGIC) return false;
  char field[PUZZLE_URL_SIZE] = {};
  if (platform::pread_full(f.get(), field, sizeof field, record_offset(index) + REC_URL) < 0) return false;
  copy_field(url, PUZZLE_URL_SIZE, field);
  return true;
}

// ---- Operations no command reaches ------------------------------------------------------------

int set_default_case(bool grid_record) {
  const std::string path = pfile_path();
  FileHandle f(open_file(path, O_RDWR));
  if (!f.ok()) {
    log_write_failure(path, errno);
    return 0;
  }
  // The header in place, over the file as known (another program's change
  // is taken first: the rows remembered, the current one too, follow it).
  sync_pfile(path);
  PfileHeader h;
  if (!read_header(f.get(), h)) {
    log_text("Can't set default case\n", 3);
    return 0;
  }
  if (!header_writable(h, path)) return 0;
  const int index = !grid_record ? static_cast<int>(g_puzzle_index) : is_last_pfile() != 0 ? grid_home(nullptr) : -1;
  if (index >= 0 && index < records_in(f.get(), h)) {
    h.case_num = index;
    if (!write_header_in_place(f.get(), h)) {
      log_write_failure(path, errno);
      return 0;
    }
    uint8_t head[PFILE_HEADER_SIZE];
    header_to_bytes(h, head);
    pfile_written(path, 0, head, sizeof head);
    g_case_num = index;
  }
  return 1;
}

void clear_stored_logic() {
  g_diag_truth_count = 0;
  g_diag_link_count = 0;
  g_diag_state = 0;
  setbits_zero(g_swap_truths);
  setbits_zero(g_swap_links);
  g_diagram_switch = 0;
  g_logic_mode.update([](uint32_t m) {
    return (m & ~static_cast<uint32_t>(MODE_CANDIDATES | MODE_COVER_GROUPS | MODE_AUTO)) | MODE_TRUTHS;
  });
}
