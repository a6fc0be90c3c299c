// The dialog's logic on emulated USB: the tree and the updater's devices as
// the program sees them, and device changes from the udev monitor, where a
// burst of uevents causes one rebuild. Runs under umockdev-wrapper.
#include <gtest/gtest.h>
#include <poll.h>

#include "firmware/channel/libusb_channel.h"
#include "firmware/flashor/rvt_dlg_model.h"
#include "firmware/flashor/udev_monitor.h"
#include "testing/temp_folder.h"
#include "usbif/model/umockdev_adapters.h"

namespace {

using namespace flashor;
using usbif_model::UmockdevAdapters;
using usbif_model::UpdaterModel;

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
  ASSERT_TRUE(config.ParseText("UPDATE QDEV * 0 \"Model adapter\" x.hex 0-3F\n", "c"));
  CUsbTree tree;
  fwdrv::CDevDrvList list(channel);
  list.Enumerate(true);
  CUpdate update(config, channel, nullptr);
  NullView view;
  CRvtDlgModel dialog(config, tree, list, update, view);
  UdevMonitor monitor;
  ASSERT_TRUE(monitor.ok());
  dialog.InitDialog();
  ASSERT_EQ(dialog.rebuilds(), 1);
  // The emulated device is in the tree, marked as the updater's target.
  bool marked = false;
  for (const TreeItem& item : view.shown)
    marked |= item.driver_key == "1-2" && item.image == kImageToUpdate && item.text == "Model adapter";
  EXPECT_TRUE(marked);

  constexpr int kBurst = 6;
  for (int i = 0; i < kBurst; ++i) usb.Uevent(2, i % 2 ? "add" : "change");
  int seen = 0;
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
  for (int i = 0; i < 5; ++i) dialog.OnTimer();
  EXPECT_EQ(dialog.rebuilds(), 2);
}

}  // namespace
