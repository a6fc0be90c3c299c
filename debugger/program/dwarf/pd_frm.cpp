/*
 * Unwinds a call frame with the .debug_frame section of an ELF image. Loading walks the section
 * once into a list of entries in offset order, and derives from that list the FDEs that hold an
 * interrupt return and an index of address spans. For a pc, Unwind finds the FDE through the
 * index, runs the CIE's instructions and then the FDE's over one context to collect a rule per
 * register, and applies those rules to the registers. Loading comes first, and the image must stay
 * in place afterwards because pointers into it are kept. A failed load clears all of this state,
 * and Unwind then returns false.
 */
#include "debugger/program/dwarf/pd_frm.h"

#include <algorithm>
#include <array>
#include <set>

#include "debugger/command/console.h"
#include "debugger/core/isa/length_table.h"
#include "debugger/program/dwarf/pd_elf_header.h"
#include "debugger/program/dwarf/pd_format.h"
#include "formats/chip_info.h"
#include "formats/elf32_reader.h"

namespace {

// An entry with this id is a CIE. In any other entry the same word is the section offset of the
// CIE that the FDE belongs to.
constexpr uint32_t kCieId = 0xFFFFFFFF;
constexpr uint32_t kFdeHeaderSize = 16;  // length, CIE pointer, location, range
constexpr size_t kRuleStackSlots = 10;
constexpr uint16_t kIretWord = 0x0002;
constexpr char kFrameSection[] = ".debug_frame";

// Wrapping 32-bit arithmetic, as the target's address registers do.
int32_t Scaled(uint32_t n, int32_t alignment) {
  // With n = 2 and an alignment of -4 this is 2 * 0xFFFFFFFC, which wraps to 0xFFFFFFF8, that is
  // -8. Multiplying unsigned avoids signed overflow, which is undefined.
  return static_cast<int32_t>(n * static_cast<uint32_t>(alignment));
}

// A width of 2 turns 0x12345678 into 0x5678. Widths from 4 up return early because shifting a
// 32-bit value by 32 is undefined.
uint32_t CutToWidth(uint32_t value, uint32_t width) {
  return width >= 4 ? value : value & ((uint32_t{1} << (8 * width)) - 1);
}

// Register numbers from the section index the rule and register arrays, so ExecInst passes each
// one through here before it stores or uses it.
bool CheckRegister(uint32_t r) {
  if (r < MAX_FRM_REGISTER) return true;
  DebugTrace(3, "ExecInst : dReg >= MAX_FRM_REGISTER.\n");
  return false;
}

void SetRule(PdFrmContext& c, uint32_t r, uint8_t kind, int32_t operand) {
  c.abRule[r] = kind;
  c.anOperand[r] = operand;
}

// What a call-frame instruction does.
enum class CfaStep : uint8_t {
  kUnknown,  // not an instruction: the run stops
  kUnsupported,
  kNop,
  kSkip,  // an operand with no effect here
  kSetLoc,
  kAdvance,
  kRule,          // the register gets the row's rule with the number
  kRegisterRule,  // the register's value is that of the second register
  kRestoreRule,   // the register's rule as the CIE's instructions left it
  kRemember,
  kRestoreState,
  kDefCfa,
  kDefCfaRegister,
  kDefCfaOffset,
};

// How an instruction's number operand is read.
enum class CfaNumber : uint8_t { kNone, kU8, kU16, kU32, kUleb, kSleb };

// One call-frame instruction's row: its step and operands, a register
// (ULEB128) first when it has one, then a number; a number of an offset is
// scaled by the data alignment (and negated for the GNU negative form).
struct CfaRow {
  CfaStep step = CfaStep::kUnknown;
  bool reg = false;
  CfaNumber number = CfaNumber::kNone;
  bool scaled = false;
  // The negation comes before the scaling: a number of 2 with an alignment of -4 becomes -2 and
  // then +8.
  bool negated = false;
  uint8_t kind = 0;              // the rule of a kRule step
  const char* trace = nullptr;   // why a kUnsupported step stops the run
};

struct CfaOpRow {
  uint8_t op;
  CfaRow row;
};
constexpr CfaOpRow kCfaOpRows[] = {
    {0x00, {CfaStep::kNop}},  // DW_CFA_nop
    {0x01, {CfaStep::kSetLoc, false, CfaNumber::kU32}},
    {0x02, {CfaStep::kAdvance, false, CfaNumber::kU8}},   // DW_CFA_advance_loc1
    {0x03, {CfaStep::kAdvance, false, CfaNumber::kU16}},  // DW_CFA_advance_loc2
    {0x04, {CfaStep::kAdvance, false, CfaNumber::kU32}},  // DW_CFA_advance_loc4
    {0x05, {CfaStep::kRule, true, CfaNumber::kUleb, true, false, kRuleOffset}},  // DW_CFA_offset_extended
    {0x06, {CfaStep::kRestoreRule, true}},                // DW_CFA_restore_extended
    {0x07, {CfaStep::kRule, true, CfaNumber::kNone, false, false, kRuleUndefined}},
    {0x08, {CfaStep::kRule, true, CfaNumber::kNone, false, false, kRuleSameValue}},
    {0x09, {CfaStep::kRegisterRule, true, CfaNumber::kUleb}},  // DW_CFA_register
    {0x0A, {CfaStep::kRemember}},
    {0x0B, {CfaStep::kRestoreState}},
    {0x0C, {CfaStep::kDefCfa, true, CfaNumber::kUleb}},
    {0x0D, {CfaStep::kDefCfaRegister, true}},
    {0x0E, {CfaStep::kDefCfaOffset, false, CfaNumber::kUleb}},
    {0x0F, {CfaStep::kUnsupported, false, CfaNumber::kNone, false, false, 0,
            "DW_CFA_def_cfa_expression : NOT SUPPORTED\n"}},
    {0x10, {CfaStep::kUnsupported, false, CfaNumber::kNone, false, false, 0,
            "DW_CFA_expression : NOT SUPPORTED\n"}},
    {0x11, {CfaStep::kRule, true, CfaNumber::kSleb, true, false, kRuleOffset}},  // DW_CFA_offset_extended_sf
    {0x12, {CfaStep::kDefCfa, true, CfaNumber::kSleb, true}},                    // DW_CFA_def_cfa_sf
    {0x13, {CfaStep::kDefCfaOffset, false, CfaNumber::kSleb, true}},             // DW_CFA_def_cfa_offset_sf
    {0x14, {CfaStep::kRule, true, CfaNumber::kUleb, true, false, kRuleValOffset}},  // DW_CFA_val_offset
    {0x15, {CfaStep::kRule, true, CfaNumber::kSleb, true, false, kRuleValOffset}},  // DW_CFA_val_offset_sf
    {0x16, {CfaStep::kUnsupported, false, CfaNumber::kNone, false, false, 0,
            "DW_CFA_val_expression : NOT SUPPORTED\n"}},
    {0x2D, {CfaStep::kUnsupported, false, CfaNumber::kNone, false, false, 0,
            "DW_CFA_GNU_window_save not implemented\n"}},
    {0x2E, {CfaStep::kSkip, false, CfaNumber::kUleb}},  // DW_CFA_GNU_args_size
    // DW_CFA_GNU_negative_offset_extended
    {0x2F, {CfaStep::kRule, true, CfaNumber::kUleb, true, true, kRuleOffset}},
};

// The rows of the instructions whose high two bits are 0, by their code.
constexpr auto kCfaRows = [] {
  // Codes without a row keep the default CfaRow, whose kUnknown step makes ExecInst return false.
  // The array is built at compile time, so a row with a code of 0x40 or more would not compile.
  std::array<CfaRow, 0x40> rows{};
  for (const CfaOpRow& r : kCfaOpRows) rows[r.op] = r.row;
  return rows;
}();
// The three whose high two bits carry the instruction, the low six their
// operand (a delta or a register).
constexpr CfaRow kAdvanceLoc{CfaStep::kAdvance};
// The register flag is false because the register comes from the opcode's low six bits; setting it
// would consume an extra ULEB128 and misread all that follows.
constexpr CfaRow kOffset{CfaStep::kRule, false, CfaNumber::kUleb, true, false, kRuleOffset};
constexpr CfaRow kRestore{CfaStep::kRestoreRule};

// One instruction as read: its row and operands.
struct CfaInstruction {
  const CfaRow* row;
  uint32_t reg = 0;
  uint32_t value = 0;  // the number as its row reads and scales it
};

// Decodes one instruction and leaves the cursor behind its operands, without judging them: a
// failed read shows in the cursor, which ExecInst checks. For example, 0x83 followed by 0x02 with
// an alignment of -4 gives register 3 the offset -8, and 0x44 is an advance by 4 units.
CfaInstruction ReadCfaInstruction(formats::ByteCursor& c, uint8_t op, int32_t align) {
  CfaInstruction in{&kCfaRows[op & 0x3F]};
  switch (op & 0xC0) {
    case 0x40:
      in.row = &kAdvanceLoc;
      in.value = op & 0x3F;
      return in;
    case 0x80:
      in.row = &kOffset;
      in.reg = op & 0x3F;
      break;
    case 0xC0:
      in.row = &kRestore;
      in.reg = op & 0x3F;
      break;
    default:
      break;
  }
  const CfaRow& row = *in.row;
  // The register is stored before the number, so the two reads must keep this order.
  if (row.reg) in.reg = ReadUleb32(c);
  switch (row.number) {
    case CfaNumber::kNone:
      return in;
    case CfaNumber::kU8:
      in.value = c.U8();
      break;
    case CfaNumber::kU16:
      in.value = c.U16le();
      break;
    case CfaNumber::kU32:
      in.value = c.U32le();
      break;
    case CfaNumber::kUleb:
      in.value = ReadUleb32(c);
      break;
    case CfaNumber::kSleb:
      in.value = static_cast<uint32_t>(ReadSleb32(c));
      break;
  }
  if (row.negated) in.value = 0u - in.value;
  if (row.scaled) in.value = static_cast<uint32_t>(Scaled(in.value, align));
  return in;
}

CPdFrm* g_provider = nullptr;

}  // namespace

