// The project: the IDE's one document. A project is a folder with a .zpx
// project file, a chip of the chip database, six option texts, the ordered
// source list (the link order), the chip's option, character-ROM and kernel
// configuration files, and the include lists of the sources. The file is read
// and written byte for byte; keys it does not know are ignored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ide/core/chip_db.h"
#include "ide/core/src_info.h"

namespace ide {

// File types of project entries.
enum FileType : int {
  kTypeUnknown = 0,
  kTypeAsm = 1,
  kTypeC = 2,
  kTypeCpp = 3,
  kTypeObject = 4,
  kTypeLibrary = 5,
  kTypeOption = 6,
  kTypeCrd = 7,
  kTypeCfg = 8,
  kTypeAsmInclude = 9,
  kTypeCInclude = 10,
};

// Special entry positions.
inline constexpr int kPosCrd = -1;
inline constexpr int kPosOpt = -2;
inline constexpr int kPosCfg = -3;
// Hints to the views besides an item key.
inline constexpr uint32_t kHintRefresh = 0;
inline constexpr uint32_t kHintReplaced = 123;

// The type of a path by its extension (case ignored, the last matching row).
int FileTypeOf(const std::string& path);
// The name the project file writes for a type (".S", ".C", ... "*UNKNOWN").
const char* FileTypeName(int type);
// The 32-bit key of a project item: type in bits 27-31, the entry position
// as 14-bit two's complement in bits 13-26, the include index in bits 0-12.
uint32_t ItemKey(int type, int position, int include);
int ItemKeyType(uint32_t key);
int ItemKeyPosition(uint32_t key);
int ItemKeyInclude(uint32_t key);

// The base name and extension hold only the characters project files and
// makefiles can carry; reports through `sink` when the extension is bad.
bool IsValidProjectFileName(const std::string& path, const MessageSink& sink);
// A path the project file can store: no control character, '"' or '\'.
bool IsStorablePath(const std::string& path);

// The path below `folder` as the rest after it, else the path itself.
std::string MakeRelativePath(const std::string& path, const std::string& folder);

// What a project takes from the application.
struct IdeContext {
  const ChipList* chips = nullptr;
  std::string tool_folder;
  std::string include_path;  // INCLUDE_PATH
  MessageSink message;       // message boxes
  std::function<void(uint32_t)> hint;  // view updates
};

// The build folders below the project folder, and the files the real-time
// kernel's configurator makes in each of them.
inline constexpr const char* kDebugFolder = "Debug";
inline constexpr const char* kReleaseFolder = "Release";
inline constexpr const char* kKernelPreprocessed = "kernel_pp.cfg";
inline constexpr const char* kKernelIdHeader = "kernel_id.h";
inline constexpr const char* kKernelConfigSource = "kernel_cfg.c";
inline constexpr const char* kKernelConfigObject = "kernel_cfg.o";
// The files of the interrupt stubs' build in each build folder: a first
// link, the stubs the vector tool writes from it, and their object.
inline constexpr const char* kStubsElf = "_temp_for_SIS_.elf";
inline constexpr const char* kStubsSource = "_Vectora_.S";
inline constexpr const char* kStubsObject = "_Vectora_.o";

class CIdeDoc {
 public:
  explicit CIdeDoc(IdeContext context);

  // Defaults; the build type stays as it was.
  void ResetProject();

  // Reads a project file. A file that is not project text (NUL bytes, or
  // cut inside a source block or a quoted value) is refused with a message,
  // and the project loaded before stays as it was. An empty file loads
  // nothing and answers true with IsOpen() false (a new project is due).
  bool OpenProject(const std::string& path);
  // Replaces the project file in one step; the old file stays whole when the
  // write fails or the project holds a path the format cannot store.
  bool SaveProject(const std::string& path);
  // The text of the project file, and its reader on a text already in memory.
  std::string WriteProject() const;
  bool ReadProject(const std::string& text, const std::string& path, std::string* error);

  CSrcInfo* GetEntry(int position);
  CSrcInfo CreateFromPath(const std::string& path, bool scan) const;
  bool AddProjectFile(const std::string& path, int position);
  bool RemoveSource(int position);
  bool MoveSource(int to, int from);
  std::vector<std::string> CollectProjectFiles();
  bool CheckProjectComplete() const;

  // Whether `include` is the kernel header the configurator generates for a
  // chip with the real-time kernel: not a file the user edits.
  bool IsGeneratedKernelHeader(const std::string& include) const;

  // Output of an entry for a build type, relative to the project folder.
  std::string GetOutputName(const CSrcInfo& entry, bool release) const;
  // Marks the makefile dirty and deletes the outputs a change made stale:
  // a source position, -1 (the link only), -2 (everything), -3 (the kernel).
  void DeleteStaleOutputs(int which);

  const CChipDB* Chip() const;
  const IdeContext& Context() const { return context_; }
  std::string ProjectFilePath() const;

  int m_bOpen = 0;
  std::string m_strProjectName;
  std::string m_strDirectory;
  int m_nCpu = 0;
  int m_nPackage = 0;
  std::string m_strCustomerCode = "9999";
  std::string m_strOptDebugAsm;
  std::string m_strOptReleaseAsm;
  std::string m_strOptDebugC;
  std::string m_strOptReleaseC = "-O2";
  std::string m_strOptDebugLink;
  std::string m_strOptReleaseLink;
  int m_b32BitPointer = 0;
  int m_bGenerateSis = 0;
  std::string m_strOptFile;
  std::string m_strCrdFile;
  CSrcInfo m_cfgEntry;
  int m_bRelease = 0;
  std::vector<CSrcInfo> m_sources;
  int m_bMakefileDirty = 1;
  bool m_bModified = false;
  // The project file's chip name when the database has no such chip (the
  // project then uses the first chip); empty otherwise.
  std::string m_strUnknownChip;
  // What a project file cut short lost at its end, for the user; empty when
  // the file ended whole.
  std::string m_strCutShort;

 private:
  void RelocateProject(const std::string& path);
  void Hint(uint32_t hint) const {
    if (context_.hint) context_.hint(hint);
  }
  void Message(const std::string& text) const {
    if (context_.message) context_.message(text);
  }

  CIdeDoc(IdeContext context, int) : context_(std::move(context)) {}

  IdeContext context_;
  CSrcInfo transient_;
};

}  // namespace ide
