// Writes the sample library: a puzzle file for each method of a fixed list,
// each puzzle with a logic of that method as its working logic, found by the
// engine itself.
//
//   make_library [--only <file>]... [--verbose]
//                <default preference record> <library folder> <puzzle set>...
//
// The puzzles of the sets are solved step by step with the engine's step
// solver, in the order given, until every method has its examples. Each
// puzzle is solved twice: with the default preference record as the program
// ships it, and with the solver's optional ALS and fish runs on as well (their
// Favor bits set in the record it solves with), so that the logic only those
// runs find shows up too, while the steps they would push aside still show
// the simpler methods. Every step's logic is evaluated again in the grid of
// its step and named by the classifier, and a step whose name belongs to a
// method of the list is kept for that method with the grid of the step. In
// each step's grid, single truths with the sets that hold all their
// candidates are tried as well: the solver places singles in passes that
// carry no logic of their own.
//
// --verbose reports the progress and where each example came from on
// standard error; the clock it reads there never reaches the files.
//
// A method that the sets gave no example of is looked for once more in the
// positions where the engine's tests find named patterns: there the solver
// lists every logic it finds in the position, and each is named again. A
// method that no example was found for gets no file.
//
// What a method keeps depends only on the puzzles in their order and on what
// that method already holds, so that a run restricted to some methods
// (--only, the file of a method below the library folder) writes their files
// with the same bytes as a full run; the other files are not written. No
// entry of the folder is removed: each file is written beside its place and
// renamed over it once whole (a run that is stopped leaves the file as it
// was), and a file the run does not write stays as it is; a full run names
// each such file on standard error (the file of a method that found no
// example, or of none on the list), for the developer to remove. The
// output depends on nothing but the inputs: no clock, no random seed. Every
// record carries an id of the library's own, so that loading one never writes
// an id back.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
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
#include "support/gui_recorder.h"
#include "support/pattern_positions.h"
#include "tools/library_logic.h"

