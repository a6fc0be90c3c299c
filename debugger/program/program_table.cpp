/*
 * Parses an ELF image into bitmaps, sorted rows and name offsets, then answers address and line
 * queries by bit tests and binary search. Load runs its steps in a fixed order: the table size
 * bounds every later write, segment flags decide which symbols become labels, and section flags
 * then refine the code bits. Each line-program unit runs as a small state machine that appends
 * rows in program order. FillAndCheck sorts and merges them, and the searches depend on that.
 * Lookups give a neutral answer until Load has finished.
 */
#include "debugger/program/program_table.h"

#include <algorithm>
#include <cctype>

#include "debugger/command/console.h"
#include "debugger/program/dwarf/pd_elf_header.h"
#include "formats/chip_info.h"
#include "formats/cursor.h"
#include "formats/leb128.h"
#include "platform/text.h"

using formats::ByteCursor;

namespace {

// Returns false so that a caller can set the text and fail in one expression; a null `error` drops
// the text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte
  // above 0x7F can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The kind a unit's files give it: the lowest-numbered file whose extension
// begins with A or S (assembler) or C decides.
int UnitKind(const std::vector<std::string>& names) {
  int kind = kFileUnknown;
  // Walks down so that the lowest-numbered match is written last and wins; entry 0 is the
  // placeholder and is skipped. With "a.h", "b.c", "c.asm" as files 1 to 3, kind goes assembler,
  // then C, and stays C.
  for (size_t i = names.size(); i-- > 1;) {
    const size_t dot = names[i].rfind('.');
    if (dot == std::string::npos || dot + 1 >= names[i].size()) continue;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(names[i][dot + 1])));
    if (c == 'A' || c == 'S') kind = kFileAsm;
    if (c == 'C') kind = kFileC;
  }
  return kind;
}

// (address, value) pairs sorted by address, the last given for an address
// the one kept.
void KeepLastByAddress(std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  // The sort must be stable: only the order of equal addresses tells which pair was given last.
  // (16,1), (8,2), (16,3) becomes (8,2), (16,3).
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t kept = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i + 1 < pairs.size() && pairs[i + 1].first == pairs[i].first) continue;
    pairs[kept++] = pairs[i];
  }
  pairs.resize(kept);
}

}  // namespace

ProgramTable& TheProgramTable() {
  static ProgramTable table;
  return table;
}

void ProgramTable::Clear() {
  built_ = false;
  image_ = {};
  row_count_ = 0;
  code_ = {};
  line_rows_ = {};
  wide_isa_ = {};
  wide_lines_ = {};
  wide_files_ = {};
  labels_ = {};
  label_bits_ = {};
  segments_ = {};
  line_section_ = {};
  files_.clear();
  file_by_path_.clear();
}

// `built_` is set only after every step has succeeded, and a failure in any step clears what the
// earlier ones stored.
bool ProgramTable::Load(std::span<const uint8_t> image, std::string* error) {
  // Tested before Clear, so an empty image leaves the table of an earlier load in place.
  if (image.empty()) return true;
  Clear();
  formats::Elf32Reader elf;
  bool ok = CheckTracedElfHeader(image, error);
  if (ok && !elf.Parse(image)) ok = Fail(error, "ProgramTable : " + elf.Error());
  if (ok) {
    // Labels stores each name as an offset from this start, so it must be set before that step.
    image_ = image;
    ok = PrepareTable(elf, error);
  }
  if (ok) {
    SegmentFlags(elf);
    ok = Labels(elf, error);
  }
  if (ok) {
    SectionFlags(elf);
    ok = ReadDebugLine(elf, error);
  }
  if (!ok) {
    Clear();
    return false;
  }
  built_ = true;
  return true;
}

