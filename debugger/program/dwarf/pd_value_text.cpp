// Value text: the bits of a pointer, enumeration, function or base-type
// object as the text the windows and commands show, and a typed text back
// into bits; strings and runs of values behind a pointer.
#include <cmath>
#include <cstring>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_scan.h"
#include "debugger/program/dwarf/pd_var.h"

namespace {

// Texts of runs and strings stop growing from here.
constexpr size_t kTextLimit = 200;

void Append(std::string* log, const char* text) {
  if (log) *log += text;
}

bool ConvertFailed(const char* who, std::string* log) {
  Append(log, "Fail to convert string to value.\n");
  DebugTrace(2, "%s : Fail to convert string to value.\n", who);
  return false;
}

int64_t SignExtend(uint64_t value, uint32_t bits) {
  if (bits == 0 || bits >= 64) return static_cast<int64_t>(value);
  const uint64_t sign = uint64_t{1} << (bits - 1);
  value &= (sign << 1) - 1;
  return static_cast<int64_t>((value ^ sign) - sign);
}

int HexDigits(uint32_t validBits) { return static_cast<int>((validBits + 3) / 4); }

// Whether a typed value fits the object's bits: a write would otherwise keep
// only the low bits and store another number than the one typed.
bool FitsUnsigned(uint64_t value, uint32_t bits) { return bits >= 64 || (value >> bits) == 0; }
bool FitsSigned(int64_t value, uint32_t bits) {
  if (bits == 0) return false;
  if (bits >= 64) return true;
  const int64_t half = int64_t{1} << (bits - 1);
  return value >= -half && value < half;
}
// Raw bits (hexadecimal) fit as they stand, or as a negative number of a
// signed object.
bool FitsBits(uint64_t value, uint32_t bits, bool isSigned) {
  return FitsUnsigned(value, bits) || (isSigned && FitsSigned(static_cast<int64_t>(value), bits));
}

}  // namespace

bool CPdVar::VvTextPtr(CExp& exp, std::string& text, int mode, std::string* log) {
  Append(log, "==== DW_TAG_pointer_type ====\n");
  if (mode == 1) {
    uint64_t value = 0;
    if (!ScanHex(text, value) || !FitsUnsigned(value, exp.dwValidBits))
      return ConvertFailed("VvTextPtr", log);
    return SetExpVal(value, exp, log);
  }
  const uint64_t value = GetExpVal(exp, false);
  if (exp.bError) return false;
  text = PdFormat("%0*llXh", static_cast<int>(2 * m_dwPointerSize),
                  static_cast<unsigned long long>(value));
  return true;
}

bool CPdVar::VvTextEnum(const PdTag& type, CExp& exp, bool hex, int mode, std::string& text,
                        std::string* log) {
  Append(log, "==== DW_TAG_enumeration_type ====\n");
  const uint32_t valid = exp.dwValidBits;
  // The enumerator constants are compared in the valid bits of the value.
  const uint32_t mask = valid >= 32 ? 0xFFFFFFFF : (1u << valid) - 1;
  if (mode == 1) {
    if (hex) {
      uint64_t value = 0;
      if (!ScanHex(text, value) || !FitsBits(value, valid, true))
        return ConvertFailed("VvTextEnum", log);
      return SetExpVal(value, exp, log);
    }
    for (uint32_t c = type.FirstChild(); c; c = GetTag(c)->dwNextSibling) {
      const PdTag& e = *GetTag(c);
      const PdAttr& name = e.Attr(DW_AT_name);
      const PdAttr& constant = e.Attr(DW_AT_const_value);
      if (e.Tag() == DW_TAG_enumerator && name.bString && constant.bConstant &&
          GetString(name) == text) {
        const int64_t v = constant.IsSigned() ? static_cast<int32_t>(constant.dwValue)
                                              : int64_t{constant.dwValue};
        return SetExpVal(static_cast<uint64_t>(v), exp, log);
      }
    }
    return ConvertFailed("VvTextEnum", log);
  }
  const uint32_t value = static_cast<uint32_t>(GetExpVal(exp, false));
  if (exp.bError) return false;
  if (hex) {
    text = PdFormat("%0*Xh", HexDigits(valid), value);
    return true;
  }
  const int32_t signedValue = static_cast<int32_t>(SignExtend(value, std::min(valid, 32u)));
  for (uint32_t c = type.FirstChild(); c; c = GetTag(c)->dwNextSibling) {
    const PdTag& e = *GetTag(c);
    const PdAttr& name = e.Attr(DW_AT_name);
    const PdAttr& constant = e.Attr(DW_AT_const_value);
    if (e.Tag() == DW_TAG_enumerator && name.bString && constant.bConstant &&
        ((constant.dwValue ^ static_cast<uint32_t>(signedValue)) & mask) == 0) {
      text = std::string(GetString(name));
      return true;
    }
  }
  text = mode == 2 ? std::string() : PdFormat("unknown(%d)", signedValue);
  return true;
}