// Gives the installed object, or a plain one built on first use. Each has its own loaded state, so
// a section loaded into one is not there after a switch to the other.
CPdFrm& ThePdFrm() {
  static CPdFrm plain;
  return g_provider ? *g_provider : plain;
}

// The pointer is kept but not owned: the object must outlive its installation, and null brings the
// plain object back.
void InstallPdFrm(CPdFrm* provider) { g_provider = provider; }

// This version reads nothing and returns 0, which RestoreRegs takes as a failed read, so a rule
// that loads a saved register ends the unwind here.
int CPdFrm::ReadMemory(void*, uint32_t, uint32_t) { return 0; }

void CPdFrm::Clear() {
  m_bLoaded = 0;
  m_pImage = nullptr;
  m_dwImageSize = 0;
  m_pFrame = nullptr;
  m_dwFrameSize = 0;
  m_adwIrqHandler.clear();
  m_entries.clear();
  m_fdeSpans.clear();
}

// Always returns false so that Load can leave with it in one statement. Clearing drops the entries
// and pointers of a load that stopped halfway.
bool CPdFrm::Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  Clear();
  return false;
}

// True means only that nothing was damaged. An empty image or one without the section also gives
// true, but m_bLoaded stays 0 and Unwind returns false.
bool CPdFrm::Load(const uint8_t* image, uint32_t size, std::string* error) {
  Clear();
  if (!image || size == 0) return true;
  std::span<const uint8_t> bytes(image, size);
  std::string text;
  if (!CheckTracedElfHeader(bytes, &text)) return Fail(error, text);
  formats::Elf32Reader elf;
  if (!elf.Parse(bytes)) return Fail(error, elf.Error());
  const formats::Elf32Section* section = elf.FindSection(kFrameSection);
  if (!section) {
    // Frame information is optional: without it the stack falls back to the
    // return address of the last call, so this is a trace, not a failure.
    DebugTrace(0, "GetSection : WARNING! %s not found\n", kFrameSection);
    return true;
  }
  DebugTrace(0, "GetSection : %s 0x%05X(%dbytes)\n", kFrameSection, section->header.offset,
             static_cast<int>(elf.SectionData(*section).size()));
  // Only the pointers are kept, not a copy. The caller's image must remain valid until the next
  // Clear or Load.
  m_pImage = image;
  m_dwImageSize = size;
  m_pFrame = image + section->header.offset;
  m_dwFrameSize = static_cast<uint32_t>(elf.SectionData(*section).size());
  if (!ReadEntries(&text)) {
    DebugTrace(2, "%s\n", text.c_str());
    return Fail(error, text);
  }
  // Both steps read the entry list, so they follow ReadEntries. The loaded flag is set last, once
  // everything Unwind uses is there.
  CheckIrqHandler();
  BuildFdeIndex();
  m_bLoaded = 1;
  return true;
}

