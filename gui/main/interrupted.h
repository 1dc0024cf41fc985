// What an earlier run that ended in the middle of a file operation left.
#pragma once

#include <string>

// The folder of the home folder that keeps the records of the file
// operations in progress (op_records.h).
inline constexpr char OPERATION_RECORDS_FOLDER[] = "_operations";

// Called at start-up right after the home folder's lock is tried, before
// any file there is read or written; sole_run: this run holds the lock.
// Readies the records folder (anything else at its name is moved aside and
// kept), and deals with each record that an ended run left: puts in place a
// rewrite's whole new file whose file still holds what it held (so the
// preferences an interrupted Exit wrote are the ones this start reads),
// removes what is the program's own and holds nothing that is not
// elsewhere, and removes the record unless an entry holds the only copy of
// something of the user's (named again at every start). Records of a run
// that may still be going (only where no lock is had) are left as they are.
// Then keeps this run's records there, so that the start's own file
// operations (the default puzzle file made from the template) keep theirs.
// Logs nothing yet: note_interrupted_operations says what it did.
void keep_operation_records(const std::string& home, bool sole_run);

// Called once at start-up, after keep_operation_records, once the log can
// show its lines, and before any file operation that outlasts its call.
// Logs what keep_operation_records found: the operation of each record an
// ended run left, and what was done with each entry of it or what each one
// that stands holds. Names too the cut puzzles that such a run left missing
// from their file, and the cut entries it left waiting in the explorer's
// buffer.
void note_interrupted_operations(const std::string& home);
