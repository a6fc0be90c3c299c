/*
 * Keeps the debugger's settings between runs: a file is parsed into a loaded set that answers
 * reads, while a second set collects what goes back to disk. Open fills both and remembers a hash
 * per key; setters write to the save set and, when the profile was opened with load, to the loaded
 * set too. Close re-reads such a file under a folder lock, uses the hashes to see what another
 * process changed, folds that in and replaces the file. SelectApPrefix has to run before the Ap
 * calls, which otherwise work on unprefixed keys.
 */
#include "debugger/core/settings/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <ctime>
#include <mutex>
#include <optional>

#include "debugger/core/settings/settings_trace.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace {

// A profile is a few hundred kilobytes; anything far larger is not ours.
constexpr uint64_t kMaxProfileFile = uint64_t{256} << 20;

// Guards g_startup_step, which all profiles in the process share.
std::mutex g_startup_mutex;
std::function<int()> g_startup_step;

// With no source installed the answer is the save step itself, so the check in Close passes. The
// source runs with the mutex held and must not call SetStartupStepSource, which takes the same
// non-recursive mutex.
int StartupStep() {
  std::lock_guard<std::mutex> lock(g_startup_mutex);
  return g_startup_step ? g_startup_step() : kProfileSaveStartupStep;
}

// Lowest byte first on any host: 260 (0x104) becomes 04 01 00 00.
ProfileValue U32Value(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

uint32_t ReadU32(const uint8_t* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// std::hash need only agree within one run of a program. That is enough here, as the hashes stay
// in m_opened and are not written to the file.
uint64_t ValueHash(const ProfileValue& value) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
}

// Collects pointers instead of copying the entries. They hold only while the set is unchanged, so
// the bytes are built before returning.
std::string SerializeProfileSet(const ProfileEntrySet& set) {
  std::vector<const std::string*> keys;
  std::vector<const ProfileValue*> values;
  keys.reserve(set.Size());
  values.reserve(set.Size());
  set.ForEach([&](const std::string& key, const ProfileValue& value) {
    keys.push_back(&key);
    values.push_back(&value);
  });
  return SerializeProfileRefs(keys, values);
}

// Element 2 of "List" becomes "List[2]", to which the string functions add ".Length" and ".Data".
std::string ElementKey(const std::string& key, size_t i) {
  return platform::StrPrintf("%s[%zu]", key.c_str(), i);
}

}  // namespace

// The '=' matters: TakeLoaded carries only keys containing one into the save set, so without it
// the slots of other programs would be missing from the next file written.
std::string ApSlotPrefix(int slot) { return platform::StrPrintf("=~AP%d~", slot); }

// Fixed-width fields, largest unit first, let SelectApPrefix compare stamps as plain strings.
std::string ProfileTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d-%H:%M:%S", &local);
  return text;
}

// Repeated keys are chained, not replaced as Put would do, so Find can still reach a later one
// whose size fits. A key without a value gets an empty one; surplus values are dropped.
void ProfileEntrySet::Assign(std::vector<std::string> keys, std::vector<ProfileValue> values) {
  Clear();
  entries_.reserve(keys.size());
  gone_tree_.reserve(keys.size() + 1);
  for (size_t i = 0; i < keys.size(); ++i) {
    Append(std::move(keys[i]), i < values.size() ? std::move(values[i]) : ProfileValue{}, false);
  }
}

// A new key starts a chain with both ends on the entry about to be added. A repeat is linked
// behind the old last entry, so Find meets them in file order.
void ProfileEntrySet::Append(std::string key, ProfileValue value, bool set) {
  const size_t at = entries_.size();
  auto [it, fresh] = index_.try_emplace(key, Chain{at, at});
  if (!fresh) {
    entries_[it->second.last].next = at;
    it->second.last = at;
  }
  Entry entry;
  entry.key = std::move(key);
  entry.value = std::move(value);
  entry.set = set;
  entries_.push_back(std::move(entry));
  // The new node covers the entries (n - lowbit(n), n]; the new one is live.
  const size_t n = entries_.size();
  // n & (~n + 1) is the lowest set bit of n. For n = 6 it is 2, so the node counts the gone among
  // entries 5 and 6, as GoneBefore(5) - GoneBefore(4). Node n itself does not exist yet, hence n -
  // 1.
  gone_tree_.push_back(static_cast<uint32_t>(GoneBefore(n - 1) - GoneBefore(n - (n & (~n + 1)))));
}

