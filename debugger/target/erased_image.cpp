#include "debugger/target/erased_image.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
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

// The kernel's page map of this process: whether each page of an image is
// still the erased source's or a copy of its own. Opened once a process: a
// child made by fork would read its parent's, so it opens its own.
std::atomic<int> g_pageMap{-2};

void ForgetPageMapInChild() { g_pageMap.store(-2, std::memory_order_relaxed); }

int PageMapFd() {
  int fd = g_pageMap.load(std::memory_order_acquire);
  if (fd != -2) return fd;
  static std::once_flag atFork;
  std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, ForgetPageMapInChild); });
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  fd = g_pageMap.load(std::memory_order_acquire);
  if (fd == -2) {
    fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    g_pageMap.store(fd < 0 ? -1 : fd, std::memory_order_release);
  }
  return fd;
}

constexpr uint64_t kPagePresent = uint64_t{1} << 63;
constexpr uint64_t kPageSwapped = uint64_t{1} << 62;
constexpr uint64_t kPageFileOrShared = uint64_t{1} << 61;
// Pages looked up at once.
constexpr size_t kPagesAtOnce = 256;
// Shorter ranges are copied as they stand: asking for their pages would
// cost more than touching them.
constexpr size_t kLookUpFrom = 1024;

}  // namespace

void ErasedImage::PagesWritten(size_t first, size_t count, uint8_t* out) const {
  const int fd = m_bShared ? PageMapFd() : -1;
  uint64_t entries[kPagesAtOnce];
  const size_t bytes = count * sizeof entries[0];
  const off_t at =
      static_cast<off_t>((reinterpret_cast<uintptr_t>(m_pBytes) / PageSize() + first) * sizeof entries[0]);
  if (fd < 0 || count > kPagesAtOnce || ::pread(fd, entries, bytes, at) != static_cast<ssize_t>(bytes)) {
    // Not known: every page counts as written.
    std::memset(out, 1, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint64_t e = entries[i];
    // A page not mapped yet, or mapped from the source file, reads erased;
    // a private copy (or one swapped out) holds what was written.
    out[i] = (e & kPageSwapped) != 0 || ((e & kPagePresent) != 0 && (e & kPageFileOrShared) == 0);
  }
}

// Calls fn(from, to, a written, b written) for the pieces of [from, to) that
// lie in one page each (of `a`, and of `b` when given: images are page
// aligned, so an offset lies in the same page of both).
template <typename Fn>
void ForEachPiece(const ErasedImage& a, const ErasedImage* b, size_t from, size_t to, Fn&& fn) {
  to = std::min(to, a.m_nSize);
  if (b) to = std::min(to, b->m_nSize);
  if (from >= to) return;
  if (to - from < kLookUpFrom) {
    fn(from, to, true, b != nullptr);
    return;
  }
  const size_t page = PageSize();
  uint8_t writtenA[kPagesAtOnce];
  uint8_t writtenB[kPagesAtOnce];
  for (size_t first = from / page; first * page < to;) {
    const size_t count = std::min(kPagesAtOnce, (to - 1) / page + 1 - first);
    a.PagesWritten(first, count, writtenA);
    if (b) b->PagesWritten(first, count, writtenB);
    for (size_t i = 0; i < count; ++i) {
      const size_t p = first + i;
      const size_t pieceFrom = std::max(from, p * page);
      const size_t pieceTo = std::min(to, (p + 1) * page);
      fn(pieceFrom, pieceTo, writtenA[i] != 0, b ? writtenB[i] != 0 : false);
    }
    first += count;
  }
}

static bool AllFF(const uint8_t* bytes, size_t n) {
  static const auto erased = [] {
    std::array<uint8_t, 4096> block;
    block.fill(0xFF);
    return block;
  }();
  for (size_t at = 0; at < n; at += erased.size()) {
    const size_t take = std::min(erased.size(), n - at);
    if (std::memcmp(bytes + at, erased.data(), take) != 0) return false;
  }
  return true;
}

bool ErasedImage::Written(size_t from, size_t to) const {
  bool any = false;
  ForEachPiece(*this, nullptr, from, to, [&](size_t, size_t, bool written, bool) { any |= written; });
  return any;
}

bool ErasedImage::IsErased(size_t from, size_t to) const {
  bool erased = true;
  ForEachPiece(*this, nullptr, from, to, [&](size_t f, size_t t, bool written, bool) {
    if (erased && written) erased = AllFF(m_pBytes + f, t - f);
  });
  return erased;
}

void ErasedImage::ReadTo(uint8_t* out, size_t at, size_t n) const {
  ForEachPiece(*this, nullptr, at, at + n, [&](size_t f, size_t t, bool written, bool) {
    if (written) {
      std::memcpy(out + (f - at), m_pBytes + f, t - f);
    } else {
      std::memset(out + (f - at), 0xFF, t - f);
    }
  });
}

void ErasedImage::WriteFrom(const uint8_t* in, size_t at, size_t n) {
  ForEachPiece(*this, nullptr, at, at + n, [&](size_t f, size_t t, bool written, bool) {
    const uint8_t* piece = in + (f - at);
    if (!written && AllFF(piece, t - f)) return;
    std::memcpy(m_pBytes + f, piece, t - f);
  });
}

void ErasedImage::CopyFrom(const ErasedImage& source, size_t at, size_t n) {
  ForEachPiece(*this, &source, at, at + n, [&](size_t f, size_t t, bool written, bool sourceWritten) {
    if (sourceWritten) {
      if (!written && AllFF(source.m_pBytes + f, t - f)) return;
      std::memcpy(m_pBytes + f, source.m_pBytes + f, t - f);
    } else if (written) {
      Erase(f, t);
    }
  });
}

bool ErasedImage::Equals(const ErasedImage& other, size_t at, size_t n) const {
  bool equal = true;
  ForEachPiece(*this, &other, at, at + n, [&](size_t f, size_t t, bool written, bool otherWritten) {
    if (!equal) return;
    if (written && otherWritten) {
      equal = std::memcmp(m_pBytes + f, other.m_pBytes + f, t - f) == 0;
    } else if (written || otherWritten) {
      // The other piece reads erased.
      equal = AllFF((written ? m_pBytes : other.m_pBytes) + f, t - f);
    }
  });
  return equal;
}

size_t ErasedImage::EqualPrefix(const ErasedImage& other, size_t at, size_t n, size_t unit) const {
  if (unit == 0) return 0;
  size_t equalTo = at;  // the end of the bytes found equal so far
  bool differs = false;
  ForEachPiece(*this, &other, at, at + n, [&](size_t f, size_t t, bool written, bool otherWritten) {
    if (differs) return;
    if (written || otherWritten) {
      // Unit by unit: the first that differs ends the prefix at its start.
      for (size_t u = f; u < t;) {
        const size_t end = std::min(t, at + ((u - at) / unit + 1) * unit);
        const bool same = written && otherWritten
                              ? std::memcmp(m_pBytes + u, other.m_pBytes + u, end - u) == 0
                              : AllFF((written ? m_pBytes : other.m_pBytes) + u, end - u);
        if (!same) {
          differs = true;
          equalTo = u;
          return;
        }
        u = end;
      }
    }
    equalTo = t;
  });
  if (!differs) return std::min(n, equalTo - at);
  return (equalTo - at) / unit * unit;
}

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
