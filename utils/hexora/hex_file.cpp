#include "utils/hexora/hex_file.h"

#include <algorithm>
#include <ctime>
#include <span>

#include "formats/intel_hex.h"
#include "platform/strformat.h"

namespace hexora {

namespace {

// Fixed English names: the header reads the same whatever the locale.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

uint64_t HexSize(uint32_t rom_kb, uint32_t option_pos) {
  const uint64_t rom_bytes = (uint64_t{rom_kb} + 32) * 1024;
  uint64_t size = 1;
  while (size < rom_bytes || size < option_pos) size <<= 1;
  return size;
}

std::string FormatTimestamp(int64_t unix_time) {
  const time_t t = static_cast<time_t>(unix_time);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return {};
  const std::string day = platform::StrPrintf("%d", tm.tm_mday);
  const std::string year = platform::StrPrintf("%d", tm.tm_year + 1900);
  const std::string time =
      platform::StrPrintf("%02d-%02d-%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  const char* month = tm.tm_mon >= 0 && tm.tm_mon < 12 ? kMonths[tm.tm_mon] : "";
  return platform::StrPrintf("%3s-%2s-%4s %8s", month, day.c_str(), year.c_str(), time.c_str());
}

bool WriteHexText(const RomImage& image, uint64_t hex_size, const HexHeader* header,
                  const HexSink& sink) {
  formats::HexWriter hex;
  if (header) {
    formats::CrLfWriter& lines = hex.Lines();
    lines.Line(";");
    lines.Line("; ***************************************************");
    lines.Line("; **                                               **");
    lines.Linef("; ** [File name] %-34s**", header->input_name.c_str());
    lines.Linef("; ** [Timestamp] %-34s**", header->timestamp.c_str());
    lines.Linef("; ** [Chip name] %-34s**", header->chip_name.c_str());
    lines.Line("; **                                               **");
    lines.Line("; ***************************************************");
    lines.Line(";");
  }
  const size_t size = static_cast<size_t>(std::min<uint64_t>(hex_size, image.size()));
  // Data from address 0 in 16-byte records announces every 64 KB with a
  // type 02 record, the first one at 0. Pieces end on 64 KB boundaries,
  // where the records break anyway, so the text is the same as in one go.
  constexpr size_t kPiece = 0x10000;
  for (size_t at = 0; at < size; at += kPiece) {
    hex.Data(static_cast<uint32_t>(at),
             std::span<const uint8_t>(image.data() + at, std::min(kPiece, size - at)), 16,
             formats::HexAddressRecords::kSegment);
    if (!sink(hex.Text())) return false;
    hex.Lines().Clear();
  }
  hex.End();
  return sink(hex.Text());
}

std::string BuildHexText(const RomImage& image, uint64_t hex_size, const HexHeader* header) {
  std::string text;
  // 16 bytes make a 45-character line: about 2.8 characters per byte.
  text.reserve(static_cast<size_t>(std::min<uint64_t>(hex_size, image.size())) * 3 + 1024);
  WriteHexText(image, hex_size, header, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  return text;
}

}  // namespace hexora
