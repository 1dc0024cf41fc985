// The texts of the engine's questions (the functions are declared with the
// engine's calls: confirm_bad_sets and confirm_overwrite in
// gui/main/engine_calls.h, ask_case_number in engine/gui_api.h).
#pragma once

#include <string>

inline constexpr char kBadSetsCaption[] = "Confirm";
inline constexpr char kBadSetsText[] = "List has %d bad sets or links.\n This list may not belong to this grid, continue?";
inline constexpr char kOverwriteCaption[] = "Overwrite Current file?";
inline constexpr char kOverwriteText[] = "The file [%s] exists. Overwrite?";
inline constexpr char kOverwriteLinkText[] =
    "The file [%s] is a link to the file [%s], which exists. Overwrite that file?";
inline constexpr char kCaseNumberMessage[] = "Load Case Number:";
inline constexpr char kCaseNumberCaption[] = "Load Case Number";
inline constexpr char kLoadingCase[] = "loading case %d\n";
// The longest answer to the case-number question that is read.
inline constexpr int CASE_NUMBER_TEXT_MAX = 215;

// The puzzle index an answer names in a file of count puzzles: the leading
// digits count from 1 (0 and 1 both the first puzzle); anything out of range
// is the first puzzle.
int case_number_answer(const std::string& text, int count);
