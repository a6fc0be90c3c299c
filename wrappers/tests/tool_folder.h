// A temporary tool folder for runs of the built wrappers: copies of the
// programs (the wrappers find the tool chain below their own file, and
// /proc/self/exe resolves links, so they are copied, not linked), the tool
// chain's test double or the stand-in below them, a project folder to run
// in, and a private runtime folder so the abort atom of one test is not seen
// by another.
#pragma once

#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace wrappers_test {

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

class ToolFolder {
 public:
  ToolFolder();

  const std::string& Own() const { return own_; }          // ends with '/'
  const std::string& Project() const { return project_; }  // the runs' working folder
  const std::string& Runtime() const { return runtime_; }
  std::string Temp(const std::string& name) const { return temp_.File(name); }

  // A program of the built suite, copied to the top of the tool folder.
  void Install(const std::string& program);
  // The test double as qentra-elf-gcc, and as qentra-elf-g++ behind a
  // script that puts "--g++" in front of its arguments, so the log tells
  // the two apart.
  void InstallDouble();
  // The stand-in driver as qentra-elf-gcc.
  void InstallStandIn();
  // Writes a file below the tool folder ("KiwanLib/x.ldr") or the project.
  std::string WriteOwn(const std::string& relative, const std::string& bytes) const;
  std::string WriteProject(const std::string& relative, const std::string& bytes) const;

  // Runs a program of the tool folder in the project folder. `env` entries
  // "NAME=value" are added; a bare "NAME" removes the variable. The base
  // environment has no verbose flag, a single-byte locale and the double's
  // log in the temporary folder.
  RunResult Run(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const;

  // The double's calls, each the list of its arguments.
  std::vector<std::vector<std::string>> Calls() const;
  // Adds the abort atom to this folder's runtime table of the session the
  // runs have by default (this process's), or of the X display `display`.
  void AddAbortAtom(const std::string& display = {}) const;

 private:
  testing_support::TempFolder temp_;
  std::string own_, project_, runtime_, log_;
};

// Writes a file, making its folder; returns the path.
std::string WriteFile(const std::string& path, const std::string& bytes);
// A file of the source tree.
std::string SourcePath(const std::string& relative);

}  // namespace wrappers_test
