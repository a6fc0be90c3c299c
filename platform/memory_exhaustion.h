// Memory that runs out, said as such: on standard error, with an exit code
// of the program's choosing, and without saving anything on the way (every
// file the suite keeps is replaced whole or not at all).
#pragma once

#include <cstdint>

namespace platform {

// Once, at the start: the line (with its "\n") said and the code ended with
// when memory runs out, for ExitOutOfMemory and for crashes: from now on a
// crash (SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT) while NearTheMemoryLimit
// is taken for memory that ran out where a library does not say so (a
// thread it could not make, a mapping it did not check). Any other crash
// keeps its signal. Under a limit the threads share one allocation arena.
// `line` must live as long as the process.
void SayOutOfMemoryAs(const char* line, int code);

// Says the line and ends the process at once with the code: nothing more is
// allocated, no destructor runs.
[[noreturn]] void ExitOutOfMemory();

// Whether `bytes` more of address space and data can still be had under
// the process's limits: asked of the system with a mapping that is given
// back at once (nothing is touched). True without a limit.
bool RoomFor(uint64_t bytes);

// The process's address space or data is within reach of its limit (a
// thread's stack, an arena); false without a limit.
bool NearTheMemoryLimit();

}  // namespace platform
