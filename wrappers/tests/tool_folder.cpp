/*
 * Gives each test its own tool, project and runtime folders and runs the copied programs there as
 * child processes. The constructor makes the folders, the install and write methods fill them, and
 * Run starts a program with a controlled environment and collects its exit code and both outputs.
 * The log path and runtime folder that Run puts in that environment are the ones Calls reads and
 * AddAbortAtom writes to, which ties the three together. Setup failures such as an unset suite
 * folder or a failed write throw.
 */
#include "wrappers/tests/tool_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/atom_table.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "platform/text.h"

namespace wrappers_test {

namespace {

namespace fs = std::filesystem;

std::string SuiteDir() {
  std::string dir = platform::GetEnvOr("QENTRA_SUITE_DIR");
  if (dir.empty()) throw std::runtime_error("QENTRA_SUITE_DIR is not set");
  return dir;
}

// copy_file carries the file's attributes over with its content, so a copied program stays
// executable.
void Copy(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Returns once every write end of the pipe is closed, which can be later than the child's last
// output.
std::string ReadAll(int fd) {
  std::string out;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string WriteFile(const std::string& path, const std::string& bytes) {
  platform::MakeDirectories(platform::FolderOf(path));
  if (!platform::AtomicWriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string SourcePath(const std::string& relative) {
  return platform::JoinPath(QENTRA_SOURCE_TREE, relative);
}

ToolFolder::ToolFolder() {
  // The slash is added here because the methods below append names to own_ by plain concatenation.
  own_ = temp_.File("tool") + "/";
  project_ = temp_.File("project");
  runtime_ = temp_.File("run");
  log_ = temp_.File("fake.log");
  platform::MakeDirectories(own_ + "H-x86_64-pc-linux-gnu/bin");
  platform::MakeDirectories(project_);
  platform::MakeDirectories(runtime_, 0700);
}

void ToolFolder::Install(const std::string& program) {
  Copy(platform::JoinPath(SuiteDir(), program), own_ + program);
}

void ToolFolder::InstallDouble() {
  std::string bin = own_ + "H-x86_64-pc-linux-gnu/bin/";
  Copy(QENTRA_FAKE_TOOLCHAIN, bin + "qentra-elf-gcc");
  // exec replaces the shell, so the double's exit code comes back directly, and the quoted $@
  // keeps arguments with blanks whole. A call with -c a.cpp reaches the double as --g++ -c a.cpp.
  WriteOwn("H-x86_64-pc-linux-gnu/bin/qentra-elf-g++",
           "#!/bin/sh\nexec \"" + bin + "qentra-elf-gcc\" --g++ \"$@\"\n");
  ::chmod((bin + "qentra-elf-g++").c_str(), 0755);
}

void ToolFolder::InstallStandIn() {
  Copy(platform::JoinPath(SuiteDir(), "H-x86_64-pc-linux-gnu/bin/qentra-elf-gcc"),
       own_ + "H-x86_64-pc-linux-gnu/bin/qentra-elf-gcc");
}

std::string ToolFolder::WriteOwn(const std::string& relative, const std::string& bytes) const {
  return WriteFile(own_ + relative, bytes);
}

std::string ToolFolder::WriteProject(const std::string& relative, const std::string& bytes) const {
  return WriteFile(platform::JoinPath(project_, relative), bytes);
}

RunResult ToolFolder::Run(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) const {
  std::vector<std::string> block = platform::EnvironmentBlock();
  // Cleared first, so the developer's own settings cannot change a result; the caller's entries
  // come last and can override even the defaults set below.
  for (const char* name : {"KIWAN_GCC_STUB_DEBUG", "LC_ALL", "LC_CTYPE", "LANG", "QENTRA_FAKE_EXIT",
                           "QENTRA_FAKE_STDOUT", "QENTRA_FAKE_STDERR", "Z4D_SHELL"}) {
    platform::RemoveFromBlock(block, name);
  }
  platform::SetInBlock(block, "LC_ALL", "C");
  platform::SetInBlock(block, "XDG_RUNTIME_DIR", runtime_);
  platform::SetInBlock(block, "QENTRA_FAKE_LOG", log_);
  for (const std::string& e : env) {
    // Split at the first '=' only: A=b=c sets A to b=c, and a trailing '=' sets an empty value
    // instead of removing the variable.
    size_t eq = e.find('=');
    if (eq == std::string::npos) platform::RemoveFromBlock(block, e);
    else platform::SetInBlock(block, e.substr(0, eq), e.substr(eq + 1));
  }
  platform::ProcessOptions options;
  options.argv.push_back(own_ + program);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = project_;
  options.env = block;
  options.in = platform::StreamMode::kNull;
  options.out = platform::StreamMode::kPipe;
  options.err = platform::StreamMode::kPipe;
  platform::Process p;
  std::string error;
  if (!p.Start(options, &error)) throw std::runtime_error(error);
  RunResult r;
  // The outputs of these runs are small; read one pipe, then the other.
  r.out = ReadAll(p.StdoutFd());
  // Standard output is drained first and may be long, but standard error has to fit its pipe's
  // buffer meanwhile: a child blocked on writing it would never close standard output.
  r.err = ReadAll(p.StderrFd());
  r.code = p.Wait().value_or(-1);
  return r;
}

std::vector<std::vector<std::string>> ToolFolder::Calls() const {
  std::vector<std::vector<std::string>> calls;
  std::string log;
  // No log file means the double has not run, so the result is an empty list.
  if (!platform::ReadWholeFile(log_, log)) return calls;
  std::vector<std::string> call;
  for (const std::string& line : platform::SplitString(log, '\n')) {
    if (line.rfind("arg: ", 0) == 0) call.push_back(line.substr(5));
    // A call counts only once its end line is there. The clear gives the moved-from vector a known
    // empty state for the next call.
    if (line == "end") calls.push_back(std::move(call)), call.clear();
  }
  return calls;
}

void ToolFolder::AddAbortAtom(const std::string& display) const {
  // This path must match the one the started program derives from XDG_RUNTIME_DIR and its session,
  // or AbortRequested will not find the atom.
  const std::string folder = platform::JoinPath(
      runtime_, "qentra/" + (display.empty() ? platform::SessionKey()
                                             : platform::DisplaySessionKey(display)));
  platform::MakeDirectories(folder, 0700);
  platform::AtomTable table(folder, "atoms");
  if (table.Add("IdeQnsConsoleAbortAtom") == 0) throw std::runtime_error("cannot add the atom");
}

}  // namespace wrappers_test
