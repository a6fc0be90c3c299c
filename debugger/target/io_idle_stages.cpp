// The stages of the idle pass and of flash programming that belong to the
// flash handling, the error handling and the panel link. Until those are in
// place they have nothing to do: no pending flash work, nothing to program,
// no flash pages written by the target followed, no failure handled and no
// panel request served.
#include "debugger/target/cio.h"

int CIo::SyncFlashPages(int) { return 0; }

int CIo::FlushFlash() { return 1; }

int CIo::HandleIoError() { return 0; }

void CIo::ServiceCopyDataRequests() {}

void CIo::CheckFlashWrittenByTarget() {}
