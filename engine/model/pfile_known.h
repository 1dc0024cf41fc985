// Puzzle files as this run knows them, and the rows it remembers in them.
//
// A command by row names a record by its row in a list of a puzzle file, and
// a list was read from the file's bytes at one moment. The store keeps, for
// each puzzle file, the bytes this run last read its list from or last wrote
// into it, and a command acts on row r only while the file still holds those
// bytes, byte for byte: then row r is the record the list shows. Nothing else
// names a record: not its id (another program's copy shares it), not its
// title, not a digest of it; byte-identical records are one record for every
// purpose.
//
// The rows the program remembers (the current puzzle's record, the record a
// grid left, each undo state's, the selections, the places of cut puzzles)
// follow every change in one function, move_remembered_rows: the program's
// own inserts and removals move them by the change; another program's change,
// found when the file no longer holds the bytes known, moves them by the
// records' bytes (a row stays where its record's bytes as last known still
// stand, follows them where they stand exactly once, and is dropped
// otherwise).
//
// The caller holds the model lock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// ---- A puzzle file's bytes ---------------------------------------------------------
// Reads the whole file at path (every byte: a file of more records than a
// list shows is rewritten whole from them); false, errno set, when it cannot
// be opened or read.
bool read_pfile_bytes(const std::string& path, std::vector<uint8_t>& out);
// The same of an open file.
bool read_pfile_bytes(int fd, std::vector<uint8_t>& out);
// The records the bytes hold: the header's count (none when negative or no
// header), never more than the bytes hold (a begun record counts: the last
// one is often short).
int pfile_bytes_count(const std::vector<uint8_t>& bytes);
// Record i of the bytes as a whole slot of g_record_size bytes, zeros past
// what they hold.
void pfile_bytes_record(const std::vector<uint8_t>& bytes, int i, uint8_t* out);
// The records at rows a and b of two files' bytes are the same bytes.
bool same_record(const std::vector<uint8_t>& a, int row_a, const std::vector<uint8_t>& b, int row_b);

// The records of a file's bytes grouped by their bytes (a hash finds a
// group, the bytes decide): how often a record's bytes stand among them, and
// the first row where they do. Built in one pass.
class RecordsByBytes {
 public:
  explicit RecordsByBytes(const std::vector<uint8_t>& bytes);
  // rec: a whole record of g_record_size bytes. 0 and -1 where none stands.
  int times(const uint8_t* rec) const;
  int first_row(const uint8_t* rec) const;

 private:
  struct Group {
    int row;
    int times;
  };
  // The group whose bytes rec holds, among those of its hash; or null.
  template <class Self>
  static auto find(Self& self, const uint8_t* rec);
  const std::vector<uint8_t>& bytes_;
  std::unordered_multimap<size_t, Group> groups_;
};

// ---- The files as known ---------------------------------------------------------------
// The name a file is known by: its path with its links resolved.
std::string pfile_key(const std::string& path);
// The bytes known of the file at path; null when this run has read no list
// of it and written nothing into it.
const std::vector<uint8_t>* known_pfile(const std::string& path);

// How rows move in a change of a file: for each row of the file before it,
// and last for its end (the row past its records, where a list shows its
// new-case row), the row after it; -1 where the record went.
using RowMap = std::vector<int>;
// count records, with records inserted at the rows at of the file after
// (ascending).
RowMap rows_after_insert(int count, const std::vector<int>& at);
// count records, of which those marked in removed went.
RowMap rows_after_removal(int count, const std::vector<uint8_t>& removed);
// Another program's change, by the records' bytes (one pass over each
// side: the records now are keyed by their bytes).
RowMap rows_by_bytes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now);
// A row through map: rows past the file's records (and a negative one, no
// row) take the end's place and -1.
int row_through(const RowMap& map, int row);

// The one function that moves every row the program remembers in the file at
// path (see above); the grid's record and the title follow. outside: the
// change was another program's (found by the bytes); a row whose record went
// is then dropped everywhere, where after the program's own removal a
// selection goes on to the record that followed it.
void move_remembered_rows(const std::string& path, const RowMap& map, bool outside = false);
// Where a selection on row goes through map: its record's new row; where
// that went, after the program's own change the first row after it that
// stayed (else the end), after another program's the end (the new-case row).
int selection_through(const RowMap& map, int row, bool outside);

// The parts of the store that remember rows, each moving its own (called
// by move_remembered_rows only): the current file's selection and its
// marked row (puzzle_file.cpp); each undo state's record (undo.cpp); the
// grid's record, the memories of the original and the last puzzle and the
// places of cut puzzles (record_clipboard.cpp). key: the file's pfile_key.
void store_rows_moved(const std::string& key, const RowMap& map, bool outside);
void undo_rows_moved(const std::string& key, const RowMap& map);
void memory_rows_moved(const std::string& key, const RowMap& map, bool outside);
// The files whose rows those remember (never forgotten while they do).
std::vector<std::string> remembered_pfiles();

// ---- Reading and checking ------------------------------------------------------------
enum class PfileNow { kAsKnown, kChanged, kUnreadable };
// Reads the file at path now. Where it no longer
// holds the bytes known, the rows remembered in it follow its records (by
// their bytes) and its bytes now are the ones known: kChanged. kAsKnown
// where it holds them, or where none were known (they are from now on);
// kUnreadable (errno set) where it cannot be read.
PfileNow sync_pfile(const std::string& path);
// The same with the bytes the caller has just read from the file at path,
// which it is not read again for.
PfileNow sync_pfile_read(const std::string& path, const std::vector<uint8_t>& read);
// The one check of every command by row on the file at path: true while the
// file holds, byte for byte, what its list was read from (or what this run
// last wrote into it); a file that cannot be read is the command's to
// report. Otherwise the log says "PATH changed since its list was read:
// nothing written, the list is read again" (what says what was not done:
// "nothing written", "nothing loaded", "nothing copied"), the rows remembered
// follow their records and the lists of the file are read again: false.
// read: the bytes the caller has just read from the file (else it is read
// here).
bool pfile_holds_its_list(const std::string& path, const char* nothing = "nothing written",
                          const std::vector<uint8_t>* read = nullptr);
// The list shown of the file at path (the current file's) was read now, from
// the bytes known. Where the bytes known are taken from the file later
// without a list read there (another program's change found by an append, by
// a look at the grid's record), that list is older than the bytes known, and
// pfile_holds_its_list refuses a command on it in the same way.
void pfile_list_shown(const std::string& path);

// ---- This run's own writes -----------------------------------------------------------
// Each keeps the bytes known equal to what the write left: the file held the
// bytes known before it (the writer checked, or synced, it).
// size bytes written at offset (in place, or past the end).
void pfile_written(const std::string& path, off_t offset, const void* data, size_t size);
// The file cut back to size bytes.
void pfile_cut_to(const std::string& path, off_t size);
// A whole new file put at path, bytes its bytes, its rows moved as map says
// (the rows remembered follow).
void pfile_replaced(const std::string& path, std::vector<uint8_t> bytes, const RowMap& map);
// A file or folder renamed (the bytes known of the files named from, or lying
// inside it, are known under the new name), or removed.
void pfile_renamed(const std::string& from, const std::string& to);
void pfile_forgotten(const std::string& path);
