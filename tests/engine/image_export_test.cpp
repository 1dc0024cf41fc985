// The image export: the BMP files it writes while they exist (seen through a
// second link to them), the PNG files and thumbnails it leaves, the dump
// file's tags, the overwrite question, the colours and the engine given back
// on every way out, and an export made while the engine thread runs.
#include "engine/view/image_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui_api.h"
#include "engine/model/defs.h"
#include "engine/model/grid.h"
#include "engine/model/puzzle_file.h"
#include "engine/model/protocol.h"
#include "engine/view/engine_main.h"
#include "engine/view/mouse.h"
#include "engine/view/palette.h"
#include "engine/view/raster.h"
#include "engine/view/view_control.h"
#include "platform/clock.h"
#include "platform/engine_thread.h"
#include "platform/file_calls.h"
#include "platform/files.h"
#include "platform/op_records.h"
#include "platform/model_lock.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/image_support.h"
#include "tests/support/engine_waits.h"
#include "tests/support/killed_run.h"
#include "tests/support/look_clock.h"
#include "tests/support/ordinary_user.h"
#include "support/gui_recorder.h"

namespace {

using namespace image_test;

constexpr int kStride = 1250;

// A region in a buffer laid out as the canvas (blue, green, red; kStride
// pixels a row), filled from a function of the pixel.
struct Region {
  int width, height;
  std::vector<uint8_t> pixels;
  template <class F>
  Region(int w, int h, F colour) : width(w), height(h), pixels(static_cast<size_t>(kStride) * h * 3, 0x55) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const uint32_t c = colour(x, y);
        uint8_t* p = &pixels[(static_cast<size_t>(y) * kStride + x) * 3];
        p[0] = static_cast<uint8_t>(c);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c >> 16);
      }
  }
  uint32_t at(int x, int y) const {
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kStride + x) * 3];
    return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  }
};

uint32_t pattern(int x, int y) { return static_cast<uint32_t>((x * 7) & 0xff) << 16 | ((y * 5) & 0xff) << 8 | ((x + y) & 0xff); }

class ImageExport : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::snprintf(g_home_dir, sizeof g_home_dir, "%s", home_.path().c_str());
    std::filesystem::create_directory(home_.path() / "images");
    std::strcpy(g_image_dir, "images/");
    close_dump_files();
    g_cell_size = 14;
    g_board_size = 504;
    set_geometry();
    g_stop = 1;
    g_defs.settings = PREF_THUMBNAILS;
    g_defs.image_options = 0;
    g_defs.image_background = 0;
    bmps().clear();
    bmp_paths().clear();
    set_export_bmp_observer(observe_bmp);
  }
  void TearDown() override {
    set_export_bmp_observer(nullptr);
    close_dump_files();
    g_home_dir[0] = 0;
  }
  std::string image(const std::string& name) const { return home_ / ("images/" + name); }
  std::string dump() const {
    const std::vector<uint8_t> b = read_file(home_ / "vdump.txt");
    return {b.begin(), b.end()};
  }
  std::vector<std::string> images() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home_.path() / "images"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The BMP files the export wrote, as they were when complete, and where
  // they were.
  static std::vector<std::vector<uint8_t>>& bmps() {
    static std::vector<std::vector<uint8_t>> files;
    return files;
  }
  static std::vector<std::string>& bmp_paths() {
    static std::vector<std::string> paths;
    return paths;
  }
  static void observe_bmp(const char* path) {
    bmps().push_back(read_file(path));
    bmp_paths().push_back(path);
  }
  int export_region(const Region& r, const char* name = "img") {
    return export_image(name, r.pixels.data(), r.width, r.height, kStride);
  }
  // What every way out of an export leaves: the screen's colours, no export
  // flag, a frame asked for, and the engine not held.
  void expect_restored(int background) {
    EXPECT_EQ(g_background, background);
    EXPECT_EQ(g_background_dark, 0x111111);
    EXPECT_EQ(g_chequer_light, 0x222222);
    EXPECT_EQ(g_chequer_dark, 0x333333);
    EXPECT_EQ(g_shadow_colour, 0x444444);
    EXPECT_EQ(g_export_active, 0);
    EXPECT_FALSE(platform::model_held());
  }
  void screen_colours() {
    g_background = 0x010203;
    g_background_dark = 0x111111;
    g_chequer_light = 0x222222;
    g_chequer_dark = 0x333333;
    g_shadow_colour = 0x444444;
  }
  ScratchDir home_;
};

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST_F(ImageExport, ABoardSquareGivesItsImageAndThumbnail) {
  screen_colours();
  const Region r(505, 505, pattern);
  ASSERT_EQ(export_region(r), 1) << gui_record_snapshot().all_logs();

  // The BMP as it was written: 54 header bytes, then 1516-byte rows from the
  // bottom row up.
  ASSERT_EQ(bmps().size(), 2u);
  const std::vector<uint8_t> bmp = bmps()[0];
  ASSERT_EQ(bmp.size(), 765634u);
  const uint8_t expected_header[] = {'B', 'M', 0xc2, 0xae, 0x0b, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                     0xf9, 1, 0, 0, 0xf9, 1, 0, 0, 1, 0, 24, 0};
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin(), bmp.begin() + 30),
            std::vector<uint8_t>(std::begin(expected_header), std::end(expected_header)));
  for (size_t i = 30; i < 54; i++) EXPECT_EQ(bmp[i], 0) << i;
  for (int row : {0, 1, 504}) {
    const int y = 504 - row;
    const uint8_t* p = &bmp[54 + static_cast<size_t>(row) * 1516];
    for (int x : {0, 1, 250, 504}) EXPECT_EQ(static_cast<uint32_t>(p[3 * x + 2] << 16 | p[3 * x + 1] << 8 | p[3 * x]), r.at(x, y));
  }
  const std::vector<uint8_t> thumb_bmp = bmps()[1];
  EXPECT_EQ(thumb_bmp.size(), 54u + 504 * 168);
  EXPECT_EQ(le32(thumb_bmp, 2), 54u + 504 * 168);
  EXPECT_EQ(le32(thumb_bmp, 18), 168u);
  EXPECT_EQ(le32(thumb_bmp, 22), 168u);

  // What stays: the two PNG files, and the tags in the dump file; the BMP
  // files were the export's own, in the image folder, and are gone.
  for (const std::string& path : bmp_paths()) {
    EXPECT_EQ(std::filesystem::path(path).parent_path(), home_.path() / "images");
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
  }
  EXPECT_EQ(images(), (std::vector<std::string>{"img.png", "imgt.png"}));
  const Png png = read_png(image("img.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 505u);
  EXPECT_EQ(png.height, 505u);
  for (int y = 0; y < 505; y += 7)
    for (int x = 0; x < 505; x += 11) ASSERT_EQ(png.rgb(x, y), r.at(x, y)) << x << "," << y;
  const Png thumb = read_png(image("imgt.png"));
  ASSERT_TRUE(thumb.ok);
  EXPECT_EQ(thumb.width, 168u);
  EXPECT_EQ(thumb.height, 168u);
  EXPECT_EQ(dump(), "[url=http://ROOT/img.png][img]http://ROOT/imgt.png[/img][/url]\n\n");
  expect_restored(0x010203);
}

TEST_F(ImageExport, TheThumbnailIsTheBlockMeansWithItsInnerRowsSharpened) {
  // Left of column 252 one colour, right of it another: the 3x3 blocks are
  // 84 of each, and the sharpening changes only the two columns at the edge.
  const uint32_t left = 0x204060, right = 0xa0b0c0;
  const Region r(505, 505, [&](int x, int) { return x < 252 ? left : right; });
  ASSERT_EQ(export_region(r), 1);
  const Png t = read_png(image("imgt.png"));
  ASSERT_TRUE(t.ok);
  for (int y : {0, 1, 80, 166, 167}) {
    EXPECT_EQ(t.rgb(1, y), left);
    EXPECT_EQ(t.rgb(82, y), left);
    EXPECT_EQ(t.rgb(85, y), right);
    EXPECT_EQ(t.rgb(166, y), right);
    const bool plain = y == 0 || y == 167;  // the first and last rows are copied
    EXPECT_EQ(t.rgb(83, y) == left, plain) << y;
    EXPECT_EQ(t.rgb(84, y) == right, plain) << y;
  }
  // The dark side of the edge gets darker, the light side lighter.
  EXPECT_LT(t.rgb(83, 80) & 0xff, left & 0xff);
  EXPECT_GT(t.rgb(84, 80) & 0xff, right & 0xff);

  // A mean: the blocks of a 6 x 3 region whose pixels differ.
  const Region m(6, 3, [](int x, int y) { return static_cast<uint32_t>(x * 10 + y * 30); });
  ASSERT_EQ(export_region(m, "mean"), 1);
  const Png mt = read_png(image("meant.png"));
  ASSERT_EQ(mt.width, 2u);
  ASSERT_EQ(mt.height, 1u);
  EXPECT_EQ(mt.rgb(0, 0), 40u);  // (0+10+20) + (30+40+50) + (60+70+80) = 360, / 9
  EXPECT_EQ(mt.rgb(1, 0), 70u);
}

TEST_F(ImageExport, ANarrowRegionHasPaddedThumbnailRows) {
  ASSERT_EQ(export_region(Region(100, 31, pattern)), 1);
  // 300-byte rows; a thumbnail of 33 x 10 pixels in rows of 99 bytes padded to 100.
  ASSERT_EQ(bmps().size(), 2u);
  EXPECT_EQ(bmps()[0].size(), 54u + 300 * 31);
  const std::vector<uint8_t> t = bmps()[1];
  ASSERT_EQ(t.size(), 54u + 100 * 10);
  EXPECT_EQ(le32(t, 18), 33u);
  EXPECT_EQ(le32(t, 22), 10u);
  const Png png = read_png(image("imgt.png"));
  EXPECT_EQ(png.width, 33u);
  EXPECT_EQ(png.height, 10u);
}

TEST_F(ImageExport, ARegionAsWideAsTheCanvasAtTheSmallestGridIsCopiedWhole) {
  // Rows of 3750 bytes, far more than 6 x 324 - 358 at cell size 9.
  g_cell_size = 9;
  g_board_size = 324;
  set_geometry();
  const Region r(kStride, 12, pattern);
  ASSERT_EQ(export_region(r), 1);
  const Png png = read_png(image("img.png"));
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, static_cast<uint32_t>(kStride));
  for (int y = 0; y < 12; y++)
    for (int x = 0; x < kStride; x++) ASSERT_EQ(png.rgb(x, y), r.at(x, y)) << x << "," << y;
  EXPECT_EQ(read_png(image("imgt.png")).width, static_cast<uint32_t>(kStride / 3));
}

