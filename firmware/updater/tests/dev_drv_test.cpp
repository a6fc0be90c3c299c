/*
 * Drives the device list and its items against the in-memory driver, checking both the results and
 * the requests that arrive there. Enumeration builds an item per interface path, and the item
 * learns how its device wants to be addressed; later requests follow from that. The tests read the
 * fake device's status word and log directly, so the number and order of requests matter.
 */
#include <gtest/gtest.h>

#include "firmware/updater/dev_drv.h"
#include "firmware/updater/tests/fake_driver.h"

namespace {

using fwdrv::CDevDrvItem;
using fwdrv::CDevDrvList;

TEST(DevDrv, EmptyClassGivesEmptyList) {
  fake::FakeChannel channel;
  CDevDrvList list(channel);
  list.Enumerate(false);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.GetItem(0), nullptr);
}

// Without the flag, a status word is cleared just where bit 0 is set: 0x23 becomes 0, while 0x22
// stays. A unit index of -1 means either a device that answers without an index or one that never
// answered, so valid() is needed to tell them apart.
TEST(DevDrv, ReadsNameInfoAndClearsForeignStatus) {
  fake::FakeChannel channel;
  fake::FakeDevice& dev = channel.Add("/dev/a");
  dev.info = fake::MakeInfo("ADAPT", "FW1", 0x1234, 64, 4, 0);
  dev.status = 0x23;  // bit 0: set outside the updater
  fake::FakeDevice& other = channel.Add("/dev/b");
  other.key_name = u"KeyTwo";
  other.status = 0x22;
  channel.Add("/dev/c").answering_unit = 9;  // never answers: invalid

  CDevDrvList list(channel);
  list.Enumerate(false);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(dev.status, 0u);
  EXPECT_EQ(other.status, 0x22u);
  CDevDrvItem* a = list.GetItem(0);
  EXPECT_TRUE(a->valid());
  EXPECT_EQ(a->key_name(), "KeyOne");
  EXPECT_EQ(a->info().DeviceName(), "ADAPT");
  EXPECT_EQ(a->info().FirmwareId(), "FW1");
  EXPECT_EQ(a->info().Key(), 0x1234u);
  EXPECT_EQ(a->unit_index(), -1);
  EXPECT_FALSE(list.GetItem(2)->valid());
  EXPECT_EQ(list.GetItem(2)->unit_index(), -1);
  EXPECT_EQ(list.FindByKey("KeyTwo"), list.GetItem(1));
  EXPECT_EQ(list.FindByKey("keytwo"), nullptr);
  EXPECT_EQ(dev.log[0].code, fwdrv::kReqGetStatus);
  EXPECT_EQ(dev.log[0].timeout_ms, 1000);

  list.Enumerate(true);  // the flag clears every word
  EXPECT_EQ(other.status, 0u);
}

TEST(DevDrv, UnitIndexRoutesLaterRequests) {
  fake::FakeChannel channel;
  fake::FakeDevice& dev = channel.Add("/dev/u");
  dev.info = fake::MakeInfo("U", "F", 0, 16, 1, 0);
  dev.answering_unit = 3;
  CDevDrvItem item(channel, "/dev/u", false);
  ASSERT_TRUE(item.valid());
  EXPECT_EQ(item.unit_index(), 3);
  // Tried without index, then units 0 to 3.
  size_t info_requests = 0;
  for (const auto& r : dev.log) info_requests += r.code == fwdrv::kReqInfo || r.code == fwdrv::kReqUnitInfo;
  EXPECT_EQ(info_requests, 5u);

  dev.log.clear();
  ASSERT_TRUE(item.Open());
  ASSERT_TRUE(item.SetStatusBit(fwdrv::kBitTarget));
  std::vector<uint8_t> data(16, 0);
  ASSERT_TRUE(item.Vendor(0x13, 1, 0, 1, &data, nullptr, 1000));
  // SetStatusBit() reads the word and writes it back, which makes two requests, and Open() sends
  // none; the vendor request is therefore log[2].
  ASSERT_EQ(dev.log.size(), 3u);
  EXPECT_EQ(dev.log[0].ioctl, fwdrv::kIoctlPlain);  // status requests keep index 0
  EXPECT_EQ(dev.log[0].unit, 0u);
  EXPECT_EQ(dev.log[2].code, fwdrv::kReqUnitVendor);
  EXPECT_EQ(dev.log[2].ioctl, fwdrv::kIoctlUnit);
  EXPECT_EQ(dev.log[2].unit, 3u);
  EXPECT_TRUE(item.ReadInfo());
  EXPECT_EQ(dev.log.back().code, fwdrv::kReqUnitInfo);
}

TEST(DevDrv, TimedOutRequestFailsAndItemStaysUsable) {
  fake::FakeChannel channel;
  fake::FakeDevice& dev = channel.Add("/dev/t");
  CDevDrvItem item(channel, "/dev/t", false);
  ASSERT_TRUE(item.Open());
  // Set after the constructor and Open(), whose requests would otherwise use it up. The fake drops
  // the flag on the first request it fails, so the second attempt goes through.
  dev.timed_out_once = true;
  EXPECT_FALSE(item.SetStatusBit(fwdrv::kBitQueued));
  EXPECT_TRUE(item.SetStatusBit(fwdrv::kBitQueued));
  EXPECT_TRUE(item.TestStatusBit(fwdrv::kBitQueued));
  EXPECT_TRUE(item.ClearStatusBit(fwdrv::kBitQueued));
  EXPECT_EQ(dev.status, 0u);
}

TEST(DevDrv, ResetOnlyTargetsAndAtExit) {
  fake::FakeChannel channel;
  fake::FakeDevice& target = channel.Add("/dev/r1");
  fake::FakeDevice& plain = channel.Add("/dev/r2");
  target.info = plain.info = fake::MakeInfo("R", "F", 0, 16, 1, 0);
  {
    CDevDrvList list(channel);
    list.SetResetAtExit(true);
    list.Enumerate(false);
    // Set after Enumerate(), which can clear status words. The reset is sent when the list is
    // destroyed at the end of this block, so the logs are counted after it.
    target.status = 1u << fwdrv::kBitTarget;
  }
  auto resets = [](const fake::FakeDevice& d) {
    int n = 0;
    for (const auto& r : d.log) n += r.code == fwdrv::kReqVendor && r.command == 0x14;
    return n;
  };
  EXPECT_EQ(resets(target), 1);
  EXPECT_EQ(resets(plain), 0);
  CDevDrvItem gone(channel, "/dev/none", false);
  EXPECT_FALSE(gone.valid());
  EXPECT_FALSE(gone.ResetDevice());
}

}  // namespace
