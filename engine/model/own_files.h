// The program's own files at fixed names in the home folder: the puzzle
// clipboard "__temp__.cbf", the backup "puzzle.bak", the dump files and the
// preference files "vorel.dfs" and "vlogic.set".
//
// The program only ever puts a plain file at such a name. Anything else found
// there (a symbolic link, a pipe, a socket, a device, a folder) was put there
// by someone else: it is never written through, emptied or removed. A write
// first makes the name ready: such an entry is moved aside under a new name
// beside it and kept, and the log names both; a folder stays where it is and
// the write is refused.
#pragma once

#include <string>

// What stands at path, the fixed name of one of the program's own files,
// before a write that replaces it (a rename over the name) or starts it
// afresh. True when the name may be written: nothing stands there, or a
// plain file, or (with follow_size > 0) a link to a plain file of exactly
// follow_size bytes, which is the file itself kept elsewhere by the user (the
// link stays and the file it names is written). Anything else is moved aside
// to "STEM-kept-XXXXXX.EXT" beside it (never a name in use) and kept, and the
// log says so: true. False, with the entry left as it stands, for a folder
// (logged) or an entry that cannot be moved aside (logged) or looked at; errno
// is then the reason, which the caller's line of the failed write gives.
bool own_file_ready(const std::string& path, long long follow_size = 0);

// Opens the program's own file at path to read it, never a pipe or a device
// (no wait for a writer), and never through a link unless through_link (the
// preference files, which the user may keep elsewhere): the descriptor of
// the plain file, or -1 (errno ELOOP for a link not followed, EINVAL for
// anything else that is no plain file).
int open_own_file(const std::string& path, bool through_link = false);

// Logs that a write of path failed, naming the file and the system's reason
// ("Can't write PATH: No space left on device"); error 0 counts as EIO.
void log_write_failure(const std::string& path, int error, int kind = 3);
