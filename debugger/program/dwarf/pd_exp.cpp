// The location-expression machine: DW_OP operations on a CExp record, with
// the evaluation log, the register and memory readers it uses, and the value
// a finished location holds.
#include <algorithm>
#include <array>
#include <cstdarg>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"
#include "formats/dwarf_codes.h"

namespace {

// Branches that loop for ever and call chains that never end stop here.
constexpr uint32_t kMaxOperations = 10000;
// Nesting is counted in CPdVar::m_nExpDepth, which the nested ExpOpr runs share. The operation
// limit above is different: its counter is local to one run, so a called expression starts again
// at 0.
constexpr int kMaxCallDepth = 16;

// The attribute lets the compiler check the arguments against the format: parameter 2 is the
// format, and its values start at parameter 3.
void Log(std::string* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(std::string* log, const char* format, ...) {
  if (!log) return;
  // One call adds at most 4095 characters, because vsnprintf cuts longer text and still terminates
  // it. The appended text is therefore a valid C string whatever the arguments are.
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  *log += buffer;
}

// How an operand follows its operation's code; fixed sizes are little-endian.
enum class Read : uint8_t {
  kU8,
  kS8,  // sign-extended
  kU16,
  kS16,  // sign-extended
  kU32,
  kU64,  // the low 32 bits
  kUleb,
  kSleb,
  kAddress,   // the address size of the last unit header
  kRegister,  // ULEB128, above 31 taken as 31
};
// How the name line prints an operand.
enum class Show : uint8_t { kUnsigned, kSigned, kHex5 };

// Describes one operand for both users of the table: Decode takes the read kind, LogNameLine the
// label and the print form. The two are independent, so const4s reads a plain 32-bit word and only
// prints it as signed.
struct Operand {
  Read read;
  const char* label;
  Show show;
};

struct OpRow;
// One decoded operation: its code, its row, and its values in order (for a
// numbered run, the number comes first, then the operands).
struct Step {
  uint8_t code;
  const OpRow* row;
  // Signed operands are stored as their 32-bit two's complement pattern. DW_OP_breg5 with offset
  // -8 gives {5, 0xFFFFFFF8}, and the evaluator casts the second value back to int32_t.
  uint32_t v[2];
};

// The state one expression runs on.
struct Machine {
  // The members down to the cursor are references or views into the running ExpOpr call, so a
  // Machine must not outlive it. Changes to exp stay visible to the caller, and moving c moves the
  // position of the main loop.
  CPdVar& var;
  const PdTag& owner;
  std::span<const uint8_t> expression;
  CExp& exp;
  std::string* log;
  formats::ByteCursor& c;
  uint32_t infoStart;

  void Push(uint32_t v) {
    // dwTop is the index of the top entry, not a count, so the new value goes one above it. A full
    // stack stores nothing and sets dwTop to an index outside the array as a mark.
    if (exp.dwTop + 1 < kExpStackSize)
      exp.adwStack[++exp.dwTop] = v;
    else
      exp.dwTop = kExpStackSize;  // reported as an overflow after the operation
    // Pushing also turns the result into an address, even after a register or a piece was the
    // latest location. That is what lets one expression mix memory and register pieces.
    exp.dwKind = kExpAddress;
  }
  // Does not test the depth itself; ExpOpr compares dwTop with kExpStackBottom once the operation
  // has returned. The kind of the result is left as it was.
  uint32_t Pop() {
    const uint32_t v = exp.adwStack[exp.dwTop];
    --exp.dwTop;
    return v;
  }
  // Returns a reference, so Swap and Rot can change entries in place. Top() is the top entry,
  // Top(1) the one below it.
  uint32_t& Top(uint32_t below = 0) { return exp.adwStack[exp.dwTop - below]; }
  // A register of the selected frame plus an offset.
  void PushRegister(uint32_t reg, int32_t offset) {
    // RegData may set bError here. The push still happens, but ExpOpr stops after this operation,
    // so the sum is not used by a later one.
    const uint32_t value = var.RegData(reg, exp);
    // The unsigned sum makes a negative offset work by wrapping: register 0x8100 with offset -4
    // gives 0x80FC.
    const uint32_t sum = value + static_cast<uint32_t>(offset);
    Log(log, "          REG[%u](=0x%X) + %d => 0x%X\n", reg, value, offset, sum);
    Push(sum);
  }
  void AddPiece(const CExpPiece& piece) {
    if (exp.dwPieces >= kExpMaxPieces) {
      DebugTrace(3, "ExpOpr : more than %u pieces.\n", kExpMaxPieces);
      Log(log, "          ERROR : Too many pieces\n");
      exp.bError = 1;
      return;
    }
    // The kind changes to pieces, which Piece does not accept as a location. The next piece
    // therefore needs an operation before it that pushes an address or names a register.
    exp.aPiece[exp.dwPieces++] = piece;
    exp.dwKind = kExpPieces;
  }
  void Jump(int16_t offset, const char* what) {
    // The offset counts from the byte after the operand, where the cursor already stands. A skip
    // at byte 10 has its operand in bytes 11 and 12, so from is 13 and an offset of -13 goes back
    // to byte 0.
    const size_t from = c.Offset();
    const int64_t to = static_cast<int64_t>(from) + offset;
    // A target equal to the expression's size is allowed: the cursor is then at the end and the
    // main loop finishes normally. The 64-bit sum keeps a negative target visible to the test.
    if (to < 0 || to > static_cast<int64_t>(expression.size())) {
      DebugTrace(3, "ExpOpr : %s leaves the expression.\n", what);
      exp.bError = 1;
      return;
    }
    Log(log, "          %s 0x%X => 0x%X\n", what, static_cast<uint32_t>(infoStart + from),
        static_cast<uint32_t>(infoStart + to));
    c.Seek(static_cast<size_t>(to));
  }
};

using Evaluator = void (*)(Machine&, const Step&);

// One location operation, or a numbered run of them (DW_OP_lit0 to lit31):
// its codes, its name after "DW_OP_" (a run's number is appended), the
// operands that follow the code and what it does.
struct OpRow {
  // The inclusive range of codes this row serves. When first and last are equal the row is a
  // single operation and no number is put in front of its operands.
  uint8_t first;
  uint8_t last;
  const char* name;
  uint8_t operands;
  Operand operand[2];
  Evaluator eval;
};

// The evaluators. A is the entry below the top and B the top entry.

void PushValue(Machine& m, const Step& s) { m.Push(s.v[0]); }

void SetRegister(Machine& m, const Step& s) {
  // Only names the register and leaves the stack alone. Its content is read later, by GetExpVal
  // through RegData, so a register location can also be described without reading it.
  m.exp.dwRegister = s.v[0];
  m.exp.dwKind = kExpRegister;
}

void RegisterPlusOffset(Machine& m, const Step& s) {
  m.PushRegister(s.v[0], static_cast<int32_t>(s.v[1]));
}

void FrameBasePlusOffset(Machine& m, const Step& s) {
  const int32_t offset = static_cast<int32_t>(s.v[0]);
  // Uses the frame base stored in the record, which the caller has to fill in before the run.
  // CallFrameCfa below takes the one kept in CPdVar instead.
  const uint32_t address = m.exp.dwFrameBase + s.v[0];
  Log(m.log, "          FRAME(=0x%X) + %d => 0x%X\n", m.exp.dwFrameBase, offset, address);
  m.Push(address);
}

void CallFrameCfa(Machine& m, const Step&) { m.Push(m.var.m_dwFrameBase); }

// DW_OP_deref and its kin; the x forms drop the address-space entry below.
void Deref(Machine& m, const Step& s) {
  // The sized forms carry their byte count as an operand, and the plain forms read a whole
  // pointer. ReadValue returns up to 8 bytes, of which the cast keeps the low 32 bits; a size of 0
  // gives 0 without reading memory.
  const bool sized = s.code == DW_OP_deref_size || s.code == DW_OP_xderef_size;
  const uint32_t a = m.Pop();
  if (s.code == DW_OP_xderef || s.code == DW_OP_xderef_size) m.Pop();
  const uint32_t b =
      static_cast<uint32_t>(m.var.ReadValue(a, sized ? s.v[0] : m.var.PointerSize(), m.exp));
  Log(m.log, "          MEM[0x%X] => 0x%X\n", a, b);
  m.Push(b);
}

// Push takes its argument by value, so the entry is copied before dwTop moves. Over and Pick rely
// on the same thing.
void Dup(Machine& m, const Step&) { m.Push(m.Top()); }
void Drop(Machine& m, const Step&) { m.Pop(); }
void Over(Machine& m, const Step&) { m.Push(m.Top(1)); }
void Swap(Machine& m, const Step&) { std::swap(m.Top(), m.Top(1)); }

// The top goes third, the second to the top, the third second.
void Rot(Machine& m, const Step&) {
  // All three are read before any is written, since each slot is both source and target. Listed
  // from the top, 1 2 3 becomes 2 3 1.
  const uint32_t top = m.Top(), second = m.Top(1), third = m.Top(2);
  m.Top(2) = top;
  m.Top() = second;
  m.Top(1) = third;
}

void Pick(Machine& m, const Step& s) {
  const uint32_t n = s.v[0];
  // Without this test dwTop - n would wrap to a huge index. Index 0 copies the top entry like dup,
  // and index 1 the one below like over.
  if (n > m.exp.dwTop) {
    DebugTrace(3, "ExpOpr : DW_OP_pick index %u reaches below the stack.\n", n);
    m.exp.bError = 1;
    return;
  }
  m.Push(m.Top(n));
}

void Abs(Machine& m, const Step&) {
  const int32_t v = static_cast<int32_t>(m.Pop());
  // The negation is done unsigned because negating the most negative int32_t would overflow.
  // 0x80000000 comes back as 0x80000000.
  const int32_t r = v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
  Log(m.log, "          ABS[%d] => %d\n", v, r);
  m.Push(static_cast<uint32_t>(r));
}

void Neg(Machine& m, const Step&) {
  const uint32_t a = m.Pop();
  Log(m.log, "          -%d => %d\n", a, 0u - a);
  m.Push(0u - a);
}

void Not(Machine& m, const Step&) {
  const uint32_t a = m.Pop();
  Log(m.log, "          ~%d => %d\n", a, ~a);
  m.Push(~a);
}

// and, or, xor, plus, minus, mul: unsigned, printed in hex.
void Arithmetic(Machine& m, const Step& s) {
  // The top entry comes off first and is the right-hand operand, which matters for minus: pushing
  // 7 and then 3 gives 7 - 3 = 4. Results wrap at 32 bits, so 3 - 7 gives 0xFFFFFFFC.
  const uint32_t b = m.Pop(), a = m.Pop();
  uint32_t r = 0;
  const char* sign = "";
  switch (s.code) {
    case DW_OP_and:
      r = a & b, sign = "&";
      break;
    case DW_OP_or:
      r = a | b, sign = "|";
      break;
    case DW_OP_xor:
      r = a ^ b, sign = "^";
      break;
    case DW_OP_plus:
      r = a + b, sign = "+";
      break;
    case DW_OP_minus:
      r = a - b, sign = "-";
      break;
    default:
      r = a * b, sign = "*";
      break;  // DW_OP_mul
  }
  Log(m.log, "          0x%X %s 0x%X => 0x%X\n", a, sign, b, r);
  m.Push(r);
}

// Signed; a divisor of 0 is an error, and the most negative value by -1
// wraps to itself with remainder 0 instead of trapping.
void DivMod(Machine& m, const Step& s) {
  const uint32_t b = m.Pop(), a = m.Pop();
  const int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
  const bool div = s.code == DW_OP_div;
  if (sb == 0) {
    DebugTrace(3, "ExpOpr : DW_OP_%s by zero.\n", s.row->name);
    // Nothing is pushed in place of the two popped entries. The record is marked broken, and
    // ExpOpr leaves its loop before it looks at the stack.
    m.exp.bError = 1;
    return;
  }
  uint32_t r = 0;
  if (sb == -1)
    r = div ? 0u - a : 0;
  else
    r = static_cast<uint32_t>(div ? sa / sb : sa % sb);
  Log(m.log, div ? "          %d / %d => %d\n" : "          %d %% %d => %d\n", sa, sb,
      static_cast<int32_t>(r));
  m.Push(r);
}

// The count is taken modulo 32.
void Shift(Machine& m, const Step& s) {
  const uint32_t b = m.Pop(), a = m.Pop();
  if (s.code == DW_OP_shra) {
    // The cast makes the shift copy the sign bit, so -8 shifted by 1 gives -4, while shr on the
    // same bits shifts in zeros. Reducing the count is needed because C++ leaves shifts by 32 or
    // more undefined; a count of 33 shifts by 1.
    const int32_t r = static_cast<int32_t>(a) >> (b % 32);
    Log(m.log, "          %d >> %u => %d\n", static_cast<int32_t>(a), b, r);
    m.Push(static_cast<uint32_t>(r));
    return;
  }
  const bool left = s.code == DW_OP_shl;
  const uint32_t r = left ? a << (b % 32) : a >> (b % 32);
  Log(m.log, "          0x%X %s %u => 0x%X\n", a, left ? "<<" : ">>", b, r);
  m.Push(r);
}

// Unsigned comparisons giving 1 or 0.
void Compare(Machine& m, const Step& s) {
  // The entry pushed first stands on the left of the sign: pushing 5 and then 3 makes gt compare 5
  // > 3 and push 1.
  const uint32_t b = m.Pop(), a = m.Pop();
  bool r = false;
  const char* sign = "";
  switch (s.code) {
    case DW_OP_eq:
      r = a == b, sign = "==";
      break;
    case DW_OP_ne:
      r = a != b, sign = "!=";
      break;
    case DW_OP_lt:
      r = a < b, sign = "<";
      break;
    case DW_OP_le:
      r = a <= b, sign = "<=";
      break;
    case DW_OP_gt:
      r = a > b, sign = ">";
      break;
    default:
      r = a >= b, sign = ">=";
      break;  // DW_OP_ge
  }
  Log(m.log, "          0x%X %s 0x%X => %d\n", a, sign, b, r ? 1 : 0);
  m.Push(r ? 1 : 0);
}

void PlusUconst(Machine& m, const Step& s) {
  const uint32_t n = s.v[0];
  const uint32_t b = m.Pop();
  Log(m.log, "          0x%X + %d => 0x%X\n", b, n, b + n);
  m.Push(b + n);
}

void Skip(Machine& m, const Step& s) {
  // If the operand ran past the end, its value means nothing, so no jump is made and ExpOpr
  // reports the overrun after this returns. Branch and Call make the same test before they act.
  if (m.c.Ok()) m.Jump(static_cast<int16_t>(s.v[0]), "Skip");
}

void Branch(Machine& m, const Step& s) {
  if (!m.c.Ok()) return;
  // The condition is popped whether or not the branch is taken, so both paths go on with the same
  // stack depth.
  if (m.Pop() != 0)
    m.Jump(static_cast<int16_t>(s.v[0]), "Branch");
  else
    Log(m.log, "          Condition=FALSE\n");
}

// DW_OP_piece (bytes) and DW_OP_bit_piece (bits at a bit offset) of the
// location so far: an address on the stack (not popped) or a register.
void Piece(Machine& m, const Step& s) {
  const bool bits = s.code == DW_OP_bit_piece;
  const uint32_t size = s.v[0];
  const uint32_t offset = bits ? s.v[1] : 0;
  CExpPiece piece;
  // Sizes are kept in bits for both forms. A DW_OP_piece of 2 becomes 16 bits at offset 0.
  piece.dwBits = bits ? size : size * 8;
  if (m.exp.dwKind == kExpAddress) {
    piece.dwKind = kPieceMemory;
    // Whole bytes of the offset go into the address and the rest into dwLsb: a bit piece of 5 bits
    // at offset 19 gets the address plus 2 and dwLsb 3. A register has no address to move, so
    // there dwLsb keeps all 19.
    piece.dwAddress = m.Top() + offset / 8;
    piece.dwLsb = offset % 8;
  } else if (m.exp.dwKind == kExpRegister) {
    piece.dwKind = kPieceRegister;
    piece.dwRegister = m.exp.dwRegister;
    piece.dwLsb = offset;
  } else {
    Log(m.log, "          ERROR : Type is not LOC nor REG\n");
    m.exp.bError = 1;
    return;
  }
  m.AddPiece(piece);
}

void Nothing(Machine&, const Step&) {}

// Runs the location of another entry on the same record: call2 and call4
// within the owner's unit, call_ref from the start of .debug_info.
void Call(Machine& m, const Step& s) {
  if (!m.c.Ok()) return;
  const uint32_t base = s.code == DW_OP_call_ref ? m.infoStart : m.owner.UnitOffset();
  // The operand is an offset, not an address: adding the base turns it into the position GetTag
  // looks up. If no entry is found there, the expression fails.
  const PdTag* callee = m.var.GetTag(base + s.v[0]);
  if (!callee) {
    m.exp.bError = 1;
    return;
  }
  // The called location works on this same record, so what it pushes stays for the caller's next
  // operation and an error in it stops the caller's loop too.
  m.var.VarValLocation(*callee, m.exp, m.log);
}

void NotImplemented(Machine& m, const Step& s) {
  DebugTrace(3, "ExpOpr : DW_OP_%s is not implemented.\n", s.row->name);
  Log(m.log, "          ERROR : Not implemented\n");
  m.exp.bError = 1;
}

// Rows of one code, and of a numbered run, with 0, 1 or 2 operands.
constexpr OpRow Op(uint8_t code, const char* name, Evaluator eval) {
  // Unused operand slots are value-initialised and not read, because Decode and LogNameLine stop
  // at the row's operand count.
  return {code, code, name, 0, {}, eval};
}
constexpr OpRow Op(uint8_t code, const char* name, Evaluator eval, Operand a) {
  return {code, code, name, 1, {a}, eval};
}
constexpr OpRow Op(uint8_t code, const char* name, Evaluator eval, Operand a, Operand b) {
  return {code, code, name, 2, {a, b}, eval};
}
constexpr OpRow Run(uint8_t first, uint8_t last, const char* name, Evaluator eval) {
  return {first, last, name, 0, {}, eval};
}
constexpr OpRow Run(uint8_t first, uint8_t last, const char* name, Evaluator eval, Operand a) {
  return {first, last, name, 1, {a}, eval};
}

constexpr Operand Unsigned(Read read, const char* label) { return {read, label, Show::kUnsigned}; }
constexpr Operand Signed(Read read, const char* label) { return {read, label, Show::kSigned}; }
constexpr Operand kAddress{Read::kAddress, "address", Show::kHex5};
constexpr Operand kOffset = Signed(Read::kSleb, "offset");
constexpr Operand kRegister = Unsigned(Read::kRegister, "register");
constexpr Operand kSizeByte = Unsigned(Read::kU8, "size");
constexpr Operand kBranchOffset = Signed(Read::kS16, "constant");

constexpr OpRow kOps[] = {
    Op(DW_OP_addr, "addr", PushValue, kAddress),
    Op(DW_OP_deref, "deref", Deref),
    Op(DW_OP_const1u, "const1u", PushValue, Unsigned(Read::kU8, "constant")),
    Op(DW_OP_const1s, "const1s", PushValue, Signed(Read::kS8, "constant")),
    Op(DW_OP_const2u, "const2u", PushValue, Unsigned(Read::kU16, "constant")),
    Op(DW_OP_const2s, "const2s", PushValue, Signed(Read::kS16, "constant")),
    Op(DW_OP_const4u, "const4u", PushValue, Unsigned(Read::kU32, "constant")),
    Op(DW_OP_const4s, "const4s", PushValue, Signed(Read::kU32, "constant")),
    Op(DW_OP_const8u, "const8u", PushValue, Unsigned(Read::kU64, "constant")),
    Op(DW_OP_const8s, "const8s", PushValue, Signed(Read::kU64, "constant")),
    Op(DW_OP_constu, "constu", PushValue, Unsigned(Read::kUleb, "constant")),
    Op(DW_OP_consts, "consts", PushValue, Signed(Read::kSleb, "constant")),
    Op(DW_OP_dup, "dup", Dup),
    Op(DW_OP_drop, "drop", Drop),
    Op(DW_OP_over, "over", Over),
    Op(DW_OP_pick, "pick", Pick, Unsigned(Read::kU8, "index")),
    Op(DW_OP_swap, "swap", Swap),
    Op(DW_OP_rot, "rot", Rot),
    Op(DW_OP_xderef, "xderef", Deref),
    Op(DW_OP_abs, "abs", Abs),
    Op(DW_OP_and, "and", Arithmetic),
    Op(DW_OP_div, "div", DivMod),
    Op(DW_OP_minus, "minus", Arithmetic),
    Op(DW_OP_mod, "mod", DivMod),
    Op(DW_OP_mul, "mul", Arithmetic),
    Op(DW_OP_neg, "neg", Neg),
    Op(DW_OP_not, "not", Not),
    Op(DW_OP_or, "or", Arithmetic),
    Op(DW_OP_plus, "plus", Arithmetic),
    Op(DW_OP_plus_uconst, "plus_uconst", PlusUconst, Signed(Read::kUleb, "addend")),
    Op(DW_OP_shl, "shl", Shift),
    Op(DW_OP_shr, "shr", Shift),
    Op(DW_OP_shra, "shra", Shift),
    Op(DW_OP_xor, "xor", Arithmetic),
    Op(DW_OP_bra, "bra", Branch, kBranchOffset),
    Op(DW_OP_eq, "eq", Compare),
    Op(DW_OP_ge, "ge", Compare),
    Op(DW_OP_gt, "gt", Compare),
    Op(DW_OP_le, "le", Compare),
    Op(DW_OP_lt, "lt", Compare),
    Op(DW_OP_ne, "ne", Compare),
    Op(DW_OP_skip, "skip", Skip, kBranchOffset),
    Run(DW_OP_lit0, DW_OP_lit31, "lit", PushValue),
    Run(DW_OP_reg0, DW_OP_reg31, "reg", SetRegister),
    Run(DW_OP_breg0, DW_OP_breg31, "breg", RegisterPlusOffset, kOffset),
    Op(DW_OP_regx, "regx", SetRegister, kRegister),
    Op(DW_OP_fbreg, "fbreg", FrameBasePlusOffset, kOffset),
    Op(DW_OP_bregx, "bregx", RegisterPlusOffset, kRegister, kOffset),
    Op(DW_OP_piece, "piece", Piece, Unsigned(Read::kUleb, "size")),
    Op(DW_OP_deref_size, "deref_size", Deref, kSizeByte),
    Op(DW_OP_xderef_size, "xderef_size", Deref, kSizeByte),
    Op(DW_OP_nop, "nop", Nothing),
    Op(DW_OP_push_object_address, "push_object_address", NotImplemented),
    Op(DW_OP_call2, "call2", Call, Unsigned(Read::kU16, "offset")),
    Op(DW_OP_call4, "call4", Call, Unsigned(Read::kU32, "offset")),
    Op(DW_OP_call_ref, "call_ref", Call, Unsigned(Read::kU32, "offset")),
    Op(DW_OP_form_tls_address, "form_tls_address", NotImplemented),
    Op(DW_OP_call_frame_cfa, "call_frame_cfa", CallFrameCfa),
    Op(DW_OP_bit_piece, "bit_piece", Piece, Unsigned(Read::kUleb, "bits"),
       Unsigned(Read::kUleb, "bit-offset")),
};

// The row of each code, plus one; 0 for a code no row holds.
constexpr std::array<uint8_t, 256> kRowOfCode = [] {
  std::array<uint8_t, 256> index{};
  for (size_t row = 0; row < std::size(kOps); ++row) {
    // A run's number fills one of the step's two values: a run has one operand at most.
    if (kOps[row].first != kOps[row].last && kOps[row].operands > 1)
      throw "a run with two operands";
    // The counter is wider than a byte so that the loop would also end for a row whose last code
    // is 0xFF; a uint8_t would wrap to 0 and go on.
    for (unsigned code = kOps[row].first; code <= kOps[row].last; ++code) {
      // The table is built at compile time, where reaching a throw is a compile error. A new row
      // that overlaps another therefore stops the build instead of silently hiding one of them.
      if (index[code] != 0) throw "two rows hold one code";
      // Storing the row plus one keeps 0 free for unknown codes. It also has to fit in a byte, so
      // kOps can hold at most 255 rows.
      index[code] = static_cast<uint8_t>(row + 1);
    }
  }
  return index;
}();

uint32_t ReadOperand(Read read, formats::ByteCursor& c, uint32_t addressSize) {
  switch (read) {
    case Read::kU8:
      return c.U8();
    case Read::kS8:
      // The step through int8_t extends the sign to 32 bits: byte 0xFE becomes 0xFFFFFFFE, which
      // the name line prints as -2. The 16-bit case below does the same.
      return static_cast<uint32_t>(static_cast<int8_t>(c.U8()));
    case Read::kU16:
      return c.U16le();
    case Read::kS16:
      return static_cast<uint32_t>(static_cast<int16_t>(c.U16le()));
    case Read::kU32:
      return c.U32le();
    case Read::kU64:
      return static_cast<uint32_t>(c.Uint(8));
    case Read::kUleb:
      return ReadUleb32(c);
    case Read::kSleb:
      return static_cast<uint32_t>(ReadSleb32(c));
    case Read::kAddress:
      return ReadAddress(c, addressSize);
    case Read::kRegister:
      return std::min<uint32_t>(ReadUleb32(c), 31);
  }
  return 0;
}

// The decode step: the operands after the code, in order.
Step Decode(const OpRow& row, uint8_t code, formats::ByteCursor& c, uint32_t addressSize) {
  Step s{code, &row, {0, 0}};
  size_t n = 0;
  // For a run the number is the distance from its first code, so DW_OP_lit5 yields 5. PushValue
  // can then treat it just like a constant that was read as an operand.
  if (row.first != row.last) s.v[n++] = code - row.first;
  for (uint8_t i = 0; i < row.operands; ++i)
    s.v[n++] = ReadOperand(row.operand[i].read, c, addressSize);
  return s;
}

// "      DW_OP_<name>[<number>][ <label>=<value>]...\n"
void LogNameLine(std::string* log, const Step& s) {
  if (!log) return;
  const OpRow& row = *s.row;
  *log += "      DW_OP_";
  *log += row.name;
  // Walks the values in the same order in which Decode stored them; the two must change together.
  // DW_OP_breg5 with offset -8 prints as "DW_OP_breg5 offset=-8".
  size_t n = 0;
  if (row.first != row.last) *log += PdFormat("%u", s.v[n++]);
  for (uint8_t i = 0; i < row.operands; ++i) {
    const Operand& o = row.operand[i];
    const uint32_t v = s.v[n++];
    *log += ' ';
    *log += o.label;
    *log += o.show == Show::kHex5     ? PdFormat("=0x%05X", v)
            : o.show == Show::kSigned ? PdFormat("=%d", static_cast<int32_t>(v))
                                      : PdFormat("=%u", v);
  }
  *log += '\n';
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
      // Prints from the top down. The upper bound on the unsigned index prints no entries when
      // dwTop holds the overflow mark, and also ends the loop should the index wrap below 0.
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
        // Later pieces are indented to line up under the first one, which follows the heading on
        // the same line.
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
    // An invalid number gives 0 and a broken record. Callers have to look at bError, since 0 is
    // also a normal register value.
    DebugTrace(3, "RegData : Reg%d is invalid.\n", reg);
    exp.bError = 1;
    return 0;
  }
  // Without a selected frame the cache holds no frame's registers.
  if (m_dwFrameBase == 0xFFFFFFFF) exp.bError = 1;
  return m_adwRegister[reg];
}

uint64_t CPdVar::ReadValue(uint32_t address, uint32_t count, CExp& exp) {
  // Asking for no bytes succeeds with 0 and does not touch the target. Larger requests are cut to
  // 8 bytes, the size of both the buffer and the result.
  if (count == 0) return 0;
  if (count > 8) count = 8;
  uint8_t bytes[8] = {};
  if (!ReadMemory(bytes, address, count)) {
    exp.bError = 1;
    return 0;
  }
  uint64_t value = 0;
  // Assembles the bytes with the lowest address as the least significant: 34 12 in memory gives
  // 0x1234.
  for (uint32_t i = 0; i < count; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

// Turns a finished record into a number. addressOnly matters only for an address result, where it
// returns the address instead of the pointer-sized value stored there; registers and pieces give
// their content either way. A return of 0 means failure only when bError is set.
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
      // Pieces are joined from the least significant end, each above the bits collected so far: an
      // 8-bit piece 0x34 followed by an 8-bit piece 0x12 gives 0x1234. The loop stops at 64 bits,
      // which also keeps the shift by collected valid.
      for (uint32_t i = 0; i < exp.dwPieces && i < kExpMaxPieces && collected < 64; ++i) {
        CExpPiece p = exp.aPiece[i];
        uint64_t bits = 0;
        if (p.dwKind == kPieceMemory) {
          // Piece already leaves dwLsb below 8 for memory, so this changes only pieces that were
          // filled in another way. It works on a copy, and the record stays as it was.
          p.dwAddress += p.dwLsb / 8;
          p.dwLsb %= 8;
          // Rounds up to whole bytes, counting the bits skipped in the first one: 5 bits from bit
          // 3 need 1 byte, 6 bits need 2.
          bits = ReadValue(p.dwAddress, (p.dwLsb + p.dwBits + 7) / 8, exp);
        } else {
          bits = RegData(p.dwRegister, exp);
        }
        const uint32_t width = p.dwBits >= 64 ? 64 : p.dwBits;
        // The tests against 64 here and on the mask below are needed because shifting a 64-bit
        // value by 64 is undefined. A piece that starts beyond the value contributes zeros.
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

// Decodes and runs one operation at a time on the caller's record and leaves the result there for
// GetExpVal. Success is reported only through exp.bError. DW_OP_call operations come back here
// through VarValLocation, one level deeper.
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
  // Raised only after the early returns. From here on the loop is left by break, not return, so
  // that the decrement at the end matches every increment.
  ++m_nExpDepth;
  formats::ByteCursor c(expression);
  Machine m{*this, owner, expression, exp, log, c, m_sections[kSecInfo].start};
  for (uint32_t steps = 0; !exp.bError && !c.AtEnd(); ++steps) {
    // Tested before the next code is read, so exactly 10000 operations may run. An endless
    // backward skip ends here with an error.
    if (steps == kMaxOperations) {
      DebugTrace(3, "ExpOpr : more than %u operations.\n", kMaxOperations);
      Log(log, "          ERROR : Too many operations\n");
      exp.bError = 1;
      break;
    }
    const uint8_t op = c.U8();
    if (const uint8_t row = kRowOfCode[op]) {
      const Step step = Decode(kOps[row - 1], op, c, m_dwAddressSize);
      LogNameLine(log, step);
      step.row->eval(m, step);
    } else {
      DebugTrace(3, "ExpOpr : Invalid DW_OP_?[0x%02X)\n", op);
      Log(log, "      Invalid DW_OP_?[0x%02X)\n", op);
      exp.bError = 1;
    }
    // One test after the evaluator covers all operand reads of the operation. Evaluators may
    // therefore run on a value from a failed read, and those that move the cursor or call another
    // entry check first.
    if (!c.Ok()) {
      DebugTrace(2, "ExpOpr : operation 0x%02X runs past its expression.\n", op);
      Log(log, "          ERROR : Expression ends inside an operation\n");
      exp.bError = 1;
    }
    // An error from the operation ends the run before the stack tests, so the log does not also
    // blame the stack.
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
    // Logs the record after each operation that succeeded, which makes the log a step-by-step
    // history of the evaluation.
    CExp::Dump(exp, log);
  }
  --m_nExpDepth;
}
