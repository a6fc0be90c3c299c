/*
 * Puts together a command line for the tool chain's C or C++ driver in a ToolRunner and runs it.
 * Run keeps the steps in a fixed order because later ones use what earlier ones found: the objects
 * settle the language and a first chip name, the language picks the tool, and the options may
 * replace the chip name before the linker script is looked up. The members carry these results
 * from step to step and are not reset, so an instance serves one run.
 */
#include "wrappers/link_driver.h"

#include <cstdio>
#include <string_view>

#include "platform/file.h"
#include "platform/path.h"

namespace wrappers {

namespace {

constexpr std::string_view kChipOption = "--target-chip=";
constexpr std::string_view kTypeOption = "--target-type=";
constexpr std::string_view kPackageOption = "--target-package=";

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

const char* LanguageName(int language) {
  switch (language) {
    case kLanguageCxx: return "C++";
    case kLanguageC: return "C";
    default: return "Assembler";
  }
}

}  // namespace

// Neither '.' nor '/' passes, so an accepted name cannot climb to another folder or bring its own
// extension.
bool IsPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

LinkDriver::LinkDriver(std::string own_dir, bool verbose) : own_(std::move(own_dir)) {
  runner_.verbose = verbose;
}

std::string LinkDriver::LibraryFolder() const {
  return own_ + (pointers32_ ? "KiwanLib32" : "KiwanLib");
}

void LinkDriver::AddLinkItem(const std::string& text) {
  // No short names here and no quoting: each item is one argument.
  runner_.AddItem(text);
}

void LinkDriver::DetectTargetLanguage(const std::vector<std::string>& args) {
  bool cxx = false, c = false;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    const std::string& a = *it;
    // Noted in this first pass because LibraryFolder depends on it from AddLibraryOptions on. The
    // argument itself still reaches the driver through ParseLinkOptions.
    if (a == "-m32bit-pointers") pointers32_ = true;
    ObjectInfo info = ReadObjectInfo(a);
    if (info.result < 0) continue;
    if (info.chip_option) {
      // With several option objects the first on the command line wins, since it is visited last.
      // A --target-chip= option replaces the name later.
      chip_name_ = info.chip_name;
      if (runner_.verbose) std::printf("Get chip-name from .OPT file (%s)\n", chip_name_.c_str());
      continue;
    }
    // Visited from the last to the first, so the first object names the output.
    default_output_ = platform::SplitPath(a).name + ".elf";
    if (info.result == kLanguageCxx) cxx = true;
    if (info.result == kLanguageC) c = true;
    if (runner_.verbose) {
      std::printf("[%s] %s\n", a.c_str(), LanguageName(info.result));
      if (!info.note.empty() && info.result == kLanguageAssembler) {
        std::printf("[%s] no language: %s\n", a.c_str(), info.note.c_str());
      }
    }
  }
  // One C++ object makes the whole link C++, because g++ brings in the C++ runtime library and gcc
  // does not. Assembler remains only when no C or C++ object was seen.
  language_ = cxx ? kLanguageCxx : c ? kLanguageC : kLanguageAssembler;
  if (runner_.verbose) std::printf("Target language : %s\n", LanguageName(language_));
}

bool LinkDriver::SetLinkerTool() {
  std::string tool = own_ + kToolChainBin +
                     (language_ == kLanguageCxx ? "qentra-elf-g++" : "qentra-elf-gcc");
  bool ok = platform::IsRegularFile(tool);
  if (!ok) std::fprintf(stderr, "ERROR : Executable file(%s) not found\n", tool.c_str());
  // The tool has to be the first item, ahead of all options. It is added even when missing, since
  // verbose mode goes on and still builds the whole command line.
  AddLinkItem(tool);
  return ok || runner_.verbose;
}

void LinkDriver::AddLibraryOptions() {
  AddLinkItem("-L" + LibraryFolder());
  // Keeps the driver from linking its standard start files into a program without C or C++
  // objects.
  if (language_ == kLanguageAssembler) AddLinkItem("-nostartfiles");
}