// Walks the entries once and checks what every later step relies on: each
// entry lies inside the section, an FDE has its fixed fields, and its CIE
// pointer names a CIE whose header is whole. A damaged section fails here.
bool CPdFrm::ReadEntries(std::string* error) {
  if (m_dwFrameSize <= 4) return true;
  formats::ByteCursor cur(m_pFrame, m_dwFrameSize);
  // The offset has 64 bits so that adding a length close to 0xFFFFFFFF cannot wrap and slip past
  // the check against the section's size.
  for (uint64_t offset = 0;;) {
    cur.Seek(offset);
    uint32_t length = cur.U32le();
    // This length is DWARF's escape for the 64-bit format, in which the real length follows in
    // eight more bytes.
    if (length == 0xFFFFFFFF) {
      *error = PdFormat(".debug_frame : 64-bit entry at 0x%X is not supported",
                        static_cast<uint32_t>(offset));
      return false;
    }
    // The length does not count its own four bytes: an entry at 0x10 with length 0x14 ends at
    // 0x28.
    uint64_t next = offset + 4 + length;
    if (next > m_dwFrameSize) {
      *error = PdFormat(".debug_frame : entry at 0x%X runs past the section's end",
                        static_cast<uint32_t>(offset));
      return false;
    }
    // An entry too short for an id is padding.
    if (length >= 4) {
      Entry e;
      e.offset = static_cast<uint32_t>(offset);
      e.end = static_cast<uint32_t>(next);
      uint32_t id = cur.U32le();
      e.cie = id == kCieId;
      if (!e.cie) {
        // After the length word an FDE needs its CIE pointer, location and range, 12 bytes
        // together. Exactly 12 is accepted and leaves an empty instruction run.
        if (length < kFdeHeaderSize - 4) {
          *error = PdFormat(".debug_frame : FDE at 0x%X is shorter than its header", e.offset);
          return false;
        }
        e.cie_offset = id;
        e.location = cur.U32le();
        e.range = cur.U32le();
      }
      // Entries are added in rising offset order, which the binary search in EntryAt depends on.
      m_entries.push_back(e);
    }
    // Four or fewer remaining bytes could hold a length but no id, so the walk ends there.
    if (next + 4 >= m_dwFrameSize) break;
    offset = next;
  }
  // This is a second pass because an FDE may stand before its CIE, and EntryAt can find the CIE
  // only once the list is complete.
  for (const Entry& e : m_entries) {
    if (e.cie) {
      // Skips the length and the id, then reads the header fields in the order ExecCie does. The
      // values are dropped; only the cursor's state matters.
      formats::ByteCursor c(m_pFrame + e.offset + 8, e.end - e.offset - 8);
      c.U8();
      c.CString(e.end);
      ReadUleb32(c);
      ReadSleb32(c);
      ReadUleb32(c);
      if (!c.Ok()) {
        *error = PdFormat(".debug_frame : CIE at 0x%X: %s", e.offset, c.Error());
        return false;
      }
    } else {
      const Entry* cie = EntryAt(e.cie_offset);
      if (!cie || !cie->cie) {
        *error = PdFormat(".debug_frame : FDE at 0x%X: CIE pointer 0x%X names no CIE", e.offset,
                          e.cie_offset);
        return false;
      }
    }
  }
  return true;
}

