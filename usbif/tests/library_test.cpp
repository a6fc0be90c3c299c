/*
 * Exercises InterfaceLibrary against in-process adapter models, comparing return codes, trace
 * lines and the exact frames that reach the model. Most tests run for both generations; bit fields
 * and log dumps differ between them and have separate tests. A usual test opens through the
 * fixture, which forgets the frames of the open, makes a call and then inspects the model. The
 * library keeps its transfer ring across calls, so one failed transfer spoils later calls until
 * Reload builds a new library; fault tests therefore take a new fixture for each fault.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/file.h"
#include "usbif/adapter_protocol.h"
#include "usbif/error_text.h"
#include "usbif/tests/library_fixture.h"

using namespace usbif_test;
using namespace usbif;

namespace {

class BothGenerations : public ::testing::TestWithParam<Generation> {};
INSTANTIATE_TEST_SUITE_P(Usbif, BothGenerations,
                         ::testing::Values(Generation::kFirst, Generation::kSecond),
                         [](const auto& info) {
                           // Names the test instances after the generation instead of by index, so
                           // a failure report tells which one broke.
                           return info.param == Generation::kFirst ? "First" : "Second";
                         });

TEST_P(BothGenerations, OpenStartsTheLinkAndReadsIdentity) {
  LibraryFixture f(GetParam());
  void* handle = nullptr;
  ASSERT_EQ(f.lib().OpenInterface(0, &handle), 0);
  // Calls OpenInterface directly because the fixture's Open would discard the frames that are
  // counted here.
  EXPECT_EQ(f.model().link_starts, kOpenSyncWrites);
  ASSERT_EQ(f.model().frames().size(), 11u);
  EXPECT_EQ(f.model().frames().back().op, kOpRead);
  // The open ends by reading the adapter's status, since that answer decides whether the open
  // succeeds.
  EXPECT_EQ(f.model().frames().back().address, kOpenStatus);
  EXPECT_TRUE(f.Traced("BiOpenInterface(0)"));

  // Changed after the open, so the values can only come back right if each getter asks the
  // adapter. The three reads counted below confirm that nothing is remembered from the open.
  f.model().ice_id = 0x12345678;
  f.model().subboard_id = 0x0000ABCD;
  f.model().pod_id = 0xFFFF;
  uint32_t ice = 0, sub = 0, pod = 0;
  EXPECT_EQ(f.lib().GetIceId(handle, &ice), 0);
  EXPECT_EQ(f.lib().GetSubboardId(handle, &sub), 0);
  EXPECT_EQ(f.lib().GetPodId(handle, &pod), 0);
  EXPECT_EQ(ice, 0x12345678u);
  EXPECT_EQ(sub, 0xABCDu);
  EXPECT_EQ(pod, 0xFFFFu);
  EXPECT_TRUE(f.Traced("    Subboard-ID=ABCD"));
  EXPECT_EQ(f.model().CountFrames(kOpRead, kIdentityBlock, kIdentityBlock + 1), 3u);

  uint32_t version = 0;
  EXPECT_EQ(f.lib().GetDllVersion(&version), 0);
  EXPECT_EQ(version, 0x10000u);
  EXPECT_EQ(f.lib().CloseInterface(handle), 0);
  EXPECT_TRUE(f.Traced("BiCloseHandle()"));
}

TEST_P(BothGenerations, WordsTravelInTheGenerationsByteOrder) {
  LibraryFixture f(GetParam());
  void* h = f.Open();
  const bool first = GetParam() == Generation::kFirst;
  struct Case {
    uint32_t address;
    bool swapped;
  } cases[] = {{0x000010, first}, {0xBFFFFF, first}, {0xC00000, false}, {0xF20000, false}};
  for (const Case& c : cases) {
    const uint16_t value = 0x1234;
    f.model().ClearFrames();
    ASSERT_EQ(f.lib().WriteFx(h, c.address, 1, &value), 0);
    ASSERT_EQ(f.model().frames().size(), 1u);
    const auto& data = f.model().frames()[0].data;
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0], c.swapped ? 0x12 : 0x34) << std::hex << c.address;
    EXPECT_EQ(data[1], c.swapped ? 0x34 : 0x12) << std::hex << c.address;
    uint16_t back = 0;
    // The read must undo the exchange of the write, so callers get the same value back in either
    // order.
    ASSERT_EQ(f.lib().ReadFx(h, c.address, 1, &back), 0);
    EXPECT_EQ(back, value);
  }
}

TEST_P(BothGenerations, RunsAreCutIntoFramesAtTheLimitAndAtTheControlSpace) {
  LibraryFixture f(GetParam());
  void* h = f.Open();
  std::vector<uint16_t> words(1025);
  for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(0x100 + i);

  // A count of zero succeeds without sending a frame.
  EXPECT_EQ(f.lib().WriteFx(h, 0x10, 0, words.data()), 0);
  EXPECT_EQ(f.lib().ReadFx(h, 0x10, 0, words.data()), 0);
  EXPECT_TRUE(f.model().frames().empty());

  // One word over the frame limit of 1024: the second frame carries a single word and starts 1024
  // words further on.
  ASSERT_EQ(f.lib().WriteFx(h, 0x20000, 1025, words.data()), 0);
  ASSERT_EQ(f.model().frames().size(), 2u);
  EXPECT_EQ(f.model().frames()[0].count, 1024u);
  EXPECT_EQ(f.model().frames()[1].address, 0x20000u + 1024);
  EXPECT_EQ(f.model().frames()[1].count, 1u);
  std::vector<uint16_t> back(1025);
  ASSERT_EQ(f.lib().ReadFx(h, 0x20000, 1025, back.data()), 0);
  EXPECT_EQ(back, words);

  // A run across 0xC00000 gets a frame of its own for each space, so the
  // control word keeps its byte order.
  f.model().ClearFrames();
  const uint16_t pair[2] = {0xA1B2, 0xC3D4};
  ASSERT_EQ(f.lib().WriteFx(h, 0xBFFFFF, 2, pair), 0);
  ASSERT_EQ(f.model().frames().size(), 2u);
  EXPECT_EQ(f.model().frames()[1].address, 0xC00000u);
  EXPECT_EQ(f.model().WireWord(0xC00000), 0xC3D4);
  EXPECT_EQ(f.model().HostWord(0xBFFFFF), 0xA1B2);

  // Runs that leave the 24-bit word space are refused without a transfer.
  f.model().ClearFrames();
  // Two words from 0xFFFFFF would end past the last address. The single-word read of 0xFFFFFF at
  // the end of the test shows that the last address itself is usable.
  EXPECT_EQ(f.lib().WriteFx(h, 0xFFFFFF, 2, pair), 10000);
  EXPECT_EQ(f.lib().ReadFx(h, 0x1000000, 1, back.data()), 10000);
  EXPECT_TRUE(f.model().frames().empty());
  // A refused range is the caller's error and must not mark the link as failed; otherwise the read
  // below could not succeed.
  EXPECT_FALSE(f.lib().ring().Failed());
  EXPECT_EQ(f.lib().ReadFx(h, 0xFFFFFF, 1, back.data()), 0);
}

TEST_P(BothGenerations, ConfigurationNameIsSixteenBytesAsTheyStand) {
  LibraryFixture f(GetParam());
  void* h = f.Open();
  char name[16] = "TQ71F000";
  ASSERT_EQ(f.lib().WriteI0Ram(h, name), 0);
  // The first character goes into the low byte in both generations, so the first word is 0x5154.
  // The eighth word is zero because the name fills only half of the 16 bytes.
  EXPECT_EQ(f.model().WireWord(kConfigName), 'T' | 'Q' << 8);
  EXPECT_EQ(f.model().WireWord(kConfigName + 7), 0);
  EXPECT_TRUE(f.Traced("   Data=<TQ71F000>"));
  char back[16];
  // Filled with another character so that the comparison also proves the trailing zeros were read
  // back.
  std::memset(back, 'x', sizeof back);
  ASSERT_EQ(f.lib().ReadI0Ram(h, back), 0);
  EXPECT_EQ(std::memcmp(back, name, 16), 0);
}

TEST_P(BothGenerations, OpenAndSetupReportTheAdaptersStatus) {
  LibraryFixture f(GetParam(), 2);
  void* h = nullptr;
  EXPECT_EQ(f.lib().OpenInterface(12, &h), 10102);
  EXPECT_TRUE(f.Traced("    ERROR : OpenUnivUsbDevice(19)"));

  f.model(1).open_status = 25;
  // The adapter's status 25 becomes part of the code: 10110 + 25 = 10135. A device that is not
  // found gives 10102 instead.
  EXPECT_EQ(f.lib().OpenInterface(1, &h), 10135);
  EXPECT_TRUE(f.Traced("    ERROR : CfOpenInterface(25)"));
  f.model(1).open_status = 0;
  void* h1 = f.Open(1);  // the refused open closed the device again
  // The adapter is held by h1, so a second open is refused although the device is present and
  // healthy.
  EXPECT_EQ(f.lib().OpenInterface(1, &h), 10111);
  EXPECT_TRUE(f.Traced("    ERROR : ACCESS_DENIED"));

  void* h0 = f.Open(0);
  AdapterModel& m = f.model(0);
  InterfaceLibrary& lib = f.lib();
  struct Case {
    uint16_t* status;
    std::function<int()> setup;
    uint16_t value;
    int code;
    const char* trace;
  } cases[] = {
      {&m.setup_i0_status, [&] { return lib.SetupInterfaceI0(h0); }, 13, 10313,
       "    ERROR : CfSetupInterfaceI0(13)"},
      {&m.setup_i1_status, [&] { return lib.SetupInterfaceI1(h0); }, 7, 10417,
       "    ERROR : CfSetupInterfaceI1(7)"},
      {&m.setup_fx_status, [&] { return lib.SetupInterfaceFx(h0); }, 10, 10510,
       "    ERROR : CfSetupInterfaceFx(10)"},
  };
  for (const Case& c : cases) {
    // Each setup runs first with status zero, then with the injected one, so the error can only
    // stem from the status. Taking the status off the code leaves 10300, 10410 and 10500.
    EXPECT_EQ(c.setup(), 0);
    *c.status = c.value;
    EXPECT_EQ(c.setup(), c.code);
    EXPECT_TRUE(f.Traced(c.trace)) << c.trace;
  }

  f.model(0).close_status = 3;
  EXPECT_EQ(f.lib().CloseInterface(h0), 10203);
  // The failed close of adapter 0 does not carry over to adapter 1, which still closes normally.
  EXPECT_EQ(f.lib().CloseInterface(h1), 0);
}

TEST_P(BothGenerations, OneFailedTransferFailsEveryLaterOneUntilReload) {
  LibraryFixture f(GetParam());
  void* h = f.Open();
  uint16_t word = 0;
  // One fault is injected, yet the calls below all fail: the ring remembers the failure and
  // refuses further transfers without sending anything, as the empty frame list shows.
  f.model().Inject(Fault::kTimeout);
  EXPECT_EQ(f.lib().ReadFx(h, 0x10, 1, &word), 10000);
  EXPECT_TRUE(f.Traced("ERROR : Bulk-IN Timeout"));
  EXPECT_TRUE(f.lib().ring().Failed());

  f.model().ClearFrames();
  EXPECT_EQ(f.lib().WriteFx(h, 0x10, 1, &word), 10000);
  EXPECT_EQ(f.lib().ReadFx(h, 0x10, 1, &word), 10000);
  uint32_t id = 0;
  EXPECT_EQ(f.lib().GetPodId(h, &id), 10000);
  EXPECT_EQ(f.lib().SetupInterfaceFx(h), 10000);
  // The handle is still closed, and the next open finds the device but
  // cannot talk to it.
  EXPECT_EQ(f.lib().CloseInterface(h), 10000);
  void* again = nullptr;
  EXPECT_EQ(f.lib().OpenInterface(0, &again), 10000);
  EXPECT_TRUE(f.model().frames().empty());
  int configured = 0;
  // Still answered after the failure, because this call needs no transfer.
  EXPECT_EQ(f.lib().GetFxConfigured(nullptr, 0, &configured), 0);
  EXPECT_EQ(configured, 1);

  // The model is the same one as before, so a working read shows that the failure lived in the
  // library and not in the adapter.
  f.Reload();
  h = f.Open();
  EXPECT_EQ(f.lib().ReadFx(h, 0x10, 1, &word), 0);
}

TEST_P(BothGenerations, HostileAnswersFailWithoutOverrun) {
  struct Case {
    Fault fault;
    const char* trace;
  } cases[] = {
      {Fault::kShortRead, "ERROR : Bulk-IN invlalid data-size req=4 res=2"},
      {Fault::kLongRead, "ERROR : Bulk-IN invlalid data-size req=4 res=6"},
      // A stalled read frame is answered by nothing.
      {Fault::kStall, "ERROR : Bulk-IN Timeout"},
      {Fault::kUnplug, "ERROR : Bulk-OUT Error"},
  };
  for (const Case& c : cases) {
    LibraryFixture f(GetParam());
    void* h = f.Open();
    // The marker value shows whether a bad answer reached the caller's buffer.
    uint16_t words[2] = {0x5555, 0x5555};
    f.model().Inject(c.fault);
    EXPECT_EQ(f.lib().ReadFx(h, 0x30, 2, words), 10000);
    EXPECT_TRUE(f.Traced(c.trace)) << c.trace;
    EXPECT_EQ(words[0], 0x5555);  // nothing of a bad answer is copied
  }
}

TEST_P(BothGenerations, AFailedWriteShowsWhenItsSlotComesRound) {
  LibraryFixture f(GetParam());
  void* h = f.Open();
  // The count below relies on a ring that has already gone round, where a new write has to take
  // over a used slot.
  ASSERT_TRUE(f.lib().ring().Wrapped());
  const uint16_t word = 1;
  f.model().Inject(Fault::kStall);
  EXPECT_EQ(f.lib().WriteFx(h, 0x40, 1, &word), 0);  // queued, not waited for
  // These writes fill the remaining slots and still succeed. The one after them takes the slot of
  // the stalled write, finds its failure and returns the error, although that last write is not
  // itself at fault.
  for (int i = 1; i < kRingSlots; ++i) ASSERT_EQ(f.lib().WriteFx(h, 0x40, 1, &word), 0) << i;
  EXPECT_EQ(f.lib().WriteFx(h, 0x40, 1, &word), 10000);
  EXPECT_TRUE(f.Traced("ERROR : Bulk-OUT Error"));
}

TEST_P(BothGenerations, AHandleThatIsNotOpenFailsWithoutBreakingTheLink) {
  LibraryFixture f(GetParam());
  void* h = f.Open();
  uint16_t word = 0;
  int bogus = 0;
  // An address that no open returned. The read and the close fail with different codes, and the
  // real handle keeps working afterwards.
  EXPECT_EQ(f.lib().ReadFx(&bogus, 0x10, 1, &word), 10000);
  EXPECT_EQ(f.lib().CloseInterface(&bogus), 10210);
  EXPECT_EQ(f.lib().ReadFx(h, 0x10, 1, &word), 0);
}

TEST(UsbifBits, FirstGenerationBitFields) {
  LibraryFixture f(Generation::kFirst);
  void* h = f.Open();
  f.model().SetWireWord(0x1001, 0x0AB0);
  uint32_t value = 0;
  // Shift 20 is bit 4 of the next word, so only 0x1001 is read: 0x0AB0 >> 4 gives 0xAB.
  ASSERT_EQ(f.lib().GetFxBit(h, 0x1000, 8, 20, &value), 0);
  EXPECT_EQ(value, 0xABu);
  ASSERT_EQ(f.model().frames().size(), 1u);
  EXPECT_EQ(f.model().frames()[0].address, 0x1001u);
  EXPECT_EQ(f.model().frames()[0].count, 1u);

  f.model().ClearFrames();
  // Fields must have at least one bit and lie within 32 bits from the address: width 20 at shift
  // 16 would end at bit 36. The refusals come before any transfer.
  for (auto [width, shift] : {std::pair{20, 16}, {0, 0}, {-1, 4}, {8, -1}, {33, 0}})
    EXPECT_EQ(f.lib().GetFxBit(h, 0x1000, width, shift, &value), 10000) << width << "/" << shift;
  EXPECT_TRUE(f.model().frames().empty());

  f.model().SetWireWord(0x2000, 0x5678);
  f.model().SetWireWord(0x2001, 0x1234);
  ASSERT_EQ(f.lib().GetFxBit(h, 0x1002000, 32, 0, &value), 0);  // address modulo 2^24
  // The word at the lower address supplies the low half.
  EXPECT_EQ(value, 0x12345678u);

  f.model().ClearFrames();
  ASSERT_EQ(f.lib().SetFxBit(h, 0x3000, 4, 18, 0xF), 0);  // next word, bits 2-5
  ASSERT_EQ(f.model().frames().size(), 1u);
  const auto& masked = f.model().frames()[0];
  EXPECT_EQ(masked.op, kOpMaskedWrite16);
  EXPECT_EQ(masked.address, 0x3001u);
  EXPECT_EQ(masked.count, 2u);
  // The mask comes first, then the value, each low byte first: 0xF << 2 is 0x3C, and both are
  // equal because all four bits are set. Masked writes do not exchange bytes as ordinary writes at
  // this address do.
  EXPECT_EQ(masked.data, (std::vector<uint8_t>{0x3C, 0x00, 0x3C, 0x00}));
  EXPECT_EQ(f.model().WireWord(0x3001), 0x003C);

  f.model().ClearFrames();
  // Bits 12 to 19 cross the word border, so a 32-bit masked write is needed. The mask is 0xFF <<
  // 12 = 0x000FF000 and the value 0xA5 << 12 = 0x000A5000, both sent low byte first.
  ASSERT_EQ(f.lib().SetFxBit(h, 0x3000, 8, 12, 0xA5), 0);
  ASSERT_EQ(f.model().frames().size(), 1u);
  EXPECT_EQ(f.model().frames()[0].op, kOpMaskedWrite32);
  EXPECT_EQ(f.model().frames()[0].count, 4u);
  EXPECT_EQ(f.model().frames()[0].data,
            (std::vector<uint8_t>{0x00, 0xF0, 0x0F, 0x00, 0x00, 0x50, 0x0A, 0x00}));

  // Whole words go as ordinary writes, with the word exchange.
  f.model().ClearFrames();
  // A 16-bit field at shift 16 covers exactly the second word, so no mask is needed and the high
  // byte goes first.
  ASSERT_EQ(f.lib().SetFxBit(h, 0x4000, 16, 16, 0xBEEF), 0);
  ASSERT_EQ(f.model().frames().size(), 1u);
  EXPECT_EQ(f.model().frames()[0].address, 0x4001u);
  EXPECT_EQ(f.model().frames()[0].data, (std::vector<uint8_t>{0xBE, 0xEF}));
}

// Both calls return 19990, which has a text of its own in this generation, and send nothing.
TEST(UsbifBits, SecondGenerationHasNone) {
  LibraryFixture f(Generation::kSecond);
  void* h = f.Open();
  uint32_t value = 0;
  EXPECT_EQ(f.lib().GetFxBit(h, 0x1000, 8, 0, &value), 19990);
  EXPECT_EQ(f.lib().SetFxBit(h, 0x1000, 8, 0, 1), 19990);
  EXPECT_TRUE(f.model().frames().empty());
}

TEST(UsbifErrorText, TextsByStringNumber) {
  char text[1040];
  LibraryFixture first(Generation::kFirst);
  ASSERT_EQ(first.lib().GetErrorString(10513, text), 0);
  EXPECT_STREQ(text, "Fail to initialize target chip.\r      ( Error Code : 10513 )");
  first.lib().GetErrorString(12345, text);
  EXPECT_STREQ(text, "Unknown Error\r      ( Error Code : 12345 )");
  first.lib().GetErrorString(19990, text);
  EXPECT_STREQ(text, "Unknown Error\r      ( Error Code : 19990 )");
  // Written as a subtraction because 2147483648 does not fit an int. It gives the lowest int,
  // whose sign and digits must appear in full.
  first.lib().GetErrorString(-2147483647 - 1, text);
  EXPECT_STREQ(text, "Unknown Error\r      ( Error Code : -2147483648 )");

  LibraryFixture second(Generation::kSecond);
  second.lib().GetErrorString(19990, text);
  EXPECT_STREQ(text, "Unsupported function was requested.\r      ( Error Code : 19990 )");
  // Takes a string number and not an error code; the last argument selects the Japanese text.
  EXPECT_STREQ(ErrorString(Generation::kSecond, 1000, true),
               "I/Fカードとの通信でエラーが発生しました。");
}

TEST(UsbifLogDump, FirstGenerationWritesTheLogBesideTheLibrary) {
  LibraryFixture f(Generation::kFirst);
  void* h = f.Open();
  f.model().log = {0x0201, 0x0403, 0x0605};
  // The adapter reports five words more than a dump may hold, to separate the reported length from
  // the amount saved.
  f.model().reported_log_length = kMaxLogWords + 5;
  f.model().log.resize(kMaxLogWords + 5, 0x7777);
  const uint16_t trigger = kLogDumpTriggerValue;
  ASSERT_EQ(f.lib().WriteFx(h, kLogDumpTrigger, 1, &trigger), 0);
  // The trigger is handled inside the library: the write succeeds but never reaches the adapter.
  EXPECT_EQ(f.model().CountFrames(kOpWrite, kLogDumpTrigger, kLogDumpTrigger + 1), 0u);

  // The one .zul file in the library folder.
  std::string found;
  for (const auto& entry : std::filesystem::directory_iterator(f.temp().Path()))
    if (entry.path().extension() == ".zul") found = entry.path().string();
  ASSERT_FALSE(found.empty());
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(found, bytes));
  // The data stops at the limit, after a 4-byte header.
  ASSERT_EQ(bytes.size(), 4 + 2 * size_t{kMaxLogWords});
  const uint32_t length = 0x40005;
  // The header keeps the reported length uncut, low byte first: 0x40005 becomes 05 00 04 00. The
  // log words follow in the same order, so 0x0201 is stored as 01 02.
  EXPECT_EQ(bytes.substr(0, 4),
            std::string({char(length & 0xFF), char(length >> 8 & 0xFF), char(length >> 16), 0}));
  EXPECT_EQ(bytes.substr(4, 6), "\x01\x02\x03\x04\x05\x06");

  // Two words at the trigger word are an ordinary write.
  const uint16_t two[2] = {kLogDumpTriggerValue, kLogDumpTriggerValue};
  ASSERT_EQ(f.lib().WriteFx(h, kLogDumpTrigger, 2, two), 0);
  EXPECT_EQ(f.model().CountFrames(kOpWrite, kLogDumpTrigger, kLogDumpTrigger + 1), 1u);
}

// A dump whose write fails part way (here: the file size limit) leaves no
// file that looks like the adapter's log.
TEST(UsbifLogDump, ADumpThatCannotBeWrittenWholeLeavesNoFile) {
  LibraryFixture f(Generation::kFirst);
  void* h = f.Open();
  f.model().reported_log_length = 0x1000;
  f.model().log.resize(0x1000, 0x7777);
  // The limit goes into a child process because a lowered hard limit cannot normally be raised
  // again and would hamper the rest of the test run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 1000 bytes is well below the 8196 a full dump needs. With SIGXFSZ ignored, the write that
    // passes the limit returns an error instead of killing the child.
    const rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
    const uint16_t trigger = kLogDumpTriggerValue;
    ::_exit(f.lib().WriteFx(h, kLogDumpTrigger, 1, &trigger) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit code 0 means that WriteFx reported success although the dump failed; 10 would mean the
  // limit could not be set. The child leaves through _exit, so it does not run the fixture's
  // destructor, and the parent can still look into the folder.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (const auto& entry : std::filesystem::directory_iterator(f.temp().Path()))
    EXPECT_EQ(entry.path().string().find(".zul"), std::string::npos) << entry.path();
}

TEST(UsbifLogDump, SecondGenerationIgnoresTheTrigger) {
  LibraryFixture f(Generation::kSecond);
  void* h = f.Open();
  const uint16_t trigger = kLogDumpTriggerValue;
  // The write is reported as done, but neither a frame nor a file results from it.
  ASSERT_EQ(f.lib().WriteFx(h, kLogDumpTrigger, 1, &trigger), 0);
  EXPECT_TRUE(f.model().frames().empty());
  for (const auto& entry : std::filesystem::directory_iterator(f.temp().Path()))
    EXPECT_NE(entry.path().extension(), ".zul");
}

}  // namespace
