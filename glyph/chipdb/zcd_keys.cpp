// The key table of a .ZCD chip block. Values are read with the scanf forms
// the scripts have always used; each row names its token count.
#include <algorithm>
#include <cstdio>

#include "glyph/chipdb/zcd_script.h"

namespace chipdb {

namespace {

using Tokens = std::vector<std::string>;

// ApplyZcdKey checks the two limits before it calls apply, so a handler may index the tokens below
// min_tokens without looking at the size. A handler that reads further, as Font does for its fifth
// token, has to check for itself. Lowering a minimum therefore means adding checks in the handler.
struct KeyRow {
  const char* key;
  size_t min_tokens;  // the key counts as one
  size_t max_tokens;  // 0: no upper limit
  bool (*apply)(CChipDB& chip, const Tokens& t, int language);
};

// The name at position language + 1 when the line has one there, else token 1.
std::string NameByLanguage(const Tokens& t, int language, size_t max_chars) {
  // Token 0 is the key, so language 0 reads t[1] and language 1 reads t[2]. A line with a single
  // name gives that name for language 1 too, and a negative language also lands on t[1].
  size_t at = language >= 0 ? static_cast<size_t>(language) + 1 : 1;
  const std::string& name = at < t.size() ? t[at] : t[1];
  return name.substr(0, max_chars);
}

bool Version(CChipDB& c, const Tokens& t, int) { c.version = t[1]; return true; }
bool RequiredGlf(CChipDB& c, const Tokens& t, int) { c.required_version = t[1]; return true; }
bool ReadOnly(CChipDB& c, const Tokens&, int) { c.read_only = 1; return true; }

// Repeated lines add up: three of them give one text with two line breaks. The break goes in only
// when some text is already there, so the result does not begin with one.
bool Description(CChipDB& c, const Tokens& t, int) {
  if (!c.description.empty()) c.description += "\n";
  c.description += t[1];
  return true;
}

bool ClearDescription(CChipDB& c, const Tokens&, int) { c.description.clear(); return true; }

bool FontsRange(CChipDB& c, const Tokens& t, int) {
  unsigned start, end;
  // Both numbers are hexadecimal and go to locals first. A token such as "20-" yields one value,
  // is refused, and leaves the previous range in place.
  if (std::sscanf(t[1].c_str(), "%X-%X", &start, &end) != 2) return false;
  c.fonts_range_start = start;
  c.fonts_range_end = end;
  return true;
}

// "%x,%d" with the step optional; false when not even the address parses.
bool AddressStep(const std::string& token, uint32_t& address, int32_t& step) {
  // sscanf does not touch s when the comma part is missing, so "8000" gives address 0x8000 with
  // step 0. "8000,32" gives the same address with step 32: the address is hexadecimal, the step
  // decimal.
  unsigned a = 0;
  int s = 0;
  if (std::sscanf(token.c_str(), "%x,%d", &a, &s) < 1) return false;
  address = a;
  step = s;
  return true;
}

bool FileFormat(CChipDB& c, const Tokens& t, int) {
  CChipDB next = c;  // a bad line changes nothing
  if (t[1] == "ELF") {
    next.elf_form = 1;
  } else {
    int length = 0;
    // A record holds 1 to 255 data bytes; other lengths could never be written.
    if (std::sscanf(t[1].c_str(), "HEX%d", &length) != 1 || length < 1 || length > 255) {
      return false;
    }
    next.elf_form = 0;
    next.record_length = length;
  }
  // The start token can parse and the end token still fail. Both write into the copy, so such a
  // line does not leave a new start beside an old end.
  if (!AddressStep(t[2], next.start_address, next.start_step) ||
      !AddressStep(t[3], next.end_address, next.end_step)) {
    return false;
  }
  c.elf_form = next.elf_form;
  c.record_length = next.record_length;
  c.start_address = next.start_address;
  c.start_step = next.start_step;
  c.end_address = next.end_address;
  c.end_step = next.end_step;
  return true;
}

// The form is source/length-destination, all hexadecimal: "100/20-300" makes ApplyPreCopies move
// 0x20 bytes from 0x100 to 0x300.
bool PreCopy(CChipDB& c, const Tokens& t, int) {
  unsigned source, length, destination;
  if (std::sscanf(t[1].c_str(), "%x/%x-%x", &source, &length, &destination) != 3) return false;
  // The count is also the index of the next free slot, so this check must stay ahead of the three
  // array writes.
  if (c.pre_copy_count >= kMaxPreCopies) return false;
  c.pre_copy_source[c.pre_copy_count] = source;
  c.pre_copy_length[c.pre_copy_count] = length;
  c.pre_copy_destination[c.pre_copy_count] = destination;
  ++c.pre_copy_count;
  return true;
}

// Every token after the key is an ID, and further lines append. The order matters: WriteCrdElf
// stores id_strings[0] in the file, and ReadCrdElf finds the chip again by it.
bool IdString(CChipDB& c, const Tokens& t, int) {
  c.id_strings.insert(c.id_strings.end(), t.begin() + 1, t.end());
  return true;
}

// CORE and CLIP_WIDTH: an unparsable value leaves the field as it was.
bool Core(CChipDB& c, const Tokens& t, int) {
  std::sscanf(t[1].c_str(), "%d", &c.core);
  return true;
}

bool ClipWidth(CChipDB& c, const Tokens& t, int) {
  std::sscanf(t[1].c_str(), "%d", &c.clip_width);
  return true;
}

// The old value survives an unparsable token here as well, but unlike CORE the line is reported as
// bad.
bool BlankData(CChipDB& c, const Tokens& t, int) {
  return std::sscanf(t[1].c_str(), "%d", &c.blank_data) == 1;
}

bool OffData(CChipDB& c, const Tokens& t, int) {
  return std::sscanf(t[1].c_str(), "%d", &c.off_data) == 1;
}

bool DefaultGlf(CChipDB& c, const Tokens& t, int) { c.default_image_file = t[1]; return true; }

// Depth and factor go back to 1 here, so this line has to come before the PIXEL_BITS and FACTOR
// lines of the same configuration; placed after them it would undo them.
bool FontConfigKey(CChipDB& c, const Tokens& t, int language) {
  FontConfig& config = c.CurrentConfig();
  config.name = NameByLanguage(t, language, kMaxConfigNameChars);
  config.pixel_bits = 1;
  config.factor = 1;
  return true;
}

bool PixelBits(CChipDB& c, const Tokens& t, int) {
  int bits;
  if (std::sscanf(t[1].c_str(), "%d", &bits) != 1 || bits < 1 || bits > 4) return false;
  c.CurrentConfig().pixel_bits = bits;
  // Depth d sets bit d - 1, so depths 1 and 4 together give 0x9. The mask gathers the depths of
  // the whole chip and decides which palettes the document and colour files hold, and so how long
  // the palette block is.
  c.pixel_bits_mask |= 1u << (bits - 1);
  return true;
}

bool Factor(CChipDB& c, const Tokens& t, int) {
  return std::sscanf(t[1].c_str(), "%d", &c.CurrentConfig().factor) == 1;
}

// Everything is parsed into locals before the configuration is touched, so one unreadable bit
// number late in the line leaves the earlier conversion intact.
bool Convert(CChipDB& c, const Tokens& t, int) {
  unsigned f[5];
  if (std::sscanf(t[1].c_str(), "%x/%x/%x/%x/%x", &f[0], &f[1], &f[2], &f[3], &f[4]) != 5) {
    return false;
  }
  // Key and factor token are taken off. The table demands five tokens, so at least three bit
  // numbers remain and the unsigned subtraction cannot wrap.
  size_t bit_count = t.size() - 2;
  if (bit_count > kMaxConvertBits) return false;
  std::array<int32_t, kMaxConvertBits> bits{};
  for (size_t i = 0; i < bit_count; ++i) {
    if (std::sscanf(t[i + 2].c_str(), "%d", &bits[i]) != 1) return false;
  }
  FontConfig& config = c.CurrentConfig();
  config.font_factor = f[0];
  config.plane_factor = f[1];
  config.row_factor = f[2];
  config.column_factor = f[3];
  config.offset = f[4];
  config.bit_count = static_cast<int32_t>(bit_count);
  config.bit_numbers = bits;
  return true;
}

bool Font(CChipDB& c, const Tokens& t, int) {
  FontConfig& config = c.CurrentConfig();
  if (config.fonts.size() >= kMaxFonts) return false;
  FontEntry font;
  unsigned code;
  if (std::sscanf(t[1].c_str(), "%x", &code) != 1) return false;
  font.code = code;
  font.name = t[2].substr(0, kMaxFontNameChars);
  // An entry with an empty name skips the rectangle, though its token must still be present. It is
  // pushed like the others and keeps its position in the list.
  if (!font.name.empty()) {
    int x0, y0, x1, y1;
    if (std::sscanf(t[3].c_str(), "%d/%d/%d/%d", &x0, &y0, &x1, &y1) != 4) return false;
    // Dots are bits of 32-bit rows: a rectangle outside 0-31 or turned
    // inside out has no place on the chip.
    auto dot = [](int v) { return v >= 0 && v <= 31; };
    if (!dot(x0) || !dot(y0) || !dot(x1) || !dot(y1) || x1 < x0 || y1 < y0) return false;
    font.x0 = x0;
    font.y0 = y0;
    font.x1 = x1;
    font.y1 = y1;
    // The corners are inclusive: "0/0/7/15" is 8 dots wide and 16 high. Nothing below can refuse
    // the line, so the maxima grow only for a font that is really added.
    config.max_width = std::max(config.max_width, x1 - x0 + 1);
    config.max_height = std::max(config.max_height, y1 - y0 + 1);
  }
  font.fixed = t.size() > 4 && t[4] == "F" ? 1 : 0;
  config.fonts.push_back(font);
  // This is the largest font count of any configuration of the chip. DataOffset sizes the
  // placement table from it, two bytes per font.
  c.max_fonts = std::max(c.max_fonts, static_cast<int32_t>(config.fonts.size()));
  return true;
}

bool EditMode(CChipDB& c, const Tokens& t, int language) {
  c.CurrentEditMode().name = NameByLanguage(t, language, kMaxConfigNameChars);
  return true;
}

// "4X2" gives kind 1 and "FREE4X2" kind 2, both with 4 tiles across and 2 down. The mode is
// changed only once both numbers have been read.
bool Tile(CChipDB& c, const Tokens& t, int) {
  int across, down;
  EditModeEntry& mode = c.CurrentEditMode();
  if (std::sscanf(t[1].c_str(), "FREE%dX%d", &across, &down) == 2) {
    mode.tile_kind = 2;
  } else if (std::sscanf(t[1].c_str(), "%dX%d", &across, &down) == 2) {
    mode.tile_kind = 1;
  } else {
    return false;
  }
  mode.tiles_across = across;
  mode.tiles_down = down;
  return true;
}

bool Rounding(CChipDB& c, const Tokens&, int) { c.CurrentEditMode().rounding = 1; return true; }
bool SRounding(CChipDB& c, const Tokens&, int) { c.CurrentEditMode().rounding = 2; return true; }

// Only this line raises the count; the keys before it just fill the current entry. Testing before
// the increment keeps the count from passing kMaxEditModes.
bool EditModeEnd(CChipDB& c, const Tokens&, int) {
  FontConfig& config = c.CurrentConfig();
  if (config.edit_mode_count >= kMaxEditModes) return false;
  ++config.edit_mode_count;
  return true;
}

// Works like EditModeEnd one level up: a configuration without its end line is not included in
// font_config_count.
bool FontConfigEnd(CChipDB& c, const Tokens&, int) {
  if (c.font_config_count >= kMaxFontConfigs) return false;
  ++c.font_config_count;
  return true;
}

constexpr KeyRow kZcdKeys[] = {
    {"VERSION", 2, 2, Version},
    {"REQUIREDGLF", 2, 2, RequiredGlf},
    {"READ_ONLY", 1, 1, ReadOnly},
    {"DESCRIPTION", 2, 2, Description},
    {"CLEAR_DESCRIPTION", 1, 1, ClearDescription},
    {"FONTS_RANGE", 2, 2, FontsRange},
    {"FILE_FORMAT", 4, 4, FileFormat},
    {"PRE_COPY", 2, 2, PreCopy},
    {"ID_STRING", 2, 0, IdString},
    {"CORE", 2, 2, Core},
    {"CLIP_WIDTH", 2, 2, ClipWidth},
    {"BLANK_DATA", 2, 2, BlankData},
    {"OFF_DATA", 2, 2, OffData},
    {"DEFAULT_GLF", 2, 2, DefaultGlf},
    {"FONT_CONFIG", 2, 0, FontConfigKey},
    {"PIXEL_BITS", 2, 2, PixelBits},
    {"FACTOR", 2, 2, Factor},
    {"CONVERT", 5, 0, Convert},
    {"FONT", 4, 0, Font},
    {"EDIT_MODE", 2, 0, EditMode},
    {"TILE", 2, 2, Tile},
    {"ROUNDING", 1, 1, Rounding},
    {"S_ROUNDING", 1, 1, SRounding},
    {"EDIT_MODE_END", 1, 1, EditModeEnd},
    {"FONT_CONFIG_END", 1, 1, FontConfigEnd},
};

}  // namespace

// Needs at least one token. Keys are compared exactly, case included, and the first row that
// matches settles the line: a wrong token count is refused at once, as is an unknown key.
bool ApplyZcdKey(CChipDB& chip, const std::vector<std::string>& tokens, int language) {
  for (const KeyRow& row : kZcdKeys) {
    if (tokens[0] != row.key) continue;
    if (tokens.size() < row.min_tokens) return false;
    if (row.max_tokens != 0 && tokens.size() > row.max_tokens) return false;
    return row.apply(chip, tokens, language);
  }
  return false;
}

}  // namespace chipdb
