// Paths compared by the entry they name, not by their text: a file or folder
// reached through a link, or written with "." and "..", has several names,
// and the program must take each of them for the one entry.
//
// Thread-neutral; no GUI.
#pragma once

#include <string>

namespace platform {

// The path absolute, without "." and ".." and a closing '/', with its links
// resolved as far as it exists (the rest as it is written); where that
// cannot be worked out, only absolute and without "." and "..".
std::string resolved_path(const std::string& path);

// True when a and b name one entry: with the links of both resolved, the
// same name in the same folder, the folder told by its device and inode.
// An entry that is gone is named by its folder and name all the same; where
// not even its folder is there, the two paths' texts (absolute, without "."
// and "..") are compared. Two hard links of one file are two entries (a
// rewrite gives one of them a file of its own).
bool same_entry(const std::string& a, const std::string& b);

// After the entry from was renamed to to (a new name in the same folder):
// true when path named from or lay inside it, through any of its names (the
// links on its way, as path writes them, count: from is then found by its
// folder and name), with moved set to the same entry under its new name.
// moved keeps path's own form (its links and its folders' names) wherever
// that form still leads there; only a link of path's that led into from,
// and leads nowhere now, is replaced by where it led. False, moved
// untouched, when path lies elsewhere.
bool path_after_rename(const std::string& path, const std::string& from, const std::string& to, std::string& moved);

}  // namespace platform
