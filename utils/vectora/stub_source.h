// The stubs: for each shared vector whose handlers exist, a routine under the
// vector's name that calls every present handler in turn and jumps to the
// last one, followed by its call-frame information for the debugger.
#pragma once

#include <array>
#include <string>

#include "utils/vectora/handler_scan.h"
#include "utils/vectora/sid_table.h"

namespace vectora {

// Chain length per interrupt: the highest defined handler slot, or 0.
using Chains = std::array<int, kInterrupts>;

// Reports every interrupt whose vector is defined together with one of its
// handlers (one message per pair, appended to `err`); false when any was
// found. Otherwise fills `chains`.
bool CheckConflicts(const VectorTable& table, const Definers& definers, Chains& chains,
                    std::string& err);

// The assembler source (CR LF lines) of the stubs of every chained interrupt.
std::string StubSource(const VectorTable& table, const Definers& definers, const Chains& chains);

}  // namespace vectora
