// The puzzle lists' commands in the real program, on puzzle files of 50, 2,000
// and 20,000 records (the lists show the first 2,000): Load by row, Resave
// This Puzzle (Ctrl-S), Delete Puzzle from File, the explorer's click on a
// row and its double click (a load), and the following of another program's
// insert at the top of the file (a Load by row refused after it: the rows
// follow their records and the lists are read again). Each figure is printed
// beside its own at 50 records (x50): a load or a delete should stay within
// twice its time at 50 up to 2,000 records, the following grow with the file.
//
// One program runs for all of them (wx starts once in a process), on a home
// folder of its own, under the X server the smoke test's wrapper starts (as
// the GUI tests run); the time of each step is the command's, from the event
// that gives it until the engine stands idle again.
#include <benchmark/benchmark.h>

#include <wx/event.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/pfile_known.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "gui/main/menu_bar.h"
#include "gui/main/puzzle_list.h"
#include "gui/main/sim_frame.h"
#include "gui/tools/explorer_window.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/puzzle_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using guitest::pump_until;

std::unique_ptr<guitest::Started> g_app;

bool smoke() { return std::getenv("VOREL_BENCH_SMOKE") != nullptr; }

std::string bench_name(int records) { return "bench" + std::to_string(records) + ".sud"; }
std::string bench_path(int records) { return g_app->home.file("puzzle/" + bench_name(records)); }

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The engine has loaded row of the current file (its mark) and stands idle.
bool shows_row(int row) {
  return pump_until([row] {
           auto park = guitest::park_for_test();
           return park && g_reload == 0 && g_puzzle_index == row;
         }) &&
         guitest::wait_engine_idle();
}

// A new file of records records made current, its row `row` loaded; what
// this run knew of the file before is forgotten (it is a new file).
bool fresh_file(int records, int row) {
  {
    auto park = guitest::park_for_test();
    if (!park) return false;
    pfile_forgotten(bench_path(records));
    guitest::write_titled_pfile(bench_path(records), records, "B", row);
    copy_field(g_pfile_dir, sizeof g_pfile_dir, g_app->home.file("puzzle").c_str());
    copy_field(g_pfile_name, sizeof g_pfile_name, bench_name(records).c_str());
    refresh_puzzle_list(2);
    post_reload(row, LOAD_PFILE);
  }
  return shows_row(row);
}

bool explorer_up() { return explorer_live() && g_explorer_window->IsShown() && g_explorer_ready == 1; }

bool open_explorer() {
  guitest::send_menu_command(ID_OPEN_EXPLORER);
  return pump_until(explorer_up) && guitest::wait_engine_idle();
}

void close_explorer() {
  if (!explorer_live()) return;
  g_explorer_window->Close();
  pump_until([] { return !explorer_live(); });
  guitest::wait_engine_idle();
}

// The mean time of a step at each size, and the figure beside the one at 50
// records.
struct Figure {
  std::string name;
  int records;
  double mean;
  double x50;
};
std::vector<Figure> g_figures;
std::map<std::string, double> g_at_50;

void note(benchmark::State& state, const std::string& name, double total, int steps) {
  if (steps == 0) return;
  const int records = static_cast<int>(state.range(0));
  const double mean = total / steps;
  if (records == 50) g_at_50[name] = mean;
  const auto base = g_at_50.find(name);
  const double x50 = base != g_at_50.end() && base->second > 0 ? mean / base->second : 0;
  state.counters["x50"] = x50;
  g_figures.push_back({name, records, mean, x50});
}

// Runs step (which returns the seconds it took, negative when it failed)
// once for each iteration.
template <class Step>
void run_steps(benchmark::State& state, const std::string& name, Step step) {
  double total = 0;
  int steps = 0;
  for (auto _ : state) {
    const double took = step(steps);
    if (took < 0) {
      state.SkipWithError((name + ": the step did not end as it should").c_str());
      break;
    }
    state.SetIterationTime(took);
    total += took;
    steps++;
  }
  note(state, name, total, steps);
}

int listed(int records) { return std::min(records, MAX_PUZZLES); }

void BM_LoadByRow(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int middle = listed(records) / 2;
  if (!fresh_file(records, middle)) return state.SkipWithError("the file was not loaded");
  run_steps(state, "LoadByRow", [middle](int k) {
    const int row = middle + 1 - k % 2;
    guitest::pick_list_row(row);
    const auto t0 = Clock::now();
    guitest::send_menu_command(ID_LOAD_PUZZLE);
    return shows_row(row) ? seconds_since(t0) : -1;
  });
}

void BM_Resave(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  if (!fresh_file(records, listed(records) / 2)) return state.SkipWithError("the file was not loaded");
  run_steps(state, "Resave", [](int) {
    const auto t0 = Clock::now();
    guitest::send_menu_command(ID_RESAVE);
    return guitest::wait_engine_idle() ? seconds_since(t0) : -1;
  });
}

