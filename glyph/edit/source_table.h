// Selected fonts as source text: an assembler data table or a C array, in
// the dialect the chip's core asks for, taken byte for byte from the image.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "glyph/doc/glf_doc.h"

namespace glyph {

enum SourceCommand : int {
  kSourceAssembler = 33130,
  kSourceAssemblerData = 33131,
  kSourceC = 33132,
  kSourceCData = 33133,
};

// The table for font entries `entries` (in selection order) of `config`.
// Empty for a command outside 33130-33133.
std::string GenerateSourceTable(const CGlfDoc& doc, const chipdb::FontConfig& config,
                                const std::vector<size_t>& entries, int command);

}  // namespace glyph
