// What an earlier run that ended in the middle of a file operation left.
#pragma once

#include <string>

// The folder of the home folder that keeps the records of the file
// operations in progress (op_records.h).
inline constexpr char OPERATION_RECORDS_FOLDER[] = "_operations";

// Called once at start-up, with the home folder known and before any file
// operation of this run; sole_run: this run holds the home folder's lock.
// For each record that an ended run left: removes what is the program's own
// and holds nothing that is not elsewhere, names in the log the operation and
// what each entry that stands of it holds, and removes the record unless an
// entry holds the only copy of something of the user's (named again at every
// start). Names too the cut puzzles that such a run left missing from their
// file, and the cut entries it left waiting in the explorer's buffer. Records
// of a run that may still be going (only where no lock is had) are left as
// they are. Then keeps this run's records in the same folder.
void note_interrupted_operations(const std::string& home, bool sole_run);
