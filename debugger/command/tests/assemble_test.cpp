// The CAssemble command family: the A command and its prompts, assembling
// address-prefixed lines with their errors, the U listing and the listing
// text services.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "debugger/command/assemble.h"
#include "debugger/core/isa/tests/isa_fakes.h"
#include "fake_command.h"

namespace {

using isa::AssembleEvent;
using isa_test::FakeCommand;
using isa_test::FakeHost;
using isa_test::FakeTarget;

// Each test gets a fresh target, host and CAssemble, while several Run calls within one test share
// them, so prompt mode and the assemble and list addresses carry over from line to line. The
// target and host are declared before `assemble_` because its constructor takes them; they are
// then built first and destroyed last.
class AssembleTest : public ::testing::Test {
 protected:
  // Runs one line; returns what Execute returned and keeps the command.
  int Run(const std::string& line, bool stopped = true) {
    // The command outlives Execute so that a test can read the error fields it left behind. The
    // next Run replaces it, so check them before running another line.
    last_ = std::make_unique<FakeCommand>(target_, line, stopped);
    return assemble_.Execute(*last_);
  }
  // Needs an earlier Run in the same test, since the pointer is null until then.
  const FakeCommand& Last() const { return *last_; }

  FakeTarget target_;
  FakeHost host_;
  isa::CAssemble assemble_{target_, host_, nullptr};
  std::unique_ptr<FakeCommand> last_;
};

TEST_F(AssembleTest, ACommandPromptsAndRestartsOutsideCode) {
  // 0x7000 lies below the code area, so a bare A does not continue there but starts over at
  // 0x8000. An address inside code would be kept.
  assemble_.m_nAssembleAddress = 0x7000;
  EXPECT_EQ(Run("A"), 1);
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x8000u);
  EXPECT_EQ(assemble_.m_bPromptMode, 1);
  EXPECT_EQ(host_.prompts, std::vector<std::string>{"008000: "});

  EXPECT_EQ(Run("a 9000"), 1);
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x9000u);
  EXPECT_EQ(host_.prompts.back(), "009000: ");

  // A refused line returns 0 and must leave the assemble address where the last good command put
  // it, here 0x9000.
  EXPECT_EQ(Run("A 9000 2"), 0);  // any other operands are not the A command
  EXPECT_EQ(Run("A 100"), 0);     // not a code address
  EXPECT_EQ(Run("ASM"), 0);
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x9000u);
}

TEST_F(AssembleTest, PromptModeWritesAdvancesAndEndsOnBarePrompt) {
  ASSERT_EQ(Run("A"), 1);
  // The typed line includes the prompt's own address. NOP is one word, so two bytes are written
  // and the next prompt moves from 0x8000 to 0x8002.
  EXPECT_EQ(Run("008000: NOP"), 1);
  ASSERT_EQ(target_.writes.size(), 1u);
  EXPECT_EQ(target_.writes[0].first, 0x8000u);
  EXPECT_EQ(target_.writes[0].second, (std::vector<uint8_t>{0x00, 0x00}));
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x8002u);
  EXPECT_EQ(host_.prompts.back(), "008002: ");
  ASSERT_EQ(host_.events.size(), 1u);
  EXPECT_EQ(host_.events[0], std::make_pair(AssembleEvent::kMemoryReloaded, 0u));

  EXPECT_EQ(Run("008002: MOV R9,#5"), 1);
  // Words are stored low byte first: 0x3139 and 0x0005 become 39 31 05 00. The four bytes move the
  // address from 0x8002 to 0x8006.
  EXPECT_EQ(target_.writes.back().second, (std::vector<uint8_t>{0x39, 0x31, 0x05, 0x00}));
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x8006u);
  EXPECT_EQ(host_.prompts.back(), "008006: ");

  size_t prompts = host_.prompts.size();
  // A prompt sent back with nothing after it is how the user leaves prompt mode: it counts as
  // handled, but writes nothing and offers no further prompt.
  EXPECT_EQ(Run("008006:"), 1);
  EXPECT_EQ(assemble_.m_bPromptMode, 0);
  EXPECT_EQ(target_.writes.size(), 2u);
  EXPECT_EQ(host_.prompts.size(), prompts);
}

