/*
 * Lays out the project tree as flat rows, tells what an item's type allows and where drops and
 * drags land, and keeps the project dialog's fields consistent. Each tree row carries a key of
 * type, position and include index; the menu, trait, drop and drag functions work from the type or
 * that key alone. The dialog works by repeated calls: after a field of the form changes,
 * UpdateState derives the others from it and from the state kept since the last call. Smaller
 * functions convert pane sizes and debugger options to and from their stored form.
 */
#include "ide/core/ide_models.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ide/core/ide_paths.h"
#include "ide/core/ide_settings.h"
#include "platform/ini.h"

namespace ide {
namespace {

std::string NameOf(const std::string& path) { return GetLastComponent(path); }

// The sizes are compared first because std::equal would otherwise read past a shorter `b`.
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Low byte first on every machine: 300 is stored as 2C 01 00 00, which Get32 reverses.
void Put32(std::vector<unsigned char>& out, int value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
int Get32(const std::vector<unsigned char>& in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return static_cast<int>(v);
}

constexpr SourceTypeRow kSourceTypes[] = {
    {1, "Assembler", true, false}, {2, "C", true, false},       {3, "C++", true, false},
    {4, "Object", false, false},   {5, "Library", false, false}, {8, "Configration", true, true},
};

struct ItemTypeRow {
  int type;
  ContextMenu menu;
  unsigned traits;
};
constexpr unsigned kSource = kInLinkOrder | kWithIncludes | kTextFile;
// A type without a row, such as kItemNone, has no traits and gets ContextMenu::kNone.
constexpr ItemTypeRow kItemTypes[] = {
    {kTypeAsm, ContextMenu::kSource, kSource},
    {kTypeC, ContextMenu::kSource, kSource},
    {kTypeCpp, ContextMenu::kSource, kSource},
    {kTypeObject, ContextMenu::kObject, kInLinkOrder},
    {kTypeLibrary, ContextMenu::kObject, kInLinkOrder},
    {kTypeOption, ContextMenu::kOption, 0},
    {kTypeCrd, ContextMenu::kCrd, 0},
    {kTypeCfg, ContextMenu::kCfg, kWithIncludes | kTextFile},
    {kTypeAsmInclude, ContextMenu::kInclude, kAnInclude | kTextFile},
    {kTypeCInclude, ContextMenu::kInclude, kAnInclude | kTextFile},
    {kItemCfgFolder, ContextMenu::kConfigFolder, 0},
    {kItemSourceFolder, ContextMenu::kSourceFolder, 0},
    {kItemRoot, ContextMenu::kRoot, 0},
};

const ItemTypeRow* FindItemType(int type) {
  for (const ItemTypeRow& r : kItemTypes)
    if (r.type == type) return &r;
  return nullptr;
}

}  // namespace

// Children name their parent by row index, so a parent is pushed first and rows must keep their
// order. With two sources, the first having two includes, the root is row 0, the folder 1, the
// first source 2, its includes 3 and 4, the second source 5.
std::vector<TreeRow> BuildTreeRows(const CIdeDoc& doc, const std::string& title) {
  std::vector<TreeRow> rows;
  if (!doc.m_bOpen) return rows;
  rows.push_back({-1, title + Text(kStrProjectSuffix), kItemRoot, ItemKey(kItemRoot, 0, 0)});
  rows.push_back({0, Text(kStrSourceFiles), kItemSourceFolder, ItemKey(kItemSourceFolder, 0, 0)});
  for (size_t i = 0; i < doc.m_sources.size(); ++i) {
    const CSrcInfo& e = doc.m_sources[i];
    const int at = static_cast<int>(rows.size());
    const int pos = static_cast<int>(i);
    rows.push_back({1, NameOf(e.m_strPath), e.m_nType, ItemKey(e.m_nType, pos, 0)});
    // An include's key holds its source's position, which lets DragMove find the source from the
    // include.
    const int inc = e.m_nType == kTypeAsm ? kTypeAsmInclude : kTypeCInclude;
    for (size_t j = 0; j < e.m_includes.size(); ++j)
      rows.push_back({at, NameOf(e.m_includes[j]), inc,
                      ItemKey(inc, pos, static_cast<int>(j))});
  }
  const CChipDB* chip = doc.Chip();
  if (chip && (chip->m_bNeedOpt || chip->m_bNeedGlf || chip->m_bItron)) {
    const int folder = static_cast<int>(rows.size());
    rows.push_back({0, Text(kStrConfigFiles), kItemCfgFolder, ItemKey(kItemCfgFolder, 0, 0)});
    if (chip->m_bNeedOpt)
      rows.push_back({folder, NameOf(doc.m_strOptFile), kTypeOption,
                      ItemKey(kTypeOption, kPosOpt, 0)});
    if (chip->m_bNeedGlf)
      rows.push_back({folder, NameOf(doc.m_strCrdFile), kTypeCrd,
                      ItemKey(kTypeCrd, kPosCrd, 0)});
    if (chip->m_bItron) {
      const int cfg = static_cast<int>(rows.size());
      rows.push_back({folder, NameOf(doc.m_cfgEntry.m_strPath), kTypeCfg,
                      ItemKey(kTypeCfg, kPosCfg, 0)});
      for (size_t j = 0; j < doc.m_cfgEntry.m_includes.size(); ++j)
        rows.push_back({cfg, NameOf(doc.m_cfgEntry.m_includes[j]), kTypeCInclude,
                        ItemKey(kTypeCInclude, kPosCfg, static_cast<int>(j))});
    }
  }
  return rows;
}

bool ItemIs(int type, unsigned traits) {
  const ItemTypeRow* r = FindItemType(type);
  return r && (r->traits & traits) != 0;
}

ContextMenu ContextMenuFor(int type) {
  const ItemTypeRow* r = FindItemType(type);
  return r ? r->menu : ContextMenu::kNone;
}

// Includes, objects and libraries take the last return as the folders do, so a drop on them goes
// to the project.
int DropPosition(uint32_t key) {
  const int type = ItemKeyType(key);
  if (type >= kTypeAsm && type <= kTypeCpp) return ItemKeyPosition(key);
  if (type == kTypeCfg) return kPosCfg;
  return kPosCrd;
}

// Only entries of the source list can be dragged. The pair is the place to insert at and the
// entry's present position: entry 4 dragged onto entry 1 gives (2, 4), onto the source folder (0,
// 4). An include stands for its source.
std::optional<std::pair<int, int>> DragMove(uint32_t dragged, uint32_t target) {
  const int from_type = ItemKeyType(dragged);
  if (from_type < kTypeAsm || from_type > kTypeLibrary) return std::nullopt;
  const int from = ItemKeyPosition(dragged);
  const int type = ItemKeyType(target);
  if (type == kItemSourceFolder) return std::make_pair(0, from);
  if ((type >= kTypeAsm && type <= kTypeLibrary) || type == kTypeAsmInclude ||
      type == kTypeCInclude) {
    const int pos = ItemKeyPosition(target);
    if (pos < 0) return std::nullopt;  // the configuration file's includes
    return std::make_pair(pos + 1, from);
  }
  return std::nullopt;
}

// Blank, dot and separators are not in the list, so a name that passes is one path component and
// cannot be "..".
bool IsValidProjectName(const std::string& name) {
  static const char kAllowed[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-^_{}~";
  if (name.empty()) return false;
  return name.find_first_not_of(kAllowed) == std::string::npos;
}

bool IsValidCustomerCode(const std::string& code) {
  return code.size() == 4 &&
         code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos;
}

// Sets just the text; UpdateState must follow, since it finds the chip by that text and fills the
// fields that depend on it.
void NewProjectForm::SelectChip(const ChipList& chips, int position) {
  const CChipDB* c = GetChip(position, chips);
  chip_text = c ? c->m_strDescription : "";
}

// The order matters: the name settles the folder, the chip text settles `chip`, and the flags at
// the end read the chip found.
void NewProjectForm::UpdateState(const ChipList& chips) {
  bool ok = true;
  if (new_project) {
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (!IsValidProjectName(name)) ok = false;
    if (name != previous_name) {
      // The folder follows the name: when Old becomes New, C:/P/Old becomes C:/P/New. A folder
      // that does not end in the old name is kept whole and the new name goes below it.
      std::string next = folder;
      if (!previous_name.empty() && SameNoCase(GetLastComponent(next), previous_name))
        next = NormalisePath(GetParentPath(next));
      AppendPath(next, name);
      if (SamePath(folder, next) != 0) folder = next;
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
  // Packages, choices and options are refilled only for another chip; otherwise each update would
  // overwrite option texts edited in the dialog.
  const bool changed = found != chip;
  if (changed) {
    chip = found;
    packages.clear();
    if (const CChipDB* c = GetChip(chip, chips)) packages = c->m_packages;
    if (packages.empty()) {
      package = -1;
    } else if (package < 0 || package >= static_cast<int>(packages.size())) {
      package = 0;
    }
    package_enabled = !packages.empty();
  }
  if (!IsValidCustomerCode(customer_code)) ok = false;
  const CChipDB* c = GetChip(chip, chips);
  if (changed && c) {
    if (new_project) {
      // The kind moves only when the chip does not offer it: 3 becomes 2 in this branch, 2 and 4
      // become 3 in the next, and 1 stays in both.
      if (c->m_bAsmOnly) {
        if (kind > 2) kind = 2;
        asm_choice = true, c_choice = false, mixed_choice = false;
      } else if (c->m_bItron) {
        if (kind == 2 || kind == 4) kind = 3;
        asm_choice = false, c_choice = true, mixed_choice = false;
      } else {
        asm_choice = c_choice = mixed_choice = true;
      }
      opt_debug_c = c->m_strOptDebugC;
      opt_release_c = c->m_strOptReleaseC;
      opt_debug_asm = c->m_strOptDebugAsm;
      opt_release_asm = c->m_strOptReleaseAsm;
      opt_debug_link = c->m_strOptDebugLink;
      opt_release_link = c->m_strOptReleaseLink;
    }
    c_options_enabled = !c->m_bAsmOnly;
  }
  ptr32_enabled = c && c->m_bPtr32Support;
  // Cleared as well as disabled, so that a setting made for the previous chip is not carried
  // along.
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

// Data of another size counts as nothing saved; negative sizes become 0.
std::optional<std::pair<int, int>> DecodePanes(const std::vector<unsigned char>& bytes) {
  if (bytes.size() != 8) return std::nullopt;
  return std::make_pair(std::max(0, Get32(bytes, 0)), std::max(0, Get32(bytes, 4)));
}

// Without the key, the tool folder C:/Tool gives C:/Project; the ".." is folded as text.
std::string DefaultProjectFolder(const std::string& ini_path, const std::string& tool_folder) {
  std::string d = platform::IniGetString(ini_path, kIdeSection, kProjectDirectoryKey, "");
  if (d.empty()) d = NormalisePath(WithTrailingBackslash(tool_folder) + "../Project");
  return NormalisePath(d);
}

const SourceTypeRow* FindSourceType(int type) {
  for (const SourceTypeRow& r : kSourceTypes)
    if (r.type == type) return &r;
  return nullptr;
}

// Only the exact text YES means on; a missing key reads as NO. The results fill DebuggerOptions by
// position, so their order must match its fields.
DebuggerOptions ReadDebuggerOptions(const std::string& ini) {
  auto yes = [&](const char* section, const char* key) {
    return platform::IniGetString(ini, section, key, "NO") == "YES";
  };
  return {yes(kIdeSection, kUseEmulationKey), yes(kDebuggerSection, "RAM_RANDOM"),
          yes(kDebuggerSection, kNoDebuggerCheckKey)};
}

bool WriteDebuggerOptions(const std::string& ini, const DebuggerOptions& o) {
  auto text = [](bool on) { return on ? "YES" : "NO"; };
  bool ok = platform::IniWriteString(ini, kIdeSection, kUseEmulationKey, text(o.emulation));
  // The write stands before `&& ok`, so the remaining keys are still written after one has failed.
  ok = platform::IniWriteString(ini, kDebuggerSection, "RAM_RANDOM", text(o.ram_random)) && ok;
  ok = platform::IniWriteString(ini, kDebuggerSection, kNoDebuggerCheckKey, text(o.no_check)) && ok;
  return ok;
}

}  // namespace ide
