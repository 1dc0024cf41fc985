// The puzzle clipboard, the backup of the original puzzle and the memory of
// the last puzzle.
#include "engine/model/record_clipboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/clocks.h"
#include "engine/model/engine_state.h"
#include "engine/model/file_handle.h"
#include "engine/model/grid.h"
#include "engine/model/pfile_rewrite.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"
#include "platform/files.h"
#include "platform/paths.h"

int haveorgiload = 0;
char g_orig_pfile_name[PFILE_NAME_SIZE];
char g_orig_pfile_dir[PFILE_DIR_SIZE];
int g_orig_puzzle_index = 0;
int g_orig_puzzle_sel = 0;
uint32_t g_orig_puzzle_id[2];
char g_orig_puzzle_title[PFILE_TITLE_SIZE];
int g_orig_puzzle_has_url = 0;
int g_orig_record_url_found = 0;
char g_orig_record_url[PUZZLE_URL_SIZE];
int g_orig_unsaved = 0;
int g_orig_givens_replaced = 0;

int havelastload = 0;
char g_last_pfile_name[PFILE_NAME_SIZE];
char g_last_pfile_dir[PFILE_DIR_SIZE];
int g_last_puzzle_index = 0;
int g_last_puzzle_sel = 0;
uint32_t g_last_puzzle_id[2];

