// The log: the one routine that the engine and the GUI write their messages
// with, into the display panel's log control (standard error while no log
// control exists).
//
// kind & 0xf selects the text colour, always on a white text background; with
// LOG_INPLACE the text replaces what the last ordinary call wrote (and any
// in-place texts after it), and the first ordinary text after in-place texts
// replaces them too. Texts are Latin-1, and the names of files and folders
// in them UTF-8 (their bytes on disk): each valid UTF-8 sequence shows as its
// character, every other byte as Latin-1 (from_utf8_or_latin1).
//
// From the engine thread the lines are queued in call order and written by
// the GUI thread; a call on the GUI thread first writes the queued lines, so
// the log keeps the order of the calls. The position bookkeeping and the write
// of one call always run together on the GUI thread.
#pragma once

#include <wx/colour.h>

// log_text itself is declared in engine/gui_api.h.

// The log position where the text of the last ordinary call began.
extern long g_log_line_start;
// 1 when the last call was an in-place call.
extern int g_log_inplace;

// The text colour of a kind (kind & 0xf).
wxColour log_kind_colour(int kind);

// Empties the log.
void clear_log();
// Appends "Vorel command not implemented.\n" in the log's current style,
// leaving the in-place bookkeeping alone.
void log_not_implemented();
// GUI thread: writes the lines queued by other threads.
void flush_log_queue();
