/*
 * Checks the profile reader and writer against byte strings written out by hand, so that a
 * matching mistake in both can't pass unseen. Good files go through SerializeProfile and
 * ParseProfile and must come back equal; then cut, altered and malformed files go through
 * ParseProfile. For those the rule is that keys and values stay paired and only entries read whole
 * are kept.
 */
#include "debugger/core/settings/profile_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A view into s, not a copy. A temporary argument lives until the end of the full expression, so
// Span(full.substr(0, cut)) is good within the ParseProfile call but must not be kept.
std::span<const uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

ProfileValue Bytes(std::string_view s) { return ProfileValue(s.begin(), s.end()); }

// The length byte 0x0A counts the 10 characters of the name, 11 bytes in all. The explicit lengths
// below keep zero bytes that a plain literal would end at.
const std::string kHeader = std::string("\x0A", 1) + "ZemProfile";
// Stands before the first value only: 0xFFFF, a u16 of 0, then the u16 length 0x000A and the 10
// characters of the name.
const std::string kFirstValueTag =
    std::string("\xFF\xFF\x00\x00\x0A\x00", 6) + "CByteArray";
// Stands before each later value in place of the whole tag; the bytes read 0x8001 as a
// little-endian u16.
const std::string kNextValueTag("\x01\x80", 2);

TEST(ProfileFormat, EmptyProfileIsHeaderAndTwoZeroCounts) {
  // 11 header bytes, then a u16 key count and a u16 value count of 0.
  const std::string empty = kHeader + std::string(4, '\0');
  EXPECT_EQ(empty.size(), 15u);
  EXPECT_EQ(SerializeProfile({}, {}), empty);
  ProfileEntries e;
  EXPECT_EQ(ParseProfile(Span(empty), e).result, ProfileParseResult::kOk);
  EXPECT_TRUE(e.keys.empty());
}

// Files written out byte by byte from the format, read and written back.
TEST(ProfileFormat, ByteExactRoundTrips) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::vector<ProfileValue> values;
    std::string bytes;
  };
  // Lengths on each side of the form changes. One byte holds up to 254, since 0xFF announces a
  // u16; that u16 holds up to 0xFFFD, since 0xFFFE there marks a wide string and 0xFFFF announces
  // a u32.
  const std::string key254(254, 'k'), key255(255, 'k'), key65533(0xFFFD, 'k'),
      key65534(0xFFFE, 'k');
  // A value count has no wide mark, so its u16 goes one further, to 0xFFFE; 0xFFFF needs the u32.
  const ProfileValue big(0xFFFF, 0xAB), below(0xFFFE, 0xCD);
  const Case cases[] = {
      {"two entries",
       {"X", "=PreviousFileName"},
       {Bytes("\x01"), Bytes("a.elf")},
       kHeader + std::string("\x02\x00", 2) + "\x01X" + "\x11=PreviousFileName" +
           std::string("\x02\x00", 2) + kFirstValueTag + std::string("\x01\x00\x01", 3) +
           kNextValueTag + std::string("\x05\x00", 2) + "a.elf"},
      {"a value of no bytes",
       {"E"},
       {ProfileValue{}},
       kHeader + std::string("\x01\x00\x01", 3) + "E" + std::string("\x01\x00", 2) +
           kFirstValueTag + std::string("\x00\x00", 2)},
      {"key of 254 characters: one length byte",
       {key254},
       {Bytes("v")},
       kHeader + std::string("\x01\x00\xFE", 3) + key254 + std::string("\x01\x00", 2) +
           kFirstValueTag + std::string("\x01\x00", 2) + "v"},
      {"key of 255 characters: 0xFF and a u16",
       {key255},
       {Bytes("v")},
       kHeader + std::string("\x01\x00\xFF\xFF\x00", 5) + key255 + std::string("\x01\x00", 2) +
           kFirstValueTag + std::string("\x01\x00", 2) + "v"},
      {"key of 0xFFFD characters: still a u16",
       {key65533},
       {Bytes("v")},
       kHeader + std::string("\x01\x00\xFF\xFD\xFF", 5) + key65533 +
           std::string("\x01\x00", 2) + kFirstValueTag + std::string("\x01\x00", 2) + "v"},
      {"key of 0xFFFE characters: 0xFF, 0xFFFF and a u32",
       {key65534},
       {Bytes("v")},
       kHeader + std::string("\x01\x00\xFF\xFF\xFF\xFE\xFF\x00\x00", 9) + key65534 +
           std::string("\x01\x00", 2) + kFirstValueTag + std::string("\x01\x00", 2) + "v"},
      {"value of 0xFFFE bytes: a u16 count",
       {"a", "b"},
       {Bytes("1"), below},
       kHeader + std::string("\x02\x00\x01", 3) + "a\x01" + "b" + std::string("\x02\x00", 2) +
           kFirstValueTag + std::string("\x01\x00", 2) + "1" + kNextValueTag + "\xFE\xFF" +
           std::string(below.begin(), below.end())},
      {"value of 0xFFFF bytes: 0xFFFF and a u32 count",
       {"a"},
       {big},
       kHeader + std::string("\x01\x00\x01", 3) + "a" + std::string("\x01\x00", 2) +
           kFirstValueTag + std::string("\xFF\xFF\xFF\xFF\x00\x00", 6) +
           std::string(big.begin(), big.end())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT_TRUE on the comparison keeps a mismatch from printing strings of some 64 KB.
    EXPECT_TRUE(SerializeProfile(c.keys, c.values) == c.bytes);
    ProfileEntries e;
    ASSERT_EQ(ParseProfile(Span(c.bytes), e).result, ProfileParseResult::kOk);
    EXPECT_EQ(e.keys, c.keys);
    EXPECT_EQ(e.values, c.values);
  }
}