namespace {

// Puzzles kept per method, and per name within a method.
constexpr int kPerMethod = 5;
constexpr int kPerName = 2;
// The id of record i of file f.
constexpr uint32_t kIdBase = 0x4c420000;
// The Favor bits the solver looks with besides the record's own: the ALS run
// ('a') and the fish run ('f').
constexpr int kFavorAls = 0x1;
constexpr int kFavorFish = 0x2;

struct Example {
  std::string givens;      // the puzzle's givens, 81 characters
  uint8_t cube[NCANDS];    // the grid of the step
  SetBits truths, links;
  std::string name;        // the classifier's name
  std::string source;      // where it was found, for --verbose
};

std::vector<std::vector<Example>> g_found;  // by method
std::vector<bool> g_wanted;                 // by method: written by this run

bool full(size_t m) { return static_cast<int>(g_found[m].size()) >= kPerMethod; }

bool all_full() {
  for (size_t m = 0; m < g_found.size(); m++)
    if (g_wanted[m] && !full(m)) return false;
  return true;
}

// A method takes at most one example of a puzzle, and kPerName of a name.
bool takes(int m, const std::string& givens, const std::string& name) {
  if (m < 0 || !g_wanted[m] || full(m)) return false;
  int same = 0;
  for (const Example& e : g_found[m]) {
    if (e.givens == givens) return false;
    same += e.name == name;
  }
  return same < kPerName;
}

// Evaluates the logic in the grid and keeps it when its name belongs to a
// method that still takes it and that accept allows.
void try_logic(const std::string& givens, const uint8_t* grid, const SetBits& truths, const SetBits& links,
               const std::vector<bool>& accept, const std::string& source) {
  std::memcpy(g_cube, grid, NCANDS);
  library::rebuild_model();
  const std::string name = library::classify_sets(truths, links);
  if (name.empty() || name.size() > PFILE_TITLE_MAX) return;
  const int m = library::method_of(name);
  if (m < 0 || !accept[m] || !takes(m, givens, name)) return;
  Example e;
  e.givens = givens;
  std::memcpy(e.cube, grid, NCANDS);
  e.truths = truths;
  e.links = links;
  e.name = name;
  e.source = source;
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

// The methods single truths show: those of the first folder.
std::vector<bool> basic_methods() {
  const auto& list = library::methods();
  std::vector<bool> out(list.size());
  for (size_t m = 0; m < list.size(); m++) out[m] = std::strncmp(list[m].file, "01_", 3) == 0;
  return out;
}

// True when every wanted method of the first folder has all its examples.
bool basics_full(const std::vector<bool>& basics) {
  for (size_t m = 0; m < basics.size(); m++)
    if (basics[m] && g_wanted[m] && !full(m)) return false;
  return true;
}

// Single truths of the grid, each with the sets of the other kinds that hold
// every one of its candidates and more besides; kept only for the methods of
// the first folder.
void try_single_truths(const std::string& givens, const uint8_t* grid, const std::vector<bool>& basics,
                       const std::string& source) {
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
    if (any) try_logic(givens, grid, truths, links, basics, source);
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
  g_defs.solver_options |= SOLVER_OPT_AUTO;
  return true;
}

// A puzzle set: its file's name and its puzzles with their line numbers
// (counted from 1).
struct PuzzleSet {
  std::string name;
  std::vector<std::pair<int, std::string>> puzzles;
};

bool read_puzzles(const char* path, PuzzleSet& set) {
  std::ifstream in(path);
  if (!in) return false;
  set.name = std::filesystem::path(path).filename().string();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    number++;
    if (line.size() < 81 || line[0] == '#') continue;
    set.puzzles.emplace_back(number, line.substr(0, 81));
  }
  return true;
}

// Loads the puzzle; false when it has no unique solution.
bool load_unique(const std::string& puzzle) {
  clear_result_marks();
  library::load_text(puzzle);
  g_stop = 1;
  eval_grid(0);
  return g_solution_count == 1;
}

// The open candidates and values of the cube, its other bits cleared.
std::vector<uint8_t> state_of_cube() {
  std::vector<uint8_t> grid(g_cube, g_cube + NCANDS);
  for (uint8_t& b : grid) b &= CUBE_STATE_MASK;
  return grid;
}

// Solves the puzzle with the record's Favor bits and tries the logic of its
// steps.
void solve(const std::string& puzzle, const std::vector<bool>& basics, const std::vector<bool>& every,
           const std::string& source) {
  if (!load_unique(puzzle)) return;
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
    if (!basics_full(basics)) try_single_truths(puzzle, grids[s].data(), basics, source);
    if (!singles[s]) try_logic(puzzle, grids[s].data(), truths[s], links[s], every, source);
  }
}

// Loads a position written as the tests write it: 81 words, "=5" a cell that
// holds the value 5, "279" a cell whose open candidates are 2, 7 and 9. The
// puzzle's givens come first, then the cube of the position. False when the
// text does not hold 81 cells.
bool load_position(const std::string& givens, const char* text) {
  std::vector<std::string> words;
  std::string w;
  for (const char* p = text;; p++) {
    if (*p == ' ' || *p == 0) {
      if (!w.empty()) words.push_back(w);
      w.clear();
      if (*p == 0) break;
    } else {
      w += *p;
    }
  }
  if (words.size() != 81 || !load_unique(givens)) return false;
  for (int cell = 0; cell < 81; cell++) {
    const std::string& word = words[static_cast<size_t>(cell)];
    for (int d = 0; d < 9; d++) g_cube[cell * 9 + d] = CUBE_ELIMINATED;
    if (word[0] == '=') {
      if (word.size() != 2 || word[1] < '1' || word[1] > '9') return false;
      const int d = word[1] - '1';
      g_cube[cell * 9 + d] = CUBE_VALUE;
    } else {
      for (char ch : word) {
        if (ch < '1' || ch > '9') return false;
        g_cube[cell * 9 + (ch - '1')] = CUBE_OPEN;
      }
    }
  }
  library::rebuild_model();
  return true;
}

