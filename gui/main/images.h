// The naming and saving of exported images: the name proposed from the
// selected puzzle's title and the image index, the name dialog, the images
// folder and the index dialogs, and the frame capture that nothing arms.
// The export itself (save_view_image) runs with the engine parked.
#pragma once

#include <string>

class wxWindow;

enum : int {
  ID_IMAGE_DIR = 199,
  ID_IMAGE_INDEX = 200,
};

// Bit of save_grid_image's kind: a frame of the frame capture, saved without
// a dialog.
inline constexpr int IMAGE_FRAME_CAPTURE = 0x1000;
// The name area: at most 215 bytes of the name (UTF-8) and the NUL.
inline constexpr int IMAGE_NAME_SIZE = 216;
inline constexpr int IMAGE_INDEX_MAX = 9999;

inline constexpr char kImageNameMessage[] = "Image name:";
inline constexpr char kImageNameCaption[] = "Save Image";
inline constexpr char kImageDirMessage[] = "Select Image File Directory";
inline constexpr char kNoImageDirMessage[] = "No Image Directory Set!\n\n Please choose a directory for images.";
inline constexpr char kNoImageDirCaption[] = "Image Directory";
inline constexpr char kImageIndexMessage[] = "Enter Image File Index.\n";
inline constexpr char kImageIndexPrompt[] = "[0 to 9999]";
inline constexpr char kImageIndexCaption[] = "Image File Index";
inline constexpr char kSaveFrame[] = "Save frame\n";
inline constexpr char kImageNameTooLong[] = "Image name too long\n";
inline constexpr char kImageDirTooLong[] = "Image folder name too long\n";

// The proposed name: four characters of title (a missing one, a blank or a
// '/' becomes '_') and the index with at least three digits ("Easy007").
std::string image_name(const char* title, int index);

// Saves the region of kind & 0xf (1 the rubber band, 2 the grid square, 3 the
// grid with its border, 4 the last region) under a name the user confirms,
// or, with IMAGE_FRAME_CAPTURE, as the next frame without asking. The image
// index goes up by one for every image handed to the export.
void save_grid_image(wxWindow* parent, int kind);

// The folder the folder chooser opens at: the images folder, or, when it does
// not exist, the nearest folder above it that does (a relative name is taken
// from the working folder). Opened at no folder, GTK's chooser starts in its
// list of recent files, where Ctrl+L shows the location entry and gives it
// the keyboard before it is on the screen: the release of the keys then
// reaches a widget that is not realized, and GTK prints two criticals.
std::string folder_chooser_start(const std::string& image_dir);

// For a missing images folder: the question in a message box (GTK shows a
// folder chooser's message as its title, where a text of several lines cannot
// be read), then, on OK, the folder chooser with the one-line title of "Set
// Image Directory".
void ask_image_dir(wxWindow* parent);
// True when the images folder exists, after asking for one when it does not.
bool images_folder_ready(wxWindow* parent);

// Tests: the export that save_grid_image calls (null: the engine's own).
using ImageSaver = void (*)(int kind, const char* name);
void set_image_saver(ImageSaver saver);
// Tests: the hook sees the folder dialog's message and answers it in place of
// GTK's folder chooser (true with the chosen folder, false for Cancel). Null
// shows the chooser.
using FolderDialogHook = bool (*)(const std::string& message, std::string* folder);
void set_folder_dialog_hook(FolderDialogHook hook);
