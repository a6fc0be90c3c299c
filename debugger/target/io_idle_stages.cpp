// The stages of the idle pass that belong to the error handling and the
// panel link. Until those are in place they have nothing to do: no failure
// handled and no panel request served.
#include "debugger/target/cio.h"

int CIo::HandleIoError() { return 0; }

void CIo::ServiceCopyDataRequests() {}