// The finds the solver makes in a position, with its optional runs on and
// outside its automatic mode so that it lists logic beyond the shortest: the
// truth types (the solver's
// choice: 1 rows, columns and boxes of one digit, as fish take them; 2 cells
// only, as almost locked sets take them) and the range of truths.
struct PositionFind {
  int select;
  int min_truths, max_truths;
};
constexpr PositionFind kPositionFinds[] = {{1, 2, 6}, {2, 3, 8}};

// Every logic the solver lists in the position, named again there; kept for
// the methods accept allows.
void search_position(const std::string& givens, const char* text, const std::vector<bool>& accept,
                     const std::string& source) {
  for (const PositionFind& f : kPositionFinds) {
    if (!load_position(givens, text)) return;
    const std::vector<uint8_t> grid = state_of_cube();
    const int options = g_defs.solver_options, select = g_defs.solver_select, favor = g_defs.favor;
    const int min_truths = g_defs.min_truths, max_truths = g_defs.max_truths;
    g_defs.solver_options = options & ~SOLVER_OPT_AUTO;
    g_defs.favor = favor | kFavorAls | kFavorFish;
    g_defs.solver_select = f.select;
    g_defs.min_truths = f.min_truths;
    g_defs.max_truths = f.max_truths;
    reset_edit_buffer();
    step_solver(0);
    g_defs.solver_options = options;
    g_defs.solver_select = select;
    g_defs.favor = favor;
    g_defs.min_truths = min_truths;
    g_defs.max_truths = max_truths;
    // Copies first: each evaluation below empties the edit buffer.
    const int count = std::min(g_path_count, static_cast<int>(PATH_SLOTS));
    std::vector<SetBits> truths, links;
    for (int p = 0; p < count; p++) {
      truths.push_back(*path_truths(p));
      links.push_back(*path_links(p));
    }
    for (size_t p = 0; p < truths.size(); p++)
      try_logic(givens, grid.data(), truths[p], links[p], accept, source + " select " + std::to_string(f.select));
  }
}

