// The puzzle clipboard, the backup of the original puzzle and the memory of
// the puzzle saved or loaded last.
//
// The explorer copies, cuts and pastes whole puzzle records between puzzle
// files through the clipboard file "__temp__.cbf", which is laid out as a
// puzzle file (a header whose count is the number of records it holds, then
// whole 2000-byte records). When the explorer opens, the current puzzle's
// cube and settings block go to the backup file "puzzle.bak" (1762 bytes, no
// header, no entry), and its file, index, selection, id and record are
// remembered, so that closing the explorer can bring it back; the puzzle saved
// or loaded last is remembered the same way. A remembered puzzle is found
// again at its index or, when its file changed, where no other record of the
// file could be taken for its record (never by its id alone).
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

inline constexpr char CLIPBOARD_FILE_NAME[] = "__temp__.cbf";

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
// Set by a reload that found the original's record: that record's web
// address, which the backup's load then takes over the backup's.
extern int g_orig_record_url_found;
extern char g_orig_record_url[PUZZLE_URL_SIZE];
// The original held changes that no save had kept, and givens that are not
// its record's (g_givens_replaced).
extern int g_orig_unsaved;
extern int g_orig_givens_replaced;

// ---- The puzzle saved or loaded last ------------------------------------------------
extern int havelastload;  // a last puzzle is remembered
extern char g_last_pfile_name[PFILE_NAME_SIZE];
extern char g_last_pfile_dir[PFILE_DIR_SIZE];
extern int g_last_puzzle_index;
extern int g_last_puzzle_sel;
extern uint32_t g_last_puzzle_id[2];
// The records of the original and of the last puzzle (g_puzzle_record when
// they were remembered).
extern ShownRecord g_orig_puzzle_record;
extern ShownRecord g_last_puzzle_record;

