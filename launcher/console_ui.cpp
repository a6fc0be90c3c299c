/*
 * Runs the loader dialog on a text terminal. CZem71Dlg makes the decisions and calls View to print
 * fields and candidates, set a timer or end the dialog; RunDialog turns typed lines and passed
 * deadlines into the dialog's OnOK, OnCancel, OnSelChange and OnTimer calls. Input goes through
 * ReadLine, which keeps unread bytes in pending_ and remembers the end of input in eof_, so the
 * dialog loop and the error prompt share one buffer and no typed line is lost between them.
 */
#include "launcher/console_ui.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <thread>

#include "launcher/loader_strings.h"
#include "launcher/zem71_dlg.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace launcher {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// The dialog's window as seen by CZem71Dlg. Its timer and end calls only record state in deadline
// and ended; RunDialog reads both on each pass and acts on them.
class ConsoleUi::View : public DialogView {
 public:
  explicit View(ConsoleUi& ui) : ui_(ui) {}

  void ShowFields(const std::string& title, const std::string& debugger,
                  const std::string& interface, const std::string& zcb_id) override {
    std::string text = DialogText(kDialogLoader, kControlGroup) + "\n";
    const std::pair<int, const std::string*> rows[] = {{kControlTitle, &title},
                                                       {kControlDebugger, &debugger},
                                                       {kControlInterface, &interface},
                                                       {kControlZcbId, &zcb_id}};
    for (const auto& [control, value] : rows)
      text += "  " + DialogText(kDialogLoader, control) + " : " + *value + "\n";
    ui_.Print(text);
  }
  void FillCandidates(const std::vector<std::string>& entries, int) override {
    std::string text = DialogText(kDialogLoader, kControlCandidates) + "\n";
    // Numbers start at 1 for the user; RunDialog subtracts 1 again before it calls OnSelChange.
    for (size_t i = 0; i < entries.size(); ++i)
      platform::StrAppendf(text, "  %zu)%s\n", i + 1, entries[i].c_str());
    ui_.Print(text);
  }
  void EnableChoice() override {
    ui_.Print("Enter starts the selected debugger; a number selects a candidate; q cancels.\n");
  }
  void OpenCandidateList() override {}
  void ShowConfiguring() override {
    ui_.Print(DialogText(kDialogLoader, kControlConfiguring) + "\n");
  }
  // A fixed point in time, not a remaining span, so lines typed meanwhile do not push the time-out
  // back.
  void StartTimer(int milliseconds) override {
    deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  }
  void StopTimer() override { deadline.reset(); }
  void EndDialog(bool) override { ended = true; }

  std::optional<Clock::time_point> deadline;
  bool ended = false;

 private:
  ConsoleUi& ui_;
};

void ConsoleUi::Print(const std::string& text) {
  std::string shown;
  // Text that cannot be converted is printed with its bytes unchanged rather than dropped.
  if (!platform::ToUtf8(text, platform::AnsiCodePage(), shown)) shown = text;
  std::fputs(shown.c_str(), out_);
  // Prompts such as "Yes/No? " end without a newline and could otherwise stay in the stream's
  // buffer while ReadLine waits.
  std::fflush(out_);
}

