/*
 * Turns printf-style arguments into text through a fixed buffer, and reads numbers through a
 * cursor whose failed state is the error report. Callers can therefore read several fields and
 * check the cursor once.
 */
#include "debugger/program/dwarf/pd_format.h"

#include <cstdarg>
#include <cstdio>

#include "formats/leb128.h"

std::string PdFormat(const char* format, ...) {
  char buffer[4096];
  buffer[0] = 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

uint32_t ReadUleb32(formats::ByteCursor& cur) {
  uint64_t value = formats::ReadUleb128(cur);
  if (value > UINT32_MAX) {
    cur.Fail("LEB128 value wider than 32 bits");
    return 0;
  }
  return static_cast<uint32_t>(value);
}

// On failure the position stays where it was. `ok` is only ever cleared, so the caller sets it to
// true first and can share it between several reads.
uint32_t ReadUleb128(std::span<const uint8_t> base, uint32_t& position, bool* ok) {
  formats::ByteCursor cur(base);
  cur.Seek(position);
  uint32_t value = ReadUleb32(cur);
  if (cur.Ok()) {
    position = static_cast<uint32_t>(cur.Offset());
  } else if (ok) {
    *ok = false;
  }
  return value;
}

int32_t ReadSleb32(formats::ByteCursor& cur) {
  // The low 32 bits of the 64-bit reading are the 32-bit reading: a
  // short number is sign-extended from its last byte either way.
  return static_cast<int32_t>(static_cast<uint32_t>(formats::ReadSleb128(cur)));
}

uint32_t ReadAddress(formats::ByteCursor& cur, uint32_t address_size) {
  if (address_size == 1) return cur.U8();
  if (address_size == 2) return cur.U16le();
  return cur.U32le();
}
