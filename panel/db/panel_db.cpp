/*
 * Fills the database from script files and answers lookups on it. LocateChipDb finds the files and
 * hands each to LoadZqdScript, which reads the text and passes it to LoadZqdText. There a line
 * handler gathers keys into one working record, and each DECLARE offers that record to
 * RegisterPanelChip, which copies it into the database. Entries are held through pointers, so
 * their addresses stay put while the list grows.
 */
#include "panel/db/panel_db.h"

#include "glyph/chipdb/db_files.h"
#include "panel/db/panel_keys.h"
#include "platform/file.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace paneldb {

const CChipDB* CPanelDatabase::FindChip(std::string_view name) const {
  for (const auto& chip : chips) {
    if (chip->name == name) return chip.get();
  }
  return nullptr;
}

const CChipDB* CPanelDatabase::FindByChipList(std::string_view name, bool ignore_case) const {
  for (const auto& chip : chips) {
    for (const std::string& listed : chip->chip_list) {
      if (ignore_case ? platform::EqualsNoCase(listed, name) : listed == name) return chip.get();
    }
  }
  return nullptr;
}

bool RegisterPanelChip(const CChipDB& chip, CPanelDatabase& db,
                       const chipdb::ScriptMessageSink& messages) {
  if (chipdb::VersionGateRefuses(chip.required_version, kSegmoVersionGate)) {
    if (messages) {
      messages(platform::StrPrintf("Newer version(%s) of Segmo.EXE is required\r  for %s",
                                   chip.required_version.c_str(), chip.name.c_str()));
    }
    // A refused record still counts as a handled line, so the handler does not report its DECLARE
    // as a bad one.
    return true;
  }
  for (auto& existing : db.chips) {
    if (existing->name == chip.name) {
      // Documents may point at the entry already: it keeps its place.
      *existing = chip;
      return true;
    }
  }
  if (db.chips.size() >= kMaxChipEntries) return false;
  auto entry = std::make_unique<CChipDB>(chip);
  // The name goes on the copy only; the working record keeps its own list for a later DECLARE in
  // the same block.
  entry->chip_list.push_back(chip.name);
  db.chips.push_back(std::move(entry));
  return true;
}

bool LoadZqdScript(CPanelDatabase& db, const std::string& path,
                   const chipdb::ScriptMessageSink& messages) {
  std::string text;
  if (!platform::ReadWholeFile(path, text, nullptr, chipdb::kMaxScriptBytes)) return false;
  LoadZqdText(db, text, path, messages);
  return true;
}

void LoadZqdText(CPanelDatabase& db, std::string_view text, const std::string& path,
                 const chipdb::ScriptMessageSink& messages) {
  // The working record lives for the whole file: a block left open runs on.
  bool in_chip = false;
  CChipDB chip;
  auto handle = [&](const std::vector<std::string>& t) -> bool {
    const std::string& key = t[0];
    if (!in_chip) {
      if (key != "BEGIN_CHIP" || t.size() != 1) return false;
      ResetPanelChip(chip);
      in_chip = true;
      return true;
    }
    if (key == "END") {
      in_chip = false;
      return true;
    }
    if (key == "DECLARE") {
      if (t.size() != 2) return false;
      chip.name = t[1];
      // Stores a snapshot: keys after this line change only the working record until the next
      // DECLARE, so one block can declare several names that share its settings.
      return RegisterPanelChip(chip, db, messages);
    }
    return ParsePanelKey(chip, t);
  };
  chipdb::ScriptReadResult result = chipdb::ReadScriptText(text, handle);
  if (result.first_bad_line != 0 && messages) {
    messages(chipdb::ScriptErrorMessage("ZQD", path, result.first_bad_line));
  }
}

bool LocateChipDb(CPanelDatabase& db, const std::string& program_folder,
                  const chipdb::ScriptMessageSink& messages) {
  chipdb::DbLocation where = chipdb::LocateDbFolder(program_folder, "ZPE_DB", "*.ZQD");
  db.folder = where.folder;
  // A file that cannot be read is skipped and the rest still load.
  for (const std::string& path : where.files) LoadZqdScript(db, path, messages);
  return !db.chips.empty();
}

}  // namespace paneldb
