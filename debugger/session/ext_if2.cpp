// CExtIf2: the second kind of external-program interface. Each debugger
// process has its own block and four events; command lines from a client
// run in the idle pass on the user-interface thread, ZDAI requests on the
// service thread (ext_if2_zdai.cpp).
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "debugger/session/ext_if.h"
#include "debugger/session/ext_if_support.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "platform/strformat.h"

namespace {

constexpr const char* kNotActiveMessage = "* ERROR : External Program Interface is not active.\n";
// How often Release wakes the service thread again while it has not ended:
// a client that waits on the request event itself may take a wake-up.
constexpr int kReleaseWakeMs = 50;

}  // namespace

CExtIf2::CExtIf2(CZemApp& app, int version, uint32_t pid) : m_app(app), m_nVersion(version) {
  if (pid == 0) pid = static_cast<uint32_t>(::getpid());
  if (!Create(pid)) Release();
}

CExtIf2::~CExtIf2() {
  Close();
  Release();
}

bool CExtIf2::Create(uint32_t pid) {
  std::string error;
  auto fail = [&error] {
    ext_if::ReportNotMade(error);
    return false;
  };
  if (!m_mapping.Create(platform::StrPrintf(kZpiBlockNameFormat, pid), sizeof(ZpiBlock), &error))
    return fail();
  m_pBlock = static_cast<ZpiBlock*>(m_mapping.Data());
  std::memset(static_cast<void*>(m_pBlock), 0, sizeof(ZpiBlock));
  ext_if::StoreShared(m_pBlock->dwVersion, static_cast<uint32_t>(m_nVersion));
  struct Named {
    platform::NamedEvent& event;
    const char* format;
  };
  const Named events[] = {{m_evCommandRequest, kZpiCommandRequestFormat},
                          {m_evCommandDone, kZpiCommandDoneFormat},
                          {m_evZdaiRequest, kZpiZdaiRequestFormat},
                          {m_evZdaiDone, kZpiZdaiDoneFormat}};
  for (const Named& named : events) {
    if (!named.event.Create(platform::StrPrintf(named.format, pid), platform::EventReset::kAuto,
                            false, &error)) {
      return fail();
    }
  }
  m_bCreated.store(true, std::memory_order_release);
  try {
    m_zdaiThread = std::thread([this] { ZdaiThread(); });
  } catch (const std::system_error& e) {
    error = e.what();
    return fail();
  }
  return true;
}

void CExtIf2::Release() {
  m_bCreated.store(false, std::memory_order_release);
  m_bActive.store(false, std::memory_order_release);
  if (m_zdaiThread.joinable()) {
    do {
      m_evZdaiRequest.Set();
    } while (!m_zdaiEnded.Wait(kReleaseWakeMs));
    m_zdaiThread.join();
  }
  m_evCommandRequest.Close();
  m_evCommandDone.Close();
  m_evZdaiRequest.Close();
  m_evZdaiDone.Close();
  m_pBlock = nullptr;
  m_mapping.Close();
}

int CExtIf2::Open() {
  if (!Created()) return 0;
  m_evCommandDone.Reset();
  m_evZdaiRequest.Reset();
  m_evZdaiDone.Reset();
  // A command sent while start-up was busy gets its answer rather than
  // being dropped with the stale signals: its client waits for one.
  if (m_evCommandRequest.Wait(0)) ServeCommand();
  m_pTarget = m_app.m_pIo.get();
  m_bActive.store(true, std::memory_order_release);
  ext_if::StoreShared(m_pBlock->bActive, 1);
  return 1;
}

void CExtIf2::Close() {
  if (!Active()) return;
  ext_if::StoreShared(m_pBlock->bActive, 0);
  m_bActive.store(false, std::memory_order_release);
  // A client waiting for either answer wakes up.
  ext_if::StoreShared(m_pBlock->zdai.dwResult, kZdaiNotOpen);
  m_evCommandDone.Set();
  m_evZdaiDone.Set();
}

void CExtIf2::WriteRunState() {
  ext_if::StoreShared(m_pBlock->nRunState, ext_if::ReadTargetFacts(m_app).runState);
}

void CExtIf2::OnNotify(int code) {
  const ext_if::EventScope scope = ext_if::ScopeOf(code);
  if (!Created() || scope == ext_if::EventScope::kNone) return;
  const ext_if::TargetFacts facts = ext_if::ReadTargetFacts(m_app);
  if (scope == ext_if::EventScope::kAll) {
    ext_if::PutText(m_pBlock->szChip, facts.chip);
    ext_if::PutText(m_pBlock->szProgram, ext_if::ProgramName(m_app));
  }
  if (ext_if::WritesRunState(scope)) ext_if::StoreShared(m_pBlock->nRunState, facts.runState);
  if (ext_if::WritesTraceState(scope)) ext_if::StoreShared(m_pBlock->nTraceState, facts.traceState);
}

void CExtIf2::Poll() {
  if (!Created()) return;
  WriteRunState();
  if (m_evCommandRequest.Wait(0)) ServeCommand();
}

void CExtIf2::ServeCommand() {
  if (!Active()) {
    ext_if::PutText(m_pBlock->szCommand, kNotActiveMessage);
  } else {
    const std::string line = ext_if::TakeText(m_pBlock->szCommand, sizeof m_pBlock->szCommand);
    const ext_if::CapturedCommand answer = ext_if::RunCaptured(line);
    ext_if::PutText(m_pBlock->szCommand, answer.text);
    ext_if::StoreShared(m_pBlock->dwStatus, answer.error);
    ext_if::StoreShared(m_pBlock->dwLastValue, CommandEnv().last_value);
  }
  m_evCommandDone.Set();
}
