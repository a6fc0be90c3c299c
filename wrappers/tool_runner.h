// The runtime the compiler drivers, the link driver and Pipora share: the
// wrapper's own folder, verbose mode, the item list that becomes the tool's
// argument vector, and the run of the tool with its exit code passed back.
//
// The tool starts from the item list as its argument vector; nothing goes
// through a shell and items are never re-split, so an item with a blank
// reaches the tool as one argument. The quoted command line exists only as
// the verbose display.
//
// Exit codes are the low 8 bits here: a tool that cannot be started gives
// kExitStartFailure (-1), which the shell, make and the IDE see as 255.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wrappers {

inline constexpr int kExitUsage = 0;
inline constexpr int kExitMissingFile = 9;  // tool, package or linker script
inline constexpr int kExitAborted = 128;
inline constexpr int kExitStartFailure = -1;

// The folder of the tool chain's programs below the wrappers' own folder.
inline constexpr char kToolChainBin[] = "H-x86_64-pc-linux-gnu/bin/";

// Set by the environment variable KIWAN_GCC_STUB_DEBUG (any value).
bool VerboseFromEnvironment();

// The Stop Build signal of the IDE's console: true when the user's global
// atom "IdeQnsConsoleAbortAtom" exists.
bool AbortRequested();
// The common start of the drivers: when the abort atom exists, prints
// "** Program Aborted!\n" to standard output and returns true (the caller
// exits with kExitAborted).
bool ReportAbort();

// The folder of the running program file, with a trailing '/'.
std::string GetOwnDirectory(bool verbose);

// What the runner starts: the items (item 0 is the tool's path), pipe mode
// (--pipora) and verbose mode.
class ToolRunner {
 public:
  explicit ToolRunner(size_t max_items) : max_items_(max_items) {}

  bool verbose = false;
  bool pipe_mode = false;

  // Appends an item; false when the list is full (the item is dropped).
  bool AddItem(std::string item);
  const std::vector<std::string>& Items() const { return items_; }
  size_t ItemLengthSum() const { return length_sum_; }
  bool Overflowed() const { return overflowed_; }

  // Every item in double quotes, separated by one blank: the verbose display.
  std::string CommandLine() const;

  // Starts item 0 with the items as its argument vector, waits for it and
  // returns its exit code (kExitStartFailure when it cannot be started,
  // after "ERROR : Fail to execute %s\n" on standard error).
  int RunToolChain() const;

 private:
  size_t max_items_;
  bool overflowed_ = false;
  size_t length_sum_ = 0;
  std::vector<std::string> items_;
};

// Copies the child's merged output from `fd` to standard output until the
// pipe's end, dropping every carriage return, so line ends arrive as line
// feeds.
void PipeReader(int fd);

// Runs `argv` (standard input inherited) and returns its exit code. With
// `piped` its standard output and error share one pipe that PipeReader
// copies; the run ends when the child has ended and the pipe is drained, so
// no output is lost. `started` is false (and `error` set) when the program
// cannot be started.
int RunProgram(const std::vector<std::string>& argv, bool piped, bool& started,
               std::string* error);

}  // namespace wrappers
