/*
 * Sorts the arguments in one pass into flags and files to open, and works out where the manual
 * lies. The quick flag has a test of its own that needs no chip database. The full parse looks
 * chip names up in the database and keeps a plain pointer into it, so the database must outlive
 * the result.
 */
#include "glyph/app/command_line.h"

#include <cctype>
#include <filesystem>

#include "glyph/chipdb/db_files.h"
#include "platform/path.h"

namespace glyph {

bool HasQuickFlag(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // The size test keeps longer flags that begin with Q from matching. toupper is undefined for
    // negative values, hence the cast.
    if (platform::IsOptionArgument(arg) && arg.size() == 2 && std::toupper(static_cast<unsigned char>(arg[1])) == 'Q')
      return true;
  }
  return false;
}

GlfCommandLine ParseGlfCommandLine(const std::vector<std::string>& args,
                                   const chipdb::CChipDatabase& db) {
  GlfCommandLine out;
  for (const std::string& arg : args) {
    if (!platform::IsOptionArgument(arg)) {
      out.files.push_back(arg);
      continue;
    }
    std::string flag = arg.substr(1);
    for (char& c : flag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (flag == "Q") {
      out.quick = true;
      continue;
    }
    if (flag == "IDE") {
      out.ide = true;
      continue;
    }
    if (flag.rfind("TD", 0) == 0) {
      const chipdb::CChipDB* named = nullptr;
      for (const auto& chip : db.chips) {
        // The flag is upper-cased by now, so /tdabc looks for a chip named exactly ABC. An unknown
        // name leaves out.chip as it was.
        if (chip->name == flag.substr(2)) {
          named = chip.get();
          break;
        }
      }
      if (named) {
        out.chip = named;
        continue;
      }
    }
    if (flag == "EDITFIXFONT") {
      out.edit_fixed_fonts = true;
    } else if (flag == "VGA") {
      out.vga = true;
    }
    // Other flags are the toolkit's standard ones; none is used here.
  }
  return out;
}

std::string GlfHelpFilePath(const std::string& program_folder, const std::string& base) {
  const std::string name = "Manuals/" + base + ".html";
  std::string own = program_folder;
  if (!own.empty() && own.back() != '/') own += '/';
  own += name;
  std::error_code ec;
  // With the error code exists does not throw, and a failed test counts as absent.
  if (std::filesystem::exists(own, ec)) return own;
  std::string tools = chipdb::ToolFolderFromRezavive();
  if (!tools.empty() && tools.back() != '/') tools += '/';
  return tools.empty() ? own : tools + name;
}

}  // namespace glyph