// Matches only the exact start of an entry; an offset into the middle of one gives null.
const CPdFrm::Entry* CPdFrm::EntryAt(uint32_t offset) const {
  auto it = std::lower_bound(m_entries.begin(), m_entries.end(), offset,
                             [](const Entry& e, uint32_t o) { return e.offset < o; });
  return it != m_entries.end() && it->offset == offset ? &*it : nullptr;
}

// Marks each FDE whose code contains the interrupt return word by noting the entry's offset.
// Entries are visited in offset order and noted at most once, so the list is sorted, as the binary
// search in FindFde requires.
void CPdFrm::CheckIrqHandler() {
  formats::Elf32Reader elf;
  if (!elf.Parse(std::span<const uint8_t>(m_pImage, m_dwImageSize))) return;
  for (const Entry& e : m_entries) {
    if (e.cie) continue;
    uint64_t start = e.location, end = start + e.range;
    const formats::Elf32Section* code = nullptr;
    for (const formats::Elf32Section& s : elf.Sections()) {
      if (s.header.type == formats::SHT_PROGBITS && (s.header.flags & formats::SHF_EXECINSTR) &&
          s.header.addr <= start && end <= uint64_t{s.header.addr} + s.header.size) {
        code = &s;
        break;
      }
    }
    if (!code) {
      DebugTrace(3, "CheckIrqHandler : Code section for 0x%06X-0x%06X not found.\n", e.location,
                 static_cast<uint32_t>(end));
      continue;
    }
    std::span<const uint8_t> bytes = elf.SectionData(*code);
    uint64_t base = start - code->header.addr;
    // The index counts 16-bit words, so a range of 8 bytes has words 0 to 3.
    for (uint64_t i = 0; i < e.range / 2;) {
      uint64_t at = base + 2 * i;
      if (at + 2 > bytes.size()) break;
      uint16_t word = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
      uint32_t length = isa::LengthOfFirstWord(word);
      if (length == 2 && word == kIretWord) {
        m_adwIrqHandler.push_back(e.offset);
        DebugTrace(2, "CheckIrqHandler : IRET found in %04X-%04X\n", e.location,
                   static_cast<uint32_t>(end));
        break;
      }
      // Stepping over both words of a four-byte instruction keeps its second word, which may be
      // plain operand data, from being taken for the return instruction.
      i += length == 4 ? 2 : 1;
    }
  }
}

