// The per-user store that takes the registry's place: one INI-form file per
// program under $XDG_CONFIG_HOME/qentra/<program>/, with the calls the GUI
// programs make of their registry key (strings, integers, binary values,
// the recent-file list). A folder of another user is read, never written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class UserStore {
 public:
  // The store of `program`, in the configuration folder.
  explicit UserStore(std::string_view program);
  // A store in an explicit file (tests, portable set-ups).
  static UserStore AtFile(std::string file);

  const std::string& File() const { return file_; }

  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view def = {}) const;
  int GetInt(std::string_view section, std::string_view key, int def) const;
  // Binary values are stored as hex; nullopt when missing or malformed.
  std::optional<std::vector<uint8_t>> GetBinary(std::string_view section, std::string_view key) const;

  bool WriteString(std::string_view section, std::string_view key, std::string_view value,
                   std::string* error = nullptr);
  bool WriteInt(std::string_view section, std::string_view key, int value,
                std::string* error = nullptr);
  bool WriteBinary(std::string_view section, std::string_view key,
                   const std::vector<uint8_t>& value, std::string* error = nullptr);
  // Replaces a whole section in one atomic write.
  bool ReplaceSection(std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& entries,
                      std::string* error = nullptr);
  // Replaces a section with what `update` makes of its present entries
  // (the store's file read anew), with no other writer in between.
  bool UpdateSection(
      std::string_view section,
      const std::function<std::vector<std::pair<std::string, std::string>>(
          const std::function<std::string(std::string_view key)>& stored)>& update,
      std::string* error = nullptr);
  bool DeleteKey(std::string_view section, std::string_view key, std::string* error = nullptr);
  bool DeleteSection(std::string_view section, std::string* error = nullptr);

 private:
  UserStore() = default;
  // False (said once on standard error) when the store's folder is another
  // user's: ForeignFolderReason.
  bool OwnFolder(std::string* error) const;
  bool EnsureFolder(std::string* error) const;

  std::string file_;
};

// The most-recently-used file list of a document program: at most `size`
// entries, newest first, kept in the store as "File1".."FileN".
class RecentFileList {
 public:
  RecentFileList(size_t size, std::string section = "Recent File List",
                 std::string entry_prefix = "File");

  // Moves `path` to the front (adding it when new), dropping the oldest
  // entry beyond the size.
  void Add(const std::string& path);
  void Remove(size_t index);
  const std::vector<std::string>& Entries() const { return entries_; }
  size_t Size() const { return size_; }

  void ReadList(const UserStore& store);
  // Writes the list with the adds and removes made since it was last read
  // or written applied to the list as stored now, so that programs sharing
  // the store keep each other's entries; the list is then what was stored.
  bool WriteList(UserStore& store, std::string* error = nullptr);

 private:
  std::string KeyOf(size_t index) const;
  void Take(const std::function<std::string(std::string_view key)>& stored);
  void Put(const std::string& path);

  size_t size_;
  std::string section_;
  std::string entry_prefix_;
  std::vector<std::string> entries_;
  std::vector<std::pair<bool, std::string>> changes_;  // (added, path) in order
};

}  // namespace platform
