/*
 * Proposes names for exported images, hands the exports to the engine and keeps the images folder
 * and the running index up to date. A save builds its name from the puzzle title and the index in
 * g_defs, lets the user edit it unless it is a captured frame, then exports and advances the
 * index. Exports go through one replaceable function and folder choices through one replaceable
 * dialog, so both can run without the engine's export or GTK.
 */
#include "gui/main/images.h"

#include <wx/dirdlg.h>
#include <wx/numdlg.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/view_control.h"
#include "gui/main/app.h"
#include "gui/main/engine_park.h"
#include "gui/main/latin1.h"
#include "gui/main/message_box.h"
#include "gui/main/routing.h"
#include "gui/main/sim_frame.h"
#include "gui/main/text_dialog.h"
#include "platform/files.h"

namespace {

ImageSaver g_image_saver = nullptr;
FolderDialogHook g_folder_dialog_hook = nullptr;

void export_image(int kind, const char* name) {
  if (g_image_saver != nullptr)
    g_image_saver(kind, name);
  else
    save_view_image(kind, name);
}

// The title the name starts with: the selected puzzle's, or the current
// puzzle's while the new-case row (which has no title) is selected. The
// engine parked.
std::string selected_title() {
  // Read once, so that the value tested against the bounds is the one used as the subscript.
  const int sel = g_puzzle_sel;
  if (sel >= 0 && sel < g_puzzle_count && sel < MAX_PUZZLES && g_index_titles[sel] != nullptr)
    return g_index_titles[sel];
  return std::string(g_puzzle_title, strnlen(g_puzzle_title, sizeof g_puzzle_title));
}

// Chooses a folder with the message; OK stores it unless it is too long.
void choose_image_dir(wxWindow* parent, const char* message) {
  std::string folder;
  if (g_folder_dialog_hook != nullptr) {
    if (!g_folder_dialog_hook(message, &folder)) return;
  } else {
    const std::string dir(g_image_dir, strnlen(g_image_dir, sizeof g_image_dir));
    wxDirDialog dialog(parent, message, path_to_wx(folder_chooser_start(dir)));
    if (dialog.ShowModal() != wxID_OK) return;
    folder = std::string(dialog.GetPath().fn_str());
  }
  // A length equal to the field's size is refused too, since the NUL needs a byte; the previous
  // folder then stays.
  if (folder.size() >= sizeof g_image_dir) {
    log_text(kImageDirTooLong, 3);
    return;
  }
  copy_field(g_image_dir, sizeof g_image_dir, folder.c_str());
}

}  // namespace

std::string folder_chooser_start(const std::string& image_dir) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A relative folder is taken from the working folder, as the export takes it.
  fs::path at = fs::absolute(image_dir.empty() ? fs::path(".") : fs::path(image_dir), error).lexically_normal();
  if (error) at = fs::current_path(error);
  // Climbs until a folder exists: for /a/b/c with only /a present it tries /a/b/c, then /a/b, and
  // stops at /a. The root is its own parent and an empty path has none, which ends the loop in
  // either case.
  for (;;) {
    if (fs::is_directory(at, error)) break;
    const fs::path up = at.parent_path();
    if (up.empty() || up == at) break;
    at = up;
  }
  // Normalizing "/a/." leaves "/a/"; the trailing slash goes, but a lone "/" stays.
  std::string folder = at.string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void set_image_saver(ImageSaver saver) { g_image_saver = saver; }

void set_folder_dialog_hook(FolderDialogHook hook) { g_folder_dialog_hook = hook; }

std::string image_name(const char* title, int index) {
  char name[IMAGE_NAME_SIZE] = {};
  // The digits go in first, behind four bytes still zero; the title then fills those from the
  // front.
  std::snprintf(name + 4, sizeof name - 4, "%03d", index);
  for (int i = 0; i < 4 && title != nullptr && title[i] != 0; i++) name[i] = title[i];
  // A short title leaves zeros here, which would end the string before the digits. "A b" with
  // index 7 gives "A_b_007".
  for (int i = 0; i < 4; i++)
    if (name[i] == 0 || name[i] == ' ' || name[i] == '/') name[i] = '_';
  return name;
}

void save_grid_image(wxWindow* parent, int kind) {
  const bool frame = (kind & IMAGE_FRAME_CAPTURE) != 0;
  // The first frame of a capture restarts the numbering; state 2 lets later frames count on from
  // there.
  if (frame && g_frame_capture == 1) {
    g_frame_capture = 2;
    g_defs.image_index = 0;
  }
  std::string name;
  {
    // This park covers only the reading of the title and, for a frame, its export. It ends with
    // the block, so the engine is not held while the name dialog is open.
    EnginePark park;
    if (!park) return;
    name = image_name(selected_title().c_str(), g_defs.image_index);
    if (frame) {
      // The title's letters are Latin-1; a file name is UTF-8.
      export_image(kind & 0xf, path_bytes(from_latin1(name)).c_str());
      log_text(kSaveFrame, 2);
      g_defs.image_index = static_cast<uint16_t>(g_defs.image_index + 1);
      return;
    }
  }
  wxString typed;
  if (!ask_text(parent, kImageNameMessage, kImageNameCaption, from_latin1(name), &typed)) return;
  // A file name, and the image tag that names the file, are UTF-8 like every
  // other name on disk.
  name = path_bytes(typed);
  // Counted in UTF-8 bytes, not letters: 215 bytes pass, 216 do not, and an "ü" takes two.
  if (name.size() >= static_cast<size_t>(IMAGE_NAME_SIZE)) {
    log_text(kImageNameTooLong, 3);
    return;
  }
  // Parked anew for the export; if refused, nothing is saved and the index stays, so the number is
  // not used up.
  EnginePark park;
  if (!park) return;
  export_image(kind & 0xf, name.c_str());
  g_defs.image_index = static_cast<uint16_t>(g_defs.image_index + 1);
}

void ask_image_dir(wxWindow* parent) {
  if (message_box(parent, wxString::FromUTF8(kNoImageDirMessage), kNoImageDirCaption,
                  wxOK | wxCANCEL | wxICON_INFORMATION) != wxID_OK)
    return;
  choose_image_dir(parent, kImageDirMessage);
}

bool images_folder_ready(wxWindow* parent) {
  // Reads g_image_dir at each call, so the second check sees a folder just chosen, or the old one
  // after Cancel.
  const auto exists = [] { return platform::path_exists(std::string(g_image_dir, strnlen(g_image_dir, sizeof g_image_dir))); };
  if (exists()) return true;
  ask_image_dir(parent);
  return exists();
}

void SimFrame::OnImageDir(wxCommandEvent& /*event*/) {
  if (route_stops(Route::kFrameImageDir)) return;
  choose_image_dir(this, kImageDirMessage);
}

void SimFrame::OnImageIndex(wxCommandEvent& /*event*/) {
  if (route_stops(Route::kFrameImageIndex)) return;
  const long answer = wxGetNumberFromUser(kImageIndexMessage, kImageIndexPrompt, kImageIndexCaption,
                                          g_defs.image_index, 0, IMAGE_INDEX_MAX, this);
  // Cancel gives -1, which lies outside the permitted 0 to 9999 and so cannot be mistaken for an
  // index.
  if (answer != -1) g_defs.image_index = static_cast<uint16_t>(answer);
}
