// The puzzle clipboard, the backup of the original puzzle and the memory of
// the last puzzle.
#include "engine/model/record_clipboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/clocks.h"
#include "engine/model/engine_state.h"
#include "engine/model/file_handle.h"
#include "engine/model/grid.h"
#include "engine/model/le_bytes.h"
#include "engine/model/own_files.h"
#include "engine/model/pfile_known.h"
#include "engine/model/pfile_rewrite.h"
#include "engine/model/protocol.h"
#include "engine/model/undo.h"
#include "platform/entry_paths.h"
#include "platform/file_calls.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/op_records.h"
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
int g_orig_unsaved = 0;
int g_orig_in_buffer = 0;

int havelastload = 0;
char g_last_pfile_name[PFILE_NAME_SIZE];
char g_last_pfile_dir[PFILE_DIR_SIZE];
int g_last_puzzle_index = 0;
int g_last_puzzle_sel = 0;
uint32_t g_last_puzzle_id[2];
int g_home_row = -1;
SharedWord<int> g_grid_file_library{1};

namespace {

// The original is remembered (its file, row, record, title), also where its
// backup could not be written; used once, as the backup.
int g_orig_remembered = 0;
// The state the grid was in when the original was remembered, and the loads
// and stores (save_last(1)) made until then: the grid is still the original
// while neither changed.
uint32_t g_orig_serial = 0;
uint32_t g_orig_loads = 0;
uint32_t g_loads = 0;
// The last backup's failure ("" when it was written).
std::string g_backup_failure;
const EngineState kOrigState{[] {
  g_orig_remembered = 0;
  g_orig_serial = 0;
  g_orig_loads = 0;
  g_loads = 0;
  g_backup_failure.clear();
}};

// The records of the last Cut, while no paste has placed them.
CutRecords g_cut_waiting;
// Cut records on their way back (put_back_records), whose rows follow the
// changes of their file as the waiting ones' do.
CutRecords* g_cut_in_hand = nullptr;
// The records the last Copy put into the clipboard file (the first step of
// a Cut), kept until the Cut takes them: records of a Cut whose clipboard
// cannot be read back wait from here.
CutRecords g_last_copy;
// What the last removal of records did to the file's last puzzle used (the
// fields of CutRecords that say it), for the Cut that notes them next.
CutRecords g_last_removal;
// Cut puzzles that a put-back could place nowhere else stay in the clipboard
// file: their number (0: it holds none such).
int g_clipboard_keeps = 0;
// The record that names those for the next start (op_records.h); empty: none.
std::string g_clipboard_keeps_record;
// The clipboard file at its name is this run's own (written by it, or gone
// since): one this run finds there was left by a run that ended while cut
// puzzles waited in it, or kept such when no put-back could place them.
bool g_clipboard_ours = false;
const EngineState kCutState{[] {
  g_cut_waiting = CutRecords{};
  g_last_copy = CutRecords{};
  g_last_removal = CutRecords{};
  g_clipboard_keeps = 0;
  g_clipboard_keeps_record.clear();
  g_clipboard_ours = false;
  g_cut_in_hand = nullptr;
}};

const EngineState kState{haveorgiload,           g_orig_pfile_name,   g_orig_pfile_dir,      g_orig_puzzle_index,
                         g_orig_puzzle_sel,      g_orig_puzzle_id,    g_orig_puzzle_title,   g_orig_puzzle_has_url,
                         g_orig_record_url_found, g_orig_unsaved, g_orig_in_buffer,
                         havelastload,           g_last_pfile_name,   g_last_pfile_dir,      g_last_puzzle_index,
                         g_last_puzzle_sel,      g_last_puzzle_id,    g_home_row, g_grid_file_library};

std::string home_file(const char* name) {
  return g_home_dir[0] != 0 ? platform::join_path(g_home_dir, name) : std::string(name);
}

// The home folder ("." while none is set).
std::string home_folder() { return g_home_dir[0] != 0 ? std::string(g_home_dir) : std::string("."); }

// The home's puzzle folder, where the explorer shows the user's puzzle files.
std::string home_puzzle_folder() { return platform::join_path(home_folder(), "puzzle"); }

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

// The remembered puzzle of a reload: its file, the record the grid belonged
// to (its row, which follows every change of the file), the selection and
// the id.
struct Memory {
  int& have;
  char* name;
  char* dir;
  int& row;
  int& sel;
  uint32_t* id;
};

Memory orig_memory() {
  return {haveorgiload, g_orig_pfile_name, g_orig_pfile_dir, g_orig_puzzle_index, g_orig_puzzle_sel, g_orig_puzzle_id};
}

// The current file is the grid's record's own (or no record is remembered).
bool own_file_current();

// Steps 2 to 4 of both reloads: the memory's file current again, the grid's
// record its row there (as it moved with the file's changes since; another
// program's change is taken now: the row follows its record, or is
// dropped), the selection and the id. RELOAD_INDEX while the record stands,
// RELOAD_NONE otherwise (the file gone: the home folder's default file).
int reload(const Memory& m, bool orig) {
  if (!m.have) {
    log_text(orig ? NO_ORIG_PUZZLE_TEXT : NO_LAST_PUZZLE_TEXT, 4);
    return 0;
  }
  copy_field(g_pfile_name, PFILE_NAME_SIZE, m.name);
  copy_field(g_pfile_dir, PFILE_DIR_SIZE, m.dir);
  g_puzzle_sel = m.sel;
  g_puzzle_id[0] = m.id[0];
  g_puzzle_id[1] = m.id[1];
  if (orig) {
    // The original comes back with its record; it is brought back once.
    copy_field(g_last_pfile_name, PFILE_NAME_SIZE, m.name);
    copy_field(g_last_pfile_dir, PFILE_DIR_SIZE, m.dir);
    havelastload = 1;
    g_home_row = m.row;
    haveorgiload = 0;
    g_orig_remembered = 0;
  }
  if (sync_pfile(current_pfile_path()) == PfileNow::kUnreadable) {
    // The file is gone: the default file of the home folder becomes current.
    log_text(orig ? "Puzzle file is voreln.sud\n" : "Puzzle file set to voreln.sud\n", 1);
    const std::string dir = home_puzzle_folder();
    copy_field(g_pfile_dir, PFILE_DIR_SIZE, dir.c_str());
    copy_field(g_pfile_name, PFILE_NAME_SIZE, DEFAULT_PFILE_NAME);
    // The grid belongs to no record: the title names the file current now.
    copy_field(g_last_pfile_dir, PFILE_DIR_SIZE, dir.c_str());
    copy_field(g_last_pfile_name, PFILE_NAME_SIZE, DEFAULT_PFILE_NAME);
    g_home_row = -1;
    g_puzzle_index = -1;
    g_puzzle_sel = 0;
  }
  grid_record_update();
  if (g_home_row >= 0) return RELOAD_INDEX;
  m.have = 0;
  return RELOAD_NONE;
}

// A reload found the current puzzle in its record g_puzzle_index of the
// current file: its title and web-address flag as the record holds them now
// (the explorer edits them in the file, and a resave would otherwise write
// the buffer's older ones over them), and its web address into url. False,
// with nothing changed, when the grid is not in its record or the record
// cannot be read.
bool take_record_entry(char* url) {
  if (g_home_row < 0) return false;
  PfileEntry e;
  char stored[PUZZLE_URL_SIZE];
  if (!read_record_entry(nullptr, g_home_row, e, stored)) return false;
  copy_field(g_puzzle_title, PFILE_TITLE_SIZE, e.title);
  g_puzzle_has_url = (e.flags & ENTRY_HAS_URL) ? 1 : 0;
  copy_field(url, PUZZLE_URL_SIZE, stored);
  if (e.flags & ENTRY_HAS_ID) {
    g_puzzle_id[0] = e.id_lo;
    g_puzzle_id[1] = e.id_hi;
  }
  return true;
}

const char* plural(int n) { return n == 1 ? "" : "s"; }

// ---- The record of cut puzzles in no puzzle file ---------------------------------------------

constexpr char kCutRecordPrefix[] = "cut";
constexpr char kCutRecordFirstLine[] = "vorel cut puzzles 3\n";
// The earlier forms, each still read: the second names its files by their
// whole paths (the third those in the home folder relative to it); the first
// also said nothing of when the puzzles left their file ("out"): they had,
// where the run got that far.
constexpr char kCutRecordFirstLineV2[] = "vorel cut puzzles 2\n";
constexpr char kCutRecordFirstLineV1[] = "vorel cut puzzles 1\n";

// A record's bytes in one number (FNV-1a), to know it again in another file.
uint64_t record_hash(const uint8_t* rec) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (int i = 0; i < g_record_size; i++) h = (h ^ rec[i]) * 0x100000001b3ULL;
  return h;
}

// A record as a paste would leave it, whatever its id: the id words cleared,
// the flag that says it has one off, its title's last byte 0 (a paste, and a
// load of a record without an id, change no more than these). Two records
// of one puzzle file are the same puzzle when their forms are equal.
void pasted_form(uint8_t* rec) {
  PfileEntry e;
  entry_from_bytes(e, rec);
  e.id_lo = 0;
  e.id_hi = 0;
  e.flags &= ~ENTRY_HAS_ID;
  entry_to_bytes(e, rec);
}

uint64_t pasted_form_hash(const uint8_t* rec) {
  uint8_t form[g_record_size];
  std::memcpy(form, rec, sizeof form);
  pasted_form(form);
  return record_hash(form);
}

// Notes in the record (when there is one) that the file at path keeps the
// cut puzzles while it is the entry identity names (entry_identity): a file
// the program made there (noted once made), or one it moves there (noted
// before the move with the identity of the entry moved, which the move
// keeps). Whatever else stands at that name (a file of the user's at a name
// tried) is never taken for it. False, errno set, when the record could not
// take the line; true when there is no record.
bool note_keeper(const std::string& record, const std::string& path, const std::string& identity) {
  if (record.empty()) return true;
  return platform::append_to_record(record, "keeper " + platform::record_word(path) + " " + identity + "\n");
}

