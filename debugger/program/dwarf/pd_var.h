// CPdVar: the reader of the program's DWARF 2/3 debugging information. It
// turns the entries of ".debug_info" into one record per entry, found in
// constant time by the entry's position in the file (`dPos`, the file offset
// of its abbreviation code), links every variable, member, pointer, modifier
// and array to the next entry of its type chain, and computes the byte size
// of every variable's type once at load. Four virtual operations reach the
// registers and memory the variables live in; the base versions work on a
// 64 KB copy of the program's loadable bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "debugger/program/dwarf/pd_exp.h"
#include "formats/cursor.h"

namespace formats {
class Elf32Reader;
}

class CPdVar;

// Attribute codes from kPdAttrSlots on (and a code 0 with a form) share slot 0.
inline constexpr uint32_t kPdAttrSlots = 0x69;
inline constexpr uint32_t kPdRegisterCount = 32;
inline constexpr uint32_t kPdImageSize = 0x10000;

// One attribute of an entry; all zero when the entry has no such attribute.
struct PdAttr {
  uint32_t dwValuePos = 0;  // file offset of the value (of the form code for DW_FORM_indirect)
  uint32_t dwSpecPos = 0;   // file offset of the name and form pair in ".debug_abbrev"
  uint32_t dwForm = 0;      // the form actually used; nonzero when present
  uint8_t bAddress = 0;
  uint8_t bBlock = 0;
  uint8_t bConstant = 0;
  uint8_t bFlag = 0;
  uint8_t bLinePtr = 0;
  uint8_t bLocListPtr = 0;
  uint8_t bMacPtr = 0;
  uint8_t bRangeListPtr = 0;
  uint8_t bReference = 0;
  uint8_t bString = 0;
  uint8_t bUnknownForm = 0;
  // Address, constant, flag byte, section offset, a reference's dPos, or for
  // blocks and strings the file offset of their first byte.
  uint32_t dwValue = 0;
  // The length of a block; 1 for DW_FORM_sdata, marking a signed constant.
  uint32_t dwBlockLength = 0;

  bool Present() const { return dwForm != 0; }
  bool IsSigned() const;
};

// Tag classes (`TagType`).
enum PdTagType : int32_t {
  kTagUnknown = -200,
  kTagNotExpected = -100,
  kTagNotImplemented = -1,
  kTagPassedOver = 0,
  kTagUnit = 1,
  kTagSubprogram = 2,
  kTagScope = 3,
  kTagVariable = 4,
  kTagModifier = 5,
  kTagComposite = 6,
  kTagMember = 7,  // member, pointer, subrange
  kTagValueType = 8,
};

// One debugging information entry. A program has one per few bytes of its
// ".debug_info", so a record keeps only what the load computes (its links
// and type facts, 32 bytes); its tag, unit, first child and the like are
// read from its declaration and its neighbours in the tree when asked for.
struct PdTag {
  uint32_t dPos = 0;
  uint32_t dwParent = 0;
  uint32_t dwPrevSibling = 0;
  uint32_t dwNextSibling = 0;
  uint32_t dwTypeLink = 0;  // dPos of the next entry of its type chain
  uint32_t dwByteSize = 0;
  int16_t nTagType = 0;  // a PdTagType
  uint8_t bLocal : 1 = 0;    // variables and parameters inside a subprogram
  uint8_t bVisited : 1 = 0;

  uint32_t Tag() const;
  bool Children() const;
  uint32_t AbbrevPos() const;  // file offset of its declaration
  uint32_t TracePos() const { return dPos; }
  uint32_t UnitOffset() const;  // file offset of its unit's header
  // The DW_AT_low_pc of the nearest unit entry above it (itself included)
  // that has one as an address; 0 without.
  uint32_t UnitBase() const;
  uint32_t FirstChild() const;  // dPos of its first child; 0 for none

  // The attribute of `code` (slot 0 for codes from kPdAttrSlots on); a
  // zero record when the entry has none. The attributes are not kept: they
  // are read again from the entry's bytes in the image, by its declaration
  // in the tree that read it (a copy of the entry must not outlive that
  // tree's load).
  PdAttr Attr(uint32_t code) const;
  // Every attribute by slot, in the declaration's order; of a slot named
  // twice the last one read stands, in the first one's place.
  std::vector<std::pair<uint32_t, PdAttr>> Attrs() const;

