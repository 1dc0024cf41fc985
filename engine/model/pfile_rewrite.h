// The start that every rewrite of a whole puzzle file into a replacement
// shares: the file opened for reading, the user's right to write it checked,
// the header read and its version checked (a file that is no puzzle file is
// not rewritten), the replacement opened beside it, and the records counted;
// and the check of a write by row.
#pragma once

#include <functional>
#include <string>

#include "engine/model/file_handle.h"
#include "engine/model/puzzle_file.h"
#include "platform/files.h"

struct PfileRewrite {
  FileHandle src{-1};
  platform::ReplacementFile out;
  PfileHeader header{};
  int count = 0;
};

// The log lines (kind 3) of the steps that can fail; a file the user may not
// write logs PFILE_WRITE_FAILED.
struct PfileRewriteTexts {
  const char* cannot_open;      // the file did not open
  const char* cannot_open_out;  // the replacement could not be made
  const char* cannot_read;      // the header could not be read
};

// Begins the rewrite of the puzzle file at path into r; count_records counts
// the records of the open file from its header. opened, when given, runs once
// the file is open, before the write check; false from it ends the rewrite
// there (it logs its own line). False when a step failed, its line logged.
bool begin_pfile_rewrite(const std::string& path, const PfileRewriteTexts& texts,
                         int (*count_records)(int fd, const PfileHeader& h), PfileRewrite& r,
                         const std::function<bool()>& opened = nullptr);

// A write by row into the open puzzle file at path, of count records: true
// when its record index is the one the list showed there (past the records,
// when the list showed none there). Otherwise the log says why (the
// file changed since its list was read), naming the file and the puzzle;
// when it is the current file the selection (g_puzzle_sel) and the current
// puzzle (g_puzzle_index) move to the rows that hold their records now, and
// the puzzle lists are read again.
bool record_is_shown(int fd, const std::string& path, int index, const ShownRecord& shown, int count);
