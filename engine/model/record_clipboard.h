// The puzzle clipboard, the backup of the original puzzle and the memory of
// the puzzle saved or loaded last.
//
// The explorer copies, cuts and pastes whole puzzle records between puzzle
// files through the clipboard file "__temp__.cbf", which is laid out as a
// puzzle file (a header whose count is the number of records it holds, then
// whole 2000-byte records). When the explorer opens, the current puzzle's
// cube and settings block go to the backup file "puzzle.bak" (1762 bytes, no
// header, no entry), and its file, record, selection and id are remembered,
// so that closing the explorer can bring it back; the puzzle saved or loaded
// last is remembered the same way. A remembered record is a row of its file,
// which follows the file's changes (pfile_known.h): never its id alone.
//
// Both files live in the home folder g_home_dir. Every file written here
// is written whole to a temporary file beside its target and renamed over it
// only when complete: a failure leaves the puzzle file, the clipboard file and
// the backup as they were and no temporary file behind.
//
// Threads: the explorer's commands and reopen_puzzle run these on the GUI
// thread with the engine parked; save_last also runs on the engine thread
// after a load. The caller holds the model lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/puzzle_file.h"
#include "engine/model/shared_word.h"

inline constexpr char CLIPBOARD_FILE_NAME[] = "__temp__.cbf";

// What a reload without its memory logs (kind 4): the restore of the
// original, the return to the last puzzle.
inline constexpr char NO_ORIG_PUZZLE_TEXT[] =
    "Nothing to restore: no grid is remembered from the explorer's opening, the grid stays as it is\n";
inline constexpr char NO_LAST_PUZZLE_TEXT[] =
    "No puzzle was loaded or saved to go back to: the grid stays as it is\n";
// save_last(0) before any puzzle was loaded or saved (kind 3).
inline constexpr char NO_LAST_TITLE_TEXT[] = "No puzzle was loaded or saved yet: the title stays as it is\n";

// Results of the reloads, also modes of the puzzle list's refresh.
inline constexpr int RELOAD_NONE = 13;   // no puzzle index stands
inline constexpr int RELOAD_INDEX = 14;  // a puzzle index stands

// ---- The original puzzle (backed up when the explorer opened) --------------------
extern int haveorgiload;  // a complete backup of the original puzzle exists
extern char g_orig_pfile_name[PFILE_NAME_SIZE];
extern char g_orig_pfile_dir[PFILE_DIR_SIZE];
extern int g_orig_puzzle_index;
extern int g_orig_puzzle_sel;
extern uint32_t g_orig_puzzle_id[2];
extern char g_orig_puzzle_title[PFILE_TITLE_SIZE];
extern int g_orig_puzzle_has_url;
// Set by the original's reload: the backup's load then takes the entry and
// the web address of the record it is the puzzle of.
extern int g_orig_record_url_found;
// The original held changes that no save had kept; it was no record's
// puzzle (another puzzle than its record's stood in the grid).
extern int g_orig_unsaved;
extern int g_orig_in_buffer;

// ---- The grid's record: the puzzle saved or loaded last ----------------------------------
// The record the grid belongs to (the one it was loaded from or stored into,
// or its undo state's): row g_home_row of the file g_last_pfile_dir and
// g_last_pfile_name. The row follows every change of the file
// (move_remembered_rows); -1 when the grid belongs to no record (its record
// went). Whether the grid is that record's puzzle is decided by its givens
// against the record's bytes, never by a mark a state carries
// (grid_record_update): g_last_puzzle_index is the row while it is, -1
// while another puzzle stands in the grid (a paste, the maker, a
// transpose or a morph, Clear and Edit New Puzzle), and the title and the
// lists' marks say so.
extern int havelastload;  // a last puzzle is remembered
extern char g_last_pfile_name[PFILE_NAME_SIZE];
extern char g_last_pfile_dir[PFILE_DIR_SIZE];
extern int g_home_row;
extern int g_last_puzzle_index;
// 1 while the grid has no record, or its record is in a file of the methods
// library (which only its editor writes): what a resave could not write.
extern SharedWord<int> g_grid_file_library;
extern int g_last_puzzle_sel;
extern uint32_t g_last_puzzle_id[2];

