/*
 * Builds a variable table from the process's environment, applies the .ENV file found beside the
 * program and replaces the process with a shell that gets the result. The table is loaded before
 * the file is applied, and the shell is chosen afterwards, so the file can decide which shell
 * starts. EnvokaMain comes back only on failure.
 */
#include "wrappers/envoka.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"

namespace wrappers {

std::string ChooseShell(const EnvTable& table) {
  std::string shell = kDefaultShell;
  for (size_t i = 0; i < table.Names().size(); ++i) {
    const std::string& name = table.Names()[i];
    const std::string& value = table.Values()[i];
    if (value.empty()) continue;
    if (name == "SHELL") shell = value;
    if (name == "Z4D_SHELL") return value;
  }
  return shell;
}

std::vector<std::string> ShellArgv(const std::string& shell, const std::vector<std::string>& args) {
  std::vector<std::string> argv{shell};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

int EnvokaMain(int argc, char** argv) {
  EnvTable table;
  table.Load(platform::EnvironmentBlock());

  std::string program = platform::ProgramPath();
  platform::PathParts parts = platform::SplitPath(program);
  std::string env_file = parts.folder + parts.name + ".ENV";
  EnvFolders folders;
  folders.own = platform::FolderOf(program);
  folders.windows = platform::ConfigFolder();
  folders.current = platform::AbsolutePath(".");

  const int fd = platform::OpenRegularFile(env_file);
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "r");
  if (!file) {
    // When fdopen fails the descriptor is still ours to close; once it succeeds, fclose closes
    // both.
    if (fd >= 0) ::close(fd);
    std::printf("ERROR : Env-file open error(%s)\n", env_file.c_str());
    std::fflush(stdout);
    return -1;
  }
  ApplyEnvFile(file, table, folders);
  std::fclose(file);

  std::vector<std::string> shell_argv =
      ShellArgv(ChooseShell(table), std::vector<std::string>(argv + 1, argv + argc));
  // A bare program name is looked up along our own PATH, not the built one.
  std::string program_file = platform::FindProgram(shell_argv[0], platform::GetEnvOr("PATH"));
  std::vector<std::string> block = table.Block();
  std::vector<char*> exec_argv, exec_env;
  // The pointers lead into the strings of shell_argv and block, so neither vector may change
  // before execve has read them.
  for (std::string& a : shell_argv) exec_argv.push_back(a.data());
  exec_argv.push_back(nullptr);
  for (std::string& e : block) exec_env.push_back(e.data());
  exec_env.push_back(nullptr);
  if (!program_file.empty()) ::execve(program_file.c_str(), exec_argv.data(), exec_env.data());
  // errno is saved before fprintf can change it. With no program found execve was not called, so
  // ENOENT stands in.
  int err = program_file.empty() ? ENOENT : errno;
  std::fprintf(stderr, "ERROR : Fail to execute %s (%s)\n", shell_argv[0].c_str(),
               std::strerror(err));
  return -1;
}

}  // namespace wrappers
