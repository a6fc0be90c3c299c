// CIo: the debugger's one target-access object. It holds the debugger's
// picture of the target (memory images and their caches, registers,
// breakpoints, trigger conditions, trace, run and trace state), guards all
// of it with one re-entrant lock, routes every memory access by the current
// chip's memory map and reaches the target only through the virtual
// primitives below, which a back end (the adapter or the simulator)
// overrides. The images make the object a few megabytes: create it on the
// heap, once.
//
// Lock order: `Lock` first, then the back end's own lock. The accessors take
// `Lock` for their whole run; a back end takes its own lock inside a
// primitive only, so threads that take just the back end's lock (output
// port, console monitor, simulator run thread) cannot deadlock with the
// user-interface thread.
#pragma once

#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "debugger/command/command_words.h"
#include "debugger/target/erased_image.h"
#include "debugger/command/run_state.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/chip_record.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/io_blocks.h"
#include "debugger/target/io_host.h"
#include "debugger/target/io_lock.h"

class CDialogCommand;

// Flash bookkeeping (11 words).
struct IoFlashState {
  uint32_t bNoFlash;
  uint32_t dwPageCount;
  uint32_t dwOptionBlock;  // address of the option block in ROM
  uint32_t dwMemoryState;  // 0 unknown, 1 erased by us, 2 matched the fingerprint
  uint32_t bCopiedOnce;
  uint32_t bProgramPresent;
  uint32_t dwReadBack;     // pages below it are known
  uint32_t dwWriteIndex;
  uint32_t bImageChanged;
  uint32_t dwWrittenByTarget;
  uint32_t bBreaksInFlash;
};
static_assert(sizeof(IoFlashState) == 44);

// The step sequence (9 words).
struct IoStepState {
  uint32_t bActive;
  uint32_t bOverCalls;
  uint32_t dwDone;
  uint32_t dwWanted;
  uint32_t bLineStep;
  uint32_t dwRangeLow;
  uint32_t dwRangeHigh;
  uint32_t dwReportKind;
  uint32_t bResumePending;
};
static_assert(sizeof(IoStepState) == 36);

class CIo {
 public:
  // The values are the debugger's run-state codes.
  enum RunState : uint32_t {
    BREAK = kRunBreak,
    RUN = kRunRun,
    HALT = kRunHalt,
    HOLD = kRunHold,
    RESET = kRunReset,
    ERROR = kRunError,
    RESTART = kRunRestart,
    HOLDX = kRunHoldX,
  };
  enum TraceState : uint32_t { TRC_STOP = 0, TRC_WAIT = 1, TRC_RUN = 2 };
  enum ResetMode : uint32_t { RESET_DISABLED = 0, RESET_ENABLED = 1, RESET_RESTART = 2 };

  // Operation codes of the accessors.
  enum Operation : int {
    kOpFlashRead = 0,  // ROM: as found in the target's flash
    kOpGet = 1,
    kOpSet = 2,
    kOpClear = 3,
    kOpApply = 7,
    kOpRandomize = 11,
    kOpSave = 13,
    kOpLoad = 14,
  };
  // Operations of the software-breakpoint table (DtIodBpt).
  enum BptOperation : int {
    kBptCount = 0,  // the number of breakpoints, into the entry's number field
    kBptFind = 1,   // the breakpoint at the entry's address
    kBptClear = 3,
    kBptAdd = 4,
    kBptDelete = 5,
    kBptAt = 6,  // the breakpoint of the index in the entry's number field
    kBptPlant = 7,
    kBptRestore = 8,
    kBptPrune = 12,
    kBptSave = 13,
    kBptLoad = 14,
    kBptDisable = 15,
    kBptEnable = 16,
    kBptFlashImage = 17,  // the program image with the break words in ROM
  };

  // Image geometry.
  static constexpr uint32_t kDataSize = 0x8000;  // addresses 0x0000-0x7FFF
  static constexpr uint32_t kXSize = 0x10000;    // external window, by the low 16 bits
  static constexpr uint32_t kRomImageSize = 0x100000 - kRomStart;  // 1,015,808 bytes
  static constexpr uint32_t kCacheBlock = 64;
  static constexpr uint32_t kFlashPage = 1024;
  // Default-profile key of the option block last written into the flash:
  // the fingerprint by which a later start knows the target's flash.
  static constexpr const char* kFingerprintKey = "DtIodLastOpt=";

