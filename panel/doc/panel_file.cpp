// The .zpe panel file and the CSV connection lists.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "formats/cursor.h"
#include "formats/text_writer.h"
#include "panel/doc/panel_doc.h"

namespace segmo {

namespace {

// The reader compares with strncmp, which stops at the terminating zero, so whatever follows the
// magic inside its 16-byte field is ignored.
constexpr char kMagic[] = "ZPE_MAGIC_100";
constexpr size_t kHeaderBytes = 256;
constexpr size_t kNameBytes = 16;
constexpr size_t kCellBytes = 8;
constexpr size_t kElementBytes = 6;

// Overwrites four bytes, lowest first, so the string must already reach at + 4. The unsigned cast
// lets a negative number shift as its bit pattern: a zoom of -2 is stored as FE FF FF FF.
void PutI32(std::string& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

void AppendU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

bool Damaged(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

// The order is fixed: header, elements, short pairs with their end mark, cells. ReadPanelFile
// walks the same order without any section offsets. With no valid panel or chip the result is an
// empty string, which LooksLikePanelFile accepts and ReadPanelFile answers with kNoPanel.
std::string CSegmoDoc::WritePanelFile() const {
  std::string out;
  if (!valid || chip == nullptr) return out;
  out.assign(kHeaderBytes, '\0');
  std::memcpy(out.data(), kMagic, sizeof kMagic - 1);
  // At most 15 bytes are copied, so a zero from the cleared header still ends the name.
  std::memcpy(out.data() + kNameBytes, chip->name.data(), std::min(chip->name.size(), kNameBytes - 1));
  PutI32(out, 32, width);
  PutI32(out, 36, height);
  PutI32(out, 40, element_count);
  PutI32(out, 44, zoom);
  PutI32(out, 48, rate);
  out.reserve(out.size() + kElementBytes * element_count + cells.size() * kCellBytes + 64);
  for (int k = 0; k < element_count; ++k) {
    const PanelElement& e = elements[k];
    out.push_back(static_cast<char>(e.digit));
    out.push_back(static_cast<char>(e.segment));
    AppendU16(out, e.x);
    AppendU16(out, e.y);
  }
  // Visiting only j > i writes each short once. The byte order tells the two kinds apart: with
  // ascending pin tables, digits 0 and 5 give 0, 5 (above the matrix diagonal), while segments 8
  // and 12 give 12, 8 (below it).
  auto pairs = [&](bool digits) {
    const auto& table = digits ? chip->digits : chip->segments;
    const int count = std::min(digits ? chip->digit_count : chip->segment_count, kMaxPins);
    for (int i = 0; i < count; ++i) {
      for (int j = i + 1; j < count; ++j) {
        if (!IsShorted(digits, i, j)) continue;
        const int p = table[i], q = table[j];
        out.push_back(static_cast<char>(digits ? p : q));
        out.push_back(static_cast<char>(digits ? q : p));
      }
    }
  };
  pairs(true);
  pairs(false);
  // The reader stops at a first byte of 0xFF, which works because it takes only pins below
  // kMaxPins. The second byte completes the pair, so the cells start where the reader expects
  // them.
  out.push_back(static_cast<char>(0xFF));
  out.push_back(static_cast<char>(0xFF));
  for (const PanelCell& c : cells) {
    AppendU16(out, static_cast<uint16_t>(c.element));
    out.push_back(static_cast<char>(c.definition.b));
    out.push_back(static_cast<char>(c.definition.g));
    out.push_back(static_cast<char>(c.definition.r));
    out.push_back(static_cast<char>(c.display.b));
    out.push_back(static_cast<char>(c.display.g));
    out.push_back(static_cast<char>(c.display.r));
  }
  return out;
}

bool CSegmoDoc::LooksLikePanelFile(std::string_view bytes) {
  // The magic with the first byte of its padding.
  return bytes.empty() || bytes.starts_with(std::string_view(kMagic, sizeof kMagic));
}

// Any earlier panel is dropped at once, so a failed read leaves the document reset. The kNoPanel
// returns leave error untouched; kDamaged fills it in. Values go into locals first, and the
// document is filled only after the sizes, elements and shorts have passed their checks.
CSegmoDoc::ReadResult CSegmoDoc::ReadPanelFile(std::string_view bytes, std::string* error) {
  Reset();
  // Empty, or too short for the header: not one of our panel files.
  if (bytes.size() < kHeaderBytes) return ReadResult::kNoPanel;
  formats::ByteCursor in(bytes.data(), bytes.size());
  auto header = in.Bytes(kHeaderBytes);
  const char* h = reinterpret_cast<const char*>(header.data());
  if (std::strncmp(h, kMagic, kNameBytes) != 0) return ReadResult::kNoPanel;
  // The length search is bounded by the field, because a file may fill all 16 bytes without a
  // zero.
  const std::string_view name(h + kNameBytes, strnlen(h + kNameBytes, kNameBytes));
  const paneldb::CChipDB* entry = db_.FindChip(name);
  if (entry == nullptr) return ReadResult::kNoPanel;

  formats::ByteCursor fields(header.data() + 32, 20);
  const int32_t w = static_cast<int32_t>(fields.U32le());
  const int32_t hgt = static_cast<int32_t>(fields.U32le());
  const int32_t n = static_cast<int32_t>(fields.U32le());
  const int32_t z = static_cast<int32_t>(fields.U32le());
  const int32_t r = static_cast<int32_t>(fields.U32le());
  auto fail = [&](const std::string& why) {
    Damaged(error, why);
    Reset();
    return ReadResult::kDamaged;
  };
  // The sides are tested before the product, which is taken in 64 bits so that it cannot overflow.
  if (w <= 0 || hgt <= 0 || w > kMaxPanelSide || hgt > kMaxPanelSide ||
      int64_t{w} * hgt > kMaxPanelCells) {
    return fail("the panel size " + std::to_string(w) + " x " + std::to_string(hgt) + " is out of range");
  }
  if (n < 0 || n > kMaxElements) return fail("the element count " + std::to_string(n) + " is out of range");
  if (!in.CheckCount(static_cast<uint64_t>(n), kElementBytes)) return fail("the file ends inside the elements");

  // The table has its full length whatever n is; slots from n on stay default elements.
  std::vector<PanelElement> read(kMaxElements);
  for (int k = 0; k < n; ++k) {
    PanelElement e;
    e.digit = in.U8();
    e.segment = in.U8();
    e.x = in.U16le();
    e.y = in.U16le();
    // A pin the matrices cannot hold leaves the element unconnected.
    if (e.digit >= kMaxPins || e.segment >= kMaxPins) e = PanelElement{};
    read[k] = e;
  }
  PinMatrix readShorts{};
  for (;;) {
    const uint8_t a = in.U8();
    const uint8_t b = in.U8();
    // Checked before the bytes are used, so a file without an end mark fails here and the loop
    // cannot run on.
    if (!in.Ok()) return fail("the file ends inside the short pairs");
    if (a == 0xFF) break;
    if (a >= kMaxPins || b >= kMaxPins) return fail("a short pair names pin " + std::to_string(std::max(a, b)));
    // Only the order given is set, not its mirror, since the side of the diagonal separates digit
    // shorts from segment shorts.
    readShorts[a][b] = 1;
  }
  const uint64_t cellCount = static_cast<uint64_t>(w) * static_cast<uint64_t>(hgt);
  if (!in.CheckCount(cellCount, kCellBytes)) return fail("the file ends inside the cells");

  chip = entry;
  width = w;
  height = hgt;
  element_count = n;
  // An odd zoom or rate does not condemn the file: a zoom of 7 becomes 0, and an unknown rate
  // becomes kRateMiddle.
  zoom = (z >= -2 && z <= 2) ? z : 0;
  rate = (r >= kRateHi && r <= kRateLow) ? r : kRateMiddle;
  // Needs width and height to be set. The elements and shorts are assigned after it, so the values
  // read from the file are the ones that remain.
  AllocatePanelImage();
  elements = std::move(read);
  shorts = readShorts;
  for (PanelCell& c : cells) {
    int16_t e = static_cast<int16_t>(in.U16le());
    // Element numbers outside the table are background.
    if (e < kUncut || e >= n) e = kBackground;
    c.element = e;
    // Braced lists are evaluated left to right, so the bytes are taken in the file's order: blue,
    // green, red.
    c.definition = {in.U8(), in.U8(), in.U8()};
    c.display = {in.U8(), in.U8(), in.U8()};
  }
  if (!in.Ok()) return fail("the file ends inside the cells");
  valid = 1;
  return ReadResult::kPanel;
}

void CSegmoDoc::ImportConnectionsCsv(std::string_view text) {
  // Every run of digits is a number and everything else separates, so blanks, a carriage return or
  // a minus sign do no more than that. " 3,12, 40,  7" gives 3, 12, 40, 7, and the heading line
  // gives none. Counting goes on past four so that a line of five numbers is passed over.
  auto takeLine = [&](std::string_view line) {
    int64_t values[4] = {0, 0, 0, 0};
    int count = 0;
    for (size_t i = 0; i < line.size();) {
      if (!std::isdigit(static_cast<unsigned char>(line[i]))) {
        ++i;
        continue;
      }
      int64_t v = 0;
      for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        v = std::min<int64_t>(v * 10 + (line[i] - '0'), INT_MAX);  // absurd values stay absurd
      }
      if (count < 4) values[count] = v;
      ++count;
    }
    if (count == 4) {
      AssignElement(static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                    static_cast<int>(values[3]), true);
    }
  };
  constexpr size_t kLineChars = 255;  // a longer line is read in pieces of this size
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    for (size_t piece = pos; piece < end; piece += kLineChars) {
      takeLine(text.substr(piece, std::min(kLineChars, end - piece)));
    }
    pos = end + 1;
  }
  Touch();
  Refresh();
}

std::string CSegmoDoc::ExportConnectionsCsv() const {
  formats::CrLfWriter out;
  out.Line("Digit,Segment,X,Y");
  // A connection whose stored position is not on its element (a new
  // panel's are all 0, 0, which is background) is listed at the element's
  // first cell, so that importing the list connects it again.
  std::vector<int> first(static_cast<size_t>(std::max(element_count, 0)), -1);
  // Runs backwards so that the last write for an element is its lowest cell index.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = width - 1; x >= 0; --x) {
      const int e = cells[static_cast<size_t>(y) * width + x].element;
      if (e >= 0 && e < element_count) first[e] = y * width + x;
    }
  }
  for (int k = 0; k < element_count; ++k) {
    const PanelElement& e = elements[k];
    if (!e.Connected()) continue;
    int x = e.x, y = e.y;
    // An element without any cell keeps its stored position. A found cell implies a width above
    // zero for the division: index 85 in a panel 40 wide is x 5, y 2.
    if (ElementAt(x, y) != k && first[k] >= 0) {
      x = first[k] % width;
      y = first[k] / width;
    }
    out.Linef("%2d,%2d,%3d,%3d", e.digit, e.segment, x, y);
  }
  return out.Bytes();
}

}  // namespace segmo
