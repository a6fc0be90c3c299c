// Vector pictures on arbitrary bytes: reading never leaves the file or its
// records, and whatever reads gives shapes whose figures add up to their
// points. Besides raw bytes, the input patches and cuts two small valid
// pictures, so the short run gets past the headers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "panel/doc/metafile.h"
#include "panel/doc/tests/metafile_fixture.h"

namespace {

// Parses one picture and aborts when the result breaks the reader's contract. A refused picture
// must leave no shapes behind, so a partly read one can't leak out. An accepted one must have both
// sides between 1 and kMaxMetafileSide.
void Read(const std::string& bytes, int dpi) {
  segmo::Metafile m;
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (!segmo::ReadMetafile(data, dpi, m)) {
    if (!m.shapes.empty()) std::abort();
    return;
  }
  if (m.width <= 0 || m.height <= 0 || m.width > segmo::kMaxMetafileSide || m.height > segmo::kMaxMetafileSide) {
    std::abort();
  }
  // The figures hold point counts that split the shape's points in full: counts of 3 and 3 need
  // exactly 6 points.
  for (const segmo::MetaShape& s : m.shapes) {
    size_t sum = 0;
    for (uint32_t n : s.figures) sum += n;
    if (sum != s.points.size()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Three control bytes come first; a shorter input would also make size - 3 wrap round.
  if (size < 3) return 0;
  using segmo_test::EmfWriter;
  using segmo_test::WmfWriter;
  static const std::string emf = EmfWriter(40, 20)
                                     .Rec(39, {1, 0, 0xFF, 0})
                                     .Rec(37, {1})
                                     .Rec(17, {8})
                                     .Rec(9, {100, 100})
                                     .Rec(11, {40, 20})
                                     .Rec(59, {})
                                     .Rec(27, {1, 1})
                                     .Rec(54, {30, 1})
                                     .Rec(61, {})
                                     .Rec(60, {})
                                     .Rec(63, {0, 0, 0, 0})
                                     .Rec(8, {0, 0, 0, 0, 1, 3, 3, 1, 1, 5, 1, 5, 5})
                                     .Font(2, -10, "Sans")
                                     .Rec(37, {2})
                                     .Text(3, 3, "ab", 2)
                                     .Rec(45, {1, 1, 9, 9, 9, 5, 1, 5})
                                     .Bitmap(2, 2, 8, -8, EmfWriter::DibHeader(3, 2, 4, std::string(8, '\x7F')),
                                             std::string(8, '\x10'), 0, 0, 3, 2)
                                     .Bytes();
  static const std::string wmf = WmfWriter(0, 0, 400, 200, 1000)
                                     .Rec(0x02FC, {0, 0xFF, 0, 0})
                                     .Rec(0x012D, {0})
                                     .Rec(0x0538, {2, 3, 3, 0, 0, 9, 0, 9, 9, 1, 1, 2, 1, 2, 2})
                                     .Rec(0x0A32, {5, 5, 2, 2, 0, 0, 9, 9, 'a' | 'b' << 8})
                                     .Rec(0x081A, {0, 10, 10, 0, 100, 100, 0, 0})
                                     .Bytes();
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  // Gives 1 to 200: a byte of 199 gives 200, and 200 wraps to 1. Only the raw case uses it, since
  // the patched pictures are read at 96.
  const int dpi = 1 + data[1] % 200;
  switch (data[0] % 3) {
    case 0: Read(rest, dpi); break;
    default: {
      // A valid picture cut at an offset, then patched from there on.
      const std::string& valid = data[0] % 3 == 1 ? emf : wmf;
      // The two bytes form a 16-bit length, high byte first. The + 1 lets the whole picture
      // survive as well as nothing: bytes 1 and 4 give 260, which keeps 260 bytes of any picture
      // at least that long.
      std::string file = valid.substr(0, (size_t{data[1]} << 8 | data[2]) % (valid.size() + 1));
      // The patch starts inside the kept part: with 260 bytes kept and data[2] at 4, 524 % 260 is
      // 4. An empty file is tested first because the modulo would divide by zero.
      const size_t at = file.empty() ? 0 : (size_t{data[2]} * 131) % file.size();
      // XOR lets a zero byte leave the picture as it is, and the patch never lengthens the file.
      for (size_t i = 0; i < rest.size() && at + i < file.size(); ++i) file[at + i] ^= rest[i];
      Read(file, 96);
      break;
    }
  }
  return 0;
}