  // Attribute bytes.
  static constexpr uint8_t kAttrNotCurrent = 0x40;
  static constexpr uint8_t kAttrNoRegister = 0x80;

  CIo(const CIo&) = delete;
  CIo& operator=(const CIo&) = delete;
  virtual ~CIo();  // a back end closes before it is destroyed

  // What the object reads and reaches; set before OpenZem. The chip tables
  // are the process-wide ones unless given.
  void SetChipTables(const ChipTables* tables);
  void SetHost(IoHost* host);
  void SetDefaultProfile(CProfile* profile);

  // ---- Primitives, in slot order. The bodies here are the defaults a back
  // end starts from. Callers outside the accessors hold `Lock`.
  virtual int OpenZem(int ramRandom, int optionO);
  virtual void PrepareClose();
  virtual void CloseZem();
  virtual int Command(CDialogCommand& command);
  // The words CIo::Command tries, in its order.
  static std::span<const CommandWord> Words();
  virtual void IoReadRaw(uint16_t* buffer, int function, int subAddress, int words);
  virtual void IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words);
  virtual void IoReadStatus(IoStatusBlock* out);
  virtual void IoStep(IoStatusBlock* out);
  virtual void IoAckDiag(uint16_t bits);
  virtual void IoReleaseReset();
  virtual void IoAssertReset();
  virtual void IoResetEnable();
  virtual void IoResetDisable();
  virtual void IoGo();
  virtual void IoStop();
  virtual void IoWritePort(uint16_t value);
  // Whether writing the output port the value it has already shows
  // anything (an adapter drives its pins again); false where a write only
  // stores the value, so the output-port thread need not repeat it.
  virtual bool PortRewriteObservable() const { return true; }
  // Whether a stopped target's status changes only by what this object asks
  // of the back end; false where the target may change it by itself (an
  // adapter's reset pin, its watch bytes).
  virtual bool StatusHeldWhileStopped() const { return false; }
  virtual void IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address);
  virtual void IoReadRegisters(::DtIodReg* out);
  virtual void IoWriteRegisters(const ::DtIodReg* reg);
  virtual void IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, int length);
  virtual void IoWriteMemory(const uint8_t* data, uint32_t address, int length);
  virtual void IoReadXMemory(uint8_t* data, uint32_t offset, int length);
  virtual void IoWriteXMemory(const uint8_t* data, uint32_t offset, int length);
  virtual void IoSetTrigger(const ::DtIodBcn* bcn, const ::DtIodTcn* records);
  virtual void IoTraceStart();
  virtual void IoTraceStop();
  virtual void IoTraceClear();
  virtual void IoReadTraceCount(uint16_t* out);
  virtual void IoReadTrace(uint16_t count, uint32_t* words);
  virtual void IoReadDiagMessage(char text[128]);
  virtual void IoFlashReadPage(int page, uint8_t buffer[1024]);
  // `count` pages from `first` on into `buffer`, one after the other, as
  // IoFlashReadPage reads them one by one.
  virtual void IoFlashReadPages(int first, int count, uint8_t* buffer);
  virtual void IoFlashWriteBlock(int block, const uint8_t buffer[128]);
  virtual void IoFlashWriteLPage(int page, const uint8_t* buffer);
  virtual void IoFlashCompWriteLPage(int page, const uint8_t* buffer);
  virtual void IoReadFlashLog(uint8_t* flags, uint16_t bytes);
  virtual int IoFlashCompare(const uint8_t* data, uint32_t address, int length);
  virtual int IoFlashErase(uint32_t address);
  // A target whose mask ROM is made with the program it is given (a
  // simulated chip) takes the ROM image of `length` bytes from 0x8000 and
  // answers 1. A real chip's mask ROM is what it was made with: 0, nothing
  // changes, and the loaded program is only compared with it.
  virtual int IoMakeMaskRom(const uint8_t* image, uint32_t length);
  virtual int IoCheckLink();
  virtual int IoMonitor(uint32_t baudRate);
  virtual int IoSendConsoleText(const char* text);
  virtual uint16_t IoReadPort();
  // Where a back end that runs the core on a thread of its own says, from
  // that thread, that the core has stopped running or gone to sleep (HALT,
  // HOLD), so that the user interface polls the run state at once rather
  // than at its next timer tick. The call may come on any thread and must not block; nullptr ends
  // the calls, and none is in progress once this returns. A back end polled
  // by the user interface alone ignores it.
  virtual void SetStopNotice(std::function<void()> notice) { (void)notice; }
  // How often the instruction at byte address `address` was fetched since
  // the last reset, read as kExecCountLimit when above it. A back end that
  // counts fetches (the simulator) counts those below kExecCountedEnd and
  // answers without `Lock`, while the target may run; one that counts
  // nothing (the adapter) answers 0. The map dump shows a line whose address
  // lies at or above kExecCountedEnd without a count.
  static constexpr uint32_t kExecCountedEnd = 0x200000;
  static constexpr uint32_t kExecCountLimit = 999999;
  virtual uint32_t ReadExecCounter(uint32_t address) {
    (void)address;
    return 0;
  }

  // ---- Accessors; each takes `Lock` for its whole run.
  int RawAccess(int operation, uint16_t* buffer, int function, int subAddress, int words);
  // An outside program's word-space transfer (io_zdai.cpp): `count` words
  // from `subAddress` of word-space function `function`, cut so that they do
  // not pass sub-address 0x10000; `data` holds at least that many. With
  // `check` set the adapter's access-failure bit is looked at afterwards.
  enum ZdaiTransferResult : int {
    kZdaiTransferOk = 0,
    kZdaiTransferCommError = 1,
    kZdaiTransferAccessFailed = 2,
  };
  static constexpr uint32_t kZdaiSubAddressEnd = 0x10000;
  // The port bit that says the adapter's last access failed.
  static constexpr uint16_t kPortAccessFailed = 0x0002;
  int ZdaiRead(int function, uint16_t* data, int check, uint32_t subAddress, uint32_t count);
  int ZdaiWrite(int function, const uint16_t* data, int check, uint32_t subAddress, uint32_t count);
  int GetCpuIndex();
  uint32_t GetRunState();
  uint32_t GetTraceState();
  uint32_t GetResetMode();
  // Software breakpoints are planted in the flash image (a chip left alone
  // would run into them).
  bool BreaksInFlash();
  // The PC of the register block while stopped, else -1.
  int32_t GetPC();
  // `size` bytes (1, 2 or 4), little-endian; unmapped bytes read as 0xFF.
  uint32_t ReadValue(uint32_t address, int size);
  int WriteValue(uint32_t address, uint32_t value, int size);
  // 1 when every byte fell into a mapped area and each area accepted the
  // operation (1 read, 2 write, 3 clear the program image, 11 randomize).
  int AccessMemory(int operation, uint8_t* buffer, uint32_t address, int length);
  int GetMemoryAttributes(uint8_t* buffer, uint32_t address, int length);
  // Bits kind(low) through kind(high) of the current chip's map.
  uint32_t ClassifyAddressRange(uint32_t low, uint32_t high);
  // The flag a read sets when the running target could not deliver a
  // current value: returned and cleared, under the lock.
  bool ClearValueNotCurrent();

  // State blocks.
  int DtIodCpu(int operation, int32_t* value, int flag);
  int DtIodOpt(int operation, int length, uint8_t* buffer);
  int DtIodReg(::DtIodReg* block, int operation);
  int DtIodBcn(::DtIodBcn* block, int operation);
  int DtIodTcn(::DtIodTcn* record, int operation);
  // `entry` gives the address (kBptAt: the index, in its number field;
  // kBptAdd: a negative number asks for the temporary end-address break).
  int DtIodBpt(BptOperation operation, DtIodBptEntry* entry);
  // The memory areas (a piece of the routing, clipped to the area), and
  // their profile form (operations 13 and 14; buffer and range unused).
  int DtIodRam(int operation, uint8_t* buffer, uint32_t address, int length);
  int DtIodSfr(int operation, uint8_t* buffer, uint32_t address, int length);
  int DtIodRom(int operation, uint8_t* buffer, uint32_t address, int length);
  int DtIodXRam(int operation, uint8_t* buffer, uint32_t address, int length);
  int DtIodTrcInfo(int operation, uint32_t* value);

  // Status files: `options` are the command's words after the file name
  // ("TRACE", "RAM", "PORT", "ALL"; others are ignored).
  int SaveState(const std::vector<std::string>& options, CProfile* profile);
  int LoadState(CProfile* profile);

  // A panel request that the main frame received as a copy-data record of
  // `kind` (1 and up) with the 4-byte handle of the window that wants the
  // answer: that window becomes the requesting one and request bit
  // kind - 1 is set; the idle pass answers request 1. False for any other
  // record (command lines among them, which the frame runs itself).
  bool ReceivePanelRequest(uint64_t kind, std::string_view data);

  // One idle pass; 1 when it did work that should end this pass.
  int OnIdle();

  // ---- Run control (io_run.cpp).
  // Execution mode bits of StartExecution.
  static constexpr uint32_t kExecSetPC = 0x01;      // PC = start address first
  static constexpr uint32_t kExecEndBreak = 0x02;   // temporary break at the end address
  static constexpr uint32_t kExecOverCalls = 0x04;  // step over calls
  static constexpr uint32_t kExecSteps = 0x08;      // single steps
  static constexpr uint32_t kExecLineSteps = 0x10;  // repeat while inside the statement
  // Report kinds: what the stop prints.
  enum ReportKind : uint32_t {
    kReportSilent = 0,
    kReportBreak = 1,  // "* [Break]"
    kReportStop = 2,   // "* [Stop]"
    kReportStep = 3,   // "* [Step: n]"
    kReportTrace = 4,  // "* [Trace: n]"
  };
  // Operations of ResetControl.
  enum ResetOperation : int {
    kResetDisable = 15,
    kResetEnable = 16,
    kResetNow = 17,
    kResetRestartMode = 20,
  };

  // The idle loop's and the 200 ms timer's poll of the run state.
  void UpdateRunState();
  // True when a poll of the run state can show nothing new until this
  // object is asked something: the target stopped with no step under way,
  // its status held while stopped, and the output port not counting.
  bool StoppedStatusSettled();
  // 1 started, 0 refused (not stopped, or flash programming failed).
  int StartExecution(uint32_t mode, uint32_t start, uint32_t end, uint32_t count,
                     uint32_t reportKind);
  int StopExecution(int noMessage);
  // 1 done, 0 unknown operation.
  int ResetControl(int operation);
  // The run state from a fresh status read.
  uint32_t GetLiveRunState();
  int ClearStepState();
  // Run state and step-sequence flag read together.
  RunStateSnapshot ReadRunStateSnapshot();
  // TRACE START (on) and STOP.
  int ArmTrace(int on);

  // ---- Flash (io_flash.cpp).
  // A program was loaded: recognise, erase or check the target's ROM and
  // write the page that carries the option block; the other pages follow
  // in the idle work or before the next start.
  void UpdateFlash();

  // ---- The output port (io_commands.cpp).
  // Stores the byte the output-port thread writes and the step it adds
  // each time (1 counts the port up, 0 keeps it), and writes it once now.
  void SetOutputPort(uint8_t value, uint8_t step);

  // Forget the cached data and external blocks (after a write, a stop, a
  // reset or a Go).
  void InvalidateDataCache();
  void InvalidateXCache();

  // The current chip record, and the first one (which carries the flags of
  // the whole description).
  const ChipRecord& CurrentChip() const;
  const ChipRecord& FirstChip() const;

  // Guards everything in this object.
  IoLock Lock;

 protected:
  CIo();

  // Flash bookkeeping at open; the programming steps that follow it.
  void InitFlashState();
  // Read-back and write-behind; 1 when more incremental work is pending.
  int SyncFlashPages(int all);
  // True when every flash page is known as the target now holds it: read
  // back in full, with what the debugger wrote since.
  bool FlashFullyKnown() const;
  // Programs every pending page of the flash image before a start; 1 done,
  // 0 failed or refused.
  int FlushFlash();
  // Brings `page` of the target's flash to `source` (a whole image: the
  // adapter may send the neighbouring page from it too); 1 when written.
  int WriteFlashImage(const ErasedImage& source, uint32_t page);
  // Later stages of the idle pass.
  // Reports a broken link or the adapter's diagnostic bits (io_errors.cpp);
  // 1 when it handled a failure.
  int HandleIoError();
  void IssueNextStep();
  void ServiceCopyDataRequests();
  void BuildTraceList();
  void CheckFlashWrittenByTarget();

  // The run machine's steps (io_run.cpp).
  void PollRunState();
  void OnTargetStopped();
  void OnResetState();
  void OnRestartState();
  // Continues with the PC of the register block (withPC) or, after an
  // interruption, where the target is.
  void ResumeTarget(bool withPC);
  void ResumeAtPC();
  void GoWithEndBreak();
  bool InStatementRange(uint32_t pc) const;
  void StepTarget();
  // Leaves reset (steps common to RESET and RESTART); true when out of it.
  bool LeaveReset(IoStatusBlock& status);
  bool EnabledBreakAt(uint32_t address);
  void SetFetchOverrideForBreakAt(uint32_t pc);
  void ReportStopCauses(uint16_t cause);
  void PrintStopReport();
  void BroadcastTraceReset();

  // Trace capture (io_trace.cpp): operations 7, 9 and 20 of DtIodTrcInfo.
  void TraceCaptureStart();
  void TraceReadBack();
  void TraceRestartAtPC();

  void StartPollThread();
  void StopPollThread();
  void PollThread();

  // The own words' pieces (io_commands.cpp): the rows Command tries, in
  // their order.
  static std::span<const CommandRow<CIo>> Rows();
  // The #LOG words: one raw write to the adapter's log control each.
  int DumpCommand(CDialogCommand& command);
  int MonitorCommand(CDialogCommand& command);
  void DumpWatch(int group);
  void SetTraceMode(uint32_t mode);
  // Asks the interface library to write out the adapter's log.
  void RequestAdapterLogDump();
  // Cycles executed since the last reset; a back end whose own thread
  // counts them reads them under its own lock.
  virtual uint64_t ReadClockCounter();

  // ---- State, in the order the object keeps it.
  uint32_t m_bCommError = 0;
  uint16_t m_wDiagBits = 0;
  uint32_t m_bRomWritable = 0;
  int32_t m_nCpu = 0;
  ::DtIodOpt m_opt{};
  uint32_t m_runState = BREAK;
  uint32_t m_traceState = TRC_WAIT;
  uint32_t m_resetMode = RESET_ENABLED;
  uint32_t m_bRamRandom = 1;
  uint32_t m_bResetArmed = 1;
  IoStepState m_step{};
  uint32_t m_bGoIssued = 0;
  uint8_t m_abData[kDataSize];
  uint8_t m_abDataValid[kDataSize / kCacheBlock];
  uint8_t m_abWatch[kTriggerGroups][4];
  uint8_t m_abAttr[kDataSize];
  uint8_t m_abXData[kXSize];
  uint8_t m_abXValid[kXSize / kCacheBlock];
  ErasedImage m_abRom{kRomImageSize};
  ErasedImage m_abFlash{kRomImageSize};
  // The program image with the break words planted (kBptFlashImage): m_abFlash
  // when there were any, else the program image itself.
  const ErasedImage& FlashImage() const { return m_flash.bBreaksInFlash ? m_abFlash : m_abRom; }
  ErasedImage m_abFlashFound{kRomImageSize};
  ErasedImage m_abFlashTarget{kRomImageSize};
  // The pages of the as-found image that are the flash's known content
  // (m_abFlashTarget) page for page, as after the debugger wrote the program
  // or took the flash as found: kept once, in m_abFlashTarget, until the
  // flash's page changes (KeepFoundPages) or the as-found page is set apart.
  std::bitset<kRomImageSize / kFlashPage> m_foundIsTarget;
  // The as-found pages of [first, first + count) get bytes of their own
  // where they were the flash's, before the flash's pages change.
  void KeepFoundPages(uint32_t first, uint32_t count);
  // The as-found image's [first, first + count) pages into `image`.
  void CopyFoundPages(ErasedImage& image, uint32_t first, uint32_t count);
  IoFlashState m_flash{};
  ::DtIodReg m_reg{};
  ::DtIodBcn m_bcn{};
  ::DtIodBpt m_bpt{};
  ::DtIodTcn m_tcn[kTriggerConditions]{};
  ::DtIodTrcInfo m_trc{};
  TraceDisplayList m_trcList{};
  uint32_t m_nTraceMode = 0;
  std::thread m_pollThread;
  std::atomic<uint32_t> m_bPollRun{0};
  std::atomic<uint8_t> m_byOutPort{0};
  std::atomic<uint8_t> m_byOutPortStep{0};
  uintptr_t m_hRequestWnd = 0;
  uint32_t m_dwRequestBits = 0;
  // (`Lock` stands here in the object's order.)
  uint32_t m_bOptionO = 0;
  uint32_t m_nEmulationSpeed = 50;
  CProfile* m_pProfile = nullptr;
  uint32_t m_bThroughIoError = 0;
  // The broken link to the adapter has been reported (once is enough).
  uint32_t m_bCommErrorReported = 0;
  uint32_t m_bValueNotCurrent = 0;
  uint64_t m_qwClock = 0;
  int32_t m_nLargePagePartner = -1;

  const ChipTables* m_pChips;
  IoHost* m_pHost;
  CProfile* m_pDefaultProfile = nullptr;

 private:
  // The current chip's map, its sizes cut to the images.
  struct Map {
    uint32_t ramEnd;
    uint32_t sfrStart;
    uint32_t sfrEnd;
    uint32_t romEnd;
    bool hasX;
    uint64_t xStart;
    uint64_t xEnd;  // inclusive
    uint64_t xSubStart;
    uint64_t xSubEnd;
  };
  Map CurrentMap() const;
  int ChipCount() const;

  enum class Area { kGap, kRam, kSfr, kRom, kX };
  template <typename PieceFn>
  int Route(uint32_t address, int length, PieceFn&& piece);

  int DataAccess(int operation, uint8_t* buffer, uint32_t address, uint32_t length);
  int XAccess(int operation, uint8_t* buffer, uint64_t address, uint64_t length);
  void FetchDataBlocks(uint32_t address, uint32_t length);
  void FetchXBlocks(uint32_t offset, uint32_t length);
  void WriteXRange(const uint8_t* buffer, uint64_t address, uint64_t length);
  bool WatchLookup(uint32_t address, uint8_t* byte) const;
  uint8_t DataAttribute(uint32_t address) const;
  bool SfrDefined(uint32_t address) const;
  void RandomizeData(uint32_t start, uint32_t end);
  void RandomizeX(uint64_t start, uint64_t end);

  // Operation 13 or 14 of a fixed-size block under its key.
  int ProfileBlock(int operation, const char* key, void* data, int size);
  int DataArea(int operation, uint8_t* buffer, uint32_t address, int length, const char* key,
               uint32_t low, uint32_t high, uint32_t savedEnd);
  int SaveMemoryKey(const char* key, uint32_t address, uint32_t length);
  int LoadMemoryKey(const char* key, uint32_t address, uint32_t length);
  // Flash steps shared by open, load and start (io_flash.cpp).
  void TakeLastPageAsFound();
  void ReadBackPage(uint32_t page) { ReadBackPages(page, 1); }
  // At most kReadBackAtOnce pages.
  void ReadBackPages(uint32_t first, uint32_t count);
  static constexpr uint32_t kReadBackAtOnce = 32;
  // The pages from `page` on, below `end`, that the flash is known to hold
  // as `image` has them already (each a write of it would skip).
  uint32_t FlashPagesHeld(const ErasedImage& image, uint32_t page, uint32_t end) const;
  bool ConfirmAndEraseFlash(bool& refused);
  bool DiagnosticsPending();
  void CheckMaskRom();
  void FollowWrittenPage(uint32_t page);
  void ReportFlashError(int code);
  void LoadCompanionProgram();
  int BptFind(uint32_t address) const;
  int BptPrune();
  int BptSetTemporary(uint32_t address);
  // DtIodBpt's operations, one each; the caller holds the lock.
  int BptClear();
  int BptPlantOrRestore(bool plant);
  int BptLoad();
  int BptFlashImage();
  int BptCount(DtIodBptEntry& entry) const;
  int BptLookUp(DtIodBptEntry& entry) const;
  int BptAdd(DtIodBptEntry& entry);
  int BptDelete(const DtIodBptEntry& entry);
  int BptAt(DtIodBptEntry& entry) const;
  int BptSetEnabled(const DtIodBptEntry& entry, bool enabled);
  // The result of a word-space transfer just made for an outside program:
  // the link first, then (with `check`) the adapter's access bit.
  int ZdaiOutcome(int check);

  uint32_t m_dwRandom = 0x2545F491;
  // Set while a failed load falls back to the chip's companion program, so
  // the fallback's own failure cannot start another one.
  bool m_bInFlashFallback = false;
  std::mutex m_pollMutex;
  std::condition_variable m_pollWake;
  // Counts the output-port settings (under m_pollMutex): the thread writes
  // again at once when one came while it wrote.
  uint32_t m_nOutPortSets = 0;
};
