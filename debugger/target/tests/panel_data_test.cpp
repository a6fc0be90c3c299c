// The panel emulator's requests and the display-memory record the idle pass
// answers them with.
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/target/panel_data.h"
#include "debugger/target/tests/fake_io.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace {

// Packs the window handle low byte first, so 0x1234ABCD becomes CD AB 34 12. The four bytes are
// the whole payload of a panel request.
std::string Handle(uint32_t window) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(window >> (8 * i));
  return bytes;
}

// Copies no more bytes than the record holds into a zeroed header, so a short record fails the
// size check without a read past its end and leaves the missing fields at zero.
PanelDataRecordHeader HeaderOf(const std::string& record) {
  PanelDataRecordHeader header{};
  EXPECT_GE(record.size(), sizeof(header));
  std::memcpy(&header, record.data(), std::min(record.size(), sizeof(header)));
  return header;
}

// substr throws when the record is shorter than the header, so the empty string Answer returns on
// failure ends the test here instead of comparing as empty data.
std::string DataOf(const std::string& record) { return record.substr(sizeof(PanelDataRecordHeader)); }

// A chip whose display memory is 0x100-0x103 and 0x200-0x201, as the chip
// description's start-end pairs; the third pair ends below its start and so
// ends the list: the fourth is never looked at.
ChipRecord PanelChip(bool live = false) {
  ChipRecord chip = TestChip();
  std::strcpy(chip.szName, "TQ71F7A");
  // The first two pairs give 4 + 2 = 6 bytes, the length most tests below count on.
  uint32_t starts[] = {0x100, 0x200, 0x300, 0x400};
  uint32_t ends[] = {0x103, 0x201, 0x2FF, 0x407};
  for (int i = 0; i < kDisplayRanges; ++i) {
    chip.adwDispStart[i] = starts[i];
    chip.adwDispEnd[i] = ends[i];
  }
  chip.bFlagR = live ? 1 : 0;
  return chip;
}

// Gives each displayed address its own byte value, so a wrong order or a missing range shows in
// the record. None of the values is zero, because the tests compare with string literals, which
// end at the first zero byte.
struct PanelTarget : FakeTarget {
  explicit PanelTarget(ChipRecord chip = PanelChip()) : FakeTarget({chip}) {
    for (int i = 0; i < 4; ++i) io->target[0x100 + i] = static_cast<uint8_t>(0xA0 + i);
    io->target[0x200] = 0x55;
    io->target[0x201] = 0x66;
    // Lies in the fourth pair, behind the one that ends the list. Reading on too far would add
    // 0x77 to the data.
    io->target[0x400] = 0x77;
  }
  // One request 1 answered; the record sent.
  std::string Answer() {
    // Records of earlier answers are dropped first, so the count of exactly one holds however
    // often a test calls this.
    host.copyData.clear();
    EXPECT_TRUE(io->ReceivePanelRequest(kPanelDataRequest, Handle(0x1234ABCD)));
    io->ServiceCopyDataRequests();
    EXPECT_EQ(host.copyData.size(), 1u);
    // The size check above does not stop the function, so an empty list must leave before the
    // element access.
    if (host.copyData.empty()) return {};
    EXPECT_EQ(host.copyData[0].window, 0x1234ABCDu);
    EXPECT_EQ(host.copyData[0].kind, kPanelRecordKind);
    return host.copyData[0].bytes;
  }
};

TEST(PanelData, AStoppedTargetSendsChipRunStateAndTheRangesBytes) {
  PanelTarget t;
  std::string record = t.Answer();
  PanelDataRecordHeader header = HeaderOf(record);
  EXPECT_STREQ(header.szChip, "TQ71F7A");
  EXPECT_EQ(header.nRunState, static_cast<int32_t>(CIo::BREAK));
  EXPECT_EQ(header.nLength, 6);
  EXPECT_EQ(record.size(), 28u + 6u);
  EXPECT_EQ(DataOf(record), "\xA0\xA1\xA2\xA3\x55\x66");
  EXPECT_EQ(t.io->RequestBits(), 0u);
}

