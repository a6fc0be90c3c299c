// The two kinds of external-program interface. Outside programs watch the
// debugger's run state, trace state, chip and program in a shared block and
// have it run command lines, getting the console output back; the second
// kind also lets them lock the target and read or write the adapter's word
// space (the ZDAI service, on a thread of its own). The block layouts are in
// ext_if_blocks.h.
//
// Both kinds run their commands and events on the user-interface thread.
// Whoever deletes a second-kind interface must not hold the target's lock:
// its service thread may be waiting for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "debugger/session/ext_if_blocks.h"
#include "debugger/session/external_interface.h"
#include "platform/event.h"
#include "platform/named_event.h"
#include "platform/shared_memory.h"

class CZemApp;
class ITargetIo;

// The interface ZPI_VERSION asks for: 0x100 the first kind, 0x200 the
// second, null for any other version (nothing is made then). An object whose
// shared objects cannot be made is still returned; it ignores everything.
std::unique_ptr<CExtIf> CreateExtIf(int version, CZemApp& app);

// First kind: one block that every debugger of the session shares.
class CExtIf1 : public CExtIf {
 public:
  // `blockName` is the shared block's name (tests give their own).
  explicit CExtIf1(CZemApp& app, const std::string& blockName = kExtIfStateBlockName);
  ~CExtIf1() override = default;

  int Open() override;
  void Close() override;
  void OnNotify(int code) override;
  void Poll() override;
  bool AwaitsRequests() const override { return Created(); }

  bool Created() const { return m_pBlock != nullptr; }
  bool Active() const { return m_bActive; }

 private:
  CZemApp& m_app;
  bool m_bActive = false;
  platform::SharedMemory m_mapping;
  ExtIfStateBlock* m_pBlock = nullptr;
};

// Second kind: a block and four events of this process, and the ZDAI
// service thread.
class CExtIf2 : public CExtIf {
 public:
  // `pid` names the block and the events (this process's id by default).
  CExtIf2(CZemApp& app, int version, uint32_t pid = 0);
  ~CExtIf2() override;

  int Open() override;
  void Close() override;
  void OnNotify(int code) override;
  void Poll() override;
  bool AwaitsRequests() const override { return Created(); }

  bool Created() const { return m_bCreated.load(std::memory_order_acquire); }
  bool Active() const { return m_bActive.load(std::memory_order_acquire); }
  // The lock timeout the last Lock request set, in milliseconds.
  uint32_t LockTimeoutMs() const { return m_nLockTimeout.load(std::memory_order_relaxed); }

 private:
  bool Create(uint32_t pid);
  // Ends the service thread and lets go of the block and the events.
  void Release();
  void WriteRunState();
  void ServeCommand();

  // The service thread (ext_if2_zdai.cpp).
  void ZdaiThread();
  void ServeZdai();
  uint32_t ServeZdaiRequest(ZdaiRequest& request);
  uint32_t ZdaiTransfer(ZdaiRequest& request, bool write);
  void ZdaiTakeLock();
  void ZdaiDropLock();

  CZemApp& m_app;
  int m_nVersion;
  std::atomic<bool> m_bCreated{false};
  std::atomic<bool> m_bActive{false};
  platform::SharedMemory m_mapping;
  ZpiBlock* m_pBlock = nullptr;
  platform::NamedEvent m_evCommandRequest;
  platform::NamedEvent m_evCommandDone;
  platform::NamedEvent m_evZdaiRequest;
  platform::NamedEvent m_evZdaiDone;
  std::thread m_zdaiThread;
  // Set by the service thread as it ends, so Release can keep waking it.
  platform::Event m_zdaiEnded{platform::EventReset::kManual};
  // The target the service reaches; set at Open, before the interface is
  // active, and alive until the interface is deleted.
  ITargetIo* m_pTarget = nullptr;
  // The service thread's own: it holds the target's lock while set.
  bool m_bLocked = false;
  std::atomic<uint32_t> m_nLockTimeout{kZdaiMinLockMs};
};
