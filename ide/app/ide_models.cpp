/*
 * Makes the decisions behind the project tree, the project dialog and some stored settings,
 * working on plain data without touching a window. BuildTreeRows flattens the project into rows,
 * each with a packed key; the menu, drop and drag functions later take the type or key of a row
 * and say what may be done with it. NewProjectForm is filled by the caller, and its UpdateState
 * then brings the dependent fields into line after a change. Pane sizes and debugger options are
 * written and read back by matching pairs of functions.
 */
#include "ide/app/ide_models.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ide/core/ide_paths.h"
#include "ide/core/ide_settings.h"
#include "platform/ini.h"

namespace ideapp {
namespace {

std::string NameOf(const std::string& path) { return ide::GetLastComponent(path); }

// Compares byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which bytes above 127 would be where char is signed.
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Lowest byte first, whatever the machine's own order: 258 is stored as 2, 1, 0, 0.
void Put32(std::vector<unsigned char>& out, int value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// Reverses Put32. The caller must make sure that four bytes are present from at onwards.
int Get32(const std::vector<unsigned char>& in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return static_cast<int>(v);
}

constexpr SourceTypeRow kSourceTypes[] = {
    {1, "Assembler", true, false}, {2, "C", true, false},       {3, "C++", true, false},
    {4, "Object", false, false},   {5, "Library", false, false}, {8, "Configration", true, true},
};

}  // namespace

// A row's parent is an index into the same list, and parents come before their children so that
// the tree can be filled in one pass. Row 0 is the root and row 1 the source folder. A closed
// project gives no rows.
std::vector<TreeRow> BuildTreeRows(const ide::CIdeDoc& doc, const std::string& title) {
  std::vector<TreeRow> rows;
  if (!doc.m_bOpen) return rows;
  rows.push_back({-1, title + Text(kStrProjectSuffix), kItemRoot, ide::ItemKey(kItemRoot, 0, 0)});
  rows.push_back({0, Text(kStrSourceFiles), kItemSourceFolder, ide::ItemKey(kItemSourceFolder, 0, 0)});
  for (size_t i = 0; i < doc.m_sources.size(); ++i) {
    const ide::CSrcInfo& e = doc.m_sources[i];
    // The source's own index, taken before it is added, becomes the parent of its includes. If the
    // first source has two includes, it is row 2, they are rows 3 and 4, and the next source is
    // row 5.
    const int at = static_cast<int>(rows.size());
    const int pos = static_cast<int>(i);
    rows.push_back({1, NameOf(e.m_strPath), e.m_nType, ide::ItemKey(e.m_nType, pos, 0)});
    // Includes get their type from the owner: those of an assembler source differ from those of C
    // and C++.
    const int inc = e.m_nType == ide::kTypeAsm ? ide::kTypeAsmInclude : ide::kTypeCInclude;
    for (size_t j = 0; j < e.m_includes.size(); ++j)
      rows.push_back({at, NameOf(e.m_includes[j]), inc,
                      ide::ItemKey(inc, pos, static_cast<int>(j))});
  }
  const ide::CChipDB* chip = doc.Chip();
  if (chip && (chip->m_bNeedOpt || chip->m_bNeedGlf || chip->m_bItron)) {
    const int folder = static_cast<int>(rows.size());
    rows.push_back({0, Text(kStrConfigFiles), kItemCfgFolder, ide::ItemKey(kItemCfgFolder, 0, 0)});
    // The row appears whenever the chip needs the file, even if none has been chosen yet.
    if (chip->m_bNeedOpt)
      rows.push_back({folder, NameOf(doc.m_strOptFile), ide::kTypeOption,
                      ide::ItemKey(ide::kTypeOption, ide::kPosOpt, 0)});
    if (chip->m_bNeedGlf)
      rows.push_back({folder, NameOf(doc.m_strCrdFile), ide::kTypeCrd,
                      ide::ItemKey(ide::kTypeCrd, ide::kPosCrd, 0)});
    if (chip->m_bItron) {
      const int cfg = static_cast<int>(rows.size());
      rows.push_back({folder, NameOf(doc.m_cfgEntry.m_strPath), ide::kTypeCfg,
                      ide::ItemKey(ide::kTypeCfg, ide::kPosCfg, 0)});
      for (size_t j = 0; j < doc.m_cfgEntry.m_includes.size(); ++j)
        rows.push_back({cfg, NameOf(doc.m_cfgEntry.m_includes[j]), ide::kTypeCInclude,
                        ide::ItemKey(ide::kTypeCInclude, ide::kPosCfg, static_cast<int>(j))});
    }
  }
  return rows;
}

ContextMenu ContextMenuFor(int type) {
  switch (type) {
    case kItemRoot: return ContextMenu::kRoot;
    case kItemSourceFolder: return ContextMenu::kSourceFolder;
    case ide::kTypeAsm:
    case ide::kTypeC:
    case ide::kTypeCpp: return ContextMenu::kSource;
    case ide::kTypeAsmInclude:
    case ide::kTypeCInclude: return ContextMenu::kInclude;
    case kItemCfgFolder: return ContextMenu::kConfigFolder;
    case ide::kTypeOption: return ContextMenu::kOption;
    case ide::kTypeCrd: return ContextMenu::kCrd;
    case ide::kTypeCfg: return ContextMenu::kCfg;
    case ide::kTypeObject:
    case ide::kTypeLibrary: return ContextMenu::kObject;
    default: return ContextMenu::kNone;
  }
}

// A file dropped on an assembler, C or C++ source or on the configuration file takes that row's
// position. Other rows, objects and libraries included, give kPosCrd.
int DropPosition(uint32_t key) {
  const int type = ide::ItemKeyType(key);
  if (type >= ide::kTypeAsm && type <= ide::kTypeCpp) return ide::ItemKeyPosition(key);
  if (type == ide::kTypeCfg) return ide::kPosCfg;
  return ide::kPosCrd;
}

// Gives the insertion point and the source's old position, or nothing if the drop has no meaning.
// Only sources, types 1 to 5, can be dragged; dropping on the source folder moves one to the
// front.
std::optional<std::pair<int, int>> DragMove(uint32_t dragged, uint32_t target) {
  const int from_type = ide::ItemKeyType(dragged);
  if (from_type < ide::kTypeAsm || from_type > ide::kTypeLibrary) return std::nullopt;
  const int from = ide::ItemKeyPosition(dragged);
  const int type = ide::ItemKeyType(target);
  if (type == kItemSourceFolder) return std::make_pair(0, from);
  if ((type >= ide::kTypeAsm && type <= ide::kTypeLibrary) || type == ide::kTypeAsmInclude ||
      type == ide::kTypeCInclude) {
    const int pos = ide::ItemKeyPosition(target);
    if (pos < 0) return std::nullopt;  // the configuration file's includes
    // Lands behind the row dropped on: source 4 dropped on source 1 gives 2 and 4. An include
    // carries its owner's position, so dropping there counts as dropping on the owner.
    return std::make_pair(pos + 1, from);
  }
  return std::nullopt;
}

// Spaces, dots and path separators are not in the list, so my_app passes and "my app" does not.
bool IsValidProjectName(const std::string& name) {
  static const char kAllowed[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-^_{}~";
  if (name.empty()) return false;
  return name.find_first_not_of(kAllowed) == std::string::npos;
}

// Exactly four capitals or digits: AB12 passes, ab12 and AB1 do not.
bool IsValidCustomerCode(const std::string& code) {
  return code.size() == 4 &&
         code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos;
}

// Stores only the description; chip itself is set when UpdateState looks the text up. An unknown
// position leaves the text empty.
void NewProjectForm::SelectChip(const ide::ChipList& chips, int position) {
  const ide::CChipDB* c = ide::GetChip(position, chips);
  chip_text = c ? c->m_strDescription : "";
}

// Derives the dependent fields and ok_enabled from what has been entered. A failed check only
// clears ok and the rest still runs, so the lists and switches match the input even while it is
// incomplete.
void NewProjectForm::UpdateState(const ide::ChipList& chips) {
  bool ok = true;
  if (new_project) {
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (!IsValidProjectName(name)) ok = false;
    // The folder follows the name. With folder /work/demo, changing demo to test replaces the last
    // part and gives /work/test; if the folder does not end in the old name, the new one is
    // appended.
    if (name != previous_name) {
      std::string next = folder;
      if (!previous_name.empty() && SameNoCase(ide::GetLastComponent(next), previous_name))
        next = ide::NormalisePath(ide::GetParentPath(next));
      ide::AppendPath(next, name);
      if (ide::SamePath(folder, next) != 0) folder = next;
      // Without this the next call would see a new name again and redo the folder.
      previous_name = name;
    }
  }
  int found = -1;
  for (size_t i = 0; i < chips.chips.size(); ++i) {
    if (SameNoCase(chips.chips[i].m_strDescription, chip_text)) {
      found = static_cast<int>(i);
      break;
    }
  }
  if (found < 0) ok = false;
  // True only when the text now leads to another chip. The resets below depend on it; run on every
  // call, they would overwrite options the user has typed.
  const bool changed = found != chip;
  if (changed) {
    chip = found;
    packages.clear();
    if (const ide::CChipDB* c = ide::GetChip(chip, chips)) packages = c->m_packages;
    // The chosen package is kept if the new chip has that many: index 2 falls back to 0 when there
    // are two packages. A chip without packages gives -1.
    if (packages.empty()) {
      package = -1;
    } else if (package < 0 || package >= static_cast<int>(packages.size())) {
      package = 0;
    }
    package_enabled = !packages.empty();
  }
  if (!IsValidCustomerCode(customer_code)) ok = false;
  const ide::CChipDB* c = ide::GetChip(chip, chips);
  if (changed && c) {
    if (new_project) {
      // A kind the chip cannot take is moved to one it can: here 3 and 4 become 2, and in the next
      // branch 2 and 4 become 3.
      if (c->m_bAsmOnly) {
        if (kind > 2) kind = 2;
        asm_choice = true, c_choice = false, mixed_choice = false;
      } else if (c->m_bItron) {
        if (kind == 2 || kind == 4) kind = 3;
        asm_choice = false, c_choice = true, mixed_choice = false;
      } else {
        asm_choice = c_choice = mixed_choice = true;
      }
      // The chip's default options replace the form's only for a new project; an existing project
      // keeps its own.
      opt_debug_c = c->m_strOptDebugC;
      opt_release_c = c->m_strOptReleaseC;
      opt_debug_asm = c->m_strOptDebugAsm;
      opt_release_asm = c->m_strOptReleaseAsm;
      opt_debug_link = c->m_strOptDebugLink;
      opt_release_link = c->m_strOptReleaseLink;
    }
    c_options_enabled = !c->m_bAsmOnly;
  }
  // Worked out on every call. A switch the chip does not support is cleared as well as disabled,
  // so a stale tick cannot reach the project; with no chip both are off.
  ptr32_enabled = c && c->m_bPtr32Support;
  if (!ptr32_enabled) ptr32 = false;
  gen_sis_enabled = c && !c->m_bAsmOnly && !c->m_bItron;
  if (!gen_sis_enabled) gen_sis = false;
  ok_enabled = ok;
}

std::vector<unsigned char> EncodePanes(int column, int row) {
  std::vector<unsigned char> out;
  Put32(out, column);
  Put32(out, row);
  return out;
}

// Accepts exactly the eight bytes EncodePanes writes, and raises negative sizes to 0: a stored -1
// reads back as 0.
std::optional<std::pair<int, int>> DecodePanes(const std::vector<unsigned char>& bytes) {
  if (bytes.size() != 8) return std::nullopt;
  return std::make_pair(std::max(0, Get32(bytes, 0)), std::max(0, Get32(bytes, 4)));
}

// An empty INI entry counts as missing; the fallback is a Project folder beside the tool folder.
std::string DefaultProjectFolder(const std::string& ini_path, const std::string& tool_folder) {
  std::string d = platform::IniGetString(ini_path, ide::kIdeSection, "PROJECT_DIRECTORY", "");
  if (d.empty()) d = ide::NormalisePath(ide::WithTrailingBackslash(tool_folder) + "../Project");
  return ide::NormalisePath(d);
}

// Points into the constant table, so the result stays valid and must not be freed; a type without
// a row, such as 6, gives null.
const SourceTypeRow* FindSourceType(int type) {
  for (const SourceTypeRow& r : kSourceTypes)
    if (r.type == type) return &r;
  return nullptr;
}

// Only the exact text YES switches an option on; a missing entry, "yes" or "1" reads as off.
DebuggerOptions ReadDebuggerOptions(const std::string& ini) {
  auto yes = [&](const char* section, const char* key) {
    return platform::IniGetString(ini, section, key, "NO") == "YES";
  };
  return {yes(ide::kIdeSection, "USE_EMULATION"), yes(ide::kDebuggerSection, "RAM_RANDOM"),
          yes(ide::kDebuggerSection, "NOT_CHKDEB")};
}

bool WriteDebuggerOptions(const std::string& ini, const DebuggerOptions& o) {
  auto text = [](bool on) { return on ? "YES" : "NO"; };
  bool ok = platform::IniWriteString(ini, ide::kIdeSection, "USE_EMULATION", text(o.emulation));
  // The write stands before "&& ok", so it is carried out even after an earlier one failed; the
  // result is true only if the three succeed.
  ok = platform::IniWriteString(ini, ide::kDebuggerSection, "RAM_RANDOM", text(o.ram_random)) && ok;
  ok = platform::IniWriteString(ini, ide::kDebuggerSection, "NOT_CHKDEB", text(o.no_check)) && ok;
  return ok;
}

}  // namespace ideapp
