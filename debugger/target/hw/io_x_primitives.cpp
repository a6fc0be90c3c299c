// The target primitives of the hardware back end, each one read or write of
// the adapter's word space: a function code and a sub-address. The library
// gives and takes every word in host byte order, so byte buffers and 32-bit
// values map onto words low byte (low word) first.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "debugger/target/hw/io_x.h"
#include "platform/strformat.h"

// Packs the arguments of target primitives into 16-bit words, passes them to WriteZemWS or
// ReadZemWS, and unpacks what a read brings back into the caller's buffers. Write failures are not
// returned to callers; failed reads leave the output untouched or give a neutral value such as
// zero or empty text. Two pieces of state outlive a call: the diagnostic bits that status reads
// and steps collect, and the page number that links the two halves of a large flash page. Because
// of the latter, the order in which large pages are written decides what is sent.
static_assert(std::endian::native == std::endian::little,
              "byte buffers are copied onto the adapter's words as they stand");

namespace {

constexpr int kFnAckDiag = 0x11;
constexpr int kFnStatus = 0x12;  // status block; reset control
constexpr int kFnStep = 0x13;    // step by reading; Go and stop by writing
constexpr int kFnPort = 0x14;
constexpr int kFnFetchOverride = 0x15;
constexpr int kFnRegisters = 0x20;
constexpr int kFnMemory = 0x30;
constexpr int kFnTrigger = 0x40;
constexpr int kFnTraceControl = 0x50;
constexpr int kFnTraceData = 0x51;
constexpr int kFnXMemory = 0x70;
constexpr int kFnFlashCompare = 0x80;
constexpr int kFnFlashErase = 0x81;
constexpr int kFnFlash = 0x90;
constexpr int kFnFlashComp = 0xA0;  // compare-and-write pages; the written-page log
constexpr int kFnDiagText = 0xC0;

constexpr int kStatusWords = 14;
constexpr int kRegisterWords = 20;
constexpr int kTriggerWords = 18;
constexpr int kDiagTextWords = 63;
constexpr uint32_t kPageWords = 0x200;  // 1 KB
constexpr uint32_t kBlockWords = 0x40;  // 128 bytes
constexpr uint32_t kFirstPage = 0x20;   // page 0 is byte 0x8000
// Block 0 starts at word 0x100 * 0x40 = 0x4000, the same place as page 0, so blocks 0 to 7 cover
// page 0 and block 8 starts page 1.
constexpr uint32_t kFirstBlock = 0x100;
constexpr int kLargePageFlashType = 3;

// Flash sub-addresses count words, not bytes: page 0 gives 0x20 * 0x200 = 0x4000 and page 1 gives
// 0x4200.
uint32_t PageSubAddress(int page) {
  return (static_cast<uint32_t>(page) + kFirstPage) * kPageWords;
}

// Words for one transfer: on the stack for the usual cache block, on the
// heap only for long ranges.
class WordBuffer {
 public:
  // Up to 256 words stay in the array; 257 or more go to the vector. Either way the words start at
  // zero, and data() tells the cases apart by whether the vector is empty.
  explicit WordBuffer(size_t words) {
    if (words > small_.size()) large_.assign(words, 0);
  }
  uint16_t* data() { return large_.empty() ? small_.data() : large_.data(); }
  uint16_t& operator[](size_t i) { return data()[i]; }

 private:
  std::array<uint16_t, 256> small_{};
  std::vector<uint16_t> large_;
};

}  // namespace

// Nothing is returned, so a broken link shows here only as a buffer that keeps its old content.
void CIoX::IoReadRaw(uint16_t* buffer, int function, int subAddress, int words) {
  if (buffer == nullptr) return;
  ReadZemWS(function, static_cast<uint32_t>(subAddress), words, buffer);
}

void CIoX::IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words) {
  if (buffer == nullptr) return;
  WriteZemWS(function, static_cast<uint32_t>(subAddress), words, buffer);
}

// Shared by status polls and steps. The block is replaced only after a successful read, while its
// diagnostic bits are ORed into the member, so a bit seen once survives later reads that no longer
// report it.
void CIoX::ReadStatusBlock(int function, IoStatusBlock* out) {
  uint16_t words[kStatusWords];
  std::memcpy(words, out, sizeof words);
  if (ReadZemWS(function, 0, kStatusWords, words)) {
    std::memcpy(out, words, sizeof words);
    m_wDiagBits |= out->wDiagBits;
  }
}

