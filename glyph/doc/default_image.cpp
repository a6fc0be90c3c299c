/*
 * Builds the image a chip starts from by laying the records of an Intel HEX file over a
 * zero-filled buffer. LoadDefaultImage finds and reads the file and hands its text to
 * ReadDefaultImageText, which skips bad records instead of failing. The caller gets a full-size
 * image in every case and learns of a missing or unreadable file only through `message`.
 */
#include "glyph/doc/default_image.h"

#include "formats/intel_hex.h"
#include "glyph/chipdb/db_files.h"
#include "glyph/doc/glf_doc.h"
#include "platform/file.h"

namespace glyph {

namespace {
constexpr size_t kMaxLine = 1023;  // longer lines are read in pieces
}

void ReadDefaultImageText(std::string_view text, std::vector<uint8_t>& image) {
  uint32_t base = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    // Each piece is parsed as a line of its own: a line of 1500 characters gives pieces at 0 and
    // 1023, and the second counts only if it starts with ':'.
    for (size_t piece = pos; piece < eol; piece += kMaxLine) {
      std::string_view line = text.substr(piece, std::min(kMaxLine, eol - piece));
      if (line.empty() || line[0] != ':') continue;
      formats::HexRecord record;
      if (formats::ParseHexRecord(line, record) != formats::HexError::kNone) continue;
      if (record.type == formats::kHexEndOfFile) return;
      if (record.type == formats::kHexExtendedSegment && record.data.size() >= 2) {
        base = (uint32_t{record.data[0]} << 8 | record.data[1]) << 4;
      } else if (record.type == formats::kHexData) {
        for (size_t i = 0; i < record.data.size(); ++i) {
          uint64_t at = uint64_t{base} + record.offset + i;
          // Checked per byte, so a record that straddles the end of the image still stores its
          // first part.
          if (at < image.size()) image[at] = record.data[i];
        }
      }
    }
    pos = eol + 1;
  }
}

std::vector<uint8_t> LoadDefaultImage(const std::string& db_folder, const chipdb::CChipDB& chip,
                                      const std::function<void(const std::string&)>& message) {
  std::vector<uint8_t> image(kImageBytes, 0);
  if (chip.default_image_file.empty()) return image;
  std::vector<std::string> found;
  if (chipdb::FindDbFiles(db_folder, chip.default_image_file, found) == 0) {
    if (message) message(chip.default_image_file + " : Default GLF file not found");
    return image;
  }
  std::string text;
  // The last argument caps the file at 64 MiB.
  if (!platform::ReadWholeFile(found[0], text, nullptr, uint64_t{64} << 20)) {
    if (message) message(found[0] + " : File Open Error");
    return image;
  }
  ReadDefaultImageText(text, image);
  return image;
}

}  // namespace glyph
