// Prepra (C++), Compra (C) and Mnemra (assembler with the C preprocessor):
// one program in three builds that differ only in their constants. Each
// runs the tool chain's compiler driver with the suite's default options,
// the character-set options of the ANSI code page and the caller's
// arguments.
#pragma once

#include <string>
#include <vector>

#include "wrappers/tool_runner.h"

namespace wrappers {

struct CompilerConstants {
  const char* tool;             // in kToolChainBin below the own folder
  const char* language_option;  // the last default option
  const char* source_ext;       // what --fullpath expands, case ignored
  const char* usage_name;       // the name in the usage text
};

enum class CompilerKind { kPrepra, kCompra, kMnemra };
const CompilerConstants& ConstantsOf(CompilerKind kind);

// The compiler drivers' item list holds 999 items.
inline constexpr size_t kCompilerMaxItems = 999;

// The code pages that get automatic -finput-charset / -fexec-charset options.
bool IsAutoCharsetCodePage(int code_page);

// AddToolItem: an item from the command line with the source extension is
// turned into its full path in full-path mode; everything else is taken as
// it stands.
std::string ToolItem(const std::string& text, bool from_command_line, bool fullpath,
                     const char* source_ext);

// Steps 6 to 8 of the start-up: the items after the tool's path (default
// options, character-set options, the caller's arguments) and pipe mode.
struct CompilerItems {
  std::vector<std::string> items;
  bool pipe_mode = false;
};
CompilerItems BuildCompilerItems(const CompilerConstants& constants,
                                 const std::vector<std::string>& args, int code_page,
                                 const std::string& own_dir);

// The whole program; returns its exit code.
int CompilerDriverMain(CompilerKind kind, int argc, char** argv);

}  // namespace wrappers
