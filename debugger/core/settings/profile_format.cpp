/*
 * Translates between a profile's bytes and its key/value entries. The layout is a header string, a
 * count and the keys, then a count and the values, all numbers little-endian. The Put and Get
 * helpers mirror each other, so a change to one side's encoding needs the same change on the
 * other. Reading goes through one cursor that carries the error state, and pairs are handed out as
 * they complete, so damage late in a file still leaves the earlier entries.
 */
#include "debugger/core/settings/profile_format.h"

#include <algorithm>
#include <string_view>

#include "formats/cursor.h"

namespace {

// The type record in front of the first value (a new type, version 0, its
// name) and the reference to that type in front of every further value.
constexpr uint16_t kNewTypeTag = 0xFFFF;
constexpr uint16_t kTypeVersion = 0;
constexpr std::string_view kValueTypeName = "CByteArray";
constexpr uint16_t kTypeReference = 0x8001;

// Only the low 16 bits are written; PutU32 relies on this to send its low half first.
void PutU16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Length prefix of a string: one byte below 0xFF, else 0xFF and a u16 up to
// 0xFFFD, else 0xFF, 0xFFFF and a u32. (0xFF 0xFFFE marks a wide string,
// which the debugger never writes.)
void PutLength(std::string& out, uint64_t n) {
  // 254 takes the single byte FE, 255 becomes FF FF 00, and 65534 becomes FF FF FF FE FF 00 00,
  // because FFFE is reserved as the wide-string mark.
  if (n < 0xFF) {
    out += static_cast<char>(n);
  } else if (n <= 0xFFFD) {
    out += static_cast<char>(0xFF);
    PutU16(out, static_cast<uint32_t>(n));
  } else {
    out += static_cast<char>(0xFF);
    PutU16(out, 0xFFFF);
    PutU32(out, static_cast<uint32_t>(n));
  }
}

// Count: a u16 below 0xFFFF, else 0xFFFF and a u32.
void PutCount(std::string& out, uint64_t n) {
  if (n < 0xFFFF) {
    PutU16(out, static_cast<uint32_t>(n));
  } else {
    PutU16(out, 0xFFFF);
    PutU32(out, static_cast<uint32_t>(n));
  }
}

void PutString(std::string& out, std::string_view s) {
  PutLength(out, s.size());
  out += s;
}

// `n` is meaningful only when this returns true. Longer forms of small numbers are accepted too:
// FF 05 00 reads as 5.
bool GetLength(formats::ByteCursor& c, uint32_t& n) {
  n = c.U8();
  if (n < 0xFF) return c.Ok();
  n = c.U16le();
  if (n == 0xFFFE) {
    c.Fail("wide string");
    return false;
  }
  if (n == 0xFFFF) n = c.U32le();
  return c.Ok();
}

bool GetString(formats::ByteCursor& c, std::string& s) {
  uint32_t n = 0;
  if (!GetLength(c, n)) return false;
  auto bytes = c.Bytes(n);
  if (!c.Ok()) return false;
  s.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}

// Reports no failure itself, so callers must check the cursor before trusting the number.
uint32_t GetCount(formats::ByteCursor& c) {
  uint32_t n = c.U16le();
  if (n == 0xFFFF) n = c.U32le();
  return n;
}

// The first value carries the whole type record, 16 bytes with its ten-letter name; later ones
// carry a two-byte reference. `value` is assigned only once all its bytes have been read.
bool GetValue(formats::ByteCursor& c, bool first, ProfileValue& value) {
  if (first) {
    const uint16_t tag = c.U16le();
    const uint16_t version = c.U16le();
    const uint16_t name_len = c.U16le();
    auto name = c.Bytes(name_len);
    if (!c.Ok()) return false;
    if (tag != kNewTypeTag || version != kTypeVersion ||
        std::string_view(reinterpret_cast<const char*>(name.data()), name.size()) !=
            kValueTypeName) {
      c.Fail("value of an unknown type");
      return false;
    }
  } else {
    const uint16_t tag = c.U16le();
    // Ok is tested first so that a file cut off here keeps the cursor's own error and is not
    // reported as an unknown type.
    if (c.Ok() && tag != kTypeReference) {
      c.Fail("value of an unknown type");
      return false;
    }
  }
  const uint32_t n = GetCount(c);
  auto bytes = c.Bytes(n);
  if (!c.Ok()) return false;
  value.assign(bytes.begin(), bytes.end());
  return true;
}

// Without a reason, the cursor's recorded error and its position are used. With one, the reading
// itself went well and the current position is given.
ProfileParse Damaged(const formats::ByteCursor& c, const char* reason = nullptr) {
  ProfileParse p;
  p.result = ProfileParseResult::kDamaged;
  p.reason = reason ? reason : c.Error();
  p.offset = reason ? c.Offset() : c.ErrorOffset();
  return p;
}

}  // namespace

