/*
 * Checks how the USB id list is parsed and when a list file takes the place of the built-in ids.
 */
#include "usbif/usb_ids.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

using namespace usbif;

namespace {

TEST(UsbifIds, IdsFileReplacesThePlaceholders) {
  EXPECT_EQ(DefaultUsbIds(Generation::kFirst), (std::vector<UsbId>{{0xFFFF, 0x7101}}));
  EXPECT_EQ(DefaultUsbIds(Generation::kSecond), (std::vector<UsbId>{{0xFFFF, 0x7102}}));

  // Covers a comment line, CRLF, mixed-case digits, indentation and a trailing comment. The last
  // three lines are dropped without an error: a non-hex digit, five digits, and empty fields.
  EXPECT_EQ(
      ParseUsbIds("# adapters\r\n1a2B:00c0\n  0001:0002  # spare\nzzzz:0001\n12345:0001\n:\n"),
      (std::vector<UsbId>{{0x1A2B, 0x00C0}, {0x0001, 0x0002}}));

  testing_support::TempFolder temp;
  const std::string folder = temp.Path() + "/";
  EXPECT_EQ(LoadUsbIds(Generation::kSecond, folder), DefaultUsbIds(Generation::kSecond));
  // A file without one valid row counts as no file.
  temp.Write("QntIfUS2.ids", "# nothing usable\n");
  EXPECT_EQ(LoadUsbIds(Generation::kSecond, folder), DefaultUsbIds(Generation::kSecond));
  temp.Write("QntIfUS2.ids", "0abc:0def\n");
  EXPECT_EQ(LoadUsbIds(Generation::kSecond, folder), (std::vector<UsbId>{{0x0ABC, 0x0DEF}}));
  EXPECT_EQ(LoadUsbIds(Generation::kFirst, folder), DefaultUsbIds(Generation::kFirst));
}

}  // namespace
