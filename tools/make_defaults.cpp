// Writes the default preference record "vorelbak.dfs" that a fresh home
// folder starts from (the program reads it while it has no "vorel.dfs").
//
//   make_defaults <output file>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "support/gui_recorder.h"


namespace {

void set_defaults(Defs& d) {
  d.image_index = 0;
  // "Warn On Errors" and "Show Row/Column Axis" on, the largest grid, the
  // full layout, no browser chosen.
  d.settings = PREF_GAME_MODE | PREF_SHOW_AXIS;
  d.board_colour = 0xccccc8;
  std::strcpy(d.image_dir, "./images/");
  d.stamp = DEFS_STAMP;
  d.maker_options = 0;  // level 0, neither symmetric nor minimal
  d.shade_level = 205;
  d.image_options = 0;
  // Automatic mode, all four truth types allowed.
  d.solver_options = SOLVER_OPT_AUTO | 0x0f00;
  d.solver_select = 0;  // all truth types, native method
  d.max_truths = 24;
  d.min_truths = 1;
  d.image_background = 0;  // light cream
  d.link_width = 3;
  d.forward_width = 3;
  d.max_perms = 500;
  d.min_perms = 10;
  d.frame_x = 0;
  d.frame_y = 0;
  d.favor = 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The engine reports through the log; here the log is standard error.
  gui_record().on_log = [](const std::string& text, int) { std::fputs(text.c_str(), stderr); };
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  static Defs defs;
  set_defaults(defs);
  if (!write_defs_file(argv[1], defs)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