// Moves the registers from a frame to its caller's. They are changed in place, and a memory read
// can fail after some are already written, so after a false result the caller must not go on using
// them as a frame.
bool CPdFrm::Unwind(PdFrmRegisters& regs) {
  if (!m_bLoaded) return false;
  PdFrmContext context;
  // The pc must be in the context before the instruction runs, since ExecInst compares its
  // location with it to know where to stop.
  context.dwPc = regs.dwPc;
  size_t index = 0;
  if (!FindFde(context, index)) return false;
  const Entry& fde = m_entries[index];
  if (!ExecCie(fde.cie_offset, context)) return false;
  // Taken between the two runs, this copy holds the rules as the CIE left them, to which the FDE's
  // restore instructions go back.
  const PdFrmContext restore = context;
  if (!ExecInst(fde.offset + kFdeHeaderSize, fde.end, context, restore)) return false;
  // Done before RestoreRegs, so the text is there even when applying the rules fails.
  if (regs.pRuleText) *regs.pRuleText = FormatRules(context);
  return RestoreRegs(context, regs);
}

void CPdFrm::BuildFdeIndex() {
  // A sweep over the range boundaries: at each one the ranges that end there
  // leave, those that start there join, and the span up to the next boundary
  // belongs to the earliest entry still open. Overlapping FDEs thus resolve
  // as a scan in section order would.
  struct Boundary {
    uint64_t at;
    bool start;
    size_t entry;
  };
  // For example, entry 1 covers 0x100-0x200 and entry 2 covers 0x180-0x280. The boundary at 0x180
  // leaves entry 1 the winner and stretches its span to 0x200; there entry 1 leaves and entry 2
  // gets 0x200-0x280.
  std::vector<Boundary> boundaries;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    if (e.cie || e.range == 0) continue;
    boundaries.push_back({e.location, true, i});
    boundaries.push_back({uint64_t{e.location} + e.range, false, i});
  }
  // The order among equal addresses does not matter, because all boundaries at one address are
  // handled before a winner is chosen.
  std::sort(boundaries.begin(), boundaries.end(),
            [](const Boundary& a, const Boundary& b) { return a.at < b.at; });
  std::set<size_t> open;
  for (size_t b = 0; b < boundaries.size();) {
    const uint64_t at = boundaries[b].at;
    for (; b < boundaries.size() && boundaries[b].at == at; ++b) {
      if (boundaries[b].start) {
        open.insert(boundaries[b].entry);
      } else {
        open.erase(boundaries[b].entry);
      }
    }
    if (open.empty() || b == boundaries.size()) continue;
    // The set is ordered by entry index, so its first element is the entry that comes first in the
    // section.
    const size_t winner = *open.begin();
    const uint64_t next = boundaries[b].at;
    if (!m_fdeSpans.empty() && m_fdeSpans.back().end == at && m_fdeSpans.back().entry == winner) {
      m_fdeSpans.back().end = next;
    } else {
      m_fdeSpans.push_back({at, next, winner});
    }
  }
}

