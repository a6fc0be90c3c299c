// The dialog's logic over a fixture sysfs tree and the scripted driver: the
// marks of a rebuild, the automatic modes, double-clicks, helpers, the
// device-change countdown and the engine's status messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "firmware/flashor/rvt_dlg_model.h"
#include "firmware/updater/tests/fake_driver.h"
#include "testing/temp_folder.h"

namespace {

using namespace flashor;
constexpr uint32_t Bit(int n) { return 1u << n; }

class RecordingView : public DialogView {
 public:
  void ShowTree(const std::vector<TreeItem>& items, int first, int selected) override {
    shown = items;
    first_visible = first;
    this->selected = selected;
  }
  void SetImage(int item, int image) override { shown[static_cast<size_t>(item)].image = image; }
  int FirstVisible() const override { return first_visible; }
  void ScrollTo(int first) override { first_visible = first; }
  void Select(int item) override { selected = item; }
  void SetStatusText(const std::string& text) override { status = text; }
  void SetProgress(int percent) override { progress = percent; }
  void Beep() override { ++beeps; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void Quit() override { quit = true; }
  bool StartProgram(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return start_ok;
  }

  std::vector<TreeItem> shown;
  int first_visible = -1, selected = -1, progress = -1, beeps = 0;
  std::string status;
  std::vector<std::string> messages;
  bool quit = false, start_ok = true;
  std::vector<std::vector<std::string>> started;
};

class DialogModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // A root hub with an updater device on port 1, a composite device on
    // port 2 (two functions the driver serves) and a tool on port 3.
    Attr("usb1", "maxchild", "3");
    Attr("1-1", "product", "Raw updater");
    Attr("1-1", "devnum", "2");
    Attr("1-2", "product", "Combo");
    Attr("1-2", "devnum", "3");
    Bound("1-2:1.0", "Function A");
    Bound("1-2:1.1", "Function B");
    Attr("1-3", "product", "ToolBox 3000");
    Attr("1-3", "devnum", "4");
  }
  void Attr(const std::string& dev, const std::string& name, const std::string& value) {
    std::filesystem::create_directories(sysfs_.File(dev));
    sysfs_.Write(dev + "/" + name, value + "\n");
  }
  void Bound(const std::string& function, const std::string& text) {
    std::filesystem::create_directories(sysfs_.File(function + "/driver"));
    Attr(function, "interface", text);
  }
  fake::FakeDevice& Device(const std::string& key, const std::string& name) {
    fake::FakeDevice& d = channel_.Add("/dev/" + key);
    d.key_name = std::u16string(key.begin(), key.end());
    d.info = fake::MakeInfo(name, "FW", 0, 16, 1, 0);
    return d;
  }
  void Config(const std::string& text) { ASSERT_TRUE(config_.ParseText(text, "c.fui")); }
  // A device's status word, read and written under the channel's lock, as
  // the engine's worker, which may be running, reads and writes it.
  uint32_t StatusOf(const fake::FakeDevice& d) {
    std::lock_guard<std::mutex> hold(channel_.lock);
    return d.status;
  }
  void SetStatus(fake::FakeDevice& d, uint32_t word) {
    std::lock_guard<std::mutex> hold(channel_.lock);
    d.status = word;
  }
  int ItemOf(const std::string& key) const {
    for (size_t i = 0; i < model_->items().size(); ++i)
      if (model_->items()[i].driver_key == key) return static_cast<int>(i);
    return -1;
  }
  void Start() {
    update_ = std::make_unique<CUpdate>(config_, channel_, nullptr);
    list_.Enumerate(true);
    model_ = std::make_unique<CRvtDlgModel>(config_, tree_, list_, *update_, view_);
  }
  void TearDown() override {
    channel_.ReleaseOthers();
    model_.reset();
    update_.reset();
  }

  testing_support::TempFolder sysfs_;
  fake::FakeChannel channel_;
  CFuiData config_;
  CUsbTree tree_{sysfs_.Path()};
  fwdrv::CDevDrvList list_{channel_};
  std::unique_ptr<CUpdate> update_;
  RecordingView view_;
  std::unique_ptr<CRvtDlgModel> model_;
};

TEST_F(DialogModel, RebuildMarksTargetsAndLatestOnes) {
  fake::FakeDevice& raw = Device("1-1", "RAW");
  fake::FakeDevice& a = Device("1-2:1.0", "FUNA");
  Device("1-2:1.1", "OTHER");
  Config("UPDATE RAW * 0 \"Raw device, new firmware\" x.hex 0-F\n"
         "LATEST FUNA * 0 \"Function A is current\" x.hex\n");
  Start();
  model_->InitDialog();
  EXPECT_EQ(view_.status, "Double-click the device to be updated");
  const auto& items = view_.shown;
  const int raw_item = ItemOf("1-1");
  ASSERT_GE(raw_item, 0);
  EXPECT_EQ(items[raw_item].text, "Raw device, new firmware");
  EXPECT_EQ(items[raw_item].image, kImageToUpdate);
  EXPECT_EQ(items[ItemOf("1-2:1.0")].image, kImageLatest);
  EXPECT_EQ(items[ItemOf("1-2:1.1")].image, kEntryDevice);  // served, but no entry
  EXPECT_EQ(items[ItemOf("1-3")].image, kEntryDevice);       // not the driver's
  EXPECT_EQ(view_.selected, raw_item);
  EXPECT_EQ(StatusOf(raw), Bit(fwdrv::kBitTarget));
  EXPECT_EQ(StatusOf(a), Bit(fwdrv::kBitTarget) | Bit(fwdrv::kBitLatest));
}