// Sizes the table to the highest end of a loadable segment and starts every address as data.
// SetCode, Labels and EmitLineRow all bound their addresses by the count set here.
bool ProgramTable::PrepareTable(const formats::Elf32Reader& elf, std::string* error) {
  uint64_t top = 0;
  bool any = false;
  for (const auto& ph : elf.ProgramHeaders()) {
    if (ph.type != formats::PT_LOAD || ph.memsz == 0) continue;
    any = true;
    // Added in 64 bits so that a segment near the top of the 32-bit range cannot wrap to a small
    // end and pass the limit test below.
    top = std::max(top, uint64_t{ph.paddr} + ph.memsz);
  }
  if (!any) return Fail(error, "PrepareTable : No program data");
  // Program addresses have 20 bits; a larger table would only come from a
  // damaged header.
  if (top > formats::kProgramAddressLimit)
    return Fail(error, "PrepareTable : Program data beyond 0x100000");
  // Rounded up to a multiple of 16: a top of 0x1234 gives 0x1240 rows.
  const uint32_t count = static_cast<uint32_t>((top + 15) & ~uint64_t{15});
  DebugTrace(0, "Total program size : 0x%08X\n", count);
  row_count_ = count;
  code_.assign(count / 64 + 1, 0);
  return true;
}

// Sets or clears the bits of [begin, end) a word at a time, cut at the table's end. For 60 to 70
// the first pass takes 4 bits from bit 60 of word 0, the second 6 bits from bit 0 of word 1.
void ProgramTable::SetCode(uint64_t begin, uint64_t end, bool code) {
  end = std::min<uint64_t>(end, row_count_);
  for (uint64_t a = begin; a < end;) {
    uint64_t& word = code_[a / 64];
    const unsigned bit = static_cast<unsigned>(a % 64);
    const uint64_t take = std::min<uint64_t>(64 - bit, end - a);
    // A whole word has its own case because shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = (take == 64 ? ~uint64_t{0} : ((uint64_t{1} << take) - 1)) << bit;
    word = code ? word | mask : word & ~mask;
    a += take;
  }
}

// Where segments overlap, the later header overwrites the code bits; Row searches the segments
// from the back so that the byte comes from the same one.
void ProgramTable::SegmentFlags(const formats::Elf32Reader& elf) {
  for (const auto& ph : elf.ProgramHeaders()) {
    if (ph.type != formats::PT_LOAD || ph.memsz == 0) continue;
    // Addresses from `filled` up to memsz belong to the segment but have no file bytes; Row gives
    // 0 for them.
    const uint32_t filled = std::min<uint32_t>(ph.filesz, ph.memsz);
    segments_.push_back({ph.paddr, ph.memsz, filled, elf.SegmentData(ph)});
    SetCode(ph.paddr, uint64_t{ph.paddr} + ph.memsz, ph.flags & formats::PF_X);
  }
}

// Collects the symbols that name code. It reads the code bits as the segments left them, so it has
// to run before SectionFlags changes them.
bool ProgramTable::Labels(formats::Elf32Reader& elf, std::string* error) {
  const formats::Elf32Section* symtab = elf.FindSectionByType(formats::SHT_SYMTAB);
  if (!symtab) return Fail(error, "GetSymtabSection : No SYMTAB section found.");
  // Names point into the image's string table (the walk checks that each
  // one ends inside it); the symbols are read in place, not copied.
  const bool ok = elf.VisitSymbols(
      *symtab, [&](uint32_t, const formats::Elf32Symbol& s, std::string_view name) {
        const uint8_t binding = formats::ElfStBind(s.info), type = formats::ElfStType(s.info);
        // Unnamed symbols are passed over, and so are bindings other than local, global and weak.
        if (s.name == 0 || binding > formats::STB_WEAK) return;
        if (s.value >= RowCount() || type == formats::STT_OBJECT) return;
        // A function symbol counts wherever it lies in the table; any other type needs an address
        // marked as code.
        if (type == formats::STT_FUNC || CodeBit(s.value)) {
          const auto* at = reinterpret_cast<const uint8_t*>(name.data());
          labels_.emplace_back(s.value, static_cast<uint32_t>(at - image_.data()));
        }
      });
  if (!ok) return Fail(error, "ProgramTable : " + elf.Error());
  // The later symbol of an address stands.
  KeepLastByAddress(labels_);
  labels_.shrink_to_fit();
  // One bit per labelled address lets GetLabel reject the others without a search.
  label_bits_.assign(RowCount() / 64 + 1, 0);
  for (const auto& [address, offset] : labels_) label_bits_[address / 64] |= uint64_t{1} << (address % 64);
  return true;
}

