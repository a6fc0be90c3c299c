// Arbolin, the library dependency lister: reads a linker map's cross
// reference table and reports, for every library member that defines a
// symbol, the chains of symbols and modules that pulled it into the link.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "utils/arbolin/dependency_tree.h"

namespace arbolin {

struct ArbolinOptions {
  std::string map_path;
  std::string output_path = "con";  // "con" in any case: standard output
  bool full = false;                // /FULL: no pruning, recursions shown
};

// Parses the arguments. False with `message` (errors and usage, for
// standard error) when the command line is not usable.
bool ParseArbolinArguments(const std::vector<std::string>& args, ArbolinOptions& options,
                           std::string& message);

// The report of a map text, lines ending in "\n"; paths are made absolute
// against `folder`. The first form hands the report on piece by piece.
void ArbolinReport(const std::string& map_text, bool full, const std::string& folder,
                   const ReportSink& sink);
std::string ArbolinReport(const std::string& map_text, bool full, const std::string& folder = {});

// The whole program: 0, -1 for the command line, 1 when the map cannot be
// read, 2 when the output cannot be written. The report goes to `out` when
// the output is the console, errors and usage to `err`.
int RunArbolin(const std::vector<std::string>& args,
               const std::function<void(const std::string&)>& out,
               const std::function<void(const std::string&)>& err);

}  // namespace arbolin