// Returns the next line without its line end. A negative time-out waits without limit; nullopt
// means that the time ran out or the input ended.
std::optional<std::string> ConsoleUi::ReadLine(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    // Buffered lines come before any wait, because one read can bring several: "2\n\n" gives "2"
    // now and an empty line on the next call.
    const size_t nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (eof_) {
      // A last line without a newline is still delivered, once: the exchange empties pending_, so
      // the next call reports the end.
      if (!pending_.empty()) return std::exchange(pending_, {});
      // Nothing more will be typed: only the time-out can end the wait.
      if (timeout_ms >= 0) std::this_thread::sleep_until(deadline);
      return std::nullopt;
    }
    int wait = -1;
    if (timeout_ms >= 0) {
      // Worked out anew on each pass, so an interrupted poll or half a line does not restart the
      // full time-out. With a time-out of 0 the method returns here without polling, and only
      // lines already buffered are found.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait = static_cast<int>(left);
    }
    pollfd p{in_fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return std::nullopt;
    char buffer[512];
    // A poll failure other than EINTR is treated like a read error: both set eof_, as does a read
    // of 0 bytes, and the next pass hands out what is left in pending_.
    const ssize_t n = ready > 0 ? ::read(in_fd_, buffer, sizeof buffer) : -1;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      eof_ = true;
      continue;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

int ConsoleUi::ShowLoaderError(const LoaderError& error) {
  const int dialog = error.kind == ErrorKind::kOk ? kDialogErrorOk : kDialogErrorYesNo;
  std::string text = "\a" + DialogText(dialog, kControlCaption) + "\n";
  platform::StrAppendf(text, "%s%d\n", DialogText(dialog, kControlCodeLabel).c_str(),
                       error.messageId);
  text += DialogText(dialog, kControlDescriptionLabel) + error.description + "\n";
  if (error.kind == ErrorKind::kOk) {
    // An error with nothing to decide returns at once, without waiting for a key.
    Print(text);
    return kChoiceOk;
  }
  text += DialogText(dialog, kControlYes) + "/" + DialogText(dialog, kControlNo) + "? ";
  Print(text);
  const std::optional<std::string> answer = ReadLine(-1);
  // With the input closed nobody can agree, so the answer is no; so is anything but "y" or "yes"
  // in any case.
  if (!answer) return kChoiceNo;
  const std::string word(platform::TrimSpaces(*answer));
  return platform::EqualsNoCase(word, "y") || platform::EqualsNoCase(word, "yes") ? kChoiceYes
                                                                                   : kChoiceNo;
}

void ConsoleUi::OpenHelp(const std::string& help_file) {
  if (!platform::IsRegularFile(help_file)) {
    Print(HelpFileMissingText(help_file) + "\n");
    return;
  }
  platform::ProcessOptions options;
  options.argv = {"xdg-open", help_file};
  platform::Process viewer;
  std::string error;
  // A viewer that cannot start, or gives up at once, leaves the user
  // nothing but this line: it names the manual to open by other means.
  const std::string where = HelpNotShownText(help_file);
  if (!viewer.Start(options, &error)) {
    Print(where + " (" + error + ")\n");
    return;
  }
  const std::optional<int> code = viewer.Wait();
  if (!code || *code != 0) Print(where + "\n");
}

void ConsoleUi::RunDialog(CZem71Dlg& dialog) {
  // Lives only in this call, so the dialog must not use the view after RunDialog returns.
  View view(*this);
  Print(DialogText(kDialogLoader, kControlCaption) + "\n");
  dialog.OnInitDialog(view);
  dialog.StartSearch();
  while (!view.ended) {
    int wait = -1;
    if (view.deadline) {
      // An overdue deadline is raised to 0, because ReadLine would take a negative value as a wait
      // without limit.
      wait = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(*view.deadline - Clock::now())
                 .count()));
    } else if (eof_ && pending_.empty()) {
      // Without this exit ReadLine would return at once on every pass and the loop would spin. The
      // break ends it even if OnCancel does not call EndDialog.
      dialog.OnCancel();  // no timer and no one to answer
      break;
    }
    const std::optional<std::string> line = ReadLine(wait);
    if (!line) {
      // A missing line does not prove that the time is up: ReadLine rounds down to whole
      // milliseconds and can return just before the deadline. The deadline is not cleared here, so
      // OnTimer runs again on the next pass unless the dialog stops or restarts the timer.
      if (view.deadline && Clock::now() >= *view.deadline) dialog.OnTimer();
      continue;
    }
    const std::string word(platform::TrimSpaces(*line));
    if (word.empty()) {
      dialog.OnOK();
    } else if (platform::EqualsNoCase(word, "q")) {
      dialog.OnCancel();
    } else {
      char* end = nullptr;
      const long n = std::strtol(word.c_str(), &end, 10);
      // The whole word has to be a number within the list: with three candidates "3" selects index
      // 2, while "0", "4" and "2x" are refused. A number too large for long comes back as LONG_MAX
      // and fails the size test.
      if (*end == '\0' && n >= 1 && static_cast<size_t>(n) <= dialog.Keys().size())
        dialog.OnSelChange(static_cast<int>(n - 1));
      else
        Print("No such candidate: " + word + "\n");
    }
  }
}

}  // namespace launcher
