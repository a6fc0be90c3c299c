// An outside program of the second external-program interface, as the
// tests play it: it opens a debugger's block and events by the debugger's
// process id, as any client would, and follows the client protocol.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "debugger/session/ext_if_blocks.h"
#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "platform/strformat.h"

namespace ext_if_testing {

// A result no ZDAI request can have: the debugger did not answer in time.
inline constexpr uint32_t kNoAnswer = 0xFFFFFFFF;
// Long enough for any loaded machine; a test that waits this long failed.
inline constexpr int kAnswerWaitMs = 20000;

class ZpiClient {
 public:
  explicit ZpiClient(uint32_t pid) {
    using platform::StrPrintf;
    ok_ = block_.Open(StrPrintf(kZpiBlockNameFormat, pid), sizeof(ZpiBlock)) &&
          commandRequest_.Open(StrPrintf(kZpiCommandRequestFormat, pid)) &&
          commandDone_.Open(StrPrintf(kZpiCommandDoneFormat, pid)) &&
          zdaiRequest_.Open(StrPrintf(kZpiZdaiRequestFormat, pid)) &&
          zdaiDone_.Open(StrPrintf(kZpiZdaiDoneFormat, pid));
  }
  bool Ok() const { return ok_; }
  ZpiBlock& Block() { return *static_cast<ZpiBlock*>(block_.Data()); }

  // Writes the command line and signals it; the debugger answers in its
  // next idle pass.
  void SendCommand(const std::string& line) {
    std::memcpy(Block().szCommand, line.c_str(), line.size() + 1);
    commandRequest_.Set();
  }
  void SignalCommand() { commandRequest_.Set(); }
  bool WaitCommandDone(int ms = kAnswerWaitMs) { return commandDone_.Wait(ms); }
  std::string Output() {
    return std::string(Block().szCommand, strnlen(Block().szCommand, kExtIfCommandArea));
  }

  // One ZDAI request: the fields are written, the request signalled and the
  // result read once the debugger says it is in place.
  uint32_t Zdai(uint32_t code, int waitMs = kAnswerWaitMs) {
    ZdaiRequest& r = Block().zdai;
    r.dwCode = code;
    r.dwResult = kNoAnswer;
    zdaiRequest_.Set();
    if (!zdaiDone_.Wait(waitMs)) return kNoAnswer;
    return r.dwResult;
  }
  uint32_t Lock(uint32_t timeoutMs) {
    Block().zdai.dwTimeout = timeoutMs;
    return Zdai(kZdaiLock);
  }
  uint32_t Transfer(uint32_t code, uint8_t function, uint16_t subAddress, uint32_t count,
                    bool check) {
    ZdaiRequest& r = Block().zdai;
    r.byFunction = function;
    r.wSubAddress = subAddress;
    r.dwCount = count;
    r.bCheck = check ? 1 : 0;
    return Zdai(code);
  }
  bool ZdaiDone(int ms) { return zdaiDone_.Wait(ms); }

 private:
  bool ok_ = false;
  platform::SharedMemory block_;
  platform::NamedEvent commandRequest_;
  platform::NamedEvent commandDone_;
  platform::NamedEvent zdaiRequest_;
  platform::NamedEvent zdaiDone_;
};

}  // namespace ext_if_testing
