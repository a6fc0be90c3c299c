// SAVEROM and RESTOREROM of CDebug2Command: the program ROM as an Intel HEX
// file (segment records, 16 bytes a record, CR LF), and back.
#include <algorithm>
#include <cstring>
#include <span>

#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/command/string_table.h"
#include "debugger/families/debug2_command.h"
#include "debugger/target/cio.h"
#include "formats/intel_hex.h"

namespace {

constexpr const char* kHexFilter = "Intel-Hex files (*.hex)|*.hex|All Files (*.*)|*.*||";
constexpr uint32_t kOptionBytesAt = 0x7F00;
constexpr uint32_t kCheckBytes = 256;
constexpr uint32_t kRecordBytes = 16;
constexpr uint32_t kSegmentSpan = 0x10000;

void SetHexFile(CDialogCommand& command) {
  command.m_strDefaultExt = "hex";
  command.m_strFilter = kHexFilter;
}

// The program loader's reading of HEX records: only lines that begin with
// ':', every record type but the end and the segment base carries data.
formats::HexReadPolicy RestorePolicy() {
  formats::HexReadPolicy policy;
  policy.types = {formats::HexTypeAction::kData, formats::HexTypeAction::kEnd,
                  formats::HexTypeAction::kSegmentBase, formats::HexTypeAction::kData,
                  formats::HexTypeAction::kData, formats::HexTypeAction::kData};
  policy.other_types = formats::HexTypeAction::kData;
  policy.check_counts = false;
  policy.address_limit = CDebug2Command::kRomImageBytes;
  policy.overflow = formats::HexOverflow::kFail;
  return policy;
}

}  // namespace

// Builds the image that SAVEROM writes and the "." form of RESTOREROM copies back. It returns true
// only if the end of the ROM read back equals what the target memory shows there; otherwise it has
// already reported the error, so callers just return.
bool CDebug2Command::ReadRomImage(CDialogCommand& command, std::vector<uint8_t>& image,
                                  uint32_t& romEnd) {
  CIo& io = *m_ctx.io;
  romEnd = std::min<uint32_t>(kRomStart + io.CurrentChip().dwRomSize, kRomImageBytes);
  // Erased flash reads as FF, so addresses that neither read below fills look empty.
  image.assign(kRomImageBytes, 0xFF);
  io.DtIodOpt(CIo::kOpGet, kCheckBytes, image.data() + kOptionBytesAt);
  const uint32_t romBytes = romEnd - kRomStart;
  // The size test comes first: with fewer than 256 ROM bytes, romEnd - kCheckBytes would fall
  // below the start of the ROM.
  bool same = romBytes >= kCheckBytes &&
              io.AccessMemory(CIo::kOpFlashRead, image.data() + kRomStart, kRomStart,
                              static_cast<int>(romBytes)) != 0;
  if (same) {
    uint8_t own[kCheckBytes];
    io.AccessMemory(CIo::kOpGet, own, romEnd - kCheckBytes, kCheckBytes);
    same = std::memcmp(own, image.data() + romEnd - kCheckBytes, kCheckBytes) == 0;
  }
  // A ROM that cannot be read back counts as not the loaded program.
  if (!same) Report(command, kStrRomNotLoaded, "");
  return same;
}

int CDebug2Command::SaveRom(CDialogCommand& command) {
  SetHexFile(command);
  std::string path;
  if (command.Match(1, "%G", &path) != -1) return 0;
  std::vector<uint8_t> image;
  uint32_t romEnd = 0;
  if (!ReadRomImage(command, image, romEnd)) return 1;

  formats::HexWriter hex;
  // Starts at address 0 and not at kRomStart, so the file covers the image from its beginning.
  for (uint32_t o = 0; o < romEnd; o += kRecordBytes) {
    // Record offsets have 16 bits, so each 64 KB needs its own base. At 0x10000 a new segment
    // record is written and offsets begin again at 0; the byte at 0x12340 then has offset 0x2340.
    if (o % kSegmentSpan == 0) hex.SegmentBase(o);
    hex.Record(formats::kHexData, static_cast<uint16_t>(o & 0xFFFF),
               std::span<const uint8_t>(image.data() + o, kRecordBytes));
  }
  hex.End();
  if (!hex.WriteFile(path)) Report(command, kStrFileWriteError, path);
  return 1;
}

int CDebug2Command::RestoreRom(CDialogCommand& command) {
  AddressRange range;
  int next = command.Match(1, "ALL");
  // Needs a result above 0, since a source, either "." or a file, must follow ALL.
  if (next > 0) {
    const uint32_t romSize = m_ctx.io->CurrentChip().dwRomSize;
    // A size of 0 would put the inclusive end one below the start.
    if (romSize == 0) return 0;
    range = {kRomStart, kRomStart + romSize - 1};
  } else {
    next = command.Match(1, "%L", &range);
    if (next <= 0) return 0;
  }

  // Addresses the HEX file does not mention stay FF, and those within the range are written to the
  // target as FF too.
  std::vector<uint8_t> image(kRomImageBytes, 0xFF);
  if (command.Match(next, ".") == -1) {
    uint32_t romEnd = 0;
    if (!ReadRomImage(command, image, romEnd)) return 1;
  } else {
    SetHexFile(command);
    std::string path;
    if (command.Match(next, "%F", &path) != -1) return 0;
    const formats::HexReadResult read = formats::ReadHexFile(
        path, RestorePolicy(), [&](uint32_t address, std::span<const uint8_t> bytes) {
          // Copies without a bounds test of its own, so the address_limit in RestorePolicy must
          // stay equal to the size of this image.
          std::copy(bytes.begin(), bytes.end(), image.begin() + address);
        });
    if (!read.Ok()) {
      Report(command, kStrFileReadError, path);
      return 1;
    }
  }
  m_ctx.io->AccessMemory(CIo::kOpSet, image.data() + range.start, range.start,
                         static_cast<int>(range.end - range.start + 1));
  Broadcast(ZN_MEMORY_RELOADED);
  return 1;
}
