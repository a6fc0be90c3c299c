// The IDE's chip database: .ZPD scripts in the database folder, each
// declaring chips with their tool options, packages, needed files and
// skeletons, and the generated chip headers through which a source includes
// the header of the chip it is built for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ide/core/split_str.h"

namespace ide {

// Shows one message to the user (a message box in the windowed IDE).
using MessageSink = std::function<void(const std::string&)>;

// The IDE version a chip's REQUIREDIDE is compared with, byte by byte.
inline constexpr const char* kIdeVersion = "V2.02";

struct CChipDB {
  std::string m_strName;
  std::string m_strVersion = "V1.00";
  std::string m_strRequiredIde = "V0.00";
  int m_bAsmOnly = 0;
  int m_bItron = 0;
  int m_bNeedOpt = 0;
  std::string m_strChipType;
  std::vector<std::string> m_packages;
  int m_bNeedGlf = 0;
  int m_bWithPanel = 0;
  int m_bPtr32Support = 0;
  std::string m_strOptDebugAsm;
  std::string m_strOptReleaseAsm;
  std::string m_strOptDebugC;
  std::string m_strOptReleaseC;
  std::string m_strOptDebugLink;
  std::string m_strOptReleaseLink;
  std::string m_strOptDebugCfg;
  std::string m_strOptReleaseCfg;
  std::string m_strInclude = "TQ710000";
  std::string m_strSkeletonAsm;
  std::string m_strSkeletonC;
  std::string m_strSkeletonMixAsm;
  std::string m_strSkeletonMixC;
  std::string m_strSkeletonCfg;
  std::string m_strSkeletonH;
  std::string m_strDescription;
};

struct ChipList {
  std::string folder;  // set once at least one chip was read
  std::vector<CChipDB> chips;
  // Some script declared PTR32_SUPPORT, even in a record that was never added.
  bool any_ptr32 = false;
};

// Applies one key line to `record`; false for a bad line.
bool ReadChipKey(const CSplitStr& tokens, CChipDB& record, ChipList& list);
// Adds `record` under its name: refused (with a message) when it needs a
// newer IDE, copied over an earlier record of the same name (exact case),
// else appended.
void AddChip(const CChipDB& record, ChipList& list, const MessageSink& sink);
// Reads one script; false only when the file cannot be read. The first bad
// line is reported after the whole file was read.
bool LoadZpdScript(ChipList& list, const std::string& path, const MessageSink& sink);
// Reads every *.ZPD below `folder`; false with "Database not found" when no
// chip was read.
bool LoadChipList(ChipList& list, const std::string& folder, const MessageSink& sink);
// Null for a position outside the list.
const CChipDB* GetChip(int position, const ChipList& list);

// Files below `folder` whose names match `pattern` (case ignored; "*.*" is
// every name), a subfolder's before the folder's own, each folder's entries
// in name order so the result does not depend on the file system.
std::vector<std::string> FindFilesRecursive(const std::string& folder, const std::string& pattern);
// The first file of that name below the database folder, else `name` itself.
std::string FindFileInDatabase(const std::string& name, const ChipList& list);

// The generated header texts, one block per distinct INCLUDE (case ignored).
std::string KiwanHeaderText(const ChipList& list, bool inc);
std::string QentraHeaderText(const ChipList& list, bool inc);
// Write KiwanHeader.h/.inc or QentraHeader.h/.inc into `folder`. A file whose
// content is already right is left alone, so a read-only installation starts.
// False with "Fail to create" and the path when a file cannot be written.
bool WriteKiwanHeaders(const std::string& folder, const ChipList& list, const MessageSink& sink);
bool WriteQentraHeaders(const std::string& folder, const ChipList& list, const MessageSink& sink);
// Both pairs into `folder`, made first when it is not there; false at the
// first file that cannot be written.
bool WriteChipHeaders(const std::string& folder, const ChipList& list, const MessageSink& sink);

}  // namespace ide
