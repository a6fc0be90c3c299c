/*
 * Holds one project in memory, reads and writes its text file, and keeps the build folders in step
 * with edits. Reading fills a separate document line by line, moves its paths to the folder the
 * file now lies in, and only then replaces the live one. Entries are addressed by position: zero
 * and up index the source list, negative values name the option, character-ROM and kernel
 * configuration files. An edit that goes through sets the modified flag, deletes the outputs it
 * made stale and sends the views a hint. Several steps depend on the current chip, so the chip
 * must be known before packages or chip-specific files are handled.
 */
#include "ide/core/project.h"

#include <unistd.h>

#include <algorithm>

#include "ide/core/ide_paths.h"
#include "ide/core/ide_resources.h"
#include "ide/core/include_scanner.h"
#include "ide/core/split_str.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace ide {
namespace {

struct TypeRow {
  const char* ext;
  int type;
};
// The first row of a type is the name written to the project file, so ".CPP" must stay ahead of
// ".C++". FileTypeName scans exactly the 16 rows before "*UNKNOWN"; a new row means changing that
// bound too.
const TypeRow kFileTypes[] = {
    {".S", 1},   {".ASM", 1}, {".C", 2},   {".CPP", 3}, {".C++", 3},   {".CXX", 3},
    {".CC", 3},  {".O", 4},   {".OBJ", 4}, {".A", 5},   {".LIB", 5},   {".OPT", 6},
    {".CRD", 7}, {".CFG", 8}, {".INC", 9}, {".H", 10},  {"*UNKNOWN", 0},
};

// Assembler, C, C++ and kernel configuration entries carry include lists and their own option
// texts. Reader and writer both test this, so the two must agree on which types store those lines.
bool TakesIncludes(int type) { return type == 1 || type == 2 || type == 3 || type == 8; }
bool IsSourceType(int type) { return type >= 1 && type <= 3; }

const char* YesNo(int flag) { return flag ? "YES" : "NO"; }

// Names that stand in a path the project builds (customer code, project name).
bool IsPlainFileText(const std::string& s) {
  // An empty name, "." or ".." names no file of its own, so callers skip the deletion instead of
  // building a path from it.
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s) {
    // The loop variable is unsigned, so bytes of 0x80 and above pass here instead of comparing as
    // negative and failing the control character test.
    if (c < 0x20 || c == '/' || c == '\\' || c == 0x7F) return false;
  }
  return true;
}

// The result is ignored because the file often does not exist, for instance when that build type
// was never made.
void DeleteFileQuietly(const std::string& path) { ::unlink(path.c_str()); }

// True when the text ends inside a "..." token, as a cut file does.
bool EndsInOpenQuote(std::string_view line) {
  // An odd number of quotes means one was never closed: OPT_File "abc has one and counts as cut,
  // OPT_File "abc" has two and does not.
  return std::count(line.begin(), line.end(), '"') % 2 != 0;
}

}  // namespace

int FileTypeOf(const std::string& path) {
  const std::string ext = platform::SplitPath(path).ext;
  int type = 0;
  for (const TypeRow& row : kFileTypes) {
    // The extension is compared with its dot. No match leaves 0, the unknown type, which
    // AddProjectFile refuses.
    if (platform::EqualsNoCase(ext, row.ext)) type = row.type;
  }
  return type;
}

const char* FileTypeName(int type) {
  // Stops at the first row of the type, so 3 gives ".CPP" and 4 gives ".O", whatever extension the
  // file itself has. Type 0 matches none of these rows and reaches the final return.
  for (size_t i = 0; i < 16; ++i) {
    if (kFileTypes[i].type == type) return kFileTypes[i].ext;
  }
  return "*UNKNOWN";
}

uint32_t ItemKey(int type, int position, int include) {
  // Each field is masked, so an oversized value wraps instead of spilling into its neighbour. Type
  // 3 at position 5 gives 0x18000000 | 0xA000 = 0x1800A000.
  return (static_cast<uint32_t>(type & 0x1F) << 27) |
         (static_cast<uint32_t>(position & 0x3FFF) << 13) | static_cast<uint32_t>(include & 0x1FFF);
}
int ItemKeyType(uint32_t key) { return static_cast<int>(key >> 27); }
int ItemKeyPosition(uint32_t key) {
  int p = static_cast<int>((key >> 13) & 0x3FFF);
  // Restores the sign of the 14-bit field: position -3 is stored as 0x3FFD, and 0x3FFD - 0x4000
  // gives -3 again. Positions therefore survive the round trip only from -8192 to 8191.
  return p >= 0x2000 ? p - 0x4000 : p;
}
int ItemKeyInclude(uint32_t key) { return static_cast<int>(key & 0x1FFF); }

