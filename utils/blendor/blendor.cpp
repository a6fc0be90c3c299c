/*
 * Runs memory-image commands against two buffers of equal size, one filled by reads and the other
 * by copies and fills, from which writes take their data. A table of prefixes and patterns drives
 * it: RunOne tries the rows in order, and the chosen handler matches the pattern again to get its
 * operands. A handler that returns -1 passes the argument on to the next row. Buffers and the
 * verbose switch persist between commands, so the order of the arguments decides the result.
 */
#include "utils/blendor/blendor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ide/regex/myreg.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/std_output.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/write_failure.h"

namespace blendor {
namespace {

using platform::StrPrintf;

// Addresses are inclusive, so the last one is 0x1FFFFF. Six hex digits reach 0xFFFFFF, which is
// why matching a pattern is not enough and CheckRange is needed.
constexpr uint32_t kLastAddress = kBufferSize - 1;

const char kUsage[] =
    "Usage : Blendor.exe command...\n"
    "  [Command]\n"
    "    R/file.hex\n"
    "        Read from intel-hex-file into I-buf\n"
    "    R/file.bin\n"
    "        Read from binary-file into I-buf\n"
    "    R/file.elf\n"
    "        Read from elf-file into I-buf\n"
    "    C/addr1-addr2\n"
    "        Copy from addr1-addr2 of I-buf to same address of O-buf\n"
    "    C/addr1-addr2@addr3\n"
    "        Copy from addr1-addr2 of I-buf to addr3- of O-buf\n"
    "    F/data@addr1-addr2\n"
    "        Fill addr1-addr2 of O-buf with data\n"
    "    W/file.hex@addr1-addr2\n"
    "        Write addr1-addr2 of O-buf to intel-hex-file\n"
    "    W/file.bin@addr1-addr2\n"
    "        Write addr1-addr2 of O-buf to binary-file\n";

// The patterns pass at most six digits, so the value fits 32 bits and the cast loses nothing.
uint32_t Hex(const std::string& digits) {
  return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

}  // namespace

// Searched in this order; a row applies when the argument begins with its
// prefix and the rest matches its pattern.
const Blendor::Command Blendor::kCommands[14] = {
    {"V/", "^(yes|no)$", Action::kVerbose, ImageKind::kHex, false},
    {"R/", "^(.+\\.hex)$", Action::kRead, ImageKind::kHex, false},
    {"R/", "^(.+\\.bin)$", Action::kRead, ImageKind::kBinary, false},
    {"R/", "^(.+\\.elf)$", Action::kRead, ImageKind::kElf, false},
    {"R?", "^(.+\\.hex)$", Action::kRead, ImageKind::kHex, true},
    {"R?", "^(.+\\.bin)$", Action::kRead, ImageKind::kBinary, true},
    {"R?", "^(.+\\.elf)$", Action::kRead, ImageKind::kElf, true},
    {"C/", "^(\\h{1,6})-(\\h{1,6})$", Action::kCopy, ImageKind::kHex, false},
    {"C/", "^(\\h{1,6})-(\\h{1,6})@(\\h{1,6})$", Action::kCopyTo, ImageKind::kHex, false},
    {"F/", "^(\\h{1,2})@(\\h{1,6})-(\\h{1,6})$", Action::kFill, ImageKind::kHex, false},
    {"W/", "^(.+\\.hex)@(\\h{1,6})-(\\h{1,6})$", Action::kWrite, ImageKind::kHex, false},
    {"W/", "^(.+\\.bin)@(\\h{1,6})-(\\h{1,6})$", Action::kWrite, ImageKind::kBinary, false},
    {"W/", "^(.+\\.csv)@(\\h{1,6})-(\\h{1,6})$", Action::kWrite, ImageKind::kCsv, false},
    {"W/", "^(.+\\.o)@(\\h{1,6})-(\\h{1,6})$", Action::kWrite, ImageKind::kObject, false},
};

// Until a read succeeds in replacing them, input bytes are 0x00, while output bytes that no
// command sets are written out as 0xFF.
Blendor::Blendor(Console console)
    : console_(std::move(console)), input_(kBufferSize, 0x00), output_(kBufferSize, 0xFF) {
  // Compiled in table order, because handlers use the row number as the index into patterns_.
  for (const Command& c : kCommands) patterns_.push_back(MyRegCompile(c.pattern, true));
}

Blendor::~Blendor() {
  for (MYREG* p : patterns_) MyRegFree(p);
}

int Blendor::Run(const std::vector<std::string>& commands) {
  if (commands.empty()) {
    console_.err(kUsage);
    return -1;
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    // A handler's failure code is replaced by the command's position: if the third argument fails,
    // the result is 3 and the fourth never runs.
    if (RunOne(commands[i]) != 0) return static_cast<int>(i + 1);
    const std::string lost = console_.out_error ? console_.out_error() : std::string();
    if (!lost.empty()) {
      console_.err(platform::LostOutputLine(lost));
      return static_cast<int>(i + 1);
    }
  }
  return 0;
}

// For C/100-1FF@2000 the first C/ row fails on the text after 1FF and returns -1, then the next
// row matches with three operands. Zero or a positive result ends the search, so a bad address is
// not tried against further rows.
int Blendor::RunOne(const std::string& argument) {
  bool prefix_matched = false;
  for (size_t row = 0; row < std::size(kCommands); ++row) {
    const Command& c = kCommands[row];
    const size_t n = std::strlen(c.prefix);
    if (argument.size() < n || !platform::EqualsNoCase(argument.substr(0, n), c.prefix)) continue;
    prefix_matched = true;
    const std::string rest = argument.substr(n);
    int r = -1;
    switch (c.action) {
      case Action::kVerbose: r = Verbose(rest, row); break;
      case Action::kRead: r = Read(rest, row, c.kind, c.optional); break;
      case Action::kCopy: r = Copy(argument, rest, row, false); break;
      case Action::kCopyTo: r = Copy(argument, rest, row, true); break;
      case Action::kFill: r = Fill(argument, rest, row); break;
      case Action::kWrite: r = Write(argument, rest, row, c.kind); break;
    }
    if (r >= 0) return r;
  }
  // A known prefix with unusable text is an invalid parameter; an argument that fits no prefix is
  // an invalid command.
  console_.err(StrPrintf("ERROR : Invalid %s (%s)\n", prefix_matched ? "parameter" : "command",
                         argument.c_str()));
  return 1;
}

bool Blendor::Match(size_t row, const std::string& text, std::vector<std::string>& groups,
                    int count) {
  // Group 0 only tests for a match; each operand then takes a search of its own, with group g
  // stored at index g - 1.
  groups.assign(static_cast<size_t>(count), {});
  if (!MyRegSearch(0, patterns_[row], text, nullptr)) return false;
  for (int g = 1; g <= count; ++g)
    if (!MyRegSearch(g, patterns_[row], text, &groups[static_cast<size_t>(g - 1)])) return false;
  return true;
}

int Blendor::Verbose(const std::string& rest, size_t row) {
  std::vector<std::string> g;
  if (!Match(row, rest, g, 1)) return -1;
  // The pattern admits only yes or no, so whatever is not yes turns the lines off for the commands
  // that follow.
  verbose_ = platform::EqualsNoCase(g[0], "yes");
  return 0;
}

int Blendor::Read(const std::string& rest, size_t row, ImageKind kind, bool optional) {
  std::vector<std::string> g;
  if (!Match(row, rest, g, 1)) return -1;
  const std::string& path = g[0];
  if (verbose_) console_.out(StrPrintf("Read data from \"%s\"\n", path.c_str()));
  // Each read starts from a blank buffer, so two reads do not merge there: the first image must be
  // copied to the output before the second is read. An optional read of a missing file blanks it
  // too.
  std::fill(input_.begin(), input_.end(), 0xFF);
  LoadResult r = kind == ImageKind::kHex      ? LoadHexImage(path, input_)
                 : kind == ImageKind::kBinary ? LoadBinaryImage(path, input_)
                                              : LoadElfImage(path, input_);
  if (r.status == LoadStatus::kLoaded) return 0;
  // Printed for a missing optional file as well, although the command then counts as done.
  console_.err(r.message);
  // An optional read of a missing file is no failure.
  return r.status == LoadStatus::kOpenFailed && optional ? 0 : 1;
}

bool Blendor::CheckRange(const std::string& argument, uint32_t first, uint32_t last,
                         uint32_t target) {
  // The order matters: last - first is computed only once last is known not to be below first, so
  // it cannot wrap. For 0-1FF@1FFF00 the target would end at 0x2000FF, past 0x1FFFFF, and is
  // refused. Callers without a separate target pass first.
  if (last < first || last > kLastAddress || uint64_t{target} + (last - first) > kLastAddress) {
    console_.err(StrPrintf("ERROR : Invalid address (%s)\n", argument.c_str()));
    return false;
  }
  return true;
}

int Blendor::Copy(const std::string& argument, const std::string& rest, size_t row,
                  bool targeted) {
  std::vector<std::string> g;
  if (!Match(row, rest, g, targeted ? 3 : 2)) return -1;
  const uint32_t first = Hex(g[0]), last = Hex(g[1]);
  const uint32_t target = targeted ? Hex(g[2]) : first;
  if (!CheckRange(argument, first, last, target)) return 1;
  if (verbose_)
    console_.out(targeted ? StrPrintf("Copy 0x%06X-0x%06X@0x%06X\n", first, last, target)
                          : StrPrintf("Copy 0x%06X-0x%06X\n", first, last));
  // The + 1 turns the inclusive last address into an end iterator. Source and destination are
  // different vectors, so overlapping address ranges do no harm.
  std::copy(input_.begin() + first, input_.begin() + last + 1, output_.begin() + target);
  return 0;
}

int Blendor::Fill(const std::string& argument, const std::string& rest, size_t row) {
  std::vector<std::string> g;
  if (!Match(row, rest, g, 3)) return -1;
  // The data comes before the addresses in the argument and has at most two digits, so it fits the
  // byte it is cast to below.
  const uint32_t data = Hex(g[0]), first = Hex(g[1]), last = Hex(g[2]);
  if (!CheckRange(argument, first, last, first)) return 1;
  if (verbose_) console_.out(StrPrintf("Fill 0x%06X-0x%06X with 0x%02X\n", first, last, data));
  std::fill(output_.begin() + first, output_.begin() + last + 1, static_cast<uint8_t>(data));
  return 0;
}

int Blendor::Write(const std::string& argument, const std::string& rest, size_t row,
                   ImageKind kind) {
  std::vector<std::string> g;
  if (!Match(row, rest, g, 3)) return -1;
  const std::string& path = g[0];
  const uint32_t first = Hex(g[1]), last = Hex(g[2]);
  if (!CheckRange(argument, first, last, first)) return 1;
  if (verbose_)
    console_.out(StrPrintf("Write 0x%06X-0x%06X to %s\n", first, last, path.c_str()));
  std::string bytes;
  switch (kind) {
    case ImageKind::kHex: bytes = FormatHexImage(output_, first, last); break;
    case ImageKind::kCsv: bytes = FormatCsvImage(output_, first, last); break;
    case ImageKind::kObject: bytes = FormatElfObject(output_, first, last); break;
    // The table gives write rows four kinds, so this branch takes the binary one. 100-1FF yields
    // 0x100 raw bytes.
    default:
      bytes.assign(reinterpret_cast<const char*>(output_.data()) + first, last - first + 1);
      break;
  }
  // The file is replaced at once, so a failed write leaves no part of it.
  const std::string file = platform::ToSlashes(path);
  std::string error;
  // A directory is detected up front and reported with a fixed EISDIR reason, without attempting
  // the write.
  const bool folder = platform::IsDirectory(file);
  if (folder || !platform::AtomicWriteFile(file, bytes, &error)) {
    if (folder) error = "cannot write " + file + ": " + std::strerror(EISDIR);
    // The choice between the two messages rests on how the error text begins, so it must stay in
    // step with the wording AtomicWriteFile uses.
    const bool created = !error.starts_with("cannot create") && !folder;
    console_.err(StrPrintf(created ? "ERROR : Fail to write %s\n" : "ERROR : Fail to open %s\n",
                           path.c_str()) +
                 platform::WriteFailureLine(error));
    return 1;
  }
  return 0;
}

// A shell sees only the low eight bits of a status, so position 256 would look like 0; it becomes
// 254, as 300 does.
int ExitStatus(int result) {
  if (result <= 0) return result;
  return result > 254 ? 254 : result;
}

}  // namespace blendor
