#include "glyph/edit/frame_status.h"

#include <gtest/gtest.h>

namespace glyph {
namespace {

TEST(FrameStatus, WritesElevenLittleEndianWordsAsHexAndReadsThemBack) {
  FramePlacement p;
  p.show = FramePlacement::kShowMaximised;
  p.normal = {-8, 20, 648, 0x1E0};
  std::string text = FormatFrameStatus(p);
  EXPECT_EQ(text,
            "2C000000" "00000000" "03000000" "FFFFFFFF" "FFFFFFFF" "FFFFFFFF" "FFFFFFFF"
            "F8FFFFFF" "14000000" "88020000" "E0010000");
  auto back = ParseFrameStatus(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, p);
  // Lower-case digits read as well.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ParseFrameStatus(text), p);
}

TEST(FrameStatus, OnlyExactlyFortyFourBytesRestore) {
  const std::string good = FormatFrameStatus(FramePlacement{});
  struct Case {
    std::string text;
    bool restores;
  } cases[] = {
      {good, true},
      {good.substr(0, 86), false},       // 43 bytes
      {"", false},
      {good + "00", true},               // reading stops after 44 bytes
      {good.substr(0, 40) + "zz" + good.substr(42), false},
      {good.substr(0, 87), true},        // a lone last digit reads as a 44th byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseFrameStatus(c.text).has_value(), c.restores) << c.text;
  }
}

TEST(FrameStatus, AWindowFarOffTheScreenKeepsAnIconOnIt) {
  const FrameRect screen{0, 0, 1024, 768};
  struct Case {
    FrameRect in, out;
  } cases[] = {
      {{100, 100, 740, 580}, {100, 100, 740, 580}},
      {{5000, 4000, 5640, 4480}, {992, 736, 5640, 4480}},
      {{-5000, -4000, -4360, -3520}, {-5000, -4000, 32, 32}},
      {{1000, 10, 1640, 490}, {992, 10, 1640, 490}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepOnScreen(c.in, screen, 32, 32), c.out) << c.in.left << "," << c.in.top;
  }
}

}  // namespace
}  // namespace glyph
