// The calling thread's share of the processor against the program's other
// threads: background work (a search through many files) yields to the
// thread that answers the user.
#pragma once

namespace platform {

// Lowers the calling thread's priority a few steps below the program's
// other threads; where that cannot be done nothing changes.
void LowerThreadPriority();

}  // namespace platform
