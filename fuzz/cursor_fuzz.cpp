// The bounded cursor and LEB128 readers on arbitrary bytes.
#include <cstdint>
#include <cstdlib>

#include "formats/cursor.h"
#include "formats/leb128.h"

// Lets the input steer its own reading: a byte modulo six picks each cursor call, until the cursor
// fails or reaches the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::ByteCursor c(data, size);
  while (c.Ok() && !c.AtEnd()) {
    switch (c.U8() % 6) {
      case 0: formats::ReadUleb128(c); break;
      case 1: formats::ReadSleb128(c); break;
      case 2: c.CString(64); break;
      case 3: c.Bytes(c.U8()); break;
      case 4: c.CheckCount(c.U32le(), 4); break;
      case 5: {
        formats::ByteCursor sub = c.Sub(c.U8());
        while (sub.Ok() && !sub.AtEnd()) sub.U16le();
        break;
      }
    }
    // Holds after failed reads too: the offset may equal the size but never pass it.
    if (c.Offset() > size) std::abort();
  }
  return 0;
}