bool IsValidProjectFileName(const std::string& path, const MessageSink& sink) {
  if (path.empty()) return false;
  static const std::string kAllowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-^_{}~";
  auto allowed = [](const std::string& s) {
    return s.find_first_not_of(kAllowed) == std::string::npos;
  };
  const platform::PathParts parts = platform::SplitPath(path);
  bool valid = allowed(parts.name);
  if (!parts.ext.empty()) {
    // The leading dot is cut off first, because a dot is not in the allowed set. A bad name
    // without an extension is refused with no message.
    valid = valid && allowed(parts.ext.substr(1));
    if (!valid && sink) {
      sink("Invalid file name.\nIDE can handle only file name without space.\n" + path);
    }
  }
  return valid;
}

bool IsStorablePath(const std::string& path) {
  for (unsigned char c : path) {
    // A quote would end the quoted value early and a line break would split the line, so the
    // reader could not get such a path back.
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
  }
  return true;
}

CIdeDoc::CIdeDoc(IdeContext context) : context_(std::move(context)) { ResetProject(); }

void CIdeDoc::ResetProject() {
  // The whole object is replaced below, which puts every field back to its default in the class.
  // The build type and the context have to be carried over by hand. The two-argument constructor
  // is needed there: the public one calls this method and would recurse without end.
  const int release = m_bRelease;
  const IdeContext context = std::move(context_);
  *this = CIdeDoc(context, 0);
  m_bRelease = release;
}

const CChipDB* CIdeDoc::Chip() const {
  // Null without a chip database. Callers must handle that, and most chip-dependent steps are then
  // simply skipped.
  return context_.chips ? GetChip(m_nCpu, *context_.chips) : nullptr;
}

std::string CIdeDoc::ProjectFilePath() const {
  return platform::JoinPath(m_strDirectory, m_strProjectName + ".zpx");
}

// Pointers into the source list last only until the list changes. A closed project has no entries
// at any position, and a negative position yields one only when the chip calls for that file.
CSrcInfo* CIdeDoc::GetEntry(int position) {
  if (!m_bOpen) return nullptr;
  if (position >= 0) {
    return static_cast<size_t>(position) < m_sources.size()
               ? &m_sources[static_cast<size_t>(position)]
               : nullptr;
  }
  const CChipDB* chip = Chip();
  if (!chip) return nullptr;
  if (position == kPosCrd || position == kPosOpt) {
    if (position == kPosCrd ? !chip->m_bNeedGlf : !chip->m_bNeedOpt) return nullptr;
    // Option and character-ROM files are kept as bare paths, so an entry is made up on demand in
    // one shared slot. The next call for either position overwrites it, and changes made through
    // the pointer do not reach the project.
    transient_ = CreateFromPath(position == kPosCrd ? m_strCrdFile : m_strOptFile, false);
    return &transient_;
  }
  if (position == kPosCfg) return chip->m_bItron ? &m_cfgEntry : nullptr;
  return nullptr;
}

CSrcInfo CIdeDoc::CreateFromPath(const std::string& path, bool scan) const {
  CSrcInfo entry;
  entry.m_strPath = NormalisePath(path, m_strDirectory);
  // A refused name returns with its path set but type 0, which callers treat as an unknown file
  // type.
  if (!IsValidProjectFileName(entry.m_strPath, context_.message)) return entry;
  entry.m_nType = FileTypeOf(entry.m_strPath);
  if (const CChipDB* chip = Chip()) {
    if (entry.m_nType == kTypeAsm) {
      entry.m_strDebugOption = chip->m_strOptDebugAsm;
      entry.m_strReleaseOption = chip->m_strOptReleaseAsm;
    } else if (entry.m_nType == kTypeC || entry.m_nType == kTypeCpp) {
      entry.m_strDebugOption = chip->m_strOptDebugC;
      entry.m_strReleaseOption = chip->m_strOptReleaseC;
    } else if (entry.m_nType == kTypeCfg) {
      // The kernel configuration file starts with its own options switched on; sources start with
      // the chip's default texts but the flag left as CSrcInfo sets it.
      entry.m_bUniqueOption = 1;
      entry.m_strDebugOption = chip->m_strOptDebugCfg;
      entry.m_strReleaseOption = chip->m_strOptReleaseCfg;
    }
  }
  if (scan && entry.m_nType != 0) {
    IncludeScanSettings settings{m_strDirectory, context_.include_path, context_.tool_folder};
    ScanIncludes(entry, settings);
  }
  return entry;
}

