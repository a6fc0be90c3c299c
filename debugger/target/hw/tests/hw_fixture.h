// The hardware back end over a built interface library, whose adapter is a
// software model on umockdev's emulated usbfs. The process must run under
// umockdev-wrapper; without it the tests skip.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debugger/core/settings/chip_description.h"
#include "debugger/target/hw/io_x.h"
#include "platform/env.h"
#include "usbif/adapter_protocol.h"
#include "usbif/model/adapter_model.h"
#include "usbif/model/umockdev_adapters.h"
#include "usbif/usb_ids.h"

#define SKIP_WITHOUT_EMULATED_USB(fixture) \
  if (!(fixture).available()) GTEST_SKIP() << "needs umockdev-wrapper"

namespace hw_test {

using usbif::Generation;
using usbif_model::AdapterModel;
using usbif_model::FrameRecord;

// Records what the back end tells the rest of the debugger; the monitor
// and output-port threads trace too.
class RecordingHost : public IoHost {
 public:
  struct Failure {
    int format;
    int code;
  };
  void Broadcast(NotifyCode, intptr_t) override {}
  bool IsInstructionStart(uint32_t) override { return false; }
  void PrintConsole(const std::string& text) override {
    std::lock_guard<std::mutex> guard(mutex_);
    console_ += text;
  }
  void DebugTrace(int, const std::string& text) override {
    std::lock_guard<std::mutex> guard(mutex_);
    traces_.push_back(text);
  }
  void ExecuteCommand(const std::string& line) override {
    std::lock_guard<std::mutex> guard(mutex_);
    commands_.push_back(line);
  }
  void ReportTargetFailure(int format, int code, const std::string&, bool) override {
    std::lock_guard<std::mutex> guard(mutex_);
    failures_.push_back({format, code});
  }
  void SetLastError(int) override {}

  std::string Console() {
    std::lock_guard<std::mutex> guard(mutex_);
    return console_;
  }
  std::vector<std::string> Traces() {
    std::lock_guard<std::mutex> guard(mutex_);
    return traces_;
  }
  bool Traced(const std::string& line) {
    auto t = Traces();
    return std::find(t.begin(), t.end(), line) != t.end();
  }
  // Trace lines that contain `part`.
  size_t TracedWith(const std::string& part) {
    auto t = Traces();
    return static_cast<size_t>(std::count_if(t.begin(), t.end(), [&](const std::string& s) {
      return s.find(part) != std::string::npos;
    }));
  }
  std::vector<Failure> Failures() {
    std::lock_guard<std::mutex> guard(mutex_);
    return failures_;
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> guard(mutex_);
    return commands_;
  }

 private:
  std::mutex mutex_;
  std::string console_;
  std::vector<std::string> traces_;
  std::vector<std::string> commands_;
  std::vector<Failure> failures_;
};

// The back end with the target I/O object's inner state in reach.
class TestIoX : public CIoX {
 public:
  using CIo::HandleIoError;
  using CIoX::CIoX;
  uint32_t CommErrorFlag() const { return m_bCommError; }
  uint16_t DiagBits() const { return m_wDiagBits; }
};

inline const char* LibraryFile(Generation generation) {
  return generation == Generation::kFirst ? "QntIfUSB.so" : "QntIfUS2.so";
}

// Test names by generation: QntIfUSB, QntIfUS2.
inline std::string GenerationName(const ::testing::TestParamInfo<Generation>& info) {
  return std::string(LibraryFile(info.param)).substr(0, 8);
}

inline std::string SuiteLibrary(Generation generation) {
  return platform::GetEnvOr("QENTRA_SUITE_DIR") + "/" + LibraryFile(generation);
}

// One software adapter as device 0 of its generation.
class HwFixture {
 public:
  explicit HwFixture(Generation generation) : model_(generation) {
    // The process is under the preload library once a testbed exists.
    available_ = usbif_model::UmockdevAdapters::Available();
    std::string error;
    if (available_) added_ = usb_.Add(model_, usbif::DefaultUsbIds(generation)[0], 2, &error);
    EXPECT_TRUE(added_ || !available_) << error;
    tables_.InstallBuiltIn();
    settings_.strDriverPath = SuiteLibrary(generation);
  }
  // The test object ends closed: its own part must not go while the
  // back end's threads still call it.
  ~HwFixture() {
    if (io_) io_->CloseZem();
    io_.reset();
  }

