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
#include <unordered_map>
#include <vector>

#include "debugger/core/settings/profile_format.h"

// One set of entries in the order they were last set. Setting a key replaces
// every older entry of it in constant time: the old entry is only marked gone
// and the set is compacted once the gone entries outnumber the live ones, so
// setting n entries costs O(n) however often keys repeat.
class ProfileEntrySet {
 public:
  // Takes a file's entries as they stand (a file may hold a key twice).
  void Assign(std::vector<std::string> keys, std::vector<ProfileValue> values);
  // `set`: the entry was set in this session (not carried from a file).
  void Put(const std::string& key, ProfileValue value, bool set = false);
  void Remove(const std::string& key);
  bool IsSet(const std::string& key) const;
  void Clear();
  // The first live entry, in order, of the key whose size fits (size >= 0:
  // exactly; size < 0: at most -size bytes), or null; `index` gets its
  // position among the live entries.
  const ProfileValue* Find(const std::string& key, int64_t size, int* index = nullptr) const;
  size_t Size() const { return entries_.size() - gone_; }

  std::vector<std::string> Keys() const;
  std::vector<ProfileValue> Values() const;
  template <typename F>
  void ForEach(F&& f) const {
    for (const Entry& e : entries_) {
      if (e.live) f(e.key, e.value);
    }
  }
  std::vector<std::string> SetKeysWithPrefix(const std::string& prefix) const;

 private:
  static constexpr size_t kNone = ~size_t{0};
  struct Entry {
    std::string key;
    ProfileValue value;
    size_t next = kNone;  // the next live entry of the same key (files may repeat a key)
    bool live = true;
    bool set = false;
  };
  void Compact();
  void Append(std::string key, ProfileValue value, bool set);
  // Gone entries among the first `count`, from a Fenwick tree over the gone
  // marks, so an entry's live position costs O(log n).
  size_t GoneBefore(size_t count) const;

  std::vector<Entry> entries_;
  std::vector<uint32_t> gone_tree_{0};  // 1-based
  // Each key's first live entry and its last (where a repeat is chained).
  struct Chain {
    size_t first;
    size_t last;
  };
  std::unordered_map<std::string, Chain> index_;
  size_t gone_ = 0;
};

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
  // frees both sets. A profile that was read is written with the changes
  // another writer made since (under a lock on its folder), so two debuggers
  // on one settings folder lose nothing. False when the write failed; the
  // old file is then untouched. Acts once per Open.
  bool Close();
  // Replaces both sets with the named file's entries. On any failure the
  // sets stay as they were, so the carried-over entries are not lost.
  bool Reload(const std::string& file);

  // Index of the first loaded entry with the key whose size fits, or -1.
  // size >= 0: exactly that size; size < 0: at most -size bytes. The bytes
  // are copied into `buffer` when it is not null.
  int GetProfile(const std::string& key, void* buffer, int size) const;
  // The loaded entry GetProfile would find, or null.
  const ProfileValue* FindProfile(const std::string& key, int size) const;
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

  // How an entry this session set is joined at close with the value another
  // writer put in the file since it was opened: given this session's value
  // and the file's, the value to write. Without one this session's value is
  // written. Kept until the next Open.
  using Merge = std::function<ProfileValue(const ProfileValue& ours, const ProfileValue& theirs)>;
  void SetMerge(const std::string& key, Merge merge);

  // Where the application's start-up step comes from (none: start-up is over).
  static void SetStartupStepSource(std::function<int()> source);

  uint32_t m_bClosed = 1;
  uint32_t m_bSaveOnClose = 0;
  uint32_t m_bLoaded = 0;
  std::string m_strFileName;
  // Set by Open when the file was there but could not be read: it was kept
  // under this name before being replaced.
  std::string m_strBackupFile;
  // Why that file could not be read ("not a profile file", ...).
  std::string m_strBackupReason;
  // Set by Close when another program held the settings folder's lock too
  // long: the folder, whose file was then written without it.
  std::string m_strLockedFolder;
  ProfileEntrySet m_loaded;  // what was read, and what was set since
  ProfileEntrySet m_save;    // what Close writes
  std::string m_strReadPrefix;
  std::string m_strWritePrefix;

 private:
  const ProfileValue* FindLoaded(const std::string& key, int64_t size, int* index = nullptr) const;
  // Reads the file; `partial` takes the entries of a damaged file.
  // `unreadable`: the file was there but is not a profile or is damaged.
  // `why`, when given, takes the reason of an unreadable file instead of
  // the trace line.
  bool ReadFile(const std::string& file, bool partial, ProfileEntries& entries,
                bool* unreadable = nullptr, std::string* why = nullptr) const;
  void TakeLoaded(ProfileEntries&& entries);
  void TakeOthersChanges();
  void MoveClaimedSlots(const ProfileEntries& disk,
                        const std::unordered_map<std::string, size_t>& on_disk,
                        const std::function<bool(const std::string&)>& changed_on_disk);
  bool WriteSaveSet();

  // What the file held when it was opened (a hash of each value), and the
  // keys set since: at close, entries another writer changed in between are
  // kept unless this session set them too.
  std::unordered_map<std::string, uint64_t> m_opened;
  std::unordered_map<std::string, Merge> m_merges;
};

// The slot prefix "=~AP<n>~" of program slot n (1 to 9).
std::string ApSlotPrefix(int slot);
// The time format of the slot records: local time, so string order is time order.
std::string ProfileTimeStamp();
