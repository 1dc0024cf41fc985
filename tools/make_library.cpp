// Writes the sample library: a puzzle file for each method of a fixed list,
// each puzzle with a logic of that method as its working logic, found by the
// engine itself.
//
//   make_library <default preference record> <puzzle set> <library folder>
//
// The puzzles of a small fixed part of the puzzle set are solved step by step
// with the engine's step solver; every step's logic is evaluated again in the
// grid of its step and named by the classifier, and a step whose name
// belongs to a method of the list is kept for that method with the grid of
// the step. In each step's grid, single truths with the sets that hold all
// their candidates are tried as well: the solver places singles in passes
// that carry no logic of their own. A
// method that no example was found for gets no file: when the classifier
// learns to name more, the next build's library has more files.
//
// The output depends on nothing but the inputs: no clock, no random seed.
// Every record carries an id of the library's own, so that loading one never
// writes an id back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/logic/step_history.h"
#include "engine/logic/step_solver.h"
#include "engine/model/clocks.h"
#include "engine/model/defs.h"
#include "engine/model/engine_state.h"
#include "engine/model/grid.h"
#include "engine/model/grid_eval.h"
#include "engine/model/paths.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/search_state.h"
#include "platform/files.h"
#include "tests/support/gui_recorder.h"
#include "tools/library_logic.h"

namespace {

// Puzzles taken from the set, from its first one on.
constexpr int kPuzzles = 120;
// Puzzles kept per method, and per name within a method.
constexpr int kPerMethod = 5;
constexpr int kPerName = 2;
// The id of record i of file f.
constexpr uint32_t kIdBase = 0x4c420000;

struct Example {
  std::string givens;      // the puzzle's givens, 81 characters
  uint8_t cube[NCANDS];    // the grid of the step
  SetBits truths, links;
  std::string name;        // the classifier's name
};

std::vector<std::vector<Example>> g_found;  // by method

// A method takes at most one example of a puzzle, and kPerName of a name.
bool wanted(int m, const std::string& givens, const std::string& name) {
  if (m < 0 || static_cast<int>(g_found[m].size()) >= kPerMethod) return false;
  int same = 0;
  for (const Example& e : g_found[m]) {
    if (e.givens == givens) return false;
    same += e.name == name;
  }
  return same < kPerName;
}

// Evaluates the logic in the grid and keeps it when its name belongs to a
// method that still wants examples.
void try_logic(const std::string& givens, const uint8_t* grid, const SetBits& truths, const SetBits& links) {
  std::memcpy(g_cube, grid, NCANDS);
  library::rebuild_model();
  const std::string name = library::classify_sets(truths, links);
  if (name.empty() || name.size() > PFILE_TITLE_MAX) return;
  const int m = library::method_of(name);
  if (!wanted(m, givens, name)) return;
  Example e;
  e.givens = givens;
  std::memcpy(e.cube, grid, NCANDS);
  e.truths = truths;
  e.links = links;
  e.name = name;
  g_found[m].push_back(e);
}

// The open candidates of a set in the current model.
std::vector<int> members(int set) {
  std::vector<int> out;
  for (int c = 0; c < NCANDS; c++) {
    if (!(g_cube[c] & CUBE_OPEN)) continue;
    const int r = c / 81, col = (c / 9) % 9, d = c % 9;
    const int sets[4] = {r * 9 + d, 81 + col * 9 + d, 162 + r * 9 + col, 243 + (r / 3 * 3 + col / 3) * 9 + d};
    for (int s : sets)
      if (s == set) out.push_back(c);
  }
  return out;
}

// True when every method that single truths show has all its examples.
bool basics_found() {
  const auto& list = library::methods();
  for (size_t m = 0; m < list.size(); m++)
    if (std::strncmp(list[m].file, "01_", 3) == 0 && static_cast<int>(g_found[m].size()) < kPerMethod) return false;
  return true;
}

// Single truths of the grid, each with the sets of the other kinds that hold
// every one of its candidates and more besides.
void try_single_truths(const std::string& givens, const uint8_t* grid) {
  std::memcpy(g_cube, grid, NCANDS);
  library::rebuild_model();
  std::vector<std::vector<int>> all(324);
  for (int s = 0; s < 324; s++) all[s] = members(s);
  for (int s = 0; s < 324; s++) {
    const std::vector<int>& m = all[s];
    if (m.empty()) continue;
    SetBits truths{}, links{};
    setbits_set(truths, s);
    bool any = false;
    for (int kind = 0; kind < 4; kind++) {
      if (kind == s / 81) continue;
      int common = -1;
      for (int c : m) {
        const int r = c / 81, col = (c / 9) % 9, d = c % 9;
        const int sets[4] = {r * 9 + d, 81 + col * 9 + d, 162 + r * 9 + col, 243 + (r / 3 * 3 + col / 3) * 9 + d};
        if (common == -1) common = sets[kind];
        else if (common != sets[kind]) common = -2;
      }
      if (common >= 0 && all[common].size() > m.size()) {
        setbits_set(links, common);
        any = true;
      }
    }
    if (any) try_logic(givens, grid, truths, links);
  }
}

bool load_defaults(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  uint8_t bytes[DEFS_SIZE] = {};
  const bool whole = ::read(fd, bytes, sizeof bytes) == DEFS_SIZE;
  ::close(fd);
  if (!whole) return false;
  defs_from_bytes(g_defs, bytes);
  g_defs.solver_options |= SOLVER_AUTO;
  return true;
}

std::vector<std::string> read_puzzles(const char* path, int limit) {
  std::vector<std::string> out;
  std::ifstream in(path);
  std::string line;
  while (static_cast<int>(out.size()) < limit && std::getline(in, line)) {
    if (line.size() < 81 || line[0] == '#') continue;
    out.push_back(line.substr(0, 81));
  }
  return out;
}

void solve(const std::string& puzzle) {
  clear_result_marks();
  library::load_text(puzzle);
  g_stop = 1;
  eval_grid(0);
  if (g_solution_count != 1) return;
  g_stop = 1;
  library::rebuild_model();
  reset_edit_buffer();
  set_step_index(0);
  g_solver_window_open = 1;
  step_solver(1);
  g_solver_window_open = 0;
  // Copies first: the evaluations below change the history's globals.
  const int steps = std::min(g_step_total, MAX_STEPS - 1);
  std::vector<std::vector<uint8_t>> grids;
  std::vector<SetBits> truths, links;
  std::vector<bool> singles;
  for (int s = 0; s < steps; s++) {
    std::vector<uint8_t> grid(g_step_grids[s], g_step_grids[s] + NCANDS);
    for (uint8_t& b : grid) b &= CUBE_STATE_MASK;
    grids.push_back(grid);
    truths.push_back(g_step_logic[s][0]);
    links.push_back(g_step_logic[s][1]);
    singles.push_back((g_step_path_flags[s] & (PF_SINGLES_STEP | PF_FINAL_STEP)) != 0);
  }
  for (int s = 0; s < steps; s++) {
    if (!basics_found()) try_single_truths(puzzle, grids[s].data());
    if (!singles[s]) try_logic(puzzle, grids[s].data(), truths[s], links[s]);
  }
}

bool write_file(const std::filesystem::path& path, const std::vector<Example>& examples, int file_number) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  platform::ReplacementFile out;
  if (!out.open(path.string(), REWRITE_FILE_NAME)) return false;
  PfileHeader header;
  std::memset(&header, 0, sizeof header);
  header.count = static_cast<int32_t>(examples.size());
  header.case_num = 0;
  header.version = PFILE_VERSION;
  uint8_t hb[PFILE_HEADER_SIZE];
  header_to_bytes(header, hb);
  bool ok = out.pwrite(hb, sizeof hb, 0);
  for (size_t i = 0; ok && i < examples.size(); i++) {
    const Example& e = examples[i];
    // The givens of the puzzle, the grid of the step, its logic as the
    // working logic.
    library::load_text(e.givens);
    pack_givens();
    std::memcpy(g_cube, e.cube, NCANDS);
    g_work_truths = e.truths;
    g_work_links = e.links;
    PfileEntry entry = make_entry(e.name.c_str());
    entry.flags = ENTRY_HAS_ID;
    entry.id_lo = kIdBase + (static_cast<uint32_t>(file_number) << 8) + static_cast<uint32_t>(i);
    entry.id_hi = 0;
    uint8_t rec[g_record_size] = {};
    record_to_bytes(entry, rec);
    const size_t size = i + 1 < examples.size() ? sizeof rec : RECORD_DATA_SIZE;
    ok = out.pwrite(rec, size, PFILE_HEADER_SIZE + static_cast<off_t>(i) * g_record_size);
  }
  return ok && out.commit();
}

}  // namespace

