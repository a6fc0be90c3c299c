// The folder a test runs the debugger in, QorQnt or its console: the
// program and the chip description copied in, the settings folder, the
// start-up batch and the INI that names them (QTMZ71.INI, which the
// debugger finds through QTMZ71_INI_PATH). Files and processes only: the
// windowed start is testing/gui/debugger_display.h. Test code only.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/temp_folder.h"

namespace testing_support {

struct DebuggerSetup {
  // The program copied in as counter.elf; none when empty.
  std::string program;
  // The chip description copied in as chips.zld, or `chip_text` written
  // there in its place when that is set.
  std::string chip_file;
  std::string chip_text;
  // ZLD_FILE names chips.zld unless cleared.
  bool write_chip_key = true;
  // The settings folder (a full path) ENV_PATH names unless cleared; its
  // QorQnt/ subfolder is made unless told not to.
  std::string settings;
  bool write_settings_key = true;
  bool make_settings_folder = true;
  // The section's first lines, "KEY=value\r\n" each (Key adds one).
  std::string lines;
  // The start-up batch's lines, written as `batch_name` and named by
  // INITIAL_BATCH; no batch when empty.
  std::string batch;
  std::string batch_name = "start.cmd";

  // `program` and `chip_file` copied in, the settings in `settings`.
  static DebuggerSetup Of(std::string program, std::string chip_file, std::string settings);
  // QorQnt's start on the simulator: the settings in the folder's
  // settings/, `batch` run at the start.
  static DebuggerSetup OnSimulator(const TempFolder& folder, std::string program,
                                   std::string chip_file, std::string batch);

  DebuggerSetup& Key(const std::string& name, const std::string& value) {
    lines += name + "=" + value + "\r\n";
    return *this;
  }
  // Writes the files into `folder`, over what an earlier call wrote.
  void Write(const TempFolder& folder) const;
};

// The INI a setup writes into `folder`, and the variable ("NAME=value")
// that names it to the debugger.
std::string DebuggerIni(const TempFolder& folder);
std::string DebuggerIniVariable(const TempFolder& folder);

// `argv` run in `folder` with this process's environment, the INI named and
// XDG_CONFIG_HOME set to `config`; a variable of `extraEnv` ("NAME=value")
// replaces the one of its name.
platform::ProcessOptions DebuggerProcess(std::vector<std::string> argv, const TempFolder& folder,
                                         const std::string& config,
                                         const std::vector<std::string>& extraEnv = {});

}  // namespace testing_support
