// The panel database: every chip entry of the .ZQD scripts, in order of
// first declaration, and the folder the scripts were found in. Built once
// at start-up and read-only afterwards; documents keep pointers to entries.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "glyph/chipdb/script_reader.h"
#include "panel/db/panel_chip.h"

namespace paneldb {

// The emulator's own version for the REQUIREDSEGMO gate (the blank belongs to it).
inline constexpr char kSegmoVersionGate[] = "V1.02 ";
// Entries one database holds at most; a DECLARE beyond them is a bad line.
inline constexpr size_t kMaxChipEntries = 4096;

class CPanelDatabase {
 public:
  std::vector<std::unique_ptr<CChipDB>> chips;
  std::string folder;

  // The entry named exactly `name`, or null.
  const CChipDB* FindChip(std::string_view name) const;
  // The first entry whose chip list holds `name`, compared without regard
  // to ASCII case when `ignore_case` is set, else exactly.
  const CChipDB* FindByChipList(std::string_view name, bool ignore_case) const;
};

// At DECLARE: refuses the working record when it needs a newer emulator
// ("Newer version" message), else overwrites the entry of the same name in
// place or appends a copy whose chip list gets the name. False only when
// the database is full.
bool RegisterPanelChip(const CChipDB& chip, CPanelDatabase& db,
                       const chipdb::ScriptMessageSink& messages);

// Reads one script into `db`. False only when the file cannot be opened (no
// message then); the first bad line gives one "ZQD Script Error" message.
bool LoadZqdScript(CPanelDatabase& db, const std::string& path,
                   const chipdb::ScriptMessageSink& messages);
// The same on a script already read; `path` names it in messages.
void LoadZqdText(CPanelDatabase& db, std::string_view text, const std::string& path,
                 const chipdb::ScriptMessageSink& messages);

// Finds "*.ZQD" under ZPE_DB beside the program (else below the tool folder
// of REZAVIVE.INI), sets the database folder and reads every script in the
// order found. True when at least one chip entry was declared.
bool LocateChipDb(CPanelDatabase& db, const std::string& program_folder,
                  const chipdb::ScriptMessageSink& messages);

}  // namespace paneldb
