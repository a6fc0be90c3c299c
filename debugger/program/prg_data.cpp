/*
 * Takes a program from a path to a running target: the LOAD command picks the form, the file is
 * read and checked beside the current program, and a checked ELF then replaces that program and is
 * written to the target. LoadCommand calls LoadFile, which sends an ELF through ReadCheckedElf and
 * then TakeElf. TakeElf clears the old state, loads the debug information, selects the chip and
 * downloads, in that order. The debug tables are module-level objects and partly point into
 * m_abFile, so they must be cleared before those bytes change. After a successful load,
 * RestoreProgramSettings compares the program with the one its profile slot recorded last, and the
 * result travels with the program-loaded event.
 */
#include "debugger/program/prg_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/string_table.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/core/settings/profile.h"
#include "debugger/program/dwarf/dwarf_info.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/program/program_table.h"
#include "debugger/target/cio.h"
#include "formats/elf32_reader.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace {

constexpr uint8_t kFarJumpToRom[4] = {0x00, 0x02, 0x80, 0x00};

}  // namespace

// The three loaders run independently, so a program with damaged DWARF data can still get its
// symbols and lines. The image must outlive what is loaded here, because the entry tree and the
// frames keep pointing into it.
bool LoadDebugInfo(std::span<const uint8_t> image, std::string* error) {
  std::string text;
  bool ok = true;
  // The entry tree and the frame information first, then symbols and lines.
  if (!LoadDwarfInfo(image, &text)) {
    ok = false;
    if (error) *error = text;
  }
  if (!ElfSymLoad(image, &text)) {
    ok = false;
    if (error) *error = text;
  }
  if (!TheProgramTable().Load(image, &text)) {
    ok = false;
    if (error) *error = text;
  }
  return ok;
}

// The pointers are borrowed and are not deleted here. The closing Clear also empties the
// module-level debug tables, so constructing a second object would wipe the tables the first one
// had filled.
CPrgData::CPrgData(CIo* io, const ChipTables* chips, CProfile* defaultProfile, IProgramHost* host,
                   ProgramSettings settings)
    : m_pIo(io),
      m_pChips(chips),
      m_pProfile(defaultProfile),
      m_pHost(host),
      m_settings(std::move(settings)),
      m_abResident(kResidentMaxBytes, 0),
      m_adwResident(kResidentMaxInstructions, 0),
      m_abHex(std::make_unique<ErasedImage>(kHexImageSize)) {
  Clear();
}

// The debug tables outlive this object, while m_abFile is destroyed right after this body. Without
// the call the entry tree and the frames would point into freed bytes.
CPrgData::~CPrgData() { ClearDebugInfo(); }

void CPrgData::ClearDebugInfo() {
  // The tree and the frames point into the file bytes: they go first.
  ClearDwarfInfo();
  TheElfSymbols().Clear();
  TheProgramTable().Clear();
}

// Returns to the state without a program, on the debugger's side alone: the target is not touched.
// The name, directory and file time are left as they are on purpose of order: LoadFile sets them
// before the load runs, and the load passes through here, so resetting them would lose the new
// program's name.
void CPrgData::Clear() {
  ClearDebugInfo();
  m_bLoaded = false;
  m_abFile.clear();
  // clear() alone keeps the capacity, so this asks for the old file's memory back as well.
  m_abFile.shrink_to_fit();
  m_dwProgramEnd = kNoProgramEnd;
  // Without a program every even address is an instruction and a row of
  // its own: one piece of 2-byte instructions from the ROM's start.
  m_publishedRows = RowList{{RowPiece{0, formats::kProgramRomStart, 0, true, false}}, {}};
  m_buildRows = RowList{};
  // One row per even address: (0x100000 - 0x8000) / 2 gives 507904 rows. The count must agree with
  // the single piece published above, which starts at the same address.
  m_nRowCount = static_cast<int32_t>((kNoProgramEnd - formats::kProgramRomStart) / 2);
  m_nBuildCursor = -1;
  m_nRowsBuilt = -1;
  m_bSourceListBuilt = 0;
  m_sourceFiles.clear();
  m_bResident = false;
  m_nResidentStart = m_nResidentEnd = -1;
  m_nResidentCount = 0;
}

