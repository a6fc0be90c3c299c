// The target console monitor: the second adapter generation only, its
// thread's text reaching the console, the text sent to the target, and the
// generation taken from the library's file name.
#include <filesystem>

#include "debugger/target/hw/tests/hw_fixture.h"
#include "testing/temp_folder.h"

namespace hw_test {
namespace {

using usbif::kOpRead;
using usbif::kOpWrite;
using Words = std::vector<uint16_t>;

constexpr uint32_t kConsole = 0xFE0000;

class IoXMonitor : public ::testing::Test {
 protected:
  // The library copied under another file name.
  std::string CopyOfLibrary(Generation generation, const std::string& name) {
    const std::string path = temp_.File(name);
    std::filesystem::copy_file(SuiteLibrary(generation), path);
    return path;
  }
  testing_support::TempFolder temp_;
};

TEST_F(IoXMonitor, SecondGenerationPrintsTheTargetsConsoleTextWhileOn) {
  HwFixture hw(Generation::kSecond);
  SKIP_WITHOUT_EMULATED_USB(hw);
  ASSERT_TRUE(hw.added());
  TestIoX& io = hw.Open();
  EXPECT_EQ(io.IoSendConsoleText("early"), 0);  // the monitor is off
  ASSERT_EQ(io.IoMonitor(115200), 1);
  EXPECT_EQ(hw.FramesAt(kOpWrite, kConsole), (std::vector<Words>{{0, 0xC200, 0x0001}}));

  // The target has "hello" waiting: a count, then a length and the text.
  hw.SetHostWords(kConsole, {5, 'h' | 'e' << 8, 'l' | 'l' << 8, 'o'});
  ASSERT_TRUE(HwFixture::WaitFor([&] {
    for (const Words& w : hw.FramesAt(kOpRead, kConsole))
      if (w.size() == 4) return true;
    return false;
  }));
  hw.SetHostWord(kConsole, 0);
  // The text waits for the thread that owns the console: the status poll.
  IoStatusBlock status{};
  io.IoReadStatus(&status);
  const std::string console = hw.host().Console();
  ASSERT_GE(console.size(), 5u);
  EXPECT_EQ(console.substr(0, 5), "hello");
  EXPECT_EQ(console.size() % 5, 0u);

  // Text for the target: at most 512 characters, after their length.
  hw.ClearFrames();
  EXPECT_EQ(io.IoSendConsoleText(""), 1);
  EXPECT_EQ(io.IoSendConsoleText(std::string(600, 'k').c_str()), 1);
  const auto sent = hw.FramesAt(kOpWrite, kConsole);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 257u);
  EXPECT_EQ(sent[0][0], 512);
  EXPECT_EQ(sent[0][256], 'k' | 'k' << 8);
  hw.SetHostWord(kConsole, 0);

  // Off: the adapter is told, and the thread polls no more.
  ASSERT_EQ(io.IoMonitor(0), 1);
  hw.ClearFrames();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(hw.FramesAt(kOpRead, kConsole).empty());
  EXPECT_EQ(io.IoSendConsoleText("late"), 0);
  // On again after off, and closed while on.
  ASSERT_EQ(io.IoMonitor(9600), 1);
  io.CloseZem();
  hw.ClearFrames();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(hw.FramesBesidesPort(), 0u);
}

TEST_F(IoXMonitor, FirstGenerationAcceptsNothing) {
  HwFixture hw(Generation::kFirst);
  SKIP_WITHOUT_EMULATED_USB(hw);
  ASSERT_TRUE(hw.added());
  TestIoX& io = hw.Open();
  EXPECT_EQ(io.IoMonitor(115200), 0);
  EXPECT_EQ(io.IoSendConsoleText("text"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(hw.FramesAt(kOpWrite, kConsole).empty());
  EXPECT_TRUE(hw.FramesAt(kOpRead, kConsole).empty());
}

TEST_F(IoXMonitor, TheGenerationComesFromTheFileNameWhateverItsCase) {
  struct Row {
    const char* file;
    uint32_t type;
  };
  for (const Row& row : {Row{"qntifus2.so", 2}, Row{"QNTIFUSB.so", 1}, Row{"Adapter.so", 0}}) {
    HwFixture hw(Generation::kSecond);
    SKIP_WITHOUT_EMULATED_USB(hw);
    ASSERT_TRUE(hw.added());
    hw.settings().strDriverPath = CopyOfLibrary(Generation::kSecond, row.file);
    TestIoX& io = hw.Open();
    EXPECT_EQ(io.LibraryType(), row.type) << row.file;
    EXPECT_EQ(io.IoMonitor(115200), row.type == 2 ? 1 : 0) << row.file;
    io.CloseZem();
  }
}

}  // namespace
}  // namespace hw_test
