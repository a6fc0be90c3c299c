// The words the open windows take before the command families see a line
// (CODE, PCREF, JUMP, the TRACE window's MASK, SEARCH and SYNC, and OK and
// CANCEL of the forms), as the manual and HELP list them.
#pragma once

#include <span>

#include "debugger/command/command_words.h"

namespace dbgwin {

std::span<const CommandWord> WindowWords();

}  // namespace dbgwin
