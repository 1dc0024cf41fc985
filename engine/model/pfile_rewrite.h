// The start that every rewrite of a whole puzzle file into a replacement
// shares: the file opened and read whole, once (every byte of it, also past
// the rows a list shows), the user's right to write it checked, the header
// and its version checked (a file that is no puzzle file is not rewritten),
// the check of a write by row against those bytes, the replacement opened
// beside it expecting them, and the records counted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/model/file_handle.h"
#include "engine/model/pfile_known.h"
#include "engine/model/puzzle_file.h"
#include "platform/files.h"

struct PfileRewrite {
  std::string path;
  FileHandle src{-1};
  // The file's bytes as the rewrite read them, whole (the bytes known of it;
  // the replacement's commit expects them at the name), and the new file's
  // as they are put.
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> written;
  platform::ReplacementFile out;
  PfileHeader header{};
  int count = 0;
  // Record index of the file read, as a whole record (zeros past what the
  // file holds: the short tail of a last record).
  void record(int index, uint8_t* out) const;
  // Checked writes into the new file (at offset, or at its end), kept in
  // written too.
  bool put(const void* data, size_t size, off_t offset);
  bool append(const void* data, size_t size);
  // Last: what the file read holds past its count records (no record of
  // it, but bytes of the user's all the same) goes on as it is after the
  // new file's new_count records.
  bool keep_tail(int new_count);
};

// The log line (kind 3) of a file that could not be read. A file that does
// not open, that the user may not write, or whose replacement cannot be made
// is logged as a failed write, with the file and the system's reason
// (log_write_failure).
struct PfileRewriteTexts {
  const char* cannot_read;
};

// Begins the rewrite of the puzzle file at path into r; count_records counts
// the records of the open file from its header. opened, when given, runs once
// the file is open, before the write check; false from it ends the rewrite
// there (it logs its own line). by_row: the rewrite acts on rows of the
// file's list, and goes on only while the file holds what the list was read
// from (pfile_holds_its_list); otherwise (an append, the put-back of cut
// puzzles, whose places are rows the program remembers) the rows remembered
// follow another program's change first. False when a step failed, its line
// logged.
bool begin_pfile_rewrite(const std::string& path, const PfileRewriteTexts& texts,
                         int (*count_records)(int fd, const PfileHeader& h), PfileRewrite& r, bool by_row,
                         const std::function<bool()>& opened = nullptr);

// Ends the rewrite begun by begin_pfile_rewrite: written, the replacement is
// put in place and its bytes are the ones known of the file, its rows moved
// as rows says (the rows remembered follow); true when it is. Else (also
// when written is false: a write failed) the file stays as it was and the
// failed write is logged with the file and its reason.
bool commit_rewrite(PfileRewrite& r, bool written, const RowMap& rows);
