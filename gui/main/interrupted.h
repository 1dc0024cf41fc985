// What an earlier run that ended in the middle of a file operation left.
#pragma once

#include <string>

// The folder of the home folder that keeps the records of the file
// operations in progress (op_records.h).
inline constexpr char OPERATION_RECORDS_FOLDER[] = "_operations";

// Called once at start-up, with the home folder known and before any file
// operation of this run: names in the log, for each record that an ended run
// left, the operation and every entry of it that stands, removes those
// records, and keeps this run's records in the same folder.
void note_interrupted_operations(const std::string& home);
