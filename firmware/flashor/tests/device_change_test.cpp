// The dialog's logic on emulated USB: the tree and the updater's devices as
// the program sees them, a composite updater device found and updated
// through its functions, and device changes from the udev monitor, where a
// burst of uevents causes one rebuild. Runs under umockdev-wrapper.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "firmware/channel/libusb_channel.h"
#include "firmware/flashor/rvt_dlg_model.h"
#include "firmware/flashor/udev_monitor.h"
#include "formats/intel_hex.h"
#include "testing/temp_folder.h"
#include "usbif/model/umockdev_adapters.h"

namespace {

using namespace flashor;
using usbif_model::UmockdevAdapters;
using usbif_model::UpdaterModel;

// Keeps the last tree shown and ignores the rest, so these tests judge the model by its items and
// rebuild count. StartProgram reports failure because no helper is expected to run.
class NullView : public DialogView {
 public:
  void ShowTree(const std::vector<TreeItem>& items, int, int) override { shown = items; }
  void SetImage(int, int) override {}
  int FirstVisible() const override { return 0; }
  void ScrollTo(int) override {}
  void Select(int) override {}
  void SetStatusText(const std::string&) override {}
  void SetProgress(int) override {}
  void Beep() override {}
  void ShowMessage(const std::string&) override {}
  void Quit() override {}
  bool StartProgram(const std::vector<std::string>&) override { return false; }
  std::vector<TreeItem> shown;
};

TEST(DeviceChange, BurstOfUeventsRebuildsOnce) {
  UmockdevAdapters usb;  // the testbed first: the check looks for it
  if (!UmockdevAdapters::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
  UpdaterModel model("QDEV", "FW", 0, 64, 4, 0);
  std::string error;
  ASSERT_TRUE(usb.AddRootHub(3, &error)) << error;
  ASSERT_TRUE(usb.AddUpdater(model, fwusb::DefaultUpdaterIds()[0], 2, &error)) << error;
  testing_support::TempFolder temp;
  fwusb::LibusbChannel channel(fwusb::DefaultUpdaterIds(), temp.File("status"));
  CFuiData config;
  // No update is started in this test, so the hex file named here need not exist.
  ASSERT_TRUE(config.ParseText("UPDATE QDEV * 0 \"Model adapter\" x.hex 0-3F\n", "c"));
  CUsbTree tree;
  fwdrv::CDevDrvList list(channel);
  list.Enumerate(true);
  CUpdate update(config, channel, nullptr);
  NullView view;
  CRvtDlgModel dialog(config, tree, list, update, view);
  // The monitor has to listen before the burst is sent, since udev delivers only events that come
  // after it was opened.
  UdevMonitor monitor;
  ASSERT_TRUE(monitor.ok());
  dialog.InitDialog();
  ASSERT_EQ(dialog.rebuilds(), 1);
  // The emulated device is in the tree, marked as the updater's target.
  bool marked = false;
  // Without separate functions the entry carries the whole device's key, "1-2", and its text comes
  // from the configuration instead of the device.
  for (const TreeItem& item : view.shown)
    marked |= item.driver_key == "1-2" && item.image == kImageToUpdate && item.text == "Model adapter";
  EXPECT_TRUE(marked);

  constexpr int kBurst = 6;
  // The events alternate between "change" and "add", starting with "change", so both kinds must
  // restart the countdown.
  for (int i = 0; i < kBurst; ++i) usb.Uevent(2, i % 2 ? "add" : "change");
  int seen = 0;
  // Events may arrive singly or several at a time, so the loop counts them. With 20 ms for each
  // poll, 500 rounds give up after about ten seconds.
  for (int round = 0; round < 500 && seen < kBurst; ++round) {
    pollfd p{monitor.fd(), POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const int n = monitor.Drain();
      seen += n;
      for (int k = 0; k < n; ++k) dialog.DeviceChanged();
    }
    dialog.OnTimer();  // the 100 ms timer keeps running meanwhile
    if (seen < kBurst) {
      EXPECT_EQ(dialog.rebuilds(), 1);
    }
  }
  ASSERT_EQ(seen, kBurst);
  // The round that saw the last event set the countdown to 2 and ticked it to 1. The first tick
  // here therefore rebuilds, and the other four show that no further rebuild follows.
  for (int i = 0; i < 5; ++i) dialog.OnTimer();
  EXPECT_EQ(dialog.rebuilds(), 2);
}

// The libusb channel names the whole device "1-2"; the tree shows its two
// functions "1-2:1.0" and "1-2:1.1". Both lead to the device, and a
// double-click on the composite entry updates it once.
TEST(DeviceChange, CompositeUpdaterIsFoundAndUpdatedThroughItsFunctions) {
  UmockdevAdapters usb;
  if (!UmockdevAdapters::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
  UpdaterModel model("QDEV", "FW", 0, 64, 4, 0);
  std::string error;
  ASSERT_TRUE(usb.AddRootHub(3, &error)) << error;
  ASSERT_TRUE(usb.AddUpdater(model, fwusb::DefaultUpdaterIds()[0], 2, &error)) << error;
  ASSERT_TRUE(usb.AddFunction(2, 0, "Updater function", &error)) << error;
  ASSERT_TRUE(usb.AddFunction(2, 1, "Serial function", &error)) << error;

  testing_support::TempFolder temp;
  std::vector<uint8_t> bytes(256);
  // Since 13 is odd, the 256 bytes are all different (0x5A, 0x57 and so on), so a shifted,
  // repeated or unwritten block cannot pass the comparison with the flash.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x5A ^ (i * 13));
  formats::HexWriter hex;
  hex.Data(0, bytes);
  hex.End();
  temp.Write("fw.hex", hex.Text());
  temp.Write("update.fui", "UPDATE QDEV * 0 \"Model adapter\" \"fw.hex\" 0-FF\n");
  CFuiData config(CFuiData::Source{temp.File("update.fui"), "", fui::Language::kEnglish, {}});
  ASSERT_TRUE(config.Load());

  fwusb::LibusbChannel channel(fwusb::DefaultUpdaterIds(), temp.File("status"));
  CUsbTree tree;
  fwdrv::CDevDrvList list(channel);
  list.Enumerate(true);
  std::mutex lock;
  std::condition_variable done;
  std::vector<int> results;
  // The engine reports from its own thread, so the results are guarded by the lock. Only phases
  // from kPhaseResultBase up are results; the ones below tell of progress and are not recorded.
  CUpdate update(config, channel, [&](int phase, int64_t) {
    std::lock_guard<std::mutex> hold(lock);
    if (phase >= kPhaseResultBase) results.push_back(phase - kPhaseResultBase);
    done.notify_all();
  });
  NullView view;
  CRvtDlgModel dialog(config, tree, list, update, view);
  dialog.InitDialog();

  int composite = -1;
  for (const char* key : {"1-2:1.0", "1-2:1.1"}) {
    SCOPED_TRACE(key);
    auto it = std::find_if(view.shown.begin(), view.shown.end(),
                           [&](const TreeItem& i) { return i.driver_key == key; });
    ASSERT_NE(it, view.shown.end());
    // Both functions must lead to the same path, which is what lets the double-click recognise
    // them as one device.
    EXPECT_EQ(it->device_path, "1-2");
    EXPECT_EQ(it->image, kImageToUpdate);
    EXPECT_EQ(it->text, "Model adapter");
    ASSERT_GE(it->parent, 0);
    EXPECT_EQ(view.shown[static_cast<size_t>(it->parent)].type, kEntryComposite);
    composite = it->parent;
  }
  // The composite entry has no update of its own: the model walks its child functions and queues
  // the device they share.
  dialog.DoubleClick(composite);
  {
    std::unique_lock<std::mutex> hold(lock);
    // The predicate is checked before waiting, so a result that came before this point is not
    // missed. The limit of 60 seconds turns a stuck update into a failure.
    ASSERT_TRUE(done.wait_for(hold, std::chrono::seconds(60), [&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<int>{kUpdateOk});
  }
  // The emulated device is read under the testbed's mutex, because the emulation may still be
  // using the model.
  std::lock_guard<std::mutex> hold(usb.mutex());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), model.flash.begin()));
  const std::vector<uint8_t> commands = model.Commands();
  // A single begin command shows that the second function did not start another update of the
  // device; the flash contents alone could not tell, as a repeated update would leave the same
  // bytes.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), UpdaterModel::kBegin), 1);
}

}  // namespace
