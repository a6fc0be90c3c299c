#include "debugger/core/settings/ini_info.h"

#include "debugger/core/settings/value_scanner.h"
#include "platform/env.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace {

// Texts are read into 256-byte buffers by the other programs of the suite
// too, so a longer value is cut the same way everywhere.
constexpr size_t kMaxIniText = 255;

int YesFlag(const std::string& value) { return platform::EqualsNoCase(value, "YES") ? 1 : 0; }

}  // namespace

std::string FindIniFile() {
  std::string path = platform::GetEnvOr(kIniPathVariable);
  if (path.empty()) path = kIniFileName;
  path = platform::ToSlashes(path);
  if (path.find('/') == std::string::npos) path = platform::JoinPath(platform::ConfigFolder(), path);
  return path;
}

std::string MakeFolderPath(const std::string& folder) {
  std::string path = platform::ToSlashes(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

CIniInfo::CIniInfo() : m_strIniPath(FindIniFile()) {
  m_nDebugLevel = platform::IniGetInt(m_strIniPath, kIniSection, "DEBUG_LEVEL", 3);
}

namespace {

std::string ReadText(const platform::IniDocument& ini, const char* key, const char* def = "") {
  std::string value = platform::IniGetString(ini, kIniSection, key, def);
  if (value.size() > kMaxIniText) value.resize(kMaxIniText);
  return value;
}

}  // namespace

void CIniInfo::Load() {
  // One read of the file for all its keys.
  const platform::IniDocument ini = platform::IniReadDocument(m_strIniPath, &m_strIniProblem);
  // A file named on purpose that cannot be read is worth a word; the usual
  // INI that a new user has not made yet is not.
  if (platform::GetEnvOr(kIniPathVariable).empty()) m_strIniProblem.clear();
  m_strZcbId = ReadText(ini, "ZCB_ID");
  m_strZldFile = ReadText(ini, "ZLD_FILE");

  const std::string driver = ReadText(ini, "DRIVER", "EMULATION");
  if (!driver.empty()) {
    // "%d,%s": a device number, a comma and a library path, which is all of
    // the rest so a path with blanks stays whole.
    ValueScanner scan(driver);
    int number = 0;
    std::string word;
    if (scan.Decimal(number) && scan.Literal(',')) {
      const std::string rest(scan.Rest());
      if (scan.Word(word, rest.size())) {
        m_nDriverNo = number;
        m_strDriverPath = rest;
        m_bEmulation = 0;
      }
    }
    if (scan.Fields() < 2) {
      if (!platform::EqualsNoCase(driver, "EMULATION")) m_strDriverNotUnderstood = driver;
      m_nDriverNo = 0;
      m_strDriverPath = "Emulation";
      m_bEmulation = 1;
    }
  }

  m_nCkDivLimit = platform::IniGetInt(ini, kIniSection, "CKDIVLIMIT", m_nCkDivLimit);
  m_nFontSize = platform::IniGetInt(ini, kIniSection, "FONT_SIZE", 0);
  m_strEnvPath = ReadText(ini, "ENV_PATH");
  m_strInitialBatch = ReadText(ini, "INITIAL_BATCH");

  struct FlagKey {
    const char* key;
    int CIniInfo::*field;
  };
  static const FlagKey kFlagKeys[] = {
      {"RAM_RANDOM", &CIniInfo::m_bRamRandom},
      {"NET_COPY", &CIniInfo::m_bNetCopy},
      {"USE_WHEEL", &CIniInfo::m_bUseWheel},
      {"UTF8_PATH", &CIniInfo::m_bUtf8Path},
  };
  for (const FlagKey& f : kFlagKeys) {
    const std::string value = ReadText(ini, f.key);
    if (!value.empty()) this->*f.field = YesFlag(value);
  }

  const std::string zpi = ReadText(ini, "ZPI_VERSION");
  if (!zpi.empty()) {
    uint32_t version = 0;
    if (ValueScanner(zpi).Hex(version)) m_nZpiVersion = static_cast<int>(version);
  }

  for (int i = 1; i <= 9; ++i) {
    const std::string dir = ReadText(ini, platform::StrPrintf("SOURCE_DIRECTORY%d", i).c_str());
    if (!dir.empty()) m_saSourceDirs.push_back(MakeFolderPath(dir));
  }
}

void CIniInfo::ParseCommandLine(int argc, const char* const argv[]) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ParseCommandLine(args);
}

void CIniInfo::ParseCommandLine(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (!platform::IsOptionArgument(arg)) {
      m_strLoadFile = arg;
      continue;
    }
    const char letter = arg.size() > 1 ? platform::AsciiUpper(arg[1]) : '\0';
    const std::string value = arg.size() > 2 ? arg.substr(2) : std::string();
    switch (letter) {
      case '$': m_bNetCopy = !m_bNetCopy; break;
      case '8': m_bUtf8Path = !m_bUtf8Path; break;
      case 'B': m_strInitialBatch = value; break;
      case 'E': m_strEnvPath = value; break;
      case 'F': ValueScanner(value).Decimal(m_nFontSize); break;
      case 'O': m_bOptionO = !m_bOptionO; break;
      case 'R': m_bRamRandom = !m_bRamRandom; break;
      case 'S':
        // An empty value would name the root folder; there is nothing to add.
        if (!value.empty()) m_saSourceDirs.push_back(MakeFolderPath(value));
        break;
      case 'T': m_bEmulation = 1; break;
      case 'W': m_bUseWheel = !m_bUseWheel; break;
      case 'X': {
        uint32_t version = 0;
        if (ValueScanner(value).Hex(version)) m_nZpiVersion = static_cast<int>(version);
        break;
      }
      default: break;  // unknown options are ignored
    }
  }
}

bool CIniInfo::SaveFontSize(int size, const InfoBox& info_box, std::string* error) {
  if (size == m_nFontSize) return true;
  if (info_box) info_box(kIdsFontAfterRestart, kIdsSelectFont);
  // The configuration folder is made on first use, as the system folder it
  // stands in for always exists.
  if (platform::FolderOf(m_strIniPath) == platform::ConfigFolder()) {
    platform::EnsureConfigFolder(error);
  }
  return platform::IniWriteInt(m_strIniPath, kIniSection, "FONT_SIZE", size, error);
}
