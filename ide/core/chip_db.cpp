/*
 * Builds the list of chips from script files and derives header texts and file lookups from it.
 * LoadChipList finds the scripts and LoadZpdScript cuts each into lines and tokens; ReadChipKey
 * changes one working record, and a DECLARE line makes AddChip store a copy of it. The order of
 * the files matters, since a later record replaces an earlier one of the same name. The headers
 * and FindFileInDatabase work from the finished list, so loading comes first.
 */
#include "ide/core/chip_db.h"

#include <fnmatch.h>

#include <cstring>

#include "ide/core/ide_paths.h"
#include "ide/core/ide_resources.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace ide {
namespace {

// The script keys that take one value, and where it goes.
std::string* StringField(const std::string& key, CChipDB& r) {
  struct Row {
    const char* key;
    std::string CChipDB::*field;
  };
  static const Row kRows[] = {
      {"VERSION", &CChipDB::m_strVersion},
      {"REQUIREDIDE", &CChipDB::m_strRequiredIde},
      {"CHIP_TYPE", &CChipDB::m_strChipType},
      {"OPT_DEBUG_ASM", &CChipDB::m_strOptDebugAsm},
      {"OPT_RELEASE_ASM", &CChipDB::m_strOptReleaseAsm},
      {"OPT_DEBUG_C", &CChipDB::m_strOptDebugC},
      {"OPT_RELEASE_C", &CChipDB::m_strOptReleaseC},
      {"OPT_DEBUG_LINK", &CChipDB::m_strOptDebugLink},
      {"OPT_RELEASE_LINK", &CChipDB::m_strOptReleaseLink},
      {"OPT_DEBUG_CFG", &CChipDB::m_strOptDebugCfg},
      {"OPT_RELEASE_CFG", &CChipDB::m_strOptReleaseCfg},
      {"INCLUDE", &CChipDB::m_strInclude},
      {"SKELTON_ASM", &CChipDB::m_strSkeletonAsm},
      {"SKELTON_C", &CChipDB::m_strSkeletonC},
      {"SKELTON_MIX_ASM", &CChipDB::m_strSkeletonMixAsm},
      {"SKELTON_MIX_C", &CChipDB::m_strSkeletonMixC},
      {"SKELTON_CFG", &CChipDB::m_strSkeletonCfg},
      {"SKELTON_H", &CChipDB::m_strSkeletonH},
      {"DESCRIPTION", &CChipDB::m_strDescription},
  };
  for (const Row& row : kRows) {
    if (key == row.key) return &(r.*row.field);
  }
  return nullptr;
}

int* FlagField(const std::string& key, CChipDB& r) {
  if (key == "ASM_ONLY") return &r.m_bAsmOnly;
  if (key == "ITRON") return &r.m_bItron;
  if (key == "NEED_OPT") return &r.m_bNeedOpt;
  if (key == "NEED_GLF") return &r.m_bNeedGlf;
  if (key == "WITH_PANEL") return &r.m_bWithPanel;
  if (key == "PTR32_SUPPORT") return &r.m_bPtr32Support;
  return nullptr;
}

bool MatchesNoCase(const std::string& pattern, const std::string& name) {
  // fnmatch would ask for a dot in the name, so a file called README needs this case of its own to
  // match *.*.
  if (pattern == "*.*") return true;
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// Two passes over the same names put subfolders first: with A.ZPD and sub/B.ZPD the result is
// sub/B.ZPD, then A.ZPD. LoadChipList depends on that order, because a script in the folder itself
// then overrides a chip of the same name from a subfolder.
void CollectFiles(const std::string& folder, const std::string& pattern,
                  std::vector<std::string>& out) {
  const std::vector<std::string> names = platform::ListFolder(folder);
  for (const std::string& name : names) {
    const std::string path = platform::JoinPath(folder, name);
    if (platform::IsDirectory(path)) CollectFiles(path, pattern, out);
  }
  for (const std::string& name : names) {
    const std::string path = platform::JoinPath(folder, name);
    if (!platform::IsDirectory(path) && MatchesNoCase(pattern, name)) out.push_back(path);
  }
}

// The distinct INCLUDE values in chip-list order, case ignored.
std::vector<std::string> DistinctIncludes(const ChipList& list) {
  std::vector<std::string> out;
  for (const CChipDB& chip : list.chips) {
    bool seen = false;
    for (const std::string& s : out) seen = seen || platform::EqualsNoCase(s, chip.m_strInclude);
    if (!seen) out.push_back(chip.m_strInclude);
  }
  return out;
}

// For the INCLUDE value TQ710000 and ext .h the block is an include of TQ710000.h between #ifdef
// __TQ710000__ and #endif. The compiler run has to define that macro, or the block adds nothing.
std::string HeaderText(const ChipList& list, const char* stars, const char* title,
                       const char* ext) {
  std::string out = std::string(stars) + "\n" + title + "\n" + stars + "\n";
  for (const std::string& inc : DistinctIncludes(list)) {
    platform::StrAppendf(out, "#ifdef __%s__\n#include <%s%s>\n#endif\n", inc.c_str(),
                         inc.c_str(), ext);
  }
  return out;
}

bool WriteIfChanged(const std::string& path, const std::string& text, const MessageSink& sink) {
  std::string old;
  // A file that cannot be read counts as different and is written. An equal one keeps its
  // modification time, so nothing that depends on it looks out of date.
  if (platform::ReadWholeFile(path, old) && old == text) return true;
  if (platform::AtomicWriteFile(path, text)) return true;
  if (sink) sink(Text(kStrFailCreate) + "\n" + path);
  return false;
}

bool WritePair(const std::string& folder, const std::string& base, const std::string& h,
               const std::string& inc, const MessageSink& sink) {
  return WriteIfChanged(platform::JoinPath(folder, base + ".h"), h, sink) &&
         WriteIfChanged(platform::JoinPath(folder, base + ".inc"), inc, sink);
}

}  // namespace

// A line with the wrong number of tokens is refused before the record is touched: a flag key
// stands alone, a text key takes exactly one value. Flags can be set but not cleared here; a new
// BEGIN_PROJECT does that.
bool ReadChipKey(const CSplitStr& tokens, CChipDB& record, ChipList& list) {
  if (tokens.GetSize() == 0) return false;
  const std::string& key = tokens[0];
  if (int* flag = FlagField(key, record)) {
    if (tokens.GetSize() != 1) return false;
    *flag = 1;
    if (key == "PTR32_SUPPORT") list.any_ptr32 = true;
    return true;
  }
  if (key == "PACKAGE_TYPE") {
    // A second PACKAGE_TYPE line replaces the first one's list. Tokens of one character are
    // skipped without making the line bad, and the key alone leaves the list empty.
    record.m_packages.clear();
    for (size_t i = 1; i < tokens.GetSize(); ++i) {
      if (tokens[i].size() >= 2) record.m_packages.push_back(tokens[i]);
    }
    return true;
  }
  if (std::string* field = StringField(key, record)) {
    if (tokens.GetSize() != 2) return false;
    *field = tokens[1];
    return true;
  }
  return false;
}

void AddChip(const CChipDB& record, ChipList& list, const MessageSink& sink) {
  // Text order, not number order: with kIdeVersion V2.02 a chip that asks for V2.03 is refused,
  // while V2.02 and the default V0.00 pass.
  if (std::strcmp(record.m_strRequiredIde.c_str(), kIdeVersion) > 0) {
    if (sink) {
      sink(platform::StrPrintf("Newer version(%s) of IDE.EXE is required\r  for %s",
                               record.m_strRequiredIde.c_str(), record.m_strName.c_str()));
    }
    return;
  }
  for (CChipDB& chip : list.chips) {
    if (chip.m_strName == record.m_strName) {
      // Replaced in place, so the chip keeps its position, the number GetChip takes.
      chip = record;
      return;
    }
  }
  list.chips.push_back(record);
}

bool LoadZpdScript(ChipList& list, const std::string& path, const MessageSink& sink) {
  std::string text;
  if (!platform::ReadWholeFile(path, text, nullptr, 16u << 20)) return false;
  CChipDB record;
  bool in_block = false;
  int bad_line = 0;
  int line_no = 0;
  CSplitStr tokens;
  size_t pos = 0;
  // The record lives on after a DECLARE, so several chips in one block share the settings above
  // them: keys, DECLARE A, one more key, DECLARE B gives B all of A's settings plus the extra one.
  // A key after the last DECLARE reaches no chip.
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    // CR LF is one line end; a lone CR or LF is one too.
    pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    ++line_no;
    tokens.Split(line);
    if (tokens.GetSize() == 0 || tokens[0][0] == ';') continue;
    if (in_block) {
      if (tokens[0] == "DECLARE" && tokens.GetSize() == 2) {
        record.m_strName = tokens[1];
        AddChip(record, list, sink);
      } else if (tokens[0] == "END") {
        in_block = false;
      } else if (!ReadChipKey(tokens, record, list) && bad_line == 0) {
        // ReadChipKey stands first in the condition because it also applies the line; tested the
        // other way round, the keys after the first bad line would be lost.
        bad_line = line_no;
      }
    } else if (tokens[0] == "BEGIN_PROJECT" && tokens.GetSize() == 1) {
      record = CChipDB();
      in_block = true;
    } else if (bad_line == 0) {
      bad_line = line_no;
    }
  }
  if (bad_line != 0 && sink) {
    sink(FormatText(kStrZpdScriptError, {path, std::to_string(bad_line)}));
  }
  return true;
}

