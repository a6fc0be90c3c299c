// A byte image that reads 0xFF until written, as erased flash and the
// simulator's unwritten memory do. Its pages map one shared erased source
// copy-on-write, so the pages nobody writes cost neither a fill nor memory
// of their own; an erase hands the written pages back.
#pragma once

#include <cstddef>
#include <cstdint>

class ErasedImage {
 public:
  explicit ErasedImage(size_t size);
  ~ErasedImage();
  ErasedImage(const ErasedImage&) = delete;
  ErasedImage& operator=(const ErasedImage&) = delete;

  uint8_t* data() { return m_pBytes; }
  const uint8_t* data() const { return m_pBytes; }
  size_t size() const { return m_nSize; }
  // The image stands where its bytes are wanted (indexing, arithmetic, copies).
  operator uint8_t*() { return m_pBytes; }
  operator const uint8_t*() const { return m_pBytes; }

  // Sets [from, to) back to 0xFF (the whole image without arguments).
  void Erase(size_t from = 0, size_t to = static_cast<size_t>(-1));

 private:
  uint8_t* m_pBytes = nullptr;
  size_t m_nSize = 0;
  size_t m_nMapped = 0;    // whole pages
  bool m_bShared = false;  // mapped from the erased source (else filled)
};
