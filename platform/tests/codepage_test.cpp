#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/env.h"

using namespace platform;

namespace {

TEST(CodePage, IconvNames) {
  EXPECT_EQ(IconvName(932), "CP932");
  EXPECT_EQ(IconvName(949), "EUC-KR");
  EXPECT_EQ(IconvName(950), "BIG5");
  EXPECT_EQ(IconvName(65001), "UTF-8");
  EXPECT_EQ(IconvName(1252), "CP1252");
}

TEST(CodePage, FromLocale) {
  EXPECT_EQ(CodePageFromLocale("en_US.UTF-8"), 65001);
  EXPECT_EQ(CodePageFromLocale("ja_JP.utf8"), 65001);
  EXPECT_EQ(CodePageFromLocale("ja_JP.SJIS"), 932);
  EXPECT_EQ(CodePageFromLocale("ko_KR.EUC-KR"), 949);
  EXPECT_EQ(CodePageFromLocale("zh_TW.Big5"), 950);
  EXPECT_EQ(CodePageFromLocale("C"), 1252);
}

TEST(CodePage, OverrideWins) {
  SetAnsiCodePage(932);
  EXPECT_EQ(AnsiCodePage(), 932);
  EXPECT_TRUE(IsDbcsLeadByte(0x82));
  SetAnsiCodePage(0);
}

// The locale is kept after the first look; returning from an override reads
// the environment again, so a changed locale is seen there.
TEST(CodePage, BackFromAnOverrideReadsTheLocaleAgain) {
  const std::optional<std::string> saved = GetEnv("LC_ALL");
  for (const auto& [locale, cp] : {std::pair{"ja_JP.SJIS", 932}, std::pair{"ko_KR.EUC-KR", 949}, std::pair{"C.UTF-8", 65001}}) {
    ASSERT_TRUE(SetEnv("LC_ALL", locale));
    SetAnsiCodePage(1252);
    SetAnsiCodePage(0);
    EXPECT_EQ(AnsiCodePage(), cp) << locale;
    EXPECT_EQ(AnsiCodePage(), cp) << locale << ", asked again";
  }
  saved ? SetEnv("LC_ALL", *saved) : UnsetEnv("LC_ALL");
  SetAnsiCodePage(0);
}

TEST(CodePage, LeadBytes) {
  struct {
    int cp;
    unsigned char b;
    bool lead;
  } cases[] = {{932, 0x81, true},   {932, 0x9F, true},   {932, 0xA0, false}, {932, 0xDF, false},
               {932, 0xE0, true},   {932, 0xFC, true},   {932, 0xFD, false}, {932, 0x41, false},
               {949, 0x81, true},   {949, 0xFE, true},   {949, 0x80, false}, {950, 0xA4, true},
               {65001, 0xE3, false}, {1252, 0x82, false}};
  for (const auto& c : cases) EXPECT_EQ(IsDbcsLeadByte(c.cp, c.b), c.lead) << c.cp << " " << int(c.b);
}

TEST(CodePage, Cp932RoundTrip) {
  // "テスト" and the NEC row-13 circled one, which only CP932 (not SHIFT_JIS) maps.
  const std::string sjis = "\x83\x65\x83\x58\x83\x67\x87\x40";
  std::string utf8, back, err;
  ASSERT_TRUE(ToUtf8(sjis, 932, utf8, &err)) << err;
  EXPECT_EQ(utf8, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE2\x91\xA0");
  ASSERT_TRUE(FromUtf8(utf8, 932, back, &err)) << err;
  EXPECT_EQ(back, sjis);
}

TEST(CodePage, BadTextFailsWithAReason) {
  std::string out, err;
  EXPECT_FALSE(ToUtf8("\x83", 932, out, &err));  // lead byte without its trail
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(ToUtf8("\xff\xfe", 65001, out, &err));  // UTF-8 is checked too
  EXPECT_FALSE(FromUtf8("\xE2\x82\xAC", 932, out, &err));  // the euro sign has no CP932 code
}

}  // namespace
