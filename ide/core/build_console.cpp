/*
 * Runs a queue of build commands on a worker thread, one child process after another, and gathers
 * their output in a bounded text that a window reads in slices. RunCommands starts the worker,
 * which runs each command through RunChild and closes with Finish: the end line, the log and the
 * outcome. The mutex guards the text, the outcome, the child's process group and its waiting
 * input, while the stop flags tell the worker to give up. Only one queue runs at a time. The
 * patterns at the end pick out the output lines that name a source position or an error.
 */
#include "ide/core/build_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "ide/core/ide_resources.h"
#include "ide/regex/myreg.h"
#include "platform/atom_table.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/strformat.h"

namespace ide {
namespace {

// The first nine presses ask the child to stop; the tenth kills it.
constexpr int kForcedStopPresses = 10;
// StopBuild adds the atom at each press, so the name may need more than one deletion; this bounds
// the loop.
constexpr int kMaxAtomDeletions = 100;
// After the child ended, output still held by its descendants is read for
// this long at most, so a grandchild that keeps the pipe cannot hang a build.
constexpr int kDrainAfterExitMs = 2000;

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point t) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

}  // namespace

BuildConsole::BuildConsole(Host host, std::vector<std::string> env, std::string atom_folder)
    : host_(std::move(host)), env_(std::move(env)), atom_folder_(std::move(atom_folder)) {
  DeleteAbortAtoms();
}

BuildConsole::~BuildConsole() {
  // Closing the console is a forced stop.
  if (running_) {
    // One short of the limit, so that the press counted by StopBuild is the one that kills.
    stop_count_ = kForcedStopPresses - 1;
    StopBuild();
  }
  // Outside the test above, because the worker clears running_ before it reports its result and
  // may still be using this object.
  if (worker_.joinable()) worker_.join();
  DeleteAbortAtoms();
}

// A backspace in the output takes back the last character, as on a terminal, and does nothing on
// an empty text. `lowest` records the shortest length reached: after "ab10%" the chunk "\b\b\b20%"
// leaves "ab20%" and a lowest of 2, so a reader knows that everything after "ab" has to be drawn
// again.
void BuildConsole::AppendTo(std::string& text, std::string_view chunk, size_t* lowest) {
  for (char c : chunk) {
    if (c == '\b') {
      if (!text.empty()) text.pop_back();
      if (lowest) *lowest = std::min(*lowest, text.size());
    } else {
      text.push_back(c);
    }
  }
}

// Ends lines with CR LF and leaves those that already do: "a\nb\r\n" becomes "a\r\nb\r\n".
std::string BuildConsole::LogText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

void BuildConsole::Append(std::string_view chunk) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    AppendTo(text_, chunk, &low_);
    // The text may outgrow its limit by kTrimBytes before it is cut, so the costly erase at the
    // front does not come with every chunk.
    if (text_.size() > kKeptBytes + kTrimBytes) {
      // Whole lines go, so that the text still begins with a line.
      size_t cut = text_.size() - kKeptBytes;
      // The search starts one before the cut: when the cut already falls on the start of a line,
      // that line is kept.
      const size_t nl = text_.find('\n', cut - 1);
      if (nl != std::string::npos && nl + 1 < text_.size()) cut = nl + 1;
      text_.erase(0, cut);
      dropped_ += cut;
      low_ = low_ > cut ? low_ - cut : 0;
    }
  }
  // Called after the lock is released: a host that reads the text from here would otherwise block
  // on the same mutex.
  if (host_.on_text) host_.on_text();
}

std::string BuildConsole::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

// The reader passes how much it has shown and the dropped_total of its last slice; it keeps the
// first `kept` bytes and puts `text` after them. With 100 shown and 30 dropped since, 70 are left;
// if backspaces reached down to 60, kept is 60 and the text starts there. When `max` cuts the text
// short, `total` shows that more is waiting.
BuildConsole::Slice BuildConsole::TextSince(size_t shown, size_t max, uint64_t dropped_seen) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slice s;
  s.dropped = dropped_ > dropped_seen ? dropped_ - dropped_seen : 0;
  s.dropped_total = dropped_;
  shown = shown > s.dropped ? shown - static_cast<size_t>(s.dropped) : 0;
  s.kept = std::min({shown, low_, text_.size()});
  s.text = text_.substr(s.kept, max);
  s.total = text_.size();
  // Starts a new record of the shortest length, counted from this read.
  low_ = text_.size();
  return s;
}