TEST_F(ImageExport, EqualThumbSizeCentresTheThumbnailOnTheBackground) {
  g_defs.image_options = IMAGE_EQUAL_THUMBS;
  g_defs.image_background = 1;  // "Bright White"
  const uint32_t white = 0xfffffc, ink = 0x336699;
  struct Case {
    int width, height;
    int x0, y0, x1, y1;  // where the thumbnail lies in the square (top-down)
  };
  const Case cases[] = {
      {505, 505, 0, 0, 168, 168},    // fills the square
      {90, 60, 69, 74, 99, 94},      // 30 x 20 in the middle
      {600, 300, 0, 34, 168, 134},   // 200 x 100, cropped at the sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ASSERT_EQ(export_region(Region(c.width, c.height, [&](int, int) { return ink; })), 1);
    const Png t = read_png(image("imgt.png"));
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.width, 168u);
    ASSERT_EQ(t.height, 168u);
    for (int y = 0; y < 168; y++)
      for (int x = 0; x < 168; x++) {
        const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        if (inside && (x == c.x0 || x == c.x1 - 1 || y == c.y0 || y == c.y1 - 1)) continue;  // sharpened edges
        ASSERT_EQ(t.rgb(x, y), inside ? ink : white) << x << "," << y;
      }
  }
}

TEST_F(ImageExport, TheDumpFileTakesOneTagOrThePath) {
  g_defs.settings = 0;  // no thumbnails
  ASSERT_EQ(export_region(Region(20, 20, pattern)), 1);
  EXPECT_EQ(images(), std::vector<std::string>{"img.png"});
  EXPECT_EQ(dump(), "[img]http://ROOT/img.png[/img]\n");
  g_forum_tags = 0;
  ASSERT_EQ(export_region(Region(20, 20, pattern), "two"), 1);
  EXPECT_EQ(dump(), "[img]http://ROOT/img.png[/img]\n" + image("two.png") + "\n");
}

TEST_F(ImageExport, ARegionUnderThreePixelsIsSavedWithoutAThumbnail) {
  for (int size : {1, 2}) {
    close_dump_files();
    ASSERT_EQ(export_region(Region(size, 40, pattern)), 1);
    EXPECT_EQ(images(), std::vector<std::string>{"img.png"});
    EXPECT_EQ(read_png(image("img.png")).width, static_cast<uint32_t>(size));
    EXPECT_EQ(dump(), "[img]http://ROOT/img.png[/img]\n");
    ASSERT_EQ(export_region(Region(40, size, pattern)), 1);
  }
}

