// Records of the file operations in progress, so that the next start can
// name what an operation that the end of its run (a crash, a kill, a power
// cut) stopped in its middle left behind.
//
// While an operation of more than one step runs (a copy, a move with a
// replacement or across file systems, a delete into the trash, an image
// save, a rename where the file system takes no flags), it keeps a small
// record in the records folder: what it does, its source and target, and
// each entry it makes or moves on its way, noted before the step that makes
// or moves it. The record is written at the first such step (an operation
// that finishes in one step writes none) and goes when the operation ends,
// whatever its result. A record still there at the next start is one that
// an ended run left: interrupted_operations names every entry of it that
// stands, and removes it.
//
// Threads: an operation's record belongs to the thread that runs it; the
// steps of an operation run inside another go into the outer one's record.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The folder of the records, made when the first record is written; ""
// (the default) writes none.
void set_operation_records(const std::string& dir);

// The record of one operation, written at its first noted step and removed
// when this object goes. Inside another operation of the same thread it is
// no record of its own.
class OperationRecord {
 public:
  // what: "copy", "move", "trash", "rename", "image" or "new" (a new file
  // made whole beside its name, then put in); source and target
  // the entries it takes and makes ("" when there is none).
  OperationRecord(const char* what, const std::string& source, const std::string& target);
  ~OperationRecord();
  OperationRecord(const OperationRecord&) = delete;
  OperationRecord& operator=(const OperationRecord&) = delete;

 private:
  bool outer_ = false;
};

// What an entry that an operation makes or moves on its way is.
enum class LeftEntry {
  part_copy,    // a copy being made beside its target
  in_trash,     // an entry moved or copied into the trash
  trash_info,   // the info file of an entry in the trash
  reserved,     // an empty entry made to take a name before a plain rename
  second_name,  // a hard link made before the old name goes
  kept_image,   // an image about to be replaced, kept until the new ones are in
  new_image,    // a new image not yet at its name
  scratch,      // a scratch file being written
};
// Notes path, in the record of this thread's operation in progress (when
// there is one), before the step that makes or moves an entry there.
void note_entry(LeftEntry kind, const std::string& path);

// The records that an earlier run left in dir: for each, one line (with its
// line end) naming the operation and every entry of it that stands, each
// with what it is. Each record is removed once read.
std::vector<std::string> interrupted_operations(const std::string& dir);

}  // namespace platform
