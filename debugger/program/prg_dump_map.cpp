// The module line dump at frame closing: the lines of the source file that
// DUMPMAP_MODULE names, each with the target's execution count of its first
// address (the simulator counts; the adapter answers 0), into
// DUMPMAP_DIR/<module>.map.
#include <optional>

#include "debugger/command/console.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "debugger/target/cio.h"
#include "formats/text_writer.h"
#include "platform/env.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace {

constexpr size_t kDumpDirMax = 260;
constexpr size_t kDumpModuleMax = 256;

// A variable longer than the debugger reads counts as unset: a cut folder
// name would write somewhere else.
std::optional<std::string> ReadDumpVariable(const char* name, size_t max) {
  std::optional<std::string> value = platform::GetEnv(name);
  if (!value || value->empty() || value->size() > max) return std::nullopt;
  return value;
}

// The module names one file in the folder: no separator, no way up.
bool IsPlainModuleName(const std::string& module) {
  return module.find_first_of("/\\") == std::string::npos &&
         module.find("..") == std::string::npos && module.find('\0') == std::string::npos;
}

}  // namespace

void CPrgData::DumpMap() {
  const std::optional<std::string> dir = ReadDumpVariable("DUMPMAP_DIR", kDumpDirMax);
  const std::optional<std::string> module = ReadDumpVariable("DUMPMAP_MODULE", kDumpModuleMax);
  if (!dir || !module) return;
  if (!IsPlainModuleName(*module)) {
    DebugTrace(1, "DUMPMAP_MODULE %s is not a file name\n", module->c_str());
    return;
  }
  int index = -1;
  for (size_t i = 0; i < m_sourceFiles.size(); ++i) {
    if (platform::EqualsNoCase(GetSourceFileName(i), *module)) {
      index = static_cast<int>(i);
      break;
    }
  }
  const PrgSourceFile* file = GetSourceFile(index, true);
  if (file == nullptr) return;
  formats::CrLfWriter out;
  std::string text;
  for (int32_t line = 0; line < file->line_count; ++line) {
    GetLineText(index, line, false, text);
    const uint32_t address = static_cast<size_t>(line) < file->line_addresses.size()
                                 ? file->line_addresses[static_cast<size_t>(line)]
                                 : kPtNoAddress;
    if (address >= CIo::kExecCountedEnd) {
      out.Linef("         | %s", text.c_str());
      continue;
    }
    const uint32_t count = m_pIo != nullptr ? m_pIo->ReadExecCounter(address) : 0;
    if (count == 0) {
      out.Linef("   ->0<- | %s", text.c_str());
    } else {
      out.Linef("%6u:  | %s", count, text.c_str());
    }
  }
  std::string folder = *dir;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  std::string error;
  if (!out.WriteFile(platform::ToSlashes(folder) + *module + ".map", &error)) {
    DebugTrace(1, "DumpMap : %s\n", error.c_str());
  }
}