namespace {

// The records of the last Cut, while no paste has placed them.
CutRecords g_cut_waiting;
const EngineState kCutState{[] { g_cut_waiting = CutRecords{}; }};

const EngineState kState{haveorgiload,           g_orig_pfile_name,   g_orig_pfile_dir,      g_orig_puzzle_index,
                         g_orig_puzzle_sel,      g_orig_puzzle_id,    g_orig_puzzle_title,   g_orig_puzzle_has_url,
                         g_orig_record_url_found, g_orig_record_url,  g_orig_unsaved,        g_orig_givens_replaced,
                         havelastload,           g_last_pfile_name,   g_last_pfile_dir,      g_last_puzzle_index,
                         g_last_puzzle_sel,      g_last_puzzle_id};

constexpr char CLIPBOARD_WRITE_FAILED[] = "Can't write copy file\n";

std::string home_file(const char* name) {
  return g_home_dir[0] != 0 ? platform::join_path(g_home_dir, name) : std::string(name);
}

off_t record_offset(int index) {
  return static_cast<off_t>(PFILE_HEADER_SIZE) + static_cast<off_t>(index) * g_record_size;
}

bool read_header(int fd, PfileHeader& h) {
  uint8_t bytes[PFILE_HEADER_SIZE] = {};
  if (platform::pread_full(fd, bytes, sizeof bytes, 0) < 0) return false;
  header_from_bytes(h, bytes);
  return true;
}

// The records of an open puzzle file, as the store counts them: the header's
// count (none when negative), but never more than the file holds (a begun
// record counts, as the last one of a file is often short).
int records_in(int fd, const PfileHeader& h) {
  const int count = h.count < 0 ? 0 : h.count;
  const off_t size = platform::file_size(fd);
  if (size < 0) return count;
  const off_t body = size - PFILE_HEADER_SIZE;
  const off_t held = body <= 0 ? 0 : (body + g_record_size - 1) / g_record_size;
  return count <= held ? count : static_cast<int>(held);
}

// Record index of src as a whole 2000-byte record; what the file does not
// hold (the short tail of a last record) reads as zeros.
bool read_record(int src, int index, uint8_t (&rec)[g_record_size]) {
  std::memset(rec, 0, sizeof rec);
  return platform::pread_full(src, rec, sizeof rec, record_offset(index)) >= 0;
}

bool write_header(platform::ReplacementFile& out, const PfileHeader& h) {
  uint8_t bytes[PFILE_HEADER_SIZE];
  header_to_bytes(h, bytes);
  return out.write(bytes, sizeof bytes);
}

// Copies record index of src to the end of out.
bool copy_record(int src, int index, platform::ReplacementFile& out) {
  uint8_t rec[g_record_size];
  return read_record(src, index, rec) && out.write(rec, sizeof rec);
}

// The largest of the indices.
int largest(const uint16_t* indices, int count) {
  int top = 0;
  for (int i = 0; i < count; i++) top = std::max<int>(top, indices[i]);
  return top;
}

// The records named by indices as a set over a file of n records (every
// index below n).
std::vector<uint8_t> selection(const uint16_t* indices, int count, int n) {
  std::vector<uint8_t> chosen(static_cast<size_t>(n), 0);
  for (int i = 0; i < count; i++) chosen[indices[i]] = 1;
  return chosen;
}

// The remembered puzzle of a reload.
struct Memory {
  int& have;
  char* name;
  char* dir;
  int& index;
  int& sel;
  uint32_t* id;
};

Memory orig_memory() {
  return {haveorgiload, g_orig_pfile_name, g_orig_pfile_dir, g_orig_puzzle_index, g_orig_puzzle_sel, g_orig_puzzle_id};
}

Memory last_memory() {
  return {havelastload, g_last_pfile_name, g_last_pfile_dir, g_last_puzzle_index, g_last_puzzle_sel, g_last_puzzle_id};
}

void remember_file(const Memory& m) {
  copy_field(m.name, PFILE_NAME_SIZE, g_pfile_name);
  copy_field(m.dir, PFILE_DIR_SIZE, g_pfile_dir);
  m.id[0] = g_puzzle_id[0];
  m.id[1] = g_puzzle_id[1];
}

// Steps 2 to 4 of both reloads.
int reload(const Memory& m, bool orig) {
  if (!m.have) {
    log_text(orig ? "haveorgiload(0)\n" : "havelastload(0)\n", 4);
    return 0;
  }
  copy_field(g_pfile_name, PFILE_NAME_SIZE, m.name);
  copy_field(g_pfile_dir, PFILE_DIR_SIZE, m.dir);
  g_puzzle_index = m.index;
  g_puzzle_sel = m.sel;
  g_puzzle_id[0] = m.id[0];
  g_puzzle_id[1] = m.id[1];
  // The original is brought back once.
  if (orig) haveorgiload = 0;

  const int found = check_puzzle_id(nullptr, m.index);
  if (found == -2) {
    // The file is gone: the default file of the home folder becomes current.
    log_text(orig ? "Puzzle file is voreln.sud\n" : "Puzzle file set to voreln.sud\n", 1);
    const std::string dir = platform::join_path(g_home_dir[0] != 0 ? g_home_dir : ".", "puzzle");
    copy_field(g_pfile_dir, PFILE_DIR_SIZE, dir.c_str());
    copy_field(g_pfile_name, PFILE_NAME_SIZE, DEFAULT_PFILE_NAME);
    g_puzzle_index = -1;
    g_puzzle_sel = 0;
  } else if (found == -1) {
    // The record moved, or holds another puzzle now: looked up by its id.
    const int at = find_puzzle_id(nullptr, m.id[0], m.id[1]);
    if (at >= 0) {
      log_text("Puzzle number reassigned\n", 1);
      g_puzzle_index = at;
      g_puzzle_sel = at;
    } else {
      g_puzzle_index = -1;
      g_puzzle_sel = 0;
    }
  }
  if (g_puzzle_index != -1) return RELOAD_INDEX;
  m.have = 0;
  return RELOAD_NONE;
}

// A reload found the current puzzle in record g_puzzle_index of the current
// file: its title and web-address flag as the record holds them now (the
// explorer edits them in the file, and a resave would otherwise write the
// buffer's older ones over them), and its web address into url. False, with
// nothing changed, when the record cannot be read.
bool take_record_entry(char* url) {
  PfileEntry e;
  char stored[PUZZLE_URL_SIZE];
  if (!read_record_entry(nullptr, g_puzzle_index, e, stored)) return false;
  copy_field(g_puzzle_title, PFILE_TITLE_SIZE, e.title);
  g_puzzle_has_url = (e.flags & ENTRY_HAS_URL) ? 1 : 0;
  copy_field(url, PUZZLE_URL_SIZE, stored);
  return true;
}

}  // namespace

