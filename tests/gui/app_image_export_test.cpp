// "Save Grid Image" in the real program with the real export: the PNG file in
// the images folder, read back through libpng; the forum tag in the dump file;
// the overwrite question and its two answers; the engine drawing on after
// each save.
#include <gtest/gtest.h>

#include <png.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/protocol.h"
#include "engine/model/puzzle_file.h"
#include "engine/view/image_export.h"
#include "gui/main/commands.h"
#include "gui/main/engine_dialogs.h"
#include "gui/main/images.h"
#include "gui/main/sim_frame.h"
#include "gui/main/sim_panel.h"
#include "tests/gui/app_harness.h"
#include "tests/gui/puzzle_fixture.h"
#include "tests/support/png_read.h"

namespace {

namespace fs = std::filesystem;
using guitest::AppRun;
using guitest::HomeCopy;
using guitest::pump_until;
using guitest::TextDialogDriver;

struct Started : guitest::Started {
  Started() : guitest::Started({{"Shot", ""}}, 0) {}
};

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Images go as PNG files, without thumbnails, into a folder "shots" of the
// test's home, and each gets its forum tag: the folder.
std::string save_png_with_tags_into(guitest::Started& run) {
  const std::string shots = run.home.file("shots");
  fs::create_directories(shots);
  copy_field(g_image_dir, sizeof g_image_dir, shots.c_str());
  g_defs.image_index = 5;
  g_forum_tags = 1;
  g_defs.settings &= static_cast<uint16_t>(~PREF_THUMBNAILS);
  return shots;
}

// The engine draws a frame when asked after the save.
bool engine_draws_on() {
  const int views = g_main_panel->views_shown();
  g_redraw = 1;
  return pump_until([views] { return g_main_panel->views_shown() > views; });
}

TEST(ImageExport, SaveGridImageWritesThePngTheTagAndAsksBeforeOverwriting) {
  Started run;
  ASSERT_TRUE(run.start());
  const std::string shots = save_png_with_tags_into(run);
  int board = 0;
  {
    auto park = guitest::park_for_test();
    ASSERT_TRUE(park);
    board = g_board_size;
  }
  ASSERT_GT(board, 0);
  const std::string png = shots + "/grid1.png";
  const std::string dump = run.home.file("vdump.txt");
  const std::string tag = std::string("[img]http://") + IMAGE_HOST + "/grid1.png[/img]";
  auto& boxes = guitest::message_boxes();

  // The first save: no question, the PNG of the board square, its tag.
  {
    TextDialogDriver names(kImageNameCaption, std::string("grid1"));
    guitest::send_menu_command(ID_SAVE_IMAGE);
    ASSERT_TRUE(names.seen());
  }
  ASSERT_TRUE(pump_until([&] { return fs::exists(png); }));
  const Png size = decode_png(png);
  ASSERT_TRUE(size.ok);
  EXPECT_EQ(size.width, board);
  EXPECT_EQ(size.height, board);
  EXPECT_FALSE(fs::exists(shots + "/grid1.bmp"));
  EXPECT_EQ(g_defs.image_index, 6);
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_EQ(count_of(file_bytes(dump), tag), 1u);
  EXPECT_TRUE(engine_draws_on());

  // The same name again, answered per row: Cancel leaves the file as it was,
  // OK writes it anew.
  const std::string first = file_bytes(png);
  ASSERT_FALSE(first.empty());
  struct Answer {
    int button;
    size_t tags;
  };
  for (const Answer a : {Answer{wxID_CANCEL, 1}, Answer{wxID_OK, 2}}) {
    const size_t asked = boxes.seen.size();
    boxes.answers = {a.button};
    fs::last_write_time(png, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto stamp = fs::last_write_time(png);
    {
      TextDialogDriver names(kImageNameCaption, std::string("grid1"));
      guitest::send_menu_command(ID_SAVE_IMAGE);
      ASSERT_TRUE(names.seen());
    }
    ASSERT_EQ(boxes.seen.size(), asked + 1) << a.button;
    EXPECT_EQ(boxes.seen.back().caption, kOverwriteCaption);
    EXPECT_EQ(boxes.seen.back().text, "The file [" + png + "] exists. Overwrite?");
    EXPECT_EQ(g_defs.image_index, 7 + (a.button == wxID_OK ? 1 : 0)) << a.button;
    if (a.button == wxID_CANCEL) {
      EXPECT_EQ(file_bytes(png), first);
      EXPECT_EQ(fs::last_write_time(png), stamp);
    } else {
      EXPECT_NE(fs::last_write_time(png), stamp);
      const Png again = decode_png(png);
      EXPECT_TRUE(again.ok);
      EXPECT_EQ(again.width, board);
    }
    EXPECT_EQ(count_of(file_bytes(dump), tag), a.tags) << a.button;
    EXPECT_FALSE(fs::exists(shots + "/grid1.bmp"));
    EXPECT_TRUE(engine_draws_on()) << a.button;
  }
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Save Grid Image, the name typed (UTF-8) in its dialog.
void save_as(const std::string& name) {
  TextDialogDriver names(kImageNameCaption, wxString::FromUTF8(name));
  guitest::send_menu_command(ID_SAVE_IMAGE);
  ASSERT_TRUE(names.seen());
}

// The user's own files beside the image, under the names a save touches:
// the BMP names keep their bytes whatever the save does, and the image's and
// the thumbnail's PNG are replaced only after a yes to a question naming
// each; a no to either saves nothing.
TEST(ImageExport, TheUsersFilesBesideTheImageAreKeptOrReplacedAfterAYes) {
  Started run;
  ASSERT_TRUE(run.start());
  const std::string shots = save_png_with_tags_into(run);
  g_defs.settings |= PREF_THUMBNAILS;
  const std::vector<std::string> users = {"Keep.bmp", "Keept.bmp", "Fresh.bmp", "Fresht.bmp", "Fresht.png"};
  for (const std::string& name : users) std::ofstream(shots + "/" + name, std::ios::binary) << "mine: " << name;
  const auto holds_its_bytes = [&](const std::string& name) {
    return file_bytes(shots + "/" + name) == "mine: " + name;
  };
  auto& boxes = guitest::message_boxes();
  const auto asked_about = [&](size_t from) {
    std::vector<std::string> texts;
    for (size_t i = from; i < boxes.seen.size(); i++) {
      EXPECT_EQ(boxes.seen[i].caption, kOverwriteCaption);
      texts.push_back(boxes.seen[i].text);
    }
    return texts;
  };
  const auto question = [&](const std::string& name) {
    return "The file [" + shots + "/" + name + "] exists. Overwrite?";
  };

  // No image of the name: no question; the image and its thumbnail are
  // written and the user's Keep.bmp and Keept.bmp stay.
  save_as("Keep");
  ASSERT_TRUE(pump_until([&] { return fs::exists(shots + "/Keept.png"); }));
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_TRUE(decode_png(shots + "/Keep.png").ok);
  EXPECT_TRUE(decode_png(shots + "/Keept.png").ok);

  // Only the thumbnail's file is there: it is asked about; Cancel saves
  // nothing, OK replaces it and writes the image.
  struct Step {
    std::deque<int> answers;
    std::vector<std::string> asked;
    bool saved;
  };
  const Step steps[] = {
      {{wxID_CANCEL}, {question("Fresht.png")}, false},
      {{wxID_OK}, {question("Fresht.png")}, true},
      // Both there now: two questions; a no to the second saves nothing.
      {{wxID_OK, wxID_CANCEL}, {question("Fresh.png"), question("Fresht.png")}, false},
      {{wxID_OK, wxID_OK}, {question("Fresh.png"), question("Fresht.png")}, true},
  };
  // A file written anew has a new time stamp (the same board gives the same
  // bytes); one kept has its own.
  const auto stamp_an_hour_back = [&](const std::string& name) {
    const std::string path = shots + "/" + name;
    if (!fs::exists(path)) return fs::file_time_type::min();
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    return fs::last_write_time(path);
  };
  const auto stamp_of = [&](const std::string& name) {
    const std::string path = shots + "/" + name;
    return fs::exists(path) ? fs::last_write_time(path) : fs::file_time_type::min();
  };
  for (size_t step = 0; step < std::size(steps); step++) {
    const Step& s = steps[step];
    SCOPED_TRACE(step);
    const std::string thumb_bytes = file_bytes(shots + "/Fresht.png");
    const auto image_stamp = stamp_an_hour_back("Fresh.png"), thumb_stamp = stamp_an_hour_back("Fresht.png");
    const size_t asked = boxes.seen.size();
    const int index = g_defs.image_index;
    boxes.answers = s.answers;
    save_as("Fresh");
    ASSERT_TRUE(pump_until([&] { return g_defs.image_index == index + 1; }));
    EXPECT_EQ(asked_about(asked), s.asked);
    EXPECT_TRUE(boxes.answers.empty());
    if (s.saved) {
      EXPECT_NE(stamp_of("Fresh.png"), image_stamp);
      EXPECT_NE(stamp_of("Fresht.png"), thumb_stamp);
      EXPECT_TRUE(decode_png(shots + "/Fresh.png").ok);
      EXPECT_TRUE(decode_png(shots + "/Fresht.png").ok);
    } else {
      EXPECT_EQ(stamp_of("Fresh.png"), image_stamp);
      EXPECT_EQ(stamp_of("Fresht.png"), thumb_stamp);
      EXPECT_TRUE(file_bytes(shots + "/Fresht.png") == thumb_bytes);
    }
    EXPECT_TRUE(engine_draws_on());
  }
  for (const char* name : {"Keep.bmp", "Keept.bmp", "Fresh.bmp", "Fresht.bmp"})
    EXPECT_TRUE(holds_its_bytes(name)) << name;
  EXPECT_EQ(names_in(shots), (std::vector<std::string>{"Fresh.bmp", "Fresh.png", "Fresht.bmp", "Fresht.png",
                                                       "Keep.bmp", "Keep.png", "Keept.bmp", "Keept.png"}));
}

// Names with letters outside ASCII: the file on disk and its tag carry the
// name in UTF-8, as every other file name; the same for the name a frame
// capture takes from a title (whose letters are Latin-1 bytes).
TEST(ImageExport, ANameWithAccentedLettersIsWrittenInUtf8) {
  guitest::Started run({{"\xc9t\xe9 x", ""}}, 0);
  ASSERT_TRUE(run.start());
  const std::string shots = save_png_with_tags_into(run);
  const std::string dump = run.home.file("vdump.txt");
  const std::string name = "grille \xc3\xa9t\xc3\xa9";  // "grille été"
  auto& boxes = guitest::message_boxes();

  // Save Grid Image + Border, the name typed: the proposal shows the title's
  // letters.
  {
    TextDialogDriver names(kImageNameCaption, wxString::FromUTF8(name));
    guitest::send_menu_command(ID_SAVE_IMAGE_BORDER);
    ASSERT_TRUE(names.seen());
    EXPECT_EQ(names.proposed, "\xc9t\xe9_005");
  }
  ASSERT_TRUE(pump_until([&] { return fs::exists(shots + "/" + name + ".png"); }));
  EXPECT_EQ(names_in(shots), std::vector<std::string>{name + ".png"});
  EXPECT_TRUE(decode_png(shots + "/" + name + ".png").ok);
  const std::string tag = std::string("[img]http://") + IMAGE_HOST + "/" + name + ".png[/img]";
  EXPECT_EQ(count_of(file_bytes(dump), tag), 1u);
  // The same name again finds the file: the overwrite question, and Cancel
  // keeps it.
  boxes.answers = {wxID_CANCEL};
  {
    TextDialogDriver names(kImageNameCaption, wxString::FromUTF8(name));
    guitest::send_menu_command(ID_SAVE_IMAGE_BORDER);
    ASSERT_TRUE(names.seen());
  }
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].caption, kOverwriteCaption);
  EXPECT_EQ(names_in(shots), std::vector<std::string>{name + ".png"});
  EXPECT_EQ(count_of(file_bytes(dump), tag), 1u);

  // A frame capture ('.' on the board) names the image from the title,
  // without asking.
  g_frame_capture = 1;
  wxUIActionSimulator sim;
  const wxRect p = g_main_panel->GetScreenRect();
  sim.MouseMove(p.x + p.width / 2, p.y + p.height - 20);
  guitest::sync_input();
  sim.Char('.');
  const std::string frame = "\xc3\x89t\xc3\xa9_000";  // "Été_000"
  ASSERT_TRUE(pump_until([&] { return fs::exists(shots + "/" + frame + ".png"); }));
  EXPECT_EQ(names_in(shots), (std::vector<std::string>{name + ".png", frame + ".png"}));
  EXPECT_EQ(count_of(file_bytes(dump), std::string("[img]http://") + IMAGE_HOST + "/" + frame + ".png[/img]"), 1u);
  g_frame_capture = 0;
}

// The log names an image as the user typed it: the name refused, and the
// image that could not be saved (a folder of the user's holds its name).
TEST(ImageExport, TheLogShowsTheNameAsTyped) {
  Started run;
  ASSERT_TRUE(run.start());
  const std::string shots = save_png_with_tags_into(run);
  auto& boxes = guitest::message_boxes();
  const std::string ete = "\xc3\xa9t\xc3\xa9";  // "été"
  const auto logged = [](const std::string& line) {
    return pump_until([&] { return guitest::log_contents().find(line) != std::string::npos; });
  };

  save_as(ete + "/x");
  EXPECT_TRUE(logged("Image name not allowed: " + ete + "/x\n")) << guitest::log_contents();

  fs::create_directories(shots + "/" + ete + ".png/inside");
  boxes.answers = {wxID_OK};  // not to be asked
  save_as(ete);
  EXPECT_TRUE(logged("Can't save image " + shots + "/" + ete + ".png: Is a directory\n")) << guitest::log_contents();
  EXPECT_TRUE(boxes.seen.empty());
  boxes.answers.clear();
  EXPECT_EQ(names_in(shots), std::vector<std::string>{ete + ".png"});
}

// What stands at the names a save writes, tried in the window. A link that
// leads nowhere gets the overwrite question: Cancel keeps it, OK puts the
// image there. A folder at the thumbnail's or the image's name refuses the
// save before any question, with a log line naming it, and the user's file
// at the other name keeps its bytes; nothing is printed on standard error.
TEST(ImageExport, ALinkIsAskedAboutAndAFolderIsRefusedWithoutAQuestion) {
  Started run;
  ASSERT_TRUE(run.start());
  const std::string shots = save_png_with_tags_into(run);
  g_defs.settings |= PREF_THUMBNAILS;
  auto& boxes = guitest::message_boxes();
  const auto logged = [](const std::string& line) {
    return pump_until([&] { return guitest::log_contents().find(line) != std::string::npos; });
  };

  const std::string link = shots + "/Link.png";
  fs::create_symlink("gone.png", link);
  for (const int key : {WXK_ESCAPE, WXK_RETURN}) {
    SCOPED_TRACE(key);
    const size_t asked = boxes.seen.size();
    const int index = g_defs.image_index;
    {
      guitest::BoxDriver answer(kOverwriteCaption, key);
      save_as("Link");
      ASSERT_TRUE(pump_until([&] { return g_defs.image_index == index + 1; }));
      EXPECT_EQ(answer.presses(), 1);
    }
    ASSERT_EQ(boxes.seen.size(), asked + 1);
    EXPECT_EQ(boxes.seen.back().caption, kOverwriteCaption);
    EXPECT_EQ(boxes.seen.back().text, "The file [" + link + "] exists. Overwrite?");
    if (key == WXK_ESCAPE) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
      EXPECT_FALSE(fs::exists(shots + "/Linkt.png"));
    } else {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
      EXPECT_TRUE(decode_png(link).ok);
      EXPECT_TRUE(decode_png(shots + "/Linkt.png").ok);
    }
    EXPECT_TRUE(engine_draws_on());
  }

