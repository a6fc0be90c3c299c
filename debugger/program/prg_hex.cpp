// The Intel HEX form of the program load: the image, its chip and the
// chip's companion ELF program, which brings the debug information.
#include <algorithm>
#include <cstring>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/program/prg_data.h"
#include "debugger/target/cio.h"
#include "formats/intel_hex.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace {

// The debugger's rules for HEX images: records only at a line start, lines
// of at most 255 characters, every type but end and segment base loads as
// data at its own offset, and addresses stay below 1 MB (data that starts
// below and runs past keeps only the bytes that fit).
formats::HexReadPolicy DebuggerHexPolicy() {
  using formats::HexTypeAction;
  formats::HexReadPolicy p;
  p.colon_anywhere = false;
  p.max_line = kHexLineLimit;
  p.types = {HexTypeAction::kData, HexTypeAction::kEnd, HexTypeAction::kSegmentBase,
             HexTypeAction::kData, HexTypeAction::kData, HexTypeAction::kData};
  p.other_types = HexTypeAction::kData;
  p.check_counts = false;
  p.end_required = true;
  p.address_limit = kHexImageSize;
  p.overflow = formats::HexOverflow::kClip;
  return p;
}

// The companion program named by the chip record, found as a command's file
// argument would be: as given, then in the settings and the program folder.
std::string FindCompanion(const std::string& name) {
  const CommandEnvironment& env = CommandEnv();
  if (platform::IsAbsolutePath(name) || platform::IsRegularFile(name)) return name;
  for (const std::string& folder : {env.settings_folder, env.program_folder}) {
    if (folder.empty()) continue;
    std::string candidate = platform::JoinPath(folder, name);
    if (platform::IsRegularFile(candidate)) return candidate;
  }
  return name;
}

}  // namespace

bool CPrgData::LoadHex(const std::string& path) {
  m_strLoadError.clear();
  // The image is read aside: a file that fails leaves the current one.
  auto image = std::make_unique<ErasedImage>(kHexImageSize);
  const formats::HexReadResult read = formats::ReadHexFile(
      path, DebuggerHexPolicy(), [&](uint32_t address, std::span<const uint8_t> bytes) {
        std::memcpy(image->data() + address, bytes.data(), bytes.size());
      });
  if (!read.Ok()) {
    return RefuseLoad(read.line > 0
                          ? platform::StrPrintf("line %zu: %s", read.line, read.reason.c_str())
                          : read.reason);
  }
  formats::ChipInfoBlock block;
  std::memcpy(block.bytes, image->data() + formats::kChipInfoAddress, formats::kChipInfoSize);
  const std::string chip = block.ChipName(formats::kChipNameMax);
  WriteLastChip(chip);
  const int index = FindChipRecord(chip);
  if (index < 0) return RefuseLoad(ChipNotListed(chip));
  m_abHex.swap(image);
  const ChipRecord& record = m_pChips->records[index];
  // The companion ELF is loaded by a direct call: its name comes from the
  // chip description and never passes through a command line. Without it
  // the image loads with no debug information, in place of the old program.
  if (!LoadElf(FindCompanion(record.szSubName))) ClearForNewProgram();
  if (m_pIo) {
    const uint32_t size =
        std::min<uint32_t>(record.dwRomSize, kHexImageSize - formats::kProgramRomStart);
    m_pIo->AccessMemory(CIo::kOpSet, m_abHex->data() + formats::kProgramRomStart,
                        formats::kProgramRomStart, static_cast<int>(size));
    m_pIo->DtIodOpt(CIo::kOpSet, formats::kChipInfoSize,
                    m_abHex->data() + formats::kChipInfoAddress);
  }
  return true;
}
