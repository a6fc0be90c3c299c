// The profile reader takes any bytes: it never crashes or overruns, keeps
// keys and values in pairs, and whatever it accepts writes back to a file
// that reads as the same entries and writes the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "debugger/core/settings/profile_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProfileEntries entries;
  const ProfileParse parse = ParseProfile({data, size}, entries);
  if (entries.keys.size() != entries.values.size()) std::abort();
  if (parse.result == ProfileParseResult::kNotProfile && !entries.keys.empty()) std::abort();
  if (parse.result == ProfileParseResult::kDamaged && parse.offset > size) std::abort();

  const std::string written = SerializeProfile(entries.keys, entries.values);
  ProfileEntries again;
  const ProfileParse reread = ParseProfile(
      {reinterpret_cast<const uint8_t*>(written.data()), written.size()}, again);
  if (reread.result != ProfileParseResult::kOk) std::abort();
  if (again.keys != entries.keys || again.values != entries.values) std::abort();
  if (SerializeProfile(again.keys, again.values) != written) std::abort();
  return 0;
}