// ---- Records through the clipboard file ------------------------------------------------
// Deletes the clipboard file (quietly when there is none). A clipboard file
// that holds cut puzzles kept nowhere else (waiting for a paste, or left there
// by a put-back that found no other place, or by an earlier run) is not
// deleted: it is moved aside first (put_back_records), and kept where it is
// when it cannot be (logged). Anything but a plain file at the clipboard's
// name (a link, a pipe, a folder) is not the program's: it is moved aside
// and kept, or left as it is (own_file_ready), never followed or removed.
void clear_record_clipboard();
// Copies the records of the current puzzle file named by indices (in file
// order, each once), each the record shown (the same entry of shown), into
// the clipboard file; 1 copied, 0 not (also from a file that is no puzzle
// file). The records of a Cut that wait in the clipboard file, and what an
// earlier run left there, are moved aside before it is replaced; when they
// cannot be the copy is refused (logged). The clipboard file is replaced at
// its name: a link standing there is moved aside first, never written
// through.
int copy_records(const uint16_t* indices, int count, const ShownRecord* shown);
// Removes the records named by indices from the current puzzle file, each the
// record shown (the same entry of shown; none is removed otherwise). The new
// index of record follow, -1 when it was removed (or is not in the file), -2
// on failure (the file unchanged). Records of a Cut waiting to go back into
// this file keep their place among the records that stay. With cut (the
// removal of a Cut, whose Copy put them into the clipboard file), a record
// in the records folder says, before the file loses them, which records the
// file lacks and which file keeps them, for the next start should the run end
// before they have a place again (cut_puzzles_of_earlier_runs).
int cut_records(const uint16_t* indices, int count, int follow, const ShownRecord* shown, bool cut = false);
// Inserts every record of the clipboard file before position (at most the
// file's count; where the list showed no record, at the file's end as it is
// now), the record shown there, each with a new id; the number pasted
// (g_case_num: where the first went), 0 on failure (a file that is no
// puzzle file takes none). Records
// of a Cut that wait in the clipboard file have a place now; those kept aside
// keep theirs among the records of their file.
int paste_records(int position, const ShownRecord& shown = ShownRecord{});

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
  // The record of the file that followed each of them there (none: the
  // file's end), as a list of the file after the Cut shows it: each goes
  // back before it, found where no other record could be it; where it is
  // not, at its position, said in the log.
  std::vector<ShownRecord> followers;
  // The Cut moved the file's last puzzle used (its header's number) off its
  // record, onto the record stand_in_record (or, with stand_in_none, onto no
  // record: the file was left empty). While the file's number still names
  // that record, the put-back gives the number back: to record last_used of
  // these, or (last_used -1) to the record of the file last_used_record.
  // Not so when the Cut gave the number to the current puzzle, which stayed.
  bool number_moved = false;
  int last_used = -1;
  ShownRecord last_used_record;
  bool stand_in_none = false;
  ShownRecord stand_in_record;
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
// The index, after the put-back, of the record that had index before it in
// the file the records went back into (index -1 stays -1).
int index_after_put_back(const PutBack& back, int index);
// One record was inserted into the puzzle file at path at index, or removed
// from it (the puzzle file's own saves and deletes): the records of a Cut
// waiting to go back there keep their place among its records.
void cut_records_after_insert(const std::string& path, int index);
void cut_records_after_removal(const std::string& path, int index);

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
// backup file; haveorgiload is set only when all of it was written.
void backup_puzzle();
// Makes the original puzzle's file and index current again, with its title
// and web-address flag (the memory is used once): RELOAD_INDEX or
// RELOAD_NONE, 0 when there is no backup (nothing changes then). When its
// record is found again the title, the flag and (at the backup's load) the
// web address are the record's; when the record is gone, they are the ones
// it had when the backup was made.
int reload_orig_puzzle();
// After the backup's load (the load marks what it loaded as stored): the
// web address of the record found again replaces the backup's, the
// original's changes that no save had kept are unsaved again, and givens
// that were not its record's are such givens again.
void mark_backup_loaded();
// Remembers g_puzzle_index and g_puzzle_sel; with flag 1 (after a save or a
// load) also the current file and the puzzle id. Then sets the main window's
// title.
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
// The current index changed: save_last(0) where a last puzzle is
// remembered and the current file is its file; where none is (none loaded
// yet, or a reload found its record gone) the title still follows
// g_puzzle_index. An index of another file (one the explorer shows) leaves
// the last puzzle, its record and the title as they are.
void save_last_index();
// The current puzzle leaves the record of its own file (that file, or the
// record, went away): the last puzzle's index becomes -1, and so does
// g_puzzle_index while the current file is that file; the title says so.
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
// The grid has taken a puzzle of no record (pasted or made): it lives in the
// buffer now. The grid's record is left: g_puzzle_index becomes -1,
// remembered by save_last_index, so the title and the puzzle list say so
// (the selection stays); while the explorer shows another file than the
// puzzle's own, the last puzzle's index becomes -1 and the title says so,
// and the file shown keeps its rows and its mark. The record left, a row of
// the puzzle's own file, is kept in g_replaced_slot, for a resave that asks
// first.
void detach_from_record();
// Undo or Redo (a snapshot restored) brought back a state of another
// puzzle than the grid held (undo.h): with own, the puzzle of the record the
// grid was detached from, which takes the grid back while that record, in
// the puzzle's own file, still carries the grid's puzzle (the title, the
// lists of that file and the resave follow; a file the explorer shows
// instead keeps its list and mark); otherwise another puzzle, which leaves
// its record as detach_from_record does.
void grid_puzzle_restored(bool own);
// The record that a pasted or made grid stands in for: with no current record
// (g_puzzle_index -1) and the givens replaced, the record they replaced,
// while its file is still the current puzzle file; -1 otherwise.
int replaced_record();
// Record index of the current puzzle file is the grid's record: the current
// one (g_puzzle_index) in the file of the last puzzle loaded or stored, and
// it still carries the grid's id. 1 or 0; the file is read.
int is_grid_record(int index);
// The one answer to "is the grid the own puzzle of record index of the
// current puzzle file?", which every command that writes the grid into an
// existing record asks first (and asks the user before it writes when the
// answer is no): the record is the grid's (is_grid_record) and no puzzle
// has come into the grid from elsewhere since it was loaded or stored there
// (g_givens_replaced: a paste, the maker, a transpose or a morph, Clear and
// Edit New Puzzle, a pattern saved from the grid). 1 or 0.
int grid_is_own_puzzle(int index);

// ---- The clipboard file's reader ----------------------------------------------------------------
// The records of a clipboard file of size bytes whose header counts count
// records: count when the file holds exactly that many whole records (and
// the paste limit allows them), else -1.
int clipboard_records(int32_t count, long long size);