 private:
  friend class CPdVar;
  const CPdVar* Tree() const;
  uint8_t m_nTree = 0;   // the number of the tree that read it; 0 for none
  uint32_t m_nDecl = 0;  // its declaration in the tree's list
};
static_assert(sizeof(PdTag) <= 32);

// The sections, as file offsets [start, end); both 0 when absent.
enum PdSectionIndex : int {
  kSecInfo = 0,
  kSecAbbrev,
  kSecStr,
  kSecLoc,
  kSecRanges,
  kSecMacinfo,
  kSecLine,
  kSecCount,
};
struct PdSection {
  uint32_t start = 0;
  uint32_t end = 0;
};

// The walk's path: the current entry and the frame of the entry above it.
struct PdEnumFrame {
  uint32_t dPos = 0;
  const PdEnumFrame* pParent = nullptr;
};
// Callback results of EnumTag.
enum PdEnumResult : int {
  kEnumFail = 0,     // fails the whole walk
  kEnumDescend = 1,  // walk the entry's type link or children, then call again
  kEnumNext = 2,     // go on with the next entry
  kEnumLeave = 3,    // leave this list
};
// (frame, entering): entering is false on the call after a descent.
using PdEnumCallback = std::function<int(const PdEnumFrame& frame, bool entering)>;

class CPdVar {
 public:
  CPdVar();
  virtual ~CPdVar();
  CPdVar(const CPdVar&) = delete;
  CPdVar& operator=(const CPdVar&) = delete;

  // The target operations (the base works on the program image).
  virtual bool SetRegister(uint32_t index, uint32_t value);
  virtual bool ReadMemory(void* destination, uint32_t address, uint32_t count);
  virtual bool WriteMemory(const void* source, uint32_t address, uint32_t count);
  virtual uint32_t MapAddress(uint32_t address);

  // Resets, then reads the tree from an ELF image that must outlive the
  // loaded state. No image: true with nothing loaded. On failure the
  // object is reset and `error` (when given) says why.
  bool Load(const uint8_t* image, uint32_t length, std::string* error);
  void Reset();
  bool Loaded() const { return m_bLoaded != 0; }

  const PdTag* GetTag(uint32_t dPos) const;
  // An attribute of an entry; a variable defined over an extern declaration
  // (DW_AT_specification) takes what it leaves out (its name, its type)
  // from that declaration.
  PdAttr DeclaredAttr(const PdTag& tag, uint32_t code) const;
  // Walks the unit list (start 0) or the start's children; in follow-type
  // mode an entry with a type link is followed to the linked entry alone.
  bool EnumTag(const PdEnumCallback& callback, uint32_t start, bool followType,
               const PdEnumFrame* parent = nullptr);

  // The image bytes an attribute's string or block lies in.
  std::string_view GetString(const PdAttr& attr) const;
  std::span<const uint8_t> GetBlock(const PdAttr& attr) const;
  const uint8_t* Image() const { return m_pImage; }
  uint32_t ImageLength() const { return m_dwImageLength; }
  const PdSection& Section(PdSectionIndex index) const { return m_sections[index]; }
  // The unit header an entry belongs to, inside the image.
  const uint8_t* UnitHeader(const PdTag& tag) const { return m_pImage + tag.UnitOffset(); }
  uint32_t FirstUnit() const { return m_dwFirstUnit; }
  uint32_t AddressSize() const { return m_dwAddressSize; }
  uint32_t PointerSize() const { return m_dwPointerSize; }
  size_t TagCount() const { return m_records.size(); }

  // Location evaluation. Each step appends its lines to `log` when one is
  // given, and sets the record's error flag when it fails.
  // Runs one location expression owned by `owner`.
  void ExpOpr(const PdTag& owner, std::span<const uint8_t> expression, CExp& exp, std::string* log);
  // Runs the expression of the ".debug_loc" list entry that covers the scope PC.
  void ExpOprLocList(const PdTag& owner, uint32_t offset, CExp& exp, std::string* log);
  // True when the scope PC lies in one of the ".debug_ranges" list's ranges.
  bool CheckRanges(const PdTag& owner, uint32_t offset, std::string* log);
  // Checks that the scope PC lies in a subprogram's or scope's code and
  // takes its frame base.
  void VarValSubProg(const PdTag& tag, CExp& exp, std::string* log);
  // Runs a variable's DW_AT_location; without one nothing changes.
  void VarValLocation(const PdTag& tag, CExp& exp, std::string* log);
  // A register of the selected frame.
  uint32_t RegData(uint32_t reg, CExp& exp);
  // `count` bytes (at most 8) at an address, little-endian; 0 and the error
  // flag when they cannot be read.
  uint64_t ReadValue(uint32_t address, uint32_t count, CExp& exp);
  // The value a location holds: with `addressOnly` the address itself
  // rather than the memory there; pieces assembled lowest first.
  uint64_t GetExpVal(CExp& exp, bool addressOnly);

