/*
 * Maps a regular file read-only and owns that mapping until the next Open or the destructor; both
 * go through Release, which ends the life of spans taken from Bytes.
 */
#include "formats/elf_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file.h"

namespace formats {

MappedElfFile::~MappedElfFile() { Release(); }

void MappedElfFile::Release() {
  if (mapped_) ::munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
}

MappedElfFile::Status MappedElfFile::Open(const std::string& path) {
  Release();
  error_.clear();
  const int fd = platform::OpenRegularFile(path, &error_);
  if (fd < 0) return Status::kOpenFailed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error_ = std::strerror(errno);
    ::close(fd);
    return Status::kReadFailed;
  }
  file_size_ = static_cast<uint64_t>(st.st_size);
  if (file_size_ > kMaxElfFileSize) {
    error_ = kElfFileTooLarge;
    ::close(fd);
    return Status::kTooLarge;
  }
  // mmap refuses a length of 0, so an empty file succeeds with an empty span and no mapping.
  if (file_size_ == 0) {
    ::close(fd);
    return Status::kOk;
  }
  void* p = ::mmap(nullptr, static_cast<size_t>(file_size_), PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved first because close may change errno; the mapping itself outlives the descriptor.
  const int map_error = errno;
  ::close(fd);
  if (p == MAP_FAILED) {
    error_ = std::strerror(map_error);
    return Status::kReadFailed;
  }
  data_ = static_cast<const uint8_t*>(p);
  size_ = static_cast<size_t>(file_size_);
  mapped_ = true;
  return Status::kOk;
}

}  // namespace formats
