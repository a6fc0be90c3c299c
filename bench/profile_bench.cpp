// The default profile at start-up and exit: a status-file sized profile (the
// 1 MB program image, the data images and a few hundred window and slot
// entries) read from its bytes, and the same entries set and written.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "debugger/core/settings/profile.h"
#include "debugger/core/settings/profile_format.h"

namespace {

void MakeEntries(int small_entries, std::vector<std::string>& keys,
                 std::vector<ProfileValue>& values) {
  keys = {"DtIodRom", "DtIodRam", "DtIodSfr", "DtIodXRam"};
  values = {ProfileValue(1015808, 0xFF), ProfileValue(0x800, 0), ProfileValue(0x100, 0),
            ProfileValue(0x10000, 0)};
  for (int i = 0; i < small_entries; ++i) {
    keys.push_back("=~AP" + std::to_string(i % 9 + 1) + "~ChildWindowName" + std::to_string(i) +
                   ".Data");
    values.push_back(ProfileValue(44, static_cast<uint8_t>(i)));
  }
}

void BM_ReadProfile(benchmark::State& state) {
  std::vector<std::string> keys;
  std::vector<ProfileValue> values;
  MakeEntries(static_cast<int>(state.range(0)), keys, values);
  const std::string bytes = SerializeProfile(keys, values);
  for (auto _ : state) {
    ProfileEntries entries;
    ParseProfile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, entries);
    benchmark::DoNotOptimize(entries.keys.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadProfile)->Arg(100)->Arg(1000);

void BM_WriteProfile(benchmark::State& state) {
  std::vector<std::string> keys;
  std::vector<ProfileValue> values;
  MakeEntries(static_cast<int>(state.range(0)), keys, values);
  for (auto _ : state) {
    const std::string bytes = SerializeProfile(keys, values);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_WriteProfile)->Arg(100)->Arg(1000);

// Setting every entry once, as the windows and state blocks do at exit:
// each set first removes an older entry of the same key.
void BM_SetEntries(benchmark::State& state) {
  std::vector<std::string> keys;
  std::vector<ProfileValue> values;
  MakeEntries(static_cast<int>(state.range(0)), keys, values);
  for (auto _ : state) {
    CProfile profile;
    profile.Open("unused.ZPF", false, false);
    for (size_t i = 0; i < keys.size(); ++i) {
      profile.SetProfile(keys[i], values[i].data(), values[i].size());
    }
    benchmark::DoNotOptimize(profile.m_save.Size());
  }
}
BENCHMARK(BM_SetEntries)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