bool CPdFrm::FindFde(PdFrmContext& context, size_t& fde) const {
  const uint64_t pc = context.dwPc;
  // Finds the first span that starts after the pc and steps back one. The spans are sorted and do
  // not overlap, so only that one can hold the pc; its end is exclusive.
  auto it = std::upper_bound(m_fdeSpans.begin(), m_fdeSpans.end(), pc,
                             [](uint64_t wanted, const FdeSpan& s) { return wanted < s.start; });
  if (it == m_fdeSpans.begin() || pc >= (--it)->end) return false;
  const Entry& e = m_entries[it->entry];
  fde = it->entry;
  context.dwFunctionStart = e.location;
  context.bInterruptHandler =
      std::binary_search(m_adwIrqHandler.begin(), m_adwIrqHandler.end(), e.offset) ? 1 : 0;
  return true;
}

// Fills in the alignments and the return register, then runs the CIE's instructions. FindFde must
// have set the function start, which is ExecInst's starting location.
bool CPdFrm::ExecCie(uint32_t cie, PdFrmContext& context) const {
  const Entry* e = EntryAt(cie);
  if (!e || !e->cie) return false;
  formats::ByteCursor c(m_pFrame, e->end);
  c.Seek(cie + 8);
  c.U8();  // version
  std::string_view augmentation = c.CString(e->end);
  // Augmentations that carry data would be read as instructions.
  if (!augmentation.empty() && (augmentation[0] == 'z' || augmentation == "eh")) {
    DebugTrace(3, "ExecCie : augmentation \"%.*s\" NOT SUPPORTED\n",
               static_cast<int>(augmentation.size()), augmentation.data());
    return false;
  }
  context.dwCodeAlign = ReadUleb32(c);
  context.nDataAlign = ReadSleb32(c);
  context.dwReturnRegister = ReadUleb32(c);
  if (!c.Ok()) return false;
  // No earlier rules exist at this point, so a restore instruction inside the CIE falls back to
  // those of a fresh context.
  const PdFrmContext zero;
  return ExecInst(static_cast<uint32_t>(c.Offset()), e->end, context, zero);
}

