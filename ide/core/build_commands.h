// The project's build commands without windows: the make run of a target in
// the build console, and the source position a build output line opens.
#pragma once

#include <optional>
#include <string>

#include "ide/core/build_console.h"
#include "ide/core/makefile.h"
#include "ide/core/project.h"

namespace ide {

struct MakeRun {
  std::string target;         // "debug_build", "--question release_build", "Debug/main.o"
  std::string title;          // "Build", "Compile"; empty for the quiet check
  bool quiet = false;
  int success_id = 0;
  int error_id = 0;
};

// Writes the makefile when it is dirty, makes the build type's folder and
// starts make on the target in the console, with Build.log in that folder.
// False (with the project's message) when any step fails or the console is
// busy; false with a line in the console when an output folder the target
// writes into belongs to another user or others may change its files
// (platform::ForeignFolderItselfReason).
bool RunMake(CIdeDoc& doc, const MakefileSettings& settings, BuildConsole& console,
             const MakeRun& run);

// The existing file and line a build output line names, the file made full
// against the project folder.
std::optional<BuildOutputPatterns::Position> JumpTarget(const BuildOutputPatterns& patterns,
                                                        const std::string& line,
                                                        const std::string& project_folder);

}  // namespace ide
