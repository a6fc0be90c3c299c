// The external-program interface's shared blocks are written by any of the
// user's programs while the debugger reads them: the command line of either
// block kind, and the second kind's ZDAI request (code, lock timeout,
// function, first sub-address, word count, check flag and the words). The
// input lays the request's fields over the block (its first 28 bytes) and
// the rest over the command area, unterminated. The command line is never
// read past its area, and a transfer never reaches past the function's
// sub-addresses or the block's words, whatever count the request gives.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "debugger/session/ext_if_blocks.h"
#include "debugger/session/ext_if_support.h"
#include "debugger/target/cio.h"

namespace {

// A back end whose raw word-space primitives touch every word they are
// given, so a run past the block's words is an overrun.
class WordSpace : public CIo {
 public:
  using CIo::ZdaiRead;
  using CIo::ZdaiWrite;

 protected:
  void IoReadRaw(uint16_t* buffer, int, int subAddress, int words) override {
    Check(subAddress, words);
    for (int i = 0; i < words; ++i) buffer[i] = static_cast<uint16_t>(subAddress + i);
  }
  void IoWriteRaw(const uint16_t* buffer, int, int subAddress, int words) override {
    Check(subAddress, words);
    uint16_t sum = 0;
    for (int i = 0; i < words; ++i) sum = static_cast<uint16_t>(sum + buffer[i]);
    last_sum = sum;
  }
  uint16_t IoReadPort() override { return 0; }

 private:
  static void Check(int subAddress, int words) {
    if (subAddress < 0 || words < 0 || static_cast<uint32_t>(subAddress) + static_cast<uint32_t>(words) >
                                           CIo::kZdaiSubAddressEnd) {
      std::abort();
    }
  }
  uint16_t last_sum = 0;
};

}  // namespace

// Runs make and drop 64 KiB command strings by the thousand: a smaller
// quarantine of freed memory keeps the run's size modest (ASAN_OPTIONS
// still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The blocks are allocated at their exact sizes, so a run past their
  // ends is an overrun.
  static const auto zpi = std::make_unique<ZpiBlock>();
  static const auto shared = std::make_unique<ExtIfStateBlock>();
  ZpiBlock* const block = zpi.get();
  ExtIfStateBlock* const state = shared.get();
  std::memset(static_cast<void*>(block), 0, sizeof *block);
  const size_t request = std::min(size, offsetof(ZdaiRequest, awData));
  std::memcpy(&block->zdai, data, request);
  const size_t text = std::min(size - request, sizeof block->szCommand);
  std::memset(block->szCommand, 'x', sizeof block->szCommand);
  std::memcpy(block->szCommand, data + request, text);
  std::memset(state->szCommand, 'x', sizeof state->szCommand);
  std::memcpy(state->szCommand, data + request, text);

  const std::string line = ext_if::TakeText(block->szCommand, sizeof block->szCommand);
  if (line.size() >= sizeof block->szCommand) std::abort();
  if (ext_if::TakeText(state->szCommand, sizeof state->szCommand) != line) std::abort();

  static WordSpace io;
  ZdaiRequest& zdai = block->zdai;
  const uint32_t timeout = std::clamp(zdai.dwTimeout, kZdaiMinLockMs, kZdaiMaxLockMs);
  if (timeout < kZdaiMinLockMs || timeout > kZdaiMaxLockMs) std::abort();
  const int check = zdai.bCheck != 0 ? 1 : 0;
  if (zdai.dwCode == kZdaiWrite)
    (void)io.ZdaiWrite(zdai.byFunction, zdai.awData, check, zdai.wSubAddress, zdai.dwCount);
  else
    (void)io.ZdaiRead(zdai.byFunction, zdai.awData, check, zdai.wSubAddress, zdai.dwCount);
  return 0;
}