TEST_F(DialogModel, AutoModeQueuesOnceAndDoubleClickRequeues) {
  fake::FakeDevice& raw = Device("1-1", "RAW");
  fake::FakeDevice& latest = Device("1-2:1.0", "FUNA");
  Config("MODE AUTO\nUPDATE RAW * 0 \"r\" x.hex 0-F\nLATEST FUNA * 0 \"a\" x.hex\n");
  Start();
  channel_.HoldOthers();  // the worker waits, so the queued marks stay visible
  model_->InitDialog();
  EXPECT_EQ(view_.status, "Connect the device to be updated");
  EXPECT_TRUE(StatusOf(raw) & Bit(fwdrv::kBitQueued));
  EXPECT_FALSE(StatusOf(latest) & Bit(fwdrv::kBitQueued));  // auto leaves the latest ones
  // The worker may already have taken it (it then waits at the gate as
  // running): either way it shows as taken for the update.
  const int image = view_.shown[ItemOf("1-1")].image;
  EXPECT_TRUE(image == kImageQueued || image == kImageUpdating) << image;

  // Its update over: a rebuild does not queue it again, a double-click does.
  SetStatus(raw, Bit(fwdrv::kBitTarget) | Bit(fwdrv::kBitFinished));
  model_->RebuildTree();
  EXPECT_FALSE(StatusOf(raw) & Bit(fwdrv::kBitQueued));
  EXPECT_EQ(view_.shown[ItemOf("1-1")].image, kImageUpdated);
  model_->DoubleClick(ItemOf("1-1"));
  EXPECT_TRUE(StatusOf(raw) & Bit(fwdrv::kBitQueued));
}

TEST_F(DialogModel, AllModeQueuesTheLatestToo) {
  fake::FakeDevice& latest = Device("1-2:1.0", "FUNA");
  Config("MODE ALL\nLATEST FUNA * 0 \"a\" x.hex\n");
  Start();
  channel_.HoldOthers();
  model_->InitDialog();
  EXPECT_TRUE(StatusOf(latest) & Bit(fwdrv::kBitQueued));
}

TEST_F(DialogModel, DoubleClickOnCompositeQueuesItsServedFunctions) {
  fake::FakeDevice& a = Device("1-2:1.0", "FUNA");
  fake::FakeDevice& b = Device("1-2:1.1", "FUNB");
  Config("UPDATE * * 0 \"served\" x.hex 0-F\n");
  Start();
  channel_.HoldOthers();
  model_->InitDialog();
  int composite = -1;
  for (size_t i = 0; i < model_->items().size(); ++i)
    if (model_->items()[i].type == kEntryComposite) composite = static_cast<int>(i);
  ASSERT_GE(composite, 0);
  model_->DoubleClick(composite);
  EXPECT_TRUE(StatusOf(a) & Bit(fwdrv::kBitQueued));
  EXPECT_TRUE(StatusOf(b) & Bit(fwdrv::kBitQueued));
}

