#include "debugger/target/erased_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

size_t PageSize() {
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

// The erased source: an in-memory file of 0xFF bytes, one for the process,
// grown to the largest image asked for. Its pages live in the file, not in
// any image, until an image writes to one of its own.
class ErasedSource {
 public:
  // The file holding at least `size` erased bytes; -1 when there is none.
  int Get(size_t size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd == -2) m_fd = ::memfd_create("erased-image", MFD_CLOEXEC);
    if (m_fd < 0) return -1;
    if (size <= m_size) return m_fd;
    uint8_t chunk[16384];
    std::memset(chunk, 0xFF, sizeof chunk);
    for (size_t at = m_size; at < size;) {
      const size_t n = std::min(sizeof chunk, size - at);
      const ssize_t w = ::pwrite(m_fd, chunk, n, static_cast<off_t>(at));
      if (w <= 0) return -1;
      at += static_cast<size_t>(w);
    }
    m_size = size;
    return m_fd;
  }

 private:
  std::mutex m_mutex;
  int m_fd = -2;
  size_t m_size = 0;
};

ErasedSource& Source() {
  static ErasedSource* source = new ErasedSource;  // lives as long as any image
  return *source;
}

// Maps `length` erased bytes copy-on-write; null when that cannot be done.
uint8_t* MapErased(size_t length) {
  const int fd = Source().Get(length);
  if (fd < 0) return nullptr;
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

}  // namespace

ErasedImage::ErasedImage(size_t size) : m_nSize(size) {
  const size_t page = PageSize();
  m_nMapped = std::max<size_t>((size + page - 1) / page * page, page);
  m_pBytes = MapErased(m_nMapped);
  m_bShared = m_pBytes != nullptr;
  if (m_bShared) return;
  // Without the erased source: plain pages, filled.
  void* p = ::mmap(nullptr, m_nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  m_pBytes = static_cast<uint8_t*>(p);
  std::memset(m_pBytes, 0xFF, m_nMapped);
}

ErasedImage::~ErasedImage() { ::munmap(m_pBytes, m_nMapped); }

void ErasedImage::Erase(size_t from, size_t to) {
  to = std::min(to, m_nSize);
  if (from >= to) return;
  // Whole pages inside the range drop their own copies and read the erased
  // source again; the ends are filled.
  const size_t page = PageSize();
  const size_t first = (from + page - 1) / page * page;
  const size_t last = to / page * page;
  if (m_bShared && first < last && ::madvise(m_pBytes + first, last - first, MADV_DONTNEED) == 0) {
    std::memset(m_pBytes + from, 0xFF, first - from);
    std::memset(m_pBytes + last, 0xFF, to - last);
    return;
  }
  std::memset(m_pBytes + from, 0xFF, to - from);
}
