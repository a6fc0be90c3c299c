/*
 * Carries out one installer run: takes the instance lock, turns the command line and the files
 * beside the program into installer arguments, writes the carried bytes into a new temporary
 * folder and runs them from there. Local objects own the lock and the folder and release them in
 * their destructors, so an early return needs no cleanup of its own. Steps that fail before the
 * installer runs return this program's exit codes; once it has run, its own code is passed on
 * unchanged.
 */
#include "firmware/drivalo/drivalo_app.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "firmware/drivalo/drivalo_options.h"
#include "firmware/drivalo/udev_rules.h"
#include "platform/debug_out.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/strformat.h"
#include "platform/user_folders.h"

namespace drivalo {

namespace {

// Drops newlines at the end but keeps inner ones, so "Internal Error\nFail to ...\n" still shows
// as two lines.
std::string Trimmed(const std::string& text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

void Say(const std::string& text) { platform::OutputDebugLine(Trimmed(text)); }

// The single-instance lock: held while the descriptor is open.
class InstanceLock {
 public:
  // False when another instance holds it; `failed` when it cannot be made.
  bool Take(bool* failed) {
    *failed = false;
    const std::string folder = platform::RuntimeFolder();
    if (folder.empty()) {
      *failed = true;
      return false;
    }
    // O_CLOEXEC matters to the lock: flock belongs to the open file description, so a child
    // inheriting the descriptor could keep the lock held after this program ends.
    fd_ = open((folder + "/Drivalo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
               0600);
    if (fd_ < 0) {
      *failed = true;
      return false;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, which means another instance; a
    // different error sets `failed`.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      *failed = errno != EWOULDBLOCK;
      return false;
    }
    return true;
  }
  ~InstanceLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

// A private folder (0700) for the run's files, removed with them at the end.
class TempFolder {
 public:
  bool Make() {
    std::string base = platform::GetEnvOr("TMPDIR", "/tmp");
    std::string pattern = base + "/Drivalo-XXXXXX";
    // mkdtemp fills in the six X characters in place. path_ is set only on success, so after a
    // failure the destructor removes nothing.
    if (!mkdtemp(pattern.data())) return false;
    path_ = pattern;
    return true;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes the installer as a new file and reads it back, so what runs is
// exactly what the program carries.
bool WriteInstaller(const std::string& path, std::span<const uint8_t> bytes) {
  // O_EXCL turns an existing file of that name into an error instead of reusing it.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take fewer bytes than asked, so each round continues at `done`; an error leaves
  // `done` short and the size test after the loop fails.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The descriptor has to be closed before the installer starts, as Linux refuses to execute a
  // file open for writing (ETXTBSY).
  const bool written = done == bytes.size() && close(fd) == 0;
  if (!written) return false;
  std::string back;
  return platform::ReadWholeFile(path, back, nullptr, bytes.size() + 1) &&
         back.size() == bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(back.data()));
}

}  // namespace

// Arguments and settings are read before the temporary folder is made, so a bad option never
// creates one. Locals are destroyed in reverse order, so the folder is removed while the lock is
// still held.
int RunDrivalo(const DrivaloRun& run) {
  // An error the user must see: the debug output and, with a display, a
  // window.
  auto Say = [&run](const std::string& text) {
    drivalo::Say(text);
    if (run.show_window) run.show_window(Trimmed(text), true);
  };
  InstanceLock lock;
  bool lock_failed = false;
  if (!lock.Take(&lock_failed)) {
    if (lock_failed) {
      Say("Internal Error\nFail to create semaphore.\n");
      return kExitInternal;
    }
    drivalo::Say("Drivalo is already running.\n");  // quietly
    return kExitRunning;
  }

  CommandLine command;
  std::string message;
  if (!ParseCommandLine(run.args, &command, &message)) {
    Say(message);
    return kExitFailure;
  }
  // Without /L the installer takes the language of the same locale.
  std::vector<std::string> options = command.passed;
  // The installer compares this text with "0x0411", so the id is always sent with four hexadecimal
  // digits: 1041 and 0x411 both become 0x0411.
  if (command.lcid) {
    options.push_back("/L");
    options.push_back(platform::StrPrintf("0x%04X", *command.lcid));
  }

  const std::string own_folder = platform::FolderOf(run.program_path);
  const std::string own_name = platform::SplitPath(run.program_path).name;
  const std::string xml_path = platform::JoinPath(own_folder, own_name + ".xml");
  std::string xml;
  if (platform::IsRegularFile(xml_path)) {
    if (!platform::ReadWholeFile(xml_path, xml, nullptr, 16 << 20)) {
      Say(platform::StrPrintf("Internal Error\nFail to read %s\n", xml_path.c_str()));
      return kExitSystem;
    }
    // /L is not among the options accepted from the XML, so the comment cannot change the
    // language.
    std::vector<std::string> refused;
    for (std::string& option : OptionsFromXml(xml, &refused)) options.push_back(std::move(option));
    for (const std::string& word : refused)
      drivalo::Say(platform::StrPrintf("%s in %s is not an installer option; left out.", word.c_str(),
                              xml_path.c_str()));
  }
  std::string rules_folder = platform::IniGetString(
      platform::JoinPath(own_folder, own_name + ".ini"), kSettingsSection, kRulesFolderKey);
  if (rules_folder.empty()) rules_folder = kSystemRulesFolder;

  TempFolder temp;
  if (!temp.Make()) {
    Say("Internal Error\nFail to get temporary directory.\n");
    return kExitSystem;
  }
  const std::string installer = temp.path() + "/" + kInstallerName;
  if (run.installer.empty()) {
    Say("Internal Error\nFail to get the installer binary.\n");
    return kExitInternal;
  }
  if (!WriteInstaller(installer, run.installer)) {
    Say(platform::StrPrintf("Internal Error\nFail to write %s.\n", installer.c_str()));
    return kExitSystem;
  }

  platform::ProcessOptions process_options;
  process_options.argv = {installer};
  process_options.argv.insert(process_options.argv.end(), options.begin(), options.end());
  // The ids files lie in the tool folder, above this program's own.
  const std::string tool_folder = platform::FolderOf(own_folder);
  // Each switch is followed by its value, since the installer takes the next argument as the
  // folder. Without a parent folder, own_folder serves for the ids files.
  for (const std::string& arg :
       {std::string("--ids-folder"), tool_folder.empty() ? own_folder : tool_folder,
        std::string("--rules-folder"), rules_folder})
    process_options.argv.push_back(arg);
  process_options.new_process_group = false;
  process_options.in = platform::StreamMode::kNull;
  // Standard error joins standard output in one pipe, so `report` holds both and the exit code
  // decides which stream it is printed to.
  process_options.out = platform::StreamMode::kPipe;
  process_options.err = platform::StreamMode::kStdout;
  std::string report, error;
  const std::optional<int> code = platform::RunAndCapture(process_options, report, &error);
  if (!code) {
    Say(platform::StrPrintf("Internal Error\nFail to start %s\n", installer.c_str()));
    return kExitSystem;
  }
  // The installer's report: a window where one can be shown, else the
  // standard streams.
  if (!report.empty() && !(run.show_window && run.show_window(Trimmed(report), *code != 0)))
    fputs(report.c_str(), *code == 0 ? stdout : stderr);
  return *code;
}

}  // namespace drivalo