// How the tree's entries find the driver's devices: by the entry's own key
// where the driver serves each function, else by the device the function
// belongs to, as the libusb channel names whole devices ("1-2").
struct MatchCase {
  const char* name;
  std::vector<const char*> channel_keys;  // the keys the driver's devices answer
  std::vector<std::pair<const char*, const char*>> matched;  // tree key -> device path or ""
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class TreeToChannel : public DialogModel, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(TreeToChannel, MatchesAndQueuesTheCompositesFunctions) {
  for (const char* key : GetParam().channel_keys) Device(key, "SERVED");
  Config("UPDATE SERVED * 0 \"served\" x.hex 0-F\n");
  Start();
  channel_.HoldOthers();
  model_->InitDialog();
  int composite = -1;
  for (const auto& [key, path] : GetParam().matched) {
    SCOPED_TRACE(key);
    const int item = ItemOf(key);
    ASSERT_GE(item, 0);
    const TreeItem& shown = view_.shown[static_cast<size_t>(item)];
    EXPECT_EQ(shown.device_path, path);
    // An item's image is an update state's, or its entry type's while none.
    EXPECT_EQ(shown.image, *path ? int{kImageToUpdate} : int{kEntryDevice});
    if (std::string(key).find(':') != std::string::npos) composite = shown.parent;
  }
  ASSERT_GE(composite, 0);
  model_->DoubleClick(composite);
  for (const auto& [key, path] : GetParam().matched) {
    SCOPED_TRACE(key);
    if (*path == 0) continue;
    // The engine may already have taken a queued device up.
    uint32_t status = 0;
    {
      std::lock_guard<std::mutex> hold(channel_.lock);
      status = channel_.Device(path).status;
    }
    const bool queued = status & (Bit(fwdrv::kBitQueued) | Bit(fwdrv::kBitRunning));
    EXPECT_EQ(queued, std::string(key).find(':') != std::string::npos);
    const int image = view_.shown[static_cast<size_t>(ItemOf(key))].image;
    if (queued)
      EXPECT_TRUE(image == kImageQueued || image == kImageUpdating) << image;
    else
      EXPECT_EQ(image, kImageToUpdate);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TreeToChannel,
    ::testing::Values(
        MatchCase{"DriverServesEachFunction",
                  {"1-1", "1-2:1.0", "1-2:1.1"},
                  {{"1-1", "/dev/1-1"},
                   {"1-2:1.0", "/dev/1-2:1.0"},
                   {"1-2:1.1", "/dev/1-2:1.1"},
                   {"1-3", ""}}},
        MatchCase{"ChannelNamesWholeDevices",
                  {"1-1", "1-2"},
                  {{"1-1", "/dev/1-1"},
                   {"1-2:1.0", "/dev/1-2"},
                   {"1-2:1.1", "/dev/1-2"},
                   {"1-3", ""}}},
        // The function's own key wins over its device's.
        MatchCase{"BothNamed",
                  {"1-2", "1-2:1.1"},
                  {{"1-2:1.0", "/dev/1-2"}, {"1-2:1.1", "/dev/1-2:1.1"}, {"1-1", ""}}},
        // Only the part before ':' names the device: neither a longer port
        // path nor a longer port number is taken for it.
        MatchCase{"OtherDevicesAreNotIt",
                  {"1-2.1", "1-20", "1-2:1"},
                  {{"1-2:1.0", ""}, {"1-2:1.1", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogModel, DoubleClickOnOtherDeviceStartsItsHelper) {
  Config("HELPER \"ToolBox\" \"/opt/tools/toolbox\"\nHELPER \"Raw\" \"/opt/raw\"\n"
         "UPDATE NONE * 0 \"x\" x.hex 0-F\n");
  Start();
  model_->InitDialog();
  model_->DoubleClick(ItemOf("1-3"));
  ASSERT_EQ(view_.started.size(), 1u);
  EXPECT_EQ(view_.started[0], (std::vector<std::string>{"/opt/tools/toolbox", "1-3"}));
  view_.start_ok = false;
  model_->DoubleClick(ItemOf("1-1"));
  EXPECT_EQ(view_.started.size(), 2u);
  EXPECT_EQ(view_.beeps, 1);  // a helper that cannot start
  model_->DoubleClick(0);     // the computer: nothing
  EXPECT_EQ(view_.started.size(), 2u);
}

TEST_F(DialogModel, BurstOfDeviceChangesRebuildsOnceAfterTheLast) {
  Config("UPDATE * * 0 \"x\" x.hex 0-F\n");
  Start();
  model_->InitDialog();
  ASSERT_EQ(model_->rebuilds(), 1);
  for (int i = 0; i < 5; ++i) {
    model_->DeviceChanged();
    model_->OnTimer();  // changes keep coming: the countdown starts again
  }
  EXPECT_EQ(model_->rebuilds(), 1);
  model_->OnTimer();
  EXPECT_EQ(model_->rebuilds(), 2);
  for (int i = 0; i < 5; ++i) model_->OnTimer();
  EXPECT_EQ(model_->rebuilds(), 2);
}

TEST_F(DialogModel, StatusMessagesAndAutoExit) {
  Config("AUTOEXIT\nUPDATE * * 0 \"x\" x.hex 0-F\n");
  Start();
  model_->InitDialog();
  model_->StatusNotify(kPhaseWriting, 40);
  EXPECT_EQ(view_.status, "Writing...");
  EXPECT_EQ(view_.progress, 40);
  model_->StatusNotify(kPhaseResultBase + static_cast<int>(kUpdateVerifyError), 0);
  EXPECT_EQ(view_.status, "Error occuered during verifying");
  EXPECT_EQ(view_.messages, std::vector<std::string>{"Error occuered during verifying"});
  EXPECT_FALSE(view_.quit);  // not after a failure
  model_->StatusNotify(kPhaseResultBase + static_cast<int>(kUpdateCancelled), 0);
  EXPECT_EQ(view_.status, "Operation is canceled");
  EXPECT_EQ(view_.messages.size(), 1u);  // said in the status text, not in a box
  EXPECT_FALSE(view_.quit);
  model_->StatusNotify(kPhaseResultBase + static_cast<int>(kUpdateOk), 1);
  EXPECT_FALSE(view_.quit);  // more devices wait
  model_->StatusNotify(kPhaseTurnOver, 0);
  model_->StatusNotify(kPhaseResultBase + static_cast<int>(kUpdateOk), 0);
  EXPECT_EQ(view_.status, "Update completes successfully");
  EXPECT_TRUE(view_.quit);
}

}  // namespace