// ---- The file that keeps cut records -----------------------------------------------------

// Moves the file at from to a new name, "cut-puzzles-XXXXXX.sud", in the
// home's puzzle folder, where the explorer shows it, else (that folder gone,
// not writable, on another file system) in the home folder; never replacing
// anything (a rename: no room on the disk needed). 0 with the new path in
// to, or the errno. The record of the cut puzzles the file keeps (when
// given) notes each name, with the identity of the file moved, before the
// rename to it; when it cannot, the file stays where it is.
int move_aside(const std::string& from, std::string& to, const std::string& record = std::string()) {
  int error = EEXIST;
  const std::string moved = platform::entry_identity(from);
  for (const std::string& dir : {home_puzzle_folder(), home_folder()}) {
    for (int attempt = 0; attempt < 100; attempt++) {
      const std::string name = platform::join_path(dir, "cut-puzzles-" + platform::scratch_tail() + ".sud");
      if (!note_keeper(record, name, moved)) return errno != 0 ? errno : EIO;
      const platform::FileOpResult r = platform::rename_entry(from, name);
      if (r.ok()) {
        to = name;
        return 0;
      }
      error = r.error;
      if (error != EEXIST) break;
    }
    // Nothing there to move.
    if (error == ENOENT && !platform::path_exists(dir)) continue;
    if (error == ENOENT) return error;
  }
  return error;
}

// Whose cut puzzles the clipboard file at clip keeps, by the records of Cuts
// (a home folder without a lock lets two runs share it): kGoing, those of
// another run that may still be going, which alone moves or removes it;
// kEnded, those of a run that has ended; kUnnamed where no record names the
// file that stands there now as keeping them.
enum class ClipboardRun { kUnnamed, kGoing, kEnded };
ClipboardRun clipboard_run(const std::string& clip) {
  const std::string dir = platform::operation_records();
  if (dir.empty()) return ClipboardRun::kUnnamed;
  const std::string me = platform::this_run_words();
  ClipboardRun found = ClipboardRun::kUnnamed;
  for (const std::string& record : platform::lasting_records(dir, kCutRecordPrefix)) {
    FileHandle f(open_own_file(record));
    std::string text(1 << 20, '\0');
    const ssize_t got = f.ok() ? platform::read_full(f.get(), text.data(), text.size()) : -1;
    if (got <= 0 || got == static_cast<ssize_t>(text.size())) continue;
    text.resize(static_cast<size_t>(got));
    if (text.rfind(kCutRecordFirstLine, 0) != 0 && text.rfind(kCutRecordFirstLineV2, 0) != 0) continue;
    std::string run;
    bool names_clip = false;
    for (size_t at = std::strlen(kCutRecordFirstLine), end; (end = text.find('\n', at)) != std::string::npos;
         at = end + 1) {
      const std::string line = text.substr(at, end - at);
      if (line.rfind("run ", 0) == 0) run = line.substr(4);
      if (line.rfind("keeper ", 0) != 0) continue;
      const size_t blank = line.find(' ', 7);
      if (blank == std::string::npos) continue;
      const std::string path = platform::record_path(line.substr(7, blank - 7), dir);
      names_clip = names_clip || (platform::same_entry(path, clip) && platform::is_entry(clip, line.substr(blank + 1)));
    }
    if (!names_clip || run == me) continue;
    if (!platform::run_has_ended(run)) return ClipboardRun::kGoing;
    found = ClipboardRun::kEnded;
  }
  return found;
}

// The clipboard file may be replaced or removed: it keeps no cut puzzles that
// are nowhere else, or it has been moved aside with them (waiting ones keep
// them there; *moved_waiting tells). False, logged, when it keeps such and
// cannot be moved (errno the reason). What stands at its name that the
// program never puts there (a link, a pipe, a folder) is moved aside first
// and kept, or the clipboard is not free (own_file_ready). Nor is one this
// run did not write free (errno EBUSY): while it keeps the cut puzzles of
// another run that is still going (logged); and, to be removed rather than
// replaced (the explorer's closing), where another run may be going and no
// Cut of an ended run names it (it may be the going run's copy).
bool free_clipboard(bool replacing, bool* moved_waiting = nullptr) {
  if (moved_waiting != nullptr) *moved_waiting = false;
  const std::string clip = home_file(CLIPBOARD_FILE_NAME);
  if (!own_file_ready(clip)) return false;
  const bool waiting = g_cut_waiting.count() > 0 && g_cut_waiting.file == clip;
  if (!waiting && g_clipboard_keeps == 0 && !g_clipboard_ours) {
    // Another run's that goes on: left to it.
    const ClipboardRun whose = clipboard_run(clip);
    if (whose == ClipboardRun::kGoing) {
      log_printf(3, "%s keeps the cut puzzles of another run that is still going: left to it\n", clip.c_str());
      errno = EBUSY;
      return false;
    }
    // Where another run may be going, one that no Cut names may be that
    // run's copy: the closing leaves it, a Copy moves it aside as below.
    if (!replacing && whose == ClipboardRun::kUnnamed && !platform::sole_run()) {
      errno = EBUSY;
      return false;
    }
    // An earlier run's: its puzzles may be nowhere else.
    g_clipboard_ours = true;
    std::string aside;
    const int error = move_aside(clip, aside);
    if (error == 0) {
      log_printf(3, "Puzzles of an earlier run kept in %s\n", aside.c_str());
    } else if (error != ENOENT) {
      g_clipboard_ours = false;
      log_printf(3, "Puzzles of an earlier run kept in %s: it can't be moved aside (%s)\n", clip.c_str(),
                 platform::error_text(error).c_str());
      errno = error;
      return false;
    }
    return true;
  }
  if (!waiting && g_clipboard_keeps == 0) return true;
  const int count = waiting ? g_cut_waiting.count() : g_clipboard_keeps;
  std::string aside;
  const int error = move_aside(clip, aside, waiting ? g_cut_waiting.record : g_clipboard_keeps_record);
  if (error == ENOENT) {
    // Gone meanwhile: nothing of theirs to keep.
    if (waiting) g_cut_waiting.file.clear();
    g_clipboard_keeps = 0;
    return true;
  }
  if (error != 0) {
    log_printf(3, "%d cut puzzle%s kept in %s: it can't be moved aside (%s)\n", count, plural(count), clip.c_str(),
               platform::error_text(error).c_str());
    errno = error;
    return false;
  }
  if (waiting) {
    g_cut_waiting.file = aside;
    if (moved_waiting != nullptr) *moved_waiting = true;
  } else {
    log_printf(3, "%d cut puzzle%s kept in %s\n", count, plural(count), aside.c_str());
    g_clipboard_keeps = 0;
    // The log says where they are.
    platform::remove_record(g_clipboard_keeps_record);
    g_clipboard_keeps_record.clear();
  }
  return true;
}

}  // namespace

// ---- The clipboard file ----------------------------------------------------------------

int clipboard_records(int32_t count, long long size) {
  if (count < 0 || count > MAX_PUZZLES - 1) return -1;
  const long long whole = PFILE_HEADER_SIZE + static_cast<long long>(count) * g_record_size;
  return size == whole ? count : -1;
}

void clear_record_clipboard() {
  g_last_copy = CutRecords{};
  if (!free_clipboard(false)) return;
  platform::plain_unlink(home_file(CLIPBOARD_FILE_NAME));
}

int copy_records(const uint16_t* indices, int count) {
  if (count <= 0 || indices == nullptr) return 0;
  FileHandle src(open_file(current_pfile_path(), O_RDONLY));
  if (!src.ok()) {
    log_text("Can't open puzzle file4\n", 3);
    return 0;
  }
  PfileHeader h;
  if (!read_header(src.get(), h)) {
    log_text("Can't open puzzle file4\n", 3);
    return 0;
  }
  // A file that is no puzzle file holds no records to copy (its bytes would
  // be pasted as records); the clipboard keeps what it holds.
  if (!is_pfile_header(h)) {
    log_printf(3, "%s is no puzzle file: nothing copied\n", current_pfile_path().c_str());
    return 0;
  }
  // The file read once, whole: the rows of the list, while it holds what
  // the list was read from, are copied from these bytes; refused before the
  // clipboard is touched.
  std::vector<uint8_t> bytes;
  if (!read_pfile_bytes(src.get(), bytes)) {
    log_text("Can't open puzzle file4\n", 3);
    return 0;
  }
  if (!pfile_holds_its_list(current_pfile_path(), "nothing copied", &bytes)) return -1;
  uint8_t head[PFILE_HEADER_SIZE] = {};
  std::memcpy(head, bytes.data(), std::min(bytes.size(), sizeof head));
  header_from_bytes(h, head);
  if (!is_pfile_header(h)) {
    log_printf(3, "%s is no puzzle file: nothing copied\n", current_pfile_path().c_str());
    return 0;
  }
  const int n = pfile_bytes_count(bytes);
  if (largest(indices, count) >= n) {
    log_text("Cut beyond end of file4\n", 3);
    return 0;
  }
  // Cut puzzles the clipboard file keeps, and whatever else stands at its
  // name, go aside before its replacement is made at that name (a link there
  // would lead the replacement elsewhere).
  const std::string target = home_file(CLIPBOARD_FILE_NAME);
  bool moved_waiting = false;
  if (!free_clipboard(true, &moved_waiting)) {
    log_write_failure(target, errno);
    return 0;
  }
  // The clipboard as it was: waiting records moved aside come back.
  const auto restore = [&] {
    std::string& kept = g_cut_waiting.file;
    if (!moved_waiting) return;
    // Not noted, not moved back: the record names them where they wait.
    if (!note_keeper(g_cut_waiting.record, target, platform::entry_identity(kept))) {
      log_write_failure(g_cut_waiting.record, errno);
      return;
    }
    const platform::FileOpResult back = platform::rename_entry(kept, target);
    if (back.ok())
      kept = target;
    else
      log_write_failure(target, back.error);
  };
  platform::ReplacementFile out;
  if (!out.open_at_name(target, REWRITE_FILE_NAME)) {
    restore();
    log_write_failure(target, out.error());
    return 0;
  }
  const std::vector<uint8_t> chosen = selection(indices, count, n);
  PfileHeader clip = h;
  clip.count = static_cast<int32_t>(std::count(chosen.begin(), chosen.end(), 1));
  CutRecords copied;
  copied.path = current_pfile_path();
  bool ok = write_header(out, clip);
  for (int i = 0; ok && i < n; i++) {
    if (!chosen[i]) continue;
    uint8_t rec[g_record_size];
    pfile_bytes_record(bytes, i, rec);
    ok = out.write(rec, sizeof rec);
    copied.positions.push_back(i);
    copied.records.insert(copied.records.end(), rec, rec + sizeof rec);
  }
  const int read_error = ok ? 0 : errno;
  // The clipboard file made: the entry a Cut's record names as keeping them.
  copied.file = target;
  copied.file_id = platform::open_file_identity(out.fd());
  if (!ok || !out.commit()) {
    const int error = out.error() != 0 ? out.error() : read_error;
    restore();
    log_write_failure(target, error);
    return 0;
  }
  g_last_copy = std::move(copied);
  return 1;
}

