/*
 * Opens and saves character-ROM documents and holds what the text and ELF forms share. Opening
 * reads the file, lets LoadCrd choose a reader by the first byte, and sets up a chip if none came
 * from the file. Saving runs the chip's pre-copies, builds the bytes in the chip's form and
 * replaces the file. DocumentRomRange and the palette block functions fix the extent of the stored
 * data, so reading and writing must go through the same ones.
 */
#include "glyph/doc/crd_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/file.h"

namespace glyph {

void CrdViewState::ResetHeader() {
  header.fill(0);
  std::memcpy(header.data(), kViewHeaderMagic, sizeof kViewHeaderMagic);
}

// The sums are made in 64 bits so a large font number cannot wrap. With start 0 and step 0, end
// 0xF and step 16, last font 255 gives 15 + 4080 = 4095, a range of 4096 bytes. Cutting to the
// image can leave it empty, with end below start.
RomRange DocumentRomRange(const chipdb::CChipDB& chip, uint32_t last_font) {
  RomRange range;
  range.start = int64_t{chip.start_address} + int64_t{last_font} * chip.start_step;
  range.end = int64_t{chip.end_address} + int64_t{last_font} * chip.end_step;
  range.start = std::max<int64_t>(range.start, 0);
  range.end = std::min<int64_t>(range.end, int64_t{kImageBytes} - 1);
  return range;
}

void ApplyPreCopies(CGlfDoc& doc) {
  if (!doc.chip) return;
  uint32_t count = std::min<uint32_t>(doc.chip->pre_copy_count, chipdb::kMaxPreCopies);
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t source = doc.chip->pre_copy_source[i], length = doc.chip->pre_copy_length[i];
    uint64_t destination = doc.chip->pre_copy_destination[i];
    // Only the part that lies inside the image on both sides is copied.
    if (source >= kImageBytes || destination >= kImageBytes) continue;
    length = std::min({length, kImageBytes - source, kImageBytes - destination});
    // The two ranges may overlap, hence memmove. The copies run in order, so a later one sees what
    // an earlier one wrote.
    std::memmove(doc.image.data() + destination, doc.image.data() + source, length);
  }
}

size_t PaletteBlockSize(const chipdb::CChipDB& chip) {
  size_t size = 0;
  for (int bits = 1; bits <= 4; ++bits) {
    // Four bytes for each of 2^bits colours: 8 for depth 1, 64 for depth 4, so mask 0x9 gives 72.
    // This must equal the length of PaletteBlock, because DataOffset reserves exactly this much.
    if (chip.pixel_bits_mask >> (bits - 1) & 1) size += 4u << bits;
  }
  return size;
}

std::string PaletteBlock(const CGlfDoc& doc) {
  std::string out;
  if (!doc.chip) return out;
  for (int bits = 1; bits <= 4; ++bits) {
    if (!(doc.chip->pixel_bits_mask >> (bits - 1) & 1)) continue;
    const Colour* colours = doc.Palette(bits);
    for (int i = 0; i < (1 << bits); ++i) {
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>(colours[i] >> (8 * b)));
    }
  }
  return out;
}

std::string SaveCrd(CGlfDoc& doc, const CrdViewState& view, const std::string& file_name,
                    const std::tm* saved_at, bool force_text) {
  // The copies change the document's own image, not just the bytes written, and must run before
  // either writer reads it. The document needs a chip here.
  ApplyPreCopies(doc);
  if (force_text || !doc.chip->elf_form) return WriteCrdText(doc, view, file_name, saved_at);
  return WriteCrdElf(doc, view);
}

bool LoadCrd(CGlfDoc& doc, CrdViewState& view, std::string_view bytes, std::string* why) {
  bool ok = false;
  // The text reader gets the bytes after the semicolon, the ELF reader all of them. Empty input or
  // another first byte leaves ok false.
  if (!bytes.empty() && bytes[0] == ';') ok = ReadCrdText(doc, view, bytes.substr(1), why);
  if (!bytes.empty() && bytes[0] == '\x7F') ok = ReadCrdElf(doc, view, bytes, why);
  if (!ok) {
    doc.Reset();
    return false;
  }
  const chipdb::CChipDB& chip = *doc.chip;
  if (chip.fonts_range_end != 0 &&
      (doc.last_font < chip.fonts_range_start || doc.last_font > chip.fonts_range_end)) {
    // A number on either side goes to the end of the range: with 0x20-0x7E, both 0x10 and 0x90
    // become 0x7E. An end of 0 means the chip sets no range.
    doc.last_font = chip.fonts_range_end;
  }
  const chipdb::CChipDB* named = doc.App().command_line_chip;
  if (named && named != doc.chip) doc.SetupForChip(named, false);
  return true;
}

bool NewGlfDocument(CGlfDoc& doc) {
  return doc.SetupForChip(doc.App().command_line_chip, false);
}

bool OpenGlfDocument(CGlfDoc& doc, CrdViewState* view, const std::string& path,
                     std::string* error) {
  GlfAppContext& app = doc.App();
  bool created = false;
  if ((app.quick || app.ide) && !platform::FileExists(path)) {
    // The new file is empty, so nothing is loaded from it and the chip setup below runs as for a
    // new document.
    created = platform::AtomicWriteFile(path, "");  // a failure to create it is ignored
    doc.Reset();
  }
  std::string bytes;
  if (platform::FileExists(path)) {
    if (!platform::ReadWholeFile(path, bytes, error, uint64_t{64} << 20)) return false;
  }
  if (!bytes.empty() && view) {
    std::string why;
    if (!LoadCrd(doc, *view, bytes, &why)) {
      if (error) *error = why.empty() ? std::string(kUnexpectedFormat) : kUnexpectedFormat + ("\n" + why);
      return false;
    }
  }
  if (!doc.chip && !doc.SetupForChip(app.command_line_chip, false)) {
    // No chip was chosen for the new file: the empty file made for it goes.
    if (created) ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool SaveWrites(const CGlfDoc& doc) {
  if (!doc.chip || doc.chip->read_only) return false;
  // Under ide without quick an unmodified document is not written; in the other cases Save writes
  // it regardless.
  return doc.modified || doc.App().quick || !doc.App().ide;
}

bool SaveGlfDocument(CGlfDoc& doc, const CrdViewState& view, const std::string& path,
                     bool force_text, std::string* error) {
  if (!doc.chip) return false;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  const std::tm* at = localtime_r(&now, &local);
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
  // name.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  if (!platform::AtomicWriteFile(path, SaveCrd(doc, view, name, at, force_text), error)) {
    return false;
  }
  // Cleared only after the write succeeded, so a failed save leaves the document marked as
  // modified.
  doc.modified = false;
  return true;
}

}  // namespace glyph
