#include "ide/core/build_commands.h"

#include "ide/core/ide_paths.h"
#include "platform/path.h"

namespace ide {

bool RunMake(CIdeDoc& doc, const MakefileSettings& settings, BuildConsole& console,
             const MakeRun& run) {
  if (!doc.m_bOpen || console.Running() || !WriteMakefile(doc, settings)) return false;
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
