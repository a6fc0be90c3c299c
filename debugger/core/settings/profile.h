// The debugger's key/value store of byte-array values, kept in memory and
// written to a profile file. A profile holds a loaded set (what was read,
// and what was set since) and a save set (what will be written): only
// entries set during the run and loaded entries whose key contains '=' are
// written back. Per-program entries carry the prefix of one of nine program
// slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "debugger/core/settings/profile_format.h"

// The default profile is written at exit only once start-up reached this step.
inline constexpr int kProfileSaveStartupStep = 15;
inline constexpr int kProfileProgramSlots = 9;

class CProfile {
 public:
  CProfile() = default;
  ~CProfile();
  CProfile(const CProfile&) = delete;
  CProfile& operator=(const CProfile&) = delete;

  // Without `load` a write-only profile (always true). With `load` the file
  // is read: false when it is missing, not a profile or damaged (a damaged
  // file still gives the entries read whole before the damage). The profile
  // is open either way, so a first run still writes its file at close.
  bool Open(const std::string& file, bool load, bool save_on_close);
  // Writes the save set when asked to and start-up got far enough, then
  // frees both sets. False when the write failed; the old file is then
  // untouched. Acts once per Open.
  bool Close();
  // Replaces both sets with the named file's entries. On any failure the
  // sets stay as they were, so the carried-over entries are not lost.
  bool Reload(const std::string& file);

  // Index of the first loaded entry with the key whose size fits, or -1.
  // size >= 0: exactly that size; size < 0: at most -size bytes. The bytes
  // are copied into `buffer` when it is not null.
  int GetProfile(const std::string& key, void* buffer, int size) const;
  void SetProfile(const std::string& key, const void* data, size_t size);
  int GetApProfile(const std::string& key, void* buffer, int size) const;
  void SetApProfile(const std::string& key, const void* data, size_t size);

  int GetProfileString(const std::string& key, std::string& out) const;
  void SetProfileString(const std::string& key, const std::string& value);
  int GetProfileStringArray(const std::string& key, std::vector<std::string>& out) const;
  void SetProfileStringArray(const std::string& key, const std::vector<std::string>& values);
  int GetApProfileString(const std::string& key, std::string& out) const;
  void SetApProfileString(const std::string& key, const std::string& value);
  int GetApProfileStringArray(const std::string& key, std::vector<std::string>& out) const;
  void SetApProfileStringArray(const std::string& key, const std::vector<std::string>& values);

  // Chooses the read and write prefixes for the program just loaded and
  // records it in its slot.
  void SelectApPrefix(const std::string& name, const std::string& folder,
                      const std::string& identity);

  // Where the application's start-up step comes from (none: start-up is over).
  static void SetStartupStepSource(std::function<int()> source);

  uint32_t m_bClosed = 1;
  uint32_t m_bSaveOnClose = 0;
  uint32_t m_bLoaded = 0;
  std::string m_strFileName;
  std::vector<std::string> m_loadedKeys;
  std::vector<std::string> m_saveKeys;
  std::vector<ProfileValue> m_loadedValues;
  std::vector<ProfileValue> m_saveValues;
  std::string m_strReadPrefix;
  std::string m_strWritePrefix;

 private:
  int FindLoaded(const std::string& key, int64_t size) const;
  // Reads the file; `partial` takes the entries of a damaged file.
  bool ReadFile(const std::string& file, bool partial, ProfileEntries& entries) const;
  void TakeLoaded(ProfileEntries&& entries);
};

// The slot prefix "=~AP<n>~" of program slot n (1 to 9).
std::string ApSlotPrefix(int slot);
// The time format of the slot records: local time, so string order is time order.
std::string ProfileTimeStamp();