// Sections are finer than segments: a data section at 0x800 to 0x8FF inside an executable segment
// turns just those 0x100 addresses back to data. Addresses no such section covers keep their
// segment's flag.
void ProgramTable::SectionFlags(const formats::Elf32Reader& elf) {
  for (const auto& s : elf.Sections()) {
    if (s.index == 0 || s.header.type != formats::SHT_PROGBITS) continue;
    if (!(s.header.flags & formats::SHF_ALLOC)) continue;
    SetCode(s.header.addr, uint64_t{s.header.addr} + s.header.size,
            s.header.flags & formats::SHF_EXECINSTR);
  }
}

bool ProgramTable::ReadDebugLine(const formats::Elf32Reader& elf, std::string* error) {
  const formats::Elf32Section* s = elf.FindSection(".debug_line");
  if (!s) return Fail(error, ".debug_line section not found.");
  line_section_ = elf.SectionData(*s);
  // Every row takes at least one byte of the line program: room for all of
  // them at once, which costs only the pages the rows fill.
  line_rows_.reserve(line_section_.size());
  DebugTrace(0, "GetSection : %s 0x%05X(%dbytes)\n", ".debug_line", s->header.offset,
             static_cast<int>(line_section_.size()));
  size_t at = 0;
  // `at` never passes the section size, so the subtraction cannot wrap. A tail shorter than 16
  // bytes is ignored.
  while (line_section_.size() - at >= 16) {
    ByteCursor c(line_section_.subspan(at));
    const uint32_t length = c.U32le();
    // The unit ends 4 + unit_length after its start, and never past the section.
    const uint64_t end = std::min<uint64_t>(at + uint64_t{4} + length, line_section_.size());
    ReadUnit(line_section_.subspan(at, end - at));
    at = end;
  }
  FillAndCheck();
  return true;
}

// Units that record the same path, in whatever case, share one entry; the first to name it fixes
// the spelling and the kind.
uint16_t ProgramTable::FileIndexFor(const std::string& name, const std::string& path, int kind) {
  std::string key = Lower(path);
  auto it = file_by_path_.find(key);
  if (it != file_by_path_.end()) return it->second;
  // Indexes stop at 0xFFFD, as the two values above are reserved. Rows of further files are
  // dropped by EmitLineRow.
  if (files_.size() >= kPtFileUnassigned) return kPtNoFile;
  const uint16_t index = static_cast<uint16_t>(files_.size());
  files_.push_back({name, path, kind, {}});
  file_by_path_.emplace(std::move(key), index);
  return index;
}

// Lives for one unit: ReadUnit fills the header part, then the opcodes change the registers and
// EmitLineRow turns them into rows. Files are numbered from 1, so entry 0 of the lists is a
// placeholder, while directory 0 is an empty prefix. `names` and `paths` must stay the same
// length.
struct ProgramTable::LineUnit {
  // The header.
  uint8_t min_inst = 0;
  uint8_t default_is_stmt = 0;
  int8_t line_base = 0;
  uint8_t line_range = 0;
  uint8_t opcode_base = 0;
  // Operand counts of the standard opcodes, that of opcode n at n - 1; a view into the section.
  std::span<const uint8_t> std_lengths;
  std::vector<std::string> dirs{""};
  std::vector<std::string> names{"--------"};
  std::vector<std::string> paths{"./--------"};
  int kind = 0;
  // The unit's file numbers mapped to table files, looked up once each.
  std::vector<int32_t> mapped;

  // The registers.
  uint32_t address = 0, file = 1, line = 0, isa = 0;
  bool is_stmt = false, basic_block = false, prologue_end = false, epilogue_begin = false;