// ---- Records through the clipboard file ------------------------------------------------
// Deletes the clipboard file (quietly when there is none). A clipboard file
// that holds cut puzzles kept nowhere else (waiting for a paste, or left there
// by a put-back that found no other place, or by an earlier run) is not
// deleted: it is moved aside first (put_back_records), and kept where it is
// when it cannot be (logged). Anything but a plain file at the clipboard's
// name (a link, a pipe, a folder) is not the program's: it is moved aside
// and kept, or left as it is (own_file_ready), never followed or removed.
// A clipboard file this run did not write is left as it is while another
// run may be going (a home folder without a lock): one that keeps the cut
// puzzles of such a run (a record of its Cut names it) is that run's
// (logged), and another may be its copy.
void clear_record_clipboard();
// Copies the records of the current puzzle file named by indices (rows of
// its list, each once: only while the file holds what the list was read
// from, else nothing is copied and the list is read again), into the
// clipboard file; 1 copied, 0 not (also from a file that is no puzzle
// file), -1 refused because the file changed since its list was read (the
// clipboard, and the cut puzzles waiting in it, as they were). The records of a Cut that wait in the clipboard file, and what an
// earlier run left there, are moved aside before it is replaced; when they
// cannot be the copy is refused (logged), and so it is while the clipboard
// keeps the cut puzzles of another run that is still going (logged). The clipboard file is replaced at
// its name: a link standing there is moved aside first, never written
// through.
int copy_records(const uint16_t* indices, int count);
// Removes the records named by indices (rows of its list, as at a copy) from
// the current puzzle file. The new index of record follow, -1 when it was removed (or is not in the file), -2
// on failure (the file unchanged). Records of a Cut waiting to go back into
// this file keep their place among the records that stay. With cut (the
// removal of a Cut, whose Copy put them into the clipboard file), a record
// in the records folder says, before the file loses them, which records the
// file lacks and which file keeps them, for the next start should the run end
// before they have a place again (cut_puzzles_of_earlier_runs).
int cut_records(const uint16_t* indices, int count, int follow, bool cut = false);
// Inserts every record of the clipboard file before row position of the
// list (past its rows, at its closing row: at the file's end as it is now),
// each with a new id; the number pasted
// (g_case_num: where the first went), 0 on failure (a file that is no
// puzzle file takes none). Records
// of a Cut that wait in the clipboard file have a place now; those kept aside
// keep theirs among the records of their file.
int paste_records(int position);

// ---- Cut records waiting for a paste -------------------------------------------------------
// A Cut moves records out of their file into the clipboard: until a paste
// places them they are in no puzzle file. The program keeps them, with the
// file they came from and the place of each, and puts them back there when
// the clipboard lets them go unpasted (a new Copy or Cut, the explorer's
// closing), as it does with cut files and folders. Until they are back, a
// file keeps them too: the clipboard file, and once something takes the
// clipboard, the file it was moved aside to in the home's puzzle folder,
// where the explorer shows it (else in the home folder):
// "cut-puzzles-XXXXXX.sud", a puzzle file of their own, made by a rename that
// replaces nothing and needs no room on the disk.
struct CutRecords {
  std::string path;              // the puzzle file they were cut from
  std::vector<int> positions;    // the index of each there once all are back, ascending
  std::vector<uint8_t> records;  // whole records, in file order
  std::string file;              // the file that keeps them too (header and records); empty: none
  std::string file_id;           // its identity as the program made or moved it (platform::entry_identity)
  // The row of the record of the file that followed each of them there (or
  // the file's end), which follows the file's changes: each goes back before
  // it; where that record went (-1), at its position, said in the log. The
  // bytes of each such record (zeros for the end) tell in the log whether it
  // is gone or stands more than once.
  std::vector<int> followers;
  std::vector<uint8_t> follower_bytes;
  // The Cut moved the file's last puzzle used (its header's number) off its
  // record, onto the record stand_in_record (or, with stand_in_none, onto no
  // record: the file was left empty). While the file's number still names
  // that record, the put-back gives the number back: to record last_used of
  // these, or (last_used -1) to the record of the file last_used_record.
  // Not so when the Cut gave the number to the current puzzle, which stayed.
  // The records of the file are named by rows, which follow its changes.
  bool number_moved = false;
  int last_used = -1;
  int last_used_row = -1;
  bool stand_in_none = false;
  int stand_in_row = -1;
  // The grid's record and the original's (the record the explorer opened
  // over) were among these: which of them (-1: neither). Their rows went with
  // the Cut; a put-back into their file gives them back, the grid's while no
  // load or store (loads, counted) has given the grid another record since.
  int grid_record = -1;
  uint32_t loads = 0;
  int orig_record = -1;
  // The record that names them for the next start while they are in no
  // puzzle file (cut_records); empty: none.
  std::string record;
  int count() const { return static_cast<int>(records.size() / g_record_size); }
};
// The clipboard's records were cut from the current puzzle file, named there
// by indices (as given to cut_records): they are kept as waiting for a paste,
// in place of those of an earlier Cut, which are returned (count 0: none
// waited). When the clipboard file cannot be read (logged) the records the
// Copy before the Cut put there wait all the same, from memory; without
// them the clipboard file keeps them, never deleted (clear_record_clipboard).
CutRecords note_cut_records(const uint16_t* indices, int count);
// The records of the last Cut that no paste has placed (count 0: none); no
// longer kept afterwards.
CutRecords take_cut_records();
// 1 while records of a Cut wait for a paste.
int cut_records_waiting();
// Where put_back_records put them.
struct PutBack {
  int count = 0;               // records put back (0: none to put back)
  std::string path;            // the file that holds them now; empty: none would
  int position = -1;           // the index of the first of them there
  std::vector<int> positions;  // back in their file: the index of each there
  bool own_file = false;       // a file of their own, their file refused them
};
// Inserts each record back into its file at its own place (at most at the
// file's end), with its id; the file that kept them too goes when it was the
// program's own. When their file cannot take them (gone, not writable, full),
// or into_their_file is false, they go into a new puzzle file "NAME-cut.sud"
// (never a name in use) beside it, else in the home's puzzle folder, else in
// the home folder: the file that kept them is renamed there (no room needed),
// else copied. When none of that works it stays where it is, the clipboard
// file then kept by clear_record_clipboard. The records are written from
// memory only when no file kept them; when no file can take them then, they
// wait again (take_cut_records gives them to the next try). Each outcome is
// logged with the path of the file that holds them. The file's last puzzle
// used names the record it named before the Cut.
PutBack put_back_records(const CutRecords& cut, bool into_their_file = true);

