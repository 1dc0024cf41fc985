// A test's list of a puzzle file, read now: the store then knows the file's
// bytes, and a command by row acts on a row of that list while the file
// still holds them. Each command by row comes with the list it acts on, read
// as its argument is: list_now(...) as the argument reads the list right
// before the command; a ListRead kept from earlier is a list read then (the
// file may have changed since).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/pfile_known.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"

struct ListRead {
  std::string path;
};

// The list of the puzzle file at path (the current puzzle file when null),
// read now.
inline ListRead list_now(const char* path = nullptr) {
  ListRead list{path != nullptr ? std::string(path) : current_pfile_path()};
  sync_pfile(list.path);
  pfile_list_shown(list.path);
  return list;
}
inline ListRead list_now(const std::string& path) { return list_now(path.c_str()); }

// The engine's load of row index of the current file, its list read now: on
// success the row is the current puzzle's, and the grid's record.
inline int load_row(int index, char* title = g_puzzle_title) {
  const ListRead list = list_now();
  const int loaded = load_puzzle(index, title, LOAD_PFILE);
  if (loaded == 1) {
    g_puzzle_index = index;
    save_last(1);
  }
  return loaded;
}

// The commands by row, each on the list given.
inline int load_puzzle(int index, char* title, int mode, const ListRead&) { return load_puzzle(index, title, mode); }
inline int save_puzzle(int index, const char* title, const ListRead&) { return save_puzzle(index, title); }
inline int insert_puzzle(int index, const char* title, const ListRead&) { return insert_puzzle(index, title); }
inline int delete_puzzle(int index, const ListRead&) { return delete_puzzle(index); }
inline void set_puzzle_title(char* title, const char* path, int index, const ListRead&) {
  set_puzzle_title(title, path, index);
}
inline int rw_puzzle_url(char* buffer, const char* path, int index, int write, const ListRead&) {
  return rw_puzzle_url(buffer, path, index, write);
}
inline int copy_records(const uint16_t* indices, int count, const ListRead&) { return copy_records(indices, count); }
inline int cut_records(const uint16_t* indices, int count, int follow, const ListRead&, bool cut = false) {
  return cut_records(indices, count, follow, cut);
}
inline int paste_records(int position, const ListRead&) { return paste_records(position); }