bool CPdFrm::ExecInst(uint32_t start, uint32_t end, PdFrmContext& context,
                      const PdFrmContext& restore) const {
  if (end > m_dwFrameSize || start > end) return false;
  // The cursor begins at the section's start and not at the entry, so its offsets are section
  // offsets and can be used in traces directly.
  formats::ByteCursor c(m_pFrame, end);
  c.Seek(start);
  PdFrmContext stack[kRuleStackSlots];
  size_t saved = 0;
  uint32_t location = context.dwFunctionStart;
  while (!c.AtEnd()) {
    const size_t at = c.Offset();
    const uint8_t op = c.U8();
    const CfaInstruction in = ReadCfaInstruction(c, op, context.nDataAlign);
    const CfaRow& row = *in.row;
    const uint32_t r = in.reg;
    // A register operand counts once the operands were read whole.
    auto usable = [&](uint32_t reg) { return c.Ok() && CheckRegister(reg); };
    bool ok = true;
    switch (row.step) {
      case CfaStep::kUnknown:
        DebugTrace(3, "ExecInst : DW_CFA_unknown(%02X)\n", op);
        return false;
      case CfaStep::kUnsupported:
        DebugTrace(3, "%s", row.trace);
        return false;
      case CfaStep::kNop:
      case CfaStep::kSkip:
        break;
      case CfaStep::kSetLoc:
        location = in.value;
        break;
      case CfaStep::kAdvance:
        // Operands count code alignment units: with an alignment of 2, an advance by 3 moves the
        // location by 6 bytes.
        location += in.value * context.dwCodeAlign;
        break;
      case CfaStep::kRule:
        if ((ok = usable(r))) SetRule(context, r, row.kind, static_cast<int32_t>(in.value));
        break;
      case CfaStep::kRegisterRule:
        if ((ok = usable(in.value) && usable(r)))
          SetRule(context, r, kRuleRegister, static_cast<int32_t>(in.value));
        break;
      case CfaStep::kRestoreRule:
        if ((ok = usable(r))) SetRule(context, r, restore.abRule[r], restore.anOperand[r]);
        break;
      case CfaStep::kRemember:
        // Nine saved states are accepted; a tenth without a restore between stops the run.
        if (saved + 1 >= kRuleStackSlots) {
          DebugTrace(3, "ExecInst : Rule Stack overflow.\n");
          return false;
        }
        stack[saved++] = context;
        break;
      case CfaStep::kRestoreState:
        if (saved == 0) {
          DebugTrace(3, "ExecInst : Rule Stack underflow.\n");
          return false;
        }
        // This brings back the CFA along with the register rules. The location is a separate local
        // variable and does not go back.
        context = stack[--saved];
        break;
      case CfaStep::kDefCfa:
        context.nCfaOffset = static_cast<int32_t>(in.value);
        if ((ok = usable(r))) context.bCfaRegister = static_cast<uint8_t>(r);
        break;
      case CfaStep::kDefCfaRegister:
        if ((ok = usable(r))) context.bCfaRegister = static_cast<uint8_t>(r);
        break;
      case CfaStep::kDefCfaOffset:
        context.nCfaOffset = static_cast<int32_t>(in.value);
        break;
    }
    // Checked before `ok`, because a failed read makes usable() false as well, and this trace
    // names the real cause.
    if (!c.Ok()) {
      DebugTrace(2, "ExecInst : instruction at 0x%X is damaged (%s).\n", static_cast<uint32_t>(at),
                 c.Error());
      return false;
    }
    if (!ok) return false;
    // The rules that follow belong to addresses after the pc. With a function start of 0x100 and a
    // pc of 0x104, an advance to 0x102 goes on, while one to 0x106 ends the run with the rules
    // collected so far.
    if (location > context.dwPc) return true;
  }
  return true;
}

