// Number and condition forms shared by the script keywords, each bounded to
// the tables it reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "utils/talis2/rom_check.h"

namespace talis2 {

using ZrdArgs = std::span<const std::string>;

// "%x" and "%d" as the scripts read them (leading digits, the rest ignored).
bool ScanHex(const std::string& text, uint32_t& value);
bool ScanDec(const std::string& text, int& value);

// offset-mask/value, hexadecimal: holds when (byte XOR value) AND mask is 0.
struct ZrdCondition {
  uint32_t offset = 0, mask = 0, value = 0;
  bool Holds(uint8_t byte) const { return ((byte ^ value) & mask) == 0; }
};
bool ParseCondition(const std::string& text, ZrdCondition& condition);

// The option byte at `offset`; false when the offset lies beyond the option data.
bool OptionByte(const RomCheck& rc, uint32_t offset, uint8_t& byte);
// A condition on the option data; false when its offset is out of range.
bool OptionHolds(const RomCheck& rc, const ZrdCondition& condition, bool& holds);

// Handlers of the keyword table, grouped by what they work on.
bool ZrdGlfFormatL(RomCheck& rc, ZrdArgs args);
bool ZrdGlfFormatR(RomCheck& rc, ZrdArgs args);
bool ZrdGlfOutside(RomCheck& rc, ZrdArgs args);
bool ZrdGlfFixedFont(RomCheck& rc, ZrdArgs args);
bool ZrdGlfCompareFont(RomCheck& rc, ZrdArgs args);
bool ZrdGlfDefine(RomCheck& rc, ZrdArgs args);
bool ZrdPrintHeader(RomCheck& rc, ZrdArgs args);
bool ZrdPrint(RomCheck& rc, ZrdArgs args);
bool ZrdPrintL(RomCheck& rc, ZrdArgs args);
bool ZrdText(RomCheck& rc, ZrdArgs args);
bool ZrdFormFeed(RomCheck& rc, ZrdArgs args);
bool ZrdPrintGlfHeader(RomCheck& rc, ZrdArgs args);
bool ZrdPrintGlf(RomCheck& rc, ZrdArgs args);

}  // namespace talis2
