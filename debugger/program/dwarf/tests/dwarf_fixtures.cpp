#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "debugger/command/console.h"
#include "formats/elf32_reader.h"
#include "formats/elf32_writer.h"
#include "formats/leb128.h"
#include "platform/debug_out.h"

// A file that cannot be opened gives an empty vector, with no other sign of failure.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> BuildElf(const std::vector<TestSection>& sections) {
  formats::Elf32Writer w(formats::ET_EXEC);
  for (const TestSection& s : sections) {
    const uint32_t index = w.AddSection(s.name, s.type, s.flags, s.addr, s.data, 1);
    // Debug sections have no address and so get no segment: they are in the file but not in the
    // program's memory.
    if (s.addr != 0 && !s.data.empty()) {
      formats::Elf32ProgramHeader ph;
      ph.type = formats::PT_LOAD;
      ph.paddr = ph.vaddr = s.addr;
      ph.filesz = ph.memsz = static_cast<uint32_t>(s.data.size());
      ph.flags = formats::PF_R;
      w.AddSegment(ph, index);
    }
  }
  std::string out = w.Write();
  return {out.begin(), out.end()};
}

// 0 also stands for an image that cannot be parsed.
uint32_t SectionOffset(std::span<const uint8_t> image, const std::string& name) {
  formats::Elf32Reader elf;
  if (!elf.Parse(image)) return 0;
  const formats::Elf32Section* s = elf.FindSection(name);
  return s ? s->header.offset : 0;
}

// If the image does not parse or lacks the section, the copy comes back unchanged.
std::vector<uint8_t> CutSection(std::span<const uint8_t> image, const std::string& name,
                                uint32_t size) {
  std::vector<uint8_t> copy(image.begin(), image.end());
  formats::Elf32Reader elf;
  if (!elf.Parse(image)) return copy;
  const formats::Elf32Section* s = elf.FindSection(name);
  if (!s) return copy;
  // sh_size is the sixth word of the section header.
  const size_t at = elf.Header().shoff + size_t{s->index} * elf.Header().shentsize + 20;
  // Only the length in the header changes. The bytes behind the cut stay in the image, and no
  // other section moves.
  std::memcpy(copy.data() + at, &size, 4);
  return copy;
}

// Keeps the low 8 bits, which U16 and U32 rely on: U16(0x1234) appends 0x34, then 0x12.
Bytes& Bytes::U8(uint32_t v) {
  data_.push_back(static_cast<char>(v));
  return *this;
}
Bytes& Bytes::U16(uint32_t v) { return U8(v).U8(v >> 8); }
Bytes& Bytes::U32(uint32_t v) { return U16(v).U16(v >> 16); }
Bytes& Bytes::Uleb(uint64_t v) {
  formats::AppendUleb128(data_, v);
  return *this;
}
Bytes& Bytes::Sleb(int64_t v) {
  formats::AppendSleb128(data_, v);
  return *this;
}
Bytes& Bytes::Str(const std::string& s) {
  data_ += s;
  data_.push_back('\0');
  return *this;
}
Bytes& Bytes::Raw(const std::string& s) {
  data_ += s;
  return *this;
}
// Overwrites bytes already written; at + 4 must not pass Size().
void Bytes::Patch32(uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<char>(v >> (8 * i));
}

// The body is built apart because the length word in front counts the bytes after itself. The
// returned offset is what Fde takes as its cie.
uint32_t FrameSection::Cie(uint32_t code_align, int32_t data_align, uint32_t ra, const Bytes& insns,
                           const std::string& augmentation) {
  const uint32_t at = bytes_.Size();
  Bytes body;
  body.U32(0xFFFFFFFF).U8(1).Str(augmentation).Uleb(code_align).Sleb(data_align).Uleb(ra);
  body.Raw(insns.Data());
  bytes_.U32(body.Size()).Raw(body.Data());
  return at;
}

uint32_t FrameSection::Fde(uint32_t cie, uint32_t location, uint32_t range, const Bytes& insns) {
  const uint32_t at = bytes_.Size();
  // 12 is the size of the three words after the length; 7 bytes of instructions give a length of
  // 19.
  bytes_.U32(12 + insns.Size()).U32(cie).U32(location).U32(range).Raw(insns.Data());
  return at;
}

std::string UniformFrames(uint32_t count, uint32_t start, uint32_t range) {
  FrameSection f;
  Bytes cie;
  cie.U8(0x0C).Uleb(15).Uleb(0).U8(0x90).Uleb(2);
  const uint32_t c = f.Cie(1, -2, 16, cie);
  Bytes body;
  // From the function's start the CFA offset is 0, after 2 bytes 4, and after 4 more 8. R14 is
  // saved at 3 * -2 = -6 from the CFA.
  body.U8(0x42).U8(0x0E).Uleb(4).U8(0x8E).Uleb(3).U8(0x44).U8(0x0E).Uleb(8);
  for (uint32_t i = 0; i < count; ++i) f.Fde(c, start + range * i, range, body);
  return f.Data();
}

