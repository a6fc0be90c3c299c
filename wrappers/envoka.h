// Envoka: opens a command shell whose environment is set up for the tool
// chain by the .ENV file beside the program (its base name with the
// extension .ENV). The shell is Z4D_SHELL, else SHELL, else /bin/sh, and
// it replaces Envoka's process, terminal or not (the IDE's DOS Prompt opens
// a terminal of its own around Envoka).
#pragma once

#include <string>
#include <vector>

#include "wrappers/env_file.h"

namespace wrappers {

inline constexpr char kDefaultShell[] = "/bin/sh";

// Walks the table in order: a non-empty SHELL replaces the default, a
// non-empty Z4D_SHELL replaces it and ends the walk.
std::string ChooseShell(const EnvTable& table);

// The argument vector that replaces Envoka: the shell and Envoka's own
// arguments.
std::vector<std::string> ShellArgv(const std::string& shell, const std::vector<std::string>& args);

// The whole program; returns only when the .ENV file cannot be read or the
// shell cannot be started, with -1 (exit code 255): a shell that never ran
// is not reported as success.
int EnvokaMain(int argc, char** argv);

}  // namespace wrappers
