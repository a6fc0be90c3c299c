/*
 * Reports the RAM and ROM use of an ELF program. RunSpanora opens the file and passes its bytes to
 * ReportUsage, which checks the header, parses the tables, reads the chip's sizes and counts
 * marked addresses, stopping at the first failure with that stage's exit code. The detailed
 * diagnostic goes to the debug output, while the error text gets one general message.
 */
#include "utils/spanora/spanora.h"

#include "formats/chip_info.h"
#include "formats/elf_file.h"
#include "formats/elf32_reader.h"
#include "platform/debug_out.h"
#include "platform/file.h"
#include "platform/strformat.h"
#include "utils/spanora/memory_size.h"
#include "utils/spanora/usage_map.h"

namespace spanora {

namespace {

// Two bytes of RAM are always in use beyond the program's sections.
constexpr uint32_t kRamReserved = 2;

}  // namespace

// Adding size - 1 rounds up: 100 of 256 gives 10255 / 256 = 40. The size must not be zero;
// GetMemSize refuses such chips before ReportUsage gets here.
uint32_t PercentUsed(uint32_t used, uint32_t size) { return (used * 100 + size - 1) / size; }

Report ReportUsage(std::span<const uint8_t> image) {
  Report r;
  if (!formats::CheckElfHeader(image, &r.diagnostic)) {
    r.code = kExitHeader;
    return r;
  }
  formats::Elf32Reader elf;
  if (!elf.Parse(image)) {
    // The header's tables lie outside the file.
    r.code = kExitHeader;
    r.diagnostic = "CheckElfHeader : " + elf.Error();
    return r;
  }
  MemSize size;
  if (!GetMemSize(elf, size, r.diagnostic)) {
    r.code = kExitChipInfo;
    return r;
  }
  UsageMap map;
  MarkSections(elf, map);
  // The reserved bytes are added after counting, so a program that fills the RAM reports more than
  // 100%.
  const uint32_t ram_used = map.Used(0, size.ram) + kRamReserved;
  const uint64_t rom_start = formats::kProgramRomStart;
  const uint32_t rom_used = map.Used(rom_start, rom_start + size.rom);
  platform::StrAppendf(r.lines, "RAM : %6ubyte/%6ubyte (%2u%% used)\n", ram_used, size.ram,
                       PercentUsed(ram_used, size.ram));
  platform::StrAppendf(r.lines, "ROM : %6ubyte/%6ubyte (%2u%% used)\n", rom_used, size.rom,
                       PercentUsed(rom_used, size.rom));
  return r;
}

int RunSpanora(const std::vector<std::string>& args, std::string& out, std::string& err) {
  if (args.size() != 1) {
    err += "Spanora.exe : Print memory usage utility.\n";
    err += "  Usage : Spanora.exe elf-file-name\n";
    return kExitUsage;
  }
  formats::MappedElfFile file;
  const formats::MappedElfFile::Status status = file.Open(args[0]);
  // This status alone adds the file's own error text; other failures get the plain message.
  if (status == formats::MappedElfFile::Status::kTooLarge) {
    platform::StrAppendf(err, "ERROR : Fail to read %s (%s)\n", args[0].c_str(),
                         file.Error().c_str());
    return kExitRead;
  }
  if (status != formats::MappedElfFile::Status::kOk) {
    platform::StrAppendf(err, "ERROR : Fail to read %s\n", args[0].c_str());
    return kExitRead;
  }
  const Report r = ReportUsage(file.Bytes());
  if (r.code != kExitOk) {
    platform::OutputDebugLine(r.diagnostic);
    err += "ERROR : Invalid file format.\n";
    return r.code;
  }
  out += r.lines;
  return kExitOk;
}

}  // namespace spanora