// ---- The clipboard file ----------------------------------------------------------------

int clipboard_records(int32_t count, long long size) {
  if (count < 0 || count > MAX_PUZZLES - 1) return -1;
  const long long whole = PFILE_HEADER_SIZE + static_cast<long long>(count) * g_record_size;
  return size == whole ? count : -1;
}

void clear_record_clipboard() { ::unlink(home_file(CLIPBOARD_FILE_NAME).c_str()); }

int copy_records(const uint16_t* indices, int count) {
  if (count <= 0 || indices == nullptr) return 0;
  FileHandle src(open_file(current_pfile_path(), O_RDONLY));
  if (!src.ok()) {
    log_text("Can't open puzzle file4\n", 3);
    return 0;
  }
  platform::ReplacementFile out;
  if (!out.open(home_file(CLIPBOARD_FILE_NAME), REWRITE_FILE_NAME)) {
    log_text("Can't open copy file4\n", 3);
    return 0;
  }
  PfileHeader h;
  if (!read_header(src.get(), h)) {
    log_text("Can't open puzzle file4\n", 3);
    return 0;
  }
  const int n = records_in(src.get(), h);
  if (largest(indices, count) >= n) {
    log_text("Cut beyond end of file4\n", 3);
    return 0;
  }
  const std::vector<uint8_t> chosen = selection(indices, count, n);
  PfileHeader clip = h;
  clip.count = static_cast<int32_t>(std::count(chosen.begin(), chosen.end(), 1));
  bool ok = write_header(out, clip);
  for (int i = 0; ok && i < n; i++)
    if (chosen[i]) ok = copy_record(src.get(), i, out);
  if (!ok || !out.commit()) {
    log_text(CLIPBOARD_WRITE_FAILED, 3);
    return 0;
  }
  return 1;
}

int cut_records(const uint16_t* indices, int count, int follow) {
  if (count <= 0 || indices == nullptr) return -2;
  const std::string path = current_pfile_path();
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{"Can't delete puzzle file\n", "Can't open temp file-3\n",
                                     "Can't delete puzzle file\n"};
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw)) return -2;
  const FileHandle& src = rw.src;
  platform::ReplacementFile& out = rw.out;
  const PfileHeader& h = rw.header;
  const int n = rw.count;
  const int first_cut = *std::min_element(indices, indices + count);
  if (largest(indices, count) >= n) {
    log_text("Cut beyond end of file\n", 3);
    return -2;
  }
  const std::vector<uint8_t> chosen = selection(indices, count, n);
  const int kept = n - static_cast<int>(std::count(chosen.begin(), chosen.end(), 1));

  PfileHeader cut = h;
  cut.count = kept;
  // The case number names the record that now follows the first one cut.
  cut.case_num = kept == 0 ? 0 : std::min(first_cut, kept - 1);
  bool ok = write_header(out, cut);
  int result = -1;
  for (int i = 0, to = 0; ok && i < n; i++) {
    if (chosen[i]) continue;
    if (i == follow) result = to;
    ok = copy_record(src.get(), i, out);
    to++;
  }
  if (!ok || !out.commit()) {
    log_text(PFILE_WRITE_FAILED, 3);
    return -2;
  }
  g_case_num = cut.case_num;
  g_puzzle_count = kept;
  // Records of an earlier Cut waiting to go back into this file: their
  // place moves up with the records removed before it.
  if (g_cut_waiting.count() > 0 && g_cut_waiting.path == path) {
    int before = 0;
    for (int i = 0; i < n && i < g_cut_waiting.position; i++) before += chosen[static_cast<size_t>(i)];
    g_cut_waiting.position -= before;
  }
  return result;
}

