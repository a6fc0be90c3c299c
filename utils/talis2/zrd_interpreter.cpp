// The keyword table of the ROM check scripts and the keywords that check
// the option areas, the ROM size and the blank data.
#include "utils/talis2/zrd_interpreter.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/strformat.h"
#include "platform/text.h"
#include "utils/talis2/zrd_parse.h"

namespace talis2 {

namespace {

// Runs one tokenized script line at a time: the keyword is looked up in a table that holds its
// argument limits and handler, and the handler reads or changes the shared RomCheck. A handler
// returns false for a line it cannot accept, while a failed check on the chip data leaves through
// TALIS_ERR with an exit code. Order matters for the option areas: position before size, and the
// first area before the second, whose position is read from the first and whose bytes are stored
// behind it. IF and SELECT keep their progress in RomCheck between lines.
constexpr size_t kAny = ~size_t{0};

// All arguments must hold for the lines that follow to run. There is one skip flag and no stack,
// so an IF inside a region replaces the state of the one before it.
bool If(RomCheck& rc, ZrdArgs args) {
  rc.skip = false;
  rc.if_open = true;
  bool all = true;
  // The loop goes on after a failed condition, so a malformed later argument still refuses the
  // line.
  for (const std::string& a : args) {
    if (a == "MASK") {
      all = all && rc.rom_kind == kRomMask;
    } else if (a == "OTP" || a == "FLASH") {
      all = all && (rc.rom_kind == kRomOtp || rc.rom_kind == kRomFlash);
    } else {
      ZrdCondition c;
      // These offsets address the whole image, unlike those of SELECT or ID_VALUE, which count
      // within the option data.
      if (!ParseCondition(a, c) || c.offset >= kImageBytes) return false;
      all = all && c.Holds(rc.image[c.offset]);
    }
  }
  rc.skip = !all;
  return true;
}

bool EndIf(RomCheck& rc, ZrdArgs) {
  rc.skip = false;
  rc.if_open = false;
  return true;
}

// Ends the run with code 11 when the version the script asks for sorts after this program's own.
// The comparison is between strings, not numbers.
bool RequiredTalis(RomCheck&, ZrdArgs args) {
  if (CompareNoCase(kTalisVersion, args[0]) < 0) {
    TALIS_ERR(11, "Required new TALIS2.EXE for this chip\n");
  }
  return true;
}

bool Version(RomCheck& rc, ZrdArgs args) {
  rc.db_version = args[0];
  return true;
}

// Lets a keyword be accepted, with whatever arguments, and have no effect.
bool Nothing(RomCheck&, ZrdArgs) { return true; }

bool Type(RomCheck& rc, ZrdArgs args) {
  if (args[0] == "MASK") rc.rom_kind = kRomMask;
  else if (args[0] == "OTP") rc.rom_kind = kRomOtp;
  else if (args[0] == "FLASH") rc.rom_kind = kRomFlash;
  else return false;
  return true;
}

bool Name(RomCheck& rc, ZrdArgs args) {
  rc.chip_name = args[0].substr(0, 255);
  return true;
}

// Each address below the first argument must have been written, and none from the second one on.
// HEX_SIZE 4000 8000 thus leaves 0x4000 to 0x7FFF free to be either.
bool HexSize(RomCheck& rc, ZrdArgs args) {
  uint32_t size, limit;
  if (!ParseZrdAddress(rc, args[0], size) || size > kImageBytes) return false;
  // Without a second argument the size is also the limit, so the written bytes must match it
  // exactly.
  limit = size;
  if (args.size() == 2 && (!ParseZrdAddress(rc, args[1], limit) || limit > kImageBytes)) {
    return false;
  }
  for (uint32_t a = 0; a < size; ++a) {
    if (!rc.written[a]) TALIS_ERR(5, "%05X data missing\n", a);
  }
  for (uint32_t a = limit; a < kImageBytes; ++a) {
    if (rc.written[a]) TALIS_ERR(5, "%05X exceed address\n", a);
  }
  return true;
}

// Takes the position without a range check; OPT_SIZE checks it together with the size before
// copying.
bool OptPos(RomCheck& rc, ZrdArgs args) { return ParseZrdAddress(rc, args[0], rc.opt_pos); }

bool OptSize(RomCheck& rc, ZrdArgs args) {
  uint32_t size;
  // The sum is taken in 64 bits so that a large opt_pos cannot wrap around and pass.
  if (!ScanHex(args[0], size) || size > kOptionDataBytes ||
      uint64_t{rc.opt_pos} + size > kImageBytes) {
    return false;
  }
  rc.opt_size = size;
  // Copies the area as it is now; a later change of opt_pos has no effect on option_data until
  // OPT_SIZE runs again.
  std::memcpy(rc.option_data.data(), rc.image.data() + rc.opt_pos, size);
  return true;
}

// The argument is an offset into the option data, where four bytes hold the position of the second
// area. OPT_SIZE must have copied them before.
bool OptPos2(RomCheck& rc, ZrdArgs args) {
  uint32_t offset;
  if (!ParseZrdAddress(rc, args[0], offset) || uint64_t{offset} + 4 > kOptionDataBytes) {
    return false;
  }
  const uint8_t* p = rc.option_data.data() + offset;
  // The low byte comes first: 00 90 00 00 gives 0x9000. The top byte is cast before the shift
  // because shifting it as an int could reach the sign bit.
  rc.opt_pos2 = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  return true;
}

bool OptSize2(RomCheck& rc, ZrdArgs args) {
  uint32_t size;
  if (!ScanHex(args[0], size) || uint64_t{rc.opt_size} + size > kOptionDataBytes ||
      uint64_t{rc.opt_pos2} + size > kImageBytes) {
    return false;
  }
  rc.opt_size2 = size;
  // The second area follows the first directly, so opt_size has to be final here. With opt_size
  // 0x40, its first byte lands at option offset 0x40.
  std::memcpy(rc.option_data.data() + rc.opt_size, rc.image.data() + rc.opt_pos2, size);
  return true;
}

bool RomSize(RomCheck& rc, ZrdArgs args) {
  uint32_t size;
  if (!ScanHex(args[0], size) || size > kImageBytes) return false;
  rc.rom_size = size;
  return true;
}

// GET_ROM_SIZE, GET_ROM_SIZE2 and GET_ROM_SIZE3: the option value must be
// one of the sizes read as hex; the ROM size is that size read as decimal.
bool GetRomSize(RomCheck& rc, ZrdArgs args, int bytes, int add_kb) {
  uint32_t offset;
  uint8_t b1, b2 = 0;
  if (!ScanHex(args[0], offset) || !OptionByte(rc, offset, b1)) return false;
  if (bytes == 2 && !OptionByte(rc, offset + 1, b2)) return false;
  // Two-byte values have their high byte first, the reverse of the position read by OPT_POS2.
  uint32_t value = bytes == 2 ? (uint32_t{b1} << 8 | b2) : b1;
  for (const std::string& a : args.subspan(1)) {
    uint32_t hex;
    int kb;
    if (!ScanHex(a, hex) || !ScanDec(a, kb)) return false;
    // Byte 0x64 matches the argument "64", whose decimal reading then gives 64 KB, or 96 KB if
    // add_kb were 32.
    if (hex != value) continue;
    int64_t size = (int64_t{kb} + add_kb) * 1024;
    // A size that does not fit the image would send later checks outside it.
    if (size < 0 || size > kImageBytes) return false;
    rc.rom_size = static_cast<uint32_t>(size);
    return true;
  }
  // TALIS_ERR does not return, so no value is needed after it. It is reached when none of the
  // listed sizes matches.
  TALIS_ERR(1, "ROM size illegal[%04X]\n", rc.OptionAddress(offset));
}

bool GetRomSize1(RomCheck& rc, ZrdArgs args) { return GetRomSize(rc, args, 1, 0); }
bool GetRomSize2(RomCheck& rc, ZrdArgs args) { return GetRomSize(rc, args, 2, 0); }
bool GetRomSize3(RomCheck& rc, ZrdArgs args) { return GetRomSize(rc, args, 2, 32); }

bool GetVersion(RomCheck& rc, ZrdArgs args) {
  // Indexed by the low four bits of the second byte; zero prints as a blank where the other digits
  // print as hex.
  static const char kLastDigit[] = " 123456789ABCDEF";
  uint32_t offset;
  uint8_t b1, b2;
  if (!ScanHex(args[0], offset) || !OptionByte(rc, offset, b1) ||
      !OptionByte(rc, offset + 1, b2)) {
    return false;
  }
  // Bytes 0x12 and 0x3A give "1.23A", and 0x12 with 0x30 gives "1.23 ".
  rc.opt_version = platform::StrPrintf("%X.%X%X%c", b1 >> 4, b1 & 0xF, b2 >> 4, kLastDigit[b2 & 0xF]);
  return true;
}

// ID_VALUE and RAM_VALUE: a zero option byte passes, else the condition must hold.
bool CheckValue(RomCheck& rc, ZrdArgs args, const char* message) {
  ZrdCondition c;
  uint8_t byte;
  if (!ParseCondition(args[0], c) || !OptionByte(rc, c.offset, byte)) return false;
  // The message is a format that must take the image address first and the byte second.
  if (byte != 0 && !c.Holds(byte)) TALIS_ERR(1, message, rc.OptionAddress(c.offset), byte);
  return true;
}

bool IdValue(RomCheck& rc, ZrdArgs args) {
  return CheckValue(rc, args, "Chip fix data missmatch [%04X]:%02X");
}

bool RamValue(RomCheck& rc, ZrdArgs args) {
  return CheckValue(rc, args, "RAM size data is not correct [%04X]:%02X");
}

bool BlankData(RomCheck& rc, ZrdArgs args) {
  uint32_t byte;
  if (!ScanHex(args[0], byte) || byte > 0xFF) return false;
  rc.blank = static_cast<uint8_t>(byte);
  return true;
}

bool BlankCheck(RomCheck& rc, ZrdArgs args) {
  uint32_t start, end;
  if (!ParseZrdAddress(rc, args[0], start) || !ParseZrdAddress(rc, args[1], end)) return false;
  if (start > end) return true;
  // The end is inclusive, so it has to be a valid image address itself.
  if (end >= kImageBytes) return false;
  // An area of size zero must not be jumped over, since the address would stay where it is and the
  // loop would not end. A start inside an area misses its first byte, so the rest of that area is
  // compared like other data.
  for (uint64_t a = start; a <= end;) {
    // The option areas hold data of their own; the walk jumps over them
    // when it reaches their first byte.
    if (rc.opt_size != 0 && a == rc.opt_pos) {
      a += rc.opt_size;
    } else if (rc.opt_size2 != 0 && a == rc.opt_pos2) {
      a += rc.opt_size2;
    } else {
      if (rc.image[a] != rc.blank) {
        TALIS_ERR(4, "Nonuse data(%02X) check error: address=0x%05X\n", rc.blank,
                  static_cast<unsigned>(a));
      }
      ++a;
    }
  }
  return true;
}

// Starts a group from zero; this is the one place that resets the counter.
bool SelectBegin(RomCheck& rc, ZrdArgs) {
  rc.select_open = true;
  rc.select_counter = 0;
  return true;
}

// The conditions of SELECT and INVALID_COMBINATION: whether all hold, and
// their image addresses joined by '/'.
bool AllConditions(const RomCheck& rc, ZrdArgs args, bool& all, std::string& addresses) {
  all = true;
  addresses.clear();
  for (const std::string& a : args) {
    ZrdCondition c;
    bool holds;
    if (!ParseCondition(a, c) || !OptionHolds(rc, c, holds)) return false;
    if (!addresses.empty()) addresses += '/';
    platform::StrAppendf(addresses, "%04X", rc.OptionAddress(c.offset));
    all = all && holds;
  }
  return true;
}

bool Select(RomCheck& rc, ZrdArgs args) {
  bool all;
  // Refills select_list on each call, so the message of SELECT_END names the addresses of the last
  // SELECT and not of the whole group.
  if (!AllConditions(rc, args, all, rc.select_list)) return false;
  if (all) ++rc.select_counter;
  return true;
}

bool SelectEnd(RomCheck& rc, ZrdArgs args) {
  rc.select_open = false;
  // Exactly one SELECT of the group must have held: none is an error, and so are two.
  if (rc.select_counter != 1) {
    TALIS_ERR(1, "%s[%s]\n", args[0].c_str(), rc.select_list.c_str());
  }
  return true;
}

// Works the other way round from the value checks: the run ends when all the conditions hold.
bool InvalidCombination(RomCheck& rc, ZrdArgs args) {
  bool all;
  std::string addresses;
  if (!AllConditions(rc, args.subspan(1), all, addresses)) return false;
  if (all) TALIS_ERR(1, "%s[%s]", args[0].c_str(), addresses.c_str());
  return true;
}

bool FixData(RomCheck& rc, ZrdArgs args) {
  const std::string& t = args[0];
  if (t.size() < 4) return false;
  // std::stoul would throw on text without a number and accept a leading sign or blank, so the
  // four digits are checked first.
  for (size_t i = 0; i < 4; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  uint32_t offset = static_cast<uint32_t>(std::stoul(t.substr(0, 4), nullptr, 16));
  struct Pair {
    unsigned mask, value;
  };
  std::vector<Pair> pairs;
  // Reads the pairs "-mask/value" up to the end of the text; %n tells how far to move on. Anything
  // left over that is not a pair refuses the line before a byte is checked.
  for (size_t pos = 4; pos < t.size();) {
    Pair p;
    int used = 0;
    if (std::sscanf(t.c_str() + pos, "-%2X/%2X%n", &p.mask, &p.value, &used) != 2 || used == 0) {
      return false;
    }
    pairs.push_back(p);
    pos += static_cast<size_t>(used);
  }
  for (size_t i = 0; i < pairs.size(); ++i) {
    uint8_t byte;
    if (!OptionByte(rc, offset + static_cast<uint32_t>(i), byte)) return false;
    // The XOR leaves the differing bits and the mask picks those that count: 0x3C against 30
    // differs in 0x0C, which mask F0 drops.
    if (((byte ^ pairs[i].value) & pairs[i].mask) != 0) {
      TALIS_ERR(1, "Option fix data illegal : address [%04X] %02X-%02X",
                rc.OptionAddress(offset + static_cast<uint32_t>(i)), byte, pairs[i].value);
    }
  }
  return true;
}

// Refuses to finish while an IF or a SELECT group is open. Otherwise it ends the run by throwing
// exit code 0, so it does not return true.
bool End(RomCheck& rc, ZrdArgs) {
  if (rc.if_open || rc.select_open) return false;
  throw TalisExit{0, {}, false, {}};
}

struct KeywordRow {
  const char* keyword;
  bool (*handler)(RomCheck& rc, ZrdArgs args);
  // Set for IF and ENDIF, which must still run in a skipped region because they are what ends it.
  bool runs_while_skipping;
  size_t min_args;
  // Counts exclude the keyword itself; kAny leaves the number open.
  size_t max_args;
};

constexpr KeywordRow kZrdKeywordTable[] = {
    {"IF", If, true, 1, kAny},
    {"ENDIF", EndIf, true, 0, kAny},
    {"REQUIREDTALIS", RequiredTalis, false, 1, 1},
    {"VERSION", Version, false, 1, 1},
    {"IDENTIFY", Nothing, false, 0, kAny},
    {"TYPE", Type, false, 1, 1},
    {"NAME", Name, false, 1, 1},
    {"HEX_SIZE", HexSize, false, 1, 2},
    {"OPT_POS", OptPos, false, 1, 1},
    {"OPT_SIZE", OptSize, false, 1, 1},
    {"OPT_POS2", OptPos2, false, 1, 1},
    {"OPT_SIZE2", OptSize2, false, 1, 1},
    {"ROM_SIZE", RomSize, false, 1, 1},
    {"GET_ROM_SIZE", GetRomSize1, false, 2, kAny},
    {"GET_ROM_SIZE2", GetRomSize2, false, 2, kAny},
    {"GET_ROM_SIZE3", GetRomSize3, false, 2, kAny},
    {"GET_VERSION", GetVersion, false, 1, 1},
    {"ID_VALUE", IdValue, false, 1, 1},
    {"RAM_VALUE", RamValue, false, 1, 1},
    {"BLANK_DATA", BlankData, false, 1, 1},
    {"BLANK_CHECK", BlankCheck, false, 2, 2},
    {"SELECT_BEGIN", SelectBegin, false, 0, 0},
    {"SELECT", Select, false, 1, kAny},
    {"SELECT_END", SelectEnd, false, 1, 1},
    {"INVALID_COMBINATION", InvalidCombination, false, 2, kAny},
    {"FIX_DATA", FixData, false, 1, 1},
    {"GLF_FORMAT_L", ZrdGlfFormatL, false, 1, 1},
    {"GLF_FORMAT_R", ZrdGlfFormatR, false, 1, 1},
    {"GLF_OUTSIDE", ZrdGlfOutside, false, 3, 3},
    {"GLF_FIXED_FONT", ZrdGlfFixedFont, false, 2, 1 + kFontRows},
    {"GLF_COMPARE_FONT", ZrdGlfCompareFont, false, 1, 1},
    {"PRINT_HEADER", ZrdPrintHeader, false, 0, 0},
    {"PRINT", ZrdPrint, false, 1, kAny},
    {"PRINTL", ZrdPrintL, false, 1, kAny},
    {"TEXT", ZrdText, false, 1, 1},
    {"FORM_FEED", ZrdFormFeed, false, 0, 1},
    {"GLF_DEFINE", ZrdGlfDefine, false, 1, 1},
    {"PRINT_GLF_HEADER", ZrdPrintGlfHeader, false, 0, 1},
    {"PRINT_GLF", ZrdPrintGlf, false, 2, 2},
    {"END", End, false, 0, kAny},
};
// Adding or removing a row means changing this count as well.
static_assert(std::size(kZrdKeywordTable) == 40);

}  // namespace

// Accepts a plain hex number, or ROM_END or OPT_POS with an optional hex offset. The result is not
// checked against the image here; callers that index with it do so.
bool ParseZrdAddress(const RomCheck& rc, const std::string& text, uint32_t& value) {
  struct Base {
    const char* name;
    uint32_t value;
  };
  // The name OPT_POS stands for the position of the second option area, and ROM_END for the size
  // set so far.
  const Base bases[] = {{"ROM_END", rc.rom_size}, {"OPT_POS", rc.opt_pos2}};
  for (const Base& base : bases) {
    std::string name = base.name;
    if (text == name) {
      value = base.value;
      return true;
    }
    unsigned n;
    if (std::sscanf(text.c_str(), (name + "+%x").c_str(), &n) == 1) {
      value = base.value + n;
      return true;
    }
    if (std::sscanf(text.c_str(), (name + "-%x").c_str(), &n) == 1) {
      // Unsigned arithmetic: 0x10000 - 1 gives 0xFFFF, and an offset above the base wraps to a
      // large number.
      value = base.value - n;
      return true;
    }
  }
  return ScanHex(text, value);
}

// Returns 1 when the run may go on and 0 when the line is refused. A TalisExit thrown by a handler
// passes through to the caller.
int ExecuteZrdLine(RomCheck& rc, const std::vector<std::string>& tokens) {
  if (tokens.empty() || tokens[0].starts_with(';')) return 1;
  if (tokens.size() > kMaxZrdTokens) return 0;
  for (const KeywordRow& row : kZrdKeywordTable) {
    if (!platform::EqualsNoCase(tokens[0], row.keyword)) continue;
    // Comes before the count check, so a skipped line may have the wrong number of arguments. An
    // unknown keyword is still refused while skipping, because it matches no row.
    if (rc.skip && !row.runs_while_skipping) return 1;
    size_t count = tokens.size() - 1;
    if (count < row.min_args || count > row.max_args) return 0;
    return row.handler(rc, ZrdArgs(tokens).subspan(1)) ? 1 : 0;
  }
  return 0;
}

}  // namespace talis2
