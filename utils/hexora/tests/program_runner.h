// Runs the built converter as a child in a test's own folder, with its own
// runtime folder (so no other run's abort atom reaches it) and TZ=UTC.
#pragma once

#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace hexora_test {

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

class ProgramFolder {
 public:
  ProgramFolder();

  const std::string& Path() const { return temp_.Path(); }
  std::string File(const std::string& name) const { return temp_.File(name); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    return temp_.Write(name, bytes);
  }
  std::string Read(const std::string& name) const { return temp_.Read(name); }

  // Hexora with `args`, started in the folder. `env` entries "NAME=value"
  // are set, a bare "NAME" is removed.
  RunResult Run(const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) const;
  // The same, killed after `seconds` (exit code 137 then): for runs that
  // could wait for ever.
  RunResult RunWithin(const std::vector<std::string>& args, int seconds) const;
  // The same with files limited to `blocks` of 512 bytes, as on a nearly
  // full disk: writes past it fail (EFBIG) instead of ending the program.
  RunResult RunOnFullDisk(const std::vector<std::string>& args, int blocks) const;
  // Raises the build abort atom in this folder's runtime folder.
  void AddAbortAtom() const;

 private:
  RunResult Start(const std::vector<std::string>& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env) const;

  testing_support::TempFolder temp_;
  std::string runtime_;
};

// Runs an outside program to its end; its standard output, or a failure.
RunResult RunTool(const std::vector<std::string>& argv);

}  // namespace hexora_test
