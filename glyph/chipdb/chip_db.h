// The character-ROM editor's chip database: chip groups and chip entries as
// the .ZCD scripts declare them. Built once at start and read-only after, so
// documents and views may keep pointers to the entries.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace chipdb {

// Capacities of the records; lines beyond them are bad lines.
inline constexpr size_t kMaxFontConfigs = 10;   // shown; one more record takes late lines
inline constexpr size_t kMaxEditModes = 20;     // per configuration, likewise
inline constexpr size_t kMaxFonts = 16384;      // FONT lines per configuration
inline constexpr size_t kMaxPreCopies = 16;
inline constexpr size_t kMaxConvertBits = 32;
inline constexpr size_t kMaxConfigNameChars = 49;  // a 50-character field with its terminator
inline constexpr size_t kMaxFontNameChars = 5;
inline constexpr size_t kDefaultImageBytes = size_t{1} << 20;

struct FontEntry {
  uint32_t code = 0;
  std::string name;  // at most 5 characters
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // absolute dot coordinates 0-31
  int32_t fixed = 0;
};

struct EditModeEntry {
  std::string name;
  int32_t tile_kind = 0;  // 0 none, 1 fixed tiles, 2 free clipping
  int32_t tiles_across = 0, tiles_down = 0;
  int32_t rounding = 0;  // 0 none, 1 ROUNDING, 2 S_ROUNDING
};

struct FontConfig {
  std::string name;
  int32_t pixel_bits = 0;
  uint32_t font_factor = 0, plane_factor = 0, row_factor = 0, column_factor = 0, offset = 0;
  int32_t bit_count = 0;
  std::array<int32_t, kMaxConvertBits> bit_numbers{};
  int32_t factor = 0;
  int32_t max_width = 0, max_height = 0;
  // The font count is fonts.size(); the record grows with its FONT lines
  // instead of holding all 16384 entries.
  std::vector<FontEntry> fonts;
  uint32_t edit_mode_count = 0;
  std::array<EditModeEntry, kMaxEditModes + 1> edit_modes{};
};

class CGroupDB {
 public:
  std::string name;
  std::string description;  // lines joined with "\n"
};

class CChipDB {
 public:
  std::string name;
  std::string version = "V2.00";
  std::string required_version = "V0.00";
  int32_t group = -1;
  int32_t read_only = 0;
  std::string description;
  int32_t max_fonts = 0;
  uint32_t fonts_range_start = 0, fonts_range_end = 0;  // end 0: no range
  int32_t elf_form = 0;
  int32_t record_length = 16;
  uint32_t start_address = 0;
  int32_t start_step = 0;
  uint32_t end_address = 0;
  int32_t end_step = 0;
  uint32_t pre_copy_count = 0;
  std::array<uint32_t, kMaxPreCopies> pre_copy_source{}, pre_copy_length{}, pre_copy_destination{};
  uint32_t pixel_bits_mask = 0;
  std::vector<std::string> id_strings;
  int32_t core = 43;
  int32_t clip_width = 8;
  int32_t blank_data = 0;
  int32_t off_data = 0;
  std::string default_image_file;
  uint32_t font_config_count = 0;
  std::array<FontConfig, kMaxFontConfigs + 1> font_configs{};
  int32_t default_image_loaded = 0;
  // Empty until the default image is read; then kDefaultImageBytes long.
  std::vector<uint8_t> default_image;

  // The configuration and edit mode that section keys act on.
  FontConfig& CurrentConfig() { return font_configs[font_config_count]; }
  EditModeEntry& CurrentEditMode() {
    FontConfig& config = CurrentConfig();
    return config.edit_modes[config.edit_mode_count];
  }
};

class CChipDatabase {
 public:
  std::vector<std::unique_ptr<CGroupDB>> groups;
  std::vector<std::unique_ptr<CChipDB>> chips;
  std::string folder;  // where the scripts were found, ending in '/'

  // Chip and group names are compared without regard to case.
  const CChipDB* FindChip(std::string_view name) const;
  // The entry whose ID strings hold `id`, compared exactly.
  const CChipDB* FindChipById(std::string_view id) const;
  const CGroupDB* Group(int32_t index) const;
  int32_t FindGroupIndex(std::string_view name) const;

  // Registers a group: an existing one of that name gets the description.
  void RegisterGroup(const CGroupDB& group);
  // The index of the named group, appended with an empty description when new.
  int32_t GroupIndex(std::string_view name);
  // A copy of `chip` replaces the entry of the same name in place or is appended.
  void RegisterChip(const CChipDB& chip);
};

}  // namespace chipdb