ProfileParse ParseProfile(std::span<const uint8_t> bytes, ProfileEntries& out) {
  out.keys.clear();
  out.values.clear();
  formats::ByteCursor c(bytes);

  std::string header;
  if (!GetString(c, header) || header != kProfileHeader) {
    ProfileParse p;
    p.result = ProfileParseResult::kNotProfile;
    p.reason = "no profile header";
    return p;
  }

  // Keys come first, then their values: a pair counts only when both are whole.
  const uint32_t key_count = GetCount(c);
  // A key takes at least its one length byte, hence the 1. The check precedes the reserve, which
  // would otherwise allocate for whatever count a damaged file claims.
  if (!c.CheckCount(key_count, 1)) return Damaged(c);
  std::vector<std::string> keys;
  keys.reserve(key_count);
  for (uint32_t i = 0; i < key_count; ++i) {
    std::string key;
    if (!GetString(c, key)) return Damaged(c);
    keys.push_back(std::move(key));
  }
  const uint32_t value_count = GetCount(c);
  if (!c.Ok()) return Damaged(c);
  // With 5 keys and 3 values, three pairs are still delivered before the mismatch is reported
  // below.
  const size_t pairs = std::min(key_count, value_count);
  for (size_t i = 0; i < pairs; ++i) {
    ProfileValue value;
    if (!GetValue(c, i == 0, value)) return Damaged(c);
    out.keys.push_back(std::move(keys[i]));
    out.values.push_back(std::move(value));
  }
  if (value_count != key_count) return Damaged(c, "key and value counts differ");
  if (!c.AtEnd()) return Damaged(c, "bytes after the last value");
  return {};
}

// The two spans must be equally long and hold no null pointers; unequal counts would be written as
// they are, and ParseProfile would then report damage.
std::string SerializeProfileRefs(std::span<const std::string* const> keys,
                                 std::span<const ProfileValue* const> values) {
  // Only a reservation: 8 covers a value's tag and longest count, 4 a key's usual length prefix. A
  // longer prefix merely makes the string grow.
  size_t size = 64;
  for (const std::string* key : keys) size += key->size() + 4;
  for (const ProfileValue* value : values) size += value->size() + 8;
  std::string out;
  out.reserve(size);
  PutString(out, kProfileHeader);
  PutCount(out, keys.size());
  for (const std::string* key : keys) PutString(out, *key);
  PutCount(out, values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    // ParseProfile expects the type record on the first value alone. A second value of four bytes
    // starts with 01 80 04 00.
    if (i == 0) {
      PutU16(out, kNewTypeTag);
      PutU16(out, kTypeVersion);
      PutU16(out, kValueTypeName.size());
      out += kValueTypeName;
    } else {
      PutU16(out, kTypeReference);
    }
    PutCount(out, values[i]->size());
    out.append(reinterpret_cast<const char*>(values[i]->data()), values[i]->size());
  }
  return out;
}

std::string SerializeProfile(const std::vector<std::string>& keys,
                             const std::vector<ProfileValue>& values) {
  std::vector<const std::string*> key_ptrs;
  std::vector<const ProfileValue*> value_ptrs;
  key_ptrs.reserve(keys.size());
  value_ptrs.reserve(values.size());
  for (const std::string& key : keys) key_ptrs.push_back(&key);
  for (const ProfileValue& value : values) value_ptrs.push_back(&value);
  return SerializeProfileRefs(key_ptrs, value_ptrs);
}