std::span<const CommandRow<CPrgData>> CPrgData::Rows() {
  using Row = CommandRow<CPrgData>;
  // arg: 1 tries Intel HEX first, 2 takes a program already in the flash.
  constexpr Row::Function kLoad = [](CPrgData& data, CDialogCommand& c, const WordHit& hit) {
    return data.LoadCommand(c, (hit.arg & 1) != 0, (hit.arg & 2) != 0);
  };
  // Static because the returned span refers to this array after the function has returned. Command
  // and Words both read this table, so a command is added in one place.
  static constexpr Row kRows[] = {
      {{"L+", "[file] [NOMSG]", "loads a program (ELF, else Intel HEX) and downloads it"}, kLoad},
      {{"LOAD+", "[file] [NOMSG]", "loads a program (ELF, else Intel HEX) and downloads it"},
       kLoad},
      {{"LOADH+", "[file] [NOMSG]", "loads a program, trying Intel HEX first"}, kLoad, {.arg = 1}},
      {{"UPLOAD+", "[file]", "loads a program that is already in the target's flash"}, kLoad,
       {.arg = 2}},
      {{"UPLOADH+", "[file]", "the same, trying Intel HEX first"}, kLoad, {.arg = 3}},
      {{"SYMBOL", "[C|D|C pattern]", "lists the program's symbols"}, &CPrgData::SymbolCommand},
      {{"SETTAB", "C=n|Asm=n", "sets the tab width of C or assembler sources"},
       &CPrgData::SetTabCommand},
      {{"SOURCELINE", "file line", "shows a source line in the code window"},
       &CPrgData::SourceLineCommand},
  };
  return kRows;
}

std::span<const CommandWord> CPrgData::Words() { return RowWords<&CPrgData::Rows>(); }

int CPrgData::Command(CDialogCommand& c) { return DispatchRows(*this, c, Rows()); }

// Match answers -1 when the line fits the pattern. The special forms NOMSG, JUSTLOAD and NORESET
// are tried before the plain path. hexFirst affects the file filter and the default extension
// here; the format itself is chosen later from the path's extension.
int CPrgData::LoadCommand(CDialogCommand& c, bool hexFirst, bool upload) {
  if (m_pProfile) m_pProfile->m_strReadPrefix = m_pProfile->m_strWritePrefix = "";
  if (hexFirst) {
    c.m_strFilter = "Hex files (*.hex)|*.hex|ELF files (*.elf)|*.elf||";
    c.m_strDefaultExt = "hex";
  } else {
    c.m_strFilter = "ELF files (*.elf)|*.elf|Hex files (*.hex)|*.hex||";
    c.m_strDefaultExt = "elf";
  }
  std::string path;
  // NOMSG calls LoadElf directly, so the recent-file list, the stored name, directory and time,
  // and the profile slot are not updated. The event therefore carries kProgramNoMessage instead of
  // a comparison code. A failed load still counts as a handled command and returns 1.
  if (c.Match(1, "%f NOMSG", &path) == -1) {
    // A program that fails its checks changes nothing, so nothing is sent.
    if (!LoadElf(path)) return 1;
    m_bUpload = upload;
    if (m_pHost) {
      m_pHost->Broadcast(ZN_PROGRAM_LOADED, kProgramNoMessage);
      m_pHost->ResetTarget();
      m_pHost->WaitUntilStopped();
    }
    return 1;
  }
  // JUSTLOAD replaces the program and its target image but sends no event, does not reset the
  // target and leaves the upload flag as it was.
  if (c.Match(1, "%f JUSTLOAD", &path) == -1) {
    LoadElf(path);
    return 1;
  }
  // When NORESET matches, path is already filled and the plain pattern below is skipped.
  const bool noReset = c.Match(1, "%f NORESET", &path) == -1;
  if (!noReset && c.Match(1, "%F", &path) != -1) return 0;
  // The error is set before the load and cleared at the very end, so the early return on failure
  // leaves it in place for the report.
  c.m_nErrorCode = kStrFileReadError;
  c.m_strErrorParam = path;
  if (!LoadFile(path)) {
    // The current program stays loaded, and the target as it was: no event,
    // no reset. The report names the cause on a line of its own.
    if (!m_strLoadError.empty()) c.m_strErrorParam += "\n  Cause : " + m_strLoadError;
    return 0;
  }
  m_bUpload = upload;
  // Must follow LoadFile, whose name, directory and time it compares, and must precede the event,
  // which carries its result.
  const int code = RestoreProgramSettings();
  if (m_pHost) {
    m_pHost->Broadcast(ZN_PROGRAM_LOADED, code);
    // Without a reset the target keeps its program counter, so the views are told to show that
    // address.
    if (noReset && m_pIo) {
      ::DtIodReg reg{};
      m_pIo->DtIodReg(&reg, CIo::kOpGet);
      m_pHost->Broadcast(ZN_SHOW_ADDRESS, static_cast<intptr_t>(reg.dwPC));
    }
    m_pHost->QueueAfterLoad();
    if (!noReset) m_pHost->ResetTarget();
    m_pHost->WaitUntilStopped();
  }
  c.m_nErrorCode = 0;
  c.m_strErrorParam.clear();
  return 1;
}

