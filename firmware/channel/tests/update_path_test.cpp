// The updater's whole path, configuration file to usbfs: the update engine
// over the libusb channel, against software updater devices that umockdev
// shows as USB devices. Runs under umockdev-wrapper.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>

#include "firmware/channel/libusb_channel.h"
#include "firmware/channel/usb_requests.h"
#include "firmware/updater/update.h"
#include "formats/intel_hex.h"
#include "testing/temp_folder.h"
#include "usbif/model/umockdev_adapters.h"

namespace {

using usbif_model::UmockdevAdapters;
using usbif_model::UpdaterModel;
using Posts = std::vector<std::pair<int, int64_t>>;
constexpr uint32_t Bit(int n) { return 1u << n; }

// Eight blocks of 64 bytes from 0x1000; the firmware covers blocks 1 to 6.
constexpr uint16_t kBlockSize = 64, kBlocks = 8;
constexpr uint32_t kFirst = 0x1000;

// Intel HEX of `count` bytes from `address`, 16 a record.
std::string HexOf(uint32_t address, uint32_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  formats::HexWriter hex;
  hex.Data(address, bytes);
  hex.End();
  return hex.Text();
}

class UpdatePath : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UmockdevAdapters::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
  }
  UpdaterModel& AddDevice(int number, const std::string& name = "QDEV") {
    models_.push_back(
        std::make_unique<UpdaterModel>(name, "FW-1.0", 0x1234, kBlockSize, kBlocks, kFirst));
    std::string error;
    EXPECT_TRUE(usb_.AddUpdater(*models_.back(), fwusb::DefaultUpdaterIds()[0], number, &error))
        << error;
    return *models_.back();
  }
  bool Load(const std::string& fui) {
    temp_.Write("update.fui", fui);
    config_ = std::make_unique<CFuiData>(CFuiData::Source{
        temp_.File("update.fui"), "", fui::Language::kEnglish,
        [this](int id, const std::string& text) { messages_.emplace_back(id, text); }});
    return config_->Load();
  }
  std::unique_ptr<fwusb::LibusbChannel> Channel() {
    return std::make_unique<fwusb::LibusbChannel>(fwusb::DefaultUpdaterIds(),
                                                  temp_.File("status"));
  }
  // Enumerates as the dialog does (status cleared, targets marked), queues
  // every target and waits until each has had its turn.
  Posts Run(fwdrv::DriverChannel& channel) {
    fwdrv::CDevDrvList list(channel);
    list.Enumerate(true);
    std::vector<std::string> paths;
    for (size_t i = 0; i < list.Count(); ++i) {
      fwdrv::CDevDrvItem* item = list.GetItem(i);
      if (!item->valid()) continue;
      const fwdrv::DevInfoBlock& info = item->info();
      if (!config_->FindEntry(info.DeviceName(), info.FirmwareId(), info.Key())) continue;
      item->Open();
      EXPECT_TRUE(item->SetStatusBit(fwdrv::kBitTarget));
      item->Close();
      paths.push_back(item->path());
    }
    Posts posts;
    std::mutex lock;
    std::condition_variable done;
    size_t turns = 0;
    {
      CUpdate update(*config_, channel, [&](int phase, int64_t value) {
        std::lock_guard<std::mutex> hold(lock);
        posts.emplace_back(phase, value);
        if (phase == kPhaseTurnOver) ++turns;
        done.notify_all();
      });
      for (const auto& p : paths) update.QueueDevice(p);
      std::unique_lock<std::mutex> hold(lock);
      EXPECT_TRUE(done.wait_for(hold, std::chrono::seconds(60), [&] { return turns == paths.size(); }));
    }
    return posts;
  }
  static std::vector<int> Results(const Posts& posts) {
    std::vector<int> out;
    for (auto [phase, value] : posts)
      if (phase >= kPhaseResultBase) out.push_back(phase - kPhaseResultBase);
    return out;
  }
  uint32_t Status(fwdrv::DriverChannel& channel, const std::string& path) {
    fwdrv::CDevDrvItem item(channel, path, false);
    uint32_t word = 0;
    item.Open();
    EXPECT_TRUE(item.ReadStatusWord(&word));
    return word;
  }
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(usb_.mutex()); }

  UmockdevAdapters usb_;
  std::vector<std::unique_ptr<UpdaterModel>> models_;
  testing_support::TempFolder temp_;
  std::unique_ptr<CFuiData> config_;
  std::vector<std::pair<int, std::string>> messages_;
};

