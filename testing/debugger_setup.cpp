/*
 * Lays out the folder a debugger runs in and builds the options of the process started there. The
 * factories fill a setup that the caller may still change, and Write then turns it into files.
 * DebuggerProcess uses the same folder as working directory and names its INI in the environment,
 * so Write has to come before the process starts.
 */
#include "testing/debugger_setup.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace testing_support {

DebuggerSetup DebuggerSetup::Of(std::string program, std::string chip_file, std::string settings) {
  DebuggerSetup setup;
  setup.program = std::move(program);
  setup.chip_file = std::move(chip_file);
  setup.settings = std::move(settings);
  return setup;
}

DebuggerSetup DebuggerSetup::OnSimulator(const TempFolder& folder, std::string program,
                                         std::string chip_file, std::string batch) {
  DebuggerSetup setup = Of(std::move(program), std::move(chip_file), folder.File("settings"));
  setup.Key("DRIVER", "EMULATION");
  setup.batch = std::move(batch);
  return setup;
}

void DebuggerSetup::Write(const TempFolder& folder) const {
  namespace fs = std::filesystem;
  const auto overwrite = fs::copy_options::overwrite_existing;
  if (!program.empty()) fs::copy_file(program, folder.File("counter.elf"), overwrite);
  if (chip_text.empty()) {
    if (!chip_file.empty()) fs::copy_file(chip_file, folder.File("chips.zld"), overwrite);
  } else {
    folder.Write("chips.zld", chip_text);
  }
  if (make_settings_folder && !settings.empty()) fs::create_directories(settings + "/QorQnt");
  // The next key is appended straight after `lines`, so each of its entries must bring its own
  // line end.
  std::string ini = "[DIVAR_ZEM71]\r\n" + lines;
  if (write_chip_key) ini += "ZLD_FILE=" + folder.File("chips.zld") + "\r\n";
  if (write_settings_key) ini += "ENV_PATH=" + settings + "\r\n";
  // The batch file is written while its INI line is being built; what folder.Write returns becomes
  // the key's value.
  if (!batch.empty()) ini += "INITIAL_BATCH=" + folder.Write(batch_name, batch) + "\r\n";
  folder.Write("QTMZ71.INI", ini);
}

// This must stay the name that Write gives the INI, or the variable would name another file.
std::string DebuggerIni(const TempFolder& folder) { return folder.File("QTMZ71.INI"); }

std::string DebuggerIniVariable(const TempFolder& folder) {
  return "QTMZ71_INI_PATH=" + DebuggerIni(folder);
}

platform::ProcessOptions DebuggerProcess(std::vector<std::string> argv, const TempFolder& folder,
                                         const std::string& config,
                                         const std::vector<std::string>& extraEnv) {
  platform::ProcessOptions options;
  options.argv = std::move(argv);
  options.cwd = folder.Path();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(DebuggerIniVariable(folder));
  env.push_back("XDG_CONFIG_HOME=" + config);
  // Runs after the two variables above are added, so an extra can replace those too. The name
  // keeps its "=": "HOME=/x" removes "HOME=/y" but leaves "HOMEPAGE=z". An entry needs that "=",
  // as an empty name would match every variable.
  for (const std::string& extra : extraEnv) {
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(extra);
  }
  options.env = std::move(env);
  return options;
}

}  // namespace testing_support