TEST(ProfileFormat, CountsAboveFFFEUseTheEscape) {
  std::vector<std::string> keys;
  std::vector<ProfileValue> values;
  for (int i = 0; i < 0x10000; ++i) {
    keys.push_back(std::to_string(i));
    values.push_back(Bytes("v"));
  }
  const std::string bytes = SerializeProfile(keys, values);
  // Right after the 11 header bytes: 0xFFFF, then the u32 0x00010000, the 65536 keys.
  EXPECT_EQ(bytes.substr(11, 6), std::string("\xFF\xFF\x00\x00\x01\x00", 6));
  ProfileEntries e;
  ASSERT_EQ(ParseProfile(Span(bytes), e).result, ProfileParseResult::kOk);
  EXPECT_EQ(e.keys.size(), 0x10000u);
  EXPECT_EQ(e.keys.back(), "65535");
}

std::string ThreeEntries() {
  return SerializeProfile({"FrameWndPlacement", "=~AP1~ApName.Data", "PfKeyStatus"},
                          {ProfileValue(44, 7), Bytes("prog.elf"), Bytes("\x01\x02\x03")});
}

// Every truncation of a good file: never a crash, never a wrong entry, and
// the entries read are a prefix of the whole file's.
TEST(ProfileFormat, TruncatedFilesKeepWholeEntriesOnly) {
  const std::string full = ThreeEntries();
  ProfileEntries whole;
  ASSERT_EQ(ParseProfile(Span(full), whole).result, ProfileParseResult::kOk);
  size_t last_count = 0;
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    ProfileEntries e;
    const ProfileParse p = ParseProfile(Span(full.substr(0, cut)), e);
    EXPECT_NE(p.result, ProfileParseResult::kOk);
    // Short of the 11 header bytes the header can't match, so the file is no profile rather than a
    // damaged one.
    if (cut < kHeader.size()) {
      EXPECT_EQ(p.result, ProfileParseResult::kNotProfile);
    }
    ASSERT_LE(e.keys.size(), 3u);
    ASSERT_EQ(e.keys.size(), e.values.size());
    // A longer cut may never give fewer entries than a shorter one.
    EXPECT_GE(e.keys.size(), last_count);
    last_count = e.keys.size();
    for (size_t i = 0; i < e.keys.size(); ++i) {
      EXPECT_EQ(e.keys[i], whole.keys[i]);
      EXPECT_EQ(e.values[i], whole.values[i]);
    }
    if (p.result == ProfileParseResult::kDamaged) {
      EXPECT_LE(p.offset, cut);
    }
  }
  // The longest cut lacks just the last byte of the third value, so two entries remain whole.
  EXPECT_EQ(last_count, 2u);
}