bool CPdFrm::RestoreRegs(const PdFrmContext& context, PdFrmRegisters& regs) {
  const uint32_t ra = context.dwReturnRegister;
  if (ra >= MAX_FRM_REGISTER) {
    DebugTrace(3, "Return address register > MAX_FRM_REGISTER\n");
    return false;
  }
  if (regs.dwSpRegister >= MAX_FRM_REGISTER) {
    DebugTrace(3, "RestoreRegs : SP register >= MAX_FRM_REGISTER\n");
    return false;
  }
  regs.dwFunctionStart = context.dwFunctionStart;
  // Computed before any register is written, since the CFA's base register may itself be replaced
  // below.
  const uint32_t cfa =
      regs.adwReg[context.bCfaRegister] + static_cast<uint32_t>(context.nCfaOffset);
  regs.dwCfa = cfa;
  // Without a rule of its own, the return register thus yields the current pc at the end.
  regs.adwReg[ra] = regs.dwPc;
  uint32_t frame[MAX_FRM_REGISTER];
  // Register rules refer to values in the frame being left. If R3 is loaded from memory and R5
  // takes R3's value, R5 must get the old R3 from this copy, although the loop has already
  // replaced it.
  std::copy(std::begin(regs.adwReg), std::end(regs.adwReg), frame);
  bool haveReturnAddress = false;
  uint32_t returnAddress = 0;
  for (uint32_t r = 0; r < MAX_FRM_REGISTER; ++r) {
    // A saved value never fills more than the 32-bit register.
    const uint32_t width =
        std::min<uint32_t>(r == ra ? regs.dwReturnWidth : regs.dwRegisterWidth, 4);
    const uint32_t operand = static_cast<uint32_t>(context.anOperand[r]);
    switch (context.abRule[r]) {
      case kRuleOffset: {
        uint32_t address = cfa + operand;
        if (r == ra) {
          // In an interrupt handler the return address is read two bytes lower: a CFA of 0x1000
          // and an offset of -4 give 0xFFC, then 0xFFA. The SP fallback below uses the lowered
          // address too.
          if (context.bInterruptHandler) address -= 2;
          haveReturnAddress = true;
          returnAddress = address;
        }
        // The zeros supply the high bytes of a shorter read: bytes 34 12 at width 2 give 0x1234.
        uint8_t bytes[4] = {};
        if (!ReadMemory(bytes, address, width)) {
          DebugTrace(1, "RestoreRegs : Fail to read MEM[0x%08X]\n", address);
          return false;
        }
        regs.adwReg[r] = static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
                         static_cast<uint32_t>(bytes[3]) << 24;
        break;
      }
      case kRuleValOffset:
        regs.adwReg[r] = CutToWidth(cfa + operand, width);
        break;
      case kRuleRegister:
        regs.adwReg[r] = frame[operand < MAX_FRM_REGISTER ? operand : r];
        break;
      default:  // same value, undefined
        break;
    }
  }
  // Any other rule for SP was already applied in the loop and stands.
  const uint8_t spRule = context.abRule[regs.dwSpRegister];
  if (spRule == kRuleSameValue || spRule == kRuleUndefined) {
    // The caller's SP before its call: where the return address was saved.
    if (!haveReturnAddress) {
      DebugTrace(3, "No rule to restore SP\n");
      return false;
    }
    regs.adwReg[regs.dwSpRegister] = returnAddress;
  }
  // The return register now holds the caller's pc, so the registers are ready for another Unwind.
  regs.dwPc = regs.adwReg[ra];
  return true;
}

// Each rule takes six characters while its number has at most two digits, so successive lines
// align: an offset of -8 prints as [F-08], as wide as SAME with its padding.
std::string CPdFrm::FormatRules(const PdFrmContext& context) {
  std::string text = PdFormat("CFA=R%02d%+03d", context.bCfaRegister, context.nCfaOffset);
  for (uint32_t r = 0; r < MAX_FRM_REGISTER; ++r) {
    text += PdFormat(" R%02d=", r);
    const int32_t n = context.anOperand[r];
    switch (context.abRule[r]) {
      case kRuleSameValue:
        text += "SAME  ";
        break;
      case kRuleUndefined:
        text += "UNDEF ";
        break;
      case kRuleOffset:
        text += PdFormat("[F%+03d]", n);
        break;
      case kRuleValOffset:
        text += PdFormat("F%+03d  ", n);
        break;
      case kRuleRegister:
        text += PdFormat("Reg%02d ", n);
        break;
      default:
        break;
    }
  }
  return text;
}