bool CPdVar::VvTextSubr(CExp& exp, std::string& text, int mode, std::string* log) {
  Append(log, "==== DW_TAG_subroutine_type ====\n");
  if (mode != 0) {
    Append(log, "DW_TAG_subroutine_type is not editable.\n");
    DebugTrace(2, "VvTextSubr : DW_TAG_subroutine_type is not editable.\n");
    return false;
  }
  if (exp.dwKind != kExpPieces || exp.dwPieces != 1 || exp.aPiece[0].dwKind != kPieceMemory) {
    Append(log, "Piece is not location.\n");
    DebugTrace(2, "VvTextSubr : Piece is not location.\n");
    return false;
  }
  text = "???";
  const uint32_t address = exp.aPiece[0].dwAddress;
  const uint32_t mapped = MapAddress(address);
  EnumTag(
      [&](const PdEnumFrame& frame, bool entering) -> int {
        if (!entering) return kEnumNext;
        const PdTag& t = *GetTag(frame.dPos);
        if (t.nTagType != kTagSubprogram) return kEnumDescend;
        const PdAttr& entry = t.Attr(DW_AT_entry_pc);
        const PdAttr& start = entry.bAddress ? entry : t.Attr(DW_AT_low_pc);
        if (!start.bAddress || (start.dwValue != address && start.dwValue != mapped))
          return kEnumNext;
        const PdAttr name = SubprogramName(t);
        if (name.bString) {
          text = std::string(GetString(name));
          return kEnumFail;  // found: the walk ends here
        }
        return kEnumNext;
      },
      0, false);
  return true;
}

PdAttr CPdVar::SubprogramName(const PdTag& tag) const {
  const PdTag* t = &tag;
  // A few steps only: links that loop end here.
  for (int step = 0; step < 4 && t != nullptr; ++step) {
    const PdAttr name = t->Attr(DW_AT_name);
    if (name.bString) return name;
    PdAttr link = t->Attr(DW_AT_abstract_origin);
    if (!link.bReference) link = t->Attr(DW_AT_specification);
    t = link.bReference ? FindTag(link.dwValue) : nullptr;
  }
  return PdAttr{};
}

namespace {

// What a base type's value is: its encoding's kind and its size.
struct BaseKind {
  uint32_t encoding = 0;
  bool isFloat = false;
  bool isSigned = false;
  uint32_t size = 0;
};

// The base type's kind from its DW_AT_encoding and DW_AT_byte_size (an
// address without a size takes the pointer size, a character one byte);
// false, logged and traced, for a type without them or of an encoding not
// shown.
bool ReadBaseKind(const PdTag& type, uint32_t pointerSize, BaseKind& kind, std::string* log) {
  const PdAttr& encodingAttr = type.Attr(DW_AT_encoding);
  if (!encodingAttr.bConstant) {
    Append(log, "DW_TAG_base_type doesn't have DW_AT_encoding.\n");
    DebugTrace(3, "VvTextBase : DW_TAG_base_type doesn't have DW_AT_encoding.\n");
    return false;
  }
  kind.encoding = encodingAttr.dwValue;
  switch (kind.encoding) {
    case DW_ATE_address:
    case DW_ATE_boolean:
    case DW_ATE_unsigned:
    case DW_ATE_unsigned_char:
      break;
    case DW_ATE_float:
      kind.isFloat = true;
      break;
    case DW_ATE_signed:
    case DW_ATE_signed_char:
      kind.isSigned = true;
      break;
    default: {
      const char* name = GetConstantName(DW_AT_encoding, kind.encoding);
      if (log) *log += PdFormat("%s isn't supported.\n", name);
      DebugTrace(3, "VvTextBase : %s isn't supported.\n", name);
      return false;
    }
  }
  const PdAttr& sizeAttr = type.Attr(DW_AT_byte_size);
  if (sizeAttr.bConstant) {
    kind.size = sizeAttr.dwValue;
  } else if (kind.encoding == DW_ATE_address) {
    kind.size = pointerSize;
  } else if (kind.encoding == DW_ATE_signed_char || kind.encoding == DW_ATE_unsigned_char) {
    kind.size = 1;
  } else {
    Append(log, "DW_TAG_base_type doesn't have DW_AT_byte_size.\n");
    DebugTrace(3, "VvTextBase : DW_TAG_base_type doesn't have DW_AT_byte_size.\n");
    return false;
  }
  if (log)
    *log += PdFormat("  Float=%s Signed=%s Size=%ubyte\n", kind.isFloat ? "YES" : "NO",
                     kind.isSigned ? "YES" : "NO", kind.size);
  return true;
}

// A floating type of a size other than 4 or 8 bytes: logged and traced.
bool BadFloatSize(uint32_t size, std::string* log) {
  if (log) *log += PdFormat("  Float bat size=%d.\n", size);
  DebugTrace(3, "VvTextBase : Float bat size=%d.\n", size);
  return false;
}

// The value a user typed for a base type of `bits` valid bits: hexadecimal
// when `hex`, else as the type reads (a float, a quoted character of a
// one-byte type, a signed or an unsigned number). `bad_float` is set for a
// float of a size no value has.
bool ScanBaseValue(const std::string& text, bool hex, const BaseKind& kind, uint32_t bits,
                   uint64_t& value, bool& bad_float) {
  if (hex) return ScanHex(text, value) && FitsBits(value, bits, kind.isSigned);
  if (kind.isFloat) {
    double d = 0;
    if (kind.size != 4 && kind.size != 8) {
      bad_float = true;
      return false;
    }
    const bool ok = ScanDouble(text, d);
    if (kind.size == 4) {
      const float f = static_cast<float>(d);
      uint32_t raw = 0;
      std::memcpy(&raw, &f, 4);
      value = raw;
    } else {
      std::memcpy(&value, &d, 8);
    }
    return ok;
  }
  if (kind.size == 1 && text.size() == 3 && text[0] == '\'' && text[2] == '\'') {
    value = static_cast<uint8_t>(text[1]);
    return true;
  }
  if (kind.isSigned) {
    int64_t v = 0;
    const bool ok = ScanSigned(text, v) && FitsSigned(v, bits);
    value = static_cast<uint64_t>(v);
    return ok;
  }
  // A minus sign would wrap into a large number: refused with it.
  return ScanUnsigned(text, value) && FitsUnsigned(value, bits);
}

// The text of a base type's value of `valid` bits; false for a float of a
// size no value has.
bool BaseValueText(uint64_t value, bool hex, const BaseKind& kind, uint32_t valid, int mode,
                   std::string& text) {
  if (hex) {
    text = PdFormat("%0*llXh", HexDigits(valid), static_cast<unsigned long long>(value));
  } else if (kind.isFloat) {
    double d = 0;
    if (kind.size == 4) {
      const uint32_t raw = static_cast<uint32_t>(value);
      float f = 0;
      std::memcpy(&f, &raw, 4);
      d = f;
    } else if (kind.size == 8) {
      std::memcpy(&d, &value, 8);
    } else {
      return false;
    }
    if (!std::isfinite(d))
      text = mode == 2 ? std::string() : std::string("Invalid");
    else
      text = PdFormat("%g", d);
  } else if (kind.size == 1 && value >= 0x20 && value <= 0x7E) {
    text = PdFormat("'%c'", static_cast<char>(value));
  } else if (kind.isSigned) {
    text = PdFormat("%lld", static_cast<long long>(SignExtend(value, valid)));
  } else {
    text = PdFormat("%llu", static_cast<unsigned long long>(value));
  }
  return true;
}

}  // namespace