// Dispatches on the type found from the extension. True means the project now holds the file, even
// if it already did for option, character-ROM and configuration files; a source registered twice
// is false.
bool CIdeDoc::AddProjectFile(const std::string& path, int position) {
  if (!IsStorablePath(path)) {
    Message(Text(kStrBadFileName) + "\n" + path);
    return false;
  }
  // The probe skips the include scan, so a file that is refused costs no scanning. Accepted
  // sources and configuration files are created again with it.
  const CSrcInfo probe = CreateFromPath(path, false);
  const int type = probe.m_nType;
  // Run this after the change is in place: the deletion looks the entry up by its position, and
  // views react to the hint at once.
  auto touched = [this](int which, uint32_t hint) {
    m_bModified = true;
    DeleteStaleOutputs(which);
    Hint(hint);
  };
  if (type >= 1 && type <= 5) {
    const std::string base = platform::SplitPath(probe.m_strPath).name;
    for (const CSrcInfo& entry : m_sources) {
      if (entry.m_strPath == probe.m_strPath) {
        Message(Text(kStrAlreadyRegistered) + "\n" + path);
        return false;
      }
      // Object names come from the base name alone, so main.c and sub/MAIN.S would both claim
      // main.o in the same folder. Object files take part in the check; libraries do not, and only
      // an identical path stops them.
      if (type <= 4 && entry.m_nType >= 1 && entry.m_nType <= 4 &&
          platform::EqualsNoCase(platform::SplitPath(entry.m_strPath).name, base)) {
        Message(Text(kStrDuplicateSourceName) + "\n" + path);
        return false;
      }
    }
    m_sources.push_back(CreateFromPath(path, true));
    const int at = static_cast<int>(m_sources.size()) - 1;
    touched(at, ItemKey(type, at, 0));
    return true;
  }
  if (type == kTypeOption || type == kTypeCrd) {
    std::string& file = type == kTypeOption ? m_strOptFile : m_strCrdFile;
    if (file != probe.m_strPath) {
      file = probe.m_strPath;
      // An option or character-ROM file affects the link only, so no object file is deleted.
      // Picking the same file again changes nothing and leaves the outputs alone.
      touched(kPosCrd, ItemKey(type, 0, 0));
    }
    return true;
  }
  if (type == kTypeCfg) {
    if (m_cfgEntry.m_strPath != probe.m_strPath) {
      m_cfgEntry = CreateFromPath(path, true);
      touched(kPosCfg, ItemKey(kTypeCfg, 0, 0));
    }
    return true;
  }
  // An include needs an owner, either a source position or the kernel configuration. With any
  // other position it falls through to the bad file type message.
  if ((type == kTypeAsmInclude || type == kTypeCInclude) && (position >= 0 || position == kPosCfg)) {
    // The configuration entry is taken directly, because GetEntry hides it when the chip has no
    // real-time kernel.
    CSrcInfo* entry = position == kPosCfg ? &m_cfgEntry : GetEntry(position);
    if (!entry || !TakesIncludes(entry->m_nType)) return false;
    for (const std::string& inc : entry->m_includes) {
      // Lists read from a project file hold the paths as written there, so each is normalised
      // before comparing. A duplicate or a full list is refused without a message.
      if (NormalisePath(inc, m_strDirectory) == probe.m_strPath) return false;
    }
    if (entry->m_includes.size() >= kMaxIncludes) return false;
    entry->m_includes.push_back(probe.m_strPath);
    touched(position, ItemKey(position == kPosCfg ? kTypeCfg : entry->m_nType,
                              position == kPosCfg ? 0 : position, 0));
    return true;
  }
  Message(Text(kStrBadFileType) + "\n" + path);
  return false;
}

bool CIdeDoc::RemoveSource(int position) {
  if (position < 0 || static_cast<size_t>(position) >= m_sources.size()) return false;
  // Must come before the erase: afterwards this position names the next source, and that one's
  // objects would be deleted instead.
  DeleteStaleOutputs(position);
  m_sources.erase(m_sources.begin() + position);
  m_bModified = true;
  Hint(kHintRefresh);
  return true;
}

