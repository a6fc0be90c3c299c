// The stage of the idle pass that belongs to the panel link. Until that is
// in place it has nothing to do: no panel request is served.
#include "debugger/target/cio.h"

void CIo::ServiceCopyDataRequests() {}