bool LoadChipList(ChipList& list, const std::string& folder, const MessageSink& sink) {
  // A script that cannot be read is passed over, and the others still load. The folder is recorded
  // once there are chips, and FindFileInDatabase does not search without it.
  for (const std::string& file : FindFilesRecursive(folder, "*.ZPD")) {
    LoadZpdScript(list, file, sink);
  }
  if (!list.chips.empty()) {
    list.folder = folder;
    return true;
  }
  if (sink) sink("Database not found\n" + folder);
  return false;
}

const CChipDB* GetChip(int position, const ChipList& list) {
  // The sign is tested before the cast, which would turn -1 into a huge index. The pointer goes
  // into the vector, so a later AddChip can invalidate it.
  if (position < 0 || static_cast<size_t>(position) >= list.chips.size()) return nullptr;
  return &list.chips[static_cast<size_t>(position)];
}

std::vector<std::string> FindFilesRecursive(const std::string& folder,
                                            const std::string& pattern) {
  std::vector<std::string> out;
  if (!folder.empty()) CollectFiles(folder, pattern, out);
  return out;
}

std::string FindFileInDatabase(const std::string& name, const ChipList& list) {
  if (name.empty() || list.folder.empty()) return name;
  // The name is used as a fnmatch pattern against bare file names, so one with a folder part finds
  // nothing and comes back unchanged.
  std::vector<std::string> found = FindFilesRecursive(list.folder, name);
  return found.empty() ? name : found.front();
}