// Here `to` is a gap in the list before the move, from 0 to n. The gaps right before and right
// after the entry would leave the order as it is and give false.
bool CIdeDoc::MoveSource(int to, int from) {
  const int n = static_cast<int>(m_sources.size());
  if (from < 0 || to < 0 || from >= n || to > n || to == from || to == from + 1) return false;
  CSrcInfo entry = std::move(m_sources[static_cast<size_t>(from)]);
  m_sources.insert(m_sources.begin() + to, std::move(entry));
  // The insert shifts the emptied slot by one when it lies behind the gap. In A B C D, from 3 to 1
  // gives A D B C with the empty slot at 4.
  const int old_at = from > to ? from + 1 : from;
  m_sources.erase(m_sources.begin() + old_at);
  // Moving down, the erase pulls the entry back by one: from 0 to 3 in A B C D ends as B C A D,
  // with A at 2.
  const int now = to > from ? to - 1 : to;
  Hint(ItemKey(m_sources[static_cast<size_t>(now)].m_nType, now, 0));
  m_bModified = true;
  // Only the link order changed, so the objects are kept.
  DeleteStaleOutputs(kPosCrd);
  return true;
}

std::vector<std::string> CIdeDoc::CollectProjectFiles() {
  std::vector<std::string> list;
  for (int pos = kPosCfg;; ++pos) {
    CSrcInfo* entry = GetEntry(pos);
    if (!entry) {
      // A null at a negative position means the chip does not use that file, so the walk goes on;
      // a null from 0 up is the end of the list. A closed project gives an empty list.
      if (pos >= 0) break;
      continue;
    }
    if (!TakesIncludes(entry->m_nType)) continue;
    list.push_back(entry->m_strPath);
    for (const std::string& inc : entry->m_includes) list.push_back(inc);
  }
  RemoveDuplicatePaths(list);
  return list;
}

// Stops at the first thing missing, so the user sees one message per call. Without a chip only the
// source list is checked.
bool CIdeDoc::CheckProjectComplete() const {
  if (!m_bOpen) return false;
  const CChipDB* chip = Chip();
  if (m_sources.empty()) {
    Message(Text(kStrNoSourceFile));
    return false;
  }
  if (chip && chip->m_bNeedOpt && m_strOptFile.empty()) {
    Message(Text(kStrNoOptFile));
    return false;
  }
  if (chip && chip->m_bNeedGlf && m_strCrdFile.empty()) {
    Message(Text(kStrNoCrdFile));
    return false;
  }
  if (chip && chip->m_bItron && m_cfgEntry.m_strPath.empty()) {
    Message(Text(kStrNoCfgFile));
    return false;
  }
  return true;
}

std::string MakeRelativePath(const std::string& path, const std::string& folder) {
  const std::string prefix = WithTrailingBackslash(folder);
  // A case-sensitive comparison. The path must go on past the prefix, so the result is never cut
  // down to an empty string.
  if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
    return path.substr(prefix.size());
  return path;
}

std::string CIdeDoc::GetOutputName(const CSrcInfo& entry, bool release) const {
  const std::string dir = std::string(release ? kReleaseFolder : kDebugFolder) + "/";
  if (IsSourceType(entry.m_nType)) return dir + platform::SplitPath(entry.m_strPath).name + ".o";
  // Objects, libraries, option and character-ROM files are their own output, the same for both
  // build types. A source such as main.c gives Debug/main.o or Release/main.o instead, and include
  // types give an empty name.
  if (entry.m_nType >= 4 && entry.m_nType <= 7) return MakeRelativePath(entry.m_strPath, m_strDirectory);
  if (entry.m_nType == kTypeCfg) return dir + kKernelConfigObject;
  return {};
}

