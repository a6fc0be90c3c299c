// The text form of a document: a header line, Intel HEX records of the ROM
// range, the end record, the comment and the byte-coded trailer.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "formats/intel_hex.h"
#include "glyph/doc/crd_file.h"
#include "glyph/doc/crd_trailer.h"
#include "platform/strformat.h"

namespace glyph {

namespace {

// The cast through unsigned char matters: toupper on a negative char is undefined, and a file name
// may hold bytes above 0x7F.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Writes the view header, then max_fonts 16-bit words with the low byte first, then the palette
// block. Slots that view.placement doesn't reach get their own index: with max_fonts 4 and a
// placement of {3, 2}, the words are 3, 2, 2, 3. TakeViewTrailer relies on this order and on the
// count coming from the chip, since no length is stored.
void AppendTrailer(std::string& out, const CGlfDoc& doc, const CrdViewState& view) {
  out.append(reinterpret_cast<const char*>(view.header.data()), view.header.size());
  size_t max_fonts = static_cast<size_t>(std::max(doc.chip->max_fonts, 0));
  for (size_t i = 0; i < max_fonts; ++i) {
    uint16_t value = i < view.placement.size() ? view.placement[i] : static_cast<uint16_t>(i);
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
  }
  out += PaletteBlock(doc);
}

}  // namespace

// Takes the placement table and the palette block from `bytes`; each only
// when it is there whole.
void TakeViewTrailer(CGlfDoc& doc, CrdViewState& view, std::string_view bytes) {
  // A negative max_fonts counts as 0, because the cast alone would turn it into a huge size.
  size_t max_fonts = static_cast<size_t>(std::max(doc.chip->max_fonts, 0));
  if (bytes.size() < max_fonts * 2) return;
  view.placement.assign(max_fonts, 0);
  for (size_t i = 0; i < max_fonts; ++i) {
    view.placement[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                              static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  bytes.remove_prefix(max_fonts * 2);
  // The placement is already stored by now, so a trailer cut inside the palette block still yields
  // its placement, and the palettes stay as they were.
  if (bytes.size() < PaletteBlockSize(*doc.chip)) return;
  // One run of 1 << bits colours for each depth whose bit is set in pixel_bits_mask, four bytes
  // per colour, low byte first. A mask of 0b1001 takes 2 + 16 colours, 72 bytes. Each colour is
  // cut off the front, so the next one is at index 0 again.
  for (int bits = 1; bits <= 4; ++bits) {
    if (!(doc.chip->pixel_bits_mask >> (bits - 1) & 1)) continue;
    Colour* colours = doc.Palette(bits);
    for (int i = 0; i < (1 << bits); ++i) {
      Colour c = 0;
      for (int b = 0; b < 4; ++b) c |= Colour{static_cast<uint8_t>(bytes[b])} << (8 * b);
      colours[i] = c;
      bytes.remove_prefix(4);
    }
  }
}

bool HasViewMagic(std::string_view header) {
  return header.size() >= sizeof kViewHeaderMagic &&
         std::memcmp(header.data(), kViewHeaderMagic, sizeof kViewHeaderMagic) == 0;
}

// The order of the header fields is part of the format: ReadCrdText finds the chip by its " ;ID"
// text and then counts " ;" separators to reach the last font.
std::string WriteCrdText(const CGlfDoc& doc, const CrdViewState& view,
                         const std::string& file_name, const std::tm* saved_at) {
  const chipdb::CChipDB& chip = *doc.chip;
  std::string out = ";" + Upper(file_name) + " ;GLF2.EXE " + chip.version + " ;" +
                    (chip.id_strings.empty() ? std::string() : chip.id_strings[0]);
  // The stamp adds two fields, date and time, which makes the last font the third field after the
  // ID. Without saved_at it stays empty and the ID is followed directly by the font field or the
  // line end.
  char stamp[64] = "";
  if (saved_at && std::strftime(stamp, sizeof stamp, " ;%y/%m/%d ;%Hh%Mm%Ss", saved_at) > 0) {
    out += stamp;
  }
  if (chip.fonts_range_end != 0) platform::StrAppendf(out, " ;%X", doc.last_font);
  out += "\r\n";

  RomRange range = DocumentRomRange(chip, doc.last_font);
  // A record's length is stored in one byte, hence the limit of 255; the lower limit of 1 keeps
  // the loop below advancing.
  int64_t n = std::clamp(chip.record_length, 1, 255);
  // Starting at 0 leaves out the segment record for a range that ends below 64 KB. Starting at -1
  // matches no address, so a longer range opens with a segment record even for segment 0.
  int64_t segment = range.end < 0x10000 ? 0 : -1;
  for (int64_t a = range.start; a <= range.end; a += n) {
    if ((a >> 16) != segment) {
      // The segment value is the upper address part in units of 16 bytes, high byte first. For a =
      // 0x10000 it is 0x1000, bytes 10 00, which the reader shifts left by 4 to get 0x10000 back.
      uint8_t value[2] = {static_cast<uint8_t>((a >> 16) * 0x1000 >> 8),
                          static_cast<uint8_t>((a >> 16) * 0x1000)};
      out += formats::FormatHexRecord(formats::kHexExtendedSegment, 0, value) + "\r\n";
      segment = a >> 16;
    }
    // The last record may run past the end of the range, not past the image.
    size_t count = static_cast<size_t>(std::min<int64_t>(n, int64_t{kImageBytes} - a));
    out += formats::FormatHexRecord(formats::kHexData, static_cast<uint16_t>(a & 0xFFFF),
                                    std::span<const uint8_t>(doc.image.data() + a, count)) +
           "\r\n";
  }
  // The first 0x1A introduces the comment and the second, written below, the trailer; ReadCrdText
  // searches for both after the end record.
  out += ":00000001FF\r\n\x1A";
  out += doc.comment + "\r\n\x1A";
  AppendTrailer(out, doc, view);
  return out;
}

namespace {

// The next line of `text` from `pos`, without its CR LF; `pos` moves past
// it. False when the line is longer than kMaxCrdLineChars.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line) {
  size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(pos, end - pos);
  // The last line may lack its line feed; the cap then leaves pos at the end of the text, which
  // ends the caller's loop.
  pos = std::min(end + 1, text.size());
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.size() <= kMaxCrdLineChars;
}

std::string LongLineError(int number) {
  return platform::StrPrintf("Line %d is longer than %zu characters.", number, kMaxCrdLineChars);
}

}  // namespace

// The document is set up for the chip before the records are read, so a failure further down
// leaves it partly filled. `why` is set only for an overlong line or an unknown chip; other
// failures return false without a text.
bool ReadCrdText(CGlfDoc& doc, CrdViewState& view, std::string_view rest, std::string* why) {
  if (rest.empty()) return false;
  size_t pos = 0;
  std::string_view first_line;
  if (!NextLine(rest, pos, first_line)) {
    if (why) *why = LongLineError(1);
    return false;
  }
  std::string first(first_line);

  const chipdb::CChipDatabase* db = doc.App().db;
  if (!db) return false;
  const chipdb::CChipDB* found = nullptr;
  size_t id_end = 0;
  for (const auto& chip : db->chips) {
    for (const std::string& id : chip->id_strings) {
      // The blank after the ID keeps a short ID from matching the start of a longer one: "ML71"
      // isn't found in " ;ML71A ". The first chip in database order with a matching ID wins.
      size_t at = first.find(" ;" + id + " ");
      // A header saved without a time ends right after the ID string.
      std::string tail = " ;" + id;
      if (at == std::string::npos && first.size() >= tail.size() &&
          first.compare(first.size() - tail.size(), tail.size(), tail) == 0) {
        at = first.size() - tail.size();
      }
      if (at != std::string::npos) {
        found = chip.get();
        // Just behind the ID, where the " ;" of the next field begins; the 2 is the length of the
        // " ;" before the ID.
        id_end = at + id.size() + 2;
        break;
      }
    }
    if (found) break;
  }
  if (!found) {
    if (why) *why = kChipNotInDatabase;
    return false;
  }
  // The image starts out blank, so bytes that no record covers hold the chip's blank value.
  if (!doc.SetupForChip(found, true)) return false;
  if (found->fonts_range_end != 0) {
    size_t at = id_end;
    for (int i = 0; i < 3 && at != std::string::npos; ++i) {
      // Steps over date and time: in " ;ML71A ;26/12/15 ;07h05m09s ;2" the third hit is " ;2".
      // With fewer fields, last_font keeps the range end that SetupForChip gave it.
      at = first.find(" ;", i == 0 ? at : at + 2);
    }
    unsigned value = 0;
    if (at != std::string::npos && std::sscanf(first.c_str() + at, " ;%x", &value) == 1) {
      doc.last_font = value;
    }
  }

  // A bad record only sets `error` and reading goes on; the verdict falls after the loop, which
  // needs a data record, the end record and no error.
  bool error = false, end_seen = false, data_seen = false;
  uint32_t base = 0;
  int number = 1;
  while (pos < rest.size() && !end_seen) {
    std::string_view line;
    ++number;
    if (!NextLine(rest, pos, line)) {
      if (why) *why = LongLineError(number);
      return false;
    }
    if (line.empty() || line[0] != ':') continue;
    formats::HexRecord record;
    if (formats::ParseHexRecord(line, record) != formats::HexError::kNone) {
      error = true;
      continue;
    }
    if (record.type == formats::kHexData) {
      data_seen = true;
      // Data outside the image has no place in a document: the file is bad.
      if (uint64_t{base} + record.offset + record.data.size() > kImageBytes) {
        error = true;
        continue;
      }
      std::copy(record.data.begin(), record.data.end(), doc.image.begin() + base + record.offset);
    } else if (record.type == formats::kHexExtendedSegment && record.data.size() >= 2) {
      base = (uint32_t{record.data[0]} << 8 | record.data[1]) << 4;
    } else if (record.type == formats::kHexEndOfFile) {
      end_seen = true;
    } else {
      // Also reached by a segment record with fewer than two data bytes.
      error = true;
    }
  }
  if (error || !end_seen || !data_seen) return false;

  // The trailer; a file cut off anywhere in it is complete.
  size_t mark = rest.find('\x1A', pos);
  if (mark == std::string_view::npos) return true;
  pos = mark + 1;
  size_t comment_end = rest.find('\n', pos);
  // Without a line feed comment_end is npos, and the minimum makes the comment run to the end of
  // the file.
  std::string_view comment = rest.substr(pos, std::min(comment_end, rest.size()) - pos);
  if (!comment.empty() && comment.back() == '\r') comment.remove_suffix(1);
  doc.comment = std::string(comment);
  if (comment_end == std::string_view::npos) return true;
  mark = rest.find('\x1A', comment_end + 1);
  if (mark == std::string_view::npos) return true;
  std::string_view trailer = rest.substr(mark + 1);
  // The length is checked before the fixed-size copy. A trailer that is too short or has another
  // magic leaves the view and palettes alone, and the document still counts as read.
  if (trailer.size() < kViewHeaderBytes || !HasViewMagic(trailer)) return true;
  std::copy(trailer.begin(), trailer.begin() + kViewHeaderBytes, view.header.begin());
  TakeViewTrailer(doc, view, trailer.substr(kViewHeaderBytes));
  return true;
}

}  // namespace glyph