// The first record goes, before the loaded puzzle: its mark moves with the
// rows.
void BM_DeleteFromFile(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int middle = listed(records) / 2;
  if (!fresh_file(records, middle)) return state.SkipWithError("the file was not loaded");
  run_steps(state, "DeleteFromFile", [middle](int k) {
    guitest::pick_list_row(0);
    guitest::message_boxes().answers.push_back(wxID_OK);
    const auto t0 = Clock::now();
    guitest::send_menu_command(ID_DELETE_PUZZLE);
    const bool idle = guitest::wait_engine_idle();
    const double took = seconds_since(t0);
    auto park = guitest::park_for_test();
    return idle && park && g_puzzle_index == middle - 1 - k ? took : -1;
  });
}

// Another program inserts a record at the top; Load by row is refused, the
// rows follow their records and the lists are read again.
void BM_FollowInsert(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int middle = listed(records) / 2;
  if (!fresh_file(records, middle)) return state.SkipWithError("the file was not loaded");
  const std::string path = bench_path(records);
  const std::string refusal = path + " changed since its list was read: nothing loaded, the list is read again\n";
  run_steps(state, "FollowInsert", [&](int k) {
    guitest::pick_list_row(middle);
    guitest::insert_record_at_top(path, "Other " + std::to_string(k));
    const size_t refused = guitest::log_count(refusal);
    const auto t0 = Clock::now();
    guitest::send_menu_command(ID_LOAD_PUZZLE);
    const bool done = pump_until([&] { return guitest::log_count(refusal) > refused; }) && guitest::wait_engine_idle();
    return done ? seconds_since(t0) : -1;
  });
}

// A click on a row of the explorer's list, as the list gives it to the
// explorer: the row selected, then its selection event (the same in the list
// of every kind, also a list the pointer cannot be aimed at by its own hit
// test once it has scrolled).
void BM_ExplorerClick(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int middle = listed(records) / 2;
  if (!fresh_file(records, middle) || !open_explorer()) return state.SkipWithError("no explorer on the file");
  run_steps(state, "ExplorerClick", [middle](int k) {
    const int row = k % 2 == 0 ? middle - 5 : middle + 5;
    const auto t0 = Clock::now();
    g_explorer_list->DeselectAll();
    g_explorer_list->SetSelection(row);
    wxCommandEvent picked(wxEVT_LISTBOX, ID_EXPLORER_LIST);
    picked.SetEventObject(g_explorer_list);
    g_explorer_window->GetEventHandler()->ProcessEvent(picked);
    const bool done = guitest::wait_engine_idle() && g_puzzle_sel == row;
    return done ? seconds_since(t0) : -1.0;
  });
  close_explorer();
}

// A double click on a row of the explorer's list: the row loaded, both
// sides' lists marking it.
void BM_ExplorerLoad(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const int middle = listed(records) / 2;
  if (!fresh_file(records, middle) || !open_explorer()) return state.SkipWithError("no explorer on the file");
  run_steps(state, "ExplorerLoad", [middle](int k) {
    const int row = middle + 1 - k % 2;
    g_explorer_list->DeselectAll();
    g_explorer_list->SetSelection(row);
    const auto t0 = Clock::now();
    wxCommandEvent twice(wxEVT_LISTBOX_DCLICK, ID_EXPLORER_LIST);
    twice.SetEventObject(g_explorer_list);
    g_explorer_window->GetEventHandler()->ProcessEvent(twice);
    return shows_row(row) ? seconds_since(t0) : -1;
  });
  close_explorer();
}

void sizes(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMillisecond);
  for (const int records : {50, 2000, 20000})
    if (!smoke() || records <= 2000) b->Arg(records);
  // Each step changes the file a little (a record fewer or more): a few
  // steps keep it near its size.
  b->Iterations(smoke() ? 1 : 8);
}

BENCHMARK(BM_LoadByRow)->Apply(sizes);
BENCHMARK(BM_Resave)->Apply(sizes);
BENCHMARK(BM_DeleteFromFile)->Apply(sizes);
BENCHMARK(BM_FollowInsert)->Apply(sizes);
BENCHMARK(BM_ExplorerClick)->Apply(sizes);
BENCHMARK(BM_ExplorerLoad)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_app = std::make_unique<guitest::Started>();
  if (!g_app->start()) {
    std::fprintf(stderr, "bench_puzzle_lists: the program did not start\n");
    std::_Exit(1);
  }
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%-16s %8s %12s %8s\n", "step", "records", "mean ms", "x50");
  for (const Figure& f : g_figures)
    std::printf("%-16s %8d %12.2f %8.2f\n", f.name.c_str(), f.records, f.mean * 1000, f.x50);
  g_app->stop();
  g_app.reset();
  std::fflush(nullptr);
  // As the GUI tests end: at once, without the libraries' exit-time clean-up.
  std::_Exit(0);
}
