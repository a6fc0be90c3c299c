/*
 * Implements bounds-checked reading over a borrowed span. The fixed-width reads, Bytes, Skip and
 * Sub go through Need(), while CString, Seek and CheckCount test the limits themselves; pos_ moves
 * only after such a test passes, so it never exceeds data_.size().
 */
#include "formats/cursor.h"

namespace formats {

void ByteCursor::Fail(const char* reason) {
  if (error_) return;
  error_ = reason;
  error_offset_ = pos_;
}

bool ByteCursor::Need(size_t count) {
  if (!Ok()) return false;
  // Subtracting on this side cannot wrap because pos_ never exceeds the size, whereas pos_ + count
  // could for a huge count.
  if (count > data_.size() - pos_) {
    Fail("read past the end of the data");
    return false;
  }
  return true;
}

uint8_t ByteCursor::U8() {
  if (!Need(1)) return 0;
  return data_[pos_++];
}

uint64_t ByteCursor::Uint(size_t width) {
  if (width != 1 && width != 2 && width != 4 && width != 8) {
    Fail("unsupported value width");
    return 0;
  }
  if (!Need(width)) return 0;
  uint64_t v = 0;
  // Bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234; widening first keeps shifts of up to 56 bits
  // defined.
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
  pos_ += width;
  return v;
}

uint16_t ByteCursor::U16le() { return static_cast<uint16_t>(Uint(2)); }
uint32_t ByteCursor::U32le() { return static_cast<uint32_t>(Uint(4)); }
uint64_t ByteCursor::U64le() { return Uint(8); }

uint16_t ByteCursor::U16be() {
  if (!Need(2)) return 0;
  uint16_t v = static_cast<uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
  pos_ += 2;
  return v;
}

uint32_t ByteCursor::U32be() {
  if (!Need(4)) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | data_[pos_ + i];
  pos_ += 4;
  return v;
}

std::span<const uint8_t> ByteCursor::Bytes(size_t count) {
  if (!Need(count)) return {};
  auto s = data_.subspan(pos_, count);
  pos_ += count;
  return s;
}

std::string_view ByteCursor::CString(size_t max_len) {
  if (!Ok()) return {};
  size_t limit = data_.size() - pos_;
  // One extra byte leaves room for the NUL: with max_len 4 and 10 bytes left, offsets 0 to 4 are
  // searched.
  if (limit > max_len + 1) limit = max_len + 1;
  for (size_t i = 0; i < limit; ++i) {
    if (data_[pos_ + i] == 0) {
      std::string_view s(reinterpret_cast<const char*>(data_.data() + pos_), i);
      pos_ += i + 1;
      return s;
    }
  }
  Fail(limit > max_len ? "string longer than its limit" : "string without a terminator");
  return {};
}

void ByteCursor::Skip(size_t count) {
  if (Need(count)) pos_ += count;
}

void ByteCursor::Seek(size_t offset) {
  if (!Ok()) return;
  if (offset > data_.size()) {
    Fail("seek past the end of the data");
    return;
  }
  pos_ = offset;
}

ByteCursor ByteCursor::Sub(size_t count) {
  ByteCursor sub;
  if (!Need(count)) {
    // Passing the failure on lets code that holds only the sub-cursor see it.
    sub.Fail(error_);
    return sub;
  }
  sub.data_ = data_.subspan(pos_, count);
  pos_ += count;
  return sub;
}

bool ByteCursor::CheckCount(uint64_t count, size_t element_size) {
  if (!Ok()) return false;
  // Dividing avoids an overflowing product: with 10 bytes left and 4-byte elements, a count of 2
  // passes and 3 fails.
  if (element_size != 0 && count > (data_.size() - pos_) / element_size) {
    Fail("count larger than the data that holds it");
    return false;
  }
  return true;
}

}  // namespace formats
