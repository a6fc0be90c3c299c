// CDropData: the one typed item the debugger windows exchange by drag and
// drop and by Cut, Copy and Paste. An item carries the same thing in several
// formats at once; a giver fills what it knows and says which formats a taker
// may want, DeriveFormats fills in the rest it can, and a taker picks one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/program/elf_symbols.h"

namespace dbgwin {

enum DropFormat : uint32_t {
  DDF_VALUE = 0x1,
  DDF_RANGE = 0x2,
  DDF_DATA = 0x4,
  DDF_DATALIST = 0x8,
  DDF_RAM_ADDRESS = 0x10,
  DDF_RAM_RANGE = 0x20,
  DDF_RAM_DATA = 0x40,
  DDF_RAM_DATALIST = 0x80,
  DDF_ROM_ADDRESS = 0x100,
  DDF_ROM_RANGE = 0x200,
  DDF_ROM_DATA = 0x400,
  DDF_ROM_DATALIST = 0x800,
  DDF_TEXT = 0x1000,
  DDF_SYMBOL = 0x2000,
  DDF_WATCHPOINT = 0x4000,
  DDF_FILENAME = 0x8000,
  DDF_MASKED_VALUE = 0x10000,
  DDF_TRACE_NUMBER = 0x20000,
  DDF_VARIABLE = 0x40000,
  DDF_VARID = DDF_VARIABLE,
  DDF_LAST = DDF_VARIABLE,
};
// What drag sources and window copies hand on: every format except the ROM
// byte list, the file name and the trace number.
inline constexpr uint32_t DDF_DEFAULT_WANTED = 0x570FF;
inline constexpr uint32_t DDF_ALL = 0xFFFFFFFF;

// Memory kinds of the classification a RAM or a ROM format may touch.
inline constexpr uint32_t kRamKindMask = 0x1C7;
inline constexpr uint32_t kRomKindMask = 0x90;
inline constexpr uint32_t kTraceNumberLimit = 2048;
// The text form of a byte list stops growing once it passes this length.
inline constexpr size_t kListTextLimit = 100;
// Byte lists derived from a range read one byte per address; a range longer
// than this is not read (a whole external window would hold the target lock
// and the user interface for minutes).
inline constexpr uint32_t kMaxDerivedBytes = 0x10000;

// What an item reads while it derives: target bytes, the symbol table and
// the C variables. Memory kinds come from the command language's environment
// (the same classification the "%a" conversions use).
class IDropServices {
 public:
  virtual ~IDropServices() = default;
  // One byte of target memory through the memory map (under the target lock).
  virtual bool ReadValue(uint32_t address, uint32_t& value) = 0;
  virtual bool SymbolTableLoaded() = 0;
  virtual bool SymbolByName(ElfSymbol& symbol) = 0;     // by symbol.name, exact
  virtual bool SymbolByIndex(ElfSymbol& symbol) = 0;    // by symbol.index
  virtual bool SymbolByAddress(ElfSymbol& symbol) = 0;  // by symbol.value, kind mask in symbol.kind
  // The VarId a name denotes at the current program counter.
  virtual bool VarIdFromName(const std::string& name, std::string& id) = 0;
  // Name, address and byte size of a variable with a fixed memory location.
  virtual bool VarAddress(const std::string& id, std::string& name, uint32_t& address,
                          uint32_t& size) = 0;
};

// The services the application installs for every item; none gives an item
// that derives nothing from the target, symbols or variables.
void SetDropServices(IDropServices* services);
IDropServices* DropServices();

struct DragRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int32_t x, int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
};

class CDropData {
 public:
  CDropData() = default;
  // The start of a drag at a screen point; the two rectangles follow from the
  // system's drag distance and the window font's cell size.
  CDropData(int32_t x, int32_t y, int32_t dragX, int32_t dragY, int32_t cellWidth,
            int32_t cellHeight);

  void CopyTo(CDropData& destination) const { destination = *this; }
  // Normalises the present formats of `mask` and clears those that are invalid.
  void Validate(uint32_t mask);
  void DeriveFormats();
  bool Has(uint32_t formats) const { return (m_present & formats) != 0; }

  // Text, as a giver of text hands it on: the only present format, all wanted.
  static CDropData FromText(const std::string& text);

  bool MakeValue();
  bool MakeRange();
  bool MakeData();
  bool MakeDataList();
  bool MakeRamAddress();
  bool MakeRamRange();
  bool MakeRamData();
  bool MakeRamDataList();
  bool MakeRomAddress();
  bool MakeRomRange();
  bool MakeRomData();
  bool MakeRomDataList();
  bool MakeText();
  bool MakeSymbol();
  // A data symbol without a size (an assembler label) gives a one-byte
  // watch point.
  bool MakeWatchPoint();
  bool MakeMaskedValue();

  int32_t m_originX = 0, m_originY = 0;
  DragRect m_dragRect;
  DragRect m_startRect;
  uint32_t m_bDragStarted = 0;
  uint32_t m_present = 0;
  uint32_t m_wanted = DDF_ALL;
  uint32_t m_value = 0;
  uint32_t m_rangeStart = 0, m_rangeEnd = 0;
  uint32_t m_data = 0;
  std::vector<uint32_t> m_dataList;
  uint32_t m_ramAddress = 0;
  uint32_t m_ramStart = 0, m_ramEnd = 0;
  uint32_t m_ramData = 0;
  std::vector<uint32_t> m_ramList;
  uint32_t m_romAddress = 0;
  uint32_t m_romStart = 0, m_romEnd = 0;
  uint32_t m_romData = 0;
  std::vector<uint32_t> m_romList;
  std::string m_text;
  std::string m_symbol;
  // Symbol index (-1 none), address, type, display, length, offset.
  std::array<uint32_t, 6> m_watchPoint{};
  std::string m_fileName;
  uint32_t m_maskedValue = 0, m_mask = 0;
  uint32_t m_traceNumber = 0;
  std::string m_variable;

 private:
  // The formats present when the current derivation pass began: every
  // Make routine reads only these.
  bool Had(uint32_t format) const { return (m_before & format) != 0; }
  bool FoundSymbol(ElfSymbol& symbol) const;
  bool VariableAddress(uint32_t& address, uint32_t& size) const;
  bool ReadBytes(uint32_t start, uint32_t end, std::vector<uint32_t>& out) const;

  struct Space;
  static const Space kRam, kRom;
  bool MakeSpaceData(const Space& space);
  bool MakeSpaceList(const Space& space);

  uint32_t m_before = 0;
};

}  // namespace dbgwin
