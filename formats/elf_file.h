// An ELF file as the image utilities read it (the HEX converter, the code
// merge utility, the memory usage reporter): mapped read-only, so that only
// the headers and the bytes they name are read from disk, however much else
// (debug information) the file holds. One limit for all of them: the 32-bit
// offsets of ELF32 name nothing past 4 GB, so a larger file is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace formats {

inline constexpr uint64_t kMaxElfFileSize = 0xFFFFFFFFull;

// The reason given for a file above kMaxElfFileSize.
inline constexpr char kElfFileTooLarge[] = "larger than 4 GB, the limit of an ELF32 file";

class MappedElfFile {
 public:
  enum class Status { kOk, kOpenFailed, kTooLarge, kReadFailed };

  MappedElfFile() = default;
  ~MappedElfFile();
  MappedElfFile(const MappedElfFile&) = delete;
  MappedElfFile& operator=(const MappedElfFile&) = delete;

  // Opens and maps a regular file (a FIFO or device is refused without
  // waiting). Error() gives the reason of a failure.
  Status Open(const std::string& path);

  std::span<const uint8_t> Bytes() const { return {data_, size_}; }
  uint64_t FileSize() const { return file_size_; }
  const std::string& Error() const { return error_; }

 private:
  void Release();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  uint64_t file_size_ = 0;
  bool mapped_ = false;
  std::string error_;
};

}  // namespace formats