// The records of Cuts that ended runs (a crash, a kill) left, in the records
// folder dir: for each, the lines (with their line ends) for the log. Cut
// puzzles still missing from their file are named with the file that keeps
// them, at every start until they are back or that file is gone; the
// clipboard file keeping them is first moved aside into the home's puzzle
// folder ("cut-puzzles-XXXXXX.sud"), where the explorer shows it. Once they
// are all back in their file, a file of the program's that kept them too is
// removed (said) and the record goes. Records of runs that may still be
// going are left as they are.
std::vector<std::string> cut_puzzles_of_earlier_runs(const std::string& dir);

// ---- Backup and reloads --------------------------------------------------------------------
// Remembers the current puzzle and writes its cube and settings block to the
// backup file; haveorgiload is set only when all of it was written. "" then;
// else the failure as logged, without its line end ("Can't write PATH:
// REASON"), which backup_failure() gives until the next backup.
std::string backup_puzzle();
std::string backup_failure();
// The grid is the one the last backup_puzzle remembered (no change, load or
// store since: the state it was in then).
int grid_as_backed_up();
// Makes the original puzzle's file and index current again, with its title
// and web-address flag (the memory is used once): RELOAD_INDEX or
// RELOAD_NONE, 0 when there is no backup (nothing changes then). When its
// record is found again the title, the flag and (at the backup's load) the
// web address are the record's; when the record is gone, they are the ones
// it had when the backup was made.
int reload_orig_puzzle();
// The closing's restore where the backup could not be written: nothing
// brings the grid back from it. A grid that no load or store replaced since
// the backup was taken is still the original puzzle (the user's changes
// since, if any, on it): its file and index come back as reload_orig_puzzle
// gives them, and nothing is loaded. A grid loaded or stored since stays, as
// reload_last_puzzle keeps it. The result as theirs; 0 when nothing was
// remembered (the memory is used once, as the backup's). original, when
// given, tells whether the original's memory was used.
int reload_without_backup(bool* original = nullptr);
// After the backup's load (the load marks what it loaded as stored): the
// web address of the record found again replaces the backup's, the
// original's changes that no save had kept are unsaved again, and the grid
// in its record (by its givens) takes the record's entry and web address as
// they are now.
void mark_backup_loaded();
// Remembers g_puzzle_sel; with flag 1 (after a save or a load) record
// g_puzzle_index of the current file becomes the grid's record, and the
// puzzle id is remembered. Then the main window's title.
void save_last(int flag);
// Makes the last puzzle's file and index current again: RELOAD_INDEX or
// RELOAD_NONE, 0 when nothing is remembered. When its record is found the
// title, the web-address flag and the web address are the record's. A grid
// that left its record (another puzzle came into it) stays out of it, and
// its file stays remembered: RELOAD_NONE.
int reload_last_puzzle();
// The explorer edited the title or web address of record row of the current
// puzzle file. When that record is the loaded puzzle's (the last puzzle's
// file, its index, its id), the puzzle takes the title, web-address flag and
// web address the record holds now, so that a resave keeps them: 1 then,
// else 0 with nothing changed.
int follow_edited_record(int row);
// 1 when a last puzzle is remembered and its file is the current puzzle file
// (one entry, under any of its names).
int is_last_pfile();
// The file of the remembered last puzzle (the file the current puzzle was
// loaded from or saved into); empty when none is remembered.
std::string last_pfile_path();
void forget_last();
// The rows changed (the selection, the file shown): the title and the marks
// as the grid's record gives them (grid_record_update).
void save_last_index();
// The grid's record went away (its file, or the record): the grid belongs
// to no record from now on; the title says so.
void detach_last_puzzle();
// A file or folder renamed from from to to: every path the store remembers
// that names it or lies inside it (the current puzzle file, the memories of
// the original and the last puzzle, the file cut puzzles wait to go back to)
// names the same entry under its new name, so that a puzzle whose file was
// renamed is found there again. A path that would no longer fit its field
// stays as it is.
void follow_renamed_entry(const std::string& from, const std::string& to);
// path renamed as from to to (path names from, or lies inside it): true and
// moved set; false when path is elsewhere. The paths are compared by the
// entry they name, through any of their links; moved keeps path's own form
// (platform::path_after_rename).
bool renamed_path(const std::string& path, const std::string& from, const std::string& to, std::string& moved);
// The folder and name fields of a remembered file (of sizes dir_size and
// name_size) renamed as from to to: true when they changed; false, with the
// fields as they were, when the file lies elsewhere or its new path would
// not fit them.
bool follow_renamed_fields(char* dir, size_t dir_size, char* name, size_t name_size, const std::string& from,
                           const std::string& to);