std::string KiwanHeaderText(const ChipList& list, bool inc) {
  return HeaderText(list, "/**************************************/",
                    inc ? "/* KiwanHeader.inc created by IdeQnts */"
                        : "/*  KiwanHeader.h created by IdeQnts  */",
                    inc ? ".inc" : ".h");
}

std::string QentraHeaderText(const ChipList& list, bool inc) {
  return HeaderText(list, "/******************************************/",
                    inc ? "/* QentraHeader.inc created by IdeQnts */"
                        : "/*  QentraHeader.h created by IdeQnts  */",
                    inc ? ".inc" : ".h");
}

bool WriteKiwanHeaders(const std::string& folder, const ChipList& list, const MessageSink& sink) {
  return WritePair(folder, "KiwanHeader", KiwanHeaderText(list, false),
                   KiwanHeaderText(list, true), sink);
}

bool WriteQentraHeaders(const std::string& folder, const ChipList& list,
                        const MessageSink& sink) {
  return WritePair(folder, "QentraHeader", QentraHeaderText(list, false),
                   QentraHeaderText(list, true), sink);
}

bool WriteChipHeaders(const std::string& folder, const ChipList& list, const MessageSink& sink) {
  CreateFolderPath(folder);
  return WriteKiwanHeaders(folder, list, sink) && WriteQentraHeaders(folder, list, sink);
}

}  // namespace ide
