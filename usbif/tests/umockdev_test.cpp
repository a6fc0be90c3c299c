// The built libraries through the real libusb path, against software
// adapters on umockdev's emulated usbfs. Runs under umockdev-wrapper.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>

#include "formats/intel_hex.h"
#include "platform/env.h"
#include "testing/temp_folder.h"
#include "usbif/bi_api.h"
#include "usbif/model/umockdev_adapters.h"

using namespace usbif;
using usbif_model::AdapterModel;
using usbif_model::Fault;
using usbif_model::UmockdevAdapters;

namespace {

// One load of an interface library with its exports resolved.
class LoadedLibrary {
 public:
  // A constructor returns no value, so the fatal ASSERT macros cannot be used here and a failed
  // load is recorded with EXPECT. RTLD_LOCAL keeps the library's symbols out of global lookup,
  // which is why the exports are reached through this handle.
  explicit LoadedLibrary(const std::string& file) {
    const std::string path = platform::GetEnvOr("QENTRA_SUITE_DIR") + "/" + file;
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
  }
  // Unloading drops the library's process-wide state, including the sticky failure flag, so the
  // lifetime of this object decides when a test gets a fresh ring.
  ~LoadedLibrary() {
    if (handle_) dlclose(handle_);
  }
  // dlsym carries no type information, so Fn has to match the export's real signature; the
  // compiler cannot catch a mismatch.
  template <typename Fn>
  Fn Get(const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle_, name));
  }
  int Open(int index, BiHandle* h) { return Get<BiOpenInterfaceFn>("BiOpenInterface")(index, h); }
  int Close(BiHandle h) { return Get<BiHandleFn>("BiCloseInterface")(h); }
  int Read(BiHandle h, uint32_t a, uint32_t n, uint16_t* w) {
    return Get<BiReadFxFn>("BiReadFx")(h, a, n, w);
  }
  int Write(BiHandle h, uint32_t a, uint32_t n, const uint16_t* w) {
    return Get<BiWriteFxFn>("BiWriteFx")(h, a, n, w);
  }

 private:
  void* handle_ = nullptr;
};

struct Gen {
  Generation generation;
  const char* file;
};

class EmulatedUsb : public ::testing::TestWithParam<Gen> {
 protected:
  void SetUp() override {
    if (!UmockdevAdapters::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
    std::string error;
    // Two adapters give the tests the valid indexes 0 and 1 and make 2 the first index out of
    // range.
    for (int i = 0; i < 2; ++i) {
      models_.push_back(std::make_unique<AdapterModel>(GetParam().generation));
      ASSERT_TRUE(usb_.Add(*models_.back(), DefaultUsbIds(GetParam().generation)[0], 2 + i, &error))
          << error;
    }
  }
  AdapterModel& model(int i = 0) { return *models_[static_cast<size_t>(i)]; }
  // Guards the model state that the tests share with the emulation. Tests take it around direct
  // access to a model and let it go before they call into the library again.
  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(usb_.mutex()); }

  UmockdevAdapters usb_;
  std::vector<std::unique_ptr<AdapterModel>> models_;
  testing_support::TempFolder temp_;
};

INSTANTIATE_TEST_SUITE_P(Usbif, EmulatedUsb,
                         ::testing::Values(Gen{Generation::kFirst, "QntIfUSB.so"},
                                           Gen{Generation::kSecond, "QntIfUS2.so"}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // ".so" is cut off: "QntIfUSB.so" becomes "QntIfUSB".
                           return std::string(info.param.file).substr(0, 8);
                         });

TEST_P(EmulatedUsb, OpenIdentityAndWordsInTheGenerationsByteOrder) {
  LoadedLibrary lib(GetParam().file);
  {
    auto lock = Lock();
    // Set on the second adapter alone, so reading this value back through index 1 shows that the
    // index picked the right device.
    model(1).ice_id = 0x11223344;
  }
  BiHandle h = nullptr, other = nullptr, again = nullptr;
  ASSERT_EQ(lib.Open(1, &h), 0);
  EXPECT_EQ(lib.Open(1, &again), 10111);  // exclusive
  ASSERT_EQ(lib.Open(0, &other), 0);
  // With two adapters present, index 2 finds none, which has a different code (10102) from an
  // adapter that is already open (10111).
  EXPECT_EQ(lib.Open(2, &again), 10102);
  uint32_t id = 0;
  EXPECT_EQ(lib.Get<BiGetIdFn>("BiGetIceId")(h, &id), 0);
  EXPECT_EQ(id, 0x11223344u);

  const uint16_t value = 0x1234;
  ASSERT_EQ(lib.Write(h, 0x000010, 1, &value), 0);
  ASSERT_EQ(lib.Write(h, 0xF20000, 1, &value), 0);
  uint16_t back[2] = {};
  ASSERT_EQ(lib.Read(h, 0x000010, 1, &back[0]), 0);  // also waits for the writes
  ASSERT_EQ(lib.Read(h, 0xF20000, 1, &back[1]), 0);
  EXPECT_EQ(back[0], 0x1234);
  EXPECT_EQ(back[1], 0x1234);
  {
    auto lock = Lock();
    const bool first = GetParam().generation == Generation::kFirst;
    // WireWord takes the first wire byte as the low one. The first generation sends 0x1234 as 12
    // 34 at this address, which reads as 0x3412; the second sends 34 12, which reads as 0x1234.
    // The reads above return 0x1234 either way, so only the model can show the difference.
    EXPECT_EQ(model(1).WireWord(0x000010), first ? 0x3412 : 0x1234);  // wire bytes 12 34 / 34 12
    EXPECT_EQ(model(1).WireWord(0xF20000), 0x1234);                   // 34 12 in both
    EXPECT_EQ(model(1).link_starts, kOpenSyncWrites);
  }
  EXPECT_EQ(lib.Close(other), 0);
  EXPECT_EQ(lib.Close(h), 0);
  ASSERT_EQ(lib.Open(1, &h), 0);  // free again after the close
  EXPECT_EQ(lib.Close(h), 0);
}

