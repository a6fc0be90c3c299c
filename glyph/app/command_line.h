// The editor's command line: the flags after '/' or '-' upper-cased and
// tested in order (Q, IDE, TD<chip>, EDITFIXFONT, VGA); everything else is
// a document to open.
#pragma once

#include <string>
#include <vector>

#include "glyph/chipdb/chip_db.h"

namespace glyph {

struct GlfCommandLine {
  bool quick = false;
  bool ide = false;
  bool edit_fixed_fonts = false;
  bool vga = false;
  const chipdb::CChipDB* chip = nullptr;  // TD<name>
  std::vector<std::string> files;
};

GlfCommandLine ParseGlfCommandLine(const std::vector<std::string>& args,
                                   const chipdb::CChipDatabase& db);
// Whether /Q is among the flags: known before the chip database is read,
// so that no box waits for a user who is not there.
bool HasQuickFlag(const std::vector<std::string>& args);

}  // namespace glyph

namespace glyph {

// The manual: `program_folder` + "Manuals/" + `base` + ".html" when that
// exists (beside the other programs' manuals), else the same name in the
// tool folder of REZAVIVE.INI (whether it exists or not); the first path
// when that folder is not set.
std::string GlfHelpFilePath(const std::string& program_folder, const std::string& base);

}  // namespace glyph
