/*
 * Turns Intel HEX text into the image and the written map of a check run. The file entry point
 * reads the text under a size cap and hands it to the text entry point, which resets the run's
 * arrays and then walks the lines with one running segment base. A record that can't be accepted
 * ends the run by an exception, so a normal return means that an end record was reached.
 */
#include "utils/talis2/rom_hex_reader.h"

#include <algorithm>
#include <cstring>

#include "formats/intel_hex.h"
#include "glyph/chipdb/script_reader.h"
#include "platform/file.h"

namespace talis2 {

void ReadRomHexText(RomCheck& rc, std::string_view text) {
  // Whole-buffer fills as single calls (an element loop costs the fuzzer's
  // instrumented build milliseconds per input).
  std::memset(rc.image.data(), 0xFF, rc.image.size());
  std::memset(rc.written.data(), 0, rc.written.size());
  std::memset(rc.font_table.data(), 0, rc.font_table.size() * sizeof(rc.font_table[0]));
  uint32_t base = 0;
  bool end_seen = false;
  chipdb::ForEachTextLine(text, [&](std::string_view line, int record) {
    size_t colon = line.find(':');
    // Lines without a colon are skipped but still counted, so the record number in a message is
    // the line number in the file.
    if (colon == std::string_view::npos) return true;
    formats::HexRecord r;
    switch (formats::ParseHexRecord(line.substr(colon), r)) {
      case formats::HexError::kNone:
        break;
      case formats::HexError::kChecksum:
        TALIS_ERR(5, "Check sum error : Record number %d\n", record);
      default:
        TALIS_ERR(5, "Illegal file format : Record number %d\n", record);
    }
    switch (r.type) {
      case formats::kHexData:
        for (size_t i = 0; i < r.data.size(); ++i) {
          // The sum is not wrapped at 64 KB: base 0x10000, offset 0xFFFF and i = 1 give 0x20000.
          uint32_t address = base + r.offset + static_cast<uint32_t>(i);
          // Must come before the two array accesses below, which have no check of their own.
          if (address >= kImageBytes) TALIS_ERR(5, "Address error : Record number %d\n", record);
          if (rc.written[address]) TALIS_ERR(5, "Duplicate Data : Record number %d\n", record);
          rc.image[address] = r.data[i];
          rc.written[address] = 1;
        }
        return true;
      case formats::kHexExtendedSegment:
        if (r.data.size() != 2) TALIS_ERR(5, "Illegal file format : Record number %d\n", record);
        // The two bytes are a big-endian segment number: 10 00 gives 0x1000 << 4 = 0x10000. It
        // replaces the earlier base and isn't added to it.
        base = (uint32_t{r.data[0]} << 8 | r.data[1]) << 4;
        if (base >= kImageBytes) TALIS_ERR(5, "Address error : Record number %d\n", record);
        return true;
      case formats::kHexEndOfFile:
        if (!r.data.empty()) TALIS_ERR(5, "Illegal file format : Record number %d\n", record);
        end_seen = true;
        // Returning false stops the walk, so text after the end record is not parsed.
        return false;
      default:
        TALIS_ERR(5, "Illegal file format : Record number %d\n", record);
    }
  });
  if (end_seen) return;
  TALIS_ERR(5, "End of file detected\n");
}

void ReadRomHexFile(RomCheck& rc, const std::string& path) {
  std::string text;
  if (!platform::ReadWholeFile(path, text, nullptr, kMaxHexFileBytes)) {
    TALIS_ERR(2, "%s file open error\n", path.c_str());
  }
  ReadRomHexText(rc, text);
}

}  // namespace talis2