TEST(PanelData, UnknownMemoryOrNoRangesGiveAnEmptyRecord) {
  {
    PanelTarget t;
    t.io->SetMemoryState(0);
    // Clears the calls made during setup, so the check below sees just the reads that answering
    // causes.
    t.io->ClearCalls();
    std::string record = t.Answer();
    EXPECT_EQ(record.size(), 28u);
    EXPECT_EQ(HeaderOf(record).nLength, 0);
    EXPECT_TRUE(t.io->CallsNamed("IoReadMemory").empty());
  }
  {
    ChipRecord chip = PanelChip();
    chip.adwDispStart[0] = 0;  // 0-0: the list ends at once
    chip.adwDispEnd[0] = 0;
    PanelTarget t(chip);
    std::string record = t.Answer();
    EXPECT_EQ(record.size(), 28u);
    EXPECT_EQ(HeaderOf(record).nLength, 0);
  }
}

TEST(PanelData, ARunningTargetWithoutLiveAccessShowsTheLastReadBytes) {
  PanelTarget t;
  EXPECT_EQ(DataOf(t.Answer()), "\xA0\xA1\xA2\xA3\x55\x66");
  t.io->SetRunState(CIo::RUN);
  t.io->target[0x100] = 0x01;
  t.io->ClearCalls();
  // The second round shows that answering does not use up the kept bytes. The target now holds
  // 0x01 at 0x100, yet 0xA0 must still be sent and no memory read issued.
  for (int i = 0; i < 2; ++i) {
    std::string record = t.Answer();
    EXPECT_EQ(HeaderOf(record).nRunState, static_cast<int32_t>(CIo::RUN));
    EXPECT_EQ(DataOf(record), "\xA0\xA1\xA2\xA3\x55\x66");
  }
  EXPECT_TRUE(t.io->CallsNamed("IoReadMemory").empty());
  // Stopped, the target is read again.
  t.io->SetRunState(CIo::BREAK);
  t.io->InvalidateDataCache();
  EXPECT_EQ(DataOf(t.Answer()), "\x01\xA1\xA2\xA3\x55\x66");
}

TEST(PanelData, LiveAccessReadsTheRunningTarget) {
  PanelTarget t(PanelChip(/*live=*/true));
  t.io->SetRunState(CIo::RUN);
  // Nothing was answered before, so there are no earlier bytes to fall back on; 0x99 in place of
  // 0x66 can come from a read of the running target alone.
  t.io->target[0x201] = 0x99;
  EXPECT_EQ(DataOf(t.Answer()), "\xA0\xA1\xA2\xA3\x55\x99");
}

TEST(PanelData, OnlyRequestOneIsAnsweredAndOthersStayPending) {
  PanelTarget t;
  EXPECT_TRUE(t.io->ReceivePanelRequest(2, Handle(0x42)));
  EXPECT_TRUE(t.io->ReceivePanelRequest(32, Handle(0x42)));
  t.io->ServiceCopyDataRequests();
  EXPECT_TRUE(t.host.copyData.empty());
  // Request n is held as bit n - 1: request 2 gives 0x2 and request 32 gives 0x80000000, the
  // highest bit of the mask.
  EXPECT_EQ(t.io->RequestBits(), 0x80000002u);
  // A later request 1 is answered from the idle pass, the others kept.
  EXPECT_TRUE(t.io->ReceivePanelRequest(kPanelDataRequest, Handle(0x43)));
  t.io->OnIdle();
  ASSERT_EQ(t.host.copyData.size(), 1u);
  // The record goes to the window of the request being answered, 0x43, not to 0x42, which sent the
  // two still pending.
  EXPECT_EQ(t.host.copyData[0].window, 0x43u);
  EXPECT_EQ(t.io->RequestBits(), 0x80000002u);
}

