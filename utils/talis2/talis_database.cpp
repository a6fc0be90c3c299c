/*
 * Finds the script that a run will execute. A named chip is first put through the synonym files
 * and the spelling rules, then looked up by file name; for an unnamed one the IDENTIFY lines of
 * the scripts are tested against the loaded image. Both ways read script lines as tokens through
 * one helper, whose callback returns false to stop. Identification needs the image filled
 * beforehand, and both ways expect the ROM kind to be still unset unless the user gave one.
 */
#include "utils/talis2/talis_database.h"

#include <cstdio>

#include "glyph/chipdb/db_files.h"
#include "glyph/chipdb/script_reader.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "utils/talis2/zrd_tokenizer.h"

namespace talis2 {

namespace {

constexpr char kZrdPattern[] = "*.ZRD";

// Calls `line` with the tokens of each line of the script until it returns false.
template <typename LineFn>
void ForEachScriptLine(const std::string& path, LineFn line) {
  std::string text;
  // A script that can't be read is passed over as if it had no lines; the search goes on with the
  // others.
  if (!platform::ReadWholeFile(path, text, nullptr, chipdb::kMaxScriptBytes)) return;
  chipdb::ForEachTextLine(text, [&](std::string_view one, int) { return line(TokenizeZrdLine(one)); });
}

int KindOfWord(const std::string& word) {
  // These comparisons are exact, so the words have to arrive in upper case.
  if (word == "MASK") return kRomMask;
  if (word == "OTP") return kRomOtp;
  if (word == "FLASH") return kRomFlash;
  return kRomUnset;
}

// One test of an IDENTIFY line; `address` gets the address it tested.
bool IdentifyTestHolds(const std::string& test, const RomCheck& rc, uint32_t& address,
                       bool& tested_address) {
  int kind = KindOfWord(test);
  // A run without a kind accepts each kind word; with -MASK, an OTP test fails.
  if (kind != kRomUnset) return rc.rom_kind == kRomUnset || rc.rom_kind == kind;
  unsigned a, byte;
  char slash;
  // "7FC8/00" gives a = 0x7FC8 and byte = 0. The separator needs its own check because a text test
  // such as "7FC0:AB" also fills all three values.
  if (std::sscanf(test.c_str(), "%x%c%x", &a, &slash, &byte) == 3 && slash == '/') {
    if (a >= kImageBytes) return false;
    address = a;
    tested_address = true;
    return rc.image[a] == byte;
  }
  size_t colon = test.find(':');
  if (colon != std::string::npos && std::sscanf(test.c_str(), "%x:", &a) == 1) {
    std::string want = test.substr(colon + 1);
    want = want.substr(0, want.find_first_of(" \t"));
    if (want.empty() || a >= kImageBytes) return false;
    // The image text runs to its first zero byte, never past the image.
    std::string have;
    for (uint32_t p = a; p < kImageBytes && rc.image[p] != 0; ++p) {
      have += static_cast<char>(rc.image[p]);
      // Stops one character past the wanted length, which is enough to make a longer image text
      // unequal: for "TQ71" the image text "TQ710000" is read as "TQ710".
      if (have.size() > want.size()) break;
    }
    address = a;
    tested_address = true;
    return platform::EqualsNoCase(have, want);
  }
  return false;
}

}  // namespace

std::string LocateRomCheckDatabase(const std::string& program_folder) {
  chipdb::DbLocation where = chipdb::LocateDbFolder(program_folder, "tlq_db", kZrdPattern);
  if (!where.found) {
    // With no tool folder to try, name the folder beside the program.
    std::string folder =
        where.folder.empty() ? chipdb::DatabaseFolderIn(program_folder, "tlq_db") : where.folder;
    TALIS_ERR(6, "Database not found in %s\n", folder.c_str());
  }
  return where.folder;
}

std::vector<std::string> FindDatabaseFiles(const std::string& db_folder, const std::string& name) {
  std::vector<std::string> all, found;
  chipdb::FindDbFiles(db_folder, kZrdPattern, all);
  for (const std::string& path : all) {
    if (platform::EqualsNoCase(platform::FileNameOf(path), name)) found.push_back(path);
  }
  return found;
}

void ResolveChipSynonym(const std::string& db_folder, std::string& chip, int& rom_kind) {
  bool matched = false;
  for (const std::string& path : FindDatabaseFiles(db_folder, "SYNONYM.ZRD")) {
    ForEachScriptLine(path, [&](const std::vector<std::string>& t) {
      // A synonym line holds the real name, the kind word and then the aliases. Lines without a
      // known kind word are skipped.
      if (t.size() < 2) return true;
      int kind = KindOfWord(t[1]);
      if (kind == kRomUnset) return true;
      for (size_t i = 0; i < t.size(); ++i) {
        // The kind word at index 1 is not a name. Index 0 does count, so the real name also picks
        // up the kind of its line.
        if (i != 1 && platform::EqualsNoCase(t[i], chip)) {
          chip = t[0];
          // A kind given as an option is kept; the synonym only fills in an unset one.
          if (rom_kind == kRomUnset) rom_kind = kind;
          matched = true;
          return false;
        }
      }
      return true;
    });
    // The first match wins: later synonym files and the spelling rules below are not applied to
    // the name it gave.
    if (matched) return;
  }
  // Without a synonym line, the OTP and flash spellings lose their fifth letter.
  for (const char* prefix : {"TQ42P", "TQ42E", "TQ43P"}) {
    if (platform::StartsWithNoCase(chip, prefix)) {
      if (rom_kind == kRomUnset) rom_kind = kRomOtp;
      chip.erase(4, 1);
      break;
    }
  }
  for (const char* prefix : {"TQ42F", "TQ43F"}) {
    if (platform::StartsWithNoCase(chip, prefix)) {
      if (rom_kind == kRomUnset) rom_kind = kRomFlash;
      // TQ43F1234 becomes TQ431234, whose script is 431234.ZRD.
      chip.erase(4, 1);
      break;
    }
  }
}

std::string IdentifyChipFromHex(const std::string& db_folder, const RomCheck& rc) {
  std::vector<std::string> scripts;
  chipdb::FindDbFiles(db_folder, kZrdPattern, scripts);
  std::string chosen;
  uint32_t best = 0;
  for (const std::string& path : scripts) {
    ForEachScriptLine(path, [&](const std::vector<std::string>& t) {
      if (t.empty()) return true;
      // IDENTIFY lines count only ahead of NAME, so the rest of the script need not be walked.
      if (platform::EqualsNoCase(t[0], "NAME")) return false;
      if (!platform::EqualsNoCase(t[0], "IDENTIFY") || t.size() < 2) return true;
      uint32_t address = 0;
      bool tested_address = false;
      for (size_t i = 1; i < t.size(); ++i) {
        // All tests of a line must hold. The first that fails moves on to the next line, so
        // several IDENTIFY lines are alternatives.
        if (!IdentifyTestHolds(t[i], rc, address, tested_address)) return true;
      }
      // A line without an address test has nothing to compare: it never
      // chooses a script.
      if (!tested_address) return true;
      // `address` is that of the line's last address test. The comparison is strict: on a tie the
      // script found first stays, and a line whose last test is at address 0 can't choose a
      // script.
      if (address > best) {
        best = address;
        chosen = path;
      }
      return false;
    });
  }
  return best > 0 ? chosen : std::string();
}

std::string ScriptForChip(const std::string& db_folder, std::string& chip, int& rom_kind) {
  // Must precede the prefix test, since an alias need not begin with "TQ".
  ResolveChipSynonym(db_folder, chip, rom_kind);
  if (!platform::StartsWithNoCase(chip, "TQ")) TALIS_ERR(3, "%s chip name illegal\n", chip.c_str());
  // TQ710000 looks for 710000.ZRD.
  std::vector<std::string> found = FindDatabaseFiles(db_folder, chip.substr(2) + ".ZRD");
  if (found.empty()) TALIS_ERR(3, "%s chip name illegal\n", chip.c_str());
  // When several folders hold the same script name, the first in search order is used.
  return found[0];
}

}  // namespace talis2