// Each step clears the lowest set bit: a count of 6 adds node 6 (entries 5 and 6) and node 4
// (entries 1 to 4).
size_t ProfileEntrySet::GoneBefore(size_t count) const {
  size_t sum = 0;
  for (size_t i = count; i > 0; i -= i & (~i + 1)) sum += gone_tree_[i];
  return sum;
}

// The entry moves to the end of the order. Appending may reallocate and compacting renumbers, so a
// pointer or index from Find must not be used after a Put.
void ProfileEntrySet::Put(const std::string& key, ProfileValue value, bool set) {
  auto it = index_.find(key);
  if (it == index_.end()) {
    Append(key, std::move(value), set);
    return;
  }
  // Reuse the index node: mark the old entries gone, then chain the new one.
  for (size_t at = it->second.first; at != kNone; at = entries_[at].next) {
    // A gone entry keeps its place, so the positions held in index_ and in the next links stay
    // valid.
    entries_[at].live = false;
    entries_[at].value = {};
    ++gone_;
    // Updates the nodes whose range covers this entry: position 4 is node 5, then 6, then 8, as
    // far as the tree reaches.
    for (size_t i = at + 1; i < gone_tree_.size(); i += i & (~i + 1)) ++gone_tree_[i];
  }
  const size_t at = entries_.size();
  it->second = Chain{at, at};
  Entry entry;
  entry.key = key;
  entry.value = std::move(value);
  entry.set = set;
  entries_.push_back(std::move(entry));
  const size_t n = entries_.size();
  gone_tree_.push_back(static_cast<uint32_t>(GoneBefore(n - 1) - GoneBefore(n - (n & (~n + 1)))));
  // The floor of 64 spares small sets: with 100 entries compaction waits for 65 gone, with 200 it
  // waits for 101.
  if (gone_ > 64 && gone_ > entries_.size() / 2) Compact();
}

// Drops every entry of the key, repeats included. Unlike Put it does not compact.
void ProfileEntrySet::Remove(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  for (size_t at = it->second.first; at != kNone; at = entries_[at].next) {
    entries_[at].live = false;
    entries_[at].value = {};
    ++gone_;
    for (size_t i = at + 1; i < gone_tree_.size(); i += i & (~i + 1)) ++gone_tree_[i];
  }
  index_.erase(it);
}

// One set entry in the chain is enough. Entries carried over by TakeLoaded do not count, which is
// how the merge at close tells this session's changes from old ones.
bool ProfileEntrySet::IsSet(const std::string& key) const {
  const auto it = index_.find(key);
  if (it == index_.end()) return false;
  for (size_t at = it->second.first; at != kNone; at = entries_[at].next) {
    if (entries_[at].set) return true;
  }
  return false;
}

// Returns copies of the keys, so the caller may change the set while walking the list.
std::vector<std::string> ProfileEntrySet::SetKeysWithPrefix(const std::string& prefix) const {
  std::vector<std::string> keys;
  for (const Entry& e : entries_) {
    if (e.live && e.set && e.key.compare(0, prefix.size(), prefix) == 0) keys.push_back(e.key);
  }
  return keys;
}

void ProfileEntrySet::Clear() {
  entries_.clear();
  index_.clear();
  // Node 0 stays as a placeholder, so that node n lands at index n when the n-th entry is
  // appended.
  gone_tree_.assign(1, 0);
  gone_ = 0;
}

// Appending the live entries again keeps their order, set marks and repeats, while the index and
// the tree are rebuilt from nothing.
void ProfileEntrySet::Compact() {
  std::vector<Entry> old = std::move(entries_);
  Clear();
  entries_.reserve(old.size());
  for (Entry& e : old) {
    if (e.live) Append(std::move(e.key), std::move(e.value), e.set);
  }
}