void BuildConsole::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string().swap(text_);  // a long build's buffer goes with it
  // Makes the next TextSince keep nothing of what was shown. dropped_ is left alone, as readers
  // compare it with the total they saw last.
  low_ = 0;
}

ConsoleOutcome BuildConsole::LastOutcome() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outcome_;
}

int BuildConsole::LastExitCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exit_code_;
}

// The atom is the stop request to a running child. It is removed before and after each child, so
// that a request left over does not meet the next one. Without an atom folder there is nothing to
// remove.
void BuildConsole::DeleteAbortAtoms() {
  if (atom_folder_.empty()) return;
  platform::AtomTable atoms(atom_folder_, "atoms");
  for (int i = 0; i < kMaxAtomDeletions; ++i) {
    platform::Atom atom = atoms.Find(kAbortAtomName);
    if (atom == 0 || !atoms.Delete(atom)) break;
  }
}

bool BuildConsole::RunCommands(ConsoleQueue queue) {
  if (running_) return false;
  // A worker that has ended must still be joined, since assigning to a joinable thread ends the
  // program. The join also lets the old worker clear reporting_ before it is set again below.
  if (worker_.joinable()) worker_.join();
  if (!queue.quiet) Clear();
  stop_count_ = 0;
  aborted_ = false;
  killed_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = ConsoleOutcome::kNone;
    exit_code_ = 0;
    reporting_ = true;
  }
  // Set before the thread starts, so that a second call is turned away at once and the worker's
  // own clearing cannot come first.
  running_ = true;
  worker_ = std::thread(&BuildConsole::Worker, this, std::move(queue));
  return true;
}

bool BuildConsole::Refuse(const ConsoleQueue& queue, const std::string& text) {
  if (running_) return false;
  if (worker_.joinable()) worker_.join();
  if (!queue.quiet) Clear();
  Append(text + "\n");
  // Only the title and quiet are taken over: without a log path and follow-up ids, a refused build
  // leaves the earlier log as it is.
  ConsoleQueue ended;
  ended.title = queue.title;
  ended.quiet = queue.quiet;
  Finish(ended, ConsoleOutcome::kError, 0);
  return true;
}

// Returns the number of presses so far, or 0 when nothing runs. aborted_ keeps the worker from
// starting the next command, the atom asks the present child to end, and the last press kills.
int BuildConsole::StopBuild() {
  if (!running_) return 0;
  const int presses = ++stop_count_;
  aborted_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  if (presses >= kForcedStopPresses) {
    killed_ = true;
    // The negative number addresses the whole process group, so programs started by the child end
    // too; this relies on new_process_group in RunChild.
    if (child_group_ > 0) ::kill(-child_group_, SIGKILL);
    return presses;
  }
  if (child_group_ > 0 && !atom_folder_.empty()) {
    platform::AtomTable(atom_folder_, "atoms").Add(kAbortAtomName);
  }
  return presses;
}

void BuildConsole::SendInput(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a child the text is dropped. RunChild's loop writes it when the child can take it.
  if (child_group_ > 0) pending_input_.append(text);
}

bool BuildConsole::WaitIdle(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // running_ ends before the host is told the result and reporting_ after, so both must be clear
  // for the result to have been handled.
  const bool idle = idle_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                   [this] { return !running_ && !reporting_; });
  return idle;
}

