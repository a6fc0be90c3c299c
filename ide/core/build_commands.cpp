#include "ide/core/build_commands.h"

#include "ide/core/ide_paths.h"
#include "ide/core/include_scanner.h"
#include "platform/path.h"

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
  queue.commands.push_back({doc.m_strDirectory, MakeCommand(doc, settings.tool_folder, run.target), ""});
  queue.title = run.title;
  queue.quiet = run.quiet;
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
