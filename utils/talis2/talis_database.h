// The ROM check database: where its scripts are, chip-name synonyms, and
// which script a HEX image belongs to.
#pragma once

#include <string>
#include <vector>

#include "utils/talis2/rom_check.h"

namespace talis2 {

// LocateRomCheckDatabase: "tlq_db" beside the program, else below the tool
// folder of REZAVIVE.INI, searched with its sub-folders for "*.ZRD". Ends
// the run with exit 6 when neither holds a script. Returns the folder,
// ending in '/'.
std::string LocateRomCheckDatabase(const std::string& program_folder);

// Every file of the database (sub-folders first) whose name equals `name`
// without regard to case. A name is matched as it stands, never as a pattern.
std::vector<std::string> FindDatabaseFiles(const std::string& db_folder, const std::string& name);

// ResolveChipSynonym: the SYNONYM.ZRD lines first, then the OTP and flash
// spellings of the TQ42/TQ43 names; may set the ROM kind when still unset.
void ResolveChipSynonym(const std::string& db_folder, std::string& chip, int& rom_kind);

// IdentifyChipFromHex: the script whose IDENTIFY line holds on the image
// with the highest last address test; empty when none holds.
std::string IdentifyChipFromHex(const std::string& db_folder, const RomCheck& rc);

// The script for a named chip (after synonyms): exit 3 when the name does
// not begin with "TQ" or the database has no script for it.
std::string ScriptForChip(const std::string& db_folder, std::string& chip, int& rom_kind);

}  // namespace talis2
