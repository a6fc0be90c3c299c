// The target primitives as word-space reads and writes of the adapter, in
// both generations' byte orders, and a failed transfer becoming the broken
// link the idle work reports.
#include <cstring>
#include <numeric>

#include "debugger/target/hw/tests/hw_fixture.h"

namespace hw_test {
namespace {

using usbif::kOpRead;
using usbif::kOpWrite;
using Words = std::vector<uint16_t>;

class IoXPrimitive : public AdapterTest {
 protected:
  TestIoX& Open() { return hw_->Open(); }
  // The one write frame at `address`, as host words.
  Words Written(uint32_t address) {
    auto frames = hw_->FramesAt(kOpWrite, address);
    EXPECT_EQ(frames.size(), 1u) << std::hex << address;
    return frames.empty() ? Words{} : frames[0];
  }
};

INSTANTIATE_TEST_SUITE_P(Adapter, IoXPrimitive,
                         ::testing::Values(Generation::kFirst, Generation::kSecond),
                         GenerationName);

// The one-word control writes, each to its function.
TEST_P(IoXPrimitive, ControlWordsGoToTheirFunctions) {
  TestIoX& io = Open();
  struct Row {
    const char* name;
    std::function<void(CIo&)> call;
    uint32_t address;
    Words words;
  };
  const Row rows[] = {
      {"ack", [](CIo& x) { x.IoAckDiag(0x0030); }, 0x110000, {0x0030}},
      {"release", [](CIo& x) { x.IoReleaseReset(); }, 0x120000, {0}},
      {"assert", [](CIo& x) { x.IoAssertReset(); }, 0x120000, {1}},
      {"disable", [](CIo& x) { x.IoResetDisable(); }, 0x120000, {2}},
      {"enable", [](CIo& x) { x.IoResetEnable(); }, 0x120000, {3}},
      {"go", [](CIo& x) { x.IoGo(); }, 0x130000, {0}},
      {"stop", [](CIo& x) { x.IoStop(); }, 0x130000, {1}},
      {"fetch",
       [](CIo& x) { x.IoSetFetchOverride(1, 0xFFFE, 0x0123456); },
       0x150000,
       {1, 0xFFFE, 0x3456, 0x0012}},
      {"trace start", [](CIo& x) { x.IoTraceStart(); }, 0x500000, {0}},
      {"trace stop", [](CIo& x) { x.IoTraceStop(); }, 0x500000, {1}},
      {"trace clear", [](CIo& x) { x.IoTraceClear(); }, 0x500000, {2}},
  };
  for (const Row& row : rows) {
    hw_->ClearFrames();
    row.call(io);
    EXPECT_EQ(Written(row.address), row.words) << row.name;
  }
  // The port write goes beside the output-port thread's own.
  hw_->ClearFrames();
  io.IoWritePort(0x5A);
  const auto ports = hw_->FramesAt(kOpWrite, 0x140000);
  EXPECT_NE(std::find(ports.begin(), ports.end(), Words{0x5A}), ports.end());
  // The output-port thread keeps writing the same word every 50 ms, so the
  // adapter's answer is fixed rather than stored.
  hw_->SetHostReadOverride(0x140000, 0x1234);
  EXPECT_EQ(io.IoReadPort(), 0x1234);
}

TEST_P(IoXPrimitive, RegistersMemoryAndTheWindowRoundTrip) {
  TestIoX& io = Open();
  ::DtIodReg reg{};
  for (int i = 0; i < 16; ++i) reg.awR[i] = static_cast<uint16_t>(0x1100 * i + 1);
  reg.dwPC = 0x0001A2B4;
  reg.wIrq = 0x0008;
  reg.bNotReadable = 1;  // not sent: the last word is reserved
  io.IoWriteRegisters(&reg);
  Words sent = Written(0x200000);
  ASSERT_EQ(sent.size(), 20u);
  EXPECT_EQ(sent[16], 0xA2B4);
  EXPECT_EQ(sent[17], 0x0001);
  EXPECT_EQ(sent[18], 0x0008);
  EXPECT_EQ(sent[19], 0);
  ::DtIodReg back{};
  io.IoReadRegisters(&back);
  EXPECT_EQ(std::memcmp(back.awR, reg.awR, sizeof reg.awR), 0);
  EXPECT_EQ(back.dwPC, reg.dwPC);
  EXPECT_EQ(back.wIrq, reg.wIrq);
  EXPECT_EQ(back.bNotReadable, 0u);
  hw_->SetHostWord(0x200013, 1);
  io.IoReadRegisters(&back);
  EXPECT_EQ(back.bNotReadable, 1u);

  // Memory: one word per byte, the attribute in the high half.
  const uint8_t bytes[5] = {0x01, 0x80, 0xFF, 0x7E, 0x00};
  io.IoWriteMemory(bytes, 0x0123, 5);
  EXPECT_EQ(Written(0x300123), (Words{0x01, 0x80, 0xFF, 0x7E, 0x00}));
  hw_->SetHostWord(0x300124, 0x4080);
  uint8_t data[5] = {}, attributes[5] = {};
  io.IoReadMemory(data, attributes, 0x0123, 5);
  EXPECT_EQ(std::memcmp(data, bytes, 5), 0);
  EXPECT_EQ(attributes[0], 0);
  EXPECT_EQ(attributes[1], 0x40);
  // A sub-address past 0xFFFF carries into the function part.
  io.IoReadMemory(data, attributes, 0x10000, 1);
  EXPECT_EQ(hw_->FramesAt(kOpRead, 0x310000).size(), 1u);

  // A long range is one transfer too (the library splits it into frames).
  std::vector<uint8_t> page(1500);
  std::iota(page.begin(), page.end(), 0);
  io.IoWriteMemory(page.data(), 0x1000, 1500);
  std::vector<uint8_t> read(1500), attr(1500);
  io.IoReadMemory(read.data(), attr.data(), 0x1000, 1500);
  EXPECT_EQ(read, page);

  const uint8_t window[3] = {0xA5, 0x5A, 0x33};
  io.IoWriteXMemory(window, 0xFFF0, 3);
  EXPECT_EQ(Written(0x70FFF0), (Words{0xA5, 0x5A, 0x33}));
  hw_->SetHostWord(0x70FFF1, 0x7F44);  // only the low byte is data
  uint8_t x[3] = {};
  io.IoReadXMemory(x, 0xFFF0, 3);
  EXPECT_EQ(x[0], 0xA5);
  EXPECT_EQ(x[1], 0x44);
  EXPECT_EQ(x[2], 0x33);

  // Raw access as the word-space window uses it.
  const uint16_t raw[2] = {0xCAFE, 0x0102};
  io.IoWriteRaw(raw, 0x0A, 0x20, 2);
  uint16_t rawBack[2] = {};
  io.IoReadRaw(rawBack, 0x0A, 0x20, 2);
  EXPECT_EQ(rawBack[0], 0xCAFE);
  EXPECT_EQ(rawBack[1], 0x0102);
}

TEST_P(IoXPrimitive, StatusAndStepReadTheirBlocksAndCollectTheDiagnosticBits) {
  TestIoX& io = Open();
  // In reset no, stop cause software break, running mode, diag bit 4, PC,
  // IRQ, port, trace count, flash written, two watch values.
  hw_->SetHostWords(0x120000, {0, 0x02, 0, 0x0010, 0x2345, 0x0001, 0x0040, 0x00A5, 7, 1, 0x2211,
                               0x4433, 0x6655, 0x8877});
  IoStatusBlock status{};
  io.IoReadStatus(&status);
  EXPECT_EQ(status.wStopCause, kStopSoftwareBreak);
  EXPECT_EQ(status.dwPC, 0x12345u);
  EXPECT_EQ(status.wIrq, 0x0040);
  EXPECT_EQ(status.wExtIn, 0x00A5);
  EXPECT_EQ(status.wFlashWritten, 1);
  EXPECT_EQ(status.abWatch[0][0], 0x11);
  EXPECT_EQ(status.abWatch[1][3], 0x88);
  EXPECT_EQ(io.DiagBits(), 0x0010);

  hw_->SetHostWords(0x130000, {0, 0x01, 0, 0x0100, 0x8002, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  hw_->ClearFrames();
  io.IoStep(&status);
  EXPECT_EQ(hw_->FramesAt(kOpRead, 0x130000).size(), 1u);
  EXPECT_EQ(status.dwPC, 0x8002u);
  EXPECT_EQ(status.wStopCause, kStopRequest);
  EXPECT_EQ(io.DiagBits(), 0x0110);  // ORed, not replaced

  // A Go and a stop between status reads, as the run machine issues them.
  hw_->ClearFrames();
  io.IoGo();
  hw_->SetHostWords(0x120000, {0, 0, 0, 0});
  io.IoReadStatus(&status);
  EXPECT_EQ(status.wStopCause, 0);
  io.IoStop();
  EXPECT_EQ(hw_->FramesAt(kOpWrite, 0x130000), (std::vector<Words>{{0}, {1}}));

  // The adapter's diagnostic text is always terminated.
  std::vector<uint16_t> text(63, 0x4141);  // "AA" in every word
  hw_->SetHostWords(0xC00000, text);
  char message[128];
  std::memset(message, 'x', sizeof message);
  io.IoReadDiagMessage(message);
  EXPECT_EQ(std::strlen(message), 126u);
}

TEST_P(IoXPrimitive, TriggerRecordAndTraceWords) {
  TestIoX& io = Open();
  ::DtIodBcn bcn{1, 1, 2};
  ::DtIodTcn records[kTriggerConditions] = {};
  ::DtIodTcn& r = records[2];
  r.group[0] = {3, 0x00012345, 0x00AB, 0x00FF};
  r.group[1] = {2, 0x00000100, 0x1200, 0xFF00};
  r.bBreakOutOfRange = 1;
  r.bBreakUndefined = 1;
  io.IoSetTrigger(&bcn, records);
  EXPECT_EQ(Written(0x400000), (Words{0x2345, 0x0001, 3, 0x00AB, 0x00FF, 0, 0x0100, 0, 2, 0x1200,
                                      0xFF00, 0, 1, 1, 0, 1, 0, 0}));

  hw_->SetHostWord(0x500000, 3);
  uint16_t count = 0;
  io.IoReadTraceCount(&count);
  EXPECT_EQ(count, 3);
  hw_->SetHostWords(0x510000, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666});
  uint32_t trace[3] = {};
  io.IoReadTrace(3, trace);
  EXPECT_EQ(trace[0], 0x22221111u);
  EXPECT_EQ(trace[2], 0x66665555u);
}

TEST_P(IoXPrimitive, FlashPagesBlocksCompareEraseAndLog) {
  TestIoX& io = Open();
  std::vector<uint8_t> page(1024);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7);
  // Page 3 starts at byte 0x8C00, word 0x4600 of function 0x90.
  io.IoFlashWriteLPage(3, page.data());
  Words sent = Written(0x904600);
  ASSERT_EQ(sent.size(), 0x200u);
  EXPECT_EQ(sent[0], page[0] | page[1] << 8);
  std::vector<uint8_t> back(1024);
  io.IoFlashReadPage(3, back.data());
  EXPECT_EQ(back, page);
  io.IoFlashCompWriteLPage(3, page.data());
  EXPECT_EQ(Written(0xA04600).size(), 0x200u);
  // Block 2 starts at byte 0x8100.
  io.IoFlashWriteBlock(2, page.data());
  EXPECT_EQ(Written(0x904080).size(), 0x40u);

  hw_->SetHostWord(0x800000, 1);
  EXPECT_EQ(io.IoFlashCompare(page.data(), 0x8C00, 16), 1);
  EXPECT_EQ(Written(0x804600).size(), 8u);
  hw_->SetHostWord(0x800000, 0);
  EXPECT_EQ(io.IoFlashCompare(page.data(), 0x8C00, 16), 0);

  EXPECT_EQ(io.IoFlashErase(0x9000), 0);
  hw_->SetHostWord(0x810090, 1);
  EXPECT_EQ(io.IoFlashErase(0x9000), 1);

  hw_->SetHostWords(0xA00000, {0x0100, 0x0001});
  uint8_t log[4] = {9, 9, 9, 9};
  io.IoReadFlashLog(log, 4);
  EXPECT_EQ(log[0], 0);
  EXPECT_EQ(log[1], 1);
  EXPECT_EQ(log[2], 1);
  EXPECT_EQ(log[3], 0);
}

TEST_P(IoXPrimitive, LargeFlashPagesGoOutInPairs) {
  hw_->tables().records[0].nFlashType = 3;
  TestIoX& io = Open();
  std::vector<uint8_t> image(8 * 1024);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i / 1024 + 1);
  const uint32_t page4 = 0x900000 + (4 + 0x20) * 0x200;
  // Pages 4 and 5 in a row: one 2 KB write at page 4.
  io.IoFlashWriteLPage(4, image.data() + 4 * 1024);
  io.IoFlashWriteLPage(5, image.data() + 5 * 1024);
  Words sent = Written(page4);
  ASSERT_EQ(sent.size(), 0x400u);
  EXPECT_EQ(sent[0], 0x0505);
  EXPECT_EQ(sent[0x3FF], 0x0606);
  EXPECT_EQ(hw_->FramesAt(kOpWrite, page4 + 0x200).size(), 0u);
  EXPECT_EQ(hw_->host().TracedWith("IoFlashWriteLPage 009000\n"), 1u);
  // Page 5 alone brings page 4 along from beside it.
  hw_->ClearFrames();
  io.IoFlashCompWriteLPage(5, image.data() + 5 * 1024);
  sent = Written(0xA00000 + (4 + 0x20) * 0x200);
  ASSERT_EQ(sent.size(), 0x400u);
  EXPECT_EQ(sent[0], 0x0505);
  EXPECT_EQ(hw_->host().TracedWith("IoFlashCompWriteLPage 009000\n"), 1u);
  // The partner was forgotten: page 5 again is sent again.
  hw_->ClearFrames();
  io.IoFlashWriteLPage(5, image.data() + 5 * 1024);
  EXPECT_EQ(Written(page4).size(), 0x400u);
}

TEST_P(IoXPrimitive, AFailedTransferBreaksTheLinkOnceAndForAll) {
  TestIoX& io = Open();
  hw_->WithModel([](AdapterModel& m) { m.Inject(usbif_model::Fault::kUnplug); });
  // Whichever call meets the unplugged adapter (this one or the output-port thread's)
  // breaks the link.
  ::DtIodReg reg{};
  reg.dwPC = 0x4242;
  io.IoReadRegisters(&reg);
  ASSERT_TRUE(HwFixture::WaitFor([&] { return io.CommErrorFlag() != 0; }));
  io.IoReadRegisters(&reg);
  EXPECT_EQ(reg.dwPC, 0x4242u);  // left as it was
  uint8_t bytes[4] = {};
  io.IoWriteMemory(bytes, 0, 4);
  EXPECT_EQ(io.IoFlashErase(0x8000), 0);
  EXPECT_EQ(io.IoCheckLink(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));  // output-port thread passes
  // One failure, one trace: no later call reached the library.
  RecordingHost& host = hw_->host();
  EXPECT_EQ(host.TracedWith("ZemWS() failed. : "), 1u);
  EXPECT_EQ(host.TracedWith("( Error Code : 10000 )"), 1u);

  EXPECT_EQ(io.HandleIoError(), 1);
  const auto failures = host.Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, 21554);
  EXPECT_EQ(host.Commands(), std::vector<std::string>{"@QQ"});
  io.CloseZem();  // closes whatever the link's state
}

}  // namespace
}  // namespace hw_test