TEST_F(UpdatePath, WritesVerifiesAndReadsOutTheImage) {
  UpdaterModel& model = AddDevice(2);
  const std::string hex = HexOf(kFirst + kBlockSize, 6 * kBlockSize, 0x31);
  temp_.Write("fw.hex", hex);
  ASSERT_TRUE(Load("TITLE \"Update\"\nUPDATE QDEV \"FW-1.0\" 1234 \"Model device\" \"fw.hex\" "
                   "1040-11BF\n"));
  auto channel = Channel();
  {
    fwdrv::CDevDrvList list(*channel);
    list.Enumerate(true);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_TRUE(list.GetItem(0)->valid());
    EXPECT_EQ(list.GetItem(0)->key_name(), "1-2");  // the sysfs name, as the tree shows it
    EXPECT_EQ(list.GetItem(0)->info().DeviceName(), "QDEV");
    EXPECT_EQ(list.FindByKey("1-2"), list.GetItem(0));
  }
  Posts posts = Run(*channel);
  EXPECT_EQ(Results(posts), std::vector<int>{kUpdateOk});
  const CFuiFirm& entry = *config_->entries[0];
  {
    auto hold = Lock();
    for (uint32_t b = 1; b <= 6; ++b)
      EXPECT_TRUE(std::equal(model.flash.begin() + b * kBlockSize,
                             model.flash.begin() + (b + 1) * kBlockSize,
                             entry.image.begin() + kFirst + b * kBlockSize))
          << "block " << b;
    EXPECT_EQ(model.flash[0], 0xFF);  // blocks outside the range are not written
    std::vector<uint8_t> expected = {UpdaterModel::kBegin};
    expected.insert(expected.end(), 6, UpdaterModel::kWrite);
    expected.insert(expected.end(), 6, UpdaterModel::kRead);
    expected.push_back(UpdaterModel::kEnd);
    EXPECT_EQ(model.Commands(), expected);
    EXPECT_EQ(model.log().back().setup.request, UpdaterModel::kEnd);
    EXPECT_EQ(model.log().back().setup.index, 0);  // end with block 0: success
  }
  const uint32_t word = Status(*channel, "1-2");
  EXPECT_TRUE(word & Bit(fwdrv::kBitFinished));
  EXPECT_FALSE(word & (Bit(fwdrv::kBitFailed) | Bit(fwdrv::kBitQueued) | Bit(fwdrv::kBitRunning)));

  // The same device read out into dump0.hex: the file holds the image (kept
  // here, since the next configuration replaces this one's entries).
  const std::vector<uint8_t> image = entry.image;
  ASSERT_TRUE(Load("UPDATE QDEV * 0 \"Model device\" \"dump%d.hex\" 1000-11FF\n"));
  EXPECT_EQ(Results(Run(*channel)), std::vector<int>{kUpdateOk});
  CFuiFirm back;
  ASSERT_TRUE(back.ReadHexFile(temp_.File("dump0.hex"), 0, CFuiFirm::kImageSize - 1, 0));
  EXPECT_TRUE(std::equal(image.begin() + kFirst + kBlockSize, image.begin() + kFirst + 7 * kBlockSize,
                         back.image.begin() + kFirst + kBlockSize));
  EXPECT_EQ(back.image[kFirst], 0xFF);  // the unwritten first block reads back erased
}

TEST_F(UpdatePath, VerifyMismatchReportsFailureAndStopsTheQueue) {
  UpdaterModel& bad = AddDevice(2);
  UpdaterModel& next = AddDevice(3);
  bad.corrupt_read_block = 6;  // the last block in range
  temp_.Write("fw.hex", HexOf(kFirst + kBlockSize, 6 * kBlockSize, 0x10));
  ASSERT_TRUE(Load("UPDATE QDEV * 0 \"Model device\" \"fw.hex\" 1040-11BF\n"));
  auto channel = Channel();
  Posts posts = Run(*channel);
  EXPECT_EQ(Results(posts), (std::vector<int>{kUpdateVerifyError, kUpdateCancelled}));
  EXPECT_TRUE(Status(*channel, "1-2") & Bit(fwdrv::kBitFailed));
  auto hold = Lock();
  const auto end = std::find_if(bad.log().rbegin(), bad.log().rend(), [](const auto& l) {
    return l.setup.request == UpdaterModel::kEnd;
  });
  ASSERT_NE(end, bad.log().rend());
  EXPECT_EQ(end->setup.index, 0xFFFF);  // end with 0xFFFF: failed
  EXPECT_EQ(next.writes(), 0);  // the queue stopped before the second device
}

TEST_F(UpdatePath, UnpluggedMidWriteIsAWriteErrorAndLeavesTheImageFile) {
  UpdaterModel& model = AddDevice(2);
  model.unplug_after_writes = 2;
  const std::string hex = HexOf(kFirst + kBlockSize, 6 * kBlockSize, 0x55);
  temp_.Write("fw.hex", hex);
  ASSERT_TRUE(Load("RELOADHEX\nUPDATE QDEV * 0 \"Model device\" \"fw.hex\" 1040-11BF\n"));
  auto channel = Channel();
  Posts posts = Run(*channel);
  EXPECT_EQ(Results(posts), std::vector<int>{kUpdateWriteError});
  EXPECT_EQ(temp_.Read("fw.hex"), hex);
  auto hold = Lock();
  EXPECT_EQ(model.writes(), 2);
}