  void Reset() {
    address = 0;
    file = 1;
    line = 0;
    isa = 0;
    is_stmt = default_is_stmt != 0;
    basic_block = prologue_end = epilogue_begin = false;
  }
  // One file entry after its (non-empty) name: directory index, time, length.
  bool AddFile(ByteCursor& cur, std::string name) {
    uint64_t dir = formats::ReadUleb128(cur);
    formats::ReadUleb128(cur);
    formats::ReadUleb128(cur);
    if (!cur.Ok()) return false;
    // An unknown directory falls back to the empty prefix. With "src/" as directory 1, "main.c"
    // becomes "src/main.c", but with directory 7 of the same list just "main.c".
    if (dir >= dirs.size()) dir = 0;
    paths.push_back(dirs[dir] + name);
    names.push_back(std::move(name));
    return true;
  }
  // The directories and files of the header, up to their empty ends.
  void ReadFileLists(ByteCursor& c) {
    for (;;) {
      std::string_view d = c.CString();
      if (!c.Ok() || d.empty()) break;
      dirs.push_back(std::string(d) + "/");
    }
    for (;;) {
      std::string_view name = c.CString();
      if (!c.Ok() || name.empty() || !AddFile(c, std::string(name))) break;
    }
  }
  // An extended opcode (after its 0): the end of a sequence, an address,
  // or a file defined in the program. False when its length runs past the
  // program.
  bool RunExtended(ByteCursor& p, ProgramTable& table, size_t op_at) {
    const uint8_t len = p.U8();
    // The length counts the sub-opcode and its operands, not the 0 and the length byte. An opcode
    // at 10 with length 5 (sub-opcode and four address bytes) is followed by one at 17.
    const size_t next = op_at + 2 + len;
    const uint8_t sub = len ? p.U8() : 0;
    if (sub == 1) {
      file = 0;
      line = 0;
      table.EmitLineRow(*this, true);
      Reset();
    } else if (sub == 2) {
      // A sub-opcode was read, so `len` is at least 1 and the subtraction cannot go below zero.
      // Little-endian, with bytes beyond the fourth left out.
      const size_t width = std::min<size_t>(len - 1, 4);
      address = 0;
      for (size_t i = 0; i < width; ++i) address |= uint32_t{p.U8()} << (8 * i);
    } else if (sub == 3) {
      std::string_view name = p.CString();
      if (p.Ok() && AddFile(p, std::string(name))) file = static_cast<uint32_t>(names.size() - 1);
    }
    if (next > p.Size()) return false;
    // Goes to the declared end whatever was read, which also steps over unknown sub-opcodes.
    p.Seek(next);
    return true;
  }
  // A standard opcode (below the opcode base).
  void RunStandard(ByteCursor& p, ProgramTable& table, uint8_t op) {
    switch (op) {
      case 1: table.EmitLineRow(*this, false); break;
      case 2: address += static_cast<uint32_t>(min_inst * formats::ReadUleb128(p)); break;
      case 3: line += static_cast<uint32_t>(formats::ReadSleb128(p)); break;
      case 4: file = static_cast<uint32_t>(formats::ReadUleb128(p)); break;
      // The column is not kept, but its operand must be consumed to stay in step with the opcodes.
      case 5: formats::ReadUleb128(p); break;
      case 6: is_stmt = !is_stmt; break;
      case 7: basic_block = true; break;
      // The address step of special opcode 255, with no line step and no row. With opcode_base 13,
      // line_range 14 and min_inst 2 it is 242 / 14 = 17, times 2, so 34.
      case 8: address += ((255 - opcode_base) / line_range) * min_inst; break;
      // A plain 16-bit operand, not scaled by min_inst.
      case 9: address += p.U16le(); break;
      case 10: prologue_end = true; break;
      case 11: epilogue_begin = true; break;
      case 12: isa = static_cast<uint32_t>(formats::ReadUleb128(p)); break;
      default:
        // An opcode not known here is skipped by the operand count from the header. ReadUnit sends
        // only opcodes from 1 to opcode_base - 1 here, so the index is in range.
        for (uint8_t n = std_lengths[op - 1]; n > 0; --n) formats::ReadUleb128(p);
        break;
    }
  }
};