  // A link to a file in another folder: the question names the file it
  // leads to, which the save replaces, and so does the log.
  fs::create_directories(run.home.file("elsewhere"));
  std::ofstream(run.home.file("elsewhere/pic.png"), std::ios::binary) << "the user's picture";
  fs::create_symlink("../elsewhere/pic.png", shots + "/Far.png");
  fs::create_symlink("../elsewhere/pict.png", shots + "/Fart.png");  // leads nowhere yet
  const std::string pic = fs::canonical(run.home.file("elsewhere/pic.png")).string();
  {
    const int index = g_defs.image_index;
    guitest::BoxDriver answer(kOverwriteCaption, WXK_RETURN);
    save_as("Far");
    ASSERT_TRUE(pump_until([&] { return g_defs.image_index == index + 1; }));
    EXPECT_EQ(answer.presses(), 2);
  }
  ASSERT_GE(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[boxes.seen.size() - 2].text,
            "The file [" + shots + "/Far.png] is a link to the file [" + pic + "], which exists. Overwrite that file?");
  EXPECT_EQ(boxes.seen.back().text, "The file [" + shots + "/Fart.png] exists. Overwrite?");
  EXPECT_TRUE(logged("Image written to " + pic + ", the file that the link " + shots + "/Far.png leads to\n"))
      << guitest::log_contents();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shots + "/Far.png")));
  EXPECT_TRUE(decode_png(pic).ok);

  std::ofstream(shots + "/Dir.png", std::ios::binary) << "mine";
  fs::create_directories(shots + "/Dirt.png/inside");
  fs::create_directories(shots + "/Pic.png/inside");
  std::ofstream(shots + "/Pict.png", std::ios::binary) << "mine too";
  const size_t asked = boxes.seen.size();
  boxes.answers = {wxID_OK, wxID_OK};  // not to be asked
  save_as("Dir");
  EXPECT_TRUE(logged("Can't save image " + shots + "/Dirt.png: Is a directory\n")) << guitest::log_contents();
  save_as("Pic");
  EXPECT_TRUE(logged("Can't save image " + shots + "/Pic.png: Is a directory\n")) << guitest::log_contents();
  EXPECT_EQ(boxes.seen.size(), asked);
  boxes.answers.clear();
  EXPECT_EQ(file_bytes(shots + "/Dir.png"), "mine");
  EXPECT_EQ(file_bytes(shots + "/Pict.png"), "mine too");
  EXPECT_TRUE(fs::is_directory(shots + "/Dirt.png/inside"));
  EXPECT_TRUE(fs::is_directory(shots + "/Pic.png/inside"));
  EXPECT_EQ(names_in(shots), (std::vector<std::string>{"Dir.png", "Dirt.png", "Far.png", "Fart.png", "Link.png",
                                                       "Linkt.png", "Pic.png", "Pict.png"}));
  EXPECT_TRUE(engine_draws_on());
  EXPECT_EQ(run.err.text().find("Error"), std::string::npos) << run.err.text();
}

}  // namespace
