// The sample library's puzzles: grids, their logic and the method a logic
// shows, worked out by the engine itself. Shared by the library generator
// and the library's tests, so that both name a stored logic the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/paths.h"

namespace library {

// One method of the library: the file it goes into (a path below the library
// folder, with '/' between folders) and the classifier's name for it. A name
// fits the method when it is the method's name, or begins with it followed by
// ',' or a blank and the variant ("Naked Pair, Locked", "Chain, M-Wing type
// 7B"); a logic belongs to the longest method its name fits ("X-Wing,
// Finned, Rows" to "X-Wing, Finned", not to "X-Wing").
struct Method {
  const char* file;
  const char* name;
};

// The fixed list of methods, in library order.
const std::vector<Method>& methods();

// True when the classifier's name fits the method.
bool name_fits(const char* method, const char* name);
// The index of the method the name belongs to, -1 none.
int method_of(const std::string& name);

// The engine's hooks and one-time tables that the evaluation and the
// solver need.
void init_tables();

// The cube from 81 characters (digits 1-9 given, anything else empty), the
// candidates that a given excludes removed, the model rebuilt. False when
// the text is not 81 characters long.
bool load_text(const std::string& text);

// The model (candidate records, sets, links, open candidates, almost locked
// sets) from the cube as it stands.
void rebuild_model();

// Evaluates the truths and links in the current grid as the path display
// does and names the logic; the name without blanks around it, or "" when
// the classifier rejected it.
// The edit buffer then holds this one path.
std::string classify_sets(const SetBits& truths, const SetBits& links);

}  // namespace library
