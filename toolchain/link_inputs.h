// Reading what the link step is given: stand-in objects (whose source is
// parsed again), foreign ELF relocatables without relocations (option
// objects, character-ROM objects, the BIOS object), archives, and the
// implicit linker scripts among the inputs (package files).
#pragma once

#include <string>
#include <vector>

#include "toolchain/diagnostics.h"
#include "toolchain/linker.h"

namespace toolchain {

enum class InputKind { kUnits, kScript, kFailed };

// Reads one file given as an input. Units are appended to `units` (an
// archive adds its members to `archive_members` instead; the link takes
// those that define a symbol still undefined).
InputKind ReadLinkInput(const std::string& path, std::vector<LinkUnit>& units,
                        std::vector<LinkUnit>& archive_members, LinkerScript& script,
                        Diagnostics& diags);

// Adds the archive members that define symbols the units still need, in
// archive order, until no more are needed.
void ResolveArchiveMembers(std::vector<LinkUnit>& units, std::vector<LinkUnit>& members);

// A parsed stand-in source: `text` is the preprocessed source.
bool ParseStandinUnit(const std::string& text, const std::string& source_name,
                      const std::string& object_name, AssemblyUnit& unit, Diagnostics& diags);

}  // namespace toolchain
