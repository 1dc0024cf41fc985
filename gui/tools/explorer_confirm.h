// The explorer's delete question, asked before a delete that would take the
// current puzzle out of its file (a puzzle row, a puzzle file or a folder).
#pragma once

// kind 1: puzzle rows, 2: a puzzle file, 3: a folder; any other kind asks a
// plain "Delete ?". Modal over the explorer window; true on OK.
bool confirm_delete(int kind);
