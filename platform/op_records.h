// Records of the file operations in progress, so that the next start can
// deal with what an operation that the end of its run (a crash, a kill, a
// power cut) stopped in its middle left behind.
//
// While an operation of more than one step runs (a copy, a move with a
// replacement or across file systems, a delete into the trash, an image
// save, a rename where the file system takes no flags, the rewrite of a
// whole file through its replacement), it keeps a small record in the
// records folder: the run it belongs to, what it does, its source and
// target, each entry it is about to make (before it is made), each entry it
// makes or moves on its way, with the entry's identity (device and inode)
// once it is made, and for a rewrite the digest of the bytes it read, where
// its only copy of something begins and what its new bytes are. The paths of
// entries inside the home folder (the records folder's parent) are written
// relative to it, so that a record names the entries of the home folder it
// is in, wherever that is moved or copied to (a copy's entries have other
// identities: they are never taken for the ones the operation made). The
// record is written at the first such step (an operation that finishes in
// one step writes none) and goes when the operation ends, whatever its
// result.
//
// A record still there at the next start is one that an ended run left
// (a run that is still going, which only a home folder without a lock lets
// happen, keeps its records: run_has_ended). interrupted_operations then
// puts in place a rewrite's new file written whole while its file still
// holds, byte for byte, what the rewrite read (and New File's new file while
// its name is free); removes what of it is the program's own and holds
// nothing that is not elsewhere (a copy of a source that stands whole, an
// empty entry made to take a name or made before its note was out, a second
// name of an entry, scratch files, an unfinished rewrite, a new file holding
// what its file holds or a first part of it, one that had not yet reached
// its only copy), each only while it is still the entry the record noted;
// and names in the log what stands of the rest and what each entry holds,
// one text for each entry (preferences and the backup of the grid by what
// they are). A record whose entries hold the only copy of something of the
// user's stays, so that every start names them until they are dealt with,
// and so does one whose only copy was in a folder that stands nowhere now;
// any other record goes.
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

// Whether this run alone works from its home folder (it holds the folder's
// lock): then a record whose run cannot be told to be going or ended is one
// of an ended run. True until set otherwise.
void set_sole_run(bool sole);
bool sole_run();
// This run in one line of words: its process id, its start time (in the
// kernel's clock ticks since boot), the boot's id and the host's name.
std::string this_run_words();
// True when the run named by words (this_run_words of some run) has ended: a
// run of this host and boot whose process no longer runs or has ended
// uncollected (a zombie), a run of an earlier boot of this host. Where that
// cannot be told (another host, no /proc, words of another form), it has
// ended where this run holds the lock, else it may be going. A run of this
// host and boot whose process still runs is going, lock or not (it started
// without the lock). This run itself has not ended.
bool run_has_ended(const std::string& words);

