/*
 * Carries one run from the arguments to a written source, in a fixed order: table, inputs,
 * conflict check, output. The table comes first because scanning an input needs it. The scans
 * share one set of definers, which the conflict check and the stub text both use, together with a
 * length per vector in the chains. A step that fails ends the run with its own exit code, so the
 * output is not touched until the table, the inputs and the conflict check have passed.
 */
#include "utils/vectora/vectora.h"

#include <cstdio>
#include <optional>
#include <span>

#include "formats/text_writer.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/write_failure.h"
#include "utils/vectora/handler_scan.h"
#include "utils/vectora/sid_table.h"
#include "utils/vectora/stub_source.h"

namespace vectora {

namespace {

// Program files and tables are small; anything larger is not one of them.
constexpr uint64_t kMaxInputSize = uint64_t{256} << 20;
// That is 1048576 bytes; a table one byte larger is reported as a failed read, not as an invalid
// CPU type.
constexpr uint64_t kMaxTableSize = uint64_t{1} << 20;

// SIS_DB/<cpu>.sid below the own folder; the folder and the file are found
// without regard to case, as the installed data was named on Windows.
std::string TablePath(const std::string& own_folder, const std::string& cpu) {
  const std::string file = cpu + ".sid";
  std::optional<std::string> folder = platform::FindFileNoCase(own_folder, "SIS_DB");
  // Without the folder a path is still returned, so the existence check in ReadTable fails on it
  // and names the CPU type as invalid.
  if (!folder) return platform::JoinPath(platform::JoinPath(own_folder, "SIS_DB"), file);
  std::optional<std::string> found = platform::FindFileNoCase(*folder, file);
  return found ? *found : platform::JoinPath(*folder, file);
}

int ReadTable(const std::string& own_folder, const std::string& cpu, VectorTable& table,
              std::string& err) {
  std::string text;
  // A CPU type that is not plain leaves the path empty, so it is never joined to a folder and gets
  // the same message as a CPU without a table.
  const std::string path = IsPlainCpuType(cpu) ? TablePath(own_folder, cpu) : std::string();
  if (path.empty() || !platform::FileExists(path)) {
    platform::StrAppendf(err, "*** ERROR : %s is invalid CPU-type.\n", cpu.c_str());
    return kExitTable;
  }
  // The table is there but unreadable or too large: that is no unknown CPU.
  if (!platform::ReadWholeFile(path, text, nullptr, kMaxTableSize)) {
    platform::StrAppendf(err, "*** ERROR : Fail to read %s\n", path.c_str());
    return kExitTable;
  }
  return ParseVectorTable(text, path, table, err) ? kExitOk : kExitTable;
}

bool ReadInput(const std::string& path, std::string& bytes, std::string& err) {
  // Tested apart from the read so that the messages differ: a missing input fails to open, while a
  // folder or an oversized file fails to read.
  if (!platform::FileExists(path)) {
    platform::StrAppendf(err, "*** ERROR : Fail to open %s\n", path.c_str());
    return false;
  }
  if (!platform::ReadWholeFile(path, bytes, nullptr, kMaxInputSize)) {
    platform::StrAppendf(err, "*** ERROR : Fail to read %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int RunVectora(const std::vector<std::string>& args, const std::string& own_folder,
               std::string& err) {
  if (args.size() < 3) {
    err += "Vectora.exe - Shared Interrupt Stub Generator\n";
    err += "Usage : Vectora.exe CPU-type output.S input.elf\n";
    err += "  (ex.) Vectora.exe TQ445200 _Vectora_.S _temp_for_SIS_.elf\n";
    return kExitUsage;
  }
  const std::string& cpu = args[0];
  const std::string& output = args[1];

  VectorTable table;
  if (int code = ReadTable(own_folder, cpu, table, err); code != kExitOk) return code;

  Definers definers;
  for (size_t i = 2; i < args.size(); ++i) {
    // The bytes live for one pass of the loop and the image is only a view of them, so whatever a
    // scan keeps for later must not point into it.
    std::string bytes;
    if (!ReadInput(args[i], bytes, err)) return kExitInput;
    std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!ScanInput(args[i], image, table, definers, err)) return kExitInput;
  }

  Chains chains{};
  if (!CheckConflicts(table, definers, chains, err)) return kExitConflict;

  bool any = false;
  for (int length : chains) any = any || length > 0;
  std::string why;
  // The file is written even when no vector has a handler; that case adds a warning after a
  // successful write and still returns kExitOk.
  if (!platform::AtomicWriteFile(output, StubSource(table, definers, chains), &why)) {
    platform::StrAppendf(err, "*** ERROR : Fail to open %s\n", output.c_str());
    err += platform::WriteFailureLine(why);
    return kExitOutput;
  }
  if (!any) err += "*** WARNING : No individual interrupt handler exist.\n";
  return kExitOk;
}

}  // namespace vectora