void CIdeDoc::DeleteStaleOutputs(int which) {
  // Set before the early return, so the makefile counts as dirty even while the project has no
  // folder to delete from.
  m_bMakefileDirty = 1;
  if (m_strDirectory.empty()) return;
  auto remove = [this](const std::string& relative) {
    DeleteFileQuietly(platform::JoinPath(m_strDirectory, relative));
  };
  for (size_t i = 0; i < m_sources.size(); ++i) {
    // No index equals -1 or -3, so those calls keep the objects of all sources.
    if (which != kPosOpt && static_cast<int>(i) != which) continue;
    // Without this test the loop would delete the user's own object files and libraries, since
    // GetOutputName returns their real paths.
    if (!IsSourceType(m_sources[i].m_nType)) continue;
    remove(GetOutputName(m_sources[i], false));
    remove(GetOutputName(m_sources[i], true));
  }
  if (which == kPosOpt || which == kPosCfg) {
    for (const char* dir : {kDebugFolder, kReleaseFolder}) {
      for (const char* f :
           {kKernelPreprocessed, kKernelIdHeader, kKernelConfigSource, kKernelConfigObject})
        remove(std::string(dir) + "/" + f);
    }
  }
  // Names from the project file become paths here: only plain names.
  if (IsPlainFileText(m_strProjectName)) {
    for (const char* dir : {kDebugFolder, kReleaseFolder})
      remove(std::string(dir) + "/" + m_strProjectName + ".elf");
  }
  // With the default code 9999 this removes Release/RE9999.hex and Release/RE9999.rel. Like the
  // .elf and stub files, they go whatever `which` is, since any change outdates the link.
  if (IsPlainFileText(m_strCustomerCode)) {
    remove("Release/RE" + m_strCustomerCode + ".hex");
    remove("Release/RE" + m_strCustomerCode + ".rel");
  }
  for (const char* dir : {kDebugFolder, kReleaseFolder}) {
    for (const char* f : {kStubsSource, kStubsObject, kStubsElf}) remove(std::string(dir) + "/" + f);
  }
}

std::string CIdeDoc::WriteProject() const {
  std::string out =
      "; Project Database generated by IdeQnts.EXE\n;                          ( Do NOT Modify)\n\n";
  auto line = [&out](const char* fmt, const std::string& value) {
    platform::StrAppendf(out, fmt, value.c_str());
  };
  const CChipDB* chip = Chip();
  line("Project_Name \"%s\"\n", m_strProjectName);
  // The folder at the time of saving. The reader compares it with where the file lies later to
  // find out how far the project was moved.
  line("Directory \"%s\"\n", m_strDirectory);
  // Must be written ahead of PACKAGE, because the reader looks the package up in the chip it has
  // read so far.
  line("CPU_Type %s\n", chip ? chip->m_strName : std::string());
  if (chip && m_nPackage >= 0 && static_cast<size_t>(m_nPackage) < chip->m_packages.size())
    line("PACKAGE %s\n", chip->m_packages[static_cast<size_t>(m_nPackage)]);
  line("Customer_Code %s\n", m_strCustomerCode);
  line("Opt_Debug_Asm \"%s\"\n", m_strOptDebugAsm);
  line("Opt_Release_Asm \"%s\"\n", m_strOptReleaseAsm);
  line("Opt_Debug_C \"%s\"\n", m_strOptDebugC);
  line("Opt_Release_C \"%s\"\n", m_strOptReleaseC);
  line("Opt_Debug_Link \"%s\"\n", m_strOptDebugLink);
  line("Opt_Release_Link \"%s\"\n", m_strOptReleaseLink);
  if (context_.chips && context_.chips->any_ptr32)
    line("C_Pointer %s\n", m_b32BitPointer ? "32bit" : "16bit");
  if (m_bGenerateSis) out += "GENERATE_SIS\n";
  line("OPT_File \"%s\"\n", m_strOptFile);
  line("GLF_File \"%s\"\n", m_strCrdFile);
  line("Release %s\n", YesNo(m_bRelease));
  auto block = [&](const CSrcInfo& e) {
    out += "Begin_Source\n";
    // The type must be the first line of a block: the reader takes option and include lines only
    // once the type allows them.
    line("\tFile_Type %s\n", FileTypeName(e.m_nType));
    line("\tSource_File \"%s\"\n", e.m_strPath);
    if (TakesIncludes(e.m_nType)) {
      line("\tUnique_Option %s\n", YesNo(e.m_bUniqueOption));
      line("\tDebug_Option \"%s\"\n", e.m_strDebugOption);
      line("\tRelease_Option \"%s\"\n", e.m_strReleaseOption);
      for (const std::string& inc : e.m_includes) line("\tInclude \"%s\"\n", inc);
    }
    out += "End_Source\n";
  };
  for (const CSrcInfo& e : m_sources) block(e);
  // The configuration file is written as an ordinary block. Its type alone tells EndSource to put
  // it back in its own place.
  if (m_cfgEntry.m_nType == kTypeCfg) block(m_cfgEntry);
  return out;
}