int cut_records(const uint16_t* indices, int count, int follow, bool cut_off) {
  if (count <= 0 || indices == nullptr) return -2;
  const std::string path = current_pfile_path();
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{"Can't delete puzzle file\n"};
  // The rows of the list, while the file holds what it was read from.
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw, true)) return -2;
  const PfileHeader& h = rw.header;
  const int n = rw.count;
  const int first_cut = *std::min_element(indices, indices + count);
  if (largest(indices, count) >= n) {
    log_text("Cut beyond end of file\n", 3);
    return -2;
  }
  const std::vector<uint8_t> chosen = selection(indices, count, n);
  // cut_before[i]: how many of the records before row i are cut.
  std::vector<int> cut_before(static_cast<size_t>(n) + 1, 0);
  for (int i = 0; i < n; i++)
    cut_before[static_cast<size_t>(i) + 1] = cut_before[static_cast<size_t>(i)] + (chosen[static_cast<size_t>(i)] ? 1 : 0);
  const int kept = n - cut_before[static_cast<size_t>(n)];

  PfileHeader cut = h;
  cut.count = kept;
  // The case number names the followed record (the current puzzle, whose
  // file keeps it the last puzzle used) where it stays; else the record that
  // now follows the first one cut.
  const bool follow_kept = follow >= 0 && follow < n && chosen[follow] == 0;
  if (follow_kept)
    cut.case_num = follow - cut_before[static_cast<size_t>(follow)];
  else
    cut.case_num = kept == 0 ? 0 : std::min(first_cut, kept - 1);
  // The row a record that stays has in the file after the Cut.
  const auto stays = [&](int i) { return i - cut_before[static_cast<size_t>(i)]; };
  // The number moved off the last puzzle used (and no current puzzle took
  // it): its record, and the record that holds the number in its stead, so
  // that a put-back of the records cut gives the number back.
  CutRecords removal;
  removal.path = path;
  if (!follow_kept && h.case_num >= 0 && h.case_num < n) {
    const int was = h.case_num;
    const int cut_ahead = cut_before[static_cast<size_t>(was)];
    const bool was_cut = chosen[static_cast<size_t>(was)] != 0;
    removal.number_moved = was_cut || was - cut_ahead != cut.case_num;
    if (removal.number_moved && was_cut)
      removal.last_used = cut_ahead;
    else if (removal.number_moved)
      removal.last_used_row = stays(was);
    removal.stand_in_none = kept == 0;
    if (kept > 0) removal.stand_in_row = cut.case_num;
  }
  // The grid's record and the original's among them: a put-back brings
  // them back with their rows.
  const auto cut_index = [&](int row) {
    return row >= 0 && row < n && chosen[static_cast<size_t>(row)] != 0 ? cut_before[static_cast<size_t>(row)] : -1;
  };
  if (havelastload && pfile_key(last_pfile_path()) == pfile_key(path)) {
    removal.grid_record = cut_index(g_home_row);
    removal.loads = g_loads;
  }
  if (g_orig_remembered && pfile_key(platform::join_path(g_orig_pfile_dir, g_orig_pfile_name)) == pfile_key(path))
    removal.orig_record = cut_index(g_orig_puzzle_index);
  // Each record cut goes back before the record that followed it (none:
  // the file's end), kept by its row, which follows the file's changes.
  for (int i = 0, next = 0; i < n; i++) {
    if (!chosen[static_cast<size_t>(i)]) continue;
    // The first record after it that stays.
    if (next <= i) next = i + 1;
    while (next < n && chosen[static_cast<size_t>(next)]) next++;
    removal.followers.push_back(next < n ? stays(next) : kept);
    uint8_t rec[g_record_size] = {};
    if (next < n) rw.record(next, rec);
    removal.follower_bytes.insert(removal.follower_bytes.end(), rec, rec + sizeof rec);
  }
  uint8_t hb[PFILE_HEADER_SIZE];
  header_to_bytes(cut, hb);
  bool ok = rw.append(hb, sizeof hb);
  int result = -1;
  for (int i = 0, to = 0; ok && i < n; i++) {
    if (chosen[i]) continue;
    if (i == follow) result = to;
    uint8_t rec[g_record_size];
    rw.record(i, rec);
    ok = rw.append(rec, sizeof rec);
    to++;
  }
  if (ok) ok = rw.keep_tail(kept);
  // A Cut's records leave the file with the rename: the record that names
  // them, and the clipboard file that keeps them, comes first.
  if (ok && cut_off) {
    std::string text = "file " + platform::record_word(path) + "\ncount " + std::to_string(n - kept) + "\n";
    // The forms of the records that stay: a cut puzzle is back in the file
    // only once it holds more of its form than stayed.
    std::map<uint64_t, int> staying;
    for (int i = 0; i < n; i++) {
      if (chosen[i]) continue;
      uint8_t rec[g_record_size];
      rw.record(i, rec);
      staying[pasted_form_hash(rec)]++;
    }
    for (int i = 0; i < n; i++) {
      if (!chosen[i]) continue;
      uint8_t rec[g_record_size];
      rw.record(i, rec);
      char word[24];
      std::snprintf(word, sizeof word, "%016llx", static_cast<unsigned long long>(record_hash(rec)));
      text += std::string("hash ") + word + "\n";
      // The same, whatever its id: the puzzle pasted back by hand is known.
      const uint64_t form = pasted_form_hash(rec);
      std::snprintf(word, sizeof word, "%016llx", static_cast<unsigned long long>(form));
      const auto stood = staying.find(form);
      text += std::string("like ") + word + " " + std::to_string(stood != staying.end() ? stood->second : 0) + "\n";
    }
    // The clipboard file the Copy of this Cut made (else the one there now).
    const std::string clip = home_file(CLIPBOARD_FILE_NAME);
    const std::string clip_id =
        g_last_copy.path == path && g_last_copy.file == clip ? g_last_copy.file_id : platform::entry_identity(clip);
    text += "keeper " + platform::record_word(clip) + " " + clip_id + "\n";
    removal.record = platform::write_lasting_record(kCutRecordPrefix, kCutRecordFirstLine, text);
    // Without the record the next start would never know the records the
    // file lacks: the file keeps them.
    const int error = errno;
    if (removal.record.empty() && !platform::operation_records().empty()) {
      rw.out.abandon();
      log_write_failure(platform::operation_records(), error);
      return -2;
    }
  }
  if (!commit_rewrite(rw, ok, rows_after_removal(n, chosen))) {
    platform::remove_record(removal.record);
    return -2;
  }
  // They have left the file: a start that finds them all there knows by this
  // whether they came back or never left.
  if (!removal.record.empty() && !platform::append_to_record(removal.record, "out\n"))
    log_write_failure(removal.record, errno);
  g_case_num = cut.case_num;
  g_puzzle_count = listed_count(kept);
  g_last_removal = std::move(removal);
  return result;
}

int paste_records(int position) {
  if (position < 0) return 0;
  const std::string path = current_pfile_path();
  // Before a row of the list; before its closing row: at the file's end as
  // it is now.
  const std::vector<uint8_t>* listed = known_pfile(path);
  const bool by_row = listed == nullptr || position < pfile_bytes_count(*listed);
  // The clipboard file opens once the puzzle file is open, before the write
  // check.
  FileHandle clip(-1);
  const auto open_clip = [&clip] {
    clip.reset(open_own_file(home_file(CLIPBOARD_FILE_NAME)));
    if (clip.ok()) return true;
    log_text("Can't open copy file5\n", 3);
    return false;
  };
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{"Can't open puzzle file5\n"};
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw, by_row, open_clip)) return 0;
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
  const int p = by_row ? std::min(position, n) : n;
  if (n + pasted > MAX_PUZZLES - 1) {
    log_printf(4, "File limit: %d puzzles\n", MAX_PUZZLES);
    return 0;
  }
  const int total = n + pasted;
  PfileHeader joined = h;
  joined.count = total;
  joined.case_num = p < total ? p : total - 1;
  uint8_t hb[PFILE_HEADER_SIZE];
  header_to_bytes(joined, hb);
  bool ok = rw.append(hb, sizeof hb);
  const auto copy = [&rw](int i) {
    uint8_t rec[g_record_size];
    rw.record(i, rec);
    return rw.append(rec, sizeof rec);
  };
  for (int i = 0; ok && i < p; i++) ok = copy(i);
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
    e.flags |= ENTRY_HAS_ID;
    entry_to_bytes(e, rec);
    ok = rw.append(rec, sizeof rec);
  }
  for (int i = p; ok && i < n; i++) ok = copy(i);
  if (ok) ok = rw.keep_tail(total);
  std::vector<int> at(static_cast<size_t>(pasted));
  for (int i = 0; i < pasted; i++) at[static_cast<size_t>(i)] = p + i;
  // The records of an earlier Cut kept aside keep their places among the
  // file's (their rows follow the change).
  if (!commit_rewrite(rw, ok, rows_after_insert(n, at))) return 0;
  g_case_num = joined.case_num;
  g_puzzle_count = listed_count(total);
  if (g_cut_waiting.count() > 0 && g_cut_waiting.file == home_file(CLIPBOARD_FILE_NAME)) {
    // The records of the Cut have a place now.
    platform::remove_record(g_cut_waiting.record);
    g_cut_waiting = CutRecords{};
  }
  return pasted;
}

