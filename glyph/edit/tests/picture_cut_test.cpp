// Pictures from the clipboard cut while they are decoded: every PNG colour
// type, depth and interlacing gives the same top-left pixels as the picture
// holds, and nothing but the cut is kept.
#include <gtest/gtest.h>

#include "glyph/edit/picture_cut.h"
#include "glyph/edit/tests/png_maker.h"

namespace {

using glyph::CutPicture;
using glyph::CutPngPicture;
using glyph_test::MakePng;
using glyph_test::PngShape;

// The colour each test picture has at (x, y).
uint8_t Red(int x, int y) { return static_cast<uint8_t>(x * 7 + y); }
// The three channels follow different formulas, so a swapped channel or a shifted row gives wrong
// bytes. Values wrap at 256.
uint8_t Green(int, int y) { return static_cast<uint8_t>(y * 3); }
uint8_t Blue(int x, int y) { return static_cast<uint8_t>(x ^ y); }

// The expected cut is the smaller of the picture's size and the limit, taken separately for width
// and height.
struct Case {
  const char* name;
  PngShape shape;
  int max_width, max_height;
  int cut_width, cut_height;
};

TEST(PictureCut, EveryKindOfPngGivesItsTopLeftPixels) {
  const Case cases[] = {
      {"rgb", {300, 40, PNG_COLOR_TYPE_RGB, 8, false}, 256, 32768, 256, 40},
      {"rgb interlaced", {300, 45, PNG_COLOR_TYPE_RGB, 8, true}, 256, 32768, 256, 45},
      {"rgba 16-bit", {20, 30, PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, 256, 32768, 20, 30},
      {"rgba interlaced, rows cut", {50, 70, PNG_COLOR_TYPE_RGB_ALPHA, 8, true}, 256, 17, 50, 17},
      {"grey 16-bit, rows cut", {9, 100, PNG_COLOR_TYPE_GRAY, 16, false}, 256, 10, 9, 10},
      {"grey 1-bit", {300, 5, PNG_COLOR_TYPE_GRAY, 1, false}, 256, 32768, 256, 5},
      {"palette 2-bit interlaced", {13, 11, PNG_COLOR_TYPE_PALETTE, 2, true}, 256, 32768, 13, 11},
  };
  const std::vector<png_color> palette = {{0, 0, 0}, {10, 20, 30}, {200, 100, 50}, {255, 255, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int type = c.shape.colour_type, depth = c.shape.bit_depth;
    // The largest sample of the depth: 1 for 1 bit, 3 for 2 bits, 65535 for 16.
    const unsigned top = (1u << depth) - 1;
    // What a sample stores, and the 8-bit colour it gives.
    auto sample = [&](int x, int y, int channel) -> unsigned {
      // The mask keeps a palette index or low-depth grey within the depth: at (3, 1) with 2 bits,
      // 5 & 3 gives 1.
      if (type == PNG_COLOR_TYPE_PALETTE || (type == PNG_COLOR_TYPE_GRAY && depth < 8)) return (x + 2 * y) & top;
      // A third of full opacity, so blending with a background instead of dropping alpha would
      // change the colours.
      if (channel == 3) return top / 3;  // alpha, dropped
      const uint8_t v = channel == 0 ? Red(x, y) : channel == 1 ? Green(x, y) : Blue(x, y);
      // The colour is in the high byte and 17 in the low one, which tells cutting from rescaling:
      // 200 is stored as 51217, whose high byte is 200, while scaling by 255 / 65535 would give
      // 199.
      return depth == 16 ? v * 256u + 17 : v;
    };
    auto expected = [&](int x, int y, int channel) -> uint8_t {
      if (type == PNG_COLOR_TYPE_PALETTE) {
        const png_color& p = palette[sample(x, y, 0)];
        return channel == 0 ? p.red : channel == 1 ? p.green : p.blue;
      }
      // Low-depth grey is stretched to the full range, so a 1-bit sample of 1 becomes 255.
      if (type == PNG_COLOR_TYPE_GRAY) return depth < 8 ? static_cast<uint8_t>(sample(x, y, 0) * 255 / top) : Red(x, y);
      return channel == 0 ? Red(x, y) : channel == 1 ? Green(x, y) : Blue(x, y);
    };
    // MakePng writes a palette chunk whenever it is given entries, so other colour types get an
    // empty list.
    const std::string png = MakePng(c.shape, sample, type == PNG_COLOR_TYPE_PALETTE ? palette : std::vector<png_color>{});
    ASSERT_FALSE(png.empty());
    CutPicture cut;
    ASSERT_TRUE(CutPngPicture(png, c.max_width, c.max_height, cut));
    EXPECT_EQ(cut.full_width, c.shape.width);
    EXPECT_EQ(cut.full_height, c.shape.height);
    ASSERT_EQ(cut.width, c.cut_width);
    ASSERT_EQ(cut.height, c.cut_height);
    ASSERT_EQ(cut.rgb.size(), size_t(cut.width) * cut.height * 3);
    // The counter rises on mismatches alone, as it stands behind the && in the test below; the
    // first three are printed and the rest just counted.
    int wrong = 0;
    for (int y = 0; y < cut.height; ++y)
      for (int x = 0; x < cut.width; ++x)
        for (int ch = 0; ch < 3; ++ch)
          if (cut.rgb[(size_t(y) * cut.width + x) * 3 + ch] != expected(x, y, ch) && wrong++ < 3)
            ADD_FAILURE() << "(" << x << ", " << y << ") channel " << ch << ": "
                          << int(cut.rgb[(size_t(y) * cut.width + x) * 3 + ch]) << " not " << int(expected(x, y, ch));
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PictureCut, AHugePictureKeepsOnlyTheCutAndBrokenBytesAreRefused) {
  PngShape huge{4000, 33000, PNG_COLOR_TYPE_GRAY, 1, false};
  // Samples are asked for in the first two rows and columns alone, which leaves (0, 0) and (1, 1)
  // white.
  huge.drawn = 2;
  const std::string png = MakePng(huge, [](int x, int y, int) { return unsigned(x == y); });
  CutPicture cut;
  ASSERT_TRUE(CutPngPicture(png, 256, 32768, cut));
  EXPECT_EQ(cut.full_width, 4000);
  EXPECT_EQ(cut.full_height, 33000);
  EXPECT_EQ(cut.width, 256);
  EXPECT_EQ(cut.height, 32768);
  EXPECT_EQ(cut.rgb.size(), size_t(256) * 32768 * 3);
  EXPECT_EQ(cut.rgb[0], 255);
  EXPECT_EQ(cut.rgb[3], 0);
  // Rows are packed at the cut width of 256, not the full 4000, so this is pixel (1, 1).
  EXPECT_EQ(cut.rgb[(256 + 1) * 3], 255);

  // Not a picture, a picture cut short, and one cut to nothing.
  EXPECT_FALSE(CutPngPicture("GIF89a", 256, 32768, cut));
  const std::string small = MakePng({40, 40}, [](int, int, int) { return 9u; });
  EXPECT_FALSE(CutPngPicture(std::string_view(small).substr(0, small.size() / 2), 256, 32768, cut));
  // The refused picture leaves no pixels behind, although cut held the huge one before.
  EXPECT_TRUE(cut.rgb.empty());
  // A limit of 0 columns is an error rather than an empty picture.
  EXPECT_FALSE(CutPngPicture(small, 0, 32768, cut));
  EXPECT_TRUE(CutPngPicture(small, 256, 32768, cut));
  EXPECT_EQ(cut.rgb[0], 9);
}

}  // namespace