// A file is added to the recent list before it is checked, so a refused one appears there too. If
// stat fails the time is 0 and the load still goes on, leaving the read itself to report a missing
// file.
bool CPrgData::LoadFile(const std::string& path) {
  if (m_pHost) m_pHost->AddRecentFile(path);
  const std::string full = platform::AbsolutePath(path);
  const platform::PathParts parts = platform::SplitPath(full);
  struct stat st {};
  const int64_t time = ::stat(full.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
  PrintConsole("Loading : %s\n", full.c_str());
  // The name is the new program's only once it has passed its checks.
  const std::string oldDirectory = std::exchange(m_strDirectory, parts.folder);
  const std::string oldName = std::exchange(m_strName, parts.name);
  const int64_t oldTime = std::exchange(m_qwFileTime, time);
  // The extension decides the format, ignoring case: "a.HEX" goes to LoadHex, and any other
  // extension, or none, is taken as ELF.
  const bool ok = platform::EqualsNoCase(parts.ext, ".hex") ? LoadHex(full) : LoadElf(full);
  if (!ok) {
    m_strDirectory = oldDirectory;
    m_strName = oldName;
    m_qwFileTime = oldTime;
  }
  return ok;
}

// Returns false in every case, so a check can store its reason and leave in one statement.
bool CPrgData::RefuseLoad(std::string reason) {
  m_strLoadError = std::move(reason);
  DebugTrace(1, "Load : %s\n", m_strLoadError.c_str());
  return false;
}

std::string CPrgData::ChipNotListed(const std::string& chip) const {
  const bool text = !chip.empty() && std::all_of(chip.begin(), chip.end(), [](char c) {
    // Printable ASCII, 0x20 to 0x7E. An erased byte 0xFF fails whether char is signed (-1 is below
    // 0x20) or unsigned (255 is above 0x7E).
    return c >= 0x20 && c < 0x7F;
  });
  // An image without a chip block holds erased bytes there: no name to show.
  if (!text) return "no chip name in the chip information block";
  return "chip \"" + chip + "\" is not in the chip list";
}

// Works on the caller's bytes and leaves the loaded program and the target's memory alone, which
// is what lets a refused file change nothing there. The checks run from cheap to specific: file,
// header, program table, chip name, then segment addresses.
bool CPrgData::ReadCheckedElf(const std::string& path, std::vector<uint8_t>& bytes) {
  std::string error;
  // Read straight into the bytes the program keeps: while a loaded program
  // stays until the new one is checked, the file is held once.
  if (!platform::ReadWholeFile(path, bytes, &error)) return RefuseLoad(error);
  if (!formats::IsQentraExecutable(bytes)) {
    // CheckElfHeader supplies the text when the header itself is bad. If it finds nothing to say,
    // the file is a sound ELF for something else, and the general text is used.
    error.clear();
    formats::CheckElfHeader(bytes, &error);
    return RefuseLoad(error.empty() ? "not a program of this core" : error);
  }
  formats::Elf32Reader elf;
  if (!elf.Parse(bytes)) return RefuseLoad(elf.Error());
  // The chip the load will select: the one the block names, or with option
  // O any chip (the current one is kept when the name is not listed).
  formats::ChipInfoBlock block;
  // The preset comes first so that bytes from the image replace it; it survives where the image
  // has none.
  PresetOptionBlock(block);
  formats::ForEachLoadByte(elf, [&](uint32_t a, uint8_t byte) {
    if (a >= formats::kChipInfoAddress && a < formats::kProgramRomStart)
      block.bytes[a - formats::kChipInfoAddress] = byte;
  });
  const std::string chip = block.ChipName(formats::kChipNameMax);
  const int index = FindChipRecord(chip);
  if (index < 0 && !m_settings.option_o) {
    // The refused name is recorded too, as it would be by CheckChipOption.
    WriteLastChip(chip);
    return RefuseLoad(ChipNotListed(chip));
  }
  const ChipRecord* record = index >= 0 ? &m_pChips->records[index]
                             : m_pIo      ? &m_pIo->CurrentChip()
                                          : nullptr;
  // With option O, an unlisted name and no target interface there is no chip to measure the
  // segments against, so the check is skipped.
  if (record == nullptr) return true;
  const std::string outside = SegmentOutsideMemory(elf, *record);
  if (!outside.empty()) return RefuseLoad(outside);
  return true;
}

// Takes the first name of the first record, leaving out the list's leading character: "/TQ1/TQ2/"
// gives "TQ1". At most 15 characters are copied, also when the list has no further '/'.
void CPrgData::PresetOptionBlock(formats::ChipInfoBlock& block) const {
  if (!m_settings.option_o || !m_pChips || m_pChips->count == 0) return;
  const ChipRecord& first = m_pChips->records[0];
  std::string list = first.szChipList[0] ? first.szChipList + 1 : "";
  list = list.substr(0, std::min(list.find('/'), size_t{15}));
  std::memcpy(block.bytes + formats::kChipName, list.data(), list.size());
}

std::string CPrgData::SegmentOutsideMemory(const formats::Elf32Reader& elf,
                                           const ChipRecord& chip) const {
  // What the download writes must land in memory the chip has: from 0x8000
  // on its program memory (or its external window), below the chip block,
  // with option O only, its RAM and special-function registers.
  constexpr uint32_t kHigh = MemoryKindBit(kKindRom) | MemoryKindBit(kKindXWindow) |
                             MemoryKindBit(kKindXRam) | MemoryKindBit(kKindXAboveRam);
  constexpr uint32_t kLow = MemoryKindBit(kKindRam) | MemoryKindBit(kKindSfr);
  // The ranges tested here must stay in step with those DownloadSegments writes; widening one
  // without the other would let unchecked bytes reach the target.
  for (const formats::Elf32ProgramHeader& ph : elf.ProgramHeaders()) {
    if (ph.type != formats::PT_LOAD) continue;
    const uint64_t size = elf.SegmentData(ph).size();
    // An empty segment writes nothing, and its last address would come out as one below its first.
    if (size == 0) continue;
    const uint64_t first = ph.paddr;
    // Computed in 64 bits, so a segment running past the 32-bit address space shows as a large
    // value that fits() refuses instead of wrapping to a small one.
    const uint64_t last = first + size - 1;
    auto fits = [&](uint64_t low, uint64_t high, uint32_t allowed) {
      // A segment with no part on this side gives low above high, which counts as fitting. For
      // 0x7F80-0x807F the upper part is 0x8000-0x807F, while the lower one becomes 0x7F80-0x7EFF
      // and is empty. The chip block 0x7F00-0x7FFF belongs to neither part.
      if (low > high) return true;
      if (high > UINT32_MAX) return false;
      const uint32_t kinds =
          ClassifyAddressRange(chip, static_cast<uint32_t>(low), static_cast<uint32_t>(high));
      // The result is a set of kind bits, so a single kind outside the allowed ones refuses the
      // whole segment.
      return (kinds & ~allowed) == 0;
    };
    const bool high = fits(std::max<uint64_t>(first, formats::kProgramRomStart), last, kHigh);
    const bool low = !m_settings.option_o ||
                     fits(first, std::min<uint64_t>(last, formats::kChipInfoAddress - 1), kLow);
    if (!high || !low) {
      return platform::StrPrintf("segment %05llX-%05llX is outside the memory of chip %s",
                                 static_cast<unsigned long long>(first),
                                 static_cast<unsigned long long>(last),
                                 std::string(chip.szName, strnlen(chip.szName, sizeof chip.szName)).c_str());
    }
  }
  return {};
}

// Has to run before the download, since it clears the target's program memory and its breakpoints
// along with the debugger's own state.
void CPrgData::ClearForNewProgram() {
  Clear();
  if (m_pIo) {
    m_pIo->AccessMemory(CIo::kOpClear, nullptr, formats::kProgramRomStart, 0);
    m_pIo->DtIodBpt(CIo::kBptClear, nullptr);
  }
}

// Failure here does not stop the load: the program runs without its variables and lines. The row
// build starts in either case, because the code window needs rows for any program.
void CPrgData::LoadDebugInfoTraced() {
  std::string error;
  if (!LoadDebugInfo(m_abFile, &error)) {
    DebugTrace(3, "%s\n", error.c_str());
    // A program built without it says nothing; one whose information is
    // there but unreadable is said once, or the user would take the missing
    // variables and lines for a fault of the program.
    formats::Elf32Reader elf;
    const formats::Elf32Section* info =
        elf.Parse(m_abFile) ? elf.FindSection(".debug_info") : nullptr;
    if (info != nullptr && info->header.size != 0)
      PrintConsole("* The program's debug information is damaged; it was loaded without it\n");
  }
  StartRowBuild();
}

bool CPrgData::LoadElf(const std::string& path) {
  m_strLoadError.clear();
  std::vector<uint8_t> bytes;
  if (!ReadCheckedElf(path, bytes)) return false;
  return TakeElf(std::move(bytes));
}

// From the first line on the previous program is gone, so a failure below leaves no program
// loaded. The bytes are moved into m_abFile before the debug information is read, because that
// information points into them.
bool CPrgData::TakeElf(std::vector<uint8_t> bytes) {
  ClearForNewProgram();
  m_abFile = std::move(bytes);
  LoadDebugInfoTraced();
  // The chip is selected before the program is written, and m_bLoaded becomes true as the last
  // step, so GetProgramId answers false until then.
  if (!CheckChipOption()) {
    Clear();
    return false;
  }
  DownloadSegments(nullptr, true);
  BuildSourceList();
  m_bSourceListBuilt = 1;
  m_bLoaded = true;
  return true;
}

// The '/' added to the name makes the match end where the listed name ends: "TQ1/" is not found in
// "/TQ10/". The last name of a list therefore needs its own closing '/'. The first matching record
// wins, and an empty name gives -1.
int CPrgData::FindChipRecord(const std::string& name) const {
  if (!m_pChips || name.compare(0, 2, "TQ") != 0) return -1;
  const std::string wanted = name + "/";
  for (int i = 0; i < m_pChips->count; ++i) {
    if (std::strstr(m_pChips->records[i].szChipList, wanted.c_str())) return i;
  }
  return -1;
}

void CPrgData::WriteLastChip(const std::string& name) const {
  if (m_settings.ini_path.empty()) return;
  // Only the printable start of the name: the block is outside data, and a
  // line end would break the INI file.
  size_t n = 0;
  while (n < name.size() && name[n] >= 0x20 && name[n] < 0x7F) ++n;
  std::string error;
  if (!platform::IniWriteString(m_settings.ini_path, kIniSection, "LAST_CHIP", name.substr(0, n),
                                &error))
    DebugTrace(3, "LAST_CHIP : %s\n", error.c_str());
}

// Collects the chip block from the program, then selects the chip it names. A result of true does
// not mean the chip was found: with option O an unknown name keeps the current chip, and the
// program end and resident area stay at the values Clear gave them.
bool CPrgData::CheckChipOption() {
  if (!formats::IsQentraExecutable(m_abFile)) return false;
  formats::ChipInfoBlock block;
  PresetOptionBlock(block);
  if (m_settings.option_o && m_pChips && m_pChips->count > 0 && m_pIo) {
    uint8_t jump[4];
    std::memcpy(jump, kFarJumpToRom, 4);
    // Written before the download, so bytes the program itself has at these addresses replace the
    // jump.
    m_pIo->AccessMemory(CIo::kOpSet, jump,
                        formats::kChipInfoAddress + m_pChips->records[0].dwRomSize, 4);
  }
  // A first walk that only fills the block; TakeElf does the second walk, which writes to the
  // target.
  DownloadSegments(&block, false);
  const std::string name = block.ChipName(formats::kChipNameMax);
  WriteLastChip(name);
  const int index = FindChipRecord(name);
  if (index < 0) {
    if (!m_settings.option_o) return false;
    if (m_pHost) m_pHost->MessageBox("Option not found.\rUse current CPU-type.");
    return true;
  }
  const ChipRecord& chip = m_pChips->records[index];
  if (m_pIo) {
    int32_t cpu = index;
    m_pIo->DtIodCpu(CIo::kOpSet, &cpu, 0);
    m_pIo->DtIodOpt(CIo::kOpSet, formats::kChipInfoSize, block.bytes);
  }
  // The end is exclusive: a ROM size of 0x10000 gives 0x18000.
  m_dwProgramEnd = formats::kProgramRomStart + chip.dwRomSize;
  // The resident area is the chip's second range, index 1, and a start of 0 there counts as having
  // none.
  m_bResident = chip.nResRanges > 1 && chip.adwResStart[1] != 0;
  m_nResidentStart = m_bResident ? static_cast<int32_t>(chip.adwResStart[1]) : -1;
  m_nResidentEnd = m_bResident ? static_cast<int32_t>(chip.adwResEnd[1]) : -1;
  m_nResidentCount = 0;
  // The end address is inclusive, so a difference of 4095 is exactly 4096 bytes and still fits,
  // while 4096 is one byte too many. Testing end against start first keeps the unsigned
  // subtraction from wrapping.
  if (m_bResident && chip.adwResEnd[1] >= chip.adwResStart[1] &&
      chip.adwResEnd[1] - chip.adwResStart[1] >= kResidentMaxBytes) {
    DebugTrace(2, "Resident area %X-%X : only its first %zu bytes are shown\n", chip.adwResStart[1],
               chip.adwResEnd[1], kResidentMaxBytes);
  }
  return true;
}

void CPrgData::DownloadSegments(formats::ChipInfoBlock* block, bool download) {
  formats::Elf32Reader elf;
  if (!elf.Parse(m_abFile)) {
    DebugTrace(3, "DownloadSegments : %s\n", elf.Error().c_str());
    return;
  }
  // The bytes go to the target a block of consecutive addresses at a time,
  // each block in one access (and one taking of the target's lock): the
  // target ends up as written byte by byte in the same order.
  uint8_t run[4096];
  uint32_t runStart = 0;
  size_t runLength = 0;
  auto flush = [&] {
    // m_pIo needs no test here: a run gets its first byte only after the walk below has found the
    // pointer set.
    if (runLength > 0) m_pIo->AccessMemory(CIo::kOpSet, run, runStart, static_cast<int>(runLength));
    runLength = 0;
  };
  formats::ForEachLoadByte(elf, [&](uint32_t a, uint8_t byte) {
    // Chip block bytes are never part of the download, even when no block was passed; they reach
    // the target through DtIodOpt in CheckChipOption.
    if (a >= formats::kChipInfoAddress && a < formats::kProgramRomStart) {
      if (block) block->bytes[a - formats::kChipInfoAddress] = byte;
      return;
    }
    if (!download || !m_pIo) return;
    const bool rom = a >= formats::kProgramRomStart && a < formats::kProgramAddressLimit;
    if (!rom && !(a < formats::kChipInfoAddress && m_settings.option_o)) return;
    // A run ends when it is full or the next address does not follow on. After 0x8000-0x8FFF the
    // buffer holds 4096 bytes and is sent before 0x9000 is stored. A step backwards also ends it,
    // so where segments overlap the later bytes win.
    if (runLength == sizeof run || (runLength > 0 && a != runStart + runLength)) flush();
    if (runLength == 0) runStart = a;
    run[runLength++] = byte;
  });
  // Sends the last run, which no following byte has pushed out.
  flush();
}

// The text changes when the file's length or its time, to the second, changes; the contents are
// not compared. Name and directory are joined without a separator, so the directory must bring its
// own.
bool CPrgData::GetProgramId(std::string& out) const {
  if (!m_bLoaded) return false;
  out =
      platform::StrPrintf("%s%s\n%d\n%s", m_strDirectory.c_str(), m_strName.c_str(),
                          static_cast<int>(m_abFile.size()), FormatTimestamp(m_qwFileTime).c_str());
  return true;
}

std::string FormatTimestamp(int64_t time) {
  const time_t t = static_cast<time_t>(time);
  struct tm tm {};
  // The round trip catches a value that a narrower time_t cannot hold, and localtime_r fails when
  // the year does not fit its field.
  if (static_cast<int64_t>(t) != time || !localtime_r(&t, &tm)) return "";
  char stamp[64] = "";
  if (std::strftime(stamp, sizeof stamp, "%Y/%m/%d-%H:%M:%S", &tm) == 0) return "";
  return stamp;
}

// Name, directory and id are compared in that order, so kProgramRebuilt means the same path with
// another length or time. Without a profile the previous name stays empty, and a named program
// gives kProgramOther.
int CPrgData::RestoreProgramSettings() {
  std::string id;
  GetProgramId(id);
  std::string name, dir, prevId;
  if (m_pProfile) {
    m_pProfile->SelectApPrefix(m_strName, m_strDirectory, id);
    // The previous values must be read before the lines below overwrite them, or each load would
    // look like the same program. The new values are recorded even when restoring is disabled.
    m_pProfile->GetApProfileString("=PreviousFileName", name);
    m_pProfile->GetApProfileString("=PreviousFileDir", dir);
    m_pProfile->GetApProfileString("=PreviousFileId", prevId);
    m_pProfile->SetApProfileString("=PreviousFileName", m_strName);
    m_pProfile->SetApProfileString("=PreviousFileDir", m_strDirectory);
    m_pProfile->SetApProfileString("=PreviousFileId", id);
  }
  // The whole value has to be YES in any case. Cutting at five characters does not let a longer
  // word pass, since "YES12" still differs.
  const std::string disable = platform::GetEnvOr("ZEM_DISABLE_RESTORE_SETTINGS").substr(0, 5);
  if (platform::EqualsNoCase(disable, "YES") || name != m_strName) return kProgramOther;
  if (dir != m_strDirectory) return kProgramOtherFolder;
  if (prevId != id) return kProgramRebuilt;
  return kProgramSame;
}