namespace {

// The project file's values outside the source blocks that a project keeps
// as they stand, by their keys.
struct TextKey {
  const char* key;
  std::string CIdeDoc::*field;
};
// Names are matched in upper case while the writer uses mixed case, so the reader relies on
// CSplitStr to deliver keys and bare values upper-cased. The project name read here is later
// replaced by the file's own name.
const TextKey kTextKeys[] = {
    {"PROJECT_NAME", &CIdeDoc::m_strProjectName},     {"CUSTOMER_CODE", &CIdeDoc::m_strCustomerCode},
    {"OPT_DEBUG_ASM", &CIdeDoc::m_strOptDebugAsm},    {"OPT_RELEASE_ASM", &CIdeDoc::m_strOptReleaseAsm},
    {"OPT_DEBUG_C", &CIdeDoc::m_strOptDebugC},        {"OPT_RELEASE_C", &CIdeDoc::m_strOptReleaseC},
    {"OPT_DEBUG_LINK", &CIdeDoc::m_strOptDebugLink},  {"OPT_RELEASE_LINK", &CIdeDoc::m_strOptReleaseLink},
};
// Its paths, which name files relative to the project file's folder.
const TextKey kPathKeys[] = {
    {"DIRECTORY", &CIdeDoc::m_strDirectory},
    {"OPT_FILE", &CIdeDoc::m_strOptFile},
    {"GLF_FILE", &CIdeDoc::m_strCrdFile},
};

// A "YES" or "NO" value sets the flag; any other leaves it.
void ReadYesNo(const std::string& value, int& flag) {
  if (value == "YES") flag = 1;
  if (value == "NO") flag = 0;
}

// The chip by its database name (the first chip, and the name kept for the
// user, when the database has none of that name).
void ReadChip(CIdeDoc& doc, const std::string& name, const std::vector<CChipDB>* chips) {
  doc.m_nCpu = 0;
  doc.m_strUnknownChip = name;
  // A null database skips the loop, which leaves chip 0 and the name in m_strUnknownChip.
  // OpenProject uses that name to warn the user.
  for (size_t i = 0; chips && i < chips->size(); ++i) {
    if (platform::EqualsNoCase((*chips)[i].m_strName, name)) {
      doc.m_nCpu = static_cast<int>(i);
      doc.m_strUnknownChip.clear();
    }
  }
}

// The package by its name among the chip's (the first when it has none of
// that name).
void ReadPackage(CIdeDoc& doc, const std::string& name) {
  // Searches the chip set so far, so a PACKAGE line ahead of CPU_TYPE would be matched against the
  // default chip.
  const CChipDB* chip = doc.Chip();
  if (!chip) return;
  doc.m_nPackage = 0;
  for (size_t i = 0; i < chip->m_packages.size(); ++i) {
    if (platform::EqualsNoCase(chip->m_packages[i], name)) doc.m_nPackage = static_cast<int>(i);
  }
}

// One line outside the source blocks; `base` is the project file's folder.
void ReadProjectLine(CIdeDoc& doc, const CSplitStr& t, const std::string& base,
                     const std::vector<CChipDB>* chips) {
  const std::string& key = t[0];
  // Only the bare GENERATE_SIS flag is valid without a value; other lines that do not split into
  // exactly two tokens are ignored.
  if (t.GetSize() != 2) {
    if (key == "GENERATE_SIS") doc.m_bGenerateSis = 1;
    return;
  }
  const std::string& value = t[1];
  for (const TextKey& k : kTextKeys) {
    if (key == k.key) {
      doc.*k.field = value;
      return;
    }
  }
  for (const TextKey& k : kPathKeys) {
    if (key == k.key) {
      doc.*k.field = NormalisePath(value, base);
      return;
    }
  }
  if (key == "CPU_TYPE") {
    ReadChip(doc, value, chips);
  } else if (key == "PACKAGE") {
    ReadPackage(doc, value);
  } else if (key == "C_POINTER") {
    doc.m_b32BitPointer = value == "32BIT";
  } else if (key == "GENERATE_SIS") {
    doc.m_bGenerateSis = 1;
  } else if (key == "CFG_FILE") {
    doc.m_cfgEntry.m_strPath = NormalisePath(value, base);
  } else if (key == "RELEASE") {
    ReadYesNo(value, doc.m_bRelease);
  }
}

// One line inside a source block, before its END_SOURCE.
void ReadSourceLine(CSrcInfo& entry, const CSplitStr& t, const std::string& base) {
  if (t.GetSize() != 2) return;
  const std::string& key = t[0];
  const std::string& value = t[1];
  const bool opts = TakesIncludes(entry.m_nType);
  if (key == "FILE_TYPE") {
    // An unknown type name leaves 0, which also makes the block's option and include lines be
    // ignored and the entry be dropped at its end.
    entry.m_nType = 0;
    for (const TypeRow& row : kFileTypes) {
      if (platform::EqualsNoCase(value, row.ext)) entry.m_nType = row.type;
    }
  } else if (key == "SOURCE_FILE") {
    entry.m_strPath = NormalisePath(value, base);
  } else if (key == "UNIQUE_OPTION" && opts) {
    ReadYesNo(value, entry.m_bUniqueOption);
  } else if (key == "DEBUG_OPTION" && opts) {
    entry.m_strDebugOption = value;
  } else if (key == "RELEASE_OPTION" && opts) {
    entry.m_strReleaseOption = value;
  } else if (key == "INCLUDE" && opts && entry.m_includes.size() < kMaxIncludes) {
    entry.m_includes.push_back(value);
  }
}

// A finished source block: a source joins the list, the kernel's
// configuration file takes its place; any other is dropped.
void EndSource(CIdeDoc& doc, CSrcInfo& entry) {
  if (entry.m_nType >= 1 && entry.m_nType <= 5) {
    doc.m_sources.push_back(std::move(entry));
  } else if (entry.m_nType == kTypeCfg) {
    doc.m_cfgEntry = std::move(entry);
  }
  // Clears what the move left behind, so nothing of this entry can show up in a later one.
  entry = CSrcInfo();
}

// What a file cut short lost, for the user: the entry being read when it
// ended inside a source block, or the value whose quote it left open.
std::string CutShortNote(bool in_block, const CSrcInfo& entry, std::string_view last_line) {
  // The open block is reported first, because there the whole entry is lost and not just one
  // value.
  if (in_block)
    return FormatText(kStrCutInSourceBlock, {entry.m_strPath.empty()
                                                 ? Text(kStrFileNotNamed)
                                                 : "\"" + entry.m_strPath + "\""});
  if (EndsInOpenQuote(last_line)) return FormatText(kStrCutInQuotedValue, {last_line});
  return {};
}

}  // namespace

