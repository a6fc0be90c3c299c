/*
 * Takes the launcher from its own folder to a finished debugger run. Folder, INI file and
 * arguments fill the m_ fields in that order, later steps using what earlier ones set; then the
 * libraries are loaded and the dialog works on them through this object. Only the copies in a
 * LaunchChoice outlive the libraries, and LaunchDebugger turns them into INI keys, of which
 * ReadIni takes up DRIVER at the next start.
 */
#include "launcher/zem71_app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "debugger/core/settings/ini_info.h"
#include "launcher/chip_name.h"
#include "launcher/file_search.h"
#include "launcher/loader_strings.h"
#include "launcher/zem71_dlg.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace launcher {

namespace {

// The keys' texts are read into 256-byte buffers across the suite.
constexpr size_t kMaxIniText = 255;
constexpr char kLibraryPattern[] = "QntIf*.so";

std::string ReadText(const std::string& ini, const char* key) {
  std::string value = platform::IniGetString(ini, kIniSection, key);
  if (value.size() > kMaxIniText) value.resize(kMaxIniText);
  return value;
}

// The leading decimal number of a text, as "%d" reads it; nullopt when the
// text does not begin with one or it does not fit an int.
std::optional<int> LeadingNumber(const std::string& text) {
  // Text after the number is ignored, which is what DRIVER needs: "3,/opt/a.so" reads 3 and stops
  // at the comma.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so value is at most INT_MAX before the next multiplication and
    // cannot overflow the long long, however many digits follow.
    if (value > INT_MAX) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return static_cast<int>(negative ? -value : value);
}

bool OpensForReading(const std::string& path) {
  const int fd = platform::OpenRegularFile(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

// The backslash counts as a separator too. An embedded zero byte is refused because a C call would
// cut the path there and open another file than the one named.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

CZem71App::CZem71App(LoaderUi& ui) : ui_(ui) {}

CZem71App::~CZem71App() { FreeInterfaceLibraries(); }

void CZem71App::Run(const std::string& program_file, const std::vector<std::string>& args) {
  SetOwnFolder(program_file);
  ReadIni();
  if (!ParseArguments(args)) return;
  if (!FindInterfaceLibraries()) return;
  CZem71Dlg dialog(*this);
  ui_.RunDialog(dialog);
  // The dialog still holds raw pointers into the library table, which dangle from here on. Only
  // EndedWithOk and Choice are used afterwards, since they read flags and copied values.
  FreeInterfaceLibraries();
  if (dialog.EndedWithOk()) LaunchDebugger(dialog.Choice());
}

// Must come before ReadIni, which looks for the INI file in this folder and may replace
// m_strZldRoot; called later, it would undo ENV_PATH.
void CZem71App::SetOwnFolder(const std::string& program_file) {
  m_strMyDirectory = platform::FolderOf(platform::AbsolutePath(program_file)) + "/";
  trace_(1, "MyDirectory=%s\n", m_strMyDirectory.c_str());
  m_strZldRoot = m_strMyDirectory;
  m_strHelpPath = platform::StrPrintf("%sManuals/%s.html", m_strMyDirectory.c_str(),
                                      LoaderString(kIdsHelpName).c_str());
}

void CZem71App::ReadIni() {
  // A path already in the environment wins. Otherwise the launcher's own folder is tried, then the
  // configuration folder, whose file need not exist yet. The result goes into the variable, so a
  // second call takes the first branch.
  if (!platform::GetEnvOr(kIniPathVariable).empty()) {
    m_strIniPath = FindIniFile();
  } else {
    const std::string own = m_strMyDirectory + kIniFileName;
    // The bare name is looked up where the other programs look for it.
    m_strIniPath =
        OpensForReading(own) ? own : platform::JoinPath(platform::ConfigFolder(), kIniFileName);
    platform::SetEnv(kIniPathVariable, m_strIniPath);
  }
  // The present threshold is passed as the default, so a missing key leaves it as it is.
  trace_.SetThreshold(
      platform::IniGetInt(m_strIniPath, kIniSection, "DEBUG_LEVEL", trace_.Threshold()));
  trace_(1, "Ini File=%s\n", m_strIniPath.c_str());

  const std::string env_path = ReadText(m_strIniPath, "ENV_PATH");
  if (!env_path.empty()) {
    m_strZldRoot = platform::ToSlashes(env_path);
    if (m_strZldRoot.back() != '/') m_strZldRoot += '/';
    trace_(1, "Base Directory=%s\n", m_strZldRoot.c_str());
  }
  const std::string last_chip = ReadText(m_strIniPath, "LAST_CHIP");
  if (!last_chip.empty()) m_strLastChip = last_chip;
  const std::string driver = ReadText(m_strIniPath, "DRIVER");
  if (!driver.empty()) {
    // LaunchDebugger writes DRIVER as "2,/opt/a.so" or "EMULATION": the first gives 2, the second
    // has no number and leaves m_nLastInterface alone.
    if (std::optional<int> number = LeadingNumber(driver)) m_nLastInterface = *number;
    trace_(1, "Last Interface=%d\n", m_nLastInterface);
  }
}

bool CZem71App::ParseArguments(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    trace_(2, "Argument %s\n", arg.c_str());
    // Stored before it is examined, so the debugger also gets the options and file names the
    // launcher has used itself.
    m_saArguments.push_back(arg);
    if (platform::IsOptionArgument(arg)) {
      const char letter = arg.size() > 1 ? platform::AsciiUpper(arg[1]) : '\0';
      if (letter == '?' || letter == 'H') {
        ui_.OpenHelp(m_strHelpPath);
        return false;
      }
      // "-cABC" gives "ABC", while a bare "-c" clears a name set earlier. For T, a bare option
      // keeps the earlier name and only asks for emulation.
      if (letter == 'C') m_strCpuName = arg.substr(2);
      if (letter == 'T') {
        m_bEmulation = true;
        if (arg.size() > 2) m_strCpuName = arg.substr(2);
      }
      continue;
    }
    // A program file: of several names found, the last one wins.
    const auto take = [&](const std::optional<std::string>& name, const std::string& path) {
      if (!name) return;
      m_strCpuName = *name;
      trace_(2, "CPU(%s) is specified by %s\n", name->c_str(), path.c_str());
    };
    // For "demo" the order is demo.hex, demo, then demo.elf, demo. Each find overwrites
    // m_strCpuName, so an ELF result beats a HEX one, and a find from a later argument beats both.
    for (const std::string& path : {arg + ".hex", arg}) take(ChipNameFromHex(path), path);
    for (const std::string& path : {arg + ".elf", arg}) take(ChipNameFromElf(path), path);
  }
  return true;
}

bool CZem71App::FindInterfaceLibraries() {
  // The libraries load by absolute path; the debugger started later finds
  // the suite's folder on PATH too.
  std::string path = platform::GetEnvOr("PATH");
  // The folder goes last, so earlier entries keep precedence. An empty PATH is replaced outright,
  // because a leading ':' would make an empty entry, which means the current folder.
  platform::SetEnv("PATH", path.empty() ? m_strMyDirectory : path + ":" + m_strMyDirectory);

  for (const std::string& file : FindFilesRecursive(m_strMyDirectory, kLibraryPattern)) {
    if (interfaces_.size() >= kMaxInterfaces) {
      trace_(3, "More than %zu interface libraries; %s and the rest are not used\n",
             kMaxInterfaces, file.c_str());
      break;
    }
    std::string error;
    std::unique_ptr<InterfaceEntry> entry = InterfaceEntry::Load(file, &error);
    if (!entry) {
      trace_(3, "%s\n", error.c_str());
      continue;
    }
    interfaces_.push_back(std::move(entry));
  }
  if (interfaces_.empty()) {
    ShowLoaderError(ErrorKind::kOk, kIdsNoInterfaceLibrary, "QntIf???.so");
    return false;
  }
  return true;
}

void CZem71App::FreeInterfaceLibraries() { interfaces_.clear(); }

int CZem71App::ShowLoaderError(ErrorKind kind, int message_id, const std::string& argument) {
  LoaderError error;
  error.kind = kind;
  error.messageId = message_id;
  // The table text is the format and takes the argument as a string, so a '%' inside a file name
  // stays literal. A message must not ask for more than this one argument.
  error.description = platform::StrPrintf(LoaderString(message_id).c_str(), argument.c_str());
  error.helpFile = m_strHelpPath;
  return ui_.ShowLoaderError(error);
}

std::optional<int> CZem71App::LaunchDebugger(const LaunchChoice& choice) {
  // The debugger's name comes from a description file: it must name a
  // program of the suite's own folder tree.
  if (!IsPlainName(choice.debuggerName)) {
    trace_(3, "Not found\n");
    ShowLoaderError(ErrorKind::kOk, kIdsDebuggerMissing, choice.debuggerName);
    return std::nullopt;
  }
  const std::string driver = choice.emulation
                                 ? std::string("EMULATION")
                                 : platform::StrPrintf("%d,", choice.deviceIndex) +
                                       choice.libraryPath;
  const std::pair<const char*, std::string> keys[] = {{"DRIVER", driver},
                                                      {"ZCB_ID", choice.zcbId},
                                                      {"ZLD_FILE", choice.zldPath},
                                                      {"DEBUGGER", choice.debuggerName}};
  if (platform::FolderOf(m_strIniPath) == platform::ConfigFolder()) platform::EnsureConfigFolder();
  // Written one by one, and the first failure stops the launch; keys written before it keep their
  // new values.
  for (const auto& [key, value] : keys) {
    std::string error;
    if (!platform::IniWriteString(m_strIniPath, kIniSection, key, value, &error)) {
      // The debugger would start on the previous choice.
      ShowLoaderError(ErrorKind::kOk, kIdsDebuggerNotStarted, error);
      return std::nullopt;
    }
  }

  // The suite's programs all sit at the top of the tool folder.
  const std::string program = m_strMyDirectory + choice.debuggerName;
  trace_(2, "Debugger Path = %s\n", program.c_str());
  // By now the INI file already holds the new choice, and keeps it if the program turns out to be
  // missing.
  if (!OpensForReading(program)) {
    trace_(3, "Not found\n");
    ShowLoaderError(ErrorKind::kOk, kIdsDebuggerMissing, choice.debuggerName);
    return std::nullopt;
  }
  platform::ProcessOptions options;
  options.argv.push_back(program);
  options.argv.insert(options.argv.end(), m_saArguments.begin(), m_saArguments.end());
  // The debugger stays in the launcher's process group, so an interrupt of
  // the launcher reaches it too.
  options.new_process_group = false;
  platform::Process process;
  std::string error;
  if (!process.Start(options, &error)) {
    ShowLoaderError(ErrorKind::kOk, kIdsDebuggerNotStarted,
                    error.size() > 256 ? error.substr(0, 256) : error);
    return std::nullopt;
  }
  return process.Wait();
}

}  // namespace launcher