// Appends a row for the current registers. Addresses beyond the table, unknown file numbers and
// files that found no room give no row, but the one-row marks are cleared in every case.
void ProgramTable::EmitLineRow(LineUnit& u, bool end_sequence) {
  if (u.address < RowCount()) {
    if (end_sequence) {
      line_rows_.push_back(MakeRow(u.address, 0, kPtNoFile, kEndSequence, 0));
    } else if (u.file < u.names.size()) {
      // A file defined inside the line program lengthens `names` after `mapped` was sized.
      if (u.mapped.size() < u.names.size()) u.mapped.resize(u.names.size(), -1);
      // Looked up at the first row that uses the file, so a listed file without rows gets no table
      // entry. A full table is remembered too, as kPtNoFile is not negative here.
      if (u.mapped[u.file] < 0)
        u.mapped[u.file] = FileIndexFor(u.names[u.file], u.paths[u.file], u.kind);
      const uint16_t index = static_cast<uint16_t>(u.mapped[u.file]);
      if (index != kPtNoFile) {
        const uint8_t flags = static_cast<uint8_t>(u.is_stmt | u.basic_block << 1 |
                                                   u.prologue_end << 2 | u.epilogue_begin << 3);
        line_rows_.push_back(MakeRow(u.address, u.line, index, flags, u.isa));
        if (u.line < kPtMaxLines) {
          std::vector<uint32_t>& list = files_[index].line_addresses;
          if (list.size() < size_t{u.line} + 1) list.resize(size_t{u.line} + 1, kPtNoAddress);
          // The first address in program order stays; FillAndCheck later removes it if another
          // line's row ends up standing there.
          if (list[u.line] == kPtNoAddress) list[u.line] = u.address;
        }
      }
    }
  }
  u.basic_block = u.prologue_end = u.epilogue_begin = false;
}

// Decodes one unit. Running off its end or meeting a bad extended opcode stops only this unit; the
// rows already emitted stay.
void ProgramTable::ReadUnit(std::span<const uint8_t> unit) {
  ByteCursor c(unit);
  LineUnit u;
  c.U32le();  // unit_length
  c.U16le();  // version, not checked
  const uint32_t header_length = c.U32le();
  u.min_inst = c.U8();
  u.default_is_stmt = c.U8();
  u.line_base = static_cast<int8_t>(c.U8());
  u.line_range = c.U8();
  u.opcode_base = c.U8();
  u.std_lengths = c.Bytes(u.opcode_base ? u.opcode_base - 1 : 0);
  if (!c.Ok()) return;
  // Special opcodes divide by line_range: a unit without one has no usable program.
  if (u.line_range == 0) {
    DebugTrace(3, "ReadDebugLine : unit with line_range 0 skipped\n");
    return;
  }
  u.ReadFileLists(c);
  u.kind = UnitKind(u.names);
  u.mapped.assign(u.names.size(), -1);

  // header_length counts from after its own field, which ends at offset 10 (4 + 2 + 4). The
  // program is found from it, not from where the file lists ended.
  const uint64_t program = uint64_t{10} + header_length;
  if (program >= unit.size()) return;
  ByteCursor p(unit.subspan(program));
  u.Reset();
  while (p.Ok() && !p.AtEnd()) {
    const size_t op_at = p.Offset();
    const uint8_t op = p.U8();
    if (op == 0) {
      if (!u.RunExtended(p, *this, op_at)) break;
    } else if (op >= u.opcode_base) {  // a special opcode: a line and address step, and a row
      // One byte holds both steps. With opcode_base 13, line_range 14, line_base -5 and min_inst
      // 2, opcode 75 gives 62: the line moves by -5 + 62 % 14 = 1 and the address by 2 * (62 / 14)
      // = 8.
      const uint32_t adjusted = op - u.opcode_base;
      u.line += static_cast<uint32_t>(u.line_base + static_cast<int>(adjusted % u.line_range));
      u.address += u.min_inst * (adjusted / u.line_range);
      EmitLineRow(u, false);
    } else {
      u.RunStandard(p, *this, op);
    }
  }
}

