#pragma once
// The ELF header check every reader of the debugger makes first, with the
// trace of what a good header holds.

#include <cstdint>
#include <span>
#include <string>

// formats::CheckElfHeader; on success traces the entry and flags at level 0.
bool CheckTracedElfHeader(std::span<const uint8_t> image, std::string* error);