  // Variable identifiers (`VarId`): a chain of entry positions, innermost
  // first, ending with the root "%" (statics and globals) or "&" (locals).
  // The callback gets each child's own text (the caller appends the parent's
  // identifier) and returns nonzero to go on.
  using PdVarCallback = std::function<int(const std::string& child)>;
  bool EnumVar(const std::string& id, const PdVarCallback& callback);
  std::string GetVarName(const std::string& id, bool hexIndex, bool full);
  // The look-ups by name answer from name indexes made on the first look-up
  // after a load; the walks below give the same answers by enumerating the
  // whole tree (the reference the indexes are checked and measured against).
  bool GetIdFromFullName(const std::string& fullName, std::string& id);
  bool GetIdFromVarName(uint32_t pc, const std::string& name, std::string& id);
  bool GetIdFromFullNameByWalk(const std::string& fullName, std::string& id);
  bool GetIdFromVarNameByWalk(uint32_t pc, const std::string& name, std::string& id);
  // Makes the name indexes now rather than on the first look-up.
  void BuildNameIndex();
  bool GetVarAddress(const std::string& id, std::string& name, uint32_t& address,
                     uint32_t& size);
  // The functions of an assembler unit come from the ELF symbol table: the
  // lister adds "unit/symbol" rows for the code in [low, high).
  using PdSymbolLister = std::function<void(const std::string& unit, uint32_t low, uint32_t high,
                                            std::vector<std::string>& names,
                                            std::vector<uint32_t>& addresses)>;
  void ListFunctions(std::vector<std::string>& names, std::vector<uint32_t>& addresses,
                     const PdSymbolLister& symbols = {});
  static std::string MakeIdPath(const CPdVar& tree, const PdEnumFrame& frame, const char* marker);
  // The trees alive at once, numbered for their entries to name in a byte.
  static constexpr size_t kMaxTrees = 255;

  // Values (modes: 0 read for display, 1 write from `text`, 2 read for
  // commands and data exchange).
  bool VarValue(const std::string& id, bool hex, std::string& text, int mode, std::string* log);
  void VarValueTag(const std::string& id, CExp& exp, std::string* log, bool first);
  void VarValMember(const PdTag& member, CExp& exp, std::string* log);
  void VarValSubrange(const PdTag& subrange, CExp& exp, uint32_t index, std::string* log);
  void VarValReference(CExp& exp, std::string* log);
  void PickPart(CExp& exp, uint32_t bits, uint32_t lsb, std::string* log);
  bool SetExpVal(uint64_t value, CExp& exp, std::string* log);

  // Value text of one display type.
  bool VvTextPtr(CExp& exp, std::string& text, int mode, std::string* log);
  bool VvTextEnum(const PdTag& type, CExp& exp, bool hex, int mode, std::string& text,
                  std::string* log);
  bool VvTextSubr(CExp& exp, std::string& text, int mode, std::string* log);
  // A function's name: its own, or, for an out-of-line copy of an inlined
  // function or a definition over its declaration, the one its
  // DW_AT_abstract_origin or DW_AT_specification entry gives.
  PdAttr SubprogramName(const PdTag& tag) const;
  bool VvTextBase(const PdTag& type, CExp& exp, bool hex, std::string& text, int mode,
                  std::string* log);
  bool VvTextComposite(const PdTag& type, uint32_t address, bool hex, std::string& text);

  // The frame variables are evaluated in (kept by the target-side provider).
  uint32_t m_dwScopePc = 0xFFFFFFFF;
  uint32_t m_bNow = 1;
  uint32_t m_dwFrameBase = 0x100;
  uint32_t m_adwRegister[kPdRegisterCount];
  std::vector<uint8_t> m_abImage;  // kPdImageSize bytes below 0x10000
  uint32_t m_bTargetAccessible = 0;
  uint32_t m_dwInnermostSp = 0;