TEST_F(ImageExport, TheBackgroundPreferenceAndTheColoursAroundTheFrame) {
  g_defs.image_options = IMAGE_EQUAL_THUMBS;
  screen_colours();
  // The frame drawn for the export is in the export background; the screen's
  // colours are back afterwards, with a frame asked for.
  const auto frame_background = [] {
    const GuiRecorder rec = gui_record_snapshot();
    return rec.view_image.empty() ? -1 : rec.view_image[0] << 16 | rec.view_image[1] << 8 | rec.view_image[2];
  };
  struct Step {
    int preference;
    uint32_t background;
  };
  // 4 and more keep the one before (none yet: black).
  const Step steps[] = {{4, 0x000000}, {2, 0xefefec}, {7, 0xefefec}, {0, 0xeceae0}, {3, 0xdee3e8}, {1, 0xfffffc}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.preference);
    g_defs.image_background = static_cast<uint8_t>(s.preference);
    g_redraw = 0;
    ASSERT_EQ(export_region(Region(30, 30, [](int, int) { return 0x123456; })), 1);
    EXPECT_EQ(g_export_background, static_cast<int>(s.background));
    EXPECT_EQ(read_png(image("imgt.png")).rgb(0, 0), s.background);
    EXPECT_EQ(frame_background(), static_cast<int>(s.background));
    expect_restored(0x010203);
    EXPECT_EQ(g_redraw, 1);
  }
}

TEST_F(ImageExport, TheOverwriteQuestion) {
  const std::vector<uint8_t> old_image = {'o', 'l', 'd'};
  write_file(image("img.png"), old_image);
  std::vector<std::string> asked;
  int answer = 0;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().on_confirm_overwrite = [&](const std::string& path) {
      // Asked with the engine standing.
      EXPECT_TRUE(platform::model_held());
      asked.push_back(path);
      return answer;
    };
  }
  // Cancel: nothing is written.
  EXPECT_EQ(export_region(Region(30, 30, pattern)), 0);
  EXPECT_EQ(asked, std::vector<std::string>{image("img.png")});
  EXPECT_EQ(read_file(image("img.png")), old_image);
  EXPECT_EQ(images(), std::vector<std::string>{"img.png"});
  EXPECT_FALSE(std::filesystem::exists(home_ / "vdump.txt"));
  EXPECT_FALSE(platform::model_held());
  // OK: replaced.
  answer = 1;
  EXPECT_EQ(export_region(Region(30, 30, pattern)), 1);
  EXPECT_EQ(read_png(image("img.png")).width, 30u);
  EXPECT_EQ(asked.size(), 2u);
  // A frame capture does not ask.
  g_frame_capture = 1;
  EXPECT_EQ(export_region(Region(40, 30, pattern)), 1);
  EXPECT_EQ(read_png(image("img.png")).width, 40u);
  EXPECT_EQ(asked.size(), 2u);
  g_frame_capture = 0;
}