TEST_F(UpdatePath, UnitAddressedDeviceKeepsItsUnit) {
  UpdaterModel& model = AddDevice(2);
  model.answering_unit = 3;
  temp_.Write("fw.hex", HexOf(kFirst, kBlockSize, 1));
  ASSERT_TRUE(Load("UPDATE QDEV * 0 \"Model device\" \"fw.hex\" 1000-103F\n"));
  auto channel = Channel();
  EXPECT_EQ(Results(Run(*channel)), std::vector<int>{kUpdateOk});
  auto hold = Lock();
  // Every command after the information request went to unit 3.
  for (const auto& logged : model.log()) {
    if (logged.setup.request == UpdaterModel::kWrite || logged.setup.request == UpdaterModel::kEnd) {
      EXPECT_EQ(logged.unit, 3);
    }
  }
}

// Bad input needs no devices.
TEST(UpdateInput, RandomBytesConfigurationIsRefused) {
  testing_support::TempFolder temp;
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(512, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    temp.Write("r.fui", bytes);
    std::vector<int> ids;
    CFuiData data(CFuiData::Source{temp.File("r.fui"), "", fui::Language::kEnglish,
                                   [&](int id, const std::string&) { ids.push_back(id); }});
    EXPECT_FALSE(data.Load());
    ASSERT_EQ(ids.size(), 1u);  // one message, then the loading stops
    EXPECT_TRUE(ids[0] == fui::kMsgLineError || ids[0] == fui::kMsgNoHexInfo) << ids[0];
  }
}

TEST(UpdateInput, HexWithBadChecksumsIsAReadingError) {
  testing_support::TempFolder temp;
  std::string hex = HexOf(0, 32, 9);
  hex[hex.find("\r\n") - 1] ^= 1;  // the first record's checksum
  temp.Write("bad.hex", hex);
  temp.Write("c.fui", "UPDATE * * 0 \"t\" \"bad.hex\" 0-1F\n");
  std::vector<std::pair<int, std::string>> shown;
  CFuiData data(CFuiData::Source{temp.File("c.fui"), "", fui::Language::kEnglish,
                                 [&](int id, const std::string& t) { shown.emplace_back(id, t); }});
  EXPECT_FALSE(data.Load());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, fui::kMsgHexReadError);
  EXPECT_EQ(temp.Read("bad.hex"), hex);
}

// A URB comes back only through the file it was submitted on, as usbfs
// has it. The updater has one device open twice at a time (the worker's
// transfers, the window's status reads); a URB handed to the other file
// would be finished there for a transfer its owner still waits for, or has
// already freed.
TEST_F(UpdatePath, AUrbIsReapedOnlyThroughTheFileItCameOn) {
  AddDevice(2);
  const char* node = "/dev/bus/usb/001/002";
  const int first = ::open(node, O_RDWR | O_CLOEXEC);
  const int second = ::open(node, O_RDWR | O_CLOEXEC);
  ASSERT_GE(first, 0) << node;
  ASSERT_GE(second, 0) << node;
  // The information request: a vendor IN control transfer on endpoint 0.
  std::vector<uint8_t> buffer(8 + fwusb::kInfoLength, 0);
  buffer[0] = fwusb::kRequestTypeIn;
  buffer[1] = fwusb::kRequestInfo;
  buffer[6] = static_cast<uint8_t>(fwusb::kInfoLength);
  usbdevfs_urb urb{};
  urb.type = USBDEVFS_URB_TYPE_CONTROL;
  urb.buffer = buffer.data();
  urb.buffer_length = static_cast<int>(buffer.size());
  ASSERT_EQ(::ioctl(first, USBDEVFS_SUBMITURB, &urb), 0) << errno;
  void* reaped = nullptr;
  EXPECT_EQ(::ioctl(second, USBDEVFS_REAPURBNDELAY, &reaped), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(reaped, nullptr);
  ASSERT_EQ(::ioctl(first, USBDEVFS_REAPURBNDELAY, &reaped), 0) << errno;
  EXPECT_EQ(reaped, &urb);
  EXPECT_EQ(urb.status, 0);
  EXPECT_EQ(urb.actual_length, fwusb::kInfoLength);
  // A file closed with a URB not reaped takes it along: the other file never sees it.
  ASSERT_EQ(::ioctl(first, USBDEVFS_SUBMITURB, &urb), 0) << errno;
  ::close(first);
  EXPECT_EQ(::ioctl(second, USBDEVFS_REAPURBNDELAY, &reaped), -1);
  EXPECT_EQ(errno, EAGAIN);
  ::close(second);
}

}  // namespace
