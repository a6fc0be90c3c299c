// The stages of the idle pass and of flash programming that belong to the
// run machine, the error handling, the panel link and the trace decoder.
// Until those are in place they have nothing to do: no pending flash work,
// nothing to program, no failure handled, no step issued, no panel request
// served, and an empty trace list.
#include "debugger/target/cio.h"

int CIo::SyncFlashPages(int) { return 0; }

int CIo::FlushFlash() { return 1; }

int CIo::HandleIoError() { return 0; }

void CIo::IssueNextStep() {}

void CIo::ServiceCopyDataRequests() {}

void CIo::BuildTraceList() {
  m_trcList.dwStart = 0;
  m_trcList.dwCount = 0;
  m_trcList.bValid = 1;
}