TEST_P(EmulatedUsb, ConfigurationRewritesOnlyWhatTheChecksumsSay) {
  LoadedLibrary lib(GetParam().file);
  std::vector<uint8_t> image(0x70000);
  // Neighbouring bytes differ by 5 modulo 256, so data that lands shifted by a few bytes fails the
  // final comparison.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 5 + 1);
  formats::HexWriter w;
  w.Data(0, image, 32);
  w.End();
  const std::string path = temp_.Write("fw.hex", w.Text());
  {
    auto lock = Lock();
    // The check range already matches; the update range does not.
    std::copy(image.begin(), image.begin() + 0x40000, model().firmware.begin());
    // The two ranges meet at 0x40000 and together cover the whole 0x70000-byte image, so the
    // firmware can equal the image at the end only if the upper 0x30000 bytes were written.
    model().check_end = 0x40000;
    model().update_start = 0x40000;
    model().update_end = 0x70000;
  }
  BiHandle h = nullptr;
  ASSERT_EQ(lib.Open(0, &h), 0);
  auto config = lib.Get<BiConfigFxFn>("BiConfigFx");
  {
    auto lock = Lock();
    // Drops the frames recorded while opening, so the count below covers the three configuration
    // calls alone.
    model().ClearFrames();
  }
  EXPECT_EQ(config(h, 0, path.c_str()), 0);
  EXPECT_EQ(config(h, 1, path.c_str()), 0);
  EXPECT_EQ(config(h, 1, path.c_str()), 0);  // now equal: nothing more
  auto lock = Lock();
  // The update range holds 0x30000 = 196608 bytes: 96 frames of 2048 bytes or 192 frames of 1024.
  // This is the total for all three calls, so rewriting the matching range or repeating the update
  // would raise it.
  const size_t expected = GetParam().generation == Generation::kFirst ? 96 : 192;
  EXPECT_EQ(model().CountFrames(kOpWrite, kFirmwareDownload, kLogicDownload), expected);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), model().firmware.begin()));
}

TEST_P(EmulatedUsb, ATimeOutFailsEveryLaterTransferUntilTheLibraryIsLoadedAgain) {
  {
    LoadedLibrary lib(GetParam().file);
    BiHandle h = nullptr;
    ASSERT_EQ(lib.Open(0, &h), 0);
    uint16_t word = 0;
    {
      auto lock = Lock();
      model().Inject(Fault::kTimeout);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lib.Read(h, 0x10, 1, &word), 10000);
    // The lower bound shows that the read really waited for its answer instead of failing at once;
    // it is the wait that separates this first failure from the later ones.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
    size_t frames = 0;
    {
      auto lock = Lock();
      // Counted after the timed-out read, whose own frame may already be recorded, so that the
      // comparison below sees just what the later calls add.
      frames = model().frames().size();
    }
    EXPECT_EQ(lib.Write(h, 0x10, 1, &word), 10000);
    EXPECT_EQ(lib.Read(h, 0x10, 1, &word), 10000);
    EXPECT_EQ(lib.Close(h), 10000);
    EXPECT_EQ(lib.Open(0, &h), 10000);
    // Declared after the library object, so the lock is released before the library is unloaded at
    // the end of the block.
    auto lock = Lock();
    EXPECT_EQ(model().frames().size(), frames);  // the device was not touched again
  }
  // The first library object has to be gone by now: dlopen of a library that is still loaded
  // returns the same instance, with the failure flag still set.
  LoadedLibrary reloaded(GetParam().file);
  BiHandle h = nullptr;
  ASSERT_EQ(reloaded.Open(0, &h), 0);
  uint16_t word = 0;
  EXPECT_EQ(reloaded.Read(h, 0x10, 1, &word), 0);
  EXPECT_EQ(reloaded.Close(h), 0);
}

TEST_P(EmulatedUsb, WrongLengthAnswersAndUnpluggingFail) {
  for (Fault fault : {Fault::kShortRead, Fault::kLongRead, Fault::kUnplug}) {
    // Loaded anew for each fault, because one failed transfer makes the ring refuse the following
    // ones and would hide what the next fault does.
    LoadedLibrary lib(GetParam().file);
    BiHandle h = nullptr;
    ASSERT_EQ(lib.Open(0, &h), 0);
    // The preset 7 shows that a failed read leaves the caller's buffer alone: the answer is copied
    // out only after its length has been checked.
    uint16_t words[4] = {7, 7, 7, 7};
    {
      auto lock = Lock();
      model().Inject(fault);
    }
    EXPECT_EQ(lib.Read(h, 0x10, 2, words), 10000);
    EXPECT_EQ(words[0], 7);
    lib.Close(h);
  }
}

}  // namespace