// Every single-byte change: a clean result of some kind, entries in pairs.
TEST(ProfileFormat, GarbledBytesNeverBreakTheReader) {
  const std::string full = ThreeEntries();
  for (size_t i = 0; i < full.size(); ++i) {
    // Flips the lowest bit, the top bit, then all 8.
    for (int flip : {0x01, 0x80, 0xFF}) {
      std::string bad = full;
      bad[i] = static_cast<char>(bad[i] ^ flip);
      ProfileEntries e;
      // The result isn't checked: a change inside a key or a value, such as one letter of
      // prog.elf, still leaves a well-formed file.
      ParseProfile(Span(bad), e);
      ASSERT_EQ(e.keys.size(), e.values.size());
      ASSERT_LE(e.keys.size(), 3u);
    }
  }
}

TEST(ProfileFormat, DamagedFormsAreRefused) {
  // One key "a" without the value part; cases append a value count and the values, with first as
  // the value "1".
  const std::string one_key = kHeader + std::string("\x01\x00\x01", 3) + "a";
  const std::string first = kFirstValueTag + std::string("\x01\x00", 2) + "1";
  struct Case {
    const char* what;
    std::string bytes;
    ProfileParseResult result;
    // Entries read whole before the damage: with 2 values announced for 1 key, the one pair is
    // still kept.
    size_t entries;
  } cases[] = {
      {"another header", std::string("\x0AZemProfilf\0\0\0\0", 15),
       ProfileParseResult::kNotProfile, 0},
      {"a longer header", std::string("\x0BZemProfile!\0\0\0\0", 16),
       ProfileParseResult::kNotProfile, 0},
      {"more values than keys", one_key + std::string("\x02\x00", 2) + first,
       ProfileParseResult::kDamaged, 1},
      {"fewer values than keys",
       kHeader + std::string("\x02\x00\x01", 3) + "a\x01" + "b" + std::string("\x01\x00", 2) +
           first,
       ProfileParseResult::kDamaged, 1},
      {"an unknown first type",
       one_key + std::string("\x01\x00", 2) + std::string("\xFF\xFF\x00\x00\x0A\x00", 6) +
           "CWordArray" + std::string("\x01\x00", 2) + "1",
       ProfileParseResult::kDamaged, 0},
      {"a wide string key", kHeader + std::string("\x01\x00\xFF\xFE\xFF\x01", 6) + "a",
       ProfileParseResult::kDamaged, 0},
      {"bytes after the last value", one_key + std::string("\x01\x00", 2) + first + "x",
       ProfileParseResult::kDamaged, 1},
      {"a huge key count in a small file",
       kHeader + std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6), ProfileParseResult::kDamaged, 0},
      {"a huge value in a small file",
       one_key + std::string("\x01\x00", 2) + kFirstValueTag +
           std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6),
       ProfileParseResult::kDamaged, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileEntries e;
    const ProfileParse p = ParseProfile(Span(c.bytes), e);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(e.keys.size(), c.entries);
    if (c.result == ProfileParseResult::kDamaged) {
      EXPECT_FALSE(p.reason.empty());
    }
  }
}

}  // namespace