// Lets the process open only `more` further files (0 or 1) until it goes:
// the soft limit of descriptors is set just above the lowest free ones.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int more) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    int free_seen = 0;
    rlim_t limit = 0;
    for (int fd = 0; fd < 65536; fd++) {
      if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
      if (free_seen++ == more) {
        limit = static_cast<rlim_t>(fd);
        break;
      }
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    ok_ = limit > 0 && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// Files of the user's under the names the save used to write and remove (the
// BMP files, the converter's temporary file): each must keep its bytes.
std::map<std::string, std::string> user_files(const std::vector<std::string>& names) {
  std::map<std::string, std::string> files;
  for (const std::string& name : names) files[name] = "the user's own " + name;
  return files;
}
void write_text(const std::string& path, const std::string& text) {
  write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}
std::string read_text(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}

// A BMP observer that spoils the thumbnail's BMP file (cut after its header),
// so that its conversion fails after the image's went through.
void spoil_thumbnail_bmp(const char* path) {
  if (std::strstr(path, "thumb-") != nullptr) {
    EXPECT_EQ(::truncate(path, 54), 0);
  }
}

TEST_F(ImageExport, EveryFailureGivesEverythingBackAndWritesNoTag) {
  screen_colours();
  const auto users = user_files({"img.bmp", "imgt.bmp", "img.png.tmp", "imgt.png.tmp"});
  std::optional<DescriptorLimit> limit;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string log;
    std::vector<std::string> leaves;  // in the image folder beside the user's files
    bool image_made;                  // the image's PNG was made before the failure
  };
  const Case cases[] = {
      {"no image folder", [&] { std::strcpy(g_image_dir, "missing/"); },
       "Can't save image " + (home_.path() / "missing/img.png").string() + ": No such file or directory\n", {},
       false},
      {"thumbnail file cannot be made", [&] { ASSERT_TRUE(limit.emplace(1).ok()); },
       "Can't save image " + image("imgt.png") + ": Too many open files\n", {}, false},
      // Its files open through the file layer, where a test refuses them.
      {"no file may be opened", [] { platform::inject_failure(platform::FileCall::open, EACCES); },
       "Can't save image " + image("img.png") + ": Permission denied\n", {}, false},
      // A folder at either name: refused before anything is written.
      {"a folder at the image's name", [&] { std::filesystem::create_directories(image("img.png") + "/x"); },
       "Can't save image " + image("img.png") + ": Is a directory\n", {"img.png"}, false},
      {"the disk fills", [] { platform::set_write_budget(1000); },
       "Can't save image " + image("img.png") + ": No space left on device\n", {}, false},
      {"a folder at the thumbnail's name", [&] { std::filesystem::create_directories(image("imgt.png") + "/x"); },
       "Can't save image " + image("imgt.png") + ": Is a directory\n", {"imgt.png"}, false},
      // The image's conversion went through; its thumbnail's fails: the
      // image is not put in place without it.
      {"thumbnail conversion fails", [] { set_export_bmp_observer(spoil_thumbnail_bmp); },
       "Can't save image " + image("imgt.png") + "\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_.path() / "images");
    std::filesystem::create_directory(home_.path() / "images");
    for (const auto& [name, text] : users) write_text(image(name), text);
    std::strcpy(g_image_dir, "images/");
    {
      std::lock_guard<std::mutex> lock(gui_record_mutex());
      gui_record().clear();
    }
    testing::internal::CaptureStderr();  // the converter's messages
    c.arrange();
    EXPECT_EQ(export_region(Region(30, 30, pattern)), 0);
    limit.reset();
    platform::set_write_budget(-1);
    platform::clear_injected_failures();
    set_export_bmp_observer(observe_bmp);
    testing::internal::GetCapturedStderr();
    const GuiRecorder rec = gui_record_snapshot();
    ASSERT_FALSE(rec.logs.empty());
    EXPECT_EQ(rec.logs.back().text, c.log);
    EXPECT_EQ(rec.logs.back().kind, 3);
    expect_restored(0x010203);
    EXPECT_FALSE(std::filesystem::exists(home_ / "vdump.txt"));
    // The user's files as they were, and no scratch file left.
    for (const auto& [name, text] : users) EXPECT_EQ(read_text(image(name)), text) << name;
    std::vector<std::string> expected = c.leaves;
    for (const auto& file : users) expected.push_back(file.first);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(images(), expected);
    EXPECT_EQ(std::filesystem::is_regular_file(image("img.png")), c.image_made);
  }
}

// A folder of the user's files under every name the save touches: the
// image's and the thumbnail's PNG, the BMP names, the converter's temporary
// names. Each file either keeps its bytes or is replaced by a valid PNG after
// a yes to a question that named it; nothing else is made or left.
TEST_F(ImageExport, TheUsersFilesBesideTheImage) {
  const std::vector<std::string> all = {"Keep.bmp", "Keept.bmp", "Keep.png", "Keept.png", "Keep.png.tmp",
                                        "Keept.png.tmp"};
  const std::vector<std::string> no_png = {"Keep.bmp", "Keept.bmp", "Keep.png.tmp", "Keept.png.tmp"};
  std::optional<DescriptorLimit> limit;
  struct Case {
    const char* name;
    bool thumbnails;
    std::vector<std::string> present;
    std::vector<int> answers;
    std::vector<std::string> asked;
    std::vector<std::string> written;  // PNG files the save made or replaced
    std::function<void()> arrange;
    const char* log = nullptr;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"no image there", true, no_png, {}, {}, {"Keep.png", "Keept.png"}, nothing},
      {"without thumbnails only the image is asked about", false, all, {1}, {"Keep.png"}, {"Keep.png"}, nothing},
      {"both replaced after two yeses", true, all, {1, 1}, {"Keep.png", "Keept.png"}, {"Keep.png", "Keept.png"},
       nothing},
      {"the thumbnail's file kept", true, all, {1, 0}, {"Keep.png", "Keept.png"}, {}, nothing},
      {"the image's file kept", true, all, {0}, {"Keep.png"}, {}, nothing},
      {"only the thumbnail's file there, kept", true, {"Keep.bmp", "Keept.bmp", "Keept.png"}, {0}, {"Keept.png"},
       {}, nothing},
      {"the disk fills", true, all, {1, 1}, {"Keep.png", "Keept.png"}, {},
       [] { platform::set_write_budget(3000); }, "Can't save image "},
      {"no file can be made", true, all, {1, 1}, {"Keep.png", "Keept.png"}, {},
       [&] { ASSERT_TRUE(limit.emplace(0).ok()); }, "Can't save image "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(home_.path() / "images");
    std::filesystem::create_directory(home_.path() / "images");
    const auto users = user_files(c.present);
    for (const auto& [name, text] : users) write_text(image(name), text);
    g_defs.settings = c.thumbnails ? PREF_THUMBNAILS : 0;
    std::vector<std::string> asked;
    size_t next = 0;
    {
      std::lock_guard<std::mutex> lock(gui_record_mutex());
      gui_record().clear();
      gui_record().on_confirm_overwrite = [&](const std::string& path) {
        asked.push_back(std::filesystem::path(path).filename().string());
        return next < c.answers.size() ? c.answers[next++] : 0;
      };
    }
    close_dump_files();
    std::filesystem::remove(home_ / "vdump.txt");
    testing::internal::CaptureStderr();  // the converter's messages
    c.arrange();
    const int result = export_region(Region(60, 45, pattern), "Keep");
    limit.reset();
    platform::set_write_budget(-1);
    testing::internal::GetCapturedStderr();
    const bool saved = c.log == nullptr && c.written.size() == (c.thumbnails ? 2u : 1u);
    EXPECT_EQ(result, saved ? 1 : 0);
    EXPECT_EQ(asked, c.asked);
    if (c.log != nullptr) {
      const GuiRecorder rec = gui_record_snapshot();
      ASSERT_FALSE(rec.logs.empty());
      EXPECT_EQ(rec.logs.back().text.rfind(c.log, 0), 0u) << rec.logs.back().text;
    }
    std::vector<std::string> expected = c.written;
    for (const auto& [name, text] : users) {
      if (std::find(c.written.begin(), c.written.end(), name) != c.written.end()) continue;
      expected.push_back(name);
      EXPECT_EQ(read_text(image(name)), text) << name;
    }
    for (const std::string& name : c.written) {
      const Png png = read_png(image(name));
      EXPECT_TRUE(png.ok) << name;
      EXPECT_EQ(png.width, name == "Keep.png" ? 60u : 20u) << name;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(images(), expected);
    EXPECT_EQ(std::filesystem::exists(home_ / "vdump.txt"), saved);
  }
}

// What stands under a folder, links not followed: each entry's path (from
// the folder) with what it is: a file with its bytes, a link with where it
// leads, a folder, a pipe.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error); it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& p = it->path();
    const std::string name = p.lexically_relative(dir).string();
    const fs::file_status st = fs::symlink_status(p);
    if (fs::is_symlink(st))
      out[name] = "link -> " + fs::read_symlink(p).string();
    else if (fs::is_regular_file(st))
      out[name] = "file " + read_text(p);
    else if (fs::is_directory(st))
      out[name] = "folder";
    else
      out[name] = "other";
  }
  return out;
}

// The program's own scratch files in the tree.
size_t scratch_files(const std::map<std::string, std::string>& t) {
  size_t n = 0;
  for (const auto& entry : t)
    if (fs::path(entry.first).filename().string().rfind(platform::SCRATCH_FILE_PREFIX, 0) == 0) n++;
  return n;
}