// ---- Cut records waiting for a paste --------------------------------------------------------

namespace {

constexpr char PUT_BACK_FAILED[] = "Can't put back cut puzzles\n";

// The Cut of cut moved the file's last puzzle used, and the number still
// names the record it was moved onto (nothing chose another since), in the
// file being rewritten by rw.
bool number_on_stand_in(const PfileRewrite& rw, const CutRecords& cut) {
  const int n = rw.count, number = rw.header.case_num;
  if (!cut.number_moved) return false;
  if (cut.stand_in_none) return n == 0;
  return number >= 0 && number < n && number == cut.stand_in_row;
}

// Where the records of cut go back into a file: at[j], the row record j
// of the Cut takes in the file after the put-back; placed, those rows
// ascending, and order, the records in that order.
struct PutBackPlaces {
  std::vector<int> at;
  std::vector<int> placed;
  std::vector<int> order;
};

// Where the records of cut go back into the file of bytes: each just before
// the record that followed it (its row, which followed the file's changes);
// else (that record gone, or standing more than once now, so that none of
// them can be told for it) at the place the records keep among the file's
// (positions), at most at its end. Two before one row keep their order
// there. The records placed by number are said in the log, with why.
PutBackPlaces put_back_places(const std::string& path, const std::vector<uint8_t>& bytes, const CutRecords& cut) {
  const int n = pfile_bytes_count(bytes), k = cut.count();
  // The row of the file each goes before.
  std::vector<int> before(static_cast<size_t>(k));
  std::vector<int> by_number;
  bool copies = false;
  std::unique_ptr<RecordsByBytes> held;
  for (int j = 0; j < k; j++) {
    const size_t at = static_cast<size_t>(j);
    int row = at < cut.followers.size() ? cut.followers[at] : -1;
    if (row < 0 || row > n) {
      const int wanted = at < cut.positions.size() ? cut.positions[at] - j : 0;
      row = std::clamp(wanted, 0, n);
      by_number.push_back(j);
      const size_t from = at * g_record_size;
      if (from + g_record_size <= cut.follower_bytes.size()) {
        if (!held) held = std::make_unique<RecordsByBytes>(bytes);
        if (held->times(cut.follower_bytes.data() + from) > 1) copies = true;
      }
    }
    before[at] = row;
  }
  PutBackPlaces p;
  p.order.resize(static_cast<size_t>(k));
  for (int j = 0; j < k; j++) p.order[static_cast<size_t>(j)] = j;
  std::stable_sort(p.order.begin(), p.order.end(),
                   [&before](int a, int b) { return before[static_cast<size_t>(a)] < before[static_cast<size_t>(b)]; });
  p.at.resize(static_cast<size_t>(k));
  for (int q = 0; q < k; q++) {
    const int j = p.order[static_cast<size_t>(q)];
    p.at[static_cast<size_t>(j)] = before[static_cast<size_t>(j)] + q;
    p.placed.push_back(p.at[static_cast<size_t>(j)]);
  }
  if (!by_number.empty()) {
    int first = n + k;
    for (const int j : by_number) first = std::min(first, p.at[static_cast<size_t>(j)]);
    const int count = static_cast<int>(by_number.size());
    log_printf(4, "%d cut puzzle%s put back in %s by number (from number %d): the puzzle that followed %s there %s\n",
               count, plural(count), path.c_str(), first + 1, count == 1 ? "it" : "them",
               copies ? "stands more than once now, and no copy of it can be told for it" : "is gone");
  }
  return p;
}

// The records of cut are back in the file at path, at rows at: the grid's
// record and the original's, when the Cut took them, are theirs again (the
// grid's while nothing gave the grid another record since, with the states
// of the undo ring that are its puzzle).
void records_back(const std::string& path, const CutRecords& cut, const std::vector<int>& at) {
  const std::string key = pfile_key(path);
  const auto row_of = [&at](int j) {
    return j >= 0 && j < static_cast<int>(at.size()) ? at[static_cast<size_t>(j)] : -1;
  };
  if (g_orig_remembered && g_orig_puzzle_index < 0 && row_of(cut.orig_record) >= 0 &&
      pfile_key(platform::join_path(g_orig_pfile_dir, g_orig_pfile_name)) == key)
    g_orig_puzzle_index = row_of(cut.orig_record);
  if (!havelastload || g_home_row >= 0 || g_loads != cut.loads || row_of(cut.grid_record) < 0 ||
      pfile_key(last_pfile_path()) != key)
    return;
  g_home_row = row_of(cut.grid_record);
  if (const std::vector<uint8_t>* known = known_pfile(path)) {
    uint8_t rec[g_record_size];
    pfile_bytes_record(*known, g_home_row, rec);
    undo_states_stored(path, g_home_row, rec);
  }
  grid_record_update(true);
}

// The records put back into the puzzle file at path, each at its own place
// (put_back_rows), with their ids; the case number follows its record. The
// index of each there, or empty (logged) when the file cannot take them.
// With only_copy (no file keeps them: they come from memory) the new file
// holds their only copy until it is in: should the run end before, the next
// start keeps it whole and names it, and the record of the cut puzzles
// names it as keeping them.
std::vector<int> insert_records(const std::string& path, const CutRecords& cut, bool only_copy) {
  PfileRewrite rw;
  constexpr PfileRewriteTexts kTexts{PUT_BACK_FAILED};
  // Their places are rows the program remembers: another program's change
  // is taken first, and they follow it.
  if (!begin_pfile_rewrite(path, kTexts, records_in, rw, false)) return {};
  const int n = rw.count;
  const int k = cut.count();
  if (n + k > MAX_PUZZLES - 1) {
    log_printf(4, "File limit: %d puzzles\n", MAX_PUZZLES);
    return {};
  }
  const PutBackPlaces places = put_back_places(path, rw.bytes, cut);
  const std::vector<int>& at = places.at;
  if (only_copy && k > 0) {
    // Their only copy begins with the first of them: what comes before it
    // (the header and the file's records) is found elsewhere.
    rw.out.holds_only_copy(PFILE_HEADER_SIZE + static_cast<off_t>(places.placed[0]) * g_record_size);
    // (The rewrite's own record keeps the new file, whole, should the run
    // end: they are written all the same, the failed note said.)
    if (!note_keeper(cut.record, rw.out.temp_path(), platform::open_file_identity(rw.out.fd())))
      log_write_failure(cut.record, errno);
  }
  PfileHeader h = rw.header;
  h.count = n + k;
  // The number goes back to the record the Cut took it from, one of these
  // or one of the file's, while nothing chose another since; else it
  // follows its record.
  const bool back = number_on_stand_in(rw, cut);
  if (back && cut.last_used >= 0 && cut.last_used < k) {
    h.case_num = at[static_cast<size_t>(cut.last_used)];
  } else {
    const int stayed = back && cut.last_used < 0 && cut.last_used_row < n ? cut.last_used_row : -1;
    if (stayed >= 0) h.case_num = stayed;
    if (h.case_num >= 0) {
      int moved = 0;
      for (int q = 0; q < k; q++) moved += places.placed[static_cast<size_t>(q)] - q <= h.case_num ? 1 : 0;
      h.case_num += moved;
    }
  }
  uint8_t hb[PFILE_HEADER_SIZE];
  header_to_bytes(h, hb);
  bool ok = rw.append(hb, sizeof hb);
  for (int o = 0, q = 0, i = 0; ok && o < n + k; o++) {
    if (q < k && places.placed[static_cast<size_t>(q)] == o) {
      const size_t j = static_cast<size_t>(places.order[static_cast<size_t>(q)]);
      ok = rw.append(cut.records.data() + j * g_record_size, g_record_size);
      q++;
    } else {
      uint8_t rec[g_record_size];
      rw.record(i++, rec);
      ok = rw.append(rec, sizeof rec);
    }
  }
  if (ok) ok = rw.keep_tail(n + k);
  // The records of a later Cut, waiting to go back there too, keep their
  // place among the file's (their rows follow the change).
  if (!commit_rewrite(rw, ok, rows_after_insert(n, places.placed))) return {};
  records_back(path, cut, at);
  return at;
}

// True when the file at path holds exactly the records of cut, as a puzzle
// file of them alone, and (with identity) is still the entry it names.
bool holds_records(const std::string& path, const CutRecords& cut, const std::string* identity = nullptr) {
  if (path.empty()) return false;
  FileHandle f(open_own_file(path));
  PfileHeader h;
  if (!f.ok() || !read_header(f.get(), h)) return false;
  if (identity != nullptr && platform::open_file_identity(f.get()) != *identity) return false;
  const size_t size = cut.records.size();
  if (h.count != cut.count() || platform::file_size(f.get()) != static_cast<off_t>(PFILE_HEADER_SIZE + size))
    return false;
  std::vector<uint8_t> held(size);
  return platform::pread_full(f.get(), held.data(), size, PFILE_HEADER_SIZE) == static_cast<ssize_t>(size) &&
         held == cut.records;
}

// The name of a file of their own in dir, number n: "STEM-cut.sud", then
// "STEM-cut-2.sud" and on.
std::string own_name(const std::string& dir, const std::string& stem, int n) {
  return platform::join_path(dir, stem + (n == 1 ? std::string("-cut") : "-cut-" + std::to_string(n)) + ".sud");
}

// The file kept (of identity kept_id), which holds the records alone, given
// a name of their own in dir (never a name in use): renamed there, else
// copied (then the kept file goes when it is the program's own, aside, and
// still that file). Its new path, or empty. The record notes each name as
// keeping them: before the rename, with the identity the file keeps; once
// the copy is made, with the copy's.
std::string move_kept_file(const std::string& kept, const std::string& kept_id, bool aside, const std::string& dir,
                           const std::string& stem, const CutRecords& cut) {
  for (int n = 1; n <= 100; n++) {
    const std::string path = own_name(dir, stem, n);
    if (!note_keeper(cut.record, path, kept_id)) return {};
    const platform::FileOpResult moved = platform::rename_entry(kept, path);
    if (moved.ok()) return path;
    if (moved.error == EEXIST) continue;
    // No rename (another file system, a folder that lets nothing go): a copy.
    const platform::FileOpResult copied = platform::copy_entry(kept, path, nullptr);
    if (copied.ok()) {
      // The kept file goes only once the record names the copy.
      if (note_keeper(cut.record, path, platform::entry_identity(path)) && aside &&
          holds_records(kept, cut, &kept_id))
        platform::plain_unlink(kept);
      return path;
    }
    if (copied.error == EEXIST) continue;
    return {};
  }
  return {};
}

// A new puzzle file in dir that holds the records alone, written from memory,
// under a name of their own (never a name in use); its path, or empty.
std::string new_file_of(const std::string& dir, const std::string& stem, const CutRecords& cut) {
  for (int n = 1; n <= 100; n++) {
    const std::string path = own_name(dir, stem, n);
    // The name first, then the file made there: ended between the two, the
    // next start knows an empty file there as the one it was making. (Written
    // all the same when the record cannot take a note, which is logged: they
    // are in memory alone.)
    if (!cut.record.empty() && !platform::append_to_record(cut.record, "plan " + platform::record_word(path) + "\n"))
      log_write_failure(cut.record, errno);
    const int fd = platform::call_open(path, O_WRONLY | O_CREAT | O_EXCL, platform::NEW_FILE_MODE);
    if (fd < 0) {
      const int error = errno;
      if (!cut.record.empty()) platform::append_to_record(cut.record, "taken " + platform::record_word(path) + "\n");
      if (error == EEXIST) continue;
      log_write_failure(path, error);
      return {};
    }
    // Made: the record names it as keeping them.
    const std::string made = platform::open_file_identity(fd);
    if (!note_keeper(cut.record, path, made)) log_write_failure(cut.record, errno);
    PfileHeader h{};
    h.count = cut.count();
    h.version = PFILE_VERSION;
    uint8_t hb[PFILE_HEADER_SIZE];
    header_to_bytes(h, hb);
    bool ok = platform::write_all(fd, hb, sizeof hb) &&
              platform::write_all(fd, cut.records.data(), cut.records.size()) && ::fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (ok) return path;
    // The file is this call's own: it goes again.
    if (platform::is_entry(path, made)) platform::plain_unlink(path);
    log_write_failure(path, error);
    return {};
  }
  return {};
}

}  // namespace

