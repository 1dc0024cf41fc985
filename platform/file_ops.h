// File and folder operations for the puzzle explorer: copy, move, delete into
// the desktop's trash, permanent delete, rename and new folder.
//
// Rules every operation keeps:
// - Nothing existing is replaced unless the caller's question answered yes,
//   and nothing replaced is deleted: a confirmed replacement is built
//   completely beside the target under a name no one uses; the old entry (a
//   folder whole, with everything in it) goes into the trash as the entry
//   that stood there, and then the new one takes its name. When the trash
//   cannot take it the old entry stays where it was and the operation fails
//   (trash_failure says so).
// - Ended at any moment (a crash, a kill), an operation leaves each of the
//   user's entries at its name or in the trash with its info file. What it
//   leaves besides is dealt with by the next start from the operation's
//   record (op_records.h), where each entry it makes (a copy, an info file,
//   an empty entry that takes a name, a second name) is noted before it is
//   made: what is the program's own and holds nothing that is not elsewhere
//   (a copy of a source that stands whole, an empty entry made to take a
//   name or made before its note was out, a second name, an info file
//   without its entry) goes; the rest (a source partly removed after its
//   whole copy reached another file system) is named.
// - Where the file system takes no flags of renameat2 (NFS, FUSE, 9p), or
//   makes no hard links, every operation still works and still never
//   replaces an entry: the new name is first taken by a hard link, or by an
//   empty entry made exclusively, onto which a plain rename then goes.
// - Scratch copies are created exclusively under names of their own: an
//   entry that is already at such a name is never written into or removed.
// - A failure leaves the source as it was and removes whatever was made on
//   the way.
// - An operation that copies across file systems and then removes the source
//   (move, delete into a trash elsewhere) first checks that this user can
//   remove the whole source; when not, it fails with the system's reason
//   (EACCES, EPERM, ...) before anything is made. When the removal still
//   fails part-way (the source changed meanwhile), the complete copy is
//   never removed: the result names where it stands (placed) and the entry
//   left at the source (path).
// - A delete goes into the trash (the freedesktop layout: files/ and
//   info/NAME.trashinfo); when no trash can take the entry the delete fails
//   and nothing is deleted. Only remove_entry deletes for good.
//
// Thread-neutral; no GUI. Tests can make a chosen system call fail, or end
// the process before one (file_calls.h), and limit the bytes written
// (set_write_budget, files.h).
#pragma once

#include <functional>
#include <string>

#include "platform/file_calls.h"

namespace platform {

// The answer to "replace the existing entry at this path?".
enum class ReplaceAnswer { yes, no, cancel };
using ReplaceQuestion = std::function<ReplaceAnswer(const std::string& target)>;

struct FileOpResult {
  int error = 0;         // 0 on success, else the errno that stopped it
  bool aborted = false;  // the replace question was answered with cancel
  std::string path;      // the entry the failure concerns
  // Set when the operation failed although the entry now stands whole at
  // this new place: a move across file systems whose removal of the source
  // stopped part-way. The source then keeps path and whatever was not
  // removed before it.
  std::string placed;
  // A replaced entry: where it is now in the trash (its info file names the
  // replaced path). Also set on a failure that left it there.
  std::string trashed;
  // Set when the operation stopped because the trash could not take an
  // entry: the entry to delete, or the old entry that a confirmed
  // replacement was to put there. error is then the trash's reason, trash
  // the trash folder it is about (empty when no trash folder was found), and
  // that entry was kept where it was.
  enum class TrashFailure { none, entry, old_entry };
  TrashFailure trash_failure = TrashFailure::none;
  std::string trash;
  bool ok() const { return error == 0 && !aborted; }
  // The system's reason in words ("" on success); where the trash could not
  // take an entry, that putting it in the trash failed, with the trash and
  // its reason.
  std::string reason() const;
};

// Copies a file or a whole folder (links are copied as links) to to.
// An existing to is replaced only after a yes; without one the result is
// EEXIST (no) or aborted (cancel). A replaced entry goes into the trash
// (trashed); a folder is replaced whole, never merged. A folder is never
// copied into itself.
FileOpResult copy_entry(const std::string& from, const std::string& to, const ReplaceQuestion& ask);
// Moves by rename; across file systems by a complete copy, after which the
// source is removed. Replacement as for copy_entry. A file whose removal
// fails is still whole where it was, so its copy goes again (unless it took
// the place of a replaced entry) and nothing has moved.
FileOpResult move_entry(const std::string& from, const std::string& to, const ReplaceQuestion& ask);
// Moves the entry into the trash of its file system or the home trash. An
// entry copied into a trash elsewhere is removed as for move_entry; when
// that stops part-way the trash keeps the complete copy with its info file.
FileOpResult trash_entry(const std::string& path);
// trash_entry of the entry at path, kept in the trash as the entry that
// stood at place: its info file names place, where a restore puts it back.
FileOpResult trash_entry_as(const std::string& path, const std::string& place);
// Moves the entry at path (of any kind: a link is not followed, a folder
// goes with everything in it) aside to a new name beside it,
// "STEM-kept-XXXXXX.EXT" ("STEM-kept-XXXXXX" for a name without an ending),
// never over a name in use; the new path in kept.
FileOpResult move_aside_kept(const std::string& path, std::string& kept);
// Deletes for good (for the program's own scratch copies only).
FileOpResult remove_entry(const std::string& path);
// Renames without ever replacing: EEXIST when to exists. A folder too, also
// where the file system takes no flags of renameat2.
FileOpResult rename_entry(const std::string& from, const std::string& to);
// Makes one folder.
FileOpResult make_folder(const std::string& path);

// 0 when this user can remove path with everything in it, else the errno
// the removal would meet: the folder holding path and every folder inside
// must be writable (a folder of the user's own counts, as its rights are
// given back first), nothing may be held by another user's sticky folder,
// and no folder inside may be another file system's mount point.
int check_removable(const std::string& path);

// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string home_trash_dir();
// Percent-encodes a path for a .trashinfo file ('/' and the unreserved
// characters stay as they are).
std::string encode_trash_path(const std::string& path);

// Attribute bits of an entry, in the values the explorer tests:
inline constexpr int ATTR_READONLY = 0x1;    // no write bit for the owner
inline constexpr int ATTR_HIDDEN = 0x2;      // a name beginning with '.'
inline constexpr int ATTR_DIRECTORY = 0x10;  // a folder
inline constexpr int ATTR_DEVICE = 0x40;     // a device, fifo or socket
inline constexpr int ATTR_NORMAL = 0x80;     // a regular file
inline constexpr int ATTR_USABLE_MASK = 0xb0;
inline constexpr int ATTR_PROTECTED_MASK = 0x4047;
// The entry's attribute bits (by lstat, so a link is neither a file nor a
// folder), or -1 when it cannot be read.
int entry_attributes(const std::string& path);

}  // namespace platform
