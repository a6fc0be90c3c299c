/*
 * Turns script text into numbers and conditions and tests conditions against option bytes; results
 * leave through reference parameters, which are valid when the bool is true.
 */
#include "utils/talis2/zrd_parse.h"

#include <cstdio>

namespace talis2 {

bool ScanHex(const std::string& text, uint32_t& value) {
  unsigned v;
  if (std::sscanf(text.c_str(), "%x", &v) != 1) return false;
  value = v;
  return true;
}

bool ScanDec(const std::string& text, int& value) {
  return std::sscanf(text.c_str(), "%d", &value) == 1;
}

// All three fields must parse: "10-F0/30" gives offset 0x10, mask 0xF0 and value 0x30, and a byte
// 0x35 holds since (0x35 ^ 0x30) & 0xF0 is 0.
bool ParseCondition(const std::string& text, ZrdCondition& c) {
  unsigned offset, mask, value;
  if (std::sscanf(text.c_str(), "%X-%X/%X", &offset, &mask, &value) != 3) return false;
  c = {offset, mask, value};
  return true;
}

bool OptionByte(const RomCheck& rc, uint32_t offset, uint8_t& byte) {
  if (offset >= rc.option_data.size()) return false;
  byte = rc.option_data[offset];
  return true;
}

bool OptionHolds(const RomCheck& rc, const ZrdCondition& condition, bool& holds) {
  uint8_t byte;
  if (!OptionByte(rc, condition.offset, byte)) return false;
  holds = condition.Holds(byte);
  return true;
}

}  // namespace talis2
