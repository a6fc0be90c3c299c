// The text of one line of the trace display list: the TRACE window shows it
// and TRACE SAVE writes it into trace files, so this is also the .trc line
// format.
#pragma once

#include <cstddef>
#include <cstdint>

class CIo;
namespace isa {
class ISymbolNames;
}

// Room the longest line needs; callers pass at least this much.
inline constexpr size_t kTraceLineChars = 256;

// Writes the line of display entry `entry` into `text`, which the caller
// has filled with spaces: columns the line leaves alone stay as they were,
// and the line ends with a terminator. Nothing is written, and false is
// returned, when the list is not valid or `entry` is not below its count.
// Writes never go past `size` bytes; a line that does not fit is cut and
// terminated in the last byte. The target I/O lock is held only while the
// entry's word is read. `symbols` (may be null) names operands in the
// disassembly.
bool FormatTraceLine(CIo& io, uint32_t entry, char* text, size_t size,
                     isa::ISymbolNames* symbols);