void LinkDriver::ParseLinkOptions(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // The options compared from here to --pipora are used up by this program. All others, --help
    // included, go on to the driver in their given order.
    if (StartsWith(a, kChipOption)) {
      chip_name_ = a.substr(kChipOption.size());
    } else if (StartsWith(a, kTypeOption)) {
      target_type_ = a.substr(kTypeOption.size());
    } else if (StartsWith(a, kPackageOption)) {
      package_ = a.substr(kPackageOption.size());
    } else if (a == "--need-exit") {
      need_exit_ = true;
    } else if (a == "--debug-build") {
      debug_build_ = true;
    } else if (a == "--pipora") {
      runner_.pipe_mode = true;
    } else {
      // Matches -oout.elf as well as a lone -o with the name in the next argument; either one
      // keeps AddLinkItems from adding the default output.
      if (StartsWith(a, "-o")) output_given_ = true;
      if (a == "--help") help_ = true;
      AddLinkItem(a);
    }
  }
}

bool LinkDriver::AddLinkerScript() {
  // Chip abc with type X gives abcX.ldr, or abcX.ldd after --debug-build.
  std::string name = chip_name_ + target_type_ + (debug_build_ ? ".ldd" : ".ldr");
  // The names come from the command line and the .opt object: a name that
  // could lead out of the library folder is no chip of ours.
  bool plain = IsPlainName(chip_name_) && (target_type_.empty() || IsPlainName(target_type_));
  std::string script = LibraryFolder() + "/" + name;
  bool found = plain && platform::IsRegularFile(script);
  // The library folder comes first; the second try is the bare name, relative to the current
  // folder.
  if (plain && !found) {
    script = name;
    found = platform::IsRegularFile(script);
  }
  if (!found) {
    std::fprintf(stderr, "ERROR : Illegal target Chip(%s%s)\n", chip_name_.c_str(),
                 target_type_.c_str());
    if (!runner_.verbose) return false;
    // In verbose mode a plain name without a file still gets its -T item, while a name that is not
    // plain gets none.
    if (!plain) return true;
  }
  if (runner_.verbose) std::printf("Linker Script : %s\n", script.c_str());
  AddLinkItem("-T" + script);
  return true;
}

bool LinkDriver::AddLinkItems() {
  if (!need_exit_ && language_ != kLanguageAssembler) {
    if (runner_.verbose) std::printf("Linking no_exit.o\n");
    AddLinkItem(LibraryFolder() + "/no_exit.o");
  }
  if (!package_.empty()) {
    bool plain = IsPlainName(package_);
    std::string file = LibraryFolder() + "/" + package_ + ".pkg";
    if (runner_.verbose) std::printf("Package file : %s\n", file.c_str());
    if (plain) AddLinkItem(file);
    if (!plain || !platform::IsRegularFile(file)) {
      std::fprintf(stderr, "ERROR : Illegal target package(%s)\n", package_.c_str());
      if (!runner_.verbose) return false;
    }
  }
  if (!AddLinkerScript()) return false;
  if (!output_given_ && !default_output_.empty()) AddLinkItem("-o" + default_output_);
  return true;
}

int LinkDriver::Run(const std::vector<std::string>& args) {
  DetectTargetLanguage(args);
  if (!SetLinkerTool()) return kExitMissingFile;
  AddLibraryOptions();
  ParseLinkOptions(args);
  // The usage text points to --help for the driver's options; that needs no chip.
  if (!help_ && !AddLinkItems()) return kExitMissingFile;
  // Tested once, after the last step that adds items, so it covers the whole list.
  if (runner_.Overflowed()) {
    std::fprintf(stderr, "ERROR : Too many arguments (%zu items at most)\n", kLinkMaxItems);
    return kExitStartFailure;
  }
  return runner_.RunToolChain();
}

int LinkDriverMain(int argc, char** argv) {
  if (ReportAbort()) return kExitAborted;
  bool verbose = VerboseFromEnvironment();
  if (argc < 2) {
    std::printf("%s",
                "General usage :\n    LINKORA.EXE [gcc-options] --target-chip=cpu-name "
                "--target-package=type object-file-name1 object-file-name2,...\n"
                "      Type \"LINKORA.EXE --help\" about gcc-options\n");
    // The usage text is the answer, as the compiler drivers give it.
    return 0;
  }
  LinkDriver driver(GetOwnDirectory(verbose), verbose);
  return driver.Run(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace wrappers
