/*
 * Turns chip scripts into entries of the chip database. LocateChipDb finds the scripts and passes
 * each to LoadZcdScript, which reads the file and gives its text to LoadZcdText. There a small
 * state machine takes one tokenized line at a time, handles the block keys itself and leaves the
 * other chip keys to ApplyZcdKey. Lines fill a working record, which enters the database at END
 * for a group but at DECLARE for a chip, so settings must come before the DECLARE they are meant
 * for.
 */
#include "glyph/chipdb/zcd_script.h"

#include "glyph/chipdb/db_files.h"
#include "platform/file.h"
#include "platform/strformat.h"

namespace chipdb {

namespace {

// The block decides what a key means: DESCRIPTION extends the group's text in one and the chip's
// in the other, and a BEGIN line is accepted only outside both.
enum class Block { kNone, kGroup, kChip };

}  // namespace

bool LoadZcdScript(CChipDatabase& db, const std::string& path, const ZcdOptions& options) {
  std::string text;
  // Only a failed read gives false. Script errors go to the message sink and do not affect the
  // result.
  if (!platform::ReadWholeFile(path, text, nullptr, kMaxScriptBytes)) return false;
  LoadZcdText(db, text, path, options);
  return true;
}

void LoadZcdText(CChipDatabase& db, std::string_view text, const std::string& path,
                 const ZcdOptions& options) {
  auto say = [&](const std::string& message) {
    if (options.messages) options.messages(message);
  };
  // The working records live for the whole file: a block left open runs on.
  Block block = Block::kNone;
  CChipDB chip;
  CGroupDB group;
  auto handle = [&](const std::vector<std::string>& t) -> bool {
    const std::string& key = t[0];
    switch (block) {
      case Block::kNone:
        if (key == "BEGIN_GROUP" && t.size() == 2) {
          group = CGroupDB{t[1], {}};
          block = Block::kGroup;
          return true;
        }
        if (key == "BEGIN_CHIP" && t.size() == 1) {
          // Starting from a fresh record keeps settings of the previous chip block out of this
          // one.
          chip = CChipDB{};
          block = Block::kChip;
          return true;
        }
        return false;
      case Block::kGroup:
        if (key == "END") {
          db.RegisterGroup(group);
          block = Block::kNone;
          return true;
        }
        if (key == "DESCRIPTION" && t.size() == 2) {
          if (!group.description.empty()) group.description += "\n";
          group.description += t[1];
          return true;
        }
        return false;
      case Block::kChip:
        if (key == "END") {
          block = Block::kNone;
          return true;
        }
        if (key == "DECLARE") {
          // The record is not cleared after a DECLARE, so a second one in the same block registers
          // another name with the same settings plus whatever lines stood between.
          if (t.size() != 2) return false;
          chip.name = t[1];
          if (VersionGateRefuses(chip.required_version, kGlfVersionGate)) {
            say(platform::StrPrintf("Newer version(%s) of GLF.EXE is required\r  for %s",
                                    chip.required_version.c_str(), chip.name.c_str()));
          } else {
            db.RegisterChip(chip);
          }
          // A refused version still counts as a well-formed line; it has its own message and must
          // not show up as a script error too.
          return true;
        }
        if (key == "GROUP") {
          if (t.size() != 2) return false;
          chip.group = db.GroupIndex(t[1]);
          return true;
        }
        return ApplyZcdKey(chip, t, options.language);
    }
    return false;
  };
  ScriptReadResult result = ReadScriptText(text, handle);
  if (result.first_bad_line != 0) say(ScriptErrorMessage("ZCD", path, result.first_bad_line));
}

bool LocateChipDb(CChipDatabase& db, const std::string& program_folder, const ZcdOptions& options) {
  DbLocation where = LocateDbFolder(program_folder, "GLF2_DB", "*.ZCD");
  db.folder = where.folder;
  // The result of a single script is ignored, so one unreadable file does not keep the later ones
  // from loading.
  for (const std::string& path : where.files) LoadZcdScript(db, path, options);
  return !db.chips.empty();
}

}  // namespace chipdb
