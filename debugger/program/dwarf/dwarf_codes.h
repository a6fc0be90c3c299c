// The DWARF codes the debugging-information readers use: the tool suite's
// one table of them, in formats/.
#pragma once

#include "formats/dwarf_codes.h"
