// Reading the character-ROM editor's .ZCD scripts into the chip database.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "glyph/chipdb/chip_db.h"
#include "glyph/chipdb/script_reader.h"

namespace chipdb {

// The editor's own version for the REQUIREDGLF gate (the blank belongs to it).
inline constexpr char kGlfVersionGate[] = "V2.07 ";

// The language whose names FONT_CONFIG and EDIT_MODE pick: 0 English, 1 Japanese.
struct ZcdOptions {
  int language = 0;
  ScriptMessageSink messages;
};

// Reads one script into `db`. False only when the file cannot be opened (no
// message then); bad lines give one "ZCD Script Error" message naming the
// first of them, refused entries one "Newer version" message each.
bool LoadZcdScript(CChipDatabase& db, const std::string& path, const ZcdOptions& options);
// The same on a script already read; `path` names it in messages.
void LoadZcdText(CChipDatabase& db, std::string_view text, const std::string& path,
                 const ZcdOptions& options);

// Applies one key line of a chip block to `chip`; false for a bad line.
bool ApplyZcdKey(CChipDB& chip, const std::vector<std::string>& tokens, int language);

// Finds "*.ZCD" under GLF2_DB beside the program (else below the tool
// folder of REZAVIVE.INI), sets the database folder and reads every script
// in the order found. True when at least one chip entry was declared.
bool LocateChipDb(CChipDatabase& db, const std::string& program_folder, const ZcdOptions& options);

}  // namespace chipdb
