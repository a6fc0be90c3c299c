#include "glyph/app/command_line.h"

#include <cctype>

#include "platform/path.h"

namespace glyph {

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

}  // namespace glyph