// Each thing that may stand at the image's or the thumbnail's name. What a
// file may be written over (a file, a link to one, a link that leads nowhere)
// is asked about, and replaced only after a yes: a link to a file keeps
// leading to it and the file takes the image; a file keeps its permission
// bits. A folder, a link to one or a pipe is refused before any question or
// write, with a log line naming it; the user's file at the other name keeps
// its bytes.
TEST_F(ImageExport, WhatStandsAtTheNamesTheSaveWrites) {
  enum Standing { kFile, kLinkToFile, kDanglingLink, kLinkInALoop, kFolder, kLinkToFolder, kPipe };
  struct Kind {
    const char* what;
    Standing standing;
    const char* refusal;  // null: asked about
  };
  const Kind kinds[] = {
      {"a file", kFile, nullptr},
      {"a link to a file", kLinkToFile, nullptr},
      {"a link that leads nowhere", kDanglingLink, nullptr},
      {"a link in a loop", kLinkInALoop, nullptr},
      {"a folder", kFolder, "Is a directory"},
      {"a link to a folder", kLinkToFolder, "Is a directory"},
      {"a pipe", kPipe, "Not a regular file"},
  };
  const fs::path elsewhere = home_.path() / "elsewhere";
  for (const std::string at : {"Keep.png", "Keept.png"})
    for (const Kind& k : kinds)
      for (const int answer : {0, 1}) {
        if (k.refusal != nullptr && answer == 0) continue;  // never asked
        SCOPED_TRACE(at + ": " + k.what + (answer ? ", yes" : ", no"));
        const std::string other = at == "Keep.png" ? "Keept.png" : "Keep.png";
        fs::remove_all(home_.path() / "images");
        fs::remove_all(elsewhere);
        fs::create_directory(home_.path() / "images");
        fs::create_directory(elsewhere);
        const std::string path = image(at);
        switch (k.standing) {
          case kFile:
            write_text(path, "the user's own");
            fs::permissions(path, fs::perms(0640));
            break;
          case kLinkToFile:
            write_text(elsewhere / "pic.png", "the user's picture");
            fs::permissions(elsewhere / "pic.png", fs::perms(0640));
            fs::create_symlink("../elsewhere/pic.png", path);
            break;
          case kDanglingLink:
            fs::create_symlink("missing.png", path);
            break;
          case kLinkInALoop:
            fs::create_symlink(at, path);
            break;
          case kFolder:
            fs::create_directory(path);
            write_text(path + "/mine.txt", "the user's own");
            break;
          case kLinkToFolder:
            fs::create_directory(elsewhere / "dir");
            write_text(elsewhere / "dir/mine.txt", "the user's own");
            fs::create_symlink("../elsewhere/dir", path);
            break;
          case kPipe:
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        }
        if (k.refusal != nullptr) write_text(image(other), "the user's other");
        const auto before = tree(home_.path());
        std::vector<std::string> asked;
        {
          std::lock_guard<std::mutex> lock(gui_record_mutex());
          gui_record().clear();
          gui_record().on_confirm_overwrite = [&](const std::string& p) {
            asked.push_back(p);
            return answer;
          };
        }
        const int result = export_region(Region(60, 45, pattern), "Keep");
        const bool saved = k.refusal == nullptr && answer == 1;
        EXPECT_EQ(result, saved ? 1 : 0);
        EXPECT_EQ(asked, k.refusal != nullptr ? std::vector<std::string>{} : std::vector<std::string>{path});
        const auto after = tree(home_.path());
        if (!saved) {
          EXPECT_EQ(after, before);
          if (k.refusal != nullptr) {
            EXPECT_TRUE(gui_record_snapshot().logged("Can't save image " + path + ": " + k.refusal + "\n"));
          }
          continue;
        }
        EXPECT_EQ(scratch_files(after), 0u);
        EXPECT_TRUE(fs::exists(home_ / "vdump.txt"));
        const unsigned width = at == "Keep.png" ? 60u : 20u;
        EXPECT_EQ(read_png(image(other)).width, 80u - width);
        const std::string written = k.standing == kLinkToFile ? (elsewhere / "pic.png").string() : path;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
        EXPECT_EQ(read_png(written).width, width);
        if (k.standing == kFile || k.standing == kLinkToFile) {
          EXPECT_EQ(fs::status(written).permissions(), fs::perms(0640));
        }
        if (k.standing == kLinkToFile) {
          EXPECT_EQ(after.at("images/" + at), "link -> ../elsewhere/pic.png");
          EXPECT_EQ(after.size(), 6u);  // images, its two entries, elsewhere, its file, vdump.txt
        } else {
          EXPECT_EQ(after.size(), 5u);  // images, its two files, elsewhere, vdump.txt
        }
        std::filesystem::remove(home_ / "vdump.txt");
        close_dump_files();
      }
}

// The image's and the thumbnail's PNG go in together or not at all: when the
// thumbnail fails after the image's PNG was made (its conversion, or
// something new at its name as they go in), both names keep what they held
// (also what came there meanwhile), no scratch file is left and no tag is
// written.
std::function<void(const char*)> g_on_thumbnail_bmp;
void on_thumbnail_bmp(const char* path) {
  if (std::strstr(path, "thumb-") != nullptr && g_on_thumbnail_bmp) g_on_thumbnail_bmp(path);
}

TEST_F(ImageExport, TheImageAndItsThumbnailGoInTogetherOrNotAtAll) {
  struct Case {
    const char* what;
    bool thumbnail_there;  // a file of the user's at the thumbnail's name
    std::function<void(const char*)> meanwhile;
    const char* reason;  // what the log line adds (a bitmap spoilt on the way has no system reason)
  };
  const fs::path thumb = image("Keept.png");
  const Case cases[] = {
      {"the thumbnail's conversion fails", true, [](const char* bmp) { ASSERT_EQ(::truncate(bmp, 54), 0); }, ""},
      {"a file comes at the thumbnail's name", false, [&](const char*) { write_text(thumb, "theirs"); },
       ": File exists"},
      {"a folder comes at the thumbnail's name", false,
       [&](const char*) {
         fs::create_directory(thumb);
         write_text(thumb / "theirs.txt", "theirs");
       },
       ": File exists"},
      {"the thumbnail's file becomes a folder", true,
       [&](const char*) {
         fs::remove(thumb);
         fs::create_directory(thumb);
       },
       ": Is a directory"},
  };
  set_export_bmp_observer(on_thumbnail_bmp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_.path() / "images");
    fs::create_directory(home_.path() / "images");
    write_text(image("Keep.png"), "the user's image");
    if (c.thumbnail_there) write_text(thumb, "the user's thumbnail");
    std::map<std::string, std::string> expected;
    g_on_thumbnail_bmp = [&](const char* bmp) {
      c.meanwhile(bmp);
      expected = tree(home_.path());
    };
    size_t asked = 0;
    {
      std::lock_guard<std::mutex> lock(gui_record_mutex());
      gui_record().clear();
      gui_record().on_confirm_overwrite = [&](const std::string&) {
        asked++;
        return 1;
      };
    }
    testing::internal::CaptureStderr();  // the converter's messages
    EXPECT_EQ(export_region(Region(60, 45, pattern), "Keep"), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(asked, c.thumbnail_there ? 2u : 1u);
    const GuiRecorder rec = gui_record_snapshot();
    EXPECT_EQ(rec.logs.empty() ? "" : rec.logs.back().text, "Can't save image " + thumb.string() + c.reason + "\n");
    EXPECT_FALSE(expected.empty());
    for (auto it = expected.begin(); it != expected.end();)
      it = scratch_files({*it}) > 0 ? expected.erase(it) : std::next(it);
    EXPECT_EQ(tree(home_.path()), expected);
    EXPECT_EQ(read_text(image("Keep.png")), "the user's image");
  }
  g_on_thumbnail_bmp = nullptr;
  set_export_bmp_observer(observe_bmp);
}