TEST_F(AssembleTest, LineErrors) {
  struct Case {
    const char* line;
    int error;
    const char* parameter;
  };
  // Each row names the token that the error must point at. A line that ends too early has no such
  // token, so it is reported as `<EOL>` with 21052, not 21051. The last two rows fail on the
  // address itself: one is odd, the other lies outside code.
  const Case cases[] = {
      {"008000: MOV.B R1,#5", 21051, "#5"},
      {"008000: FOO R1", 21051, "FOO"},
      {"008000: MOV R1,#10000", 21051, "#10000"},
      {"008000: INC R1,#4", 21051, "#4"},
      {"008000: BR 8804", 21051, "8804"},
      {"008000: MOV R1", 21052, "<EOL>"},
      {"008000: MOVF R1,(R8,R2", 21052, "<EOL>"},
      {"008001: NOP", 21051, "008001:"},
      {"007000: NOP", 21051, "007000:"},
  };
  for (const Case& c : cases) {
    FakeTarget target;
    FakeHost host;
    isa::CAssemble assemble(target, host, nullptr);
    assemble.m_bPromptMode = 1;
    // 0x9000 differs from the address in every row, so the checks below can tell whether the
    // line's address was taken over before the error was found.
    assemble.m_nAssembleAddress = 0x9000;
    FakeCommand command(target, c.line);
    EXPECT_EQ(assemble.Execute(command), 0) << c.line;
    EXPECT_EQ(command.error, c.error) << c.line;
    EXPECT_EQ(command.error_word, "A") << c.line;
    EXPECT_EQ(command.error_parameter, c.parameter) << c.line;
    EXPECT_TRUE(target.writes.empty()) << c.line;
    EXPECT_TRUE(host.events.empty()) << c.line;
    // The reported parameter tells the two kinds of failure apart. If it is the first token, the
    // address was refused; otherwise the address was accepted and the instruction text failed.
    if (c.parameter == std::string(command.Token(0))) {
      // A bad address ends prompting and leaves the assemble address alone.
      EXPECT_EQ(assemble.m_bPromptMode, 0) << c.line;
      EXPECT_TRUE(host.prompts.empty()) << c.line;
      EXPECT_EQ(assemble.m_nAssembleAddress, 0x9000u) << c.line;
    } else {
      // A line no row takes offers the same prompt again.
      EXPECT_EQ(assemble.m_bPromptMode, 1) << c.line;
      EXPECT_EQ(host.prompts, std::vector<std::string>{"008000: "}) << c.line;
      EXPECT_EQ(assemble.m_nAssembleAddress, 0x8000u) << c.line;
    }
  }
}

TEST_F(AssembleTest, CurrentAddressAndPcForms) {
  // `====:` stands for the current assemble address, so RET is written at 0x8100 and the address
  // then advances by its two bytes.
  assemble_.m_nAssembleAddress = 0x8100;
  EXPECT_EQ(Run("====: RET"), 1);
  EXPECT_EQ(target_.writes.back().first, 0x8100u);
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x8102u);

  target_.pc = 0x80010;  // the window's RAM part
  EXPECT_EQ(Run(".: NOP"), 1);
  EXPECT_EQ(target_.writes.back().first, 0x80010u);
  // A write to RAM is announced as a memory change, whereas the write to program memory in the
  // prompt test is announced as a reload.
  EXPECT_EQ(host_.events.back(), std::make_pair(AssembleEvent::kMemoryChanged, 0u));
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x80012u);
}

// When the target refuses the bytes, the error names the address token, since the instruction
// itself was fine. The address does not advance, no event is sent, and the same prompt comes back
// for another try.
TEST_F(AssembleTest, RefusedWriteIsAnError) {
  target_.refuse_writes = true;
  assemble_.m_bPromptMode = 1;
  assemble_.m_nAssembleAddress = 0x18000;  // past the end of program memory
  EXPECT_EQ(Run("====: NOP"), 0);
  EXPECT_EQ(Last().error, 21051);
  EXPECT_EQ(Last().error_parameter, "====:");
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x18000u);
  EXPECT_TRUE(host_.events.empty());
  EXPECT_EQ(host_.prompts, std::vector<std::string>{"018000: "});
}

// Assembling needs a stopped program and fails with 21055 otherwise, before anything is written.
TEST_F(AssembleTest, OnlyWhileStopped) {
  EXPECT_EQ(Run("008000: NOP", /*stopped=*/false), 0);
  EXPECT_EQ(Last().error, 21055);
  EXPECT_EQ(Run("A", false), 0);
  EXPECT_TRUE(target_.writes.empty());
  EXPECT_EQ(Run("U", false), 1);  // listing works in every run state
}

TEST_F(AssembleTest, NoPromptPastTheEndOfCode) {
  // `rom_end` is the last code address, inclusive. The NOP at 0x8002 fills 0x8002 and 0x8003, so
  // the address still moves on to 0x8004, but no prompt is offered there and the only one recorded
  // is that of the A command.
  target_.rom_end = 0x8003;
  ASSERT_EQ(Run("A 8002"), 1);
  EXPECT_EQ(Run("008002: NOP"), 1);
  EXPECT_EQ(host_.prompts, std::vector<std::string>{"008002: "});
  EXPECT_EQ(assemble_.m_nAssembleAddress, 0x8004u);
}

