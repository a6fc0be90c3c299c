/*
 * Turns a wrapper's command line into one tool chain run. The compiler kind selects a row of
 * constants, whose tool becomes the first item; the default options follow, then the user's
 * arguments in their given order. BuildCompilerItems only computes that list, while
 * CompilerDriverMain checks that the tool exists, hands the items to the runner and starts it.
 */
#include "wrappers/compiler_driver.h"

#include <cstdio>
#include <string_view>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace wrappers {

namespace {

// ConstantsOf indexes this table with the numeric value of CompilerKind, so the rows must stay in
// the order of that enumeration.
constexpr CompilerConstants kConstants[] = {
    {"qentra-elf-g++", "-xc++", ".cpp", "PREPRA.EXE"},
    {"qentra-elf-gcc", "-xc", ".c", "COMPRA.EXE"},
    {"qentra-elf-gcc", "-xassembler-with-cpp", ".s", "MNEMRA.EXE"},
};

// '@' stands for the own folder, which ends with '/'.
constexpr const char* kDefaultOptions[] = {"-c", "-g", "-I.", "-I@KiwanInc", "-I@KiwanInc/itron"};

constexpr int kAutoCharsetCodePages[] = {932, 936, 949, 950};

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Nothing is put between the folder and the rest: with "/opt/q/" the option "-I@KiwanInc" becomes
// "-I/opt/q/KiwanInc". User arguments do not pass through here, so an '@' in them stays.
std::string ExpandOwn(std::string_view option, const std::string& own_dir) {
  std::string out;
  for (char c : option) {
    if (c == '@') out += own_dir;
    else out.push_back(c);
  }
  return out;
}

}  // namespace

const CompilerConstants& ConstantsOf(CompilerKind kind) {
  return kConstants[static_cast<int>(kind)];
}

bool IsAutoCharsetCodePage(int code_page) {
  for (int cp : kAutoCharsetCodePages) {
    if (cp == code_page) return true;
  }
  return false;
}

std::string ToolItem(const std::string& text, bool from_command_line, bool fullpath,
                     const char* source_ext) {
  // With --fullpath, "main.c" becomes absolute in the C wrapper, and "MAIN.C" too, while "main.o"
  // stays as typed. The tool's own path is passed with both flags false and is never rewritten.
  if (from_command_line && fullpath &&
      platform::EqualsNoCase(platform::SplitPath(text).ext, source_ext)) {
    return platform::AbsolutePath(text);
  }
  return text;
}

CompilerItems BuildCompilerItems(const CompilerConstants& constants,
                                 const std::vector<std::string>& args, int code_page,
                                 const std::string& own_dir) {
  bool default_options = true, auto_charset = true, fullpath = false;
  // A pass of its own, because the defaults are placed ahead of the arguments, yet a switch at the
  // end of the line must still affect them. Either charset option from the user turns off both
  // automatic ones.
  for (const std::string& a : args) {
    if (a == "--no-options") default_options = false;
    else if (a == "--no-auto-charset") auto_charset = false;
    else if (a == "--fullpath") fullpath = true;
    else if (StartsWith(a, "-finput-charset") || StartsWith(a, "-fexec-charset")) auto_charset = false;
  }

  CompilerItems out;
  if (default_options) {
    for (const char* option : kDefaultOptions) out.items.push_back(ExpandOwn(option, own_dir));
    // GCC applies -x only to the files after it, so the language option has to precede the user's
    // sources.
    out.items.push_back(ExpandOwn(constants.language_option, own_dir));
    if (auto_charset && IsAutoCharsetCodePage(code_page)) {
      out.items.push_back(platform::StrPrintf("-finput-charset=CP%d", code_page));
      out.items.push_back(platform::StrPrintf("-fexec-charset=CP%d", code_page));
    }
  }
  for (const std::string& a : args) {
    // These switches are meant for the wrapper and were handled above; passed on, they would reach
    // the compiler as options.
    if (a == "--no-options" || a == "--no-auto-charset" || a == "--fullpath") continue;
    if (a == "--pipora") {
      out.pipe_mode = true;
      continue;
    }
    out.items.push_back(ToolItem(a, true, fullpath, constants.source_ext));
  }
  return out;
}

int CompilerDriverMain(CompilerKind kind, int argc, char** argv) {
  const CompilerConstants& constants = ConstantsOf(kind);
  if (ReportAbort()) return kExitAborted;
  ToolRunner runner(kCompilerMaxItems);
  runner.verbose = VerboseFromEnvironment();
  std::string own = GetOwnDirectory(runner.verbose);

  std::string tool = own + kToolChainBin + constants.tool;
  if (!platform::IsRegularFile(tool)) {
    std::fprintf(stderr, "ERROR : Executable file(%s) not found\n", tool.c_str());
    // A verbose run reports the missing tool and goes on; otherwise it ends here, before the
    // argument count is looked at.
    if (!runner.verbose) return kExitMissingFile;
  }
  runner.AddItem(ToolItem(tool, false, false, constants.source_ext));

  if (argc < 2) {
    std::printf("General usage :\n    %s [gcc-options] source-file-name\n"
                "      Type \"%s --help\" about gcc-options\n",
                constants.usage_name, constants.usage_name);
    return kExitUsage;
  }

  std::vector<std::string> args(argv + 1, argv + argc);
  CompilerItems built = BuildCompilerItems(constants, args, platform::AnsiCodePage(), own);
  runner.pipe_mode = built.pipe_mode;
  for (std::string& item : built.items) runner.AddItem(std::move(item));
  // Asked once after the last item, so a command line over the limit is refused before the tool
  // starts.
  if (runner.Overflowed()) {
    std::fprintf(stderr, "ERROR : Too many arguments (%zu items at most)\n", kCompilerMaxItems);
    return kExitStartFailure;
  }
  return runner.RunToolChain();
}

}  // namespace wrappers
