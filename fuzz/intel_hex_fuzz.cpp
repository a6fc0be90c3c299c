// The Intel HEX reader on arbitrary text, under a policy the first bytes
// choose; every loaded byte must lie inside the policy's address window.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/intel_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  formats::HexReadPolicy policy;
  policy.colon_anywhere = data[0] & 1;
  policy.max_line = (data[0] & 2) ? 64 : 0;
  policy.check_counts = data[0] & 4;
  policy.end_required = data[0] & 8;
  policy.overflow = static_cast<formats::HexOverflow>((data[0] >> 4) % 3);
  policy.address_limit = uint64_t{1} << (8 + data[1] % 25);
  for (size_t i = 0; i < policy.types.size(); ++i)
    policy.types[i] = static_cast<formats::HexTypeAction>((data[1] >> i) % 6);
  const uint64_t limit = policy.address_limit;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  formats::ReadHexText(text, policy, [limit](uint32_t address, std::span<const uint8_t> bytes) {
    if (bytes.empty() || address + uint64_t{bytes.size()} > limit) std::abort();
  });
  return 0;
}
