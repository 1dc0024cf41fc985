#include "gui/main/reopen.h"

#include <wx/combobox.h>

#include <string>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/engine_park.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "platform/files.h"

void reopen_puzzle(int restore) {
  if (g_puzzle_combo != nullptr) g_puzzle_combo->Enable(true);
  enable_save_menu(1);
  g_explorer_folder = 0;
  // The reloads change the current file and index, which the engine reads.
  EnginePark park;
  if (!park) return;
  int code;
  if (restore) {
    code = reload_orig_puzzle();
    // The backup is loaded whatever index the reload found: it holds the
    // puzzle with its changes, in its file or, without an index, in the
    // buffer. Without a complete backup of this opening (0) the backup file
    // is an older one, or none, and the grid stays.
    if (code != 0) post_reload(g_puzzle_index, LOAD_BACKUP);
  } else {
    code = reload_last_puzzle();
  }
  refresh_puzzle_list(code);
  // The puzzle found again in its file is the file's last puzzle used, which
  // the next start opens: a Cut, a paste or a put-back in the explorer, or a
  // load left for another, moved the file's number off it. A file of the
  // methods library, whose puzzles a load only shows, is left as it is.
  const std::string file = current_pfile_path();
  if (code == RELOAD_INDEX && g_case_num != g_puzzle_index && platform::may_write(file) && !is_library_file(file))
    set_default_case();
  set_main_title(g_pfile_dir, g_pfile_name, g_puzzle_index);
  // A grid that left its record stays out of it: a resave asks before it
  // writes over that record.
  enable_resave_menu(code == RELOAD_INDEX || replaced_record() >= 0 ? 1 : 0);
}
