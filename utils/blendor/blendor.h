// Blendor, the code merge utility: each command-line argument is one command
// (read an image into the input buffer, copy or fill ranges into the output
// buffer, write ranges of it), run in order until the first that fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utils/blendor/blendor_images.h"

struct MYREG;

namespace blendor {

// Where the run's lines go: verbose lines to `out`, errors and the usage to `err`.
struct Console {
  std::function<void(const std::string&)> out;
  std::function<void(const std::string&)> err;
  // Empty while everything given to `out` has arrived, else the reason; a
  // command whose verbose lines were lost fails. None: never lost.
  std::function<std::string()> out_error;
};

class Blendor {
 public:
  explicit Blendor(Console console);
  ~Blendor();
  Blendor(const Blendor&) = delete;
  Blendor& operator=(const Blendor&) = delete;

  // Runs the commands. 0 when all succeeded, else the 1-based position of
  // the failing one; -1 (with the usage) when there is none.
  int Run(const std::vector<std::string>& commands);

  const std::vector<uint8_t>& InputBuffer() const { return input_; }
  const std::vector<uint8_t>& OutputBuffer() const { return output_; }

 private:
  enum class ImageKind { kHex, kBinary, kElf, kCsv, kObject };
  enum class Action { kVerbose, kRead, kCopy, kCopyTo, kFill, kWrite };
  struct Command {
    const char* prefix;
    const char* pattern;  // matched against the text after the prefix, case ignored
    Action action;
    ImageKind kind;
    bool optional;
  };
  static const Command kCommands[14];

  int RunOne(const std::string& argument);
  // Each handler returns 0 when done, a negative value when its row does
  // not apply and a positive one when it failed (the message is printed).
  int Verbose(const std::string& rest, size_t row);
  int Read(const std::string& rest, size_t row, ImageKind kind, bool optional);
  int Copy(const std::string& argument, const std::string& rest, size_t row, bool targeted);
  int Fill(const std::string& argument, const std::string& rest, size_t row);
  int Write(const std::string& argument, const std::string& rest, size_t row, ImageKind kind);
  // The range check of copy, fill and write; prints the error itself.
  bool CheckRange(const std::string& argument, uint32_t first, uint32_t last, uint32_t target);
  bool Match(size_t row, const std::string& text, std::vector<std::string>& groups, int count);

  Console console_;
  std::vector<uint8_t> input_;
  std::vector<uint8_t> output_;
  bool verbose_ = false;
  std::vector<MYREG*> patterns_;  // one per row of the command table
};

// The process exit status of a Run result: -1 stays -1 (255 to the shell),
// and positions are kept in 1..254 so a failure never reads as success.
int ExitStatus(int result);

}  // namespace blendor