// Brings the rows into the form the lookups need, one per address in rising order, then drops line
// addresses that no longer hold.
void ProgramTable::FillAndCheck() {
  // The rows by address; at one address they count in the order the line
  // program gave them: a row replaces the one before, and the end of a
  // sequence only takes an address no row has.
  auto by_address = [](const LineRow& a, const LineRow& b) { return a.address < b.address; };
  if (!std::is_sorted(line_rows_.begin(), line_rows_.end(), by_address))
    std::stable_sort(line_rows_.begin(), line_rows_.end(), by_address);
  size_t kept = 0;
  for (size_t i = 0; i < line_rows_.size();) {
    LineRow standing = line_rows_[i];
    size_t j = i + 1;
    for (; j < line_rows_.size() && line_rows_[j].address == standing.address; ++j) {
      // For one address, "end, A, B" leaves B, "A, end" leaves A, and an end stands only when
      // nothing else does. It then covers the gap up to the next row with no file.
      if (!(line_rows_[j].flags & kEndSequence) || (standing.flags & kEndSequence))
        standing = line_rows_[j];
    }
    standing.flags &= ~kEndSequence;
    // Written in place: `kept` never passes `i`, so no unread row is overwritten.
    line_rows_[kept++] = standing;
    i = j;
  }
  line_rows_.resize(kept);
  // A row that kept a wide instruction set, line or file was the last of
  // its address to give one (an end of a sequence gives none), so the last
  // at each address stands.
  KeepLastByAddress(wide_isa_);
  KeepLastByAddress(wide_lines_);
  KeepLastByAddress(wide_files_);
  for (size_t f = 0; f < files_.size(); ++f) {
    std::vector<uint32_t>& list = files_[f].line_addresses;
    for (uint32_t l = 0; l < list.size(); ++l) {
      const uint32_t a = list[l];
      if (a == kPtNoAddress) continue;
      const LineRow* row = LineRowAt(a);
      if (!row || RowFile(*row) != f || RowLine(*row) != l) list[l] = kPtNoAddress;
    }
  }
}

// Packs a row into its narrow fields. The top value of a field is a marker for "look in the wide
// list", so a number equal to the marker goes to the list as well.
ProgramTable::LineRow ProgramTable::MakeRow(uint32_t address, uint32_t line, uint16_t file,
                                            uint8_t flags, uint32_t isa) {
  // Rows are made for addresses below the table's end, which has 20 bits.
  LineRow r{};
  r.address = address;
  r.flags = flags;
  r.isa = isa < kWideIsa ? isa : kWideIsa;
  if (isa >= kWideIsa) wide_isa_.emplace_back(address, isa);
  r.line = line < kWideLine ? line : kWideLine;
  if (line >= kWideLine) wide_lines_.emplace_back(address, line);
  // 5 is stored as it is; 0xFFE and above store 0xFFE with the real index in the wide list; 0xFFF
  // is kept for no file.
  r.file = file == kPtNoFile ? kRowNoFile : file < kWideFile ? file : kWideFile;
  if (file != kPtNoFile && file >= kWideFile) wide_files_.emplace_back(address, file);
  return r;
}

// A binary search, so the list must have been through KeepLastByAddress; 0 when the address has no
// entry.
uint32_t ProgramTable::Wide(const std::vector<std::pair<uint32_t, uint32_t>>& wide, uint32_t address) {
  auto it = std::lower_bound(wide.begin(), wide.end(), address,
                             [](const auto& w, uint32_t a) { return w.first < a; });
  return it != wide.end() && it->first == address ? it->second : 0;
}