 private:
  struct AbbrevDecl {
    uint32_t offset = 0;  // file offset of its code
    uint32_t tag = 0;
    uint8_t children = 0;
    std::vector<uint32_t> names, forms, positions;
  };
  struct AbbrevTable {
    std::unordered_map<uint32_t, uint32_t> byCode;  // code -> index in m_decls
    uint32_t next = 0;                              // file offset of the table after it; 0 for none
  };
  struct Unit {
    uint32_t offset = 0;  // file offset of the header
    uint32_t end = 0;
    uint32_t abbrev = 0;  // file offset of its abbreviation table
    uint32_t addressSize = 4;
    uint8_t refAddrSize = 4;  // of a DW_FORM_ref_addr value, by the unit's version
  };
  enum class Sub { kOk, kFail, kEndUnit };
  struct NameIndex;

  bool GetSections(const formats::Elf32Reader& elf, std::string* error);
  // Reset without handing back the arrays' room.
  void Empty();
  bool MakeInfoTree(std::string* error);
  bool MakeInfoTreeUnits(std::string* error);
  Sub MakeInfoTreeSub(formats::ByteCursor& cur, const Unit& unit, uint32_t parent, int depth,
                      uint32_t& first, std::string* error);
  Sub CopyAt(formats::ByteCursor& cur, const Unit& unit, uint32_t name, uint32_t form, PdAttr& attr,
             std::string* error, bool trace = true) const;
  // Reads the entry's attributes again up to the one at `last` in its
  // declaration, handing those of `slot` (every one for 0xFFFFFFFF) to
  // `take` (slot, attribute) and passing over the others; reading ends
  // early where the load's reading ended (an unknown form).
  template <typename Take>
  void ReadAttrs(const PdTag& tag, size_t last, uint32_t slot, Take&& take) const;
  friend struct PdTag;
  const AbbrevDecl* FindAbbrev(uint32_t table, uint32_t code);
  const AbbrevTable& ReadAbbrevTable(uint32_t start);
  bool MakeTypeTree(std::string* error);
  bool CalcArraySize();
  void CopyProgramImage(const formats::Elf32Reader& elf);
  PdTag* MutableTag(uint32_t dPos);
  // The entry at `dPos`, also while the tree is still being read; null for none.
  const PdTag* FindTag(uint32_t dPos) const;
  uint32_t TypeReference(const PdTag& tag) const;
  const AbbrevDecl* DeclOf(const PdTag& tag) const {
    return tag.m_nDecl < m_decls.size() ? &m_decls[tag.m_nDecl] : nullptr;
  }
  // The declaration in the entry's own tree; null without one.
  static const AbbrevDecl* DeclOfTag(const PdTag& tag) {
    const CPdVar* tree = tag.Tree();
    return tree ? tree->DeclOf(tag) : nullptr;
  }
  uint32_t UnitOffsetOf(const PdTag& tag) const;
  uint32_t UnitBaseOf(const PdTag& tag) const;
  uint32_t FirstChildOf(const PdTag& tag) const;
  bool EnumGlobals(uint32_t start, const PdVarCallback& callback);
  bool EnumLocals(uint32_t start, const PdVarCallback& callback);
  bool EnumSubObjects(uint32_t start, const PdVarCallback& callback);
  // The depth-first search below `parent` for the item of a full name.
  bool SearchFullName(const std::string& parent, const std::string& fullName, std::string& found);
  const NameIndex& Names();
  // The same with the table by full name linked.
  const NameIndex& FullNames();
  // True when a walk below the entry finds a variable or parameter with a
  // location whose local flag is `local`.
  bool HasVariable(uint32_t start, bool local);
  // True when the entry's code starts above the PC or ends at or below it.
  static bool OutsidePc(const PdTag& tag, uint32_t pc);
  enum class ListEnd { kMatch, kEnd, kDamaged };
  // Walks a ".debug_loc" (`expression` given) or ".debug_ranges" list up to
  // the entry that holds the scope PC; a location entry's expression goes
  // to `expression`.
  ListEnd WalkAddressList(const PdTag& owner, PdSectionIndex section, uint32_t offset,
                          const char* who, std::string* log, std::span<const uint8_t>* expression);

