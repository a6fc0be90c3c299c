// The launcher's console front end: the loader dialog and the error dialog
// as text on a terminal, answered by typed lines. It serves where no
// windowed front end is present, and lets scripts drive the launcher.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "launcher/loader_ui.h"

namespace launcher {

class ConsoleUi : public LoaderUi {
 public:
  // Reads answers from `in_fd`, writes to `out`.
  ConsoleUi(int in_fd, FILE* out) : in_fd_(in_fd), out_(out) {}

  int ShowLoaderError(const LoaderError& error) override;
  void OpenHelp(const std::string& help_file) override;
  void RunDialog(CZem71Dlg& dialog) override;

  // Prints text of the launcher's (ANSI) code page.
  void Print(const std::string& text);

 private:
  class View;
  // A typed line, waiting at most `timeout_ms` (-1: as long as it takes);
  // nullopt on time-out or at the end of the input (eof_ tells which).
  std::optional<std::string> ReadLine(int timeout_ms);

  int in_fd_;
  FILE* out_;
  std::string pending_;
  bool eof_ = false;
};

}  // namespace launcher