bool CPdVar::VvTextBase(const PdTag& type, CExp& exp, bool hex, std::string& text, int mode,
                        std::string* log) {
  Append(log, "==== DW_TAG_base_type ====\n");
  BaseKind kind;
  if (!ReadBaseKind(type, m_dwPointerSize, kind, log)) return false;
  if (mode == 1) {
    uint64_t value = 0;
    bool bad_float = false;
    const bool ok = ScanBaseValue(text, hex, kind, exp.dwValidBits, value, bad_float);
    if (bad_float) return BadFloatSize(kind.size, log);
    if (!ok) return ConvertFailed("VvTextBase", log);
    return SetExpVal(value, exp, log);
  }
  const uint64_t value = GetExpVal(exp, false);
  if (exp.bError) return false;
  if (!BaseValueText(value, hex, kind, exp.dwValidBits, mode, text)) return BadFloatSize(kind.size, log);
  return true;
}

bool CPdVar::VvTextComposite(const PdTag& type, uint32_t address, bool hex, std::string& text) {
  const PdAttr& sizeAttr = type.Attr(DW_AT_byte_size);
  if (!sizeAttr.bConstant) {
    text = "???";
    return false;
  }
  const uint32_t size = sizeAttr.dwValue;
  if (size == 1 && !hex) {
    text = "\"";
    for (size_t n = 0; n < kTextLimit; ++n) {
      uint8_t byte = 0;
      if (!ReadMemory(&byte, address + static_cast<uint32_t>(n), 1)) {
        text = "???";
        return false;
      }
      if (byte == 0) {
        text += '"';
        return true;
      }
      text += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    }
    text += "...";
    return true;
  }
  text.clear();
  while (text.size() < kTextLimit) {
    CExp element(m_dwFrameBase);
    element.dwKind = kExpPieces;
    element.dwPieces = 1;
    element.aPiece[0].dwKind = kPieceMemory;
    element.aPiece[0].dwAddress = address;
    element.aPiece[0].dwBits = size * 8;
    element.dwValidBits = size * 8;
    std::string one;
    if (!VvTextBase(type, element, hex, one, 0, nullptr)) {
      text = "???";
      return false;
    }
    text += one + " ";
    address += size;
  }
  return true;
}