CutRecords note_cut_records(const uint16_t* indices, int count) {
  // The records of the Copy that began this Cut, and what the removal did
  // to the file's last puzzle used.
  CutRecords copied = std::move(g_last_copy);
  g_last_copy = CutRecords{};
  CutRecords removal = std::move(g_last_removal);
  g_last_removal = CutRecords{};
  const std::string clip_path = home_file(CLIPBOARD_FILE_NAME);
  FileHandle clip(open_own_file(clip_path));
  PfileHeader h;
  const off_t size = clip.ok() ? platform::file_size(clip.get()) : -1;
  const int k = (size >= PFILE_HEADER_SIZE && read_header(clip.get(), h))
                    ? clipboard_records(h.count, static_cast<long long>(size))
                    : -1;
  CutRecords cut;
  cut.path = current_pfile_path();
  // Each record's place: the clipboard holds them in file order, each once.
  if (indices != nullptr && count > 0) cut.positions.assign(indices, indices + count);
  std::sort(cut.positions.begin(), cut.positions.end());
  cut.positions.erase(std::unique(cut.positions.begin(), cut.positions.end()), cut.positions.end());
  if (removal.path == cut.path) cut.record = std::move(removal.record);
  if (removal.path == cut.path && removal.number_moved) {
    cut.number_moved = true;
    cut.last_used = removal.last_used;
    cut.last_used_row = removal.last_used_row;
    cut.stand_in_none = removal.stand_in_none;
    cut.stand_in_row = removal.stand_in_row;
  }
  if (removal.path == cut.path) {
    cut.grid_record = removal.grid_record;
    cut.loads = removal.loads;
    cut.orig_record = removal.orig_record;
  }
  if (removal.path == cut.path && removal.followers.size() == cut.positions.size()) {
    cut.followers = std::move(removal.followers);
    cut.follower_bytes = std::move(removal.follower_bytes);
  }
  cut.records.resize(static_cast<size_t>(k > 0 ? k : 0) * g_record_size);
  if (k <= 0 || k != static_cast<int>(cut.positions.size()) ||
      platform::pread_full(clip.get(), cut.records.data(), cut.records.size(), PFILE_HEADER_SIZE) !=
          static_cast<ssize_t>(cut.records.size())) {
    log_text("Can't open copy file6\n", 3);
    const int n = static_cast<int>(cut.positions.size());
    if (copied.path == cut.path && copied.positions == cut.positions && !copied.records.empty()) {
      // They are in no puzzle file now: they wait all the same, as the Copy
      // put them into the clipboard; the clipboard file keeps them too only
      // while it holds them as they are.
      cut.records = std::move(copied.records);
      cut.file = holds_records(clip_path, cut, &copied.file_id) ? clip_path : std::string();
      if (!cut.file.empty()) cut.file_id = copied.file_id;
      log_printf(3, "%d cut puzzle%s wait to be pasted or put back in %s\n", n, plural(n), cut.path.c_str());
    } else {
      // Only the clipboard file may hold them: it is kept, never deleted.
      cut.records.clear();
      g_clipboard_keeps = n;
      platform::remove_record(g_clipboard_keeps_record);
      g_clipboard_keeps_record = cut.record;
      log_printf(3, "%d cut puzzle%s kept in %s\n", n, plural(n), clip_path.c_str());
    }
  } else {
    cut.file = clip_path;
    cut.file_id = platform::open_file_identity(clip.get());
  }
  CutRecords earlier = take_cut_records();
  if (cut.count() > 0) g_cut_waiting = std::move(cut);
  return earlier;
}

CutRecords take_cut_records() {
  CutRecords cut = std::move(g_cut_waiting);
  g_cut_waiting = CutRecords{};
  return cut;
}

int cut_records_waiting() { return g_cut_waiting.count() > 0 ? 1 : 0; }

PutBack put_back_records(const CutRecords& taken, bool into_their_file) {
  PutBack r;
  r.count = taken.count();
  if (r.count == 0) return r;
  // Their places are rows, which follow the changes of their file until
  // they are back (also another program's, taken as the put-back begins).
  CutRecords cut = taken;
  struct InHand {
    explicit InHand(CutRecords* c) { g_cut_in_hand = c; }
    ~InHand() { g_cut_in_hand = nullptr; }
  } in_hand(&cut);
  const std::string clip = home_file(CLIPBOARD_FILE_NAME);
  // The file that keeps them too, while they are nowhere else (the file the
  // program made or moved, holding them as they are). The clipboard file
  // goes aside first: it is let go with them.
  std::string kept = holds_records(cut.file, cut, &cut.file_id) ? cut.file : std::string();
  if (!kept.empty() && kept == clip) {
    std::string aside;
    if (move_aside(clip, aside, cut.record) == 0) kept = aside;
  }
  const bool aside = !kept.empty() && kept != clip;
  if (into_their_file) {
    // Without a file that keeps them, the put-back's new file holds their
    // only copy.
    r.positions = insert_records(cut.path, cut, kept.empty());
    if (!r.positions.empty()) {
      // The file of the program's that kept them goes while it is still
      // that file, holding them as they are.
      if (aside && holds_records(kept, cut, &cut.file_id)) platform::plain_unlink(kept);
      platform::remove_record(cut.record);
      r.path = cut.path;
      r.position = *std::min_element(r.positions.begin(), r.positions.end());
      // Where they stand: from one number on, or each number where they
      // stand apart.
      std::vector<int> numbers = r.positions;
      std::sort(numbers.begin(), numbers.end());
      if (numbers.back() - numbers.front() + 1 == static_cast<int>(numbers.size())) {
        log_printf(4, "%d cut puzzle%s put back in %s, from number %d\n", r.count, plural(r.count),
                   cut.path.c_str(), r.position + 1);
      } else {
        std::string list;
        for (size_t i = 0; i < numbers.size(); i++)
          list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i] + 1);
        log_printf(4, "%d cut puzzles put back in %s, as numbers %s\n", r.count, cut.path.c_str(), list.c_str());
      }
      return r;
    }
  }
  // Not into their file: a file of their own, where the user finds it.
  std::string stem = cut.path.substr(cut.path.rfind('/') + 1);
  if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".sud") == 0) stem.resize(stem.size() - 4);
  const std::string dirs[] = {platform::dir_name(cut.path), home_puzzle_folder(), home_folder()};
  r.position = 0;
  r.own_file = true;
  for (const std::string& dir : dirs) {
    r.path = kept.empty() ? new_file_of(dir, stem, cut) : move_kept_file(kept, cut.file_id, aside, dir, stem, cut);
    if (r.path.empty()) continue;
    log_printf(3, "%d cut puzzle%s could not go back to %s: kept in %s\n", r.count, plural(r.count),
               cut.path.c_str(), r.path.c_str());
    // The log says where they are.
    platform::remove_record(cut.record);
    return r;
  }
  if (!kept.empty()) {
    // They stay where they are; the clipboard file is no longer cleared.
    if (kept == clip) g_clipboard_keeps = r.count;
    r.path = kept;
    log_printf(3, "%d cut puzzle%s could not go back to %s: kept in %s\n", r.count, plural(r.count),
               cut.path.c_str(), r.path.c_str());
    platform::remove_record(cut.record);
    return r;
  }
  r.position = -1;
  r.own_file = false;
  // In memory alone: they wait for the next try (the next Copy, Cut or
  // closing), unless a later Cut waits already.
  const bool again = g_cut_waiting.count() == 0;
  if (again) {
    g_cut_waiting = cut;
    g_cut_waiting.file.clear();
    g_cut_waiting.file_id.clear();
  } else {
    platform::remove_record(cut.record);
  }
  log_printf(3, "%d cut puzzle%s could not go back to %s, nor into a file of their own%s\n", r.count,
             plural(r.count), cut.path.c_str(), again ? ": they wait for the next try" : "");
  return r;
}

