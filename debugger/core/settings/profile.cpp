#include "debugger/core/settings/profile.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "debugger/core/settings/settings_trace.h"
#include "platform/file.h"
#include "platform/strformat.h"

namespace {

// A profile is a few hundred kilobytes; anything far larger is not ours.
constexpr uint64_t kMaxProfileFile = uint64_t{256} << 20;

std::mutex g_startup_mutex;
std::function<int()> g_startup_step;

int StartupStep() {
  std::lock_guard<std::mutex> lock(g_startup_mutex);
  return g_startup_step ? g_startup_step() : kProfileSaveStartupStep;
}

// Keeps each key at most once: the new entry goes to the end, so the file
// lists entries in the order they were last set.
void PutEntry(std::vector<std::string>& keys, std::vector<ProfileValue>& values,
              const std::string& key, ProfileValue value) {
  for (size_t i = keys.size(); i-- > 0;) {
    if (keys[i] == key) {
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
      values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  keys.push_back(key);
  values.push_back(std::move(value));
}

ProfileValue U32Value(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

uint32_t ReadU32(const uint8_t* b) {
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

std::string ElementKey(const std::string& key, size_t i) {
  return platform::StrPrintf("%s[%zu]", key.c_str(), i);
}

}  // namespace

std::string ApSlotPrefix(int slot) { return platform::StrPrintf("=~AP%d~", slot); }

std::string ProfileTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d-%H:%M:%S", &local);
  return text;
}

void CProfile::SetStartupStepSource(std::function<int()> source) {
  std::lock_guard<std::mutex> lock(g_startup_mutex);
  g_startup_step = std::move(source);
}

CProfile::~CProfile() { Close(); }

bool CProfile::ReadFile(const std::string& file, bool partial, ProfileEntries& entries) const {
  std::string bytes;
  std::string error;
  if (!platform::ReadWholeFile(file, bytes, &error, kMaxProfileFile)) {
    SettingsTrace(1, platform::StrPrintf("Profile %s: %s\n", file.c_str(), error.c_str()));
    return false;
  }
  const ProfileParse parse = ParseProfile(
      {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, entries);
  switch (parse.result) {
    case ProfileParseResult::kOk: return true;
    case ProfileParseResult::kNotProfile:
      SettingsTrace(3, platform::StrPrintf("Profile %s: not a profile file\n", file.c_str()));
      entries = {};
      return false;
    case ProfileParseResult::kDamaged: break;
  }
  if (!partial) entries = {};
  SettingsTrace(3, platform::StrPrintf("Profile %s: damaged at offset %zu (%s); %zu entries kept\n",
                                       file.c_str(), parse.offset, parse.reason.c_str(),
                                       entries.keys.size()));
  return false;
}

void CProfile::TakeLoaded(ProfileEntries&& entries) {
  m_loadedKeys = std::move(entries.keys);
  m_loadedValues = std::move(entries.values);
  m_saveKeys.clear();
  m_saveValues.clear();
  for (size_t i = 0; i < m_loadedKeys.size(); ++i) {
    const std::string& key = m_loadedKeys[i];
    if (!key.empty() && key.find('=') != std::string::npos) {
      PutEntry(m_saveKeys, m_saveValues, key, m_loadedValues[i]);
    }
  }
}

bool CProfile::Open(const std::string& file, bool load, bool save_on_close) {
  if (!m_bClosed) Close();
  m_strFileName = file;
  m_bSaveOnClose = save_on_close ? 1 : 0;
  m_bLoaded = load ? 1 : 0;
  m_bClosed = 0;
  if (!load) return true;
  ProfileEntries entries;
  const bool ok = ReadFile(file, /*partial=*/true, entries);
  TakeLoaded(std::move(entries));
  return ok;
}

bool CProfile::Reload(const std::string& file) {
  ProfileEntries entries;
  if (!ReadFile(file, /*partial=*/false, entries)) return false;
  TakeLoaded(std::move(entries));
  return true;
}

bool CProfile::Close() {
  if (m_bClosed) return true;
  bool ok = true;
  if (m_bSaveOnClose && StartupStep() >= kProfileSaveStartupStep) {
    std::string error;
    if (!platform::AtomicWriteFile(m_strFileName, SerializeProfile(m_saveKeys, m_saveValues),
                                   &error)) {
      SettingsTrace(3, platform::StrPrintf("Profile %s: not written: %s\n", m_strFileName.c_str(),
                                           error.c_str()));
      ok = false;
    }
  }
  m_loadedKeys.clear();
  m_loadedValues.clear();
  m_saveKeys.clear();
  m_saveValues.clear();
  m_bClosed = 1;
  return ok;
}

int CProfile::FindLoaded(const std::string& key, int64_t size) const {
  if (!m_bLoaded) return -1;
  for (size_t i = 0; i < m_loadedKeys.size(); ++i) {
    if (m_loadedKeys[i] != key) continue;
    const int64_t n = static_cast<int64_t>(m_loadedValues[i].size());
    if (size >= 0 ? n == size : n <= -size) return static_cast<int>(i);
  }
  return -1;
}

int CProfile::GetProfile(const std::string& key, void* buffer, int size) const {
  const int i = FindLoaded(key, size);
  if (i >= 0 && buffer && !m_loadedValues[i].empty()) {
    std::memcpy(buffer, m_loadedValues[i].data(), m_loadedValues[i].size());
  }
  return i;
}

void CProfile::SetProfile(const std::string& key, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  ProfileValue value(bytes, bytes + (bytes ? size : 0));
  if (m_bLoaded) PutEntry(m_loadedKeys, m_loadedValues, key, value);
  PutEntry(m_saveKeys, m_saveValues, key, std::move(value));
}

int CProfile::GetApProfile(const std::string& key, void* buffer, int size) const {
  return GetProfile(m_strReadPrefix + key, buffer, size);
}

void CProfile::SetApProfile(const std::string& key, const void* data, size_t size) {
  SetProfile(m_strWritePrefix + key, data, size);
}

int CProfile::GetProfileString(const std::string& key, std::string& out) const {
  out.clear();
  uint8_t length_bytes[4];
  const int i = GetProfile(key + ".Length", length_bytes, 4);
  if (i < 0) return -1;
  const uint32_t length = ReadU32(length_bytes);
  const int d = FindLoaded(key + ".Data", length);
  if (d < 0) return -1;
  // The stored length counts the terminating zero; a length of 0 has no bytes.
  if (length > 0) out.assign(reinterpret_cast<const char*>(m_loadedValues[d].data()), length - 1);
  return i;
}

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
  if (count > m_loadedKeys.size()) {
    SettingsTrace(3, platform::StrPrintf("Profile %s: %s.Count %u is more than the file holds\n",
                                         m_strFileName.c_str(), key.c_str(), count));
    return -1;
  }
  out.resize(count);
  for (size_t e = 0; e < count; ++e) GetProfileString(ElementKey(key, e), out[e]);
  return i;
}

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
    if (text < oldest) {
      oldest = text;
      lru_slot = n;
    }
    if (GetProfileString(p + "ApName", text) < 0 || text != name) continue;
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
  const int read_slot = first_of({exact_match, folder_match, name_match, lru_slot});
  // Slot times that all sort after any real time leave no oldest slot; the
  // program still gets a slot of its own rather than the unprefixed keys.
  const int write_slot = first_of({exact_match, folder_match, free_slot, lru_slot, 1});
  m_strReadPrefix = read_slot ? ApSlotPrefix(read_slot) : std::string();
  m_strWritePrefix = ApSlotPrefix(write_slot);
  SettingsTrace(1, platform::StrPrintf("AP-prefix for GetProfile : \"%s\"\n", m_strReadPrefix.c_str()));
  SettingsTrace(1, platform::StrPrintf("AP-prefix for SetProfile : \"%s\"\n", m_strWritePrefix.c_str()));
  SetApProfileString("ApName", name);
  SetApProfileString("ApDir", folder);
  SetApProfileString("ApId", identity);
  SetApProfileString("ApLastTime", ProfileTimeStamp());
}