// Steps back from the first row beyond the address. With rows at 0x100 and 0x108, 0x104 gives the
// row at 0x100, 0x108 its own and 0xFF null.
const ProgramTable::LineRow* ProgramTable::LineRowAt(uint32_t address) const {
  auto it = std::upper_bound(line_rows_.begin(), line_rows_.end(), address,
                             [](uint32_t a, const LineRow& row) { return a < row.address; });
  return it == line_rows_.begin() ? nullptr : &*(it - 1);
}

std::optional<ProgramTableRow> ProgramTable::Row(uint32_t address) const {
  if (!built_ || address >= row_count_) return std::nullopt;
  ProgramTableRow row{};
  row.code = CodeBit(address);
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
    if (address < it->address || address - it->address >= it->memsz) continue;
    const uint32_t i = address - it->address;
    row.byte = i < it->filled && i < it->data.size() ? it->data[i] : 0;
    break;
  }
  row.file = kPtNoFile;
  if (const LineRow* r = LineRowAt(address)) {
    // An address between rows takes the file, line, statement mark and
    // instruction set of the row before it.
    row.file = RowFile(*r);
    row.line = RowLine(*r);
    row.is_stmt = r->flags & 1;
    row.isa = RowIsa(*r);
    // These marks describe a single instruction, so addresses further on in the row's stretch do
    // not inherit them.
    if (r->address == address) {
      row.basic_block = (r->flags >> 1) & 1;
      row.prologue_end = (r->flags >> 2) & 1;
      row.epilogue_begin = (r->flags >> 3) & 1;
    }
  }
  if (const char* label = GetLabel(address))
    row.label_offset = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(label) - image_.data());
  return row;
}

// kPtNoFile also covers addresses before the first row and those after the end of a sequence.
uint16_t ProgramTable::GetFileIndex(uint32_t address) const {
  if (!built_ || address >= row_count_) return kPtNoFile;
  const LineRow* r = LineRowAt(address);
  return r ? RowFile(*r) : kPtNoFile;
}

// 0 is also a real line, the first of a file; GetFileIndex tells whether the address has a source
// line at all.
uint32_t ProgramTable::GetLine(uint32_t address) const {
  if (!built_ || address >= row_count_) return 0;
  const LineRow* r = LineRowAt(address);
  return r ? RowLine(*r) : 0;
}

// Without a table, or beyond it, an address counts as code.
bool ProgramTable::IsCode(uint32_t address) const {
  return built_ && address < row_count_ ? CodeBit(address) : true;
}

// The pointer leads into the image's string table, not into a copy, so it is good only as long as
// the image is.
const char* ProgramTable::GetLabel(uint32_t address) const {
  if (!built_ || address >= row_count_ || !Bit(label_bits_, address)) return nullptr;
  auto it = std::lower_bound(labels_.begin(), labels_.end(), address,
                             [](const auto& label, uint32_t a) { return label.first < a; });
  if (it == labels_.end() || it->first != address) return nullptr;
  return reinterpret_cast<const char*>(image_.data() + it->second);
}

// Any output may be null. `line_addresses` receives a pointer into the table, which Clear or the
// load of another image makes invalid.
bool ProgramTable::GetFileInfo(size_t index, std::string* name, std::string* path, int* kind,
                               const std::vector<uint32_t>** line_addresses) const {
  if (!built_ || index >= files_.size()) return false;
  const ProgramTableFile& f = files_[index];
  if (name) *name = f.name;
  if (path) *path = f.path;
  if (kind) *kind = f.kind;
  if (line_addresses) *line_addresses = &f.line_addresses;
  return true;
}

// False leaves `address` untouched; that covers lines past the list's end and lines without a
// standing row.
bool ProgramTable::LineAddress(size_t file, uint32_t line, uint32_t& address) const {
  if (!built_ || file >= files_.size()) return false;
  const std::vector<uint32_t>& list = files_[file].line_addresses;
  if (line >= list.size() || list[line] == kPtNoAddress) return false;
  address = list[line];
  return true;
}