// Keeps the grid's record current (after the grid, its record or the rows
// changed): g_last_puzzle_index is g_home_row while the grid is the puzzle of
// that record (grid_is_puzzle_of, against the record's bytes as known), else
// -1; so is g_puzzle_index while the current file is the record's own. The
// title follows (with title, always), and the marks of the lists of that
// file when they change.
void grid_record_update(bool title = false);
// Another puzzle came into the grid (a paste, the maker, a transpose or a
// morph, Clear and Edit New Puzzle): the title and the marks follow
// (grid_record_update). The record stays the grid's: a resave into it asks
// first, and an undo back to its puzzle is in it again.
void detach_from_record();
// The grid was saved into, or inserted as, record g_puzzle_index of the
// current file: that is the grid's record (save_last(1)), and every undo
// state of its puzzle belongs to it too.
void grid_stored();
// The grid's record and its file (path, when given), -1 when none: what an
// undo state keeps.
int grid_home(std::string* path);
// An undo state's record comes back with it (path empty: none); a record in
// another file than the grid's is none here.
void grid_home_restored(const std::string& path, int row);
// The puzzle of a state (its givens and cube) is the one of the record whose
// bytes record holds: the same givens, the record being a valid one; where
// neither has givens (a grid entered by hand, a pattern), the state's grid
// is the record's worked on (every value of the record's a value of the
// state's, nothing in the state's, a candidate or a value, that the
// record's has not, and something left in it unless the record's is empty).
bool state_is_puzzle_of(const int givens[9], const uint8_t* cube, const uint8_t* record);
// The same for the grid.
bool grid_is_puzzle_of(const uint8_t* record);
// The grid's record while the grid is another puzzle than its record's and
// the current file is the record's own file: a resave there asks first; -1
// otherwise.
int replaced_record();
// Record index of the current puzzle file is the grid's record, and the grid
// is its puzzle. 1 or 0.
int is_grid_record(int index);
// The one answer to "is the grid the puzzle of record index of the current
// puzzle file?" (grid_is_puzzle_of, against the record's bytes as known),
// which every command that writes the grid into an existing record asks
// first, asking the user before it writes when the answer is no. 1 or 0.
int grid_is_own_puzzle(int index);

// ---- The clipboard file's reader ----------------------------------------------------------------
// The records of a clipboard file of size bytes whose header counts count
// records: count when the file holds exactly that many whole records (and
// the paste limit allows them), else -1.
int clipboard_records(int32_t count, long long size);
