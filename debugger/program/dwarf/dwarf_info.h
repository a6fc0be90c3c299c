// The program object's entry to the debugging information: the entry tree
// (ThePdVar) and the unwinder (ThePdFrm) of one ELF image, loaded and
// cleared together.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Loads the tree, then the call-frame information, each even when the other
// failed; true only when both loaded. `error` holds the last failing part's
// text. The image must stay alive until ClearDwarfInfo.
bool LoadDwarfInfo(std::span<const uint8_t> image, std::string* error);
// Forgets both (before the image they point into is freed).
void ClearDwarfInfo();