// Gives the exit code, or nothing when the child did not start or was killed; the worker tells
// these two apart by killed_.
std::optional<int> BuildConsole::RunChild(const ConsoleCommand& command, bool quiet) {
  DeleteAbortAtoms();
  platform::ProcessOptions options;
  options.argv = command.argv;
  options.cwd = command.folder;
  options.env = env_;
  options.in = platform::StreamMode::kPipe;
  options.out = platform::StreamMode::kPipe;
  options.err = platform::StreamMode::kStdout;
  options.new_process_group = true;
  platform::Process child;
  std::string error;
  if (command.argv.empty() || !child.Start(options, &error)) {
    if (host_.message) {
      std::string line;
      for (const std::string& a : command.argv) line += (line.empty() ? "" : " ") + a;
      host_.message(ide::Text(kStrBuildToolNotStarted) + "\n" + line +
                    (error.empty() ? "" : "\n" + error));
    }
    return std::nullopt;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on StopBuild and SendInput reach the child.
    child_group_ = child.Pid();
    // A fresh stdin per child: nothing typed earlier reaches it.
    pending_input_ = command.input;
  }
  // Standard input is written as the child takes it, never blocking the
  // reading of its output.
  ::signal(SIGPIPE, SIG_IGN);
  const int in_fd = child.StdinFd();
  if (in_fd >= 0) ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  bool input_open = in_fd >= 0;

  char buffer[1000];
  std::optional<int> code;
  Clock::time_point exited;
  while (!killed_) {
    // The exit does not end the loop, since output may still be in the pipe; it only starts the
    // drain time.
    if (!code && !child.Running()) {
      code = child.ExitCode();
      exited = Clock::now();
    }
    if (code && MsSince(exited) > kDrainAfterExitMs) break;
    bool want_write = false;
    if (input_open && !code) {
      std::lock_guard<std::mutex> lock(mutex_);
      want_write = !pending_input_.empty();
    }
    // poll skips a negative descriptor. The input is watched only while text waits, because an
    // empty pipe is always writable and the loop would spin.
    pollfd fds[2] = {{child.StdoutFd(), POLLIN, 0}, {want_write ? in_fd : -1, POLLOUT, 0}};
    // The 50 ms limit lets a silent child's exit, a kill or new input be noticed.
    const int ready = ::poll(fds, 2, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) {
      std::lock_guard<std::mutex> lock(mutex_);
      const ssize_t n = ::write(in_fd, pending_input_.data(), pending_input_.size());
      if (n > 0) {
        pending_input_.erase(0, static_cast<size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // The child closed its input: what it was sent is dropped.
        pending_input_.clear();
        input_open = false;
      }
    }
    // A hang-up counts as readable: the read then gives 0, which ends the loop.
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::read(child.StdoutFd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of output, or a read error: never spin on it
    // Quiet output is read all the same, or the child would block on a full pipe.
    if (!quiet && !killed_) Append(std::string_view(buffer, static_cast<size_t>(n)));
  }
  if (!code) code = child.Wait(-1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    child_group_ = -1;
    pending_input_.clear();
  }
  child.CloseStdin();
  DeleteAbortAtoms();
  if (killed_) return std::nullopt;
  // An exit code that cannot be had is a failure, never a success.
  return code ? *code : -1;
}

// Returns the follow-up id, 0 for none. A command that failed to start gets neither an end line
// nor a log.
int BuildConsole::Finish(const ConsoleQueue& queue, ConsoleOutcome outcome, int code) {
  int follow_up = 0;
  const char* line = nullptr;
  // A killed build ends with the same line, so that the user sees it ended;
  // it has no follow-up either.
  if (outcome == ConsoleOutcome::kAborted || outcome == ConsoleOutcome::kKilled) {
    line = "    ===== %s is aborted =====";
  } else if (outcome == ConsoleOutcome::kError) {
    line = "    ===== %s complete with error =====";
    follow_up = queue.error_id;
  } else if (outcome == ConsoleOutcome::kSuccess) {
    line = "    ===== %s complete without error =====";
    follow_up = queue.success_id;
  }
  if (!queue.quiet && line) {
    Append("\n" + platform::StrPrintf(line, queue.title.c_str()) + "\n");
    // Written after the end line so that the log holds it; output already trimmed from the text is
    // missing there too.
    if (!queue.log_path.empty()) platform::AtomicWriteFile(queue.log_path, LogText(Text()));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = outcome;
    exit_code_ = code;
  }
  return follow_up;
}

void BuildConsole::Worker(ConsoleQueue queue) {
  ConsoleOutcome outcome = ConsoleOutcome::kSuccess;
  int code = 0;
  for (const ConsoleCommand& command : queue.commands) {
    if (aborted_) break;
    std::optional<int> result = RunChild(command, queue.quiet);
    // Tested before the missing result, which a killed child gives as well.
    if (killed_) {
      outcome = ConsoleOutcome::kKilled;
      break;
    }
    if (!result) {
      outcome = ConsoleOutcome::kStartFailed;
      break;
    }
    code = *result;
    if (code != 0) {
      outcome = ConsoleOutcome::kError;
      break;
    }
  }
  // A stop outranks the child's exit code, because a child that was asked to stop often ends with
  // an error of its own.
  if (aborted_ && outcome != ConsoleOutcome::kKilled) outcome = ConsoleOutcome::kAborted;
  const int follow_up = Finish(queue, outcome, code);
  // Idle before the result is told: its follow-up command may start the next
  // queue at once, on whichever thread runs it.
  running_ = false;
  // A failed start is not reported here: RunChild has already told the host through its message.
  if (host_.on_result && outcome != ConsoleOutcome::kStartFailed) host_.on_result(outcome, follow_up);
  std::lock_guard<std::mutex> lock(mutex_);
  reporting_ = false;
  idle_.notify_all();
}

BuildOutputPatterns::BuildOutputPatterns()
    : file_line_(MyRegCompile("^([^\\x00-\\x20\\*\\?\"<>\\|]+?\\.[a-z]+):([0-9]+):", true)),
      error_(MyRegCompile("\\*\\*.*(ERROR)|(WARNING)", true)),
      cygdrive_(MyRegCompile("^/cygdrive/([a-z])/(.*)$", true)),
      spaced_file_line_(MyRegCompile("^(/[^\\x00-\\x1f\\*\\?\"<>\\|:]+?\\.[a-z]+):([0-9]+):", true)),
      tool_error_(MyRegCompile("^[^\\x00-\\x20:]+: (fatal )?error: ", true)) {}

BuildOutputPatterns::~BuildOutputPatterns() {
  MyRegFree(file_line_);
  MyRegFree(error_);
  MyRegFree(cygdrive_);
  MyRegFree(spaced_file_line_);
  MyRegFree(tool_error_);
}

// Positions are tried first, so "main.c:12: error: x" is blue and "cc1: fatal error: x", which
// names no line, is red. Only the first 1000 bytes are searched.
BuildOutputPatterns::Colour BuildOutputPatterns::Classify(std::string_view line) const {
  line = line.substr(0, 1000);
  if (file_line_ && MyRegSearch(0, file_line_, line, nullptr)) return Colour::kBlue;
  if (spaced_file_line_ && MyRegSearch(0, spaced_file_line_, line, nullptr)) return Colour::kBlue;
  if (error_ && MyRegSearch(0, error_, line, nullptr)) return Colour::kRed;
  if (tool_error_ && MyRegSearch(0, tool_error_, line, nullptr)) return Colour::kRed;
  return Colour::kPlain;
}

std::optional<BuildOutputPatterns::Position> BuildOutputPatterns::FileLine(
    std::string_view line) const {
  line = line.substr(0, 1000);
  Position pos;
  std::string number;
  auto take = [&](MYREG* pattern) {
    return pattern && MyRegSearch(1, pattern, line, &pos.file) && MyRegSearch(2, pattern, line, &number);
  };
  if (!take(file_line_) && !take(spaced_file_line_)) return std::nullopt;
  // Nine digits always fit in 32 bits; ten may not.
  if (number.empty() || number.size() > 9) return std::nullopt;
  pos.line = static_cast<unsigned>(std::strtoul(number.c_str(), nullptr, 10));
  std::string drive, rest;
  if (cygdrive_ && MyRegSearch(1, cygdrive_, pos.file, &drive) &&
      MyRegSearch(2, cygdrive_, pos.file, &rest)) {
    // "/cygdrive/c/work/main.c" becomes "c:/work/main.c", but only when that file exists;
    // otherwise the name stays as printed.
    const std::string rewritten = drive + ":/" + rest;
    if (platform::IsRegularFile(rewritten)) pos.file = rewritten;
  }
  return pos;
}

}  // namespace ide
