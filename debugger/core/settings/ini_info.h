// The debugger's start-up settings: the keys of section DIVAR_ZEM71 of the
// shared INI file (written mostly by the launcher and the IDE) and the
// command-line options, which override or toggle some of them. Other parts
// read the fields directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kIniSection = "DIVAR_ZEM71";
inline constexpr const char* kIniPathVariable = "QTMZ71_INI_PATH";
inline constexpr const char* kIniFileName = "QTMZ71.INI";

// String-table ids of the font notice: "This Selection is Valid after
// Restart ZEM." with the caption "Select Font".
inline constexpr int kIdsFontAfterRestart = 21009;
inline constexpr int kIdsSelectFont = 21010;

class CIniInfo {
 public:
  // Shows an information message box with string-table texts.
  using InfoBox = std::function<void(int text_id, int caption_id)>;

  // Sets the initial values, finds the INI file and reads DEBUG_LEVEL.
  CIniInfo();

  // Reads the other keys of the section.
  void Load();
  // Applies the arguments after the program name; options win over the INI.
  void ParseCommandLine(const std::vector<std::string>& args);
  void ParseCommandLine(int argc, const char* const argv[]);
  // The FONT command: a new size is written to the INI file and takes effect
  // at the next start. False with `error` when the write fails.
  bool SaveFontSize(int size, const InfoBox& info_box, std::string* error = nullptr);

  std::string m_strZcbId;
  std::string m_strZldFile;
  int m_bEmulation = 1;
  int m_nCkDivLimit = 3;
  int m_nDriverNo = 0;
  std::string m_strDriverPath;
  // A DRIVER value other than EMULATION that names no device ("%d,%s"):
  // the simulator is used, and start-up says so.
  std::string m_strDriverNotUnderstood;
  int m_nFontSize = 0;
  std::string m_strEnvPath;
  std::string m_strInitialBatch;
  std::string m_strLoadFile;
  int m_bRamRandom = 0;
  int m_bNetCopy = 0;
  int m_bOptionO = 0;
  int m_bUseWheel = 0;
  int m_bUtf8Path = 0;
  int m_nZpiVersion = 0x100;
  std::vector<std::string> m_saSourceDirs;
  int m_nDebugLevel = 3;
  // The INI file: the variable's value, or the bare name resolved in the
  // configuration folder (where a bare INI name is looked up).
  std::string m_strIniPath;
  // Why the INI file QTMZ71_INI_PATH names cannot be read (the defaults are
  // used then); empty when it was read or the variable is not set.
  std::string m_strIniProblem;
};

// The INI file the settings come from: QTMZ71_INI_PATH when set, else
// QTMZ71.INI; a name without a folder lives in the configuration folder.
std::string FindIniFile();
// A folder path as the source-folder list keeps it: '/' separators and a
// trailing '/'.
std::string MakeFolderPath(const std::string& folder);
