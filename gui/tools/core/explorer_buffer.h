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
// Each numbered folder also holds a small note, written before its entry
// comes in: the run that took it and, for a cut entry, the place it came
// from (BUFFER_ORIGIN_FILE). So a cut entry that a run ended (a crash, a
// kill) left waiting is known at the next start, which names it, and goes
// back to its place at the next closing; where that place is taken, its
// trash info names the place, not the buffer. And a run that shares the home
// folder without a lock leaves another run's folders alone.
//
// Threads: GUI thread only, with the engine parked (the files may be in use).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_ops.h"

// True when name may be typed as a new file or folder name: not empty, not
// "." or "..", not beginning with '.', without '/' and control characters.
bool explorer_name_ok(const std::string& name);

// The longest new name of a renamed entry, in bytes, its ending included.
inline constexpr size_t EXPLORER_RENAME_MAX = 200;
// The typed name with ending (".sud" for a puzzle file, "" for a folder)
// appended, the typed name cut first so that the whole fits limit bytes.
// The cut falls between two characters (UTF-8): the name keeps its ending and
// never ends in part of a character. A name that is no UTF-8 is cut by bytes.
std::string explorer_fit_name(const std::string& typed, const std::string& ending, size_t limit);

// The buffer folder's name in the home folder.
inline constexpr char EXPLORER_BUFFER_FOLDER[] = "_temp";

// The note in a numbered folder that says which run took its entry and,
// for a cut entry, where it came from. Entries never have names that begin
// with '.', so it never meets one.
inline constexpr char BUFFER_ORIGIN_FILE[] = ".origin";

// One entry in the buffer.
struct BufferedEntry {
  std::string temp;    // where it waits (empty: nothing)
  std::string origin;  // where a cut entry came from (empty for a copy)
  bool pasted = false; // a cut entry that was pasted at least once
};

// 0 when the buffer folder dir is a real folder of this user's, else why it
// may not serve: ELOOP for a link (also one to a folder), ENOTDIR for
// anything else that is not a folder, EPERM for a folder of another user,
// or the error met reading it. The buffer never puts anything into, or
// takes anything out of, a folder that may not serve.
int buffer_folder_error(const std::string& dir);

// Moves (cut) or copies entry into a fresh numbered folder of buffer_dir
// under its own name. On success out describes it; on failure nothing was
// changed and out is left as it was. The one exception: a cut across file
// systems whose removal of the source stopped part-way (result.placed set)
// has the entry whole in the buffer, so out describes it as taken although
// the result is a failure; what could not be removed stays at its place.
platform::FileOpResult buffer_take(const std::string& entry, const std::string& buffer_dir, bool cut,
                                   BufferedEntry& out);

// An entry of the user's that the buffer let go: an unpasted cut put back at
// its place, or moved into the trash when that place is taken or gone, or
// what an earlier run left in the buffer folder (its place unknown), moved
// into the trash (or, when the trash cannot take it, kept where it lies).
struct ReturnedEntry {
  std::string place;      // where it came from; for a leftover, where it lay in the buffer
  bool trashed = false;   // into the trash, not back at its place (a leftover: not kept)
  bool leftover = false;  // left by an earlier run
  std::string reason;     // why a cut entry could not go back, or a leftover was kept
  std::string origin;     // a leftover cut entry: the place it was cut from, when known
  bool empty = false;     // a leftover that is an empty file or folder
};
// The log line (with its line end) that says which entry went where.
std::string returned_log_line(const ReturnedEntry& r);

// Lets the buffered entry go: an unpasted cut entry back to its origin (or
// into the trash when the origin is taken or gone, as the entry of its
// origin: its info file names that place), any other deleted; then
// its numbered folder goes. A failure, with the entry still waiting, when it
// could go nowhere. returned, when given, receives the entry when it went
// back or into the trash.
platform::FileOpResult buffer_release(const BufferedEntry& entry, std::vector<ReturnedEntry>* returned = nullptr);

// Empties the buffer folder (which stays): the waiting entry, if any, is
// released as above. A cut entry an ended run left there goes back to the
// place its numbered folder names, or into the trash as the entry of that
// place when the place is taken; whatever else an earlier run left there
// goes into the trash (its place unknown). A numbered folder of a run that
// may still be going (platform::run_has_ended) is left as it is, and so,
// unless this run alone works from the home folder (platform::sole_run), is
// one without a note (being made, or its note not written). When the
// entry could go nowhere its folder is kept and the failure returned.
// returned, when given, receives every entry that went back or into the
// trash. A buffer folder that may not serve (buffer_folder_error) is left as
// it is.
platform::FileOpResult buffer_empty(const std::string& buffer_dir, const BufferedEntry& entry,
                                    std::vector<ReturnedEntry>* returned = nullptr);

// The lines (with their line ends) that name the cut entries that ended runs
// left waiting in the buffer folder, with the place each came from: the
// next closing of the explorer puts them back.
std::vector<std::string> buffer_leftover_lines(const std::string& buffer_dir);

// ---- The explorer's file operation ----------------------------------------------------------------------

// Operation codes and option bits of shell_file_op.
enum : int {
  SHELL_MOVE = 1,
  SHELL_COPY = 2,
  SHELL_DELETE = 3,
  SHELL_FOLDER = 4,       // the entry is a folder (no effect)
  SHELL_SILENT = 8,       // no questions and no error boxes
  SHELL_NO_TRASH = 0x10,  // deletes for good
};
// Result bits.
enum : int { SHELL_ABORTED = 1, SHELL_FAILED = 2 };

// The questions the operation asks while it may show dialogs; each returns
// true to go on (OK) and false for Cancel.
struct ShellQuestions {
  std::function<bool(const std::string& path)> confirm_delete;
  std::function<bool(const std::string& path)> confirm_replace;
  std::function<bool(const std::string& path, const std::string& reason)> report_error;
};

// Runs one move, copy or delete of from (to: the new path for a move or
// copy). Dialogs come only without SHELL_SILENT and while no_confirmation is
// false; without them an existing target is never replaced. Deletes go into
// the trash unless SHELL_NO_TRASH. Cancel in any question gives
// SHELL_ABORTED; a failure SHELL_FAILED. out, when given, receives the
// file layer's result.
int run_shell_file_op(const std::string& from, const std::string& to, int op, int options, bool no_confirmation,
                      const ShellQuestions& ask, platform::FileOpResult* out = nullptr);

// The one log line of a failed file operation on the user's entry: the
// diagnostic (given without its line end), the entry and the system's
// reason; where the failure met another path than the entry, that path; and,
// when the entry stands whole at a new place although part of its source
// could not be removed, where the whole entry is. A path inside the buffer
// folder buffer_dir is never written out: the user never chose it (the entry
// named is the user's own, and one that stands whole there waits in the
// buffer).
std::string file_op_log_line(const char* diagnostic, const std::string& entry, const platform::FileOpResult& r,
                             const std::string& buffer_dir);
// True when path is the buffer folder buffer_dir or lies inside it (as the
// buffer writes its paths).
bool in_buffer_folder(const std::string& path, const std::string& buffer_dir);
