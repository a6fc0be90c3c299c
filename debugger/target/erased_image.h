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

  // The operations below give what the plain byte operations on data()
  // give, but leave the pages nobody wrote alone: they read as 0xFF without
  // being touched, and erased bytes written over them change nothing, so a
  // large image that is mostly erased costs no memory to read or copy.
  // Whether [from, to) may hold bytes other than 0xFF: false only when no
  // page of it was ever written (or all were erased again).
  bool Written(size_t from, size_t to) const;
  // Every byte of [from, to) is 0xFF.
  bool IsErased(size_t from, size_t to) const;
  // memcpy(out, data() + at, n).
  void ReadTo(uint8_t* out, size_t at, size_t n) const;
  // memcpy(data() + at, in, n).
  void WriteFrom(const uint8_t* in, size_t at, size_t n);
  // memcpy(data() + at, source.data() + at, n): the same range of an image
  // of the same layout.
  void CopyFrom(const ErasedImage& source, size_t at, size_t n);
  // memcmp(data() + at, other.data() + at, n) == 0.
  bool Equals(const ErasedImage& other, size_t at, size_t n) const;
  // How many bytes from `at` on, in whole units of `unit` bytes, are the
  // same in both: n when all are.
  size_t EqualPrefix(const ErasedImage& other, size_t at, size_t n, size_t unit) const;

 private:
  // out[i] = 1 when page first + i may hold bytes of its own; 0 when it
  // still reads the erased source.
  void PagesWritten(size_t first, size_t count, uint8_t* out) const;
  template <typename Fn>
  friend void ForEachPiece(const ErasedImage& a, const ErasedImage* b, size_t from, size_t to,
                           Fn&& fn);

  uint8_t* m_pBytes = nullptr;
  size_t m_nSize = 0;
  size_t m_nMapped = 0;    // whole pages
  bool m_bShared = false;  // mapped from the erased source (else filled)
};
