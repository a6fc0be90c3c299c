// Writes the sample chip's panel for the sample project: eight seven-segment
// digits with their decimal points, one display byte each (bit 0 segment a
// to bit 6 segment g, bit 7 the point), as the panel file Sample.zpe and its
// picture Sample.bmp. Run at build time; not delivered.
//   sample_panel <ZPE_DB/TQ71F000.ZQD> <out.zpe> <out.bmp>
#include <cstdio>
#include <string>

#include "panel/db/panel_db.h"
#include "panel/doc/panel_doc.h"
#include "platform/file.h"

namespace {

constexpr int kDigits = 8;
constexpr int kPitch = 28;  // one digit's width with its gap
constexpr int kWidth = kDigits * kPitch + 4;
constexpr int kHeight = 41;
const segmo::Bgr kDark{0, 0, 0}, kLit{0x80, 0xFF, 0xFF}, kUnlit{0x40, 0x40, 0x40};

struct Bar {
  int x, y, w, h;
};
// Segments a to g and the point of a digit whose top-left is (0, 0).
const Bar kSegments[8] = {{4, 0, 10, 3},   {15, 4, 3, 10}, {15, 19, 3, 10}, {4, 30, 10, 3},
                          {0, 19, 3, 10},  {0, 4, 3, 10},  {4, 15, 10, 3},  {20, 30, 3, 3}};

segmo::Picture Draw(segmo::Bgr segment) {
  segmo::Picture p;
  p.width = kWidth;
  p.height = kHeight;
  const int stride = segmo::Picture::Stride(kWidth);
  p.rows.assign(static_cast<size_t>(stride) * kHeight, 0);
  for (int d = 0; d < kDigits; ++d) {
    for (const Bar& s : kSegments) {
      for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
          const int px = 4 + d * kPitch + s.x + x, py = 4 + s.y + y;
          const size_t at = static_cast<size_t>(kHeight - 1 - py) * stride + static_cast<size_t>(px) * 3;
          p.rows[at] = segment.b;
          p.rows[at + 1] = segment.g;
          p.rows[at + 2] = segment.r;
        }
      }
    }
  }
  return p;
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit uncompressed BMP of the picture.
std::string Bmp(const segmo::Picture& p) {
  std::string out = "BM";
  Put32(out, static_cast<uint32_t>(54 + p.rows.size()));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(p.width));
  Put32(out, static_cast<uint32_t>(p.height));
  out += std::string("\x01\x00\x18\x00", 4);  // one plane, 24 bits
  Put32(out, 0);                               // uncompressed
  Put32(out, static_cast<uint32_t>(p.rows.size()));
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  out.append(p.rows.begin(), p.rows.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s panel-database.zqd out.zpe out.bmp\n", argv[0]);
    return 2;
  }
  paneldb::CPanelDatabase db;
  std::string problems;
  paneldb::LoadZqdScript(db, argv[1], [&](const std::string& m) { problems += m + "\n"; });
  const paneldb::CChipDB* chip = db.FindChip("TQ71F000");
  segmo::CSegmoDoc doc(db);
  if (chip == nullptr || !doc.NewPanelLayout(chip)) {
    std::fprintf(stderr, "sample_panel: no TQ71F000 in %s\n%s", argv[1], problems.c_str());
    return 1;
  }
  const segmo::Picture definition = Draw(kLit);
  std::string message;
  if (!doc.ApplyDefinitionPicture(definition, &message)) {
    std::fprintf(stderr, "sample_panel: %s\n", message.c_str());
    return 1;
  }
  doc.ApplyBackgroundPicture(Draw(kUnlit));
  // Display byte d, bit b is pin p = 8d + b: common p mod 4, segment p div 4.
  std::string csv;
  for (int d = 0; d < kDigits; ++d) {
    for (int b = 0; b < 8; ++b) {
      const int p = 8 * d + b;
      const Bar& s = kSegments[b];
      csv += std::to_string(p % 4) + "," + std::to_string(p / 4) + "," + std::to_string(4 + d * kPitch + s.x) +
             "," + std::to_string(4 + s.y) + "\n";
    }
  }
  doc.UnassignAll();
  doc.ImportConnectionsCsv(csv);
  doc.SetMode(segmo::kEmulation);
  if (!platform::AtomicWriteFile(argv[2], doc.WritePanelFile()) || !platform::AtomicWriteFile(argv[3], Bmp(definition))) {
    std::fprintf(stderr, "sample_panel: cannot write %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  return 0;
}