namespace {

using Record = std::vector<uint8_t>;

// The records of the puzzle file open as fd, each whole; false when it is no
// puzzle file that can be read.
bool read_records(int fd, std::vector<Record>& out) {
  out.clear();
  PfileHeader h;
  if (fd < 0 || !read_header(fd, h) || !is_pfile_header(h)) return false;
  const int n = records_in(fd, h);
  for (int i = 0; i < n; i++) {
    uint8_t rec[g_record_size];
    if (!read_record(fd, i, rec)) return false;
    out.emplace_back(rec, rec + g_record_size);
  }
  return true;
}

std::vector<uint64_t> hashes_of(const std::vector<Record>& records) {
  std::vector<uint64_t> out;
  for (const Record& rec : records) out.push_back(record_hash(rec.data()));
  return out;
}

// True when have holds every hash of want (as often as want does).
bool holds_all(std::vector<uint64_t> have, const std::vector<uint64_t>& want) {
  std::sort(have.begin(), have.end());
  std::vector<uint64_t> w = want;
  std::sort(w.begin(), w.end());
  return std::includes(have.begin(), have.end(), w.begin(), w.end());
}

// True when have holds each record of want, byte for byte, as often as want
// does and as many times more as stayed says of its form.
bool holds_beside(const std::vector<Record>& have, const std::vector<Record>& want,
                  const std::map<uint64_t, int>& stayed) {
  // How often each record's bytes stand in each.
  using Times = std::unordered_map<std::string_view, int>;
  const auto times = [](const std::vector<Record>& in) {
    Times t;
    for (const Record& r : in) t[std::string_view(reinterpret_cast<const char*>(r.data()), r.size())]++;
    return t;
  };
  const Times in_have = times(have), in_want = times(want);
  for (const auto& [rec, wanted] : in_want) {
    const auto held = in_have.find(rec);
    const auto more = stayed.find(record_hash(reinterpret_cast<const uint8_t*>(rec.data())));
    if ((held == in_have.end() ? 0 : held->second) < wanted + (more == stayed.end() ? 0 : more->second)) return false;
  }
  return true;
}

// A file the record names as keeping the cut puzzles: its path and the
// identity of the file the program made or moved there.
struct Keeper {
  std::string path, id;
  bool operator==(const Keeper& o) const { return path == o.path && id == o.id; }
};

// The records of the keeper, read from the file at its path (never through a
// link) while that is still the file noted, or (any_entry) whatever file
// stands there: a copy of the home folder gives its files other identities;
// false otherwise.
bool keeper_records(const Keeper& k, std::vector<Record>& out, bool any_entry = false) {
  FileHandle f(open_own_file(k.path));
  return f.ok() && (any_entry || platform::open_file_identity(f.get()) == k.id) && read_records(f.get(), out);
}

const char* are(int n) { return n == 1 ? "is" : "are"; }

}  // namespace

std::vector<std::string> cut_puzzles_of_earlier_runs(const std::string& dir) {
  std::vector<std::string> lines;
  const std::string clip = home_file(CLIPBOARD_FILE_NAME);
  for (const std::string& record : platform::lasting_records(dir, kCutRecordPrefix)) {
    FileHandle f(open_own_file(record));
    if (!f.ok()) {
      lines.push_back("Can't read " + record + ", a note of cut puzzles: " + platform::error_text(errno) +
                      "; it was left as it is\n");
      continue;
    }
    std::string text(1 << 20, '\0');
    const ssize_t got = platform::read_full(f.get(), text.data(), text.size());
    if (got < 0 || got == static_cast<ssize_t>(text.size())) continue;
    text.resize(static_cast<size_t>(got));
    const bool v1 = text.rfind(kCutRecordFirstLineV1, 0) == 0;
    if (!v1 && text.rfind(kCutRecordFirstLine, 0) != 0 && text.rfind(kCutRecordFirstLineV2, 0) != 0) {
      // Ended as it was being written, before its first line was out: the
      // Cut had not begun to take its puzzles out of their file (the note
      // comes first). Where another run may be going it may be that run's,
      // being written: left to it.
      if (std::string_view(kCutRecordFirstLine).starts_with(text) && platform::sole_run()) {
        platform::remove_record(record);
        lines.push_back("An earlier run ended as it began the note of a Cut: " + record + " (" +
                        (text.empty() ? "empty" : "cut short") +
                        ", naming no puzzle: none had left its file) was removed\n");
      }
      continue;
    }
    std::string run, file;
    std::vector<uint64_t> hashes, likes;
    std::map<uint64_t, int> stayed;
    std::vector<Keeper> keepers;
    bool out = v1;  // the puzzles had left their file
    // Files it was about to make to keep them, not yet noted as made.
    std::vector<std::string> planned;
    size_t at = std::strlen(kCutRecordFirstLine);
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) break;  // a line cut short by the end
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line == "out") out = true;
      const size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
      if (key == "run") run = value;
      if (key == "file") file = platform::record_path(value, dir);
      if (key == "hash") hashes.push_back(std::strtoull(value.c_str(), nullptr, 16));
      if (key == "like") {
        // Its form, and how many of the records that stayed share it.
        char* rest = nullptr;
        likes.push_back(std::strtoull(value.c_str(), &rest, 16));
        stayed[likes.back()] = static_cast<int>(std::strtol(rest, nullptr, 10));
      }
      // A keeper names the file noted with its identity; one without (or
      // with words of another form) names nothing.
      const size_t second = value.find(' ');
      if (key == "keeper" && second != std::string::npos && value.find(' ', second + 1) == std::string::npos) {
        const Keeper k{platform::record_path(value.substr(0, second), dir), value.substr(second + 1)};
        if (std::find(keepers.begin(), keepers.end(), k) == keepers.end()) keepers.push_back(k);
        planned.erase(std::remove(planned.begin(), planned.end(), k.path), planned.end());
      }
      if (key == "plan") planned.push_back(platform::record_path(value, dir));
      if (key == "taken")
        planned.erase(std::remove(planned.begin(), planned.end(), platform::record_path(value, dir)), planned.end());
    }
    // A run that may still be going keeps its record.
    if (!platform::run_has_ended(run)) continue;
    // A file it was making to keep them when it ended, before the note that
    // names it: nothing is written into it before, so it is empty (a file
    // that holds something was at that name before: not the program's).
    for (const std::string& path : planned) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) continue;
      if (platform::plain_unlink(path) == 0)
        lines.push_back("An earlier run ended as it made a file to keep cut puzzles: " + path +
                        " (an empty file, holding nothing) was removed\n");
    }
    const int n = static_cast<int>(hashes.size());
    if (file.empty() || n == 0) {
      platform::remove_record(record);
      continue;
    }
    // The ones their file lacks, known whatever their ids (a paste by hand
    // gives each a new one) where the record says how (a record of an
    // earlier version knows them by their bytes alone).
    const bool by_form = likes.size() == hashes.size();
    const std::vector<uint64_t>& wanted = by_form ? likes : hashes;
    const auto forms = [by_form](std::vector<Record> records) {
      if (by_form)
        for (Record& rec : records) pasted_form(rec.data());
      return records;
    };
    std::vector<Record> in_file;
    FileHandle pf(open_file(file, O_RDONLY));
    if (pf.ok()) read_records(pf.get(), in_file);
    in_file = forms(std::move(in_file));
    std::vector<uint64_t> have = hashes_of(in_file), missing;
    std::sort(have.begin(), have.end());
    // The records of their form that stayed in the file are none of them.
    if (by_form)
      for (const auto& [form, count] : stayed)
        for (int i = 0; i < count; i++) {
          const auto it = std::lower_bound(have.begin(), have.end(), form);
          if (it != have.end() && *it == form) have.erase(it);
        }
    for (const uint64_t h : wanted) {
      const auto it = std::lower_bound(have.begin(), have.end(), h);
      if (it != have.end() && *it == h)
        have.erase(it);
      else
        missing.push_back(h);
    }
    if (missing.empty()) {
      // Back, or never out of it where the run ended before the Cut took
      // them out.
      const std::string there = out ? std::string(are(n)) + " back in " + file
                                    : "never left " + file + " (the run ended before the Cut took " +
                                          (n == 1 ? "it" : "them") + " out)";
      // All there: a file of the program's that kept exactly them goes, while
      // it is still the file noted and each of its records is in their file,
      // byte for byte (but for the ids a paste renews).
      bool said = false;
      for (const Keeper& keeper : keepers) {
        std::vector<Record> held;
        if (!keeper_records(keeper, held)) continue;
        held = forms(std::move(held));
        if (held.size() != wanted.size() || !holds_all(hashes_of(held), wanted) || !holds_beside(in_file, held, stayed))
          continue;
        if (!platform::is_entry(keeper.path, keeper.id) || platform::plain_unlink(keeper.path) != 0) continue;
        lines.push_back(std::to_string(n) + " cut puzzle" + plural(n) + " of an earlier run " + there + ": " +
                        keeper.path + ", which kept " + (n == 1 ? std::string("it") : std::string("them")) +
                        " too, was removed\n");
        said = true;
      }
      // The record goes: nothing of them is said again.
      if (!said) lines.push_back(std::to_string(n) + " cut puzzle" + plural(n) + " of an earlier run " + there + "\n");
      platform::remove_record(record);
      continue;
    }
    // The file that keeps them: the last one noted that is still the file
    // noted and holds them all; else one at a name noted that holds them
    // all, as a copy of the home folder does (it is named, never removed).
    const Keeper* holder = nullptr;
    for (const bool any_entry : {false, true})
      for (auto it = keepers.rbegin(); it != keepers.rend() && holder == nullptr; ++it) {
        std::vector<Record> held;
        if (keeper_records(*it, held, any_entry) && holds_all(hashes_of(forms(std::move(held))), missing))
          holder = &*it;
      }
    const int k = static_cast<int>(missing.size());
    // The folders of the files that kept them stand nowhere now (moved or
    // renamed with the files in them): the note stays, and says so at every
    // start, never dropped without a word.
    std::vector<std::string> gone;
    for (const Keeper& keeper : keepers) {
      const std::string folder = platform::dir_name(keeper.path);
      if (platform::entry_at(folder) != platform::Entry::kNone) {
        gone.clear();
        break;
      }
      if (std::find(gone.begin(), gone.end(), folder) == gone.end()) gone.push_back(folder);
    }
    if (holder == nullptr && !gone.empty()) {
      std::string folders;
      for (size_t i = 0; i < gone.size(); i++)
        folders += (i == 0 ? "" : i + 1 == gone.size() ? " and " : ", ") + gone[i];
      lines.push_back(std::to_string(k) + " cut puzzle" + plural(k) + " of an earlier run " + are(k) +
                      " missing from " + file + ", and " +
                      (keepers.size() == 1 ? "the file that kept them was" : "the files that kept them were") +
                      " in " + folders + ", which " +
                      (gone.size() == 1 ? "stands" : "stand") + " nowhere now: the note " + record +
                      " is kept, and this is said at every start until it is removed\n");
      continue;
    }
    if (holder == nullptr) {
      lines.push_back(std::to_string(k) + " cut puzzle" + plural(k) + " of an earlier run " + are(k) +
                      " missing from " + file + ", and no file that kept them holds them now" +
                      " (this is not said again)\n");
      platform::remove_record(record);
      continue;
    }
    // The clipboard file is the next Copy's: they go aside first, where the
    // explorer shows them.
    std::string held_in = holder->path;
    if (held_in == clip) {
      std::string aside;
      if (move_aside(clip, aside, record) == 0) held_in = aside;
    }
    lines.push_back(std::to_string(k) + " cut puzzle" + plural(k) + " of an earlier run, missing from " + file +
                    ", " + are(k) + " kept in " + held_in + "; once " + (k == 1 ? "it is" : "they are") +
                    " back in " + file + " or " + held_in + " is removed, this notice ends\n");
  }
  return lines;
}