int paste_records(int position) {
  if (position < 0) return 0;
  const std::string path = current_pfile_path();
  // The clipboard file opens once the puzzle file is open, before the write
  // check.
  FileHandle clip(-1);
  const auto open_clip = [&clip] {
    clip.reset(open_file(home_file(CLIPBOARD_FILE_NAME), O_RDONLY));
    if (clip.ok()) return true;
    log_text("Can't open copy file5\n", 3);
    return false;
  };
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{"Can't open puzzle file5\n", "Can't open out file5\n",
                                     "Can't open puzzle file5\n"};
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw, open_clip)) return 0;
  const FileHandle& src = rw.src;
  platform::ReplacementFile& out = rw.out;
  const PfileHeader& h = rw.header;
  const int n = rw.count;

  // Only a clipboard file that holds exactly the whole records its header
  // counts is pasted: a short or damaged one is refused as it is.
  PfileHeader ch;
  const off_t clip_size = platform::file_size(clip.get());
  const int pasted = (clip_size >= PFILE_HEADER_SIZE && read_header(clip.get(), ch))
                         ? clipboard_records(ch.count, static_cast<long long>(clip_size))
                         : -1;
  if (pasted < 0) {
    log_printf(3, "Damaged copy file: %lld bytes\n", static_cast<long long>(clip_size));
    return 0;
  }
  if (pasted == 0) return 0;

  const int p = std::min(position, n);
  if (n + pasted > MAX_PUZZLES - 1) {
    log_printf(4, "File limit: %d puzzles\n", MAX_PUZZLES);
    return 0;
  }
  const int total = n + pasted;
  PfileHeader joined = h;
  joined.count = total;
  joined.case_num = p < total ? p : total - 1;
  bool ok = write_header(out, joined);
  for (int i = 0; ok && i < p; i++) ok = copy_record(src.get(), i, out);
  for (int i = 0; ok && i < pasted; i++) {
    uint8_t rec[g_record_size];
    ok = read_record(clip.get(), i, rec);
    if (!ok) break;
    // Each pasted record is a puzzle of its own: a new id, and its title
    // kept within its 91 characters.
    PfileEntry e;
    entry_from_bytes(e, rec);
    const uint32_t low = static_cast<uint32_t>(new_puzzle_id());
    e.id_lo = low;
    e.id_hi = (low & 0x80000000u) ? 0xFFFFFFFFu : 0;
    entry_to_bytes(e, rec);
    ok = out.write(rec, sizeof rec);
  }
  for (int i = p; ok && i < n; i++) ok = copy_record(src.get(), i, out);
  if (!ok || !out.commit()) {
    log_text(PFILE_WRITE_FAILED, 3);
    return 0;
  }
  g_case_num = joined.case_num;
  g_puzzle_count = total;
  // Records of a Cut have a place now.
  g_cut_waiting = CutRecords{};
  return pasted;
}

// ---- Cut records waiting for a paste --------------------------------------------------------

namespace {

constexpr char PUT_BACK_FAILED[] = "Can't put back cut puzzles\n";

// The records inserted into the puzzle file at path before position (at
// most its count), with their ids; the case number follows its record. The
// index of the first, or -1 (logged) when the file cannot take them.
int insert_records(const std::string& path, int position, const CutRecords& cut) {
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{PUT_BACK_FAILED, PUT_BACK_FAILED, PUT_BACK_FAILED};
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw)) return -1;
  const int n = rw.count;
  const int k = cut.count();
  if (n + k > MAX_PUZZLES - 1) {
    log_printf(4, "File limit: %d puzzles\n", MAX_PUZZLES);
    return -1;
  }
  const int p = std::clamp(position, 0, n);
  PfileHeader h = rw.header;
  h.count = n + k;
  if (h.case_num >= p) h.case_num += k;
  bool ok = write_header(rw.out, h);
  for (int i = 0; ok && i < p; i++) ok = copy_record(rw.src.get(), i, rw.out);
  ok = ok && rw.out.write(cut.records.data(), cut.records.size());
  for (int i = p; ok && i < n; i++) ok = copy_record(rw.src.get(), i, rw.out);
  if (!ok || !rw.out.commit()) {
    log_text(PFILE_WRITE_FAILED, 3);
    return -1;
  }
  return p;
}

