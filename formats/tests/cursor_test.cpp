/*
 * Checks bounds-checked reading from a byte buffer, the LEB128 coding built on it and the CR LF
 * text writer. A cursor reports trouble through its state rather than through the value read, so
 * the tests look at Ok() after a read that should fail. The LEB128 test appends a value to a
 * string and reads it back through a cursor. The writer tests compare the whole collected text,
 * since what one call appends can depend on how the last one ended.
 */
#include "formats/cursor.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "formats/leb128.h"
#include "formats/text_writer.h"
#include "testing/temp_folder.h"

using namespace formats;

namespace {

TEST(ByteCursor, ReadsInBothByteOrders) {
  const uint8_t data[] = {0x45, 0xAD, 0x01, 0x02, 0x03, 0x04, 'h', 'i', 0, 9};
  ByteCursor c(data, sizeof data);
  EXPECT_EQ(c.U16le(), 0xAD45);
  EXPECT_EQ(c.U32be(), 0x01020304u);
  // CString also consumes the terminator, which is why the next byte read is the 9.
  EXPECT_EQ(c.CString(), "hi");
  EXPECT_EQ(c.U8(), 9);
  EXPECT_TRUE(c.Ok());
  EXPECT_TRUE(c.AtEnd());
}

TEST(ByteCursor, FailureIsStickyAndKeepsTheFirstOffset) {
  const uint8_t data[] = {1, 2, 3};
  ByteCursor c(data, sizeof data);
  c.U16le();
  EXPECT_EQ(c.U32le(), 0u);  // past the end
  EXPECT_FALSE(c.Ok());
  // The offset is where the failed four-byte read began, not the end of the data.
  EXPECT_EQ(c.ErrorOffset(), 2u);
  EXPECT_EQ(c.U8(), 0);  // later reads give zero, even where bytes remain
  EXPECT_TRUE(c.Bytes(1).empty());
  EXPECT_EQ(c.Remaining(), 0u);
  EXPECT_STRNE(c.Error(), "");
}

TEST(ByteCursor, BoundsStringsSubCursorsAndCounts) {
  const uint8_t text[] = {'a', 'b', 'c'};
  ByteCursor c(text, sizeof text);
  EXPECT_EQ(c.CString(), "");  // no terminator
  EXPECT_FALSE(c.Ok());

  const uint8_t longer[] = {'a', 'b', 'c', 0};
  ByteCursor d(longer, sizeof longer);
  // The terminator lies after three characters, beyond the limit of 2.
  d.CString(2);
  EXPECT_FALSE(d.Ok());

  const uint8_t data[] = {1, 2, 3, 4, 5};
  ByteCursor e(data, sizeof data);
  // Sub moves the parent past the two bytes it hands out, so `e` goes on at 3, and a failure in
  // `sub` does not reach `e`.
  ByteCursor sub = e.Sub(2);
  EXPECT_EQ(sub.U16le(), 0x0201);
  sub.U8();
  EXPECT_FALSE(sub.Ok());
  EXPECT_TRUE(e.Ok());
  EXPECT_EQ(e.U8(), 3);
  EXPECT_TRUE(e.CheckCount(1, 2));
  // Two bytes are left here. The product of these arguments is 2^64, which would wrap to 0 in 64
  // bits and seem to fit.
  EXPECT_FALSE(e.CheckCount(0x4000000000000000ull, 4));  // no overflow in the check
  ByteCursor f(data, sizeof data);
  f.Seek(6);
  EXPECT_FALSE(f.Ok());
}

TEST(Leb128, RoundTripsAndRejectsOverlongValues) {
  const uint64_t uvals[] = {0, 1, 127, 128, 624485, 0xFFFFFFFFull, ~0ull};
  for (uint64_t v : uvals) {
    std::string s;
    AppendUleb128(s, v);
    ByteCursor c(s.data(), s.size());
    EXPECT_EQ(ReadUleb128(c), v);
    EXPECT_TRUE(c.AtEnd());
  }
  // One signed byte holds -64 to 63, as bit 6 is the sign; 64 and -65 are the first to need two.
  const int64_t svals[] = {0, -1, 63, -64, 64, -65, -123456, INT64_MIN, INT64_MAX};
  for (int64_t v : svals) {
    std::string s;
    AppendSleb128(s, v);
    ByteCursor c(s.data(), s.size());
    EXPECT_EQ(ReadSleb128(c), v) << v;
    EXPECT_TRUE(c.Ok());
  }
  const uint8_t known[] = {0xE5, 0x8E, 0x26};  // 624485 in the DWARF standard's example
  ByteCursor k(known, 3);
  EXPECT_EQ(ReadUleb128(k), 624485u);
  // Eleven bytes, yet the value is valid: the bytes after the first add only zero bits.
  const uint8_t padded[] = {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
  ByteCursor p(padded, sizeof padded);
  EXPECT_EQ(ReadUleb128(p), 1u);
  EXPECT_TRUE(p.Ok());
  // Ten bytes of seven one bits make 70 significant bits, more than the 64 allowed.
  const uint8_t wide[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  ByteCursor w(wide, sizeof wide);
  ReadUleb128(w);
  EXPECT_FALSE(w.Ok());
  const uint8_t open[] = {0x80, 0x80};
  ByteCursor o(open, sizeof open);
  ReadUleb128(o);
  EXPECT_FALSE(o.Ok());
}

TEST(CrLfWriter, WritesCrLfWhateverTheInput) {
  CrLfWriter w;
  w.Line(":00000001FF");
  w.Text("a\nb\r\nc");
  w.Line("");
  w.Linef("%d-%s", 7, "x\n");
  EXPECT_EQ(w.Bytes(), ":00000001FF\r\na\r\nb\r\nc\r\n7-x\r\n");
  testing_support::TempFolder t;
  ASSERT_TRUE(w.WriteFile(t.File("o.hex")));
  EXPECT_EQ(t.Read("o.hex"), w.Bytes());
}

// Line feeds at the edges of a piece and a CR LF split across two pieces.
TEST(CrLfWriter, LineFeedsAtPieceEdges) {
  // Each piece is a separate Text call. A CR ending one piece pairs with an LF opening the next,
  // so "x\r" and "\ny" gain no second CR.
  struct Case {
    std::vector<std::string_view> pieces;
    std::string_view bytes;
  } cases[] = {
      {{"\n"}, "\r\n"},
      {{"\n\n"}, "\r\n\r\n"},
      {{"x\r", "\ny"}, "x\r\ny"},
      {{"x", "\n"}, "x\r\n"},
      {{"x\n", "\n"}, "x\r\n\r\n"},
      {{"a\r\r\n\n"}, "a\r\r\n\r\n"},
      {{"\r", "\r\n"}, "\r\r\n"},
      {{"tail without end"}, "tail without end"},
  };
  for (const Case& c : cases) {
    CrLfWriter w;
    for (std::string_view piece : c.pieces) w.Text(piece);
    EXPECT_EQ(w.Bytes(), c.bytes) << testing::PrintToString(c.pieces);
  }
  CrLfWriter w;
  w.Line("a\n");
  w.Line("b\r\n");
  // A lone CR is not a line end, so a full CR LF follows it.
  w.Line("\r");
  EXPECT_EQ(w.Bytes(), "a\r\nb\r\n\r\r\n");
  EXPECT_EQ(w.TakeBytes(), "a\r\nb\r\n\r\r\n");
  EXPECT_EQ(w.Bytes(), "");
}

}  // namespace
