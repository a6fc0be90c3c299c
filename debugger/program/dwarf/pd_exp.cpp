// The location-expression machine: DW_OP operations on a CExp record, with
// the evaluation log, the register and memory readers it uses, and the value
// a finished location holds.
#include <cstdarg>

#include "debugger/core/command/console.h"
#include "formats/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"

namespace {

// Branches that loop for ever and call chains that never end stop here.
constexpr uint32_t kMaxOperations = 10000;
constexpr int kMaxCallDepth = 16;

void Log(std::string* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(std::string* log, const char* format, ...) {
  if (!log) return;
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  *log += buffer;
}

struct StackOp {
  uint8_t code;
  const char* name;
};
// The operations named by their code alone, for the name lines.
constexpr StackOp kNames[] = {
    {DW_OP_dup, "dup"},   {DW_OP_drop, "drop"}, {DW_OP_over, "over"},
    {DW_OP_swap, "swap"}, {DW_OP_rot, "rot"},   {DW_OP_abs, "abs"},
    {DW_OP_and, "and"},   {DW_OP_div, "div"},   {DW_OP_minus, "minus"},
    {DW_OP_mod, "mod"},   {DW_OP_mul, "mul"},   {DW_OP_neg, "neg"},
    {DW_OP_not, "not"},   {DW_OP_or, "or"},     {DW_OP_plus, "plus"},
    {DW_OP_shl, "shl"},   {DW_OP_shr, "shr"},   {DW_OP_shra, "shra"},
    {DW_OP_xor, "xor"},   {DW_OP_eq, "eq"},     {DW_OP_ge, "ge"},
    {DW_OP_gt, "gt"},     {DW_OP_le, "le"},     {DW_OP_lt, "lt"},
    {DW_OP_ne, "ne"},     {DW_OP_nop, "nop"},   {DW_OP_call_frame_cfa, "call_frame_cfa"},
};

// DW_OP_const1u to DW_OP_consts in code order; width 0 is LEB128.
struct ConstOp {
  const char* name;
  size_t width;
  bool is_signed;
};
constexpr ConstOp kConsts[] = {
    {"const1u", 1, false}, {"const1s", 1, true}, {"const2u", 2, false}, {"const2s", 2, true},
    {"const4u", 4, false}, {"const4s", 4, true}, {"const8u", 8, false}, {"const8s", 8, true},
    {"constu", 0, false},  {"consts", 0, true},
};
static_assert(std::size(kConsts) == DW_OP_consts - DW_OP_const1u + 1);

const char* NameOf(uint8_t code) {
  for (const StackOp& op : kNames)
    if (op.code == code) return op.name;
  return nullptr;
}

}  // namespace

void CExp::Dump(const CExp& exp, std::string* log) {
  if (!log) return;
  if (exp.bError) {
    *log += "          CExp is invalis state\n";
    return;
  }
  switch (exp.dwKind) {
    case kExpAddress:
      *log += "          STACK :";
      for (uint32_t i = exp.dwTop; i >= kExpStackBottom && i < kExpStackSize; --i)
        *log += PdFormat(" 0x%08X", exp.adwStack[i]);
      *log += "\n";
      break;
    case kExpRegister:
      *log += PdFormat("          REGISTER : R%d\n", exp.dwRegister);
      break;
    case kExpPieces:
      *log += "          PIECE : ";
      for (uint32_t i = 0; i < exp.dwPieces && i < kExpMaxPieces; ++i) {
        const CExpPiece& p = exp.aPiece[i];
        if (i) *log += "                  ";
        if (p.dwKind == kPieceMemory)
          *log += PdFormat("ADDR=0x%08X", p.dwAddress);
        else if (p.dwKind == kPieceRegister)
          *log += PdFormat("REGISTER=R%d", p.dwRegister);
        else
          *log += "Invalid Piece";
        *log += PdFormat(" LSB=%d BITS=%d\n", p.dwLsb, p.dwBits);
      }
      break;
    default:
      break;
  }
}

uint32_t CPdVar::RegData(uint32_t reg, CExp& exp) {
  if (reg >= kPdRegisterCount) {
    DebugTrace(3, "RegData : Reg%d is invalid.\n", reg);
    exp.bError = 1;
    return 0;
  }
  // Without a selected frame the cache holds no frame's registers.
  if (m_dwFrameBase == 0xFFFFFFFF) exp.bError = 1;
  return m_adwRegister[reg];
}

uint64_t CPdVar::ReadValue(uint32_t address, uint32_t count, CExp& exp) {
  if (count == 0) return 0;
  if (count > 8) count = 8;
  uint8_t bytes[8] = {};
  if (!ReadMemory(bytes, address, count)) {
    exp.bError = 1;
    return 0;
  }
  uint64_t value = 0;
  for (uint32_t i = 0; i < count; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

uint64_t CPdVar::GetExpVal(CExp& exp, bool addressOnly) {
  if (!m_bLoaded) exp.bError = 1;
  if (exp.bError) return 0;
  switch (exp.dwKind) {
    case kExpAddress:
      if (exp.dwTop >= kExpStackSize) {
        exp.bError = 1;
        return 0;
      }
      return addressOnly ? exp.adwStack[exp.dwTop]
                         : ReadValue(exp.adwStack[exp.dwTop], m_dwPointerSize, exp);
    case kExpRegister:
      return RegData(exp.dwRegister, exp);
    case kExpPieces: {
      uint64_t value = 0;
      uint32_t collected = 0;
      for (uint32_t i = 0; i < exp.dwPieces && i < kExpMaxPieces && collected < 64; ++i) {
        CExpPiece p = exp.aPiece[i];
        uint64_t bits = 0;
        if (p.dwKind == kPieceMemory) {
          p.dwAddress += p.dwLsb / 8;
          p.dwLsb %= 8;
          bits = ReadValue(p.dwAddress, (p.dwLsb + p.dwBits + 7) / 8, exp);
        } else {
          bits = RegData(p.dwRegister, exp);
        }
        const uint32_t width = p.dwBits >= 64 ? 64 : p.dwBits;
        bits = p.dwLsb >= 64 ? 0 : bits >> p.dwLsb;
        if (width < 64) bits &= (uint64_t{1} << width) - 1;
        value |= bits << collected;
        collected += width;
      }
      return value;
    }
    default:
      DebugTrace(3, "GetExpVal : CExp is empty.\n");
      exp.bError = 1;
      return 0;
  }
}

void CPdVar::ExpOpr(const PdTag& owner, std::span<const uint8_t> expression, CExp& exp,
                    std::string* log) {
  if (m_nExpDepth >= kMaxCallDepth) {
    DebugTrace(3, "ExpOpr : DW_OP_call nests deeper than %d.\n", kMaxCallDepth);
    exp.bError = 1;
    return;
  }
  // Nothing is evaluated without a tree, nor on a record already broken.
  if (!m_bLoaded || exp.dwTop < kExpStackBottom || exp.dwTop >= kExpStackLimit) {
    exp.bError = 1;
    return;
  }
  ++m_nExpDepth;
  formats::ByteCursor c(expression);
  const uint32_t infoStart = m_sections[kSecInfo].start;
  auto push = [&](uint32_t v) {
    if (exp.dwTop + 1 < kExpStackSize)
      exp.adwStack[++exp.dwTop] = v;
    else
      exp.dwTop = kExpStackSize;  // reported as an overflow below
    exp.dwKind = kExpAddress;
  };
  auto pop = [&]() -> uint32_t {
    const uint32_t v = exp.adwStack[exp.dwTop];
    --exp.dwTop;
    return v;
  };
  // DW_OP_breg*: a register of the selected frame plus an offset.
  auto pushRegister = [&](uint32_t reg, int32_t offset) {
    const uint32_t value = RegData(reg, exp);
    const uint32_t sum = value + static_cast<uint32_t>(offset);
    Log(log, "          REG[%u](=0x%X) + %d => 0x%X\n", reg, value, offset, sum);
    push(sum);
  };
  auto addPiece = [&](const CExpPiece& piece) {
    if (exp.dwPieces >= kExpMaxPieces) {
      DebugTrace(3, "ExpOpr : more than %u pieces.\n", kExpMaxPieces);
      Log(log, "          ERROR : Too many pieces\n");
      exp.bError = 1;
      return;
    }
    exp.aPiece[exp.dwPieces++] = piece;
    exp.dwKind = kExpPieces;
  };
  auto jump = [&](size_t from, int16_t offset, const char* what) {
    const int64_t to = static_cast<int64_t>(from) + offset;
    if (to < 0 || to > static_cast<int64_t>(expression.size())) {
      DebugTrace(3, "ExpOpr : %s leaves the expression.\n", what);
      exp.bError = 1;
      return;
    }
    Log(log, "          %s 0x%X => 0x%X\n", what, static_cast<uint32_t>(infoStart + from),
        static_cast<uint32_t>(infoStart + to));
    c.Seek(static_cast<size_t>(to));
  };
  for (uint32_t steps = 0; !exp.bError && !c.AtEnd(); ++steps) {
    if (steps == kMaxOperations) {
      DebugTrace(3, "ExpOpr : more than %u operations.\n", kMaxOperations);
      Log(log, "          ERROR : Too many operations\n");
      exp.bError = 1;
      break;
    }
    const uint8_t op = c.U8();
    if (const char* name = NameOf(op)) Log(log, "      DW_OP_%s\n", name);
    uint32_t a = 0, b = 0;
    if (op >= DW_OP_lit0 && op <= DW_OP_lit31) {
      Log(log, "      DW_OP_lit%u\n", op - DW_OP_lit0);
      push(op - DW_OP_lit0);
    } else if (op >= DW_OP_reg0 && op <= DW_OP_reg31) {
      Log(log, "      DW_OP_reg%u\n", op - DW_OP_reg0);
      exp.dwRegister = op - DW_OP_reg0;
      exp.dwKind = kExpRegister;
    } else if (op >= DW_OP_breg0 && op <= DW_OP_breg31) {
      const uint32_t reg = op - DW_OP_breg0;
      const int32_t offset = ReadSleb32(c);
      Log(log, "      DW_OP_breg%u offset=%d\n", reg, offset);
      pushRegister(reg, offset);
    } else {
      switch (op) {
        case DW_OP_addr: {
          const uint32_t address = ReadAddress(c, m_dwAddressSize);
          Log(log, "      DW_OP_addr address=0x%05X\n", address);
          push(address);
          break;
        }
        case DW_OP_deref:
        case DW_OP_xderef:
          Log(log, op == DW_OP_deref ? "      DW_OP_deref\n" : "      DW_OP_xderef\n");
          a = pop();
          if (op == DW_OP_xderef) pop();  // the address space
          b = static_cast<uint32_t>(ReadValue(a, m_dwPointerSize, exp));
          Log(log, "          MEM[0x%X] => 0x%X\n", a, b);
          push(b);
          break;
        case DW_OP_const1u:
        case DW_OP_const1s:
        case DW_OP_const2u:
        case DW_OP_const2s:
        case DW_OP_const4u:
        case DW_OP_const4s:
        case DW_OP_const8u:
        case DW_OP_const8s:
        case DW_OP_constu:
        case DW_OP_consts: {  // DW_OP_const*
          const ConstOp& k = kConsts[op - DW_OP_const1u];
          if (k.width == 0)
            a = k.is_signed ? static_cast<uint32_t>(ReadSleb32(c)) : ReadUleb32(c);
          else
            a = static_cast<uint32_t>(c.Uint(k.width));
          // The signed fixed-size ones are sign-extended (8 bytes keep their low 32 bits).
          if (k.is_signed && k.width == 1) a = static_cast<uint32_t>(static_cast<int8_t>(a));
          if (k.is_signed && k.width == 2) a = static_cast<uint32_t>(static_cast<int16_t>(a));
          Log(log, k.is_signed ? "      DW_OP_%s constant=%d\n" : "      DW_OP_%s constant=%u\n",
              k.name, a);
          push(a);
          break;
        }
        case DW_OP_dup:
          a = exp.adwStack[exp.dwTop];
          push(a);
          break;  // dup
        case DW_OP_drop:
          pop();
          break;  // drop
        case DW_OP_over:
          a = exp.adwStack[exp.dwTop - 1];
          push(a);
          break;  // over
        case DW_OP_pick: {
          const uint32_t n = c.U8();
          Log(log, "      DW_OP_pick index=%u\n", n);
          if (n > exp.dwTop) {
            DebugTrace(3, "ExpOpr : DW_OP_pick index %u reaches below the stack.\n", n);
            exp.bError = 1;
            break;
          }
          push(exp.adwStack[exp.dwTop - n]);
          break;
        }
        case DW_OP_swap:
          std::swap(exp.adwStack[exp.dwTop], exp.adwStack[exp.dwTop - 1]);
          break;
        case DW_OP_rot: {  // the top goes third, the second to the top, the third second
          uint32_t* s = exp.adwStack + exp.dwTop;
          const uint32_t top = s[0], second = s[-1], third = s[-2];
          s[-2] = top;
          s[0] = second;
          s[-1] = third;
          break;
        }
        case DW_OP_abs: {
          const int32_t v = static_cast<int32_t>(pop());
          const int32_t r = v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
          Log(log, "          ABS[%d] => %d\n", v, r);
          push(static_cast<uint32_t>(r));
          break;
        }
        case DW_OP_neg:
          a = pop();
          Log(log, "          -%d => %d\n", a, 0u - a);
          push(0u - a);
          break;
        case DW_OP_not:
          a = pop();
          Log(log, "          ~%d => %d\n", a, ~a);
          push(~a);
          break;
        case DW_OP_and:
        case DW_OP_div:
        case DW_OP_minus:
        case DW_OP_mod:
        case DW_OP_mul:
        case DW_OP_or:
        case DW_OP_plus:
        case DW_OP_shl:
        case DW_OP_shr:
        case DW_OP_shra:
        case DW_OP_xor:
        case DW_OP_eq:
        case DW_OP_ge:
        case DW_OP_gt:
        case DW_OP_le:
        case DW_OP_lt:
        case DW_OP_ne: {
          b = pop();
          a = pop();
          const int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
          uint32_t r = 0;
          switch (op) {
            case DW_OP_and:
              r = a & b;
              Log(log, "          0x%X & 0x%X => 0x%X\n", a, b, r);
              break;
            case DW_OP_or:
              r = a | b;
              Log(log, "          0x%X | 0x%X => 0x%X\n", a, b, r);
              break;
            case DW_OP_xor:
              r = a ^ b;
              Log(log, "          0x%X ^ 0x%X => 0x%X\n", a, b, r);
              break;
            case DW_OP_plus:
              r = a + b;
              Log(log, "          0x%X + 0x%X => 0x%X\n", a, b, r);
              break;
            case DW_OP_minus:
              r = a - b;
              Log(log, "          0x%X - 0x%X => 0x%X\n", a, b, r);
              break;
            case DW_OP_mul:
              r = a * b;
              Log(log, "          0x%X * 0x%X => 0x%X\n", a, b, r);
              break;
            case DW_OP_div:
            case DW_OP_mod:
              // A divisor of 0 is an error; the most negative value by -1
              // wraps to itself with remainder 0 instead of trapping.
              if (sb == 0) {
                DebugTrace(3, "ExpOpr : DW_OP_%s by zero.\n", op == DW_OP_div ? "div" : "mod");
                exp.bError = 1;
                break;
              }
              if (sb == -1) {
                r = op == DW_OP_div ? 0u - a : 0;
              } else {
                r = static_cast<uint32_t>(op == DW_OP_div ? sa / sb : sa % sb);
              }
              Log(log, op == DW_OP_div ? "          %d / %d => %d\n" : "          %d %% %d => %d\n",
                  sa, sb, static_cast<int32_t>(r));
              break;
            case DW_OP_shl:
              r = a << (b % 32);
              Log(log, "          0x%X << %u => 0x%X\n", a, b, r);
              break;
            case DW_OP_shr:
              r = a >> (b % 32);
              Log(log, "          0x%X >> %u => 0x%X\n", a, b, r);
              break;
            case DW_OP_shra:
              r = static_cast<uint32_t>(sa >> (b % 32));
              Log(log, "          %d >> %u => %d\n", sa, b, static_cast<int32_t>(r));
              break;
            case DW_OP_eq:
              r = a == b;
              Log(log, "          0x%X == 0x%X => %d\n", a, b, r);
              break;
            case DW_OP_ne:
              r = a != b;
              Log(log, "          0x%X != 0x%X => %d\n", a, b, r);
              break;
            case DW_OP_lt:
              r = a < b;
              Log(log, "          0x%X < 0x%X => %d\n", a, b, r);
              break;
            case DW_OP_le:
              r = a <= b;
              Log(log, "          0x%X <= 0x%X => %d\n", a, b, r);
              break;
            case DW_OP_gt:
              r = a > b;
              Log(log, "          0x%X > 0x%X => %d\n", a, b, r);
              break;
            case DW_OP_ge:
              r = a >= b;
              Log(log, "          0x%X >= 0x%X => %d\n", a, b, r);
              break;
          }
          if (!exp.bError) push(r);
          break;
        }
        case DW_OP_plus_uconst: {
          const uint32_t n = ReadUleb32(c);
          Log(log, "      DW_OP_plus_uconst addend=%d\n", n);
          b = pop();
          Log(log, "          0x%X + %d => 0x%X\n", b, n, b + n);
          push(b + n);
          break;
        }
        case DW_OP_skip: {
          const int16_t offset = static_cast<int16_t>(c.U16le());
          Log(log, "      DW_OP_skip constant=%d\n", offset);
          if (c.Ok()) jump(c.Offset(), offset, "Skip");
          break;
        }
        case DW_OP_bra: {
          const int16_t offset = static_cast<int16_t>(c.U16le());
          Log(log, "      DW_OP_bra constant=%d\n", offset);
          if (!c.Ok()) break;
          if (pop() != 0)
            jump(c.Offset(), offset, "Branch");
          else
            Log(log, "          Condition=FALSE\n");
          break;
        }
        case DW_OP_regx: {
          const uint32_t n = std::min<uint32_t>(ReadUleb32(c), 31);
          Log(log, "      DW_OP_regx register=%u\n", n);
          exp.dwRegister = n;
          exp.dwKind = kExpRegister;
          break;
        }
        case DW_OP_fbreg: {
          const int32_t offset = ReadSleb32(c);
          Log(log, "      DW_OP_fbreg offset=%d\n", offset);
          const uint32_t address = exp.dwFrameBase + static_cast<uint32_t>(offset);
          Log(log, "          FRAME(=0x%X) + %d => 0x%X\n", exp.dwFrameBase, offset, address);
          push(address);
          break;
        }
        case DW_OP_bregx: {
          const uint32_t reg = std::min<uint32_t>(ReadUleb32(c), 31);
          const int32_t offset = ReadSleb32(c);
          Log(log, "      DW_OP_bregx register=%u offset=%d\n", reg, offset);
          pushRegister(reg, offset);
          break;
        }
        case DW_OP_piece:
        case DW_OP_bit_piece: {
          const bool bits = op == DW_OP_bit_piece;
          const uint32_t size = ReadUleb32(c);
          const uint32_t offset = bits ? ReadUleb32(c) : 0;
          if (bits)
            Log(log, "      DW_OP_bit_piece bits=%u bit-offset=%u\n", size, offset);
          else
            Log(log, "      DW_OP_piece size=%u\n", size);
          CExpPiece piece;
          piece.dwBits = bits ? size : size * 8;
          if (exp.dwKind == kExpAddress) {
            piece.dwKind = kPieceMemory;
            piece.dwAddress = exp.adwStack[exp.dwTop] + offset / 8;
            piece.dwLsb = offset % 8;
          } else if (exp.dwKind == kExpRegister) {
            piece.dwKind = kPieceRegister;
            piece.dwRegister = exp.dwRegister;
            piece.dwLsb = offset;
          } else {
            Log(log, "          ERROR : Type is not LOC nor REG\n");
            exp.bError = 1;
            break;
          }
          addPiece(piece);
          break;
        }
        case DW_OP_deref_size:
        case DW_OP_xderef_size: {
          const uint32_t size = c.U8();
          Log(log,
              op == DW_OP_deref_size ? "      DW_OP_deref_size size=%u\n"
                                     : "      DW_OP_xderef_size size=%u\n",
              size);
          a = pop();
          if (op == DW_OP_xderef_size) pop();
          b = static_cast<uint32_t>(ReadValue(a, size, exp));
          Log(log, "          MEM[0x%X] => 0x%X\n", a, b);
          push(b);
          break;
        }
        case DW_OP_nop:
          break;
        case DW_OP_call2:
        case DW_OP_call4:
        case DW_OP_call_ref: {
          const uint32_t offset = op == DW_OP_call2 ? c.U16le() : c.U32le();
          Log(log,
              op == DW_OP_call2   ? "      DW_OP_call2 offset=%u\n"
              : op == DW_OP_call4 ? "      DW_OP_call4 offset=%u\n"
                                  : "      DW_OP_call_ref offset=%u\n",
              offset);
          if (!c.Ok()) break;
          const PdTag* callee =
              GetTag((op == DW_OP_call_ref ? infoStart : owner.UnitOffset()) + offset);
          if (!callee) {
            exp.bError = 1;
            break;
          }
          VarValLocation(*callee, exp, log);
          break;
        }
        case DW_OP_call_frame_cfa:
          push(m_dwFrameBase);
          break;
        case DW_OP_push_object_address:
        case DW_OP_form_tls_address: {
          const char* name = op == DW_OP_push_object_address ? "DW_OP_push_object_address"
                                                             : "DW_OP_form_tls_address";
          DebugTrace(3, "ExpOpr : %s is not implemented.\n", name);
          Log(log, "      %s\n          ERROR : Not implemented\n", name);
          exp.bError = 1;
          break;
        }
        default:
          DebugTrace(3, "ExpOpr : Invalid DW_OP_?[0x%02X)\n", op);
          Log(log, "      Invalid DW_OP_?[0x%02X)\n", op);
          exp.bError = 1;
          break;
      }
    }
    if (!c.Ok()) {
      DebugTrace(2, "ExpOpr : operation 0x%02X runs past its expression.\n", op);
      Log(log, "          ERROR : Expression ends inside an operation\n");
      exp.bError = 1;
    }
    if (exp.bError) break;
    if (exp.dwTop < kExpStackBottom) {
      DebugTrace(3, "ExpOpr : Stack underflow\n");
      Log(log, "      Stack underflow\n");
      exp.bError = 1;
    } else if (exp.dwTop >= kExpStackLimit) {
      DebugTrace(3, "ExpOpr : Stack overflow\n");
      Log(log, "      Stack overflow\n");
      exp.bError = 1;
    }
    if (exp.bError) break;
    CExp::Dump(exp, log);
  }
  --m_nExpDepth;
}
