// The explorer's file copy buffer and its name check, without wx.
//
// A cut or copied entry waits in its own numbered folder inside the buffer
// folder ("_temp" of the home folder), under its own name, so a new entry
// never clashes with the one still waiting. A cut entry remembers where it
// came from: when the buffer lets it go without its having been pasted, it
// goes back to its place, or into the trash when that place is taken or gone.
// It is never deleted. Copies (and cut entries that were pasted) are the
// buffer's own and are deleted for good.
//
// Threads: GUI thread only, with the engine parked (the files may be in use).
#pragma once

#include <string>

#include "platform/file_ops.h"

// True when name may be typed as a new file or folder name: not empty, not
// "." or "..", not beginning with '.', without '/' and control characters.
bool explorer_name_ok(const std::string& name);

// One entry in the buffer.
struct BufferedEntry {
  std::string temp;    // where it waits (empty: nothing)
  std::string origin;  // where a cut entry came from (empty for a copy)
  bool pasted = false; // a cut entry that was pasted at least once
};

// Moves (cut) or copies entry into a fresh numbered folder of buffer_dir
// under its own name. On success out describes it; on failure nothing was
// changed and out is left as it was.
platform::FileOpResult buffer_take(const std::string& entry, const std::string& buffer_dir, bool cut,
                                   BufferedEntry& out);

// Lets the buffered entry go: an unpasted cut entry back to its origin (or
// into the trash when the origin is taken or gone), any other deleted; then
// its numbered folder goes. False, with the entry still waiting, when it
// could go nowhere.
platform::FileOpResult buffer_release(const BufferedEntry& entry);

// Empties the buffer folder (which stays): the waiting entry, if any, is
// released as above; everything else in the folder is deleted. When the
// entry could go nowhere its folder is kept and the failure returned.
platform::FileOpResult buffer_empty(const std::string& buffer_dir, const BufferedEntry& entry);