// A new puzzle file in dir that holds the records alone, named after stem
// ("STEM-cut.sud", then "STEM-cut-2.sud" and on: never a name in use); its
// path, or empty.
std::string new_file_of(const std::string& dir, const std::string& stem, const CutRecords& cut) {
  for (int n = 1; n <= 100; n++) {
    const std::string name = stem + (n == 1 ? std::string("-cut") : "-cut-" + std::to_string(n)) + ".sud";
    const std::string path = platform::join_path(dir, name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, platform::NEW_FILE_MODE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    PfileHeader h{};
    h.count = cut.count();
    h.version = PFILE_VERSION;
    uint8_t hb[PFILE_HEADER_SIZE];
    header_to_bytes(h, hb);
    bool ok = platform::write_all(fd, hb, sizeof hb) &&
              platform::write_all(fd, cut.records.data(), cut.records.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) return path;
    // The file is this call's own: it goes again.
    ::unlink(path.c_str());
    return {};
  }
  return {};
}

}  // namespace

CutRecords note_cut_records(int position) {
  CutRecords earlier = take_cut_records();
  FileHandle clip(open_file(home_file(CLIPBOARD_FILE_NAME), O_RDONLY));
  PfileHeader h;
  const off_t size = clip.ok() ? platform::file_size(clip.get()) : -1;
  const int k = (size >= PFILE_HEADER_SIZE && read_header(clip.get(), h))
                    ? clipboard_records(h.count, static_cast<long long>(size))
                    : -1;
  CutRecords cut;
  cut.path = current_pfile_path();
  cut.position = position;
  cut.records.resize(static_cast<size_t>(k > 0 ? k : 0) * g_record_size);
  if (k <= 0 || platform::pread_full(clip.get(), cut.records.data(), cut.records.size(), PFILE_HEADER_SIZE) !=
                    static_cast<ssize_t>(cut.records.size())) {
    log_text("Can't open copy file6\n", 3);
    return earlier;
  }
  g_cut_waiting = std::move(cut);
  return earlier;
}

CutRecords take_cut_records() {
  CutRecords cut = std::move(g_cut_waiting);
  g_cut_waiting = CutRecords{};
  return cut;
}

int cut_records_waiting() { return g_cut_waiting.count() > 0 ? 1 : 0; }

PutBack put_back_records(const CutRecords& cut) {
  PutBack r;
  r.count = cut.count();
  if (r.count == 0) return r;
  const int at = insert_records(cut.path, cut.position, cut);
  if (at >= 0) {
    r.path = cut.path;
    r.position = at;
    log_printf(4, "%d cut puzzle%s put back in %s, from number %d\n", r.count, r.count == 1 ? "" : "s",
               cut.path.c_str(), at + 1);
    return r;
  }
  // Their file refused them: a file of their own, where the user finds it.
  std::string stem = cut.path.substr(cut.path.rfind('/') + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".sud") == 0) stem.resize(stem.size() - 4);
  const std::string home = g_home_dir[0] != 0 ? std::string(g_home_dir) : std::string(".");
  for (const std::string& dir : {platform::dir_name(cut.path), platform::join_path(home, "puzzle"), home}) {
    r.path = new_file_of(dir, stem, cut);
    if (r.path.empty()) continue;
    r.position = 0;
    r.own_file = true;
    log_printf(3, "%d cut puzzle%s could not go back to %s: kept in %s\n", r.count, r.count == 1 ? "" : "s",
               cut.path.c_str(), r.path.c_str());
    return r;
  }
  log_printf(3, "%d cut puzzle%s could not go back to %s, nor into a file of their own\n", r.count,
             r.count == 1 ? "" : "s", cut.path.c_str());
  return r;
}

// ---- Backup and reloads -----------------------------------------------------------------------

