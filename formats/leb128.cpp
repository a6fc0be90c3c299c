/*
 * Reads and writes LEB128 numbers, seven bits per byte from the lowest up, with the top bit set
 * while more bytes follow. The readers report bad input through the cursor and return 0, so a 0
 * alone does not tell success from failure.
 */
#include "formats/leb128.h"

namespace formats {

uint64_t ReadUleb128(ByteCursor& cur) {
  uint64_t value = 0;
  // Padding bytes past 64 bits are allowed as long as they carry no bits.
  for (size_t shift = 0;; shift += 7) {
    if (!cur.Ok()) return 0;
    if (cur.AtEnd()) {
      cur.Fail("unterminated LEB128 value");
      return 0;
    }
    uint8_t b = cur.U8();
    uint64_t bits = b & 0x7F;
    // At shift 63 one bit is left, so the tenth byte may carry 0 or 1; later bytes must carry 0.
    if (shift >= 64 ? bits != 0 : (shift == 63 && bits > 1)) {
      cur.Fail("LEB128 value wider than 64 bits");
      return 0;
    }
    if (shift < 64) value |= bits << shift;
    if (!(b & 0x80)) return value;
  }
}

int64_t ReadSleb128(ByteCursor& cur) {
  uint64_t value = 0;
  unsigned shift = 0;
  uint8_t b = 0;
  do {
    if (!cur.Ok()) return 0;
    if (cur.AtEnd()) {
      cur.Fail("unterminated LEB128 value");
      return 0;
    }
    if (shift > 63) {
      cur.Fail("LEB128 value wider than 64 bits");
      return 0;
    }
    b = cur.U8();
    value |= static_cast<uint64_t>(b & 0x7F) << shift;
    shift += 7;
  } while (b & 0x80);
  // Bit 6 of the last byte is the sign: a lone 7F has it set, so the bits above are filled with
  // ones and the result is -1.
  if (shift < 64 && (b & 0x40)) value |= ~uint64_t{0} << shift;
  return static_cast<int64_t>(value);
}

void AppendUleb128(std::string& out, uint64_t value) {
  do {
    uint8_t b = value & 0x7F;
    value >>= 7;
    if (value) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (value);
}

void AppendSleb128(std::string& out, int64_t value) {
  bool more = true;
  while (more) {
    uint8_t b = value & 0x7F;
    value >>= 7;  // arithmetic shift keeps the sign
    // Stops only when bit 6 agrees with the sign: 64 is written C0 00, as a lone 40 would read
    // back as -64.
    if ((value == 0 && !(b & 0x40)) || (value == -1 && (b & 0x40))) {
      more = false;
    } else {
      b |= 0x80;
    }
    out.push_back(static_cast<char>(b));
  }
}

}  // namespace formats
