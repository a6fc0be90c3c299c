// Linkora: links a program for one chip. It learns the source language from
// the objects' DWARF, picks the tool chain's C or C++ driver, and adds the
// library folder, the start-up choices, the package file, the chip's linker
// script and a default output name before it runs the driver.
#pragma once

#include <string>
#include <vector>

#include "wrappers/object_language.h"
#include "wrappers/tool_runner.h"

namespace wrappers {

// The link driver's item list holds 9999 items.
inline constexpr size_t kLinkMaxItems = 9999;

// Chip, target type and package names build file names: only these pass.
bool IsPlainName(const std::string& name);

class LinkDriver {
 public:
  LinkDriver(std::string own_dir, bool verbose);

  // Steps 5 to 10 of the start-up over the arguments (without the program
  // name); returns the exit code.
  int Run(const std::vector<std::string>& args);

  // Visible for the tests: what the steps decided.
  int Language() const { return language_; }
  const std::string& ChipName() const { return chip_name_; }
  const std::string& DefaultOutput() const { return default_output_; }
  const ToolRunner& Runner() const { return runner_; }

  // The steps, in their order. Each returns false when the link must stop
  // with kExitMissingFile.
  void DetectTargetLanguage(const std::vector<std::string>& args);
  bool SetLinkerTool();
  void AddLibraryOptions();
  void ParseLinkOptions(const std::vector<std::string>& args);
  bool AddLinkItems();

 private:
  std::string LibraryFolder() const;  // own folder + KiwanLib or KiwanLib32, no '/'
  void AddLinkItem(const std::string& text);
  bool AddLinkerScript();

  std::string own_;
  ToolRunner runner_{kLinkMaxItems};
  int language_ = kLanguageAssembler;
  bool pointers32_ = false;
  std::string chip_name_ = "Not specified";
  std::string target_type_;
  std::string package_;
  bool need_exit_ = false;
  bool debug_build_ = false;
  bool output_given_ = false;
  bool help_ = false;  // --help: the driver lists its options, no link
  std::string default_output_;
};

// The whole program; returns its exit code.
int LinkDriverMain(int argc, char** argv);

}  // namespace wrappers