  uint32_t m_bLoaded = 0;
  const uint8_t* m_pImage = nullptr;
  uint32_t m_dwImageLength = 0;
  PdSection m_sections[kSecCount];
  // Which bytes of ".debug_info" begin an entry, and the record of each:
  // the records are made in the order of their entries in the section, so
  // an entry's record is the number of entries that begin before it. A bit
  // per byte and a count per 64 bytes, in place of a record number per byte.
  class EntryIndex {
   public:
    void Reset(size_t bytes) {
      bits_.assign((bytes + 63) / 64, 0);
      before_.assign(bits_.size(), 0);
    }
    void Clear() {
      bits_.clear();
      before_.clear();
    }
    void ShrinkToFit() {
      bits_.shrink_to_fit();
      before_.shrink_to_fit();
    }
    // Entry `record` begins at `offset`; entries come in section order.
    void Add(uint32_t offset, uint32_t record) {
      uint64_t& word = bits_[offset / 64];
      if (word == 0) before_[offset / 64] = record;
      word |= uint64_t{1} << (offset % 64);
    }
    // 1 + the record of the entry that begins at `offset`, or 0.
    uint32_t Slot(uint32_t offset) const {
      const uint64_t word = bits_[offset / 64];
      const uint64_t bit = uint64_t{1} << (offset % 64);
      if ((word & bit) == 0) return 0;
      return before_[offset / 64] + CountBits(word & (bit - 1)) + 1;
    }

   private:
    // The bits set, counted in place (the build's baseline instruction set
    // has no population count, and std::popcount then calls a library
    // routine on every look-up).
    static uint32_t CountBits(uint64_t x) {
      x -= (x >> 1) & 0x5555555555555555ull;
      x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
      x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
      return static_cast<uint32_t>((x * 0x0101010101010101ull) >> 56);
    }
    std::vector<uint64_t> bits_;
    std::vector<uint32_t> before_;  // the records of the entries before each word
  };
  EntryIndex m_index;
  std::vector<PdTag> m_records;
  std::vector<uint32_t> m_unitStarts;  // file offsets of the units read, in order
  // The unit entries with a DW_AT_low_pc address, by dPos, and that address.
  std::vector<std::pair<uint32_t, uint32_t>> m_unitBases;
  static const CPdVar* s_apTrees[kMaxTrees + 1];  // by number; [0] stays null
  uint8_t m_nTree = 0;
  uint32_t m_dwFirstUnit = 0;
  uint32_t m_dwAddressSize = 4;
  uint32_t m_dwPointerSize = 2;
  std::vector<AbbrevDecl> m_decls;
  std::unordered_map<uint32_t, AbbrevTable> m_tables;  // by start offset
  int m_nExpDepth = 0;  // expressions running inside one another (DW_OP_call*)
  std::unique_ptr<NameIndex> m_pNames;  // null until the first look-up by name
};

// Tag names, classes and the names of constant attribute values.
std::string GetTagName(uint32_t tag);
int32_t GetTagClass(uint32_t tag);
// The name of a constant value of DW_AT_ordering, DW_AT_language, ...,
// DW_AT_encoding, ...: "Unknown DW_ATE_???" and the like for an unlisted
// value; null for any other attribute.
const char* GetConstantName(uint32_t attribute, uint32_t value);

// The program's one tree: a plain CPdVar until a provider that reaches the
// target installs itself (null puts the plain one back).
CPdVar& ThePdVar();
void InstallPdVar(CPdVar* provider);

inline const CPdVar* PdTag::Tree() const { return CPdVar::s_apTrees[m_nTree]; }
inline uint32_t PdTag::Tag() const {
  const CPdVar::AbbrevDecl* decl = CPdVar::DeclOfTag(*this);
  return decl ? decl->tag : 0;
}
inline bool PdTag::Children() const {
  const CPdVar::AbbrevDecl* decl = CPdVar::DeclOfTag(*this);
  return decl && decl->children;
}
inline uint32_t PdTag::AbbrevPos() const {
  const CPdVar::AbbrevDecl* decl = CPdVar::DeclOfTag(*this);
  return decl ? decl->offset : 0;
}
inline uint32_t PdTag::UnitOffset() const {
  const CPdVar* tree = Tree();
  return tree ? tree->UnitOffsetOf(*this) : 0;
}
inline uint32_t PdTag::UnitBase() const {
  const CPdVar* tree = Tree();
  return tree ? tree->UnitBaseOf(*this) : 0;
}
inline uint32_t PdTag::FirstChild() const {
  const CPdVar* tree = Tree();
  return tree ? tree->FirstChildOf(*this) : 0;
}