int main(int argc, char** argv) {
  gui_record().on_log = [](const std::string&, int) {};
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <default preference record> <puzzle set> <library folder>\n", argv[0]);
    return 2;
  }
  // Only a folder named "library" is emptied and written.
  const std::filesystem::path root(argv[3]);
  if (root.filename() != "library") {
    std::fprintf(stderr, "%s: the library folder must be named library: %s\n", argv[0], argv[3]);
    return 2;
  }
  library::init_tables();
  if (!load_defaults(argv[1])) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::vector<std::string> puzzles = read_puzzles(argv[2], kPuzzles);
  if (puzzles.empty()) {
    std::fprintf(stderr, "%s: no puzzles in %s\n", argv[0], argv[2]);
    return 1;
  }
  g_ticks_per_ms = 3000000;
  g_logic_mode = MODE_TRUTHS;
  methodflag = 0;
  g_solver_method_options = 0;
  g_batch_mode = 0;
  g_found.assign(library::methods().size(), {});
  for (const std::string& p : puzzles) solve(p);

  const auto& list = library::methods();
  // The records are written from the settings of a fresh engine.
  reset_engine_state();
  library::init_tables();
  g_logic_mode = MODE_TRUTHS;
  // The folder is written afresh: what an earlier list of methods left there
  // goes.
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::filesystem::create_directories(root, ec);
  for (size_t m = 0; m < list.size(); m++) {
    if (g_found[m].empty()) continue;
    if (!write_file(root / list[m].file, g_found[m], static_cast<int>(m))) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (root / list[m].file).c_str());
      return 1;
    }
  }
  return 0;
}
