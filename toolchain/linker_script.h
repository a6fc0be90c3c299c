// The linker-script language the link step reads: the subset of GNU ld's
// that the suite's scripts and package files use, so that a real GNU ld
// reads them too. MEMORY regions; SECTIONS with output sections (address,
// NOLOAD, ALIGN, AT(), > region, AT> region), input patterns with KEEP and
// EXCLUDE_FILE, symbol assignments (also PROVIDE/HIDDEN) and '.'; ENTRY;
// ASSERT. A file given as an input that is not an object is an implicit
// script in the same language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolchain/diagnostics.h"
#include "toolchain/expression.h"

namespace toolchain {

struct ScriptPlace {
  std::string file;
  int line = 0;
  std::string Where(const std::string& message) const;  // "file:line: error: message"
};

struct MemoryRegion {
  std::string name;
  std::string attributes;
  Expr origin;
  Expr length;
  ScriptPlace place;
};

struct InputPattern {
  bool keep = false;
  std::string file_glob = "*";
  std::vector<std::string> exclude_files;
  std::vector<std::string> section_globs;
};

struct ScriptStatement {
  enum Kind { kAssign, kInput, kAssert } kind = kAssign;
  std::string symbol;    // "." for the location counter
  std::string op = "=";  // =, +=, -=, *=, /=, &=, |=
  bool provide = false;
  Expr value;           // kAssign, kAssert
  std::string message;  // kAssert
  InputPattern input;
  ScriptPlace place;
};

struct OutputSection {
  std::string name;
  Expr address;
  Expr align;
  Expr load_address;  // AT(expr)
  bool noload = false;
  std::string region;       // > region
  std::string load_region;  // AT> region
  std::vector<ScriptStatement> body;
  ScriptPlace place;
};

// A SECTIONS item or a top-level command, in script order.
struct ScriptItem {
  bool is_section = false;
  OutputSection section;
  ScriptStatement statement;
};

struct LinkerScript {
  std::vector<MemoryRegion> memory;
  std::vector<ScriptItem> items;
  std::string entry;
  ScriptPlace entry_place;
};

// Parses `text` (the file `file`) and appends what it holds to `script`.
bool ParseLinkerScript(const std::string& text, const std::string& file, LinkerScript& script,
                       Diagnostics& diags);

// GNU ld's wildcard match (fnmatch without flags).
bool ScriptGlobMatch(const std::string& pattern, const std::string& name);

}  // namespace toolchain