TEST_F(AssembleTest, UListsTenAndContinues) {
  // Zero words disassemble as NOP. The four words placed over the start make three instructions,
  // because MOV R9 takes two words.
  for (uint32_t a = 0x8000; a < 0x8030; a += 2) target_.PutWord(a, 0x0000);
  target_.PutWords(0x8000, {0x2305, 0x3139, 0x0005, 0x008F});
  EXPECT_EQ(Run("U"), 1);
  EXPECT_EQ(host_.events, (std::vector<std::pair<AssembleEvent, uint32_t>>{
                              {AssembleEvent::kGotoCode, 0x8000}}));
  const std::string first_lines =
      "* 008000: 2305        MOV     R1,#005h\n"
      "* 008002: 3139 0005   MOV     R9,#00005h\n"
      "* 008006: 008F        PUSH    SP\n"
      "* 008008: 0000        NOP\n";
  EXPECT_EQ(host_.console.substr(0, first_lines.size()), first_lines);
  // Ten lines are the three instructions in the first 8 bytes plus seven NOPs of 2 bytes: 0x8008 +
  // 14 = 0x8016. The second U starts there and lists ten NOPs, ending at 0x8016 + 20 = 0x802A.
  EXPECT_EQ(assemble_.m_nListAddress, 0x8008u + 7 * 2);
  host_.console.clear();
  EXPECT_EQ(Run("U"), 1);
  EXPECT_EQ(host_.console.substr(0, 9), "* 008016:");
  EXPECT_EQ(assemble_.m_nListAddress, 0x802Au);
  EXPECT_EQ(host_.events.back(), std::make_pair(AssembleEvent::kGotoCode, 0x8016u));
}

TEST_F(AssembleTest, URangeAndEndOfRom) {
  // The end address is inclusive: instructions start at 8000, 8002, 8004 and 8006, giving four
  // lines and leaving the list address at 0x8008.
  EXPECT_EQ(Run("U 8000 8006"), 1);  // every instruction that starts in the range
  EXPECT_EQ(std::count(host_.console.begin(), host_.console.end(), '\n'), 4);
  EXPECT_EQ(assemble_.m_nListAddress, 0x8008u);

  host_.console.clear();
  EXPECT_EQ(Run("U 8000 8100"), 1);  // no line limit
  // 0x100 bytes of two-byte NOPs are 128 lines, and the one starting at 0x8100 itself makes 129.
  EXPECT_EQ(std::count(host_.console.begin(), host_.console.end(), '\n'), 129);

  // With the last code byte at 0x8013 the listing stops after 800C, 800E, 8010 and 8012, short of
  // the usual ten lines.
  target_.rom_end = 0x8013;
  host_.console.clear();
  EXPECT_EQ(Run("U 800C"), 1);
  EXPECT_EQ(std::count(host_.console.begin(), host_.console.end(), '\n'), 4);
  EXPECT_EQ(assemble_.m_nListAddress, 0x8014u);  // the first address outside code

  // An end address of 1 and an odd start are both turned down with 0.
  EXPECT_EQ(Run("U 8000 1"), 0);
  EXPECT_EQ(Run("U 8001"), 0);
}

TEST_F(AssembleTest, UAbortKey) {
  // The key is seen at the second poll, after two lines are out. The command still returns 1, and
  // the list address stays at the first unlisted instruction, 0x9004, so a later U can go on from
  // there.
  host_.abort_at_poll = 2;
  EXPECT_EQ(Run("U 9000"), 1);
  EXPECT_EQ(host_.console,
            "* 009000: 0000        NOP\n"
            "* 009002: 0000        NOP\n"
            "\n\n* Command Aborted\n");
  EXPECT_EQ(assemble_.m_nListAddress, 0x9004u);
}

TEST_F(AssembleTest, ByteColumnAndDataDirective) {
  target_.PutWords(0x8000, {0x3139, 0x0005});
  target_.bytes[0x8010] = 0x3F;
  struct Case {
    isa::ListingKind kind;
    uint32_t count, address;
    const char* text;
  };
  // Code is shown as words and data as single bytes in memory order, so the same two bytes read
  // `3139` or `39 31`. The column is padded to 12 characters, but longer data is not cut: five
  // bytes take 15.
  const Case columns[] = {
      {isa::ListingKind::kCode, 4, 0x8000, "3139 0005   "},
      {isa::ListingKind::kCode, 2, 0x8000, "3139        "},
      {isa::ListingKind::kCode, 1, 0x8010, "3F          "},
      {isa::ListingKind::kData, 2, 0x8000, "39 31       "},
      {isa::ListingKind::kData, 5, 0x8000, "39 31 05 00 00 "},
  };
  for (const Case& c : columns) {
    // The existing prefix shows that the column is appended to the text, not assigned over it.
    std::string text = "> ";
    assemble_.FormatInstructionBytes(c.kind, c.count, c.address, text);
    EXPECT_EQ(text, std::string("> ") + c.text);
  }
  EXPECT_EQ(assemble_.FormatDataDirective(isa::ListingKind::kData, 1, 0x8010), "DB      3Fh");
  EXPECT_EQ(assemble_.FormatDataDirective(isa::ListingKind::kData, 3, 0x8000), "DB      39h,31h,05h");
  // For code the directive call gives the disassembled instruction instead of a DB line, the same
  // text as DisassembleInstruction.
  EXPECT_EQ(assemble_.FormatDataDirective(isa::ListingKind::kCode, 4, 0x8000), "MOV     R9,#00005h");
  EXPECT_EQ(assemble_.DisassembleInstruction(0x8000), "MOV     R9,#00005h");
}

}  // namespace
