#include "utils/hexora/hexora.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <span>

#include "formats/elf_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/write_failure.h"
#include "utils/hexora/bios_object.h"
#include "utils/hexora/hex_file.h"
#include "wrappers/link_driver.h"

namespace hexora {

namespace {

// The rest of an F= option read as a hexadecimal number, as far as its
// digits go (none: 0); the low 8 bits are the fill byte.
uint8_t ParseFillByte(const std::string& digits) {
  return static_cast<uint8_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

}  // namespace

int Hexora::WriteOutput(const std::string& path, int code,
                        const std::function<void(const HexSink&)>& fill) {
  // Build outputs the next link makes again: replaced whole, not flushed,
  // and written as they are made.
  platform::AtomicFileWriter file(platform::ToSlashes(path), platform::WriteSync::kReplaceOnly);
  std::string why;
  if (!file.Open(&why)) {
    console_.Errf("ERROR : Fail to open output file : %s\n%s", path.c_str(),
                  platform::WriteFailureLine(why).c_str());
    return code;
  }
  bool written = true;
  fill([&](std::string_view piece) { return written = file.Append(piece); });
  if (!file.Commit(&why)) {
    // Opened but not written (a full disk, a quota): say so, with the
    // reason. Written but not put in place (a folder of that name): the
    // file could not be made there.
    if (written)
      console_.Errf("ERROR : Fail to open output file : %s\n%s", path.c_str(),
                    platform::WriteFailureLine(why).c_str());
    else
      console_.Errf("ERROR : Fail to write output file : %s (%s)\n", path.c_str(),
                    platform::WriteFailureReason(why).c_str());
    return code;
  }
  if (!file.Notice().empty()) console_.Errf("WARNING : %s\n", file.Notice().c_str());
  return kExitOk;
}

int Hexora::Usage() {
  console_.Outf("Qentra Series ELF-file to HEX-file converter  Version %s\n", kHexoraVersion);
  console_.Outf("        Usage: HEXORA [options] ELF_filename [HEX_filename]\n");
  console_.Outf("        Options: -H    ..... omit file header.\n");
  console_.Outf("                 -F=xx ..... fill unused space with xx.\n");
  console_.Outf("                 -BIOSOBJ .. Create Flash-BIOS obj file.\n");
  return kExitArguments;
}

int Hexora::UnknownParameter(const std::string& arg) {
  console_.Errf("ERROR : Unknown paramater : %s\n", arg.c_str());
  return kExitArguments;
}

int Hexora::InvalidFormat() {
  console_.Errf("ERROR : Invalid file format : %s\n", settings_.input_path.c_str());
  return kExitFormat;
}

int Hexora::Run(const std::vector<std::string>& args) {
  if (int rc = ParseArguments(args)) return rc;
  image_ = NewRomImage(settings_.fill);
  if (int rc = LoadElfImage()) return rc;
  if (int rc = WriteHexFile()) return rc;
  return WriteBiosObject();
}

int Hexora::ParseArguments(const std::vector<std::string>& args) {
  int files = 0;
  for (const std::string& arg : args) {
    if (platform::IsOptionArgument(arg)) {
      const std::string_view word = std::string_view(arg).substr(1);
      if (platform::StartsWithNoCase(word, "F=")) {
        settings_.fill = ParseFillByte(std::string(word.substr(2)));
      } else if (!word.empty() && platform::AsciiUpper(word[0]) == 'H') {
        settings_.no_header = !settings_.no_header;
      } else if (platform::EqualsNoCase(word, "BIOSOBJ")) {
        settings_.bios_object = true;
      } else {
        return UnknownParameter(arg);
      }
    } else if (files == 0) {
      settings_.input_path = arg;
      settings_.input_name = platform::FileNameOf(arg);
      // In the current folder, not the input's.
      settings_.output_path = platform::SplitPath(arg).name + ".hex";
      ++files;
    } else if (files == 1) {
      settings_.output_path = arg;
      ++files;
    } else {
      return UnknownParameter(arg);
    }
  }
  console_.Trace("Fill data   : %02X\n", settings_.fill);
  console_.Trace("No header   : %d\n", settings_.no_header ? 1 : 0);
  console_.Trace("Input file  : %s\n", settings_.input_path.c_str());
  console_.Trace("Output file : %s\n", settings_.output_path.c_str());
  console_.Trace("Input name  : %s\n", settings_.input_name.c_str());
  if (files == 0) return Usage();
  return kExitOk;
}

int Hexora::LoadElfImage() {
  // Messages name the path as given; '\' separators are taken as '/'.
  const std::string& path = settings_.input_path;
  const std::string file = platform::ToSlashes(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    console_.Errf("ERROR : Input file not found : %s\n", path.c_str());
    return kExitInput;
  }
  timestamp_ = FormatTimestamp(st.st_mtime);
  console_.Trace("Input file size : %lld\n", static_cast<long long>(st.st_size));
  console_.Trace("Timestamp : %s\n", timestamp_.c_str());
  formats::MappedElfFile input;
  switch (input.Open(file)) {
    case formats::MappedElfFile::Status::kOk: break;
    case formats::MappedElfFile::Status::kOpenFailed:
      console_.Errf("ERROR : Fail to open input file : %s\n", path.c_str());
      return kExitInput;
    case formats::MappedElfFile::Status::kTooLarge:
      console_.Errf("ERROR : Fail to read input file : %s (%s)\n", path.c_str(),
                    input.Error().c_str());
      return kExitInput;
    case formats::MappedElfFile::Status::kReadFailed:
      console_.Errf("ERROR : Fail to read input file : %s\n", path.c_str());
      return kExitInput;
  }
  if (image_.size() != kImageSize) image_ = NewRomImage(settings_.fill);
  if (!PlaceElfImage(input.Bytes(), image_, console_)) return InvalidFormat();
  if (!ReadChipValues(image_, chip_)) return InvalidFormat();
  console_.Trace("Chip name : %s\n", chip_.chip_name.c_str());
  console_.Trace("ROM size : %dKB\n", static_cast<int>(chip_.rom_kb));
  console_.Trace("Option Pos : %X\n", chip_.option_pos);
  return kExitOk;
}

int Hexora::WriteHexFile() {
  const uint64_t hex_size = HexSize(chip_.rom_kb, chip_.option_pos);
  console_.Trace("Hex size : %06llX\n", static_cast<unsigned long long>(hex_size));
  // A chip block that announces more than the 1 MB program space is refused
  // rather than cut: a cut file would lack what the chip expects.
  if (hex_size > image_.size()) return InvalidFormat();
  HexHeader header{settings_.input_name, timestamp_, chip_.chip_name};
  return WriteOutput(settings_.output_path, kExitHexOutput, [&](const HexSink& sink) {
    WriteHexText(image_, hex_size, settings_.no_header ? nullptr : &header, sink);
  });
}

int Hexora::WriteBiosObject() {
  if (!HasBiosArea(chip_.option_pos, chip_.bios_start)) return kExitOk;
  console_.Trace("This chip has BIOS ROM\n");
  if (!WantsBiosObject(settings_.bios_object, settings_.output_path)) return kExitOk;
  // The chip name becomes part of a file name: a name that could lead out
  // of the output folder makes the program invalid.
  if (!wrappers::IsPlainName(chip_.chip_name)) return InvalidFormat();
  const std::string path =
      BiosObjectPath(settings_.output_path, settings_.input_path, chip_.chip_name);
  console_.Trace("Bios-obj file name : %s\n", path.c_str());
  const std::string object = BuildBiosObject(std::span<const uint8_t>(
      image_.data() + chip_.bios_start, chip_.option_pos - chip_.bios_start));
  return WriteOutput(path, kExitBiosOutput, [&](const HexSink& sink) { sink(object); });
}

}  // namespace hexora
