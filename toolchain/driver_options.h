// The gcc-style command line of the stand-in driver: what the compiler
// drivers, the link driver and the makefile pass. Options the stand-in has
// no use for (-g, -O*, -W*, -f*, -std=*) are accepted and ignored; options
// it does not know give a gcc-style error.
#pragma once

#include <string>
#include <vector>

namespace toolchain {

enum class InputLanguage { kNone, kC, kCxx, kAssembler, kAssemblerWithCpp, kObject, kScript };

struct DriverInput {
  std::string path;
  InputLanguage language = InputLanguage::kNone;  // kNone: by extension
};

struct DriverOptions {
  bool compile_only = false;     // -c
  bool preprocess_only = false;  // -E
  bool version = false;          // --version
  bool help = false;
  std::string output;                     // -o
  std::vector<std::string> cpp_args;      // -I, -D, -U, charset options, in order
  std::vector<std::string> library_dirs;  // -L
  std::vector<std::string> libraries;     // -l
  std::vector<std::string> scripts;       // -T
  std::vector<DriverInput> inputs;
  std::string map_file;          // -Wl,-Map=
  bool cross_reference = false;  // -Wl,--cref
  bool no_start_files = false;
  std::string entry;  // -Wl,-e,sym / --entry=
};

// Parses argv[1..]; false with `error` in gcc's words (without the program
// name) when an option is unknown or lacks its argument.
bool ParseDriverOptions(const std::vector<std::string>& args, DriverOptions& out,
                        std::string& error);

// The language of an input: its -x language, else its extension.
InputLanguage LanguageOf(const DriverInput& input);

}  // namespace toolchain
