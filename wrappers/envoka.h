// Envoka: opens a command shell whose environment is set up for the tool
// chain by the .ENV file beside the program (its base name with the
// extension .ENV). The shell is Z4D_SHELL, else SHELL, else /bin/sh; when
// no terminal is attached it starts inside x-terminal-emulator.
#pragma once

#include <string>
#include <vector>

#include "wrappers/env_file.h"

namespace wrappers {

inline constexpr char kDefaultShell[] = "/bin/sh";
inline constexpr char kTerminalEmulator[] = "x-terminal-emulator";

// Walks the table in order: a non-empty SHELL replaces the default, a
// non-empty Z4D_SHELL replaces it and ends the walk.
std::string ChooseShell(const EnvTable& table);

// The argument vector that replaces Envoka: the shell and Envoka's own
// arguments, inside the terminal emulator when `in_terminal`.
std::vector<std::string> ShellArgv(const std::string& shell, const std::vector<std::string>& args,
                                   bool in_terminal);

// The whole program; returns only when the shell cannot be started.
int EnvokaMain(int argc, char** argv);

}  // namespace wrappers
