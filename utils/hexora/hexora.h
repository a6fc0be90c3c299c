// Hexora: turns a linked program into the Intel HEX file of the release
// build, and writes a chip's Flash-BIOS area as an object of its own. Each
// operation returns 0 to go on, or the exit code the program ends with
// after its one message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utils/hexora/console.h"
#include "utils/hexora/elf_image.h"
#include "utils/hexora/hex_file.h"

namespace hexora {

inline constexpr char kHexoraVersion[] = "2.02";

// Exit codes of the command line. The usage and argument code -1 reaches
// the shell as 255.
inline constexpr int kExitOk = 0;
inline constexpr int kExitArguments = -1;
inline constexpr int kExitInput = 1;
inline constexpr int kExitFormat = 2;
inline constexpr int kExitHexOutput = 3;
inline constexpr int kExitBiosOutput = 4;
inline constexpr int kExitAborted = 128;

struct HexoraSettings {
  uint8_t fill = 0xFF;
  bool no_header = false;
  bool bios_object = false;
  std::string input_path;
  std::string output_path;
  std::string input_name;  // file name and extension of the input, no folder
};

class Hexora {
 public:
  explicit Hexora(Console& console) : console_(console) {}

  // The whole run after the abort test, in the fixed order of operations.
  int Run(const std::vector<std::string>& args);

  int ParseArguments(const std::vector<std::string>& args);
  int LoadElfImage();
  int WriteHexFile();
  int WriteBiosObject();

  const HexoraSettings& Settings() const { return settings_; }
  const ChipValues& Chip() const { return chip_; }
  const RomImage& Image() const { return image_; }

 private:
  // Writes one output file through `fill`; a file that cannot be made and
  // one whose writing failed each get their own message, both `code`.
  int WriteOutput(const std::string& path, int code,
                  const std::function<void(const HexSink&)>& fill);
  int Usage();
  int UnknownParameter(const std::string& arg);
  int InvalidFormat();

  Console& console_;
  HexoraSettings settings_;
  RomImage image_;
  ChipValues chip_;
  std::string timestamp_;
};

}  // namespace hexora