InfoUnit::InfoUnit(uint32_t abbrev_offset, uint16_t version, uint8_t address_size)
    : abbrev_offset_(abbrev_offset), version_(version), address_size_(address_size) {}

std::string InfoUnit::Data() const {
  Bytes b;
  // The length covers what follows it: 2 bytes of version, 4 of abbreviation offset and 1 of
  // address size, hence 7. With the length word itself the header is 11 bytes, the number Here()
  // adds.
  b.U32(body_.Size() + 7).U16(version_).U32(abbrev_offset_).U8(address_size_);
  b.Raw(body_.Data());
  return b.Data();
}

std::string AbbrevTable(const std::vector<AbbrevSpec>& specs) {
  Bytes b;
  for (const AbbrevSpec& s : specs) {
    b.Uleb(s.code).Uleb(s.tag).U8(s.children ? 1 : 0);
    for (const auto& [name, form] : s.attrs) b.Uleb(name).Uleb(form);
    // A (0, 0) pair closes the attribute list of one abbreviation.
    b.U8(0).U8(0);
  }
  b.U8(0);
  return b.Data();
}

void MapMemoryFrm::Put32(uint32_t address, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) memory[address + i] = static_cast<uint8_t>(value >> (8 * i));
}

void MapMemoryFrm::Put16(uint32_t address, uint16_t value) {
  memory[address] = static_cast<uint8_t>(value);
  memory[address + 1] = static_cast<uint8_t>(value >> 8);
}

// Fails at the first byte missing from the map; bytes before it have then already been copied.
int MapMemoryFrm::ReadMemory(void* destination, uint32_t address, uint32_t length) {
  auto* out = static_cast<uint8_t*>(destination);
  for (uint32_t i = 0; i < length; ++i) {
    auto it = memory.find(address + i);
    if (it == memory.end()) return 0;
    out[i] = it->second;
  }
  return 1;
}

// The sink holds this object's address, so the object must stay where it is. A second TraceLog
// would take the sink over, and its end would leave the first one deaf.
TraceLog::TraceLog() {
  TheConsole().SetDebugLevel(0);
  platform::SetDebugOutputSink([this](const std::string& line) { lines.push_back(line); });
}

TraceLog::~TraceLog() {
  platform::SetDebugOutputSink({});
  // Sets level 3 whatever the level was before.
  TheConsole().SetDebugLevel(3);
}

// Searches line by line; a text that spans two lines is not found.
bool TraceLog::Has(const std::string& text) const {
  for (const std::string& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

bool FakeTargetVar::LoadFile(const std::string& path, std::string* error) {
  return LoadImage(ReadFileBytes(path), error);
}

bool FakeTargetVar::LoadImage(std::vector<uint8_t> bytes, std::string* error) {
  image = std::move(bytes);
  if (!Load(image.data(), static_cast<uint32_t>(image.size()), error)) return false;
  // A copy, so writes to the target leave the loaded image as it was. After a failed load the old
  // memory remains.
  memory = m_abImage;
  return true;
}

bool FakeTargetVar::SetRegister(uint32_t index, uint32_t value) {
  if (!accessible || index >= 16) return false;
  m_adwRegister[index] = value;
  ++registerWrites;
  return true;
}

// Reads work even while the target is not accessible; only the writes are refused.
bool FakeTargetVar::ReadMemory(void* destination, uint32_t address, uint32_t count) {
  // The sum is taken in 64 bits, since near 0xFFFFFFFF a 32-bit one would wrap and pass the test.
  if (uint64_t{address} + count > memory.size()) return false;
  std::memcpy(destination, memory.data() + address, count);
  return true;
}

bool FakeTargetVar::WriteMemory(const void* source, uint32_t address, uint32_t count) {
  if (!accessible || uint64_t{address} + count > memory.size()) return false;
  std::memcpy(memory.data() + address, source, count);
  ++memoryWrites;
  return true;
}

// No range check: address + count must lie within memory, and count is at most 4.
uint32_t FakeTargetVar::Get(uint32_t address, uint32_t count) const {
  uint32_t v = 0;
  for (uint32_t i = 0; i < count; ++i) v |= uint32_t{memory[address + i]} << (8 * i);
  return v;
}

void FakeTargetVar::Put(uint32_t address, uint64_t value, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) memory[address + i] = static_cast<uint8_t>(value >> (8 * i));
}
