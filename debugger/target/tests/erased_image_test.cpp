// Erased images share one erased source: each must read 0xFF until written,
// keep its own writes from every other image, and erase exactly the range
// asked for, whole pages and ragged ends alike.
#include "debugger/target/erased_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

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

}  // namespace
