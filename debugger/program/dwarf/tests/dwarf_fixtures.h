// Fixtures of the debugging-information tests: ELF images around
// hand-written DWARF sections, writers for call-frame entries and for
// abbreviations and entries, an unwinder whose target memory is a map, and a
// catcher of trace lines.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "debugger/program/dwarf/pd_frm.h"
#include "debugger/program/dwarf/pd_var.h"

std::vector<uint8_t> ReadFileBytes(const std::string& path);

struct TestSection {
  std::string name;
  std::string data;
  uint32_t type = 1;  // SHT_PROGBITS
  uint32_t flags = 0;
  uint32_t addr = 0;
};

// An executable of the Qentra core holding the sections, with a PT_LOAD
// segment for each section that has an address.
std::vector<uint8_t> BuildElf(const std::vector<TestSection>& sections);
// The file offset of a section of an image; 0 when it has none.
uint32_t SectionOffset(std::span<const uint8_t> image, const std::string& name);
// A copy of the image whose section `name` is `size` bytes long (its header
// patched), as if the section were cut there.
std::vector<uint8_t> CutSection(std::span<const uint8_t> image, const std::string& name,
                                uint32_t size);

// Little-endian byte writer with LEB128, for hand-written sections.
class Bytes {
 public:
  Bytes& U8(uint32_t v);
  Bytes& U16(uint32_t v);
  Bytes& U32(uint32_t v);
  Bytes& Uleb(uint64_t v);
  Bytes& Sleb(int64_t v);
  Bytes& Str(const std::string& s);  // with its NUL
  Bytes& Raw(const std::string& s);
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }
  void Patch32(uint32_t at, uint32_t v);
  const std::string& Data() const { return data_; }

 private:
  std::string data_;
};

// ".debug_frame" entries: a CIE or an FDE appended with its length word.
// Each returns the entry's offset in the section.
class FrameSection {
 public:
  uint32_t Cie(uint32_t code_align, int32_t data_align, uint32_t ra, const Bytes& insns,
               const std::string& augmentation = "");
  uint32_t Fde(uint32_t cie, uint32_t location, uint32_t range, const Bytes& insns);
  const std::string& Data() const { return bytes_.Data(); }

 private:
  Bytes bytes_;
};

// A ".debug_frame" of one CIE and `count` FDEs of `range` bytes each from
// `start` on, every function saving the return address and one register
// after a frame of 4 bytes, then growing it to 8.
std::string UniformFrames(uint32_t count, uint32_t start, uint32_t range);

// A compilation unit of ".debug_info" (32-bit DWARF), built entry by entry.
class InfoUnit {
 public:
  InfoUnit(uint32_t abbrev_offset, uint16_t version = 3, uint8_t address_size = 4);
  // Offset of the next byte from the unit's header, for reference values.
  uint32_t Here() const { return body_.Size() + 11; }
  Bytes& Body() { return body_; }
  std::string Data() const;

 private:
  uint32_t abbrev_offset_;
  uint16_t version_;
  uint8_t address_size_;
  Bytes body_;
};

struct AbbrevSpec {
  uint32_t code;
  uint32_t tag;
  bool children;
  std::vector<std::pair<uint32_t, uint32_t>> attrs;  // (name, form)
};
// One abbreviation table, ending with its zero code.
std::string AbbrevTable(const std::vector<AbbrevSpec>& specs);

// An unwinder that reads a map of target bytes.
class MapMemoryFrm : public CPdFrm {
 public:
  std::map<uint32_t, uint8_t> memory;
  void Put32(uint32_t address, uint32_t value);
  void Put16(uint32_t address, uint16_t value);
  int ReadMemory(void* destination, uint32_t address, uint32_t length) override;
};

// Catches every trace line (DEBUG_LEVEL 0) while it lives.
class TraceLog {
 public:
  TraceLog();
  ~TraceLog();
  bool Has(const std::string& text) const;
  void Clear() { lines.clear(); }
  std::vector<std::string> lines;
};

// A tree whose target is a 64 KB memory (the program image after a load)
// and 16 registers, and which can be made inaccessible as a running target
// is: then writes of memory and registers are refused.
class FakeTargetVar : public CPdVar {
 public:
  bool LoadFile(const std::string& path, std::string* error = nullptr);
  bool LoadImage(std::vector<uint8_t> bytes, std::string* error = nullptr);
  bool SetRegister(uint32_t index, uint32_t value) override;
  bool ReadMemory(void* destination, uint32_t address, uint32_t count) override;
  bool WriteMemory(const void* source, uint32_t address, uint32_t count) override;
  uint32_t Get(uint32_t address, uint32_t count) const;  // little-endian
  void Put(uint32_t address, uint64_t value, uint32_t count);

  std::vector<uint8_t> image;
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000);
  bool accessible = true;
  int registerWrites = 0;
  int memoryWrites = 0;
};