void CIoX::IoReadStatus(IoStatusBlock* out) {
  if (out == nullptr) return;
  ReadStatusBlock(kFnStatus, out);
  // The status poll runs on the thread that owns the console.
  FlushConsoleText();
}

// A null block means no read, and therefore no step either.
void CIoX::IoStep(IoStatusBlock* out) {
  // The read itself makes the adapter execute one instruction.
  if (out != nullptr) ReadStatusBlock(kFnStep, out);
}

void CIoX::IoAckDiag(uint16_t bits) { WriteZemWS(kFnAckDiag, 0, 1, &bits); }

namespace {
// The control words of functions 0x12 (reset) and 0x13 (run).
constexpr uint16_t kCtlResetRelease = 0, kCtlResetAssert = 1, kCtlResetDisable = 2,
                   kCtlResetEnable = 3;
constexpr uint16_t kCtlGo = 0, kCtlStop = 1;
// These go to function 0x50, where a read returns the trace count instead.
constexpr uint16_t kCtlTraceStart = 0, kCtlTraceStop = 1, kCtlTraceClear = 2;
}  // namespace

void CIoX::IoReleaseReset() { WriteZemWS(kFnStatus, 0, 1, &kCtlResetRelease); }
void CIoX::IoAssertReset() { WriteZemWS(kFnStatus, 0, 1, &kCtlResetAssert); }
void CIoX::IoResetEnable() { WriteZemWS(kFnStatus, 0, 1, &kCtlResetEnable); }
void CIoX::IoResetDisable() { WriteZemWS(kFnStatus, 0, 1, &kCtlResetDisable); }
void CIoX::IoGo() { WriteZemWS(kFnStep, 0, 1, &kCtlGo); }
void CIoX::IoStop() { WriteZemWS(kFnStep, 0, 1, &kCtlStop); }
void CIoX::IoWritePort(uint16_t value) { WriteZemWS(kFnPort, 0, 1, &value); }

// The address travels low half first: 0x00018004 becomes 0x8004 and then 0x0001.
void CIoX::IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address) {
  const uint16_t words[4] = {enable, word, static_cast<uint16_t>(address),
                             static_cast<uint16_t>(address >> 16)};
  WriteZemWS(kFnFetchOverride, 0, 4, words);
}

void CIoX::IoReadRegisters(::DtIodReg* out) {
  if (out == nullptr) return;
  uint16_t words[kRegisterWords] = {};
  if (!ReadZemWS(kFnRegisters, 0, kRegisterWords, words)) return;
  std::copy(words, words + 16, out->awR);
  // The high word is widened to unsigned before the shift; a plain uint16_t would be promoted to
  // signed int. Words 0x1234 and 0x0001 give 0x00011234.
  out->dwPC = words[16] | uint32_t{words[17]} << 16;
  out->wIrq = words[18];
  out->bNotReadable = words[19];
}

void CIoX::IoWriteRegisters(const ::DtIodReg* reg) {
  if (reg == nullptr) return;
  uint16_t words[kRegisterWords] = {};
  std::copy(reg->awR, reg->awR + 16, words);
  words[16] = static_cast<uint16_t>(reg->dwPC);
  words[17] = static_cast<uint16_t>(reg->dwPC >> 16);
  words[18] = reg->wIrq;
  words[19] = 0;  // reserved
  WriteZemWS(kFnRegisters, 0, kRegisterWords, words);
}

// Each target byte takes a whole word, so `length` is also the word count and the address stays a
// byte address. The low half is data and the high half the attribute: 0x0341 yields data 0x41 and
// attribute 0x03. After a failed read neither array is changed.
void CIoX::IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, int length) {
  if (data == nullptr || length <= 0) return;
  WordBuffer words(static_cast<size_t>(length));
  if (!ReadZemWS(kFnMemory, address, length, words.data())) return;
  for (int i = 0; i < length; ++i) {
    data[i] = static_cast<uint8_t>(words[i]);
    if (attributes != nullptr) attributes[i] = static_cast<uint8_t>(words[i] >> 8);
  }
}

void CIoX::IoWriteMemory(const uint8_t* data, uint32_t address, int length) {
  if (data == nullptr || length <= 0) return;
  WordBuffer words(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) words[i] = data[i];
  WriteZemWS(kFnMemory, address, length, words.data());
}