// The record of one operation, written at its first noted step and removed
// when this object goes. Inside another operation of the same thread it is
// no record of its own.
class OperationRecord {
 public:
  // what: "copy", "move", "trash", "rename", "image", "rewrite" or "new" (a
  // new file made whole beside its name, then put in); source and target the
  // entries it takes and makes ("" when there is none).
  OperationRecord(const char* what, const std::string& source, const std::string& target);
  ~OperationRecord();
  OperationRecord(const OperationRecord&) = delete;
  OperationRecord& operator=(const OperationRecord&) = delete;
  // True when this is the record of its own operation (not a step inside
  // another one's).
  bool own() const { return outer_; }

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
// there is one): before the step that moves an entry there (in_trash), else
// once the step has made it, so that the record holds the identity of the
// entry made (an entry at that name with another identity is not the
// operation's). of names the entry it belongs to (an image's name, for its
// new and its kept image). The same path noted again takes the identity it
// has then.
//
// Each note returns true once its line is in the record, or when no record
// is kept (no operation in progress, no records folder set). False, with
// errno set, when the record could not be made or could not take the line (a
// full disk in the records folder); no later line of the operation goes in
// then. A note that the next start's judgement rests on guards the step that
// follows it: when it fails, that step is not taken and the operation fails
// with the reason, the user's entries left whole (an entry it had made goes
// again). Only the second name of a hard link needs no note to be judged
// right (both names hold the one whole entry).
bool note_entry(LeftEntry kind, const std::string& path, const std::string& of = std::string());
// Notes, before the step that makes it, the entry of that kind the step is
// about to make at path, so that the next start knows an entry made there
// before its note_entry was out (nothing is written into an entry before its
// note): an empty one goes, a second name (second_name) goes as above.
// note_not_made says that the step made nothing there (the name was taken:
// what stands there is not the operation's). A note that fails stops the
// step.
bool note_planned(LeftEntry kind, const std::string& path, const std::string& of = std::string());
bool note_not_made(const std::string& path);
// Notes the bytes of a rewrite's file as it was read (HeldBytes::word,
// digest.h), the last one noted counting: the next start's judgement of an
// interrupted rewrite compares them with the file's bytes then.
bool note_source_bytes(const std::string& word);
// Notes that the entry at path is now whole (a rewrite's scratch file
// before its rename; a copy across file systems before its source goes).
bool note_whole(const std::string& path);
// Notes that the operation's new bytes hold something the user has nowhere
// else (a puzzle saved from the grid) from byte from of its scratch file on
// (what comes before, a header and records copied from its file, is found
// elsewhere): a whole scratch file of it is kept and named at every start,
// never removed, and so is one not yet whole that reaches past from and
// holds more than its file holds.
bool note_only_copy(long long from = 0);
// What a rewrite's new bytes are where they are no puzzle file, so that the
// next start calls a new file it names by what it holds (never a file to
// open in the Puzzle File Explorer). Unnoted: a puzzle file.
enum class NewBytes { puzzle_file, preferences, grid_backup };
bool note_new_bytes(NewBytes what);
// The records folder ("" while none is set): what a failed note names.
std::string operation_records();
// The errno that kept the record of this thread's operation in progress from
// taking a line, 0 while none did (or when there is no operation).
int operation_record_error();

// An entry's identity (its device and inode) as one word of a record: of
// what stands at path (a link itself, not where it leads), "-" for nothing;
// of the file open as fd.
std::string entry_identity(const std::string& path);
std::string open_file_identity(int fd);
// True when what stands at path is the entry identity names (never for "-"
// or a word of another form).
bool is_entry(const std::string& path, const std::string& identity);

// ---- Records that outlast one call ----------------------------------------------------------
// Something of the user's that waits in a file of the program's own across
// calls (puzzles of a Cut waiting for a paste) keeps a record of its own in
// the records folder, "NAME-XXXXXX.rec" for a prefix NAME other than "op",
// which its owner reads at the next start. Its text begins with the owner's
// first line and then "run " with this_run_words().
//
// Writes such a record (first_line, the run, then text); its path, or ""
// when no records folder is set or it could not be written whole.
std::string write_lasting_record(const char* prefix, const std::string& first_line, const std::string& text);
// Appends text to such a record; false when it could not.
bool append_to_record(const std::string& path, const std::string& text);
// Removes such a record (nothing for "").
void remove_record(const std::string& path);
// The paths of the records with that prefix in dir, in name order.
std::vector<std::string> lasting_records(const std::string& dir, const char* prefix);
// A path as one word of a record in the records folder, and back (dir: the
// records folder that holds the record). A path inside the home folder (the
// records folder's parent) is written relative to it, so that a record names
// its entries wherever the home folder is moved, renamed or copied to; any
// other path whole. A word of an earlier version (a whole path) reads as it
// was written.
std::string record_word(const std::string& path);
std::string record_path(const std::string& word, const std::string& dir);
// The same for a note kept in another folder of the home folder home: path
// as a word relative to home when it lies inside it ("~/" and the rest),
// else whole; and back.
std::string home_word(const std::string& path, const std::string& home);
std::string home_word_path(const std::string& word, const std::string& home);

// The records that ended runs left in dir: for each, one line (with its line
// end) saying what the next start did with each entry (see above), or
// nothing for a rewrite of which nothing stands. Records of runs that may
// still be going are left as they are, and so, unless this run alone works
// from the home folder, is a record cut short before its run was written
// (it may be another run's, being begun). A record that cannot be opened
// stays, and its line says so with the reason.
std::vector<std::string> interrupted_operations(const std::string& dir);

}  // namespace platform
