/*
 * Keeps a program's settings in one INI file, with a most-recently-used path list on top.
 * UserStore itself holds just the file's path: reads go straight to the INI functions, while
 * writes and deletes first check whose folder it is. RecentFileList works in memory and logs its
 * adds and removes. ReadList loads the stored list and empties the log; WriteList replays the log
 * over whatever is stored by then, inside UpdateSection's callback.
 */
#include "platform/user_store.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/user_folders.h"

namespace platform {

// Works out the path only; the folder is made by the first write that needs it.
UserStore::UserStore(std::string_view program)
    : file_(JoinPath(JoinPath(ConfigFolder(), program), "settings.ini")) {}

UserStore UserStore::AtFile(std::string file) {
  UserStore store;
  store.file_ = std::move(file);
  return store;
}

bool UserStore::OwnFolder(std::string* error) const {
  const std::string folder = FolderOf(file_);
  // A path without a folder part is judged by the current directory.
  const std::string why = ForeignFolderReason(folder.empty() ? "." : folder);
  if (why.empty()) return true;
  // Another user could swap the file there, or plant a link that sends the
  // write elsewhere: nothing is written, and the user hears of it once.
  const std::string text =
      StrPrintf("Settings folder %s is not this user's own (%s): the settings are not saved",
                folder.c_str(), why.c_str());
  // One flag for the whole process, shared by all stores; later refusals are reported through
  // `error` alone.
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) std::fprintf(stderr, "%s\n", text.c_str());
  if (error) *error = text;
  return false;
}

bool UserStore::EnsureFolder(std::string* error) const {
  // Ownership comes first, so that no directory is created below a folder that is refused.
  if (!OwnFolder(error)) return false;
  std::string folder = FolderOf(file_);
  if (folder.empty() || MakeDirectories(folder, 0700)) return true;
  if (error) *error = StrPrintf("cannot create %s", folder.c_str());
  return false;
}

std::string UserStore::GetString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  return IniGetString(file_, section, key, def);
}

int UserStore::GetInt(std::string_view section, std::string_view key, int def) const {
  return IniGetInt(file_, section, key, def);
}

std::optional<std::vector<uint8_t>> UserStore::GetBinary(std::string_view section,
                                                         std::string_view key) const {
  // The default "\x01" is no hex text, so it marks a missing key; a stored empty value gives an
  // empty vector instead.
  std::string hex = IniGetString(file_, section, key, "\x01");
  if (hex == "\x01" || hex.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  bytes.reserve(hex.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // The even length checked above keeps hex[i + 1] inside the string.
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "3F" gives hi 3 and lo 15, so the byte 63.
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return bytes;
}

bool UserStore::WriteString(std::string_view section, std::string_view key,
                            std::string_view value, std::string* error) {
  return EnsureFolder(error) && IniWriteString(file_, section, key, value, error);
}

bool UserStore::WriteInt(std::string_view section, std::string_view key, int value,
                         std::string* error) {
  return EnsureFolder(error) && IniWriteInt(file_, section, key, value, error);
}

bool UserStore::WriteBinary(std::string_view section, std::string_view key,
                            const std::vector<uint8_t>& value, std::string* error) {
  std::string hex;
  hex.reserve(value.size() * 2);
  // Zero-padded to two digits (10 becomes "0A"), which keeps the length even as GetBinary
  // requires.
  for (uint8_t b : value) StrAppendf(hex, "%02X", b);
  return WriteString(section, key, hex, error);
}

bool UserStore::ReplaceSection(std::string_view section,
                               const std::vector<std::pair<std::string, std::string>>& entries,
                               std::string* error) {
  return EnsureFolder(error) && IniReplaceSection(file_, section, entries, error);
}

bool UserStore::UpdateSection(
    std::string_view section,
    const std::function<std::vector<std::pair<std::string, std::string>>(
        const std::function<std::string(std::string_view key)>& stored)>& update,
    std::string* error) {
  // `update` does not run when the folder is refused or cannot be made. Its lookup reads the
  // document handed to the callback, not the file again, and refers to it, so it must not be kept
  // after the call.
  return EnsureFolder(error) &&
         IniUpdateSection(
             file_, section,
             [&](const IniDocument& doc) {
               return update([&](std::string_view key) { return IniGetString(doc, section, key); });
             },
             error);
}

bool UserStore::DeleteKey(std::string_view section, std::string_view key, std::string* error) {
  // Checks ownership without making the folder: a delete has no need to create one.
  return OwnFolder(error) && IniDeleteKey(file_, section, key, error);
}

bool UserStore::DeleteSection(std::string_view section, std::string* error) {
  return OwnFolder(error) && IniDeleteSection(file_, section, error);
}

RecentFileList::RecentFileList(size_t size, std::string section, std::string entry_prefix)
    : size_(size), section_(std::move(section)), entry_prefix_(std::move(entry_prefix)) {}

std::string RecentFileList::KeyOf(size_t index) const {
  return entry_prefix_ + std::to_string(index + 1);
}

void RecentFileList::Put(const std::string& path) {
  // Erasing first makes a known path move instead of appearing twice. With size 3 and a, b, c,
  // putting b gives b, a, c; putting d instead gives d, a, b.
  std::erase(entries_, path);
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > size_) entries_.resize(size_);
}

void RecentFileList::Add(const std::string& path) {
  if (path.empty() || size_ == 0) return;
  Put(path);
  changes_.emplace_back(true, path);
}

void RecentFileList::Remove(size_t index) {
  if (index >= entries_.size()) return;
  // Logged before the erase, while the entry still exists, and by path, since its index may differ
  // in the stored list.
  changes_.emplace_back(false, entries_[index]);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Reads all `size_` slots, so a gap does not end the list: a, empty, a, b becomes a, b. Of
// duplicates the first, the newest, stays.
void RecentFileList::Take(const std::function<std::string(std::string_view key)>& stored) {
  entries_.clear();
  for (size_t i = 0; i < size_; ++i) {
    std::string v = stored(KeyOf(i));
    // No path here holds a NUL or a CR, and the store cannot write one back:
    // such an entry of a damaged file would keep the whole list from being
    // saved.
    const bool writable = v.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
    if (!v.empty() && writable && std::find(entries_.begin(), entries_.end(), v) == entries_.end()) {
      entries_.push_back(v);
    }
  }
}

void RecentFileList::ReadList(const UserStore& store) {
  Take([&](std::string_view key) { return store.GetString(section_, key); });
  // Adds and removes not yet written are forgotten along with the old entries.
  changes_.clear();
}

bool RecentFileList::WriteList(UserStore& store, std::string* error) {
  // Kept because the callback overwrites entries_ even if the write then fails.
  std::vector<std::string> mine = entries_;
  const bool written = store.UpdateSection(
      section_,
      [&](const std::function<std::string(std::string_view key)>& stored) {
        Take(stored);
        // Replayed in the order made, since a path added and then removed must end up absent.
        // Stored x, y with "add z, remove y" gives z, x.
        for (const auto& [added, path] : changes_) {
          if (added)
            Put(path);
          else
            std::erase(entries_, path);
        }
        std::vector<std::pair<std::string, std::string>> entries;
        // Keys are numbered afresh from 1, so a removal leaves no gap.
        for (size_t i = 0; i < entries_.size(); ++i) entries.emplace_back(KeyOf(i), entries_[i]);
        return entries;
      },
      error);
  // After a failure the log stays, so the next WriteList applies the same changes again.
  if (written)
    changes_.clear();
  else
    entries_ = std::move(mine);  // not stored: the list stays as this program made it
  return written;
}

}  // namespace platform
