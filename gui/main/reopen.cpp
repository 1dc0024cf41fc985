#include "gui/main/reopen.h"


#include <string>

#include "engine/gui_api.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/record_clipboard.h"
#include "gui/main/engine_park.h"
#include "gui/main/menu_bar.h"
#include "gui/main/sim_frame.h"
#include "gui/main/tool_windows.h"
#include "platform/files.h"

void reopen_puzzle(int restore) {
  if (g_puzzle_combo != nullptr) g_puzzle_combo->Enable(true);
  enable_save_menu(1);
  const std::string name = explorer_name(g_explorer_folder + 1);
  g_explorer_folder = 0;
  // The reloads change the current file and index, which the engine reads.
  EnginePark park;
  if (!park) return;
  int code;
  // The original was in the buffer, no record of a file, and comes back
  // there: the list selects the row it selected then, not the new-case row
  // of a puzzle whose record went.
  const bool in_buffer = g_orig_in_buffer != 0;
  bool original = restore != 0;
  // The backup's load, still to come, makes the original its record's
  // puzzle again (where it was that at the opening).
  bool backup_of_record = false;
  if (restore && haveorgiload != 0) {
    code = reload_orig_puzzle();
    // The backup is loaded whatever index the reload found: it holds the
    // puzzle with its changes, in its file or, without an index, in the
    // buffer.
    if (code != 0) post_reload(g_puzzle_index, LOAD_BACKUP);
    backup_of_record = code == RELOAD_INDEX && !in_buffer;
  } else if (restore) {
    // No backup of this opening was written (the user was told at the
    // opening): an older backup file is never loaded. A grid still as it
    // was needs none; another one cannot come back, and stays.
    if (const std::string failure = backup_failure(); !failure.empty() && grid_as_backed_up() == 0)
      log_text(("Exit and Restore: the grid the " + name + " opened over was not backed up (" + failure +
                ") and cannot come back: the puzzle shown stays\n")
                   .c_str(),
               3);
    code = reload_without_backup(&original);
  } else {
    code = reload_last_puzzle();
  }
  refresh_puzzle_list(code == RELOAD_NONE && original && in_buffer ? 0 : code);
  // The puzzle found again in its file is the file's last puzzle used, which
  // the next start opens: a Cut, a paste or a put-back in the explorer, or a
  // load left for another, moved the file's number off it. A file of the
  // methods library, whose puzzles a load only shows, is left as it is.
  const std::string file = current_pfile_path();
  const int found = backup_of_record ? grid_home(nullptr) : static_cast<int>(g_puzzle_index);
  if (code == RELOAD_INDEX && found >= 0 && g_case_num != found && platform::may_write(file) && !is_library_file(file))
    set_default_case(backup_of_record);
  grid_record_update(true);
  // A grid that left its record stays out of it: a resave asks before it
  // writes over that record.
  enable_resave_menu(code == RELOAD_INDEX || replaced_record() >= 0 ? 1 : 0);
}
