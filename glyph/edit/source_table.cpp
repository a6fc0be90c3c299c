/*
 * Prints font bytes from the document image as source text. The chip's core and the command pick
 * one set of format strings, and a single loop in GenerateSourceTable serves every dialect by
 * printing through that set. The font blocks are gathered first and the header is put in front at
 * the end, because its numbers are known only then.
 */
#include "glyph/edit/source_table.h"

#include "glyph/doc/dot_map.h"
#include "platform/strformat.h"

namespace glyph {

namespace {

// The label, comment and block_end are printed once a font, prefix and line_end once a line, and
// byte once a value. The header is handed the configuration name, the number of entries and the
// bytes per font, in that order; a format that uses only the name ignores the rest.
struct TableFormat {
  const char* header;
  const char* label;
  const char* comment;
  const char* prefix;
  const char* byte;
  const char* line_end;
  const char* block_end;
  const char* trailer;
};

// The leading zero in the byte format keeps a value such as 0ffh a number; without it the
// assembler would read ffh as a symbol.
constexpr TableFormat kAsm = {"; CGRAM data (mode:%s)\r\n", "Font_%s:", " ; Font-%s\r\n",
                              "\tdb\t", "0%02xh", "\r\n", "", ""};
constexpr TableFormat kGas = {"/* CGRAM data (mode:%s) */\r\n", "Font_%s:", " /* Font-%s */\r\n",
                              "\t.byte\t", "0x%02x", "\r\n", "", ""};
constexpr TableFormat kAsmData = {"", "", "", "\tdb\t", "0%02xh", "\r\n", "", ""};
constexpr TableFormat kGasData = {"", "", "", "\t.byte\t", "0x%02x", "\r\n", "", ""};
constexpr TableFormat kC = {
    "/* CGRAM data (mode:%s) */\r\nconst unsigned char CGRAM[%d][%d] = {\r\n", "",
    "\t{ /* Font-%s */\r\n", "\t\t", "0x%02x", ",\r\n", "\t},\r\n", "};\r\n"};
constexpr TableFormat kCRom = {
    "/* CGRAM data (mode:%s) */\r\nunsigned char _rom CGRAM[%d][%d] = {\r\n", "",
    "\t{ /* Font-%s */\r\n", "\t\t", "0x%02x", ",\r\n", "\t},\r\n", "};\r\n"};
constexpr TableFormat kCData = {"", "", "", "\t\t", "0x%02x", ",\r\n", "", ""};

// Variant 0 (core 42), 1 (the rest), 2 (core 44) by command.
constexpr const TableFormat* kFormats[3][4] = {
    {&kAsm, &kAsmData, &kC, &kCData},
    {&kAsm, &kAsmData, &kCRom, &kCData},
    {&kGas, &kGasData, &kC, &kCData},
};

// The format strings are the table's own, never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... Args>
std::string Format(const char* format, Args... args) {
  if (!*format) return {};
  return platform::StrPrintf(format, args...);
}
#pragma GCC diagnostic pop

// Every character but ASCII letters and digits becomes an underscore, so "A-1" gives "A_1", while
// the comment beside the label keeps the name as it is.
std::string LabelName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) c = '_';
  }
  return out;
}

}  // namespace

std::string GenerateSourceTable(const CGlfDoc& doc, const chipdb::FontConfig& config,
                                const std::vector<size_t>& entries, int command) {
  // The command is used as an array index below, so anything outside the four has to be turned
  // away first.
  if (command < kSourceAssembler || command > kSourceCData || !doc.chip) return {};
  int variant = doc.chip->core == 42 ? 0 : doc.chip->core == 44 ? 2 : 1;
  const TableFormat& f = *kFormats[variant][command - kSourceAssembler];
  // At least 1, since the loop below takes remainders by it.
  int width = doc.chip->clip_width > 0 ? doc.chip->clip_width : 1;

  std::string text;
  int last_count = 0;
  for (size_t entry : entries) {
    if (entry >= config.fonts.size()) continue;
    const std::string& name = config.fonts[entry].name;
    ByteRange range = FontByteRange(doc, config, entry);
    // Both ends are inclusive: 0x100 to 0x10F is 16 bytes. A range whose highest lies below its
    // lowest counts as empty.
    int count = range.highest >= range.lowest ? static_cast<int>(range.highest - range.lowest + 1)
                                              : 0;
    std::string block = Format(f.label, LabelName(name).c_str());
    block += Format(f.comment, name.c_str());
    for (int i = 0; i < count; ++i) {
      if (i % width == 0) block += f.prefix;
      block += Format(f.byte, unsigned{doc.image[range.lowest + i]});
      // With 10 bytes at a width of 8, the line ends after the eighth and the tenth byte, and
      // commas follow the others.
      block += ((i + 1) % width != 0 && i + 1 < count) ? "," : f.line_end;
    }
    block += f.block_end;
    // Fonts at falling addresses are listed last first, in ROM order.
    if (static_cast<int32_t>(config.font_factor) > 0) {
      text += block;
    } else {
      text.insert(0, block);
    }
    last_count = count;
  }
  return Format(f.header, config.name.c_str(), static_cast<int>(entries.size()), last_count) +
         text + f.trailer;
}

}  // namespace glyph
