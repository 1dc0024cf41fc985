// The bitmaps the build draws into the home folder: every file in its format
// with its transparent colour, read back by the program's own image readers;
// the looks of each button told apart; and the same bytes from every run of
// the generator.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/image.h>
#include <wx/imagbmp.h>
#include <wx/imagpng.h>
#include <wx/palette.h>
#include <wx/wfstream.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gui/main/bitmap_files.h"
#include "gui/main/toolbar.h"
#include "tests/gui/home_copy.h"

namespace {

namespace fs = std::filesystem;

const std::string kHome = VOREL_HOME_DIR;
constexpr uint32_t kMaskKey = MASK_RED << 16 | MASK_GREEN << 8 | MASK_BLUE;

uint32_t get32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t get16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A BMP file as written: its bits per pixel, palette and pixels (0xRRGGBB),
// and for 8-bit files the palette index of each pixel.
struct Bmp {
  bool ok = false;
  int width = 0, height = 0, bits = 0;
  std::vector<uint32_t> palette;
  std::vector<uint32_t> pixels;
  std::vector<int> indexes;
};

Bmp read_bmp(const std::string& path) {
  Bmp r;
  const std::string b = guitest::read_file(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || get32(b, 2) != b.size() || get32(b, 14) != 40) return r;
  r.width = static_cast<int>(get32(b, 18));
  r.height = static_cast<int>(get32(b, 22));
  r.bits = get16(b, 28);
  const uint32_t offset = get32(b, 10);
  const uint32_t colours = get32(b, 46);
  if (get32(b, 30) != 0 || (r.bits != 8 && r.bits != 24) || r.width <= 0 || r.height <= 0) return r;
  for (uint32_t i = 0; i < colours; i++) {
    const size_t at = 54 + 4 * i;
    r.palette.push_back(static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
                        static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at]));
  }
  const size_t stride = (static_cast<size_t>(r.width) * r.bits / 8 + 3) / 4 * 4;
  if (offset != 54 + 4 * colours || offset + stride * r.height != b.size()) return r;
  for (int y = 0; y < r.height; y++) {
    const size_t row = offset + static_cast<size_t>(r.height - 1 - y) * stride;
    for (int x = 0; x < r.width; x++) {
      if (r.bits == 24) {
        const size_t at = row + 3 * x;
        r.pixels.push_back(static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
                           static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at]));
      } else {
        const int index = static_cast<uint8_t>(b[row + x]);
        if (index >= static_cast<int>(r.palette.size())) return r;
        r.indexes.push_back(index);
        r.pixels.push_back(r.palette[index]);
      }
    }
  }
  r.ok = true;
  return r;
}

std::string home_file(int n) { return kHome + "/" + g_bitmap_files[n]; }

// The distinct bitmap numbers (slot 30 is slot 0's file again).
std::vector<int> distinct_bitmaps() {
  std::vector<int> v;
  for (int n = 0; n < BITMAP_COUNT; n++)
    if (n != 30) v.push_back(n);
  return v;
}