// What this user may not write stays as it was. An image folder it may not
// write: the log names the image and the reason. A file it may not write at the
// thumbnail's name: refused before any question, with a log line naming it.
// Run as an ordinary user (root may write them).
TEST_F(ImageExport, WhatThisUserMayNotWriteStaysAsItWas) {
  const auto users = user_files({"Keep.bmp", "Keept.bmp", "Keep.png", "Keept.png", "Keep.png.tmp"});
  std::vector<std::string> hand_over = {home_.path().string()};
  for (const auto& [name, text] : users) {
    write_text(image(name), text);
    hand_over.push_back(image(name));
  }
  const std::string folder = (home_.path() / "images").string();
  hand_over.push_back(folder);
  int asked = 0;
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().on_confirm_overwrite = [&](const std::string&) {
      asked++;
      return 1;
    };
  }
  const auto last_log = [] {
    const GuiRecorder rec = gui_record_snapshot();
    return rec.logs.empty() ? std::string() : rec.logs.back().text;
  };
  std::string why;
  const int code = run_as_ordinary_user(
      hand_over,
      [&] {
        if (::chmod(folder.c_str(), 0555) != 0) return 1;
        if (export_region(Region(60, 45, pattern), "Keep") != 0) return 2;
        if (last_log() != "Can't save image " + image("Keep.png") + ": Permission denied\n") return 3;
        if (asked != 2) return 4;
        if (::chmod(folder.c_str(), 0755) != 0 || ::chmod(image("Keept.png").c_str(), 0444) != 0) return 5;
        if (export_region(Region(60, 45, pattern), "Keep") != 0) return 6;
        if (last_log() != "Can't save image " + image("Keept.png") + ": Permission denied\n") return 7;
        if (asked != 2) return 8;
        return 0;
      },
      why);
  ::chmod(folder.c_str(), 0755);
  if (code < 0) GTEST_SKIP() << why;
  EXPECT_EQ(code, 0) << why;
  std::vector<std::string> expected;
  for (const auto& [name, text] : users) {
    EXPECT_EQ(read_text(image(name)), text) << name;
    expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(images(), expected);
}