void backup_puzzle() {
  haveorgiload = 0;
  const Memory m = orig_memory();
  remember_file(m);
  g_orig_puzzle_index = g_puzzle_index;
  g_orig_puzzle_sel = g_puzzle_sel;
  copy_field(g_orig_puzzle_title, PFILE_TITLE_SIZE, g_puzzle_title);
  g_orig_puzzle_has_url = g_puzzle_has_url;
  g_orig_unsaved = state_changed_since_stored();
  g_orig_givens_replaced = g_givens_replaced;

  uint8_t bytes[BACKUP_SIZE];
  std::memcpy(bytes, g_cube, CUBE_BYTES);
  settings_to_bytes(bytes + CUBE_BYTES);
  platform::ReplacementFile out;
  if (!out.open(home_file(BACKUP_FILE_NAME), REWRITE_FILE_NAME)) {
    log_text("Can't open backup file\n", 3);
    return;
  }
  if (!out.write(bytes, sizeof bytes) || !out.commit()) {
    log_text("Can't write backup file\n", 3);
    return;
  }
  haveorgiload = 1;
}

int reload_orig_puzzle() {
  const int code = reload(orig_memory(), true);
  if (code == 0) return code;
  // The backup's load brings back the cube and the settings block; the rest
  // of the puzzle's entry comes back here. A record found again gives them
  // as it holds them now (the web address at the backup's load, which would
  // put the backup's back); only a puzzle whose record is gone, and which
  // lives in the buffer, takes them from the memory of the opening.
  g_orig_record_url_found = 0;
  if (code == RELOAD_INDEX && take_record_entry(g_orig_record_url)) {
    g_orig_record_url_found = 1;
  } else {
    copy_field(g_puzzle_title, PFILE_TITLE_SIZE, g_orig_puzzle_title);
    g_puzzle_has_url = g_orig_puzzle_has_url;
  }
  return code;
}

void mark_backup_loaded() {
  // The web address of the record found again, over the backup's.
  if (g_orig_record_url_found) copy_field(g_puzzle_url, PUZZLE_URL_SIZE, g_orig_record_url);
  g_orig_record_url_found = 0;
  mark_state_stored();
  if (g_orig_unsaved) mark_state_unsaved();
  g_givens_replaced = g_orig_givens_replaced;
  // No record the grid was detached from comes back with it: a resave finds
  // its record by the reload alone.
  g_replaced_slot = -1;
}

int reload_last_puzzle() {
  const int code = reload(last_memory(), false);
  // The grid is that record's puzzle: its title and web address as the
  // record holds them now.
  if (code == RELOAD_INDEX) take_record_entry(g_puzzle_url);
  return code;
}

void save_last(int flag) {
  if (flag == 0 && !havelastload) {
    log_text("Save last:can't do that\n", 3);
    return;
  }
  g_last_puzzle_index = g_puzzle_index;
  g_last_puzzle_sel = g_puzzle_sel;
  if (flag != 0) {
    remember_file(last_memory());
    havelastload = 1;
  }
  set_main_title(g_last_pfile_dir, g_last_pfile_name, g_puzzle_index);
}

int is_last_pfile() {
  if (!havelastload) return 0;
  return std::strcmp(g_last_pfile_name, g_pfile_name) == 0 && std::strcmp(g_last_pfile_dir, g_pfile_dir) == 0 ? 1 : 0;
}

void forget_last() { havelastload = 0; }

void save_last_index() {
  if (havelastload)
    save_last(0);
  else
    set_main_title(g_pfile_dir, g_pfile_name, g_puzzle_index);
}

void detach_from_record() {
  mark_givens_replaced();
  if (g_puzzle_index == -1) return;
  g_replaced_slot = g_puzzle_index.load();
  g_puzzle_index = -1;
  save_last_index();
  refresh_puzzle_list(1);
}

int replaced_record() {
  if (g_puzzle_index != -1 || g_givens_replaced == 0) return -1;
  const int slot = g_replaced_slot;
  return slot >= 0 && is_last_pfile() != 0 ? slot : -1;
}