// ---- Backup and reloads -----------------------------------------------------------------------

namespace {

// A backup that failed: logged, and kept for backup_failure().
std::string backup_failed(const std::string& path, int error) {
  log_write_failure(path, error);
  g_backup_failure = platform::write_failure_text(path, error);
  if (!g_backup_failure.empty() && g_backup_failure.back() == '\n') g_backup_failure.pop_back();
  return g_backup_failure;
}

}  // namespace

std::string backup_puzzle() {
  haveorgiload = 0;
  g_backup_failure.clear();
  // The grid's record while the current file is its own (the explorer opens
  // over the main window, whose file is the puzzle's).
  copy_field(g_orig_pfile_name, PFILE_NAME_SIZE, g_pfile_name);
  copy_field(g_orig_pfile_dir, PFILE_DIR_SIZE, g_pfile_dir);
  g_orig_puzzle_id[0] = g_puzzle_id[0];
  g_orig_puzzle_id[1] = g_puzzle_id[1];
  g_orig_puzzle_index = own_file_current() ? g_home_row : -1;
  g_orig_puzzle_sel = g_puzzle_sel;
  copy_field(g_orig_puzzle_title, PFILE_TITLE_SIZE, g_puzzle_title);
  g_orig_puzzle_has_url = g_puzzle_has_url;
  g_orig_unsaved = state_changed_since_stored();
  // Another puzzle than its record's is found nowhere else.
  const bool elsewhere = g_last_puzzle_index < 0;
  g_orig_in_buffer = elsewhere ? 1 : 0;
  g_orig_remembered = 1;
  g_orig_serial = g_state_serial;
  g_orig_loads = g_loads;

  uint8_t bytes[BACKUP_SIZE];
  std::memcpy(bytes, g_cube, CUBE_BYTES);
  settings_to_bytes(bytes + CUBE_BYTES);
  // Replaced at its name: what the program never puts there (a link, a
  // pipe) is moved aside and kept first, never written through.
  const std::string path = home_file(BACKUP_FILE_NAME);
  platform::ReplacementFile out;
  if (!own_file_ready(path)) return backup_failed(path, errno);
  // A grid with changes no save kept, or another puzzle than its record's,
  // is found nowhere else: the new backup holds its only copy.
  bool ok = out.open_at_name(path, REWRITE_FILE_NAME);
  if (ok) out.holds(platform::NewBytes::grid_backup);
  if (ok && (g_orig_unsaved != 0 || elsewhere)) out.holds_only_copy();
  if (!ok || !out.write(bytes, sizeof bytes) || !out.commit()) return backup_failed(path, out.error());
  haveorgiload = 1;
  return std::string();
}

std::string backup_failure() { return g_backup_failure; }

int grid_as_backed_up() {
  return g_orig_remembered != 0 && g_state_serial == g_orig_serial && g_loads == g_orig_loads ? 1 : 0;
}

int reload_orig_puzzle() {
  // The backup's load brings back the cube and the settings block; the rest
  // of the puzzle's entry comes from the memory of the opening, and, where
  // the grid is its record's puzzle again, from the record as it holds it
  // now (mark_backup_loaded).
  const int code = reload(orig_memory(), true);
  if (code == 0) return code;
  copy_field(g_puzzle_title, PFILE_TITLE_SIZE, g_orig_puzzle_title);
  g_puzzle_has_url = g_orig_puzzle_has_url;
  g_orig_record_url_found = 1;
  return code;
}

int reload_without_backup(bool* original) {
  // A puzzle loaded or stored since is the grid's puzzle: it stays.
  const bool loaded = g_orig_remembered != 0 && g_loads != g_orig_loads;
  if (original != nullptr) *original = !loaded;
  if (loaded) {
    g_orig_remembered = 0;
    return reload_last_puzzle();
  }
  const Memory m{g_orig_remembered, g_orig_pfile_name, g_orig_pfile_dir,
                 g_orig_puzzle_index, g_orig_puzzle_sel, g_orig_puzzle_id};
  const int code = reload(m, true);
  if (code == 0) return code;
  // The grid is the original's: its entry as its record holds it now, or,
  // in the buffer, as it was.
  if (g_last_puzzle_index < 0 || !take_record_entry(g_puzzle_url)) {
    copy_field(g_puzzle_title, PFILE_TITLE_SIZE, g_orig_puzzle_title);
    g_puzzle_has_url = g_orig_puzzle_has_url;
  }
  return code;
}

void mark_backup_loaded() {
  mark_state_stored();
  if (g_orig_unsaved) mark_state_unsaved();
  // The backup's grid in its record: its entry and web address as the
  // record holds them now (the backup's would put older ones back).
  grid_record_update(true);
  if (g_orig_record_url_found && g_last_puzzle_index >= 0) take_record_entry(g_puzzle_url);
  g_orig_record_url_found = 0;
}

int reload_last_puzzle() {
  const Memory m{havelastload, g_last_pfile_name, g_last_pfile_dir, g_home_row, g_last_puzzle_sel, g_last_puzzle_id};
  const int code = reload(m, false);
  // The grid is that record's puzzle: its title and web address as the
  // record holds them now.
  if (code == RELOAD_INDEX && g_last_puzzle_index >= 0) take_record_entry(g_puzzle_url);
  return code;
}

void save_last(int flag) {
  if (flag == 0 && !havelastload) {
    log_text(NO_LAST_TITLE_TEXT, 3);
    return;
  }
  g_last_puzzle_sel = g_puzzle_sel;
  if (flag != 0) {
    // The grid was loaded from, or stored into, record g_puzzle_index of the
    // current file: that record is the grid's.
    copy_field(g_last_pfile_name, PFILE_NAME_SIZE, g_pfile_name);
    copy_field(g_last_pfile_dir, PFILE_DIR_SIZE, g_pfile_dir);
    g_last_puzzle_id[0] = g_puzzle_id[0];
    g_last_puzzle_id[1] = g_puzzle_id[1];
    g_home_row = g_puzzle_index;
    havelastload = 1;
    g_loads++;
  }
  grid_record_update(true);
}

void grid_stored() {
  save_last(1);
  // The states of the ring that are the stored puzzle belong to its record.
  const std::vector<uint8_t>* known = known_pfile(current_pfile_path());
  if (known == nullptr || g_home_row < 0 || g_home_row >= pfile_bytes_count(*known)) return;
  uint8_t rec[g_record_size];
  pfile_bytes_record(*known, g_home_row, rec);
  undo_states_stored(current_pfile_path(), g_home_row, rec);
}

int follow_edited_record(int row) {
  if (is_grid_record(row) == 0) return 0;
  return take_record_entry(g_puzzle_url) ? 1 : 0;
}

int is_last_pfile() {
  if (!havelastload) return 0;
  // The file by the entry it is, under any of its names (a link to its
  // folder, the tree's path or the one a rename left).
  return platform::same_entry(platform::join_path(g_last_pfile_dir, g_last_pfile_name), current_pfile_path()) ? 1 : 0;
}

std::string last_pfile_path() {
  return havelastload ? platform::join_path(g_last_pfile_dir, g_last_pfile_name) : std::string();
}

void forget_last() { havelastload = 0; }

bool renamed_path(const std::string& path, const std::string& from, const std::string& to, std::string& moved) {
  // By the entry path names (through any of its links), in path's own form.
  return platform::path_after_rename(path, from, to, moved);
}