TEST(PanelData, RecordsThatAreNoPanelRequestAreRefused) {
  PanelTarget t;
  // A request needs exactly four bytes of handle, so three and five are both refused. Kind 33 is
  // one past the highest request that has a bit. A refusal must leave no bit set.
  struct Case {
    uint64_t kind;
    std::string data;
  } cases[] = {
      {kPanelCommandRequest, Handle(1)},  // a command line: the frame's
      {1, std::string(3, '\1')},
      {1, std::string(5, '\1')},
      {33, Handle(1)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(t.io->ReceivePanelRequest(c.kind, c.data)) << c.kind;
  }
  EXPECT_EQ(t.io->RequestBits(), 0u);
}

TEST(PanelData, TheDataAreaAndTheChipNameAreBounded) {
  ChipRecord chip = PanelChip();
  std::strcpy(chip.szName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // Each range holds 0x7000 = 28672 bytes. The first fits whole and the second is cut after 4096,
  // which makes 32768. The same addresses may appear in both pairs and are sent twice.
  chip.adwDispStart[0] = 0x0;
  chip.adwDispEnd[0] = 0x6FFF;
  chip.adwDispStart[1] = 0x0;
  chip.adwDispEnd[1] = 0x6FFF;
  PanelTarget t(chip);
  std::string record = t.Answer();
  PanelDataRecordHeader header = HeaderOf(record);
  EXPECT_EQ(std::string(header.szChip), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(header.nLength, 32768);
  EXPECT_EQ(record.size(), 28u + 32768u);
}

// The pairs as the chip description's V key holds them, start-end, at the
// edges of the form: bytes sent = end - start + 1 until a pair ends the list.
TEST(PanelData, DisplayRangesAreStartEndPairsUpToTheFirstThatEndsTheList) {
  // Rows with fewer than four pairs are filled up with zeros, so they end in a 0-0 pair. For
  // 0-0xFFFFFFFF the formula end - start + 1 gives 0 in 32 bits, and the last row ends at the
  // highest address, so neither the length nor the loop over addresses may rely on 32-bit
  // wraparound.
  struct Case {
    const char* what;
    uint32_t pairs[4][2];
    int32_t length;
  } cases[] = {
      {"one byte", {{0x100, 0x100}, {0, 0}}, 1},
      {"two ranges, then 0-0", {{0x100, 0x103}, {0x200, 0x201}, {0, 0}, {0x400, 0x407}}, 6},
      {"0-0 first", {{0, 0}, {0x100, 0x103}}, 0},
      {"a range from 0 counts its first byte", {{0, 5}, {0, 0}}, 6},
      {"end below start", {{0x100, 0x103}, {0x201, 0x200}, {0x400, 0x407}}, 4},
      {"all four", {{0x100, 0x100}, {0x200, 0x201}, {0x300, 0x302}, {0x400, 0x403}}, 10},
      {"the whole address space is cut to the data area", {{0, 0xFFFFFFFF}}, 32768},
      {"a range past the area's end", {{0x100, 0x103}, {0xFFFFFF00, 0xFFFFFFFF}}, 4 + 256},
  };
  for (const Case& c : cases) {
    ChipRecord chip = PanelChip();
    for (int i = 0; i < kDisplayRanges; ++i) {
      chip.adwDispStart[i] = c.pairs[i][0];
      chip.adwDispEnd[i] = c.pairs[i][1];
    }
    PanelTarget t(chip);
    std::string record = t.Answer();
    EXPECT_EQ(HeaderOf(record).nLength, c.length) << c.what;
    EXPECT_EQ(record.size(), 28u + c.length) << c.what;
  }
}

TEST(PanelData, ARealWindowReceivesTheRecord) {
  testing_support::TempFolder folder;
  platform::Desktop desktop(folder.Path());
  platform::PollLoop loop;
  std::vector<platform::WindowMessage> got;
  // The handler keeps a copy of the message, so its bytes can be checked after the send has
  // returned.
  auto panel = desktop.CreateEndpoint("PanelTestWindow", "Panel", loop,
                                      [&](const platform::WindowMessage& m) {
                                        got.push_back(m);
                                        return 1;
                                      });
  ASSERT_TRUE(panel);
  // A made-up sender handle; it must come out again as the message's wparam.
  const platform::WindowHandle debugger = 0x5150;
  PanelTarget t;
  // Replaces the recording of sends with a real one through the desktop. A send that brings no
  // result within the time limit is reported to the target as false.
  t.host.sendCopyData = [&](uintptr_t window, uint64_t kind, std::string_view bytes) {
    return desktop
        .SendCopyData(static_cast<platform::WindowHandle>(window), debugger, kind, bytes, 5000)
        .has_value();
  };
  ASSERT_TRUE(t.io->ReceivePanelRequest(kPanelDataRequest, Handle(panel->Handle())));
  t.io->ServiceCopyDataRequests();
  // The message has arrived by the time the service call returns; the test never runs the loop
  // itself.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, platform::kWmCopyData);
  EXPECT_EQ(got[0].wparam, debugger);
  EXPECT_EQ(got[0].copy_kind, 1u);
  EXPECT_EQ(got[0].copy_data.size(), 34u);
  EXPECT_EQ(HeaderOf(got[0].copy_data).nLength, 6);
  EXPECT_EQ(DataOf(got[0].copy_data), "\xA0\xA1\xA2\xA3\x55\x66");
}

}  // namespace
