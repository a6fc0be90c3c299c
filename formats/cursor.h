// A bounded reader over outside bytes. Reads past the end fail instead of
// overrunning; the first failure is sticky (its offset and reason are kept)
// and every later read returns zero, so a parser reads on and checks once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace formats {

class ByteCursor {
 public:
  ByteCursor() = default;
  explicit ByteCursor(std::span<const uint8_t> bytes) : data_(bytes) {}
  ByteCursor(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data), size) {}

  bool Ok() const { return error_ == nullptr; }
  // The reason and offset of the first failure ("" and 0 while Ok()).
  const char* Error() const { return error_ ? error_ : ""; }
  size_t ErrorOffset() const { return error_offset_; }
  // Records a failure found by the caller (a bad value, say); the first one wins.
  void Fail(const char* reason);

  size_t Offset() const { return pos_; }
  size_t Size() const { return data_.size(); }
  size_t Remaining() const { return Ok() ? data_.size() - pos_ : 0; }
  bool AtEnd() const { return Remaining() == 0; }

  uint8_t U8();
  uint16_t U16le();
  uint32_t U32le();
  uint64_t U64le();
  uint16_t U16be();
  uint32_t U32be();
  // An unsigned little-endian value of 1, 2, 4 or 8 bytes.
  uint64_t Uint(size_t width);

  // `count` bytes as a view into the underlying data; empty on failure.
  std::span<const uint8_t> Bytes(size_t count);
  // A NUL-terminated string of at most `max_len` bytes before the NUL.
  std::string_view CString(size_t max_len = 4096);
  void Skip(size_t count);
  void Seek(size_t offset);
  // A cursor over the next `count` bytes, which this one steps past.
  ByteCursor Sub(size_t count);

  // Checks that `count` elements of `element_size` bytes can still be read,
  // before anything of that size is allocated.
  bool CheckCount(uint64_t count, size_t element_size);

 private:
  bool Need(size_t count);

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  const char* error_ = nullptr;
  size_t error_offset_ = 0;
};

}  // namespace formats
