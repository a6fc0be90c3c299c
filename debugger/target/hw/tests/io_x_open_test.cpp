// Opening the adapter through the interface library: binding the exports,
// the link set-up, the refusals that end the debugger, the link check and
// closing in any state.
#include "debugger/core/settings/ini_info.h"
#include "debugger/target/hw/tests/hw_fixture.h"

namespace hw_test {
namespace {

using usbif::kOpRead;
using usbif::kOpWrite;

class IoXOpen : public AdapterTest {};

INSTANTIATE_TEST_SUITE_P(Adapter, IoXOpen,
                         ::testing::Values(Generation::kFirst, Generation::kSecond),
                         GenerationName);

TEST_P(IoXOpen, OpensTheLinkAtTheLimitedSpeedWithTheInterfaceRegisters) {
  ChipRecord& chip = hw_->tables().records[0];
  chip.dwIfValue = 0x0D;  // speed 5, above the limit of 3
  chip.nIfRegPairs = 4;
  chip.adwIfRegAddr[0] = 0xFD1234;
  chip.adwIfRegValue[0] = 0xBEEF;
  chip.adwIfRegAddr[1] = 0x123456;
  chip.adwIfRegValue[1] = 0x0077;
  chip.adwIfRegAddr[2] = 0;  // the list ends here
  chip.adwIfRegAddr[3] = 0xFD0001;
  chip.adwIfRegValue[3] = 1;

  CIniInfo ini;
  ini.m_strDriverPath = SuiteLibrary(GetParam());
  ini.m_nDriverNo = 0;
  ini.m_nCkDivLimit = 3;
  hw_->settings() = CIoXSettings{ini.m_strDriverPath, ini.m_nDriverNo, ini.m_nCkDivLimit};
  TestIoX& io = hw_->Make();
  ASSERT_EQ(io.OpenZem(0, 0), 1);

  EXPECT_EQ(io.LibraryType(), GetParam() == Generation::kFirst ? 1u : 2u);
  EXPECT_EQ(hw_->FramesAt(kOpRead, 0xF70003).size(), 1u);
  EXPECT_TRUE(hw_->FramesAt(kOpRead, 0xF70005).empty());
  EXPECT_EQ(hw_->HostWord(0xFD1234), 0xBEEF);
  EXPECT_EQ(hw_->HostWord(0x123456), 0x0077);
  EXPECT_TRUE(hw_->FramesAt(kOpWrite, 0xFD0001).empty());
  EXPECT_EQ(hw_->FramesAt(kOpRead, 0x110000).size(), 1u);
  RecordingHost& host = hw_->host();
  EXPECT_TRUE(host.Traced("Entering SetupQntIF1()\n"));
  EXPECT_TRUE(host.Traced("  DLL  Path = " + ini.m_strDriverPath + "\n"));
  EXPECT_TRUE(host.Traced("Entering SetupQntIF2()\n"));
  EXPECT_TRUE(host.Traced("ZEM Interface opened successfully\n"));
  EXPECT_TRUE(host.Failures().empty());

  io.CloseZem();
  EXPECT_TRUE(host.Traced("ZEM Interface closed\n"));
  EXPECT_EQ(hw_->FramesAt(kOpRead, usbif::kCloseStatus).size(), 1u);
  // Closed: the primitives reach nobody, and closing again is harmless.
  hw_->ClearFrames();
  ::DtIodReg reg{};
  io.IoReadRegisters(&reg);
  io.CloseZem();
  EXPECT_EQ(hw_->FramesBesidesPort(), 0u);
  EXPECT_EQ(io.CommErrorFlag(), 0u);
}

TEST_P(IoXOpen, TheFactoryTakesTheDriverFromTheSettings) {
  CIniInfo ini;
  ini.m_strDriverPath = SuiteLibrary(GetParam());
  ini.m_nDriverNo = 0;
  ini.m_nCkDivLimit = 1;
  hw_->tables().records[0].dwIfValue = 7;
  std::unique_ptr<CIoX> io = MakeHardwareBackEnd(ini);
  io->SetChipTables(&hw_->tables());
  io->SetHost(&hw_->host());
  ASSERT_EQ(io->OpenZem(0, 0), 1);
  EXPECT_EQ(hw_->FramesAt(kOpRead, 0xF70001).size(), 1u);
  io.reset();  // destroyed while open: threads end, the adapter is closed
  EXPECT_EQ(hw_->FramesAt(kOpRead, usbif::kCloseStatus).size(), 1u);
}

TEST_P(IoXOpen, TheLinkCheckWantsBothBoardsTheLinkAndNoPendingBits) {
  TestIoX& io = hw_->Open();
  hw_->WithModel([](AdapterModel& m) {
    m.subboard_id = 0x0101;
    m.pod_id = 0x0202;
  });
  EXPECT_EQ(io.IoCheckLink(), 1);
  hw_->SetHostWord(0x110000, 0x0002);
  EXPECT_EQ(io.IoCheckLink(), 0);
  hw_->SetHostWord(0x110000, 0);
  hw_->WithModel([](AdapterModel& m) { m.pod_id = 0xFFFF; });
  hw_->ClearFrames();
  EXPECT_EQ(io.IoCheckLink(), 0);
  // No board: the link is not set up again.
  EXPECT_TRUE(hw_->FramesAt(kOpRead, 0xF70000).empty());
}

TEST_P(IoXOpen, ALinkSetUpWhoseTransferFailsIsNoSuccess) {
  TestIoX& io = hw_->Make();
  ASSERT_EQ(io.SetupQntIF1(), 1);
  // The speed word never arrives whole: it is not known to be 0.
  hw_->WithModel([](AdapterModel& m) { m.Inject(usbif_model::Fault::kShortRead); });
  EXPECT_EQ(io.SetupQntIF2(), 0);
  EXPECT_EQ(hw_->host().TracedWith("Fail to change 1wire-I/F speed\n"), 1u);
  EXPECT_EQ(hw_->host().TracedWith("ReadZemWS() failed. : "), 1u);
  // The link is broken for good: nothing more reaches the library.
  EXPECT_NE(io.CommErrorFlag(), 0u);
  uint16_t word = 0;
  EXPECT_FALSE(io.ReadZemWS(0x11, 0, 1, &word));
  EXPECT_EQ(hw_->host().TracedWith("ZemWS() failed. : "), 1u);
}

// A set-up that fails: the message that ends the debugger, and the trace
// that says why.
struct OpenFailure {
  const char* name;
  std::function<void(HwFixture&)> arrange;
  const char* trace;  // a trace line that starts with this, or null
};

class IoXOpenFailure : public ::testing::TestWithParam<OpenFailure> {};

const OpenFailure kOpenFailures[] = {
    {"MissingExport", [](HwFixture& hw) { hw.settings().strDriverPath = QENTRA_HW_STUB_LIBRARY; },
     "Function BiSetFxBit not found\n"},
    {"RelativePath", [](HwFixture& hw) { hw.settings().strDriverPath = "QntIfUS2.so"; },
     "Fail to load DLL\n"},
    {"NoSuchDevice", [](HwFixture& hw) { hw.settings().nDriverNo = 3; },
     "Fail to open Device Driver\n"},
    {"TargetSetupRefused",
     [](HwFixture& hw) { hw.WithModel([](AdapterModel& m) { m.setup_fx_status = 2; }); },
     "Fail to setup interface : "},
    {"LinkSpeedRefused", [](HwFixture& hw) { hw.SetHostWord(0xF70000, 1); },
     "Fail to change 1wire-I/F speed\n"},
    {"DiagnosticBitsPending", [](HwFixture& hw) { hw.SetHostWord(0x110000, 0x0001); }, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Adapter, IoXOpenFailure, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(IoXOpenFailure, EndsTheDebuggerWithTheTargetMessageAndFreesTheAdapter) {
  HwFixture hw(Generation::kSecond);
  SKIP_WITHOUT_EMULATED_USB(hw);
  ASSERT_TRUE(hw.added());
  GetParam().arrange(hw);
  TestIoX& io = hw.Make();
  EXPECT_EQ(io.OpenZem(0, 0), 0);
  const auto failures = hw.host().Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].code, 21560);
  if (GetParam().trace != nullptr) {
    EXPECT_EQ(hw.host().TracedWith(GetParam().trace), 1u);
  }
  const std::string name = GetParam().name;
  if (name == "TargetSetupRefused") {
    EXPECT_EQ(hw.host().TracedWith("( Error Code : 10512 )"), 1u);
  }
  if (name == "MissingExport") {
    EXPECT_EQ(hw.host().TracedWith("Function "), 1u);  // the first missing one only
  }
  io.CloseZem();

  // Nothing stays claimed: the adapter opens again once it answers well.
  hw.WithModel([](AdapterModel& m) { m.setup_fx_status = 0; });
  hw.SetHostWord(0xF70000, 0);
  hw.SetHostWord(0x110000, 0);
  hw.settings() = CIoXSettings{SuiteLibrary(Generation::kSecond), 0, 3};
  EXPECT_EQ(hw.Make().OpenZem(0, 0), 1);
}

}  // namespace
}  // namespace hw_test