bool follow_renamed_fields(char* dir, size_t dir_size, char* name, size_t name_size, const std::string& from,
                           const std::string& to) {
  std::string moved;
  if (!renamed_path(platform::join_path(dir, name), from, to, moved)) return false;
  const size_t slash = moved.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string new_dir = moved.substr(0, slash), new_name = moved.substr(slash + 1);
  if (new_dir.size() >= dir_size || new_name.size() >= name_size) return false;
  copy_field(dir, static_cast<int>(dir_size), new_dir.c_str());
  copy_field(name, static_cast<int>(name_size), new_name.c_str());
  return true;
}

void follow_renamed_entry(const std::string& from, const std::string& to) {
  follow_renamed_fields(g_pfile_dir, PFILE_DIR_SIZE, g_pfile_name, PFILE_NAME_SIZE, from, to);
  follow_renamed_fields(g_orig_pfile_dir, PFILE_DIR_SIZE, g_orig_pfile_name, PFILE_NAME_SIZE, from, to);
  // The title names the last puzzle's file.
  if (follow_renamed_fields(g_last_pfile_dir, PFILE_DIR_SIZE, g_last_pfile_name, PFILE_NAME_SIZE, from, to) &&
      havelastload)
    grid_record_update(true);
  std::string moved;
  if (g_cut_waiting.count() > 0 && renamed_path(g_cut_waiting.path, from, to, moved)) g_cut_waiting.path = moved;
  undo_files_renamed(from, to);
  // What is known of the files is known under their new names.
  pfile_renamed(from, to);
}

namespace {

// The current puzzle file is the last puzzle's own (also when it is gone
// now: the same path), or no last puzzle is remembered.
bool own_file_current() {
  return havelastload == 0 || is_last_pfile() != 0 || last_pfile_path() == current_pfile_path();
}

// The title and the marks last given (grid_record_update).
std::string g_shown_file;
int g_shown_index = -2;
// Whether a last puzzle was remembered when the file's kind was last told.
int g_shown_loaded = -1;
const EngineState kShown{[] {
  g_shown_file.clear();
  g_shown_index = -2;
  g_shown_loaded = -1;
}};

}  // namespace

void save_last_index() { grid_record_update(true); }

namespace {

// The grid later is the grid earlier worked on: every value of earlier is a
// value of later, and later holds nothing (a candidate or a value) that
// earlier does not. Work takes candidates out, a cell's last one too (a
// pattern holds one candidate in many of its cells), but leaves something:
// a grid emptied, as Clear and Edit New Puzzle leaves it, is another puzzle
// than any that held something.
bool worked_on(const uint8_t* later, const uint8_t* earlier) {
  bool held = false, holds = false;
  for (int c = 0; c < NCANDS; c++) {
    const int was = earlier[c] & CUBE_STATE_MASK, now = later[c] & CUBE_STATE_MASK;
    if (was == CUBE_VALUE && now != CUBE_VALUE) return false;
    if (now != 0 && was == 0) return false;
    held = held || was != 0;
    holds = holds || now != 0;
  }
  return holds || !held;
}

}  // namespace

bool state_is_puzzle_of(const int givens[9], const uint8_t* cube, const uint8_t* record) {
  PfileEntry e;
  entry_from_bytes(e, record);
  if (e.magic != PFILE_MAGIC) return false;
  int stored[9];
  const uint8_t* block = record + REC_SETTINGS;
  for (int r = 0; r < 8; r++) stored[r] = le::get_i32(block + BLOCK_GIVENS_1_8 + 4 * r);
  stored[8] = le::get_i32(block + BLOCK_GIVENS_9);
  bool any = false;
  for (int r = 0; r < 9; r++) any = any || stored[r] != 0 || givens[r] != 0;
  if (any) return std::equal(stored, stored + 9, givens);
  // Neither has givens (a grid entered by hand, a pattern): the grid is the
  // record's grid worked on. A grid that holds what the record does not (a
  // candidate put back, also by an Undo to before the work a resave kept)
  // is another puzzle.
  return worked_on(cube, record + REC_CUBE);
}

bool grid_is_puzzle_of(const uint8_t* record) { return state_is_puzzle_of(g_givens, g_cube, record); }

void grid_record_update(bool title) {
  int index = -1;
  if (havelastload && g_home_row >= 0) {
    const std::string file = last_pfile_path();
    const std::vector<uint8_t>* known = known_pfile(file);
    if (known == nullptr && sync_pfile(file) != PfileNow::kUnreadable) known = known_pfile(file);
    if (known != nullptr && g_home_row < pfile_bytes_count(*known)) {
      uint8_t rec[g_record_size];
      pfile_bytes_record(*known, g_home_row, rec);
      if (grid_is_puzzle_of(rec)) index = g_home_row;
    }
  }
  g_last_puzzle_index = index;
  const bool own = own_file_current();
  const int marked = g_puzzle_index;
  if (own && havelastload) g_puzzle_index = index;
  const std::string file = havelastload ? last_pfile_path() : current_pfile_path();
  const int shown = havelastload ? index : static_cast<int>(g_puzzle_index);
  const bool changed = shown != g_shown_index || file != g_shown_file;
  // Whether the grid's file is one of the library's: told again for another
  // file, and once a last puzzle is remembered (the first load's record in
  // the same file as the one current before it).
  if (file != g_shown_file || havelastload != g_shown_loaded) {
    g_grid_file_library = havelastload == 0 || is_library_file(file) ? 1 : 0;
    g_shown_loaded = havelastload;
  }
  if (title || changed) {
    g_shown_index = shown;
    g_shown_file = file;
    if (havelastload)
      set_main_title(g_last_pfile_dir, g_last_pfile_name, index);
    else
      set_main_title(g_pfile_dir, g_pfile_name, g_puzzle_index);
  }
  // The lists' marks of the puzzle's own file.
  if (own && (changed || marked != g_puzzle_index)) refresh_puzzle_list(1);
}

int grid_home(std::string* path) {
  if (path != nullptr) *path = havelastload ? last_pfile_path() : std::string();
  return havelastload ? g_home_row : -1;
}

void grid_home_restored(const std::string& path, int row) {
  // A state's record is in the grid's file, or the state belongs to no
  // record here: an Undo never takes the grid into another file than the one
  // its title and list name (a save into another file left the states of
  // other puzzles behind).
  const bool same_file = !path.empty() && havelastload && pfile_key(path) == pfile_key(last_pfile_path());
  g_home_row = same_file ? row : -1;
  grid_record_update();
}

void detach_last_puzzle() {
  // The record is gone for the grid: it belongs to none.
  g_home_row = -1;
  grid_record_update(true);
}

void detach_from_record() { grid_record_update(); }

int replaced_record() {
  if (g_last_puzzle_index >= 0 || g_home_row < 0 || is_last_pfile() == 0) return -1;
  return g_home_row;
}

int is_grid_record(int index) {
  if (index < 0 || index != g_last_puzzle_index || is_last_pfile() == 0) return 0;
  return 1;
}

int grid_is_own_puzzle(int index) {
  const std::vector<uint8_t>* known = known_pfile(current_pfile_path());
  if (known == nullptr || index < 0 || index >= pfile_bytes_count(*known)) return 0;
  uint8_t rec[g_record_size];
  pfile_bytes_record(*known, index, rec);
  return grid_is_puzzle_of(rec) ? 1 : 0;
}

std::vector<std::string> remembered_pfiles() {
  std::vector<std::string> files;
  if (havelastload) files.push_back(last_pfile_path());
  if (g_orig_remembered) files.push_back(platform::join_path(g_orig_pfile_dir, g_orig_pfile_name));
  if (g_cut_waiting.count() > 0) files.push_back(g_cut_waiting.path);
  if (g_cut_in_hand != nullptr) files.push_back(g_cut_in_hand->path);
  for (const std::string& f : undo_home_files()) files.push_back(f);
  return files;
}

namespace {

// The rows of cut puzzles in the file key: each follower's (the record it
// goes back before), the places they keep by number (moved by the program's
// own changes only: after another program's, a place by number is the number
// it had), and the records the file's last puzzle used was moved off and
// onto.
void move_cut_rows(CutRecords& cut, const std::string& key, const RowMap& map, bool outside) {
  if (cut.count() == 0 || pfile_key(cut.path) != key) return;
  for (int& row : cut.followers)
    if (row >= 0) row = row_through(map, row);
  for (size_t j = 0; j < cut.positions.size() && !outside; j++) {
    const int before = cut.positions[j] - static_cast<int>(j);
    cut.positions[j] = selection_through(map, before, false) + static_cast<int>(j);
  }
  if (cut.last_used_row >= 0) cut.last_used_row = row_through(map, cut.last_used_row);
  if (cut.stand_in_row >= 0) cut.stand_in_row = row_through(map, cut.stand_in_row);
}

void cut_rows_moved(const std::string& key, const RowMap& map, bool outside) {
  move_cut_rows(g_cut_waiting, key, map, outside);
  if (g_cut_in_hand != nullptr) move_cut_rows(*g_cut_in_hand, key, map, outside);
}

}  // namespace

void memory_rows_moved(const std::string& key, const RowMap& map, bool outside) {
  if (havelastload && pfile_key(last_pfile_path()) == key) {
    const int was = g_home_row;
    if (g_home_row >= 0) g_home_row = row_through(map, g_home_row);
    g_last_puzzle_sel = selection_through(map, g_last_puzzle_sel, outside);
    if (outside && was >= 0 && g_home_row >= 0 && g_home_row != was) log_text("Puzzle number reassigned\n", 1);
  }
  if (g_orig_remembered && pfile_key(platform::join_path(g_orig_pfile_dir, g_orig_pfile_name)) == key) {
    if (g_orig_puzzle_index >= 0) g_orig_puzzle_index = row_through(map, g_orig_puzzle_index);
    g_orig_puzzle_sel = selection_through(map, g_orig_puzzle_sel, outside);
  }
  cut_rows_moved(key, map, outside);
}