bool CIdeDoc::ReadProject(const std::string& text, const std::string& path, std::string* error) {
  if (text.find('\0') != std::string::npos) {
    if (error) *error = "not a project file (binary data)";
    return false;
  }
  // Everything is read into a document of its own, so a refused text leaves the current project
  // untouched. The build type is carried over as the default for a file with no Release line.
  CIdeDoc doc(context_, 0);
  doc.m_bRelease = m_bRelease;
  const std::string base = platform::FolderOf(NormalisePath(path));
  const std::vector<CChipDB>* chips = context_.chips ? &context_.chips->chips : nullptr;

  CSplitStr t;
  CSrcInfo entry;
  bool in_block = false;
  std::string_view last_line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    // Kept only when the line runs to the end of the text with no line break. A file that ends in
    // a newline leaves this empty and so cannot be reported as cut inside a quote.
    last_line = end == text.size() ? line : std::string_view();
    pos = end + 1;
    t.Split(line);
    if (t.GetSize() == 0 || t[0][0] == ';') continue;
    if (!in_block && t[0] == "BEGIN_SOURCE") {
      entry = CSrcInfo();
      in_block = true;
    } else if (!in_block) {
      ReadProjectLine(doc, t, base, chips);
    } else if (t[0] == "END_SOURCE") {
      in_block = false;
      EndSource(doc, entry);
    } else {
      ReadSourceLine(entry, t, base);
    }
  }
  // A file cut short opens with what it holds; the entry being read is lost
  // and the user is told so.
  doc.m_strCutShort = CutShortNote(in_block, entry, last_line);

  doc.m_bOpen = 1;
  // Has to wait for the last line: it needs the stored folder, the chip and all paths. The include
  // stamps below are taken after it, from the final paths.
  doc.RelocateProject(path);
  // The lists as the file gives them; a later save of a source rescans it.
  for (CSrcInfo& e : doc.m_sources) e.m_scanStamp = IncludeStamp(e, doc.m_strDirectory);
  doc.m_cfgEntry.m_scanStamp = IncludeStamp(doc.m_cfgEntry, doc.m_strDirectory);
  doc.m_bModified = false;
  doc.m_bMakefileDirty = 1;
  *this = std::move(doc);
  return true;
}

