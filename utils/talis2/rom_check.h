// The state of one ROM check run: the HEX image and its written map, the
// chip and ROM kind, the option areas, the font table, the report being
// written, and the fatal exit that ends a run with its code.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text_writer.h"

namespace talis2 {

// The program's own version, with its trailing blank (REQUIREDTALIS and the
// report headers use it as it stands).
inline constexpr char kTalisVersion[] = "2.21 ";

inline constexpr uint32_t kImageBytes = 0x100000;
inline constexpr uint32_t kOptionDataBytes = 0x10000;
inline constexpr int kFontCount = 1024;
inline constexpr int kFontRows = 32;
inline constexpr size_t kMaxMessageChars = 4095;
inline constexpr size_t kMaxComments = 10;
inline constexpr size_t kCommentChars = 40;

// RomKind
inline constexpr int kRomUnset = 0, kRomMask = 1, kRomOtp = 2, kRomFlash = 3;

// The end of a run. Thrown by TALIS_ERR and by END (code 0, no message);
// the program prints and records the message, writes the report and exits
// with the code.
struct TalisExit {
  int code = 0;
  std::string message;
  bool has_message = true;
  // Why, when the system gave a reason: said on a line of its own after
  // the message's line.
  std::string reason;
};

// Formats at most 4095 characters and ends the run with `code`.
[[noreturn]] void TALIS_ERR(int code, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

struct GlyphWindow {
  int first_column = 0, column_count = 0, first_row = 0, row_count = 0, style = 0;
};

class RomCheck {
 public:
  RomCheck();

  std::vector<uint8_t> image;    // kImageBytes, 0xFF where nothing was written
  std::vector<uint8_t> written;  // one flag per image byte
  int rom_kind = kRomUnset;
  std::string chip_name;
  std::string hex_path;
  std::vector<std::string> comments;

  // The report: collected and written whole at the end of the run.
  formats::CrLfWriter report;
  bool report_open = false;
  std::string report_path;

  uint32_t rom_size = 0;
  uint32_t opt_pos = 0, opt_size = 0, opt_pos2 = 0, opt_size2 = 0;
  std::vector<uint8_t> option_data;  // kOptionDataBytes
  uint8_t blank = 0;
  std::vector<std::array<uint16_t, kFontRows>> font_table;  // kFontCount fonts
  GlyphWindow glyph;
  int select_counter = 0;
  std::string select_list;
  std::string db_version = "1.00 ";
  std::string opt_version;
  bool skip = false;
  // An IF without its ENDIF, a SELECT_BEGIN without its SELECT_END: END refuses
  // to pass a script whose test or selection was never closed.
  bool if_open = false;
  bool select_open = false;

  // The local time of the report headers; tests set a fixed one.
  std::function<std::tm()> clock;

  // The image address of option offset o.
  uint32_t OptionAddress(uint32_t offset) const {
    return offset < opt_size ? opt_pos + offset : opt_pos2 + (offset - opt_size);
  }

  // Writes formatted text (at most 4095 characters) to the report.
  void ReportPrintf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

// Entry i is i with its bit order reversed.
const std::array<uint8_t, 256>& BitReversalTable();

// AddCommentWord: joins words with single spaces into lines of at most 40
// characters; longer words and words after the tenth full line are dropped.
void AddCommentWord(std::vector<std::string>& lines, std::string_view word);

// Case-insensitive byte order, as the system's stricmp has it.
int CompareNoCase(std::string_view a, std::string_view b);

}  // namespace talis2
