// The start that every rewrite of a whole puzzle file into a replacement
// shares: the file opened for reading, the user's right to write it checked,
// the header read and its version checked (a file that is no puzzle file is
// not rewritten), the replacement opened beside it, and the records counted;
// and the check of a write by row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/model/file_handle.h"
#include "engine/model/puzzle_file.h"
#include "platform/files.h"

struct PfileRewrite {
  std::string path;
  FileHandle src{-1};
  platform::ReplacementFile out;
  PfileHeader header{};
  int count = 0;
};

// The log line (kind 3) of a header that could not be read. A file that does
// not open, that the user may not write, or whose replacement cannot be made
// is logged as a failed write, with the file and the system's reason
// (log_write_failure).
struct PfileRewriteTexts {
  const char* cannot_read;
};

// Begins the rewrite of the puzzle file at path into r; count_records counts
// the records of the open file from its header. opened, when given, runs once
// the file is open, before the write check; false from it ends the rewrite
// there (it logs its own line). False when a step failed, its line logged.
bool begin_pfile_rewrite(const std::string& path, const PfileRewriteTexts& texts,
                         int (*count_records)(int fd, const PfileHeader& h), PfileRewrite& r,
                         const std::function<bool()>& opened = nullptr);

// The keys of the records of a puzzle file, read once, and the rows that
// hold the records lists showed. A record shown is held by a row whose
// bytes are those shown, or those this run's own changes made of them
// since (the id a load gave it, a title or web address edited, a save over
// it; for the current puzzle's record, puzzle set, only the changes that
// kept it that puzzle), and it is the same one of the records held so.
struct RecordKeys {
  std::vector<uint64_t> keys;
  // The records of the open file fd (count of them); false when they cannot
  // be read.
  bool read(int fd, int count);
  int count() const { return static_cast<int>(keys.size()); }
  // What a list shows at row.
  ShownRecord shown_at(int row, bool puzzle = false) const;
  // True when row holds the record shown (past the rows: when none was
  // shown).
  bool holds(int row, const ShownRecord& shown, bool puzzle = false) const;
  // The row that holds the record shown when no other record could be it;
  // -1 otherwise.
  int row_of(const ShownRecord& shown, bool puzzle = false) const;
};

// Ends the rewrite begun by begin_pfile_rewrite: written, the replacement is
// put in place; true when it is. Else (also when written is false: a write,
// or a read of a record to copy, failed) the file stays as it was and the
// failed write is logged with the file and its reason.
bool commit_rewrite(PfileRewrite& r, bool written);

// A write by row into the open puzzle file at path, of count records: true
// when its record index is the one the list showed there (any row past the
// records, when the list showed none there: an append). Otherwise the log
// says why (the file changed since its list was read), naming the file and
// the puzzle; when it is the current file the selection (g_puzzle_sel)
// moves to the row that holds its record now, and so does the current
// puzzle (g_puzzle_index) while that file is its own, where no other record
// could be taken for theirs; and the puzzle lists are read again.
bool record_is_shown(int fd, const std::string& path, int index, const ShownRecord& shown, int count);
// The same for n rows at once (rows[i], shown[i]), the file read once.
bool rows_are_shown(int fd, const std::string& path, const int* rows, const ShownRecord* shown, int n, int count);