void CIdeDoc::RelocateProject(const std::string& path) {
  const std::string file = NormalisePath(path);
  m_strProjectName = platform::SplitPath(file).name;
  const std::string folder = platform::FolderOf(file);
  // SamePath answers 0 for equal folders. The paths in the file are then already right and stay as
  // they are.
  if (SamePath(folder, m_strDirectory) == 0) return;
  std::string old_prefix, new_prefix;
  SplitCommonTail(folder, m_strDirectory, old_prefix, new_prefix);
  m_strDirectory = folder;
  auto reroot = [&](std::string& p) {
    // Rewrites only paths that lie under the old prefix handling of ReplacePathPrefix; empty paths
    // mean no file chosen and must stay empty.
    if (!p.empty() && !old_prefix.empty()) ReplacePathPrefix(old_prefix, p, new_prefix);
  };
  for (CSrcInfo& e : m_sources) {
    reroot(e.m_strPath);
    for (std::string& inc : e.m_includes) reroot(inc);
  }
  const CChipDB* chip = Chip();
  // The chip-specific files are moved along only when the chip uses them, so the chip must be set
  // before this runs.
  if (chip && chip->m_bNeedOpt) reroot(m_strOptFile);
  if (chip && chip->m_bNeedGlf) reroot(m_strCrdFile);
  if (chip && chip->m_bItron) {
    reroot(m_cfgEntry.m_strPath);
    for (std::string& inc : m_cfgEntry.m_includes) reroot(inc);
  }
}

bool CIdeDoc::OpenProject(const std::string& path) {
  std::string text, error;
  // Refuses files above 64 MiB (64 << 20 bytes).
  if (!platform::ReadWholeFile(path, text, &error, 64u << 20)) {
    Message(Text(kStrFailOpenDocument) + "\n" + path + "\n" + error);
    return false;
  }
  // The reset leaves m_bOpen at 0, so the caller has to look at that flag as well as at the true
  // returned here.
  if (text.empty()) {
    ResetProject();
    Hint(kHintReplaced);
    return true;
  }
  if (!ReadProject(text, path, &error)) {
    Message(Text(kStrFailOpenDocument) + "\n" + path + "\n" + error);
    return false;
  }
  Hint(kHintReplaced);
  // The project still opens, on the database's first chip; the user must
  // know before a build makes code for a chip the project was not made for.
  if (!m_strUnknownChip.empty()) {
    const CChipDB* chip = Chip();
    Message(
        FormatText(kStrUnknownChip, {m_strUnknownChip, chip ? chip->m_strName : std::string()}) +
        "\n" + path);
  }
  if (!m_strCutShort.empty())
    Message(m_strCutShort + "\n" + Text(kStrRestOfProjectOpened) + "\n" + path);
  return true;
}

bool CIdeDoc::IsGeneratedKernelHeader(const std::string& include) const {
  const CChipDB* chip = Chip();
  // Only the file name counts, not the folder, so the copies in Debug and Release both match.
  return chip != nullptr && chip->m_bItron && platform::EqualsNoCase(platform::FileNameOf(include), kKernelIdHeader);
}

bool CIdeDoc::SaveProject(const std::string& path) {
  // All texts are checked before anything is written, so a refusal leaves the file on disk as it
  // was.
  auto bad = [](const std::string& p) { return !IsStorablePath(p); };
  bool refused = bad(m_strDirectory) || bad(m_strOptFile) || bad(m_strCrdFile) ||
                 bad(m_cfgEntry.m_strPath) || bad(m_strProjectName);
  for (const CSrcInfo& e : m_sources) {
    refused = refused || bad(e.m_strPath) ||
              std::any_of(e.m_includes.begin(), e.m_includes.end(), bad);
  }
  for (const std::string* opt : {&m_strOptDebugAsm, &m_strOptReleaseAsm, &m_strOptDebugC,
                                 &m_strOptReleaseC, &m_strOptDebugLink, &m_strOptReleaseLink}) {
    // Option texts may hold backslashes, unlike paths; only a quote or a line break would break
    // their quoted line.
    refused = refused || opt->find_first_of("\"\r\n") != std::string::npos;
  }
  if (refused) {
    Message(Text(kStrFailSaveDocument) + "\n" + path + "\n" + Text(kStrUnstorableText));
    return false;
  }
  std::string error;
  if (!platform::AtomicWriteFile(path, WriteProject(), &error)) {
    Message(Text(kStrFailSaveDocument) + "\n" + path + "\n" + error);
    return false;
  }
  // Cleared only after the write succeeded, so a failed save still counts as unsaved changes.
  m_bModified = false;
  return true;
}

}  // namespace ide