const ProfileValue* ProfileEntrySet::Find(const std::string& key, int64_t size, int* index) const {
  const auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  for (size_t at = it->second.first; at != kNone; at = entries_[at].next) {
    const int64_t n = static_cast<int64_t>(entries_[at].value.size());
    // A size of 4 takes only a four-byte value; -16 takes anything from empty to 16 bytes. A
    // repeat of the wrong size is passed over.
    if (size >= 0 ? n == size : n <= -size) {
      // The stored position less the gone entries before it: position 4 with 1 and 2 gone gives
      // index 2.
      if (index) *index = static_cast<int>(at - GoneBefore(at));
      return &entries_[at].value;
    }
  }
  return nullptr;
}

std::vector<std::string> ProfileEntrySet::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(Size());
  ForEach([&](const std::string& key, const ProfileValue&) { keys.push_back(key); });
  return keys;
}

std::vector<ProfileValue> ProfileEntrySet::Values() const {
  std::vector<ProfileValue> values;
  values.reserve(Size());
  ForEach([&](const std::string&, const ProfileValue& value) { values.push_back(value); });
  return values;
}

void CProfile::SetStartupStepSource(std::function<int()> source) {
  std::lock_guard<std::mutex> lock(g_startup_mutex);
  g_startup_step = std::move(source);
}

// The result is lost here, so a caller that must know whether the write worked calls Close itself
// first.
CProfile::~CProfile() { Close(); }

