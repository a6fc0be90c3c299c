// Erased images share one erased source: each must read 0xFF until written,
// keep its own writes from every other image, and erase exactly the range
// asked for, whole pages and ragged ends alike.
#include "debugger/target/erased_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool AllErased(const ErasedImage& image, size_t from, size_t to) {
  return std::all_of(image.data() + from, image.data() + to, [](uint8_t b) { return b == 0xFF; });
}

TEST(ErasedImageTest, ImagesReadErasedAndKeepTheirWritesToThemselves) {
  ErasedImage a(3 * 4096 + 5);
  ASSERT_EQ(a.size(), 3u * 4096 + 5);
  EXPECT_TRUE(AllErased(a, 0, a.size()));
  std::memset(a.data(), 0x11, a.size());
  a[a.size() - 1] = 0x22;
  // Images made after another wrote, bigger than any before, and beside it.
  ErasedImage b(5 * 4096);
  ErasedImage c(7);
  EXPECT_TRUE(AllErased(b, 0, b.size()));
  EXPECT_TRUE(AllErased(c, 0, c.size()));
  b[4096] = 0x33;
  EXPECT_EQ(a[4096], 0x11);
  EXPECT_EQ(a[a.size() - 1], 0x22);
  EXPECT_TRUE(AllErased(c, 0, c.size()));
}

TEST(ErasedImageTest, EraseSetsExactlyTheRangeBack) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  struct Case {
    size_t from, to;
  };
  const Case cases[] = {
      {0, 4 * page},                 // the whole image
      {1, 2},                        // inside one page
      {page - 3, 2 * page + 3},      // ragged ends around whole pages
      {page, 3 * page},              // whole pages only
      {3 * page + 1, size_t(-1)},    // to the end
      {2 * page, 2 * page},          // nothing
  };
  for (const Case& c : cases) {
    ErasedImage image(4 * page);
    std::memset(image.data(), 0x5A, image.size());
    image.Erase(c.from, c.to);
    const size_t to = std::min(c.to, image.size());
    EXPECT_TRUE(std::all_of(image.data(), image.data() + c.from, [](uint8_t b) { return b == 0x5A; }))
        << c.from << "-" << c.to;
    EXPECT_TRUE(AllErased(image, c.from, to)) << c.from << "-" << c.to;
    EXPECT_TRUE(std::all_of(image.data() + to, image.data() + image.size(),
                            [](uint8_t b) { return b == 0x5A; }))
        << c.from << "-" << c.to;
    // Erased pages take writes again.
    image[c.from] = 0x01;
    EXPECT_EQ(image[c.from], 0x01);
  }
}

// The operations that leave unwritten pages alone give what the plain byte
// operations give, whatever mix of written, erased-again and never-written
// pages and ragged piece ends they meet.
TEST(ErasedImageTest, PageSparingOperationsAgreeWithThePlainOnes) {
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t size = 6 * page + 100;
  // a: page 1 written, page 2 written with 0xFF only, page 4 written then
  // erased again, one byte near the end. b: page 1 and 3 written.
  auto makeA = [&](ErasedImage& a) {
    std::memset(a.data() + page, 0x11, page);
    std::memset(a.data() + 2 * page, 0xFF, page);
    std::memset(a.data() + 4 * page, 0x44, page);
    a.Erase(4 * page, 5 * page);
    a[size - 7] = 0x77;
  };
  auto makeB = [&](ErasedImage& b) {
    for (size_t i = 0; i < page; ++i) b[page + i] = static_cast<uint8_t>(i);
    std::memset(b.data() + 3 * page, 0x33, page);
  };
  struct Range {
    size_t at, n;
  };
  const Range ranges[] = {
      {0, size}, {page - 5, 10}, {page + 3, 3 * page}, {2 * page, page}, {4 * page, 2 * page + 100},
      {3 * page + 9, 1}, {5 * page, 0},
  };
  ErasedImage a(size), b(size);
  makeA(a);
  makeB(b);
  EXPECT_FALSE(a.Written(0, page));
  EXPECT_TRUE(a.Written(0, page + 1));
  EXPECT_FALSE(a.Written(4 * page, 5 * page));
  EXPECT_TRUE(a.IsErased(2 * page, 3 * page));
  EXPECT_FALSE(a.IsErased(3 * page, size));
  EXPECT_TRUE(a.IsErased(3 * page, size - 7));
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::to_string(r.at) + "+" + std::to_string(r.n));
    std::vector<uint8_t> got(r.n + 1, 0), want(r.n + 1, 0);
    a.ReadTo(got.data(), r.at, r.n);
    std::memcpy(want.data(), a.data() + r.at, r.n);
    EXPECT_EQ(got, want);
    EXPECT_EQ(a.Equals(b, r.at, r.n), std::memcmp(a.data() + r.at, b.data() + r.at, r.n) == 0);
    for (size_t unit : {size_t{1}, size_t{1024}}) {
      size_t same = 0;
      while (same + unit <= r.n && std::memcmp(a.data() + r.at + same, b.data() + r.at + same, unit) == 0)
        same += unit;
      if (same + unit > r.n && std::memcmp(a.data() + r.at, b.data() + r.at, r.n) == 0) same = r.n;
      EXPECT_EQ(a.EqualPrefix(b, r.at, r.n, unit), same) << unit;
    }
    EXPECT_EQ(a.IsErased(r.at, r.at + r.n),
              std::all_of(a.data() + r.at, a.data() + r.at + r.n, [](uint8_t x) { return x == 0xFF; }));
    // Copies and writes, into fresh images of the same contents.
    for (int way = 0; way < 3; ++way) {
      ErasedImage into(size);
      makeB(into);
      std::vector<uint8_t> expect(into.data(), into.data() + size);
      std::memcpy(expect.data() + r.at, (way == 2 ? b.data() : a.data()) + r.at, r.n);
      if (way == 0) into.CopyFrom(a, r.at, r.n);
      if (way == 1) into.WriteFrom(a.data() + r.at, r.at, r.n);
      if (way == 2) {
        // b into a's contents: erased pieces over written ones.
        ErasedImage other(size);
        makeA(other);
        expect.assign(other.data(), other.data() + size);
        std::memcpy(expect.data() + r.at, b.data() + r.at, r.n);
        other.CopyFrom(b, r.at, r.n);
        EXPECT_TRUE(std::equal(expect.begin(), expect.end(), other.data())) << way;
        continue;
      }
      EXPECT_TRUE(std::equal(expect.begin(), expect.end(), into.data())) << way;
    }
  }
  EXPECT_TRUE(a.Equals(a, 0, size));
}

}  // namespace