void CIoX::IoReadXMemory(uint8_t* data, uint32_t offset, int length) {
  if (data == nullptr || length <= 0) return;
  WordBuffer words(static_cast<size_t>(length));
  if (!ReadZemWS(kFnXMemory, offset, length, words.data())) return;
  for (int i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(words[i]);
}

void CIoX::IoWriteXMemory(const uint8_t* data, uint32_t offset, int length) {
  if (data == nullptr || length <= 0) return;
  WordBuffer words(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) words[i] = data[i];
  WriteZemWS(kFnXMemory, offset, length, words.data());
}

void CIoX::IoSetTrigger(const ::DtIodBcn* bcn, const ::DtIodTcn* records) {
  if (bcn == nullptr || records == nullptr) return;
  // Only the record of the chosen condition is sent. The index is clamped, so a condition past the
  // end selects the last record.
  const ::DtIodTcn& record = records[std::min<uint32_t>(bcn->dwCondition, kTriggerConditions - 1)];
  uint16_t words[kTriggerWords] = {};
  for (int g = 0; g < kTriggerGroups; ++g) {
    const DtIodTrigger& group = record.group[g];
    // Six words per group: the layout leaves words 0 to 11 for groups, room for two, because the
    // flags start at word 12. More groups would need a new layout and a larger kTriggerWords.
    uint16_t* w = words + 6 * g;
    w[0] = static_cast<uint16_t>(group.dwAddress);
    w[1] = static_cast<uint16_t>(group.dwAddress >> 16);
    w[2] = static_cast<uint16_t>(group.dwKind);
    w[3] = static_cast<uint16_t>(group.dwData);
    w[4] = static_cast<uint16_t>(group.dwMask);
    w[5] = 0;  // reserved
  }
  words[12] = bcn->dwHardwareTrigger != 0 ? 1 : 0;
  words[13] = record.bBreakOutOfRange != 0 ? 1 : 0;
  words[14] = record.bBreakOddAddress != 0 ? 1 : 0;
  words[15] = record.bBreakUndefined != 0 ? 1 : 0;
  words[16] = record.bBreakWait != 0 ? 1 : 0;
  words[17] = 0;  // reserved
  WriteZemWS(kFnTrigger, 0, kTriggerWords, words);
}

void CIoX::IoTraceStart() { WriteZemWS(kFnTraceControl, 0, 1, &kCtlTraceStart); }
void CIoX::IoTraceStop() { WriteZemWS(kFnTraceControl, 0, 1, &kCtlTraceStop); }
void CIoX::IoTraceClear() { WriteZemWS(kFnTraceControl, 0, 1, &kCtlTraceClear); }

void CIoX::IoReadTraceCount(uint16_t* out) {
  if (out != nullptr) ReadZemWS(kFnTraceControl, 0, 1, out);
}

void CIoX::IoReadTrace(uint16_t count, uint32_t* words) {
  if (words == nullptr || count == 0) return;
  // Each trace entry is 32 bits, hence two words, low half first; a count of 3 reads 6 words and
  // copies 12 bytes.
  WordBuffer halves(2 * size_t{count});
  if (ReadZemWS(kFnTraceData, 0, 2 * count, halves.data()))
    std::memcpy(words, halves.data(), 4 * size_t{count});
}

void CIoX::IoReadDiagMessage(char text[128]) {
  if (text == nullptr) return;
  // Cleared first and read into 126 of its 128 bytes: always terminated.
  std::memset(text, 0, 128);
  uint16_t words[kDiagTextWords] = {};
  if (ReadZemWS(kFnDiagText, 0, kDiagTextWords, words)) std::memcpy(text, words, sizeof words);
}

void CIoX::IoFlashReadPage(int page, uint8_t buffer[1024]) {
  if (buffer == nullptr || page < 0) return;
  uint16_t words[kPageWords];
  std::memcpy(words, buffer, sizeof words);
  if (ReadZemWS(kFnFlash, PageSubAddress(page), kPageWords, words))
    std::memcpy(buffer, words, sizeof words);
}

void CIoX::IoFlashWriteBlock(int block, const uint8_t buffer[128]) {
  if (buffer == nullptr || block < 0) return;
  uint16_t words[kBlockWords];
  std::memcpy(words, buffer, sizeof words);
  WriteZemWS(kFnFlash, (static_cast<uint32_t>(block) + kFirstBlock) * kBlockWords, kBlockWords,
             words);
}

void CIoX::IoFlashWriteLPage(int page, const uint8_t* buffer) {
  WriteFlashPage(kFnFlash, page, buffer, "IoFlashWriteLPage");
}

void CIoX::IoFlashCompWriteLPage(int page, const uint8_t* buffer) {
  WriteFlashPage(kFnFlashComp, page, buffer, "IoFlashCompWriteLPage");
}

// For ordinary flash one call sends one 1 KB page. For the large type, an even page sends itself
// and its successor at once, so the buffer must also be readable for the 1 KB after the page. An
// odd page sends the pair only if the even call just before has not done so.
void CIoX::WriteFlashPage(int function, int page, const uint8_t* buffer, const char* traceName) {
  if (buffer == nullptr || page < 0) return;
  if (FirstChip().nFlashType != kLargePageFlashType) {
    WordBuffer words(kPageWords);
    std::memcpy(words.data(), buffer, 2 * kPageWords);
    WriteZemWS(function, PageSubAddress(page), kPageWords, words.data());
    return;
  }
  // Large pages are 2 KB, an even page and the odd one after it. The
  // caller's buffer is a whole image, so either neighbour can be taken from
  // beside the page it gives.
  const uint8_t* pair = buffer;
  int even = page;
  if (page % 2 == 0) {
    m_nLargePagePartner = page;
  } else {
    // Pages 4 then 5: page 4 sends both and is remembered, so page 5 finds its partner and
    // returns. Page 5 alone finds no match and sends from page 4, with data starting one page
    // before its buffer. The mark is cleared either way, so it excuses only one odd page.
    const bool sent = m_nLargePagePartner == page - 1;
    m_nLargePagePartner = -1;
    if (sent) return;
    even = page - 1;
    pair = buffer - kFlashPage;
  }
  WordBuffer words(2 * kPageWords);
  std::memcpy(words.data(), pair, 4 * kPageWords);
  Trace(1, platform::StrPrintf("%s %06X\n", traceName,
                               (static_cast<uint32_t>(even) + kFirstPage) * kFlashPage));
  WriteZemWS(function, PageSubAddress(even), 2 * kPageWords, words.data());
}

void CIoX::IoReadFlashLog(uint8_t* flags, uint16_t bytes) {
  if (flags == nullptr) return;
  // Clearing first means a failed read reports no flags set, and with an odd `bytes` the last byte
  // stays zero.
  std::memset(flags, 0, bytes);
  const int words = bytes / 2;
  if (words == 0) return;
  WordBuffer log(static_cast<size_t>(words));
  if (ReadZemWS(kFnFlashComp, 0, words, log.data()))
    std::memcpy(flags, log.data(), 2 * size_t(words));
}

// The image is written first, then the same function is read for the verdict in word 0. The
// write's result can go unchecked: a failure there breaks the link for good, so the read fails too
// and the answer is 0.
int CIoX::IoFlashCompare(const uint8_t* data, uint32_t address, int length) {
  if (data == nullptr || length < 0) return 0;
  const int words = length / 2;
  WordBuffer image(static_cast<size_t>(words));
  if (words > 0) std::memcpy(image.data(), data, 2 * size_t(words));
  WriteZemWS(kFnFlashCompare, address / 2, words, image.data());
  uint16_t answer[2] = {};
  if (!ReadZemWS(kFnFlashCompare, 0, 2, answer)) return 0;
  return answer[0] != 0 ? 1 : 0;
}

// The read itself requests the erase, with the address in units of 256 bytes: 0x8000 becomes
// sub-address 0x80. A result of 0 covers both a refused erase and a failed read.
int CIoX::IoFlashErase(uint32_t address) {
  uint16_t answer[2] = {};
  if (!ReadZemWS(kFnFlashErase, address / 256, 2, answer)) return 0;
  return answer[0] != 0 ? 1 : 0;
}

// A failed read also returns 0, which the caller cannot tell from a port whose value is 0.
uint16_t CIoX::IoReadPort() {
  uint16_t word = 0;
  ReadZemWS(kFnPort, 0, 1, &word);
  return word;
}