TEST_F(ImageExport, NamesThatLeaveTheImageFolderAreRefused) {
  for (const char* name : {"../outside", "a/b", "a\\b", "..", "", "x..y"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(export_region(Region(9, 9, pattern), name), 0);
    EXPECT_TRUE(gui_record_snapshot().logged(std::string("Image name not allowed: ") + name + "\n"));
  }
  EXPECT_TRUE(images().empty());
  EXPECT_EQ(home_.files(), std::vector<std::string>{"images"});
  EXPECT_EQ(export_image(nullptr, nullptr, 1, 1, 1), 0);
}

TEST_F(ImageExport, WhileALongOperationRunsTheExportIsRefused) {
  g_stop = 0;
  EXPECT_EQ(export_region(Region(9, 9, pattern)), 0);
  EXPECT_TRUE(gui_record_snapshot().logged(ENGINE_BUSY_TEXT));
  EXPECT_TRUE(images().empty());
  EXPECT_FALSE(platform::model_held());
}

// A turn of the engine's view loop (the model lock held, no long operation
// running) that a busy machine stretches past the park's limit is waited
// out: the export goes through once the turn ends. A turn that outlasts the
// close's wait for the engine refuses it with the busy line, as a long
// operation does. The turn lasts its time on the park's own clock, which the
// test drives: each look of the park finds it 100 ms longer, and the clock
// stands still from the turn's end until its thread has let the lock go.
TEST_F(ImageExport, AnExportThatMeetsALongTurnOfTheEngineWaitsItOut) {
  struct Case {
    const char* name;
    int turn_ms;  // on the park's clock from its first look; -1: until the export has returned
    const char* image;
    int saved;
  };
  for (const Case& c : {Case{"a turn twice the park's limit", 2 * ENGINE_PARK_WAIT_MS, "waited", 1},
                        Case{"a turn longer than the close's wait", -1, "refused", 0}}) {
    SCOPED_TRACE(c.name);
    const int busy = gui_record_snapshot().count_logged(ENGINE_BUSY_TEXT);
    std::atomic<bool> holding{false}, end_turn{false}, released{false};
    std::thread turn([&] {
      platform::model_lock();
      holding = true;
      while (!end_turn) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      platform::model_unlock();
      released = true;
    });
    const OnScopeExit end_it([&] {
      end_turn = true;
      turn.join();
    });
    ASSERT_TRUE(wait_until([&] { return holding.load(); }));
    int result = -1;
    {
      testclock::LookClock clock(100, [&](uint64_t shown_ms) {
        if (released) return testclock::Pace::kReal;
        if (c.turn_ms >= 0 && shown_ms >= static_cast<uint64_t>(c.turn_ms)) {
          end_turn = true;
          return testclock::Pace::kStand;
        }
        return testclock::Pace::kStep;
      });
      result = export_region(Region(9, 9, pattern), c.image);
    }
    EXPECT_EQ(result, c.saved);
    EXPECT_EQ(gui_record_snapshot().count_logged(ENGINE_BUSY_TEXT), busy + (c.saved ? 0 : 1));
    EXPECT_EQ(platform::path_exists(image(std::string(c.image) + ".png")), c.saved == 1);
    EXPECT_FALSE(platform::model_held());
  }
}

TEST_F(ImageExport, UnderTheCallersHoldTheExportKeepsIt) {
  ASSERT_TRUE(platform::park_engine_thread(1000));
  EXPECT_EQ(export_region(Region(9, 9, pattern)), 1);
  EXPECT_TRUE(platform::model_held());
  platform::resume_engine_thread();
  EXPECT_EQ(images(), (std::vector<std::string>{"img.png", "imgt.png"}));
}

TEST_F(ImageExport, SaveViewImageExportsTheRubberBandRegion) {
  g_region_x0 = 400;
  g_region_y0 = 300;
  g_region_x1 = 300;  // corners in any order
  g_region_y1 = 250;
  save_view_image(1, "region");
  const Png png = read_png(image("region.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 100u);
  EXPECT_EQ(png.height, 50u);
  // The frame was drawn for the export in its background, and the canvas
  // pixels of the region are in the file.
  EXPECT_EQ(png.rgb(0, 0), static_cast<uint32_t>(g_export_background));
  const uint8_t* p = g_main_canvas + (static_cast<size_t>(250) * CANVAS_W + 300) * 3;
  EXPECT_EQ(png.rgb(0, 0), static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
}

TEST(ImageExportPixels, SharpenPixelOnNeighbourhoods) {
  // Three rows of five bytes: the byte before the pixel, its blue, green and
  // red bytes, the byte after it.
  struct Case {
    const char* name;
    uint8_t rows[3][5];
    uint8_t expected[3];
  };
  const Case cases[] = {
      {"one colour all round",
       {{120, 40, 80, 120, 40}, {120, 40, 80, 120, 40}, {120, 40, 80, 120, 40}},
       {40, 80, 120}},
      {"below a bright edge",
       {{200, 200, 200, 200, 200}, {100, 100, 100, 100, 100}, {100, 100, 100, 100, 100}},
       {43, 43, 43}},  // gain 1 + 1.5 * (1 - 3300 / 2400) = 0.4375
      {"bright among dark", {{10, 10, 10, 10, 10}, {10, 200, 200, 200, 10}, {10, 10, 10, 10, 10}}, {255, 255, 255}},
      {"dark among bright",
       {{200, 200, 200, 200, 200}, {200, 10, 10, 10, 200}, {200, 200, 200, 200, 200}},
       {3, 3, 3}},  // the gain stops at 0.3
      // S = 2352 and 8 x 490: the gain is 1.6 exactly, 1.5999999 in single
      // precision, which takes 50 to 79 (80 in double precision).
      {"single-precision gain",
       {{91, 91, 91, 91, 91}, {2, 50, 220, 220, 2}, {91, 91, 91, 91, 91}},
       {79, 255, 255}},
      {"black", {{200, 200, 200, 200, 200}, {200, 0, 0, 0, 200}, {200, 200, 200, 200, 200}}, {0, 0, 0}},
      {"black all round", {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t out[3] = {1, 1, 1};
    sharpen_pixel(out, &c.rows[1][1], 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(c.expected, c.expected + 3));
  }
}

// The paths the save asks about and logs are the ones it writes, as the
// user would type them: the default folder "./images/" gives no "/./" part,
// and a link to a file in another folder is asked about, and logged, with
// the file it leads to, which the save replaces.
TEST_F(ImageExport, TheQuestionAndTheLogNameTheFilesTheSaveWrites) {
  std::strcpy(g_image_dir, "./images/");
  const std::string images = home_.path().string() + "/images/";
  write_text(image("Keep.png"), "the user's image");
  fs::create_directory(image("Keept.png"));
  EXPECT_EQ(export_region(Region(60, 45, pattern), "Keep"), 0);
  EXPECT_TRUE(gui_record_snapshot().logged("Can't save image " + images + "Keept.png: Is a directory\n"));
  fs::remove(image("Keept.png"));

  fs::create_directory(home_.path() / "elsewhere");
  write_text(home_ / "elsewhere/pic.png", "the user's picture");
  fs::create_symlink("../elsewhere/pic.png", image("Link.png"));
  const std::string pic = fs::canonical(home_ / "elsewhere/pic.png").string();
  {
    std::lock_guard<std::mutex> lock(gui_record_mutex());
    gui_record().clear();
  }
  g_forum_tags = 0;  // the dump file takes the image's path
  EXPECT_EQ(export_region(Region(60, 45, pattern), "Keep"), 1);
  EXPECT_EQ(export_region(Region(60, 45, pattern), "Link"), 1);
  const GuiRecorder rec = gui_record_snapshot();
  std::vector<std::string> asked;
  for (const std::string& call : rec.calls)
    if (call.rfind("confirm_overwrite(", 0) == 0) asked.push_back(call);
  EXPECT_EQ(asked, (std::vector<std::string>{"confirm_overwrite(" + images + "Keep.png)",
                                             "confirm_overwrite(" + images + "Link.png, " + pic + ")"}));
  EXPECT_TRUE(rec.logged("Image written to " + pic + ", the file that the link " + images + "Link.png leads to\n"));
  EXPECT_EQ(read_png(pic).width, 60u);
  EXPECT_EQ(dump().rfind(images + "Keep.png\n", 0), 0u) << dump();
}

// ---- Ended in the middle ----------------------------------------------------------

// A save over the user's image and thumbnail, ended (as by a crash or a
// kill) before each of its calls that move or remove an entry in turn, and
// also before each write of its files (the bitmaps, the PNG files, the dump
// file's tag), and also before each entry it makes and each line of its
// record, in a child process: each name always holds its old file or
// its new image. The
// next start says which name holds which, removes the scratch files the save
// left, and keeps only an earlier image whose name holds its new one while
// the other name still holds its earlier one (its only copy), named at every
// start until it is gone. Also where no hard link can be made (the old file
// is then kept as a copy while the new ones go in). (With the writes
// counted, a region of few rows keeps the steps few; a hard link or none
// changes no write.)
class ImageExportEnded : public ImageExport {
 protected:
  void run_ended(const std::vector<unsigned>& each) {
    const std::string records = home_ / "records";
    for (const unsigned counted : each)
      for (const bool thumbnails : {true, false})
        for (const bool links : {true, false}) {
          const bool writes = (counted & platform::kWrites) != 0;
          if (counted == (platform::kMovesAndRemovals | platform::kWrites) && !links) continue;
          // (Every call: the save with the most entries, with and without links.)
          if (counted == platform::kEveryCall && !thumbnails) continue;
          const int height = writes ? 9 : 45;
          SCOPED_TRACE(std::string(thumbnails ? "with" : "without") + " a thumbnail" +
                       (links ? "" : ", no hard links") +
                       (counted == platform::kEveryCall ? ", every call counted" : writes ? ", writes counted" : ""));
          g_defs.settings = thumbnails ? PREF_THUMBNAILS : 0;
          int ends = 0, mixed = 0, empties = 0, wholes = 0;
          for (long n = 0; n < 1000; n++) {
            fs::remove_all(home_.path() / "images");
            fs::create_directory(home_.path() / "images");
            write_text(image("Keep.png"), "the user's image");
            write_text(image("Keept.png"), "the user's thumbnail");
            fs::permissions(image("Keep.png"), fs::perms(0640));
            close_dump_files();
            fs::remove(home_ / "vdump.txt");
            const RunEnd end = run_ended_before_call(
                n,
                [&] {
                  platform::set_operation_records(records);
                  if (!links) platform::inject_failure(platform::FileCall::link, EPERM);
                  if (export_region(Region(60, height, pattern), "Keep") != 1) ::_exit(1);
                },
                counted);
            ASSERT_NE(end, RunEnd::lost) << "step " << n;
            SCOPED_TRACE("ended before step " + std::to_string(n));
            // What the save left beside the two names: empty entries made to
            // take a new image's name, and new images written whole.
            std::vector<std::string> empty_entries, whole_images;
            for (const auto& e : fs::directory_iterator(home_.path() / "images")) {
              const std::string name = e.path().filename().string();
              if (name == "Keep.png" || name == "Keept.png" || !e.is_regular_file()) continue;
              if (fs::file_size(e.path()) == 0 && name.rfind(".vorel-new-", 0) == 0)
                empty_entries.push_back(e.path().string());
              else if (read_png(e.path().string()).width > 0)
                whole_images.push_back(e.path().string());
            }
            std::string notice;
            for (const std::string& line : platform::interrupted_operations(records)) notice += line;
            // The notice says what each of them holds.
            for (const std::string& e : empty_entries) {
              empties++;
              EXPECT_NE(notice.find(e + " (an empty entry made to take a name"), std::string::npos) << notice;
            }
            // A new image the save had noted as written whole is called so
            // (ended before its rename), not a file it was writing.
            for (const std::string& e : whole_images) {
              EXPECT_EQ(notice.find(e + " (an empty entry"), std::string::npos) << notice;
              if (notice.find(e + " (a new file it had written whole, not put in place") != std::string::npos) wholes++;
            }
            // Each name: its old file, or its new image with the old one's
            // permission bits; the notice says which.
            const auto holds_new = [&](const std::string& name, unsigned width) {
              return read_png(image(name)).width == width &&
                     (name != "Keep.png" || fs::status(image(name)).permissions() == fs::perms(0640));
            };
            const bool image_new = holds_new("Keep.png", 60u), thumb_new = thumbnails && holds_new("Keept.png", 20u);
            EXPECT_TRUE(image_new || read_text(image("Keep.png")) == "the user's image") << notice;
            EXPECT_TRUE(thumb_new || read_text(image("Keept.png")) == "the user's thumbnail") << notice;
            if (!notice.empty()) {
              EXPECT_NE(notice.find(image("Keep.png") + " (the image: " +
                                    (image_new ? "the new one" : "the earlier one") + ")"),
                        std::string::npos)
                  << notice;
              if (thumbnails) {
                EXPECT_NE(notice.find(image("Keept.png") + " (its thumbnail: " +
                                      (thumb_new ? "the new one" : "the earlier one") + ")"),
                          std::string::npos)
                    << notice;
              }
            }
            // What else stands in the folder is only the earlier image whose name
            // holds the new one while the thumbnail is the earlier one, named as
            // that at this start and the next.
            std::vector<std::string> others;
            for (const auto& e : fs::directory_iterator(home_.path() / "images")) {
              const std::string name = e.path().filename().string();
              if (name != "Keep.png" && name != "Keept.png") others.push_back(e.path().string());
            }
            if (thumbnails && image_new && !thumb_new) {
              mixed++;
              ASSERT_EQ(others.size(), 1u) << notice;
              EXPECT_EQ(read_text(others[0]), "the user's image");
              const std::string said = others[0] + " (the earlier " + image("Keep.png") +
                                       ", kept until the new one was in: its only copy now)";
              EXPECT_NE(notice.find(said), std::string::npos) << notice;
              EXPECT_NE(notice.find("Named again at every start while " + others[0] + " stands.\n"), std::string::npos)
                  << notice;
              std::string again;
              for (const std::string& line : platform::interrupted_operations(records)) again += line;
              EXPECT_NE(again.find(said), std::string::npos) << again;
              fs::remove(others[0]);
              for (const std::string& line : platform::interrupted_operations(records)) again += line;
            } else {
              EXPECT_TRUE(others.empty()) << others.front() << " is left; the notice: " << notice;
            }
            EXPECT_TRUE(!fs::exists(records) || fs::is_empty(records)) << notice;
            if (end == RunEnd::finished) {
              EXPECT_EQ(notice, "");
              EXPECT_EQ(images(), (std::vector<std::string>{"Keep.png", "Keept.png"}));
              EXPECT_EQ(read_png(image("Keep.png")).width, 60u);
              break;
            }
            ends++;
          }
          // With its writes counted, the save ends in each row of its bitmap.
          EXPECT_GE(ends, writes ? height : thumbnails ? 4 : 2);
          EXPECT_EQ(mixed >= 1, thumbnails);
          EXPECT_GE(empties, 1);
          EXPECT_GE(wholes, 1);
        }
  }
};

TEST_F(ImageExportEnded, EndedAtAnyStepEachNameHoldsItsOldFileOrItsNewImage) {
  run_ended({platform::kMovesAndRemovals, platform::kMovesAndRemovals | platform::kWrites});
}

TEST_F(ImageExportEnded, EndedAtAnyCallAlsoBeforeEachEntryItMakesEachNameHoldsItsOldFileOrItsNewImage) {
  run_ended({platform::kEveryCall});
}

// ---- With the engine thread running ------------------------------------------------

std::atomic<uint64_t> g_fake_ms{1000};
uint64_t fake_ms() { return g_fake_ms += 10; }

constexpr char kPuzzle[] = "4...3.......6..8..........1....5..9..8....6...7.2........1.27..5.3....4.9........";

TEST_F(ImageExport, AnExportFromAnotherThreadWhileTheEngineRuns) {
  platform::set_ms_source(fake_ms);
  for (int i = 0; i < 81; i++) SUD[i / 9][i % 9] = static_cast<uint8_t>(kPuzzle[i] == '.' ? 0 : kPuzzle[i] - '0');
  digits_to_cube();
  g_puzzle_count = 0;
  g_stop = 0;
  ASSERT_EQ(start_engine(0), 0);
  ASSERT_TRUE(wait_until([] { return gui_record_snapshot().view_images >= 1 && g_stop == 1; }));
  // The clock calibrated, the export's park waits by the real clock.
  platform::set_ms_source(nullptr);

  // An export that parks the engine itself; a frame's path evaluation may
  // refuse it for a moment.
  g_region_x0 = 100;
  g_region_y0 = 100;
  g_region_x1 = 160;
  g_region_y1 = 130;
  int frames = 0;
  const ImageRegion region{100, 100, 160, 130};
  EXPECT_TRUE(wait_until([&] {
    if (g_stop != 1) return false;
    frames = gui_record_snapshot().view_images;
    return export_image("running", g_main_canvas + (static_cast<size_t>(region.y0) * CANVAS_W + region.x0) * 3,
                        60, 30, CANVAS_W) == 1;
  }));
  EXPECT_EQ(read_png(image("running.png")).width, 60u);
  // The engine goes on drawing: after the export's own frame, the one it
  // asked for in the screen's colours.
  EXPECT_TRUE(wait_until([&] { return gui_record_snapshot().view_images >= frames + 2; }));

  // An export under the hold of a caller that parked the engine.
  ASSERT_TRUE(park_engine_idle());
  save_view_image(1, "held");
  EXPECT_TRUE(platform::model_held());
  resume_engine();
  EXPECT_EQ(read_png(image("held.png")).height, 30u);

  EXPECT_TRUE(close_engine(TEST_WAIT_MS));
  platform::set_ms_source(nullptr);
}

}  // namespace
