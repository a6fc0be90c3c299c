// CPrgData: the debugger's one program object. It holds the loaded program
// file and owns the load road: the LOAD command family (ELF and Intel HEX),
// the chip-option check that selects the target chip, the download into the
// target, the program-loaded event with its comparison code, and the
// program's part of the status files; also SYMBOL, SETTAB and SOURCELINE.
// The program's line table and symbol table are the module-level objects
// of program_table.h and elf_symbols.h, which it fills and clears.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_words.h"
#include "debugger/program/prg_source.h"
#include "debugger/program/program_host.h"
#include "debugger/target/erased_image.h"
#include "formats/chip_info.h"

class CDialogCommand;
class CIo;
class CProfile;
struct ChipRecord;
struct ChipTables;

inline constexpr uint32_t kNoProgramEnd = 0x100000;
inline constexpr uint32_t kHexImageSize = 0x100000;
inline constexpr size_t kHexLineLimit = 255;
// Addresses the code-row build handles per idle call.
inline constexpr int kCodeRowSlice = 5000;
// The longest instruction, in bytes.
inline constexpr uint32_t kMaxInstructionBytes = 4;
// The target-resident area's copy and its instruction list.
inline constexpr size_t kResidentMaxBytes = 4096;
inline constexpr size_t kResidentMaxInstructions = 2048;

// The comparison codes of the program-loaded event.
enum ProgramComparison : int {
  kProgramNoMessage = 0,   // LOAD NOMSG
  kProgramOther = 1,       // another program, or restoring disabled
  kProgramOtherFolder = 2,
  kProgramRebuilt = 3,
  kProgramSame = 4,
};

// "%Y/%m/%d-%H:%M:%S" in local time; empty when the time cannot be converted.
std::string FormatTimestamp(int64_t time);

// Loads the debug information of one ELF image: the symbol table and the
// line table, each even when the other failed. True only when both loaded;
// `error` holds the last failing part's text.
bool LoadDebugInfo(std::span<const uint8_t> image, std::string* error);

class CPrgData : public ICommandFamily, public IProgramInfo {
 public:
  CPrgData(CIo* io, const ChipTables* chips, CProfile* defaultProfile, IProgramHost* host,
           ProgramSettings settings);
  ~CPrgData() override;

  // The family executor: nonzero when the command was this family's.
  int Command(CDialogCommand& command);
  // The words Command tries, in its order.
  static std::span<const CommandWord> Words();
  int OnCommand(CDialogCommand& command) override { return Command(command); }
  int LoadCommand(CDialogCommand& command, bool hexFirst, bool upload);

  // The loads read and check the whole new program first: one that fails
  // leaves the current program, its target image and breakpoints as they
  // were, and LoadError() says why.
  bool LoadFile(const std::string& path);
  bool LoadElf(const std::string& path);
  bool LoadHex(const std::string& path);
  void Clear();
  const std::string& LoadError() const { return m_strLoadError; }

  bool CheckChipOption();
  // Walks the PT_LOAD bytes of the program: collects 0x7F00-0x7FFF into
  // `block` when given, writes the program to the target when `download`.
  void DownloadSegments(formats::ChipInfoBlock* block, bool download);
  // "directory name\nlength\ntime"; false when nothing is loaded.
  bool GetProgramId(std::string& out) const;
  // The comparison code of the program just loaded with the last one of its
  // profile slot (1-4), recording this one there.
  int RestoreProgramSettings();

  void SaveToProfile(CProfile& profile) const;
  void LoadFromProfile(CProfile& profile);

  int SymbolCommand(CDialogCommand& command);
  int SetTabCommand(CDialogCommand& command);
  int SourceLineCommand(CDialogCommand& command);

  // Accessors.
  bool Loaded() const { return m_bLoaded; }
  const std::string& Directory() const { return m_strDirectory; }
  const std::string& Name() const { return m_strName; }
  std::span<const uint8_t> FileBytes() const { return m_abFile; }
  uint32_t ProgramEnd() const { return m_dwProgramEnd; }
  bool UploadFlag() const { return m_bUpload; }
  int TabC() const { return m_nTabC; }
  int TabAsm() const { return m_nTabAsm; }
  bool HasResidentArea() const { return m_bResident; }
  int32_t ResidentStart() const { return m_nResidentStart; }
  int32_t ResidentEnd() const { return m_nResidentEnd; }
  bool IsInstructionStart(uint32_t address) const;
  const uint8_t* HexImage() const { return m_abHex->data(); }