TEST(Bitmaps, EveryFileInItsFormatWithItsTransparentColour) {
  ASSERT_EQ(std::strcmp(g_bitmap_files[30], g_bitmap_files[0]), 0);
  std::set<std::string> names(g_bitmap_files, g_bitmap_files + BITMAP_COUNT);
  EXPECT_EQ(names.size(), 101u);
  // The image readers the program loads them with.
  wxBMPHandler bmp_reader;
  wxPNGHandler png_reader;

  for (int n : distinct_bitmaps()) {
    SCOPED_TRACE(g_bitmap_files[n]);
    const Bmp b = read_bmp(home_file(n));
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.width, bitmap_side(n));
    EXPECT_EQ(b.height, bitmap_side(n));
    std::set<uint32_t> others;
    int transparent = 0;
    if (masked_by_colour(g_bitmap_files[n])) {
      EXPECT_EQ(b.bits, 24);
      for (uint32_t p : b.pixels) {
        if (p == kMaskKey)
          transparent++;
        else
          others.insert(p);
      }
      // The menu pictures are shown without a mask: they fill their square.
      if (is_menu_picture(n)) {
        EXPECT_EQ(transparent, 0);
      } else {
        EXPECT_GT(transparent, 0);
      }
    } else {
      // Entry 7 holds the transparent colour, which no other entry holds.
      EXPECT_EQ(b.bits, 8);
      ASSERT_GT(b.palette.size(), 7u);
      for (size_t i = 0; i < b.palette.size(); i++)
        if (i != 7) {
          EXPECT_NE(b.palette[i], b.palette[7]) << i;
        }
      for (size_t i = 0; i < b.indexes.size(); i++) {
        if (b.indexes[i] == 7)
          transparent++;
        else
          others.insert(b.pixels[i]);
      }
      EXPECT_GT(transparent, 0);
    }
    EXPECT_FALSE(others.empty());

    // wx reads it whole, and leaves the palette of an 8-bit file with the
    // image: the loader takes the transparent colour from it.
    wxImage image;
    wxFileInputStream in(home_file(n));
    ASSERT_TRUE(bmp_reader.LoadFile(&image, in, false));
    EXPECT_EQ(image.GetSize(), wxSize(b.width, b.height));
    EXPECT_EQ(static_cast<uint32_t>(image.GetRed(1, 1) << 16 | image.GetGreen(1, 1) << 8 | image.GetBlue(1, 1)),
              b.pixels[static_cast<size_t>(b.width) + 1]);
    if (b.bits == 8) {
      ASSERT_TRUE(image.GetPalette().IsOk());
      unsigned char r = 0, g = 0, bl = 0;
      ASSERT_TRUE(image.GetPalette().GetRGB(PALETTE_MASK_ENTRY, &r, &g, &bl));
      EXPECT_EQ(static_cast<uint32_t>(r << 16 | g << 8 | bl), b.palette[7]);
    }
  }

  // The frame's icon: a PNG with transparent corners.
  {
    wxImage icon;
    wxFileInputStream in(kHome + "/" + FRAME_ICON_FILE);
    ASSERT_TRUE(png_reader.LoadFile(&icon, in, false));
    EXPECT_EQ(icon.GetSize(), wxSize(FRAME_ICON_SIDE, FRAME_ICON_SIDE));
    ASSERT_TRUE(icon.HasAlpha());
    EXPECT_EQ(icon.GetAlpha(0, 0), 0);
    EXPECT_EQ(icon.GetAlpha(FRAME_ICON_SIDE / 2, FRAME_ICON_SIDE / 2), 255);
  }

  // The step-solver window's and the explorer's icons: icon files as wx's
  // icon reader takes them, the corners transparent and the middle opaque.
  for (const char* file : {SOLVER_ICON_FILE, EXPLORER_ICON_FILE}) {
    SCOPED_TRACE(file);
    wxICOHandler ico_reader;
    wxImage icon;
    wxFileInputStream in(kHome + "/" + file);
    ASSERT_TRUE(ico_reader.LoadFile(&icon, in, false));
    EXPECT_EQ(icon.GetSize(), wxSize(FRAME_ICON_SIDE, FRAME_ICON_SIDE));
    auto transparent = [&icon](int x, int y) {
      return (icon.HasAlpha() && icon.GetAlpha(x, y) == 0) ||
             (icon.HasMask() && icon.GetRed(x, y) == icon.GetMaskRed() && icon.GetGreen(x, y) == icon.GetMaskGreen() &&
              icon.GetBlue(x, y) == icon.GetMaskBlue());
    };
    for (int corner : {0, FRAME_ICON_SIDE - 1}) {
      EXPECT_TRUE(transparent(corner, 0)) << corner;
      EXPECT_TRUE(transparent(corner, FRAME_ICON_SIDE - 1)) << corner;
    }
    EXPECT_FALSE(transparent(FRAME_ICON_SIDE / 2, 2));
    EXPECT_FALSE(transparent(2, FRAME_ICON_SIDE / 2));
  }

  // The cursor's point is its top-left pixel.
  const Bmp cursor = read_bmp(home_file(CURSOR_BITMAP));
  ASSERT_TRUE(cursor.ok);
  EXPECT_NE(cursor.pixels[0], kMaskKey);
}

TEST(Bitmaps, TheLooksOfEachButtonDiffer) {
  auto pixels = [](int n) { return read_bmp(home_file(n)).pixels; };
  // Normal, selected and disabled differ wherever the row names different files.
  for (const ToolbarEntry* table : {g_toolbar_table, g_filter_table}) {
    const int rows = table == g_toolbar_table ? TOOLBAR_BUTTONS : FILTER_BUTTONS;
    for (int i = 0; i < rows; i++) {
      const ToolbarEntry& row = table[i];
      SCOPED_TRACE(row.id);
      const int looks[3] = {row.normal, row.selected, row.disabled};
      for (int a = 0; a < 3; a++)
        for (int b = a + 1; b < 3; b++) {
          if (std::strcmp(g_bitmap_files[looks[a]], g_bitmap_files[looks[b]]) == 0) continue;
          EXPECT_NE(pixels(looks[a]), pixels(looks[b])) << looks[a] << " and " << looks[b];
        }
    }
  }
  // The digits differ pairwise in each look, and so do the maker's levels
  // and the filters on button 0.
  const std::vector<std::vector<int>> groups = {
      {21, 22, 23, 24, 25, 26, 27, 28, 29}, {31, 32, 33, 34, 35, 36, 37, 38, 39}, {41, 42, 43, 44, 45, 46, 47, 48, 49},
      {1, 92, 93, 94, 95, 96, 97, 98, 99, 100}, {85, 86, 87, 88}, {69, 90, 91}, {56, 57}};
  for (const auto& group : groups)
    for (size_t a = 0; a < group.size(); a++)
      for (size_t b = a + 1; b < group.size(); b++)
        EXPECT_NE(pixels(group[a]), pixels(group[b])) << group[a] << " and " << group[b];
}

int run_generator(const std::string& fonts, const std::string& out) {
  const std::string command = "'" + std::string(VOREL_MAKE_BITMAPS) + "' '" + fonts + "' '" + out + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Bitmaps, EveryRunOfTheGeneratorGivesTheSameBytes) {
  const fs::path dir = fs::temp_directory_path() / ("vorel-bitmaps-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const std::string fonts = kHome + "/gfonts";
  ASSERT_EQ(run_generator(fonts, (dir / "a").string()), 0);
  ASSERT_EQ(run_generator(fonts, (dir / "b").string()), 0);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir / "a")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::string a = guitest::read_file(entry.path().string());
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, guitest::read_file((dir / "b" / name).string()));
    EXPECT_EQ(a, guitest::read_file(kHome + "/bitmaps/" + name));
    files++;
  }
  EXPECT_EQ(files, 114u);  // the 101 bitmaps, the three window icons and the ten tree icons
  // Without its fonts it draws nothing and says so.
  EXPECT_NE(run_generator((dir / "no-fonts").string(), (dir / "c").string()), 0);
  fs::remove_all(dir);
}

}  // namespace
