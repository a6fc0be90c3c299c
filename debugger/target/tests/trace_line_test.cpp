// Trace lines from display entries on the recording target, with a few
// instructions in its ROM.
#include "debugger/target/trace_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/core/isa/disassembler.h"
#include "debugger/target/io_code_map.h"
#include "debugger/target/tests/fake_io.h"

namespace {

// The recording target with a display list set directly, as the decoding or
// the raw copy would leave it.
class TraceListIo : public FakeIo {
 public:
  void SetEntries(const std::vector<uint32_t>& entries, uint32_t start) {
    IoLockGuard guard(Lock);
    m_trcList.bValid = 1;
    m_trcList.dwStart = start;
    m_trcList.dwCount = static_cast<uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      m_trcList.adwRing[(start + i) & (kTraceListEntries - 1)] = entries[i];
    }
  }
  void InvalidateList() {
    IoLockGuard guard(Lock);
    m_trcList.bValid = 0;
  }
};

struct MainSymbol : isa::ISymbolNames {
  bool FindSymbolName(uint32_t value, uint32_t, std::string& name) override {
    if (value != 0x8200) return false;
    name = "main";
    return true;
  }
};

// ROM: NOP at 0x8000, MOV R9,#5 (two words) at 0x8002, CALLF 0x8200 at 0x8006.
constexpr uint8_t kCode[] = {0x00, 0x00, 0x39, 0x31, 0x05, 0x00, 0x00, 0x01, 0x82, 0x00};

class TraceLineTest : public ::testing::Test {
 protected:
  TraceLineTest() : io(std::make_unique<TraceListIo>()) {
    chips.InstallBuiltIn();
    chips.count = 1;
    chips.records[0] = TestChip();
    io->SetChipTables(&chips);
    io->SetHost(&host);
    io->SetDefaultProfile(&profile.profile);
    io->SetMemoryState(2);
    uint8_t code[sizeof kCode];
    std::memcpy(code, kCode, sizeof code);
    io->AccessMemory(CIo::kOpSet, code, kRomStart, static_cast<int>(sizeof code));
  }

  // The line of entry 0 holding `word`, in a buffer of `size` blanks.
  std::string Line(uint32_t word, size_t size = kTraceLineChars + 1,
                   isa::ISymbolNames* symbols = nullptr) {
    io->SetEntries({word}, 0);
    std::string text(size, ' ');
    text.append(8, '#');  // marks the bytes past the buffer
    if (size > 0) text[size - 1] = '\0';
    EXPECT_TRUE(FormatTraceLine(*io, 0, text.data(), size, symbols));
    for (size_t i = size; i < text.size(); ++i) EXPECT_EQ(text[i], '#') << "written at " << i;
    return std::string(text.data(), strnlen(text.data(), size));
  }

  ChipTables chips;
  RecordingHost host;
  ScratchProfile profile;
  std::unique_ptr<TraceListIo> io;
};

TEST_F(TraceLineTest, EveryKindOfEntry) {
  struct Case {
    uint32_t word;
    const char* line;
  };
  const Case cases[] = {
      {0xC0004000, "        === Execution begin address is 008000 ==="},
      {0xC07FFFFF, "        === Execution begin address is FFFFFE ==="},
      {0xD0000000, "        === Trace was wraprounded ==="},
      {0xE0004003, "        === Execution end address is 008006 ==="},
      {0xF0000000, "        === CPU is still running ==="},
      {0x00004001, "                Type=0 Int=0 Addr=008002"},
      {0x30004100, "                Type=1 Int=1 Addr=008200"},
      {0xB0800001, "                Type=5 Int=1 Addr=000002"},  // bit 23 is not address
      {0xD2312345, "                **** Invalid Trace data (PC=2468A Code=23) ****"},
      {0xD0000001, "                **** Invalid Trace data (PC=00002 Code=00) ****"},
      {0xDF9FFFFF, "                **** Invalid Trace data (PC=1FFFFE Code=F9) ****"},
      // Executed instructions: flag, address, words or bytes, disassembly.
      {0xF0008000, "  008000  0000       NOP"},
      {0xF8008000, "B 008000  0000       NOP"},
      {0xF4008000, "I 008000  0000       NOP"},
      {0xFC008000, "I 008000  0000       NOP"},  // interrupt wins over branch
      {0xF0008002, "  008002  3139 0005  MOV     R9,#00005h"},
      {0xF0008006, "  008006  0100 0082  CALLF   0008200h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    EXPECT_EQ(Line(c.word), c.line);
  }
}

TEST_F(TraceLineTest, OddAddressShowsOneByte) {
  // The byte column holds one byte and its padding; the disassembly still
  // starts at column 21.
  CIoCodeMap code(*io);
  EXPECT_EQ(Line(0xF0008003),
            "  008003  31         " + isa::DisassembleInstruction(code, 0x8003, nullptr));
}

TEST_F(TraceLineTest, DisassemblyNamesSymbols) {
  MainSymbol symbols;
  EXPECT_EQ(Line(0xF0008006, kTraceLineChars + 1, &symbols),
            "  008006  0100 0082  CALLF   main(0008200h)");
}

TEST_F(TraceLineTest, ColumnsTheLineSkipsKeepTheCallersText) {
  io->SetEntries({0xF0008000}, 0);
  char text[kTraceLineChars + 1];
  std::memset(text, '.', kTraceLineChars);
  text[kTraceLineChars] = '\0';
  ASSERT_TRUE(FormatTraceLine(*io, 0, text, sizeof text, nullptr));
  EXPECT_STREQ(text, "..008000..0000       NOP");
}

TEST_F(TraceLineTest, WritesNothingOutsideTheList) {
  io->SetEntries({0xF0008000, 0xC0004000}, 2047);  // wraps round the ring
  char text[32];
  std::memset(text, ' ', sizeof text);
  text[31] = '\0';
  EXPECT_TRUE(FormatTraceLine(*io, 1, text, sizeof text, nullptr));
  EXPECT_STREQ(text, "        === Execution begin add");

  std::memset(text, ' ', sizeof text);
  text[31] = '\0';
  const std::string blank(text);
  EXPECT_FALSE(FormatTraceLine(*io, 2, text, sizeof text, nullptr));
  EXPECT_EQ(std::string(text), blank);
  io->InvalidateList();
  EXPECT_FALSE(FormatTraceLine(*io, 0, text, sizeof text, nullptr));
  EXPECT_EQ(std::string(text), blank);
  // A cleared trace has no entries at all.
  io->SetEntries({}, 0);
  EXPECT_FALSE(FormatTraceLine(*io, 0, text, sizeof text, nullptr));
  EXPECT_EQ(std::string(text), blank);
}

TEST_F(TraceLineTest, ShortBuffersAreCutAndTerminated) {
  const struct {
    uint32_t word;
    size_t size;
    const char* line;
  } cases[] = {
      {0xF0008002, 30, "  008002  3139 0005  MOV     "},
      {0xF0008002, 22, "  008002  3139 0005  "},
      {0xF0008002, 15, "  008002  3139"},
      {0xF8008002, 6, "B 008"},
      {0xF8008002, 1, ""},
      {0xE0004003, 12, "        ==="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(Line(c.word, c.size), c.line);
  }
  // No room at all: nothing is touched.
  io->SetEntries({0xF0008002}, 0);
  char guard = '#';
  EXPECT_TRUE(FormatTraceLine(*io, 0, &guard, 0, nullptr));
  EXPECT_EQ(guard, '#');
}

}  // namespace