  // Events of the broadcast, after the views: memory reloaded, stopped,
  // memory changed and frame closing.
  void OnNotify(int event, intptr_t value);

  // The code rows (prg_rows.cpp): the address list of the code window,
  // built in slices from the idle loop after every load.
  // One slice of the build; true while more is to do.
  bool OnIdle();
  int32_t BuildCursor() const { return m_nBuildCursor; }
  int32_t RowCount() const { return m_nRowCount; }
  uint32_t CodeRow(int32_t row) const;
  int32_t ResidentCount() const { return m_nResidentCount; }
  uint32_t ResidentAddress(int32_t i) const { return m_adwResident[static_cast<size_t>(i)]; }
  // The text of a row of the address list (file -1) or of a source file
  // (its text rows, or its mixed rows): -2 a label row, -1 an instruction
  // row or no row, else the zero-based line of a text row.
  int GetLineText(int file, int32_t row, bool mixed, std::string& text);
  // The address a row shows, or -1.
  int32_t GetLineAddress(int file, int32_t row, bool mixed, bool instructionsOnly);
  // The row that shows `address`: with `file` given as 0 or more a source
  // file's row when there is one, else the address list's (file -1).
  bool FindLineOfAddress(uint32_t address, int& file, int32_t& row, bool mixed);
  // The addresses of the statement (source line) around `address`.
  bool GetStatementRange(uint32_t address, uint32_t& start, uint32_t& end) const;
  // Re-reads the target-resident code area while the target is stopped.
  void RefreshTargetCode();
  // Writes the lines of the module DUMPMAP_MODULE with their execution
  // counts into DUMPMAP_DIR.
  void DumpMap();

  // The source files (prg_source.cpp), one per file of the line table.
  int BuildSourceList();
  size_t SourceFileCount() const { return m_sourceFiles.size(); }
  // With `load`, the text is read, and the address range, the mixed rows and
  // the widest line made, where not done yet. Null past the last file.
  PrgSourceFile* GetSourceFile(int file, bool load);

  // Source lines and code symbols (prg_lines.cpp). Lines are zero-based,
  // files indexes into the line table's file list.
  // A source file's name after its last '/', in upper case; "" for none.
  std::string GetSourceFileName(size_t file) const;
  // The first source file whose upper-case name equals `name`, ignoring case; -1.
  int FindSourceFile(const std::string& name) const;
  bool LineFirstAddress(size_t file, uint32_t line, uint32_t& address) const;
  // The name of the code symbol at `address` (an untyped symbol there when
  // no function is, as long as it counts as code).
  bool CodeSymbolAt(uint32_t address, std::string& name) const;
  // The first code symbol in table order called exactly `name` whose address
  // belongs to `file`.
  bool FindCodeSymbolInFile(const std::string& name, size_t file, uint32_t& address) const;

  // IProgramInfo
  bool IsLoaded() override { return m_bLoaded; }
  bool FindSymbol(const std::string& name, uint32_t& value) override;
  std::vector<std::string> SourceFiles() override;
  bool LineAddress(size_t file_index, uint32_t line, uint32_t& address) override;
  std::string PathText() override { return m_strDirectory; }
  std::string FileText() override { return m_strName; }

