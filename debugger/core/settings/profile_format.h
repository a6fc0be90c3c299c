// The byte format shared by the default profile (.ZPF), status files (.zds)
// and window-style files (.zws): a header string, the keys, then the values
// as byte arrays, all integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

using ProfileValue = std::vector<uint8_t>;

struct ProfileEntries {
  std::vector<std::string> keys;
  std::vector<ProfileValue> values;  // value i belongs to key i
};

enum class ProfileParseResult {
  kOk,
  kNotProfile,  // the header is not "ZemProfile"
  kDamaged,     // ends early or holds forms the debugger never writes
};

struct ProfileParse {
  ProfileParseResult result = ProfileParseResult::kOk;
  // For a damaged file: what is wrong and where; `entries` then holds the
  // entries read whole before that point.
  std::string reason;
  size_t offset = 0;
};

inline constexpr const char* kProfileHeader = "ZemProfile";

// Reads `bytes` into `out` (emptied first). Never reads past the end or
// allocates more than the bytes can hold.
ProfileParse ParseProfile(std::span<const uint8_t> bytes, ProfileEntries& out);
// The file's bytes for `keys` and `values` (of equal length).
std::string SerializeProfile(const std::vector<std::string>& keys,
                             const std::vector<ProfileValue>& values);
// The same from pointers, so a caller need not copy its entries.
std::string SerializeProfileRefs(std::span<const std::string* const> keys,
                                 std::span<const ProfileValue* const> values);
