// The chain recorder: a chain in Eureka notation written by clicking
// candidates. Each click adds a node; the link character between two nodes is
// '=' where the set joining them is a current truth and '-' where it is a
// current link. Shift-clicks grow the last node into a group; typed characters
// are appended; the arrow keys walk through the earlier versions of the text;
// Enter writes the chain to the dump file.
//
// Everything here runs on the GUI thread with the model lock held; the engine
// reads g_chain_mode and g_chain_text while it draws, under the same lock.
#pragma once

#include <cstddef>

#include "engine/model/grid.h"

inline constexpr int CHAIN_TEXT_SIZE = 800;
inline constexpr int CHAIN_STORE_SIZE = 20000;  // bytes of the history store
inline constexpr int CHAIN_MAX_ENTRIES = 100;   // most history entries
inline constexpr int CHAIN_NODE_MARK = CUBE_CAND_MARK;  // cube bit of the last node's candidate

// The chain being recorded, NUL-terminated.
extern char g_chain_text[CHAIN_TEXT_SIZE];

// History: copies of g_chain_text one after another in the store (obtained
// when the recorder goes on, released when it goes off). Entry 0 is always
// the empty text; g_chain_index is the entry shown, g_chain_count the highest
// valid one, g_chain_write the place of the next copy.
extern char* g_chain_store;
extern int g_chain_entries[CHAIN_MAX_ENTRIES];
extern int g_chain_index;
extern int g_chain_count;
extern int g_chain_write;
// How the store is obtained (std::malloc; a test may put a failing one here).
extern void* (*g_chain_store_alloc)(std::size_t size);

// The last node (0-based; all -1 when there is none) and whether a chain was
// started.
extern int g_chain_last_row;
extern int g_chain_last_col;
extern int g_chain_last_digit;
extern int g_chain_started;

// Off: switches the recorder on. On: Esc (27) switches it off; any other key
// writes the chain to the dump file first.
void chain_mode(int key);
// A click on candidate cand (0..728) while the recorder is on.
void chain_add(int cand);
// A key while the recorder is on: 1 when the recorder used it, 0 otherwise.
int chain_key(int key);