  // Makes the back end from the settings and tables as they stand now.
  TestIoX& Make() {
    io_ = std::make_unique<TestIoX>(settings_);
    io_->SetChipTables(&tables_);
    io_->SetHost(&host_);
    return *io_;
  }
  // Makes and opens it, and forgets the frames of the open.
  TestIoX& Open() {
    TestIoX& io = Make();
    EXPECT_EQ(io.OpenZem(0, 0), 1);
    ClearFrames();
    return io;
  }

  // The model is used from umockdev's thread: hold the lock around it.
  template <typename Work>
  auto WithModel(Work&& work) {
    std::lock_guard<std::mutex> guard(usb_.mutex());
    return work(model_);
  }
  void ClearFrames() {
    WithModel([](AdapterModel& m) { m.ClearFrames(); });
  }
  // A word as the host reads it through the library's byte order.
  void SetHostWord(uint32_t address, uint16_t value) {
    WithModel([&](AdapterModel& m) { m.SetWireWord(address, ToWire(address, value)); });
  }
  // Reads of `address` give `value` whatever was written there.
  void SetHostReadOverride(uint32_t address, uint16_t value) {
    WithModel([&](AdapterModel& m) { m.read_overrides[address] = ToWire(address, value); });
  }
  uint16_t HostWord(uint32_t address) {
    return WithModel([&](AdapterModel& m) { return m.HostWord(address); });
  }
  void SetHostWords(uint32_t address, const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i)
      SetHostWord(address + static_cast<uint32_t>(i), words[i]);
  }

  // The frames of one operation at one address, their data as host words.
  std::vector<std::vector<uint16_t>> FramesAt(uint8_t op, uint32_t address) {
    std::vector<std::vector<uint16_t>> found;
    WithModel([&](AdapterModel& m) {
      for (const FrameRecord& f : m.frames()) {
        if (f.op != op || f.address != address) continue;
        std::vector<uint16_t> words(f.op == usbif::kOpRead ? f.count : f.data.size() / 2);
        for (size_t i = 0; i < words.size() && 2 * i + 1 < f.data.size(); ++i)
          words[i] =
              FromWire(address, static_cast<uint16_t>(f.data[2 * i] | f.data[2 * i + 1] << 8));
        found.push_back(std::move(words));
      }
    });
    return found;
  }
  // Frames other than the output-port thread's port writes.
  size_t FramesBesidesPort() {
    return WithModel([](AdapterModel& m) {
      return static_cast<size_t>(
          std::count_if(m.frames().begin(), m.frames().end(),
                        [](const FrameRecord& f) { return f.address != 0x140000; }));
    });
  }
  // Waits (at most about thirty seconds: a loaded machine may keep the
  // adapter model's threads waiting) until `done` holds.
  static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 6000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  // False when the process does not run under umockdev-wrapper.
  bool available() const { return available_; }
  bool added() const { return added_; }
  Generation generation() const { return model_.generation(); }
  ChipTables& tables() { return tables_; }
  CIoXSettings& settings() { return settings_; }
  RecordingHost& host() { return host_; }
  TestIoX& io() { return *io_; }

 private:
  uint16_t ToWire(uint32_t address, uint16_t value) const {
    const bool swapped =
        model_.generation() == Generation::kFirst && address < usbif::kControlSpace;
    return swapped ? static_cast<uint16_t>(value >> 8 | value << 8) : value;
  }
  uint16_t FromWire(uint32_t address, uint16_t wire) const { return ToWire(address, wire); }

  usbif_model::UmockdevAdapters usb_;
  AdapterModel model_;
  bool available_ = false;
  bool added_ = false;
  ChipTables tables_;
  CIoXSettings settings_;
  RecordingHost host_;
  std::unique_ptr<TestIoX> io_;
};

// Tests run once per generation, each with its own adapter.
class AdapterTest : public ::testing::TestWithParam<Generation> {
 protected:
  void SetUp() override {
    hw_ = std::make_unique<HwFixture>(GetParam());
    SKIP_WITHOUT_EMULATED_USB(*hw_);
    ASSERT_TRUE(hw_->added());
  }
  std::unique_ptr<HwFixture> hw_;
};

}  // namespace hw_test
