// The image files Blendor reads into its input buffer and writes from its
// output buffer: Intel HEX, plain binary, ELF executables in, and Intel HEX,
// binary, CSV text and a relocatable ELF object out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace blendor {

// Both buffers span the 2 MB address space of the merge.
inline constexpr uint32_t kBufferSize = 0x200000;

enum class LoadStatus {
  kLoaded,
  kOpenFailed,  // the file cannot be opened: an optional read goes on
  kFailed,      // the file is unreadable or bad; `message` says why
};

struct LoadResult {
  LoadStatus status = LoadStatus::kLoaded;
  std::string message;  // the error line to print, "" when loaded
};

// Each loader puts the file's bytes at their addresses in `buffer`
// (kBufferSize bytes) and leaves the rest as it is.
LoadResult LoadHexImage(const std::string& path, std::span<uint8_t> buffer);
LoadResult LoadBinaryImage(const std::string& path, std::span<uint8_t> buffer);
LoadResult LoadElfImage(const std::string& path, std::span<uint8_t> buffer);
// The ELF rules on bytes already read; `path` only names the file in messages.
LoadResult LoadElfBytes(std::span<const uint8_t> file, const std::string& path,
                        std::span<uint8_t> buffer);
// The HEX rules on a text already read.
LoadResult LoadHexText(const std::string& text, const std::string& path, std::span<uint8_t> buffer);

// The file bytes of addresses first..last (inclusive) of `buffer`.
std::string FormatHexImage(std::span<const uint8_t> buffer, uint32_t first, uint32_t last);
std::string FormatCsvImage(std::span<const uint8_t> buffer, uint32_t first, uint32_t last);
std::string FormatElfObject(std::span<const uint8_t> buffer, uint32_t first, uint32_t last);

}  // namespace blendor
