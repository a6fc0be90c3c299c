// The code window's address list on a stand-in program: the sliced build,
// the instruction-start map, row texts and addresses, the row of an
// address, statement ranges and the target-resident area.
#include <cstring>
#include <random>
#include <vector>

#include "debugger/core/isa/decoder.h"
#include "debugger/target/io_code_map.h"

#include "debugger/program/program_table.h"
#include "debugger/program/tests/rows_fixture.h"

namespace {

class CodeRowsTest : public RowsTest {
 protected:
  void LoadCounter() {
    ASSERT_TRUE(prg_->LoadElf(QENTRA_COUNTER_ELF));
    main_ = prg_->FindSourceFile("COUNTER.S");
    ASSERT_GE(main_, 0);
  }
  // Random bytes from the counter's code end to the program end (0x10000).
  void WriteRandomCode(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> code(0x10000 - 0x8030);
    for (uint8_t& byte : code) byte = static_cast<uint8_t>(random());
    ASSERT_NE(io_->AccessMemory(CIo::kOpSet, code.data(), 0x8030, static_cast<int>(code.size())), 0);
  }
  // The rows and instruction starts of a walk over the target's bytes now,
  // each length's two bytes read one by one; `lengths` counts the lengths.
  void WalkRows(std::vector<uint32_t>& rows, std::vector<bool>& starts, int* lengths = nullptr) {
    const ProgramTable& table = TheProgramTable();
    CIoCodeMap target(*io_);
    rows.clear();
    starts.assign(0x10000, false);
    for (uint32_t a = 0x8000; a < 0x10000;) {
      const bool covered = a < table.RowCount();
      if (covered && table.GetLabel(a)) rows.push_back(a | 0x80000000u);
      rows.push_back(a);
      if (a % 2 == 0 && (!covered || table.IsCode(a))) {
        starts[a] = true;
        const uint32_t length = isa::GetInstructionLength(target, a);
        if (lengths) ++lengths[length];
        a += length;
      } else {
        a += 1;
      }
    }
  }
  int main_ = -1;
};

TEST_F(CodeRowsTest, RowsAreBuiltInSlicesAfterALoad) {
  // Without a program: every even address is a row and an instruction start.
  EXPECT_EQ(prg_->RowCount(), 0x7C000);
  EXPECT_EQ(prg_->CodeRow(1), 0x8002u);
  EXPECT_TRUE(prg_->IsInstructionStart(0x8002));
  EXPECT_FALSE(prg_->IsInstructionStart(0x8001));

  LoadCounter();
  EXPECT_EQ(prg_->BuildCursor(), 0x8000);
  EXPECT_TRUE(prg_->OnIdle());
  // 31 addresses reach the code's end at 0x8030 (11 instructions, 20 data
  // bytes), the other 4969 of the slice are 2-byte instructions.
  EXPECT_EQ(prg_->BuildCursor(), 0x8030 + 2 * (kCodeRowSlice - 31));
  EXPECT_EQ(prg_->RowCount(), 0x7C000);  // the views keep the old list meanwhile
  EXPECT_EQ(CountEvents(ZN_CODE_LIST_CHANGED), 0);
  BuildRows();
  EXPECT_EQ(prg_->BuildCursor(), -1);
  EXPECT_EQ(CountEvents(ZN_CODE_LIST_CHANGED), 1);
  EXPECT_FALSE(prg_->OnIdle());

  const uint32_t head[] = {0x80008000, 0x8000, 0x8002, 0x8004,     0x8008, 0x800A,
                           0x800E,     0x8012, 0x8014, 0x80008016, 0x8016, 0x8018,
                           0x8000801A, 0x801A, 0x801C, 0x801D};
  for (size_t i = 0; i < std::size(head); ++i)
    EXPECT_EQ(prg_->CodeRow(static_cast<int32_t>(i)), head[i]) << i;
  EXPECT_EQ(prg_->CodeRow(prg_->RowCount() - 1), 0xFFFEu);  // the program ends at 0x10000

  struct {
    uint32_t address;
    bool start;
  } const starts[] = {
      {0x8004, true},  {0x8006, false},  // inside the 4-byte call
      {0x801D, false}, {0x801E, false},  // data bytes, odd or even
      {0x8030, true},  {0x7FFE, false}, {0x10000, false},
  };
  for (const auto& s : starts)
    EXPECT_EQ(prg_->IsInstructionStart(s.address), s.start) << std::hex << s.address;
}

// While the rows are rebuilt the views read what the build has reached from
// the new list, and the old one (every even address) beyond it.
TEST_F(CodeRowsTest, TheOldListStaysReadableWhileTheBuildRuns) {
  LoadCounter();
  ASSERT_TRUE(prg_->OnIdle());
  const uint32_t cursor = static_cast<uint32_t>(prg_->BuildCursor());
  // Built: the label row first, no start inside the 4-byte call.
  EXPECT_EQ(prg_->CodeRow(0), 0x80008000u);
  EXPECT_FALSE(prg_->IsInstructionStart(0x8006));
  EXPECT_FALSE(prg_->IsInstructionStart(0x801E));
  // Not reached yet (the program ends at 0x10000): the old rows and starts.
  const int32_t far = 0x3800;
  ASSERT_GT(0x8000u + 2 * far, cursor);
  EXPECT_EQ(prg_->CodeRow(far), 0x8000u + 2 * far);
  EXPECT_TRUE(prg_->IsInstructionStart(cursor));
  EXPECT_TRUE(prg_->IsInstructionStart(0xF000));
  EXPECT_FALSE(prg_->IsInstructionStart(0xF001));
  int file = -1;
  int32_t row = 0;
  ASSERT_TRUE(prg_->FindLineOfAddress(0xF000, file, row, false));
  EXPECT_EQ(row, far);
  // Once built, the new list alone.
  BuildRows();
  EXPECT_FALSE(prg_->IsInstructionStart(0x8006));
  EXPECT_EQ(prg_->CodeRow(prg_->RowCount() - 1), 0xFFFEu);
  ASSERT_TRUE(prg_->FindLineOfAddress(0xF000, file, row, false));
  EXPECT_EQ(prg_->CodeRow(row), 0xF000u);
}

TEST_F(CodeRowsTest, RowTextsAndAddresses) {
  LoadCounter();
  BuildRows();
  std::string text;
  struct {
    int file;
    int32_t row;
    bool mixed;
    int result;
    const char* text;
  } const rows[] = {
      {-1, 0, false, -2, "_start:"},
      {-1, 3, false, -1, "0116 0080     CALLF   add_step(0008016h)"},
      {-1, 15, false, -1, "00            DB      00h"},  // an odd address is one data byte
      {-1, prg_->RowCount(), false, -1, ""},             // no row there
      {0, 14, false, 14, "1:      callf   add_step"},
      {0, 16, true, 14, "1:      callf   add_step"},
      {0, 17, true, -1, "0116 0080     CALLF   add_step(0008016h)"},
      {0, 999, true, -1, ""},
      {99, 0, false, -1, ""},
  };
  for (const auto& r : rows) {
    const int file = r.file == 0 ? main_ : r.file;
    EXPECT_EQ(prg_->GetLineText(file, r.row, r.mixed, text), r.result) << r.row;
    EXPECT_EQ(text, r.text) << r.row;
  }

  struct {
    int file;
    int32_t row;
    bool mixed;
    bool instructions_only;
    int32_t address;
  } const addresses[] = {
      {-1, 0, false, false, 0x8000}, {-1, 0, false, true, -1},  // the label row
      {-1, 1, false, true, 0x8000},  {-1, prg_->RowCount(), false, false, -1},
      {0, 14, false, false, 0x8004}, {0, 0, false, false, -1},  // a comment line
      {0, 16, true, false, 0x8004},  {0, 16, true, true, -1},   // a text row
      {0, 17, true, true, 0x8004},   {0, 999, true, false, -1},
  };
  for (const auto& a : addresses) {
    const int file = a.file == 0 ? main_ : a.file;
    EXPECT_EQ(prg_->GetLineAddress(file, a.row, a.mixed, a.instructions_only), a.address)
        << a.file << " " << a.row << " " << a.mixed << " " << a.instructions_only;
  }
}

TEST_F(CodeRowsTest, RowOfAnAddress) {
  LoadCounter();
  BuildRows();
  struct {
    uint32_t address;
    int file_in;  // 0 stands for counter.S
    bool mixed;
    bool found;
    int file_out;  // 0 counter.S, -1 the address list
    int32_t row;
  } const cases[] = {
      {0x7FFE, 0, false, false, 0, 0},
      {0x10000, -1, false, false, -1, 0},
      {0x8006, 0, false, true, 0, 14},  // a source line of any of its bytes
      {0x8004, 0, true, true, 0, 17},   // the mixed row of the instruction
      {0x8006, 0, true, false, -1, 0},  // no mixed row, and no code row either
      {0x8004, -1, false, true, -1, 3},
      {0x8016, -1, false, true, -1, 10},  // the address row, not its label row
      {0x8006, -1, false, false, -1, 0},
      {0x8030, 0, false, true, -1, 34},  // no source line: the address list
      {0x802D, -1, false, true, -1, 31},  // an odd data byte has a row of its own
  };
  for (const auto& c : cases) {
    int file = c.file_in == 0 ? main_ : c.file_in;
    int32_t row = -7;
    EXPECT_EQ(prg_->FindLineOfAddress(c.address, file, row, c.mixed), c.found)
        << std::hex << c.address;
    if (!c.found) continue;
    EXPECT_EQ(file, c.file_out == 0 ? main_ : c.file_out) << std::hex << c.address;
    EXPECT_EQ(row, c.row) << std::hex << c.address;
  }
  // Another source file's address gives that file.
  const int step = prg_->FindSourceFile("COUNT_STEP.S");
  int file = 0;
  int32_t row = 0;
  ASSERT_TRUE(prg_->FindLineOfAddress(0x8016, file, row, false));
  EXPECT_EQ(file, step);
}

TEST_F(CodeRowsTest, StatementRange) {
  LoadCounter();
  struct {
    uint32_t address;
    bool ok;
    uint32_t start, end;
  } const cases[] = {
      {0x8006, true, 0x8004, 0x8006},  // the 4-byte call of line 14
      {0x8005, true, 0x8004, 0x8006},  {0x8000, true, 0x8000, 0x8000},
      {0x8031, false, 0x8030, 0x8030},  // no source line
      {0x7001, false, 0x7000, 0x7000},
  };
  for (const auto& c : cases) {
    uint32_t start = 1, end = 1;
    EXPECT_EQ(prg_->GetStatementRange(c.address, start, end), c.ok) << std::hex << c.address;
    EXPECT_EQ(start, c.start) << std::hex << c.address;
    EXPECT_EQ(end, c.end) << std::hex << c.address;
  }
}

TEST_F(CodeRowsTest, TargetResidentAreaFollowsTheTargetWhileStopped) {
  ChipRecord& chip = chips_.records[1];
  chip.nResRanges = 2;
  chip.adwResStart[1] = 0x200;
  chip.adwResEnd[1] = 0x20B;
  LoadCounter();
  // CALLF (4 bytes), MOV, NOP, then erased bytes.
  uint8_t code[12] = {0x16, 0x01, 0x80, 0x00, 0x00, 0x27, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(io_->AccessMemory(CIo::kOpSet, code, 0x200, sizeof code), 1);
  int file = 0;
  int32_t row = 0;
  EXPECT_FALSE(prg_->FindLineOfAddress(0x204, file, row, false));  // not read yet

  prg_->OnNotify(ZN_STOPPED, 0);  // during the row build: no list-changed event
  EXPECT_EQ(prg_->ResidentCount(), 5);
  EXPECT_EQ(CountEvents(ZN_CODE_LIST_CHANGED), 0);
  BuildRows();
  ASSERT_EQ(CountEvents(ZN_CODE_LIST_CHANGED), 1);
  prg_->OnNotify(ZN_MEMORY_CHANGED, 0);  // the same bytes: nothing to do
  EXPECT_EQ(CountEvents(ZN_CODE_LIST_CHANGED), 1);

  code[4] = 0x16, code[5] = 0x01, code[6] = 0x80, code[7] = 0x00;  // a second CALLF at 0x204
  ASSERT_EQ(io_->AccessMemory(CIo::kOpSet, code, 0x200, sizeof code), 1);
  prg_->OnNotify(ZN_MEMORY_CHANGED, 0);
  EXPECT_EQ(CountEvents(ZN_CODE_LIST_CHANGED), 2);
  ASSERT_EQ(prg_->ResidentCount(), 4);
  const uint32_t list[] = {0x200, 0x204, 0x208, 0x20A};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(prg_->ResidentAddress(i), list[i]);

  EXPECT_TRUE(prg_->IsInstructionStart(0x204));
  EXPECT_FALSE(prg_->IsInstructionStart(0x206));
  file = 0;
  ASSERT_TRUE(prg_->FindLineOfAddress(0x206, file, row, false));
  EXPECT_EQ(file, -1);
  EXPECT_EQ(row, prg_->RowCount() + 1);
  EXPECT_EQ(prg_->GetLineAddress(-1, row, false, true), 0x204);
  EXPECT_EQ(RowText(-1, row), "0116 0080     CALLF   add_step(0008016h)");
}

TEST_F(CodeRowsTest, LargerResidentAreaIsClippedToTheKeptCopy) {
  ChipRecord& chip = chips_.records[1];
  chip.nResRanges = 2;
  chip.adwResStart[1] = 0x100;
  chip.adwResEnd[1] = 0x20FF;  // 8 KB
  LoadCounter();
  prg_->OnNotify(ZN_STOPPED, 0);
  // 4096 bytes of 2-byte instructions.
  ASSERT_EQ(prg_->ResidentCount(), static_cast<int32_t>(kResidentMaxInstructions));
  EXPECT_EQ(prg_->ResidentAddress(prg_->ResidentCount() - 1), 0x100u + 4094);
}

TEST_F(CodeRowsTest, MemoryReloadRestartsTheBuildAndTheMixedRows) {
  LoadCounter();
  BuildRows();
  ASSERT_GT(prg_->GetSourceFile(main_, true)->mixed_row_count, 0);
  prg_->OnNotify(ZN_MEMORY_RELOADED, 0);
  EXPECT_EQ(prg_->BuildCursor(), 0x8000);
  EXPECT_EQ(prg_->GetSourceFile(main_, false)->mixed_row_count, -1);
  BuildRows();
  EXPECT_EQ(CountEvents(ZN_CODE_LIST_CHANGED), 2);
}

// The build reads each slice's bytes in one block: its rows and starts are
// those of a walk that reads every length's two bytes from the target one by
// one, over code in and beyond the line table with every instruction length
// and slices that end inside a 4-byte instruction.
TEST_F(CodeRowsTest, RowsFromBlockReadsAreThoseOfByteReads) {
  LoadCounter();
  WriteRandomCode(44);
  prg_->OnNotify(ZN_MEMORY_RELOADED, 0);
  BuildRows();

  std::vector<uint32_t> rows;
  std::vector<bool> starts;
  int lengths[5] = {};
  WalkRows(rows, starts, lengths);
  EXPECT_GT(lengths[4], 1000);  // the random code has both lengths in plenty
  EXPECT_GT(lengths[2], 1000);
  ASSERT_EQ(prg_->RowCount(), static_cast<int32_t>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(prg_->CodeRow(static_cast<int32_t>(i)), rows[i]) << i;
  }
  for (uint32_t a = 0x8000; a < 0x10000; ++a) {
    ASSERT_EQ(prg_->IsInstructionStart(a), starts[a]) << std::hex << a;
  }
  // The row of every address that has one, and none for the second word of
  // a 4-byte instruction.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] & 0x80000000u) continue;
    int file = -1;
    int32_t row = -1;
    ASSERT_TRUE(prg_->FindLineOfAddress(rows[i], file, row, false)) << std::hex << rows[i];
    ASSERT_EQ(row, static_cast<int32_t>(i)) << std::hex << rows[i];
  }
  for (uint32_t a = 0x8030; a < 0x10000; a += 2) {
    if (starts[a]) continue;
    int file = -1;
    int32_t row = -1;
    ASSERT_FALSE(prg_->FindLineOfAddress(a, file, row, false)) << std::hex << a;
  }
}

// A rebuild over a list of mixed lengths: what the build has not reached yet
// is still the old list's, rows and starts, until the new one is complete.
TEST_F(CodeRowsTest, ARebuildKeepsTheOldRowsBeyondItsCursor) {
  LoadCounter();
  WriteRandomCode(7);
  prg_->OnNotify(ZN_MEMORY_RELOADED, 0);
  BuildRows();
  std::vector<uint32_t> oldRows, newRows;
  std::vector<bool> oldStarts, newStarts;
  WalkRows(oldRows, oldStarts);
  WriteRandomCode(8);
  WalkRows(newRows, newStarts);
  prg_->OnNotify(ZN_MEMORY_RELOADED, 0);
  ASSERT_TRUE(prg_->OnIdle());
  const uint32_t cursor = static_cast<uint32_t>(prg_->BuildCursor());
  ASSERT_LT(cursor, 0xC000u);
  EXPECT_EQ(prg_->RowCount(), static_cast<int32_t>(oldRows.size()));
  // Rows and addresses well past the cursor: the old ones.
  for (size_t i = oldRows.size() * 2 / 3; i < oldRows.size(); ++i)
    ASSERT_EQ(prg_->CodeRow(static_cast<int32_t>(i)), oldRows[i]) << i;
  for (uint32_t a = cursor; a < 0x10000; ++a)
    ASSERT_EQ(prg_->IsInstructionStart(a), oldStarts[a]) << std::hex << a;
  // Below the cursor: the new ones.
  for (uint32_t a = 0x8000; a < cursor; ++a)
    ASSERT_EQ(prg_->IsInstructionStart(a), newStarts[a]) << std::hex << a;
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(prg_->CodeRow(static_cast<int32_t>(i)), newRows[i]) << i;
  BuildRows();
  ASSERT_EQ(prg_->RowCount(), static_cast<int32_t>(newRows.size()));
  for (size_t i = 0; i < newRows.size(); ++i)
    ASSERT_EQ(prg_->CodeRow(static_cast<int32_t>(i)), newRows[i]) << i;
  for (uint32_t a = 0x8000; a < 0x10000; ++a)
    ASSERT_EQ(prg_->IsInstructionStart(a), newStarts[a]) << std::hex << a;
}

}  // namespace
