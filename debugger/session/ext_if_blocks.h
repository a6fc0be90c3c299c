// The shared blocks of the external-program interface. They are the
// contract with outside programs, byte for byte: little-endian, every field
// at the offset its static_assert gives, no padding. Names are the session's
// shared objects of the platform layer, files in the session's part of the
// user's runtime folder (see platform/shared_memory.h and
// platform/named_event.h for where an outside program finds and how it
// opens them, and this folder's README).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the blocks are little-endian");

// ZPI_VERSION values that make an interface.
inline constexpr int kZpiVersion1 = 0x100;
inline constexpr int kZpiVersion2 = 0x200;

inline constexpr size_t kExtIfCommandArea = 65536;  // command in, output out
inline constexpr size_t kExtIfMaxOutput = kExtIfCommandArea - 1;

// ---- First version: one block shared by every debugger of the session.
inline constexpr const char* kExtIfStateBlockName = "KiwanZemDebShareMemory";

struct ExtIfStateBlock {
  char szRunState[256];    // "BREAK" ... "HOLDX", "????"; "INITIALIZING" until the first event
  char szTraceState[256];  // "TRC_STOP", "TRC_WAIT", "TRC_RUN" or "????"
  char szProgram[256];     // the program's folder and its file name without extension
  char szChip[256];        // current chip name
  uint8_t abReserved[1536];
  // A client sets it to 1 after writing a command; the debugger clears it
  // when the answer is in place.
  uint32_t dwRequest;
  char szCommand[kExtIfCommandArea];
};
static_assert(offsetof(ExtIfStateBlock, szTraceState) == 256);
static_assert(offsetof(ExtIfStateBlock, szProgram) == 512);
static_assert(offsetof(ExtIfStateBlock, szChip) == 768);
static_assert(offsetof(ExtIfStateBlock, abReserved) == 1024);
static_assert(offsetof(ExtIfStateBlock, dwRequest) == 2560);
static_assert(offsetof(ExtIfStateBlock, szCommand) == 2564);
static_assert(sizeof(ExtIfStateBlock) == 68100);

// ---- Second version: one block and four events per debugger process, each
// name ending in the process id as eight upper-case hexadecimal digits.
inline constexpr const char* kZpiBlockNameFormat = "ZpiMmf%08X";
inline constexpr const char* kZpiCommandRequestFormat = "ZpiDcmdReq%08X";
inline constexpr const char* kZpiCommandDoneFormat = "ZpiDcmdCmp%08X";
inline constexpr const char* kZpiZdaiRequestFormat = "ZpiZdaiReq%08X";
inline constexpr const char* kZpiZdaiDoneFormat = "ZpiZdaiCmp%08X";

// ZDAI request codes.
inline constexpr uint32_t kZdaiLock = 0x10;
inline constexpr uint32_t kZdaiUnLock = 0x11;
inline constexpr uint32_t kZdaiGetState = 0x20;
inline constexpr uint32_t kZdaiRead = 0x30;
inline constexpr uint32_t kZdaiWrite = 0x31;
// ZDAI results.
inline constexpr uint32_t kZdaiOk = 0;
inline constexpr uint32_t kZdaiNotOpen = 0x201;
inline constexpr uint32_t kZdaiInvalidRequest = 0x300;
inline constexpr uint32_t kZdaiNotLocked = 0x301;
inline constexpr uint32_t kZdaiCommError = 0x302;
inline constexpr uint32_t kZdaiAccessFailed = 0x303;
// The range a Lock's timeout is held to, in milliseconds.
inline constexpr uint32_t kZdaiMinLockMs = 1000;
inline constexpr uint32_t kZdaiMaxLockMs = 30000;
inline constexpr uint32_t kZdaiWords = 0x10000;

struct ZdaiRequest {
  uint32_t dwCode;
  uint32_t dwResult;
  uint32_t dwTimeout;  // Lock: milliseconds
  int32_t nRunState;   // GetState: run-state code
  uint8_t byFunction;  // Read/Write: function code
  uint8_t byReserved;
  uint16_t wSubAddress;  // Read/Write: first sub-address
  uint32_t dwCount;      // Read/Write: number of 16-bit words
  uint32_t bCheck;       // Read/Write: 1 = check the access-failure bit afterwards
  uint16_t awData[kZdaiWords];
};

struct ZpiBlock {
  uint32_t dwVersion;  // the ZPI_VERSION value
  uint32_t bActive;    // 1 while the interface is open
  char szChip[16];
  char szProgram[256];  // the program's file name without extension
  int32_t nRunState;    // 0-7, -1 otherwise
  int32_t nTraceState;  // 0-2, -1 otherwise
  char szCommand[kExtIfCommandArea];
  uint32_t dwStatus;     // string number of the error the command reported, 0 for none
  uint32_t dwLastValue;  // the $. value after the command
  ZdaiRequest zdai;
};
static_assert(offsetof(ZpiBlock, bActive) == 0x4);
static_assert(offsetof(ZpiBlock, szChip) == 0x8);
static_assert(offsetof(ZpiBlock, szProgram) == 0x18);
static_assert(offsetof(ZpiBlock, nRunState) == 0x118);
static_assert(offsetof(ZpiBlock, nTraceState) == 0x11C);
static_assert(offsetof(ZpiBlock, szCommand) == 0x120);
static_assert(offsetof(ZpiBlock, dwStatus) == 0x10120);
static_assert(offsetof(ZpiBlock, dwLastValue) == 0x10124);
static_assert(offsetof(ZpiBlock, zdai) == 0x10128);
static_assert(offsetof(ZpiBlock, zdai.dwResult) == 0x1012C);
static_assert(offsetof(ZpiBlock, zdai.dwTimeout) == 0x10130);
static_assert(offsetof(ZpiBlock, zdai.nRunState) == 0x10134);
static_assert(offsetof(ZpiBlock, zdai.byFunction) == 0x10138);
static_assert(offsetof(ZpiBlock, zdai.byReserved) == 0x10139);
static_assert(offsetof(ZpiBlock, zdai.wSubAddress) == 0x1013A);
static_assert(offsetof(ZpiBlock, zdai.dwCount) == 0x1013C);
static_assert(offsetof(ZpiBlock, zdai.bCheck) == 0x10140);
static_assert(offsetof(ZpiBlock, zdai.awData) == 0x10144);
static_assert(sizeof(ZpiBlock) == 196932);
