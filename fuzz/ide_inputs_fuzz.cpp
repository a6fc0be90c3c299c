// What the IDE reads from outside besides projects: chip-database script
// lines (.ZPD) and the chip headers made from them, and build output lines
// through the three build-output patterns (colour and jump target). The
// first byte picks the reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "ide/core/build_commands.h"
#include "ide/core/build_console.h"
#include "ide/core/chip_db.h"
#include "ide/core/split_str.h"

namespace {

template <typename Each>
void Lines(std::string_view text, Each each) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

}  // namespace

// Runs make and drop small strings by the thousand (build output lines and chip headers):
// with the default quarantine of freed memory a run settled near 500 MB;
// a smaller one keeps it modest (ASAN_OPTIONS still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    static const ide::BuildOutputPatterns patterns;
    Lines(text, [](std::string_view line) {
      (void)patterns.Classify(line);
      (void)ide::JumpTarget(patterns, std::string(line), "/fuzz");
    });
    return 0;
  }
  ide::ChipList list;
  ide::CChipDB record;
  ide::CSplitStr tokens;
  const ide::MessageSink quiet = [](const std::string&) {};
  Lines(text, [&](std::string_view line) {
    tokens.Split(line);
    if (tokens.GetSize() == 0) return;
    if (tokens[0] == "DECLARE" && tokens.GetSize() == 2) {
      record.m_strName = tokens[1];
      ide::AddChip(record, list, quiet);
    } else {
      ide::ReadChipKey(tokens, record, list);
    }
  });
  (void)ide::KiwanHeaderText(list, data[0] & 2);
  (void)ide::QentraHeaderText(list, data[0] & 2);
  return 0;
}