// The puzzle on a line of the set with that file name; empty when none.
std::string puzzle_at(const std::vector<PuzzleSet>& sets, const char* file, int line) {
  for (const PuzzleSet& set : sets) {
    if (set.name != file) continue;
    for (const auto& [number, puzzle] : set.puzzles)
      if (number == line) return puzzle;
  }
  return "";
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

int usage(const char* self) {
  std::fprintf(stderr,
               "usage: %s [--only <method file>]... [--verbose] <default preference record> <library folder> "
               "<puzzle set>...\n",
               self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  gui_record().on_log = [](const std::string&, int) {};
  const auto& list = library::methods();
  std::vector<std::string> only;
  bool verbose = false;
  int a = 1;
  for (; a < argc && std::strncmp(argv[a], "--", 2) == 0; a++) {
    if (std::strcmp(argv[a], "--verbose") == 0) {
      verbose = true;
    } else if (std::strcmp(argv[a], "--only") == 0 && a + 1 < argc) {
      only.push_back(argv[++a]);
    } else {
      return usage(argv[0]);
    }
  }
  if (argc - a < 3) return usage(argv[0]);
  const char* defaults = argv[a];
  // Only a folder named "library" is written.
  const std::filesystem::path root(argv[a + 1]);
  if (root.filename() != "library") {
    std::fprintf(stderr, "%s: the library folder must be named library: %s\n", argv[0], argv[a + 1]);
    return 2;
  }
  g_wanted.assign(list.size(), only.empty());
  for (const std::string& file : only) {
    size_t m = 0;
    while (m < list.size() && file != list[m].file) m++;
    if (m == list.size()) {
      std::fprintf(stderr, "%s: no method has the file %s\n", argv[0], file.c_str());
      return 2;
    }
    g_wanted[m] = true;
  }
  library::init_tables();
  if (!load_defaults(defaults)) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], defaults);
    return 1;
  }
  std::vector<PuzzleSet> sets;
  for (int i = a + 2; i < argc; i++) {
    PuzzleSet set;
    if (!read_puzzles(argv[i], set) || set.puzzles.empty()) {
      std::fprintf(stderr, "%s: no puzzles in %s\n", argv[0], argv[i]);
      return 1;
    }
    sets.push_back(std::move(set));
  }
  g_ticks_per_ms = 3000000;
  g_logic_mode = MODE_TRUTHS;
  methodflag = 0;
  g_solver_method_options = 0;
  g_batch_mode = 0;
  g_found.assign(list.size(), {});

  const std::vector<bool> basics = basic_methods();
  const std::vector<bool> every(list.size(), true);
  const int shipped_favor = g_defs.favor;
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  for (const PuzzleSet& set : sets) {
    int solved = 0;
    for (const auto& [line, puzzle] : set.puzzles) {
      if (all_full()) break;
      const std::string source = set.name + ":" + std::to_string(line);
      g_defs.favor = shipped_favor;
      solve(puzzle, basics, every, source);
      g_defs.favor = shipped_favor | kFavorAls | kFavorFish;
      solve(puzzle, basics, every, source + " favored");
      g_defs.favor = shipped_favor;
      solved++;
      if (verbose && solved % 100 == 0) std::fprintf(stderr, "%s: %d puzzles, %.0f s\n", set.name.c_str(), solved, seconds());
    }
    if (verbose) std::fprintf(stderr, "%s: %d puzzles solved, %.0f s\n", set.name.c_str(), solved, seconds());
  }
  // The methods the sets gave nothing for, in the tests' positions.
  std::vector<bool> missing(list.size());
  bool any_missing = false;
  for (size_t m = 0; m < list.size(); m++) {
    missing[m] = g_wanted[m] && g_found[m].empty();
    any_missing = any_missing || missing[m];
  }
  if (any_missing) {
    const std::span<const patterns::PatternCase> tables[] = {patterns::kFishPositions, patterns::kAlsPositions};
    for (const auto& table : tables) {
      for (const patterns::PatternCase& c : table) {
        if (all_full()) break;
        const std::string givens = puzzle_at(sets, c.file, c.line);
        if (!givens.empty())
          search_position(givens, c.grid, missing, std::string("position ") + c.label + " " + c.file + ":" +
                                                       std::to_string(c.line));
      }
    }
    if (verbose) std::fprintf(stderr, "positions searched, %.0f s\n", seconds());
  }
  if (verbose) {
    for (size_t m = 0; m < list.size(); m++) {
      if (!g_wanted[m]) continue;
      std::fprintf(stderr, "%-40s %zu", list[m].file, g_found[m].size());
      for (const Example& e : g_found[m]) std::fprintf(stderr, " | %s (%s)", e.name.c_str(), e.source.c_str());
      std::fprintf(stderr, "\n");
    }
  }

  // The records are written from the settings of a fresh engine.
  reset_engine_state();
  library::init_tables();
  g_logic_mode = MODE_TRUTHS;
  // Each method's file over the one there; nothing else is touched.
  std::vector<std::filesystem::path> written;
  for (size_t m = 0; m < list.size(); m++) {
    if (g_found[m].empty()) continue;
    if (!write_file(root / list[m].file, g_found[m], static_cast<int>(m))) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (root / list[m].file).c_str());
      return 1;
    }
    written.push_back(root / list[m].file);
  }
  if (only.empty()) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory() || std::find(written.begin(), written.end(), it->path()) != written.end()) continue;
      std::fprintf(stderr, "%s: not written by this run, left as it was: %s\n", argv[0], it->path().c_str());
    }
  }
  return 0;
}
