// CIoX: the hardware back end of the target I/O object. It loads the
// adapter's interface library (QntIfUSB for the first adapter generation,
// QntIfUS2 for the second) by its full path, opens the adapter, prepares its
// link to the target chip and turns every target primitive into one read or
// write of the adapter's word space.
//
// Locking: the interface library has no lock of its own, so every library
// call goes under the interface lock, held for exactly that one call. Callers
// on the user-interface thread hold `CIo::Lock` first; the output-port thread
// and the console monitor thread take only the interface lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "debugger/target/cio.h"
#include "platform/dynlib.h"
#include "usbif/bi_api.h"

class CIniInfo;

// What the back end takes from the settings.
struct CIoXSettings {
  std::string strDriverPath;  // full path of the interface library
  int nDriverNo = 0;          // device number given to the library
  int nCkDivLimit = 3;        // upper limit of the adapter's link speed setting
};

class CIoX : public CIo {
 public:
  // Library types: which adapter generation the library serves.
  enum LibraryType : uint32_t { kLibUnknown = 0, kLibFirst = 1, kLibSecond = 2 };

  explicit CIoX(CIoXSettings settings);
  ~CIoX() override;

  // ---- Target primitives ----
  int OpenZem(int ramRandom, int optionO) override;
  void CloseZem() override;
  void IoReadRaw(uint16_t* buffer, int function, int subAddress, int words) override;
  void IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words) override;
  void IoReadStatus(IoStatusBlock* out) override;
  void IoStep(IoStatusBlock* out) override;
  void IoAckDiag(uint16_t bits) override;
  void IoReleaseReset() override;
  void IoAssertReset() override;
  void IoResetEnable() override;
  void IoResetDisable() override;
  void IoGo() override;
  void IoStop() override;
  void IoWritePort(uint16_t value) override;
  void IoSetFetchOverride(uint16_t enable, uint16_t word, uint32_t address) override;
  void IoReadRegisters(::DtIodReg* out) override;
  void IoWriteRegisters(const ::DtIodReg* reg) override;
  void IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, int length) override;
  void IoWriteMemory(const uint8_t* data, uint32_t address, int length) override;
  void IoReadXMemory(uint8_t* data, uint32_t offset, int length) override;
  void IoWriteXMemory(const uint8_t* data, uint32_t offset, int length) override;
  void IoSetTrigger(const ::DtIodBcn* bcn, const ::DtIodTcn* records) override;
  void IoTraceStart() override;
  void IoTraceStop() override;
  void IoTraceClear() override;
  void IoReadTraceCount(uint16_t* out) override;
  void IoReadTrace(uint16_t count, uint32_t* words) override;
  void IoReadDiagMessage(char text[128]) override;
  void IoFlashReadPage(int page, uint8_t buffer[1024]) override;
  void IoFlashWriteBlock(int block, const uint8_t buffer[128]) override;
  void IoFlashWriteLPage(int page, const uint8_t* buffer) override;
  void IoFlashCompWriteLPage(int page, const uint8_t* buffer) override;
  void IoReadFlashLog(uint8_t* flags, uint16_t bytes) override;
  int IoFlashCompare(const uint8_t* data, uint32_t address, int length) override;
  int IoFlashErase(uint32_t address) override;
  int IoCheckLink() override;
  int IoMonitor(uint32_t baudRate) override;
  int IoSendConsoleText(const char* text) override;
  uint16_t IoReadPort() override;

  // ---- Set-up stages and the word space ----
  // Binds the library and opens the adapter; 1 ok.
  int SetupQntIF1();
  // Prepares the adapter's link to the target (speed, interface registers); 1 ok.
  int SetupQntIF2();
  // Closes the device and frees the library.
  void CloseInterface();
  // The only places that call BiReadFx and BiWriteFx. False when the link
  // is (or now is) broken; the buffer is then left as it was.
  bool ReadZemWS(int function, uint32_t subAddress, int words, uint16_t* buffer);
  bool WriteZemWS(int function, uint32_t subAddress, int words, const uint16_t* buffer);

  uint32_t LibraryType() const { return m_nLibType; }

 private:
  template <typename Fn>
  Fn EntryPoint(BiExport entry) const {
    return reinterpret_cast<Fn>(m_apEntry[entry]);
  }
  // The library's text for `code`; the interface lock is held.
  std::string ErrorTextLocked(int code) const;
  void Trace(int level, const std::string& text);
  static uint32_t WordAddress(int function, uint32_t subAddress);
  // One BiReadFx or BiWriteFx under the interface lock; a failure breaks
  // the link for good.
  template <typename Call>
  bool CallWordSpace(const char* name, int words, Call&& call);
  void SetCommError();
  bool CommError() const;
  void CloseInterfaceLocked();
  // Reads a status block (function 0x12) or steps (0x13); word 3 adds to
  // the diagnostic bits.
  void ReadStatusBlock(int function, IoStatusBlock* out);
  // Large flash pages: two 1 KB pages go out together as one 2 KB write.
  void WriteFlashPage(int function, int page, const uint8_t* buffer, const char* traceName);

  void MonitorThread();
  void StopMonitorThread();
  // Console text the monitor thread received, printed on the thread that
  // owns the console (status reads and MONITOR run there).
  void FlushConsoleText();

  // ---- State, after CIo's, in this order ----
  std::thread m_monitorThread;
  std::atomic<uint32_t> m_bMonitor{0};
  uint32_t m_nLibType = kLibUnknown;
  platform::DynamicLibrary m_library;
  BiHandle m_hDevice = nullptr;
  std::mutex m_ifLock;  // the interface lock
  void* m_apEntry[kBiExportCount] = {};

  CIoXSettings m_settings;
  std::mutex m_monitorMutex;  // wakes the monitor thread when it must end
  std::condition_variable m_monitorWake;
  std::mutex m_consoleMutex;
  std::string m_strConsolePending;
};

// The hardware back end for the library and device the settings name
// (DRIVER, CKDIVLIMIT). The caller sets its chip tables, host and profile.
std::unique_ptr<CIoX> MakeHardwareBackEnd(const CIniInfo& ini);