// When the bytes cannot be read at all, `unreadable` stays false and `entries` is untouched. Only
// content that fails to parse sets it, which is what makes Open keep a backup.
bool CProfile::ReadFile(const std::string& file, bool partial, ProfileEntries& entries,
                        bool* unreadable, std::string* why) const {
  if (unreadable) *unreadable = false;
  std::string bytes;
  std::string error;
  if (!platform::ReadWholeFile(file, bytes, &error, kMaxProfileFile)) {
    SettingsTrace(1, platform::StrPrintf("Profile %s: %s\n", file.c_str(), error.c_str()));
    return false;
  }
  const ProfileParse parse = ParseProfile(
      {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, entries);
  if (parse.result == ProfileParseResult::kOk) return true;
  if (unreadable) *unreadable = true;
  std::string reason;
  if (parse.result == ProfileParseResult::kNotProfile) {
    reason = "not a profile file";
    entries = {};
  } else {
    // Cleared before the message is built, so the count of entries kept reads 0 when partial
    // entries are not wanted.
    if (!partial) entries = {};
    reason = platform::StrPrintf("damaged at offset %zu (%s); %zu entries kept", parse.offset,
                                 parse.reason.c_str(), entries.keys.size());
  }
  if (why != nullptr) {
    *why = reason;
  } else {
    SettingsTrace(3, platform::StrPrintf("Profile %s: %s\n", file.c_str(), reason.c_str()));
  }
  return false;
}

// Drops whatever the session set before. Keys without '=' can be read but are not carried into the
// save set. Put keeps only the last of a repeated key there, while the loaded set keeps them all.
void CProfile::TakeLoaded(ProfileEntries&& entries) {
  m_loaded.Assign(std::move(entries.keys), std::move(entries.values));
  m_save.Clear();
  m_loaded.ForEach([&](const std::string& key, const ProfileValue& value) {
    if (!key.empty() && key.find('=') != std::string::npos) m_save.Put(key, value);
  });
}

bool CProfile::Open(const std::string& file, bool load, bool save_on_close) {
  // A profile still open is closed first, and so possibly written, before its name and flags are
  // overwritten.
  if (!m_bClosed) Close();
  m_strFileName = file;
  m_strBackupFile.clear();
  m_strBackupReason.clear();
  m_bSaveOnClose = save_on_close ? 1 : 0;
  m_bLoaded = load ? 1 : 0;
  m_bClosed = 0;
  m_opened.clear();
  m_merges.clear();
  if (!load) return true;
  ProfileEntries entries;
  bool unreadable = false;
  std::string why;
  const bool ok = ReadFile(file, /*partial=*/true, entries, &unreadable, &why);
  if (unreadable && save_on_close) {
    // The file is about to be replaced at close: keep what cannot be read,
    // so that nothing of it is lost without a trace. The caller tells the
    // user, with the reason.
    const std::string backup = file + ".bak";
    if (std::rename(file.c_str(), backup.c_str()) == 0) {
      m_strBackupFile = backup;
      m_strBackupReason = why;
    }
  }
  // With a backup made, the caller has the reason to show. Otherwise, because nothing will be
  // saved or the rename failed, the trace is the only report.
  if (unreadable && m_strBackupFile.empty())
    SettingsTrace(3, platform::StrPrintf("Profile %s: %s\n", file.c_str(), why.c_str()));
  TakeLoaded(std::move(entries));
  m_loaded.ForEach([&](const std::string& key, const ProfileValue& value) {
    // emplace keeps the first entry of a repeated key, the same one on_disk picks in
    // TakeOthersChanges, so an unchanged repeat compares equal.
    m_opened.emplace(key, ValueHash(value));
  });
  return ok;
}

// Leaves m_opened alone: it describes the file named in Open, which is the one Close re-reads and
// writes.
bool CProfile::Reload(const std::string& file) {
  ProfileEntries entries;
  if (!ReadFile(file, /*partial=*/false, entries)) return false;
  TakeLoaded(std::move(entries));
  return true;
}

void CProfile::TakeOthersChanges() {
  // Another debugger on the same settings may have written the file since it
  // was opened here: what it changed is kept, unless this session set the
  // same entry itself; an entry with a merge then gets both changes.
  ProfileEntries disk;
  // A missing or damaged file contributes nothing, and the save set is written as it stands.
  if (!ReadFile(m_strFileName, /*partial=*/false, disk)) return;
  std::unordered_map<std::string, size_t> on_disk;
  for (size_t i = 0; i < disk.keys.size(); ++i) on_disk.emplace(disk.keys[i], i);
  // Changed means present now and either new or with another hash. A key that has gone from the
  // file does not count, so this session's copy of it is kept.
  auto changed_on_disk = [&](const std::string& key) {
    const auto at = on_disk.find(key);
    if (at == on_disk.end()) return false;
    const auto opened = m_opened.find(key);
    return opened == m_opened.end() || opened->second != ValueHash(disk.values[at->second]);
  };
  // Must come before the loop: once this session's entries have left a contested slot, their old
  // keys are no longer set, and the loop takes the other program's values.
  MoveClaimedSlots(disk, on_disk, changed_on_disk);
  for (size_t i = 0; i < disk.keys.size(); ++i) {
    const std::string& key = disk.keys[i];
    if (!changed_on_disk(key)) continue;
    if (m_save.IsSet(key)) {
      const auto merge = m_merges.find(key);
      // A negative limit this large accepts a value of any size up to 2147483647 bytes.
      const ProfileValue* ours = m_save.Find(key, -0x7FFFFFFF);
      if (merge != m_merges.end() && ours != nullptr)
        m_save.Put(key, merge->second(*ours, disk.values[i]), /*set=*/true);
      continue;
    }
    m_save.Put(key, std::move(disk.values[i]));
  }
}

void CProfile::MoveClaimedSlots(const ProfileEntries& disk,
                                const std::unordered_map<std::string, size_t>& on_disk,
                                const std::function<bool(const std::string&)>& changed_on_disk) {
  // Two sessions that started from the same file take the same free slot
  // for their programs. When the other one wrote its program into the slot
  // this session also took for another program, this session's entries move
  // to a slot free in both, so neither program's settings are lost.
  auto disk_text = [&](const std::string& key) {
    const auto at = on_disk.find(key + ".Data");
    if (at == on_disk.end()) return std::string();
    const ProfileValue& v = disk.values[at->second];
    return std::string(v.begin(), v.end());
  };
  auto save_text = [&](const std::string& key) {
    const ProfileValue* v = m_save.Find(key + ".Data", -0x7FFFFFFF);
    return v ? std::string(v->begin(), v->end()) : std::string();
  };
  // SelectApPrefix stamps each slot it takes, and the stamp's length entry has exactly four bytes.
  // Entries already moved count too, so two moves cannot pick the same slot.
  auto slot_used = [&](int slot) {
    const std::string key = ApSlotPrefix(slot) + "ApLastTime.Length";
    return on_disk.count(key) > 0 || m_save.Find(key, 4) != nullptr;
  };
  for (int n = 1; n <= kProfileProgramSlots; ++n) {
    const std::string p = ApSlotPrefix(n);
    // SelectApPrefix sets this key in the slot it writes to, so slots merely carried over from the
    // file are skipped.
    if (!m_save.IsSet(p + "ApDir.Data")) continue;
    if (!changed_on_disk(p + "ApDir.Data") && !changed_on_disk(p + "ApName.Data")) continue;
    if (disk_text(p + "ApName") == save_text(p + "ApName") &&
        disk_text(p + "ApDir") == save_text(p + "ApDir")) {
      continue;  // the same program: its entries merge one by one
    }
    int free_slot = 0;
    for (int m = 1; m <= kProfileProgramSlots && !free_slot; ++m) {
      if (m != n && !slot_used(m)) free_slot = m;
    }
    if (!free_slot) continue;  // no room: this session's program takes the slot
    const std::string to = ApSlotPrefix(free_slot);
    // If slots 1 and 2 are used and both sessions claimed 2, "=~AP2~ApDir.Data" becomes
    // "=~AP3~ApDir.Data". Only entries set in this session move.
    for (const std::string& key : m_save.SetKeysWithPrefix(p)) {
      const ProfileValue* value = m_save.Find(key, -0x7FFFFFFF);
      if (!value) continue;
      // Copied first, because Remove empties the value that the pointer refers to.
      ProfileValue copy = *value;
      m_save.Remove(key);
      const std::string renamed = to + key.substr(p.size());
      m_save.Put(renamed, std::move(copy), /*set=*/true);
    }
    // The prefixes follow the move, so they keep naming this program's slot.
    if (m_strWritePrefix == p) m_strWritePrefix = to;
    if (m_strReadPrefix == p) m_strReadPrefix = to;
  }
}

bool CProfile::WriteSaveSet() {
  const platform::PathParts parts = platform::SplitPath(m_strFileName);
  // Held from the re-read to the rename, so two debuggers closing at once
  // both keep what the other wrote. A file written only (a status file) has
  // nothing to merge and takes no lock.
  std::optional<platform::FolderLock> lock;
  if (m_bLoaded) {
    const std::string folder = parts.folder.empty() ? "." : parts.folder;
    lock.emplace(folder);
    // A timeout does not stop the write; the folder is recorded so that it can be reported.
    if (lock->TimedOut()) m_strLockedFolder = folder;
    TakeOthersChanges();
  }
  std::string bytes = SerializeProfileSet(m_save);
  // A file that already holds these bytes is left as it is: no rewrite and
  // no wait for the disk when a session changed nothing.
  std::string current;
  if (platform::ReadWholeFile(m_strFileName, current) && current == bytes) return true;
  std::string error;
  // The settings folder made at start may be gone, or could not be made:
  // made again here, so that a failure names its cause (a read-only file
  // system, say) rather than the missing folder it left.
  const std::string folder = parts.folder.empty() ? "." : parts.folder;
  if (m_bLoaded && !platform::IsDirectory(folder) && !platform::MakeDirectories(folder, 0700)) {
    // Saved at once, before the formatting below can change errno.
    const int err = errno;
    SettingsTrace(3, platform::StrPrintf("Profile %s: not written: cannot make %s: %s\n",
                                         m_strFileName.c_str(), folder.c_str(), std::strerror(err)));
    return false;
  }
  if (!platform::AtomicWriteFile(m_strFileName, bytes, &error)) {
    SettingsTrace(3, platform::StrPrintf("Profile %s: not written: %s\n", m_strFileName.c_str(),
                                         error.c_str()));
    return false;
  }
  return true;
}

// The profile counts as closed even when the write failed, so a second call does nothing and
// returns true. Stopping short of the save step also returns true, with nothing written.
bool CProfile::Close() {
  if (m_bClosed) return true;
  bool ok = true;
  if (m_bSaveOnClose && StartupStep() >= kProfileSaveStartupStep) ok = WriteSaveSet();
  m_loaded.Clear();
  m_save.Clear();
  m_opened.clear();
  m_bClosed = 1;
  return ok;
}

void CProfile::SetMerge(const std::string& key, Merge merge) { m_merges[key] = std::move(merge); }

// Setters do not fill the loaded set of a write-only profile, so lookups there find nothing, not
// even what was just set.
const ProfileValue* CProfile::FindLoaded(const std::string& key, int64_t size, int* index) const {
  return m_bLoaded ? m_loaded.Find(key, size, index) : nullptr;
}

const ProfileValue* CProfile::FindProfile(const std::string& key, int size) const {
  return FindLoaded(key, size);
}

// `buffer` must have room for `size` bytes, or -size when negative; at most that many are copied.
// The actual length is not returned, only the entry's index.
int CProfile::GetProfile(const std::string& key, void* buffer, int size) const {
  int index = -1;
  const ProfileValue* value = FindLoaded(key, size, &index);
  if (!value) return -1;
  if (buffer && !value->empty()) std::memcpy(buffer, value->data(), value->size());
  return index;
}

// Null data stores an empty value whatever `size` says. The bytes are copied before either set
// changes, so `data` may point into a value from FindProfile.
void CProfile::SetProfile(const std::string& key, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  ProfileValue value(bytes, bytes + (bytes ? size : 0));
  if (m_bLoaded) m_loaded.Put(key, value);
  m_save.Put(key, std::move(value), /*set=*/true);
}

int CProfile::GetApProfile(const std::string& key, void* buffer, int size) const {
  return GetProfile(m_strReadPrefix + key, buffer, size);
}

void CProfile::SetApProfile(const std::string& key, const void* data, size_t size) {
  SetProfile(m_strWritePrefix + key, data, size);
}

// Both entries must agree: the ".Data" value has to be exactly as long as ".Length" says, or the
// result is -1 with `out` empty. The index returned is that of ".Length".
int CProfile::GetProfileString(const std::string& key, std::string& out) const {
  out.clear();
  uint8_t length_bytes[4];
  const int i = GetProfile(key + ".Length", length_bytes, 4);
  if (i < 0) return -1;
  const uint32_t length = ReadU32(length_bytes);
  // Goes through the 64-bit size on purpose: as an int, a stored length of 0xFFFFFFFF would turn
  // into -1 and mean "at most one byte".
  const ProfileValue* data = FindLoaded(key + ".Data", length);
  if (!data) return -1;
  // The stored length counts the terminating zero; a length of 0 has no bytes.
  if (length > 0) out.assign(reinterpret_cast<const char*>(data->data()), length - 1);
  return i;
}

// "abc" is stored as length 4 and the bytes a, b, c, 0.
void CProfile::SetProfileString(const std::string& key, const std::string& value) {
  const ProfileValue length = U32Value(static_cast<uint32_t>(value.size() + 1));
  SetProfile(key + ".Length", length.data(), length.size());
  SetProfile(key + ".Data", value.c_str(), value.size() + 1);
}

int CProfile::GetProfileStringArray(const std::string& key, std::vector<std::string>& out) const {
  out.clear();
  uint8_t count_bytes[4];
  const int i = GetProfile(key + ".Count", count_bytes, 4);
  if (i < 0) return -1;
  const uint32_t count = ReadU32(count_bytes);
  // Every element takes two entries, so a larger count cannot be real.
  if (count > m_loaded.Size()) {
    SettingsTrace(3, platform::StrPrintf("Profile %s: %s.Count %u is more than the file holds\n",
                                         m_strFileName.c_str(), key.c_str(), count));
    return -1;
  }
  // Sized only after the check above, so a corrupt count cannot cause a huge allocation. An
  // element that cannot be read stays an empty string and does not fail the call.
  out.resize(count);
  for (size_t e = 0; e < count; ++e) GetProfileString(ElementKey(key, e), out[e]);
  return i;
}

// A shorter array leaves the older, higher elements stored; the smaller count keeps them from
// being read.
void CProfile::SetProfileStringArray(const std::string& key,
                                     const std::vector<std::string>& values) {
  const ProfileValue count = U32Value(static_cast<uint32_t>(values.size()));
  SetProfile(key + ".Count", count.data(), count.size());
  for (size_t e = 0; e < values.size(); ++e) SetProfileString(ElementKey(key, e), values[e]);
}

int CProfile::GetApProfileString(const std::string& key, std::string& out) const {
  return GetProfileString(m_strReadPrefix + key, out);
}

void CProfile::SetApProfileString(const std::string& key, const std::string& value) {
  SetProfileString(m_strWritePrefix + key, value);
}

int CProfile::GetApProfileStringArray(const std::string& key,
                                      std::vector<std::string>& out) const {
  return GetProfileStringArray(m_strReadPrefix + key, out);
}

void CProfile::SetApProfileStringArray(const std::string& key,
                                       const std::vector<std::string>& values) {
  SetProfileStringArray(m_strWritePrefix + key, values);
}

// Reading and writing may use different slots. With slots 1 to 3 taken and the same name but
// another folder in slot 2, the program reads slot 2 as its starting values and writes to slot 4.
void CProfile::SelectApPrefix(const std::string& name, const std::string& folder,
                              const std::string& identity) {
  std::string oldest = "9999/12/31-23:59:59";
  int free_slot = 0, lru_slot = 0, name_match = 0, folder_match = 0, exact_match = 0;
  for (int n = 1; n <= kProfileProgramSlots; ++n) {
    const std::string p = ApSlotPrefix(n);
    std::string text;
    if (GetProfileString(p + "ApLastTime", text) < 0) {
      if (!free_slot) free_slot = n;
      continue;
    }
    // Strictly less, so the lowest slot wins among equal times.
    if (text < oldest) {
      oldest = text;
      lru_slot = n;
    }
    if (GetProfileString(p + "ApName", text) < 0 || text != name) continue;
    // The scan goes on after a partial match, so a later slot replaces an earlier one. Only a
    // match of name, folder and identity ends it.
    name_match = n;
    if (GetProfileString(p + "ApDir", text) < 0 || text != folder) continue;
    folder_match = n;
    if (GetProfileString(p + "ApId", text) < 0 || text != identity) continue;
    exact_match = n;
    break;
  }
  auto first_of = [](std::initializer_list<int> slots) {
    for (int s : slots) {
      if (s) return s;
    }
    return 0;
  };
  // A new program with no match starts from the least recently used slot. With no slot taken, the
  // read prefix is empty.
  const int read_slot = first_of({exact_match, folder_match, name_match, lru_slot});
  // Slot times that all sort after any real time leave no oldest slot; the
  // program still gets a slot of its own rather than the unprefixed keys.
  const int write_slot = first_of({exact_match, folder_match, free_slot, lru_slot, 1});
  m_strReadPrefix = read_slot ? ApSlotPrefix(read_slot) : std::string();
  m_strWritePrefix = ApSlotPrefix(write_slot);
  SettingsTrace(1, platform::StrPrintf("AP-prefix for GetProfile : \"%s\"\n", m_strReadPrefix.c_str()));
  SettingsTrace(1, platform::StrPrintf("AP-prefix for SetProfile : \"%s\"\n", m_strWritePrefix.c_str()));
  // Follows the choice of prefixes, since these calls write through m_strWritePrefix. The set
  // marks they leave are what MoveClaimedSlots looks for at close.
  SetApProfileString("ApName", name);
  SetApProfileString("ApDir", folder);
  SetApProfileString("ApId", identity);
  SetApProfileString("ApLastTime", ProfileTimeStamp());
}