 private:
  // The rows Command tries, in their order.
  static std::span<const CommandRow<CPrgData>> Rows();
  // The chip record whose name list holds `name` + '/'; -1 when none (a
  // name must begin "TQ").
  int FindChipRecord(const std::string& name) const;
  void WriteLastChip(const std::string& name) const;
  // Reads an ELF program and checks it as the load will (header, program
  // table, chip); false with LoadError() set.
  bool ReadCheckedElf(const std::string& path, std::vector<uint8_t>& bytes);
  // With option O: the chip name the check starts from (the first chip
  // record's first name) put into `block`.
  void PresetOptionBlock(formats::ChipInfoBlock& block) const;
  // Why a segment the download would write does not fit `chip`'s memory;
  // empty when all fit.
  std::string SegmentOutsideMemory(const formats::Elf32Reader& elf, const ChipRecord& chip) const;
  // Replaces the current program by `bytes`, already checked.
  bool TakeElf(std::vector<uint8_t> bytes);
  // Forgets the program and its image in the target.
  void ClearForNewProgram();
  bool RefuseLoad(std::string reason);
  std::string ChipNotListed(const std::string& chip) const;
  void ClearDebugInfo();
  void LoadDebugInfoTraced();
  void RestartCodeRows();
  // The build cursor and rows back to the start, the build's tail empty.
  void StartRowBuild();
  void ReadSourceFile(PrgSourceFile& file);
  void FindAddressRange(int index, PrgSourceFile& file) const;
  void BuildMixedRows(int index, PrgSourceFile& file);
  void ComputeWidestLine(PrgSourceFile& file) const;
  // The instruction length at an even code address, from the target's bytes.
  uint32_t InstructionLength(uint32_t address);
  // Bytes and instruction (or data byte) of one address.
  std::string InstructionRowText(uint32_t address, bool code);
  bool InResidentArea(uint32_t address) const;
  // What a source file's row shows: a text line, or (line -1) the
  // instruction address of a mixed row. False for a row that does not exist.
  struct SourceRow {
    const PrgSourceFile* file = nullptr;
    int32_t line = -1;
    int32_t address = -1;
  };
  bool ResolveSourceRow(int file, int32_t row, bool mixed, SourceRow& out);

  CIo* m_pIo;
  const ChipTables* m_pChips;
  CProfile* m_pProfile;
  IProgramHost* m_pHost;
  ProgramSettings m_settings;

  std::string m_strDirectory;
  std::string m_strName;
  bool m_bLoaded = false;
  std::vector<uint8_t> m_abFile;
  int64_t m_qwFileTime = 0;
  uint32_t m_dwProgramEnd = kNoProgramEnd;
  // A code-row list, kept as pieces of rows rather than row by row: a
  // piece is a stretch of instructions (every even code address is one, of
  // 2 bytes or 4) or of data bytes (a row each), with the label row of its
  // first address before it when that has a label. A piece of instructions
  // needs only the addresses of its 4-byte ones, so an erased ROM and long
  // runs of code cost next to nothing, and the instruction-start map is
  // read from the same pieces.
  struct RowPiece {
    int32_t first_row;    // its first row (the label row when it has one)
    uint32_t start;       // its first address
    uint32_t first_long;  // the index in `longs` of its first 4-byte instruction
    bool code;
    bool label;
  };
  struct RowList {
    std::vector<RowPiece> pieces;  // in row (and address) order
    std::vector<uint32_t> longs;   // the 4-byte instructions' addresses, ascending
    // The entry of a row the list has.
    uint32_t Row(int32_t row) const;
    // Whether an even address from the first piece's on starts an instruction.
    bool IsStart(uint32_t address) const;
  };
  // The rows the views see (m_nRowCount of them), and those of the build
  // under way: until it ends the rows and addresses it has not reached yet
  // are still the published ones.
  RowList m_publishedRows;
  RowList m_buildRows;
  int32_t m_nRowCount = 0;
  int32_t m_nBuildCursor = -1;
  int32_t m_nRowsBuilt = -1;
  // The target's bytes of the slice being built, read in one block.
  std::vector<uint8_t> m_abSliceBytes;
  int32_t m_bSourceListBuilt = 0;
  std::vector<std::unique_ptr<PrgSourceFile>> m_sourceFiles;
  int m_nTabC = 4;
  int m_nTabAsm = 8;
  bool m_bUpload = false;
  bool m_bResident = false;
  int32_t m_nResidentStart = -1;
  int32_t m_nResidentEnd = -1;
  int32_t m_nResidentCount = 0;
  std::vector<uint8_t> m_abResident;     // kResidentMaxBytes
  std::vector<uint32_t> m_adwResident;   // kResidentMaxInstructions
  std::string m_strLoadError;
  // The HEX image, one byte per program address (kHexImageSize).
  std::unique_ptr<ErasedImage> m_abHex;
};
