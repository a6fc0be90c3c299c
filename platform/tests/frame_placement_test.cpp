#include "platform/frame_placement.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace platform {
namespace {

// A maximised frame last shown at (10, 20)-(810, 620), as the profile keeps it.
const std::vector<uint8_t> kStored = {
    0x2C, 0, 0, 0, 0x02, 0, 0, 0, 0x03, 0, 0, 0,  // length, flags, show
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // minimised
    0xF8, 0xFF, 0xFF, 0xFF, 0xF8, 0xFF, 0xFF, 0xFF,  // maximised (-8, -8)
    0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x2A, 0x03, 0, 0, 0x6C, 0x02, 0, 0,
};

TEST(FramePlacement, ReadsAndWritesTheStoredBytes) {
  const auto r = FramePlacement::Decode(kStored);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->flags, 2u);
  EXPECT_EQ(r->show, kShowMaximised);
  EXPECT_EQ(r->maximised, (FramePoint{-8, -8}));
  EXPECT_EQ(r->normal, (FrameEdges{10, 20, 810, 620}));
  const auto back = r->Encode();
  EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), kStored);

  for (size_t n : {size_t{0}, size_t{43}, size_t{45}, size_t{88}}) {
    std::vector<uint8_t> other(n, 0);
    EXPECT_FALSE(FramePlacement::Decode(other)) << n;
  }
}

TEST(FramePlacementHex, WritesElevenLittleEndianWordsAsHexAndReadsThemBack) {
  FramePlacement p;
  p.show = kShowMaximised;
  p.normal = {-8, 20, 648, 0x1E0};
  std::string text = p.ToHex();
  EXPECT_EQ(text,
            "2C000000" "00000000" "03000000" "FFFFFFFF" "FFFFFFFF" "FFFFFFFF" "FFFFFFFF"
            "F8FFFFFF" "14000000" "88020000" "E0010000");
  auto back = FramePlacement::FromHex(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, p);
  // Lower-case digits read as well.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(FramePlacement::FromHex(text), p);
}

TEST(FramePlacementHex, OnlyExactlyFortyFourBytesRestore) {
  const std::string good = FramePlacement{}.ToHex();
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
    EXPECT_EQ(FramePlacement::FromHex(c.text).has_value(), c.restores) << c.text;
  }
}

TEST(ClampToScreen, PullsARectangleBackUntilAnIconOfItShows) {
  const ScreenArea screen{{0, 0, 1000, 800}, 32, 32};
  struct Case {
    FrameEdges in, out;
  };
  for (const Case& c : {
           Case{{100, 100, 500, 400}, {100, 100, 500, 400}},      // on the screen
           Case{{2000, 100, 2400, 400}, {968, 100, 2400, 400}},   // right of it
           Case{{100, 900, 500, 1200}, {100, 768, 500, 1200}},    // below it
           Case{{-900, -900, -500, -600}, {-900, -900, 32, 32}},  // left of and above it
       }) {
    EXPECT_EQ(ClampToScreen(c.in, screen), c.out) << c.in.left << "," << c.in.top;
  }
}

TEST(MoveOntoScreen, BringsTheWholeRectangleBackAtItsSize) {
  const ScreenArea screen{{0, 0, 1000, 800}, 32, 32};
  struct Case {
    FrameEdges in, out;
  };
  for (const Case& c : {
           Case{{100, 100, 500, 400}, {100, 100, 500, 400}},             // on the screen
           Case{{3000, 3000, 3400, 3300}, {600, 500, 1000, 800}},        // right of and below it
           Case{{-900, -900, -500, -600}, {0, 0, 400, 300}},             // left of and above it
           Case{{900, 100, 1300, 400}, {600, 100, 1000, 400}},           // partly off
           Case{{0, 0, 100000, 100000}, {0, 0, 1000, 800}},              // larger than it
           Case{{-2147483647, 0, 2147483647, 10}, {0, 0, 1000, 10}},     // the widest there is
       }) {
    EXPECT_EQ(MoveOntoScreen(c.in, screen), c.out) << c.in.left << "," << c.in.top;
  }
}

}  // namespace
}  // namespace platform
