// The project's makefile, run by the make program Makora (GNU make) in the
// project folder. Names from the project enter rule lines escaped for make
// and recipe lines quoted for the shell; a name that cannot be written
// safely (a line break, ';', a quote, a glob character, ...) refuses the
// makefile instead of adding a rule or a command. The option texts are
// command text by design and go in as they stand, on one line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/core/project.h"

namespace ide {

// Targets the IDE asks the makefile for.
inline constexpr const char* kTargetDebugBuild = "debug_build";
inline constexpr const char* kTargetReleaseBuild = "release_build";
inline constexpr const char* kTargetDebugRebuild = "debug_rebuild";
inline constexpr const char* kTargetReleaseRebuild = "release_rebuild";
inline constexpr const char* kTargetAllRebuild = "all_rebuild";

// What a makefile depends on outside the project.
struct MakefileSettings {
  std::string tool_folder;
  // Environment look-up (IDEQNTS_32BIT_POINTER, IDEQNTS_GEN_SIS).
  std::function<std::optional<std::string>(const std::string&)> getenv;
};

struct MakefileText {
  bool ok = false;
  std::string text;
  std::string error;  // what was refused
};

// A name in a rule line (target or prerequisite); nullopt when make cannot
// carry it safely.
std::optional<std::string> MakeRuleName(const std::string& name, bool target);
// A word in a recipe line, quoted for the shell when needed.
std::optional<std::string> MakeRecipeWord(const std::string& word);

MakefileText GenerateMakefile(const CIdeDoc& doc, const MakefileSettings& settings);
// F/N.mak.
std::string MakefilePath(const CIdeDoc& doc);
// Writes the makefile when the project marked it dirty; true when nothing
// needed writing. Refusals and write errors go to the project's messages.
bool WriteMakefile(CIdeDoc& doc, const MakefileSettings& settings);
// The make program's argument vector for one target ("--question x" is two
// words).
std::vector<std::string> MakeCommand(const CIdeDoc& doc, const std::string& tool_folder,
                                     const std::string& target);

}  // namespace ide
