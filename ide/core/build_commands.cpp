#include "ide/core/build_commands.h"

#include <vector>

#include "ide/core/ide_paths.h"
#include "ide/core/include_scanner.h"
#include "platform/path.h"
#include "platform/user_folders.h"

namespace ide {

namespace {

// The sources saved since their include lists were taken are scanned again,
// so that the makefile names the headers they include now.
void RescanSavedSources(CIdeDoc& doc) {
  const IncludeScanSettings s{doc.m_strDirectory, doc.Context().include_path, doc.Context().tool_folder};
  bool changed = false;
  for (size_t i = 0; i < doc.m_sources.size(); ++i) {
    if (RescanWhenSaved(doc.m_sources[i], s)) {
      changed = true;
      doc.DeleteStaleOutputs(static_cast<int>(i));
    }
  }
  const CChipDB* chip = doc.Chip();
  if (chip && chip->m_bItron && RescanWhenSaved(doc.m_cfgEntry, s)) {
    changed = true;
    doc.DeleteStaleOutputs(kPosCfg);
  }
  if (!changed) return;
  doc.m_bModified = true;
  doc.m_bMakefileDirty = 1;
  if (doc.Context().hint) doc.Context().hint(kHintRefresh);
}

// The output folders the make target writes into: the build type's, and
// the other type's for a target of that type or of both.
std::vector<std::string> OutputFolders(const CIdeDoc& doc, const std::string& target) {
  std::vector<std::string> folders{
      platform::JoinPath(doc.m_strDirectory, doc.m_bRelease ? "Release" : "Debug")};
  const bool both = target.find(kTargetAllRebuild) != std::string::npos;
  if (doc.m_bRelease ? both || target.find("debug_") != std::string::npos
                     : both || target.find("release_") != std::string::npos)
    folders.push_back(platform::JoinPath(doc.m_strDirectory, doc.m_bRelease ? "Debug" : "Release"));
  return folders;
}

}  // namespace

bool RunMake(CIdeDoc& doc, const MakefileSettings& settings, BuildConsole& console,
             const MakeRun& run) {
  if (!doc.m_bOpen || console.Running()) return false;
  RescanSavedSources(doc);
  if (!WriteMakefile(doc, settings)) return false;
  const std::string folder =
      platform::JoinPath(doc.m_strDirectory, doc.m_bRelease ? "Release" : "Debug");
  if (!CreateFolderPath(folder)) {
    if (doc.Context().message) doc.Context().message("Fail to create directory.\n" + folder);
    return false;
  }
  ConsoleQueue queue;
  queue.title = run.title;
  queue.quiet = run.quiet;
  // The objects written there are read back by the link and the program by
  // the debugger: in a folder someone else may change, they could be
  // swapped in between.
  for (const std::string& output : OutputFolders(doc, run.target)) {
    if (const std::string why = platform::ForeignFolderItselfReason(output); !why.empty()) {
      console.Refuse(queue, "The build does not write into its output folder: " + why +
                                ".\nAnother user could change what the build leaves there before "
                                "it is used: move the folder aside and build again.");
      return false;
    }
  }
  queue.commands.push_back({doc.m_strDirectory, MakeCommand(doc, settings.tool_folder, run.target), ""});
  queue.success_id = run.success_id;
  queue.error_id = run.error_id;
  queue.log_path = platform::JoinPath(folder, "Build.log");
  return console.RunCommands(std::move(queue));
}

std::optional<BuildOutputPatterns::Position> JumpTarget(const BuildOutputPatterns& patterns,
                                                        const std::string& line,
                                                        const std::string& project_folder) {
  std::optional<BuildOutputPatterns::Position> pos = patterns.FileLine(line);
  if (!pos) return std::nullopt;
  pos->file = NormalisePath(pos->file, project_folder);
  if (!IsExistingFile(pos->file)) return std::nullopt;
  return pos;
}

}  // namespace ide
