// End to end with the tool chain stand-in: Mnemra assembles the sample
// program and Linkora links it, with the chip from its option object, to an
// executable that the shared ELF reader checks.
#include <gtest/gtest.h>

#include "formats/chip_info.h"
#include "formats/elf32_reader.h"
#include "platform/file.h"
#include "wrappers/tests/test_objects.h"
#include "wrappers/tests/tool_folder.h"

namespace {

using namespace wrappers_test;

// The fixture lays the folders out the way the command lines below need them: linker script and
// package file under the tool folder, sources and option object in the project. Run uses the
// project as its working folder, so the tests can pass bare file names.
class StandInBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    tools.Install("Mnemra");
    tools.Install("Linkora");
    tools.InstallStandIn();
    // EXPECT_TRUE, because the fatal ASSERT form needs a function returning void and this lambda
    // returns the bytes.
    auto copy = [](const std::string& from) {
      std::string bytes;
      EXPECT_TRUE(platform::ReadWholeFile(SourcePath("toolchain/tests/sample/" + from), bytes));
      return bytes;
    };
    // The sample script is stored under the chip name that Chip.opt carries, and the package under
    // the name given to --target-package.
    tools.WriteOwn("KiwanLib/TQ710000.ldr", copy("sample.ld"));
    tools.WriteOwn("KiwanLib/QFP64.pkg", copy("QFP64.pkg"));
    for (const char* f : {"main.S", "sub.S", "sample.inc"}) tools.WriteProject(f, copy(f));
    tools.WriteProject("Chip.opt", OptionObject("TQ710000"));
  }
  ToolFolder tools;
};

TEST_F(StandInBuild, SampleProgramBuildsToAnExecutable) {
  for (const char* src : {"main", "sub"}) {
    RunResult r = tools.Run("Mnemra", {std::string(src) + ".S", "-o", std::string(src) + ".o"});
    ASSERT_EQ(r.code, 0) << src << ": " << r.out << r.err;
  }
  // No -o here: the result is looked for in main.elf, named after the first object. The empty
  // value still turns verbose mode on, since only the variable's presence counts.
  RunResult r = tools.Run("Linkora", {"--target-package=QFP64", "main.o", "sub.o", "Chip.opt"},
                          {"KIWAN_GCC_STUB_DEBUG="});
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Target language : Assembler\n"), std::string::npos) << r.out;

  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(tools.Project() + "/main.elf", bytes));
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
      << elf.Error();
  EXPECT_EQ(elf.Header().type, formats::ET_EXEC);
  EXPECT_EQ(elf.Header().machine, 0xAD45);
  const formats::Elf32Section* chip = elf.FindSection(formats::kChipInfoSection);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->header.addr, 0x7F00u);  // the block's program address
  auto block = elf.SectionData(*chip);
  ASSERT_EQ(block.size(), formats::kChipInfoSize);
  // Reads up to the first NUL; the size assertion above keeps the offset inside the block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[formats::kChipName])),
            "TQ710000");
  std::vector<formats::Elf32SymbolEntry> symbols;
  ASSERT_TRUE(elf.ReadSymbols(symbols));
  bool entry_found = false;
  for (const auto& s : symbols) {
    // Stays false when there is no _start; otherwise its value must equal the header's entry
    // address.
    if (s.name == "_start") entry_found = s.symbol.value == elf.Header().entry;
  }
  EXPECT_TRUE(entry_found);
  EXPECT_NE(elf.FindSection(".debug_line"), nullptr);
}

TEST_F(StandInBuild, ToolErrorsPassThrough) {
  tools.WriteProject("bad.S", "        .text\n        nosuchop r1\n");
  // With --pipora the tool's standard error is merged into standard output, so the message is
  // expected in r.out and r.err must stay empty.
  RunResult r = tools.Run("Mnemra", {"--pipora", "bad.S", "-o", "bad.o"});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.out.find("bad.S:2: error:"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  // A truncated object: the link driver counts it as assembler and the
  // stand-in's link step reports it; nothing crashes.
  ASSERT_EQ(tools.Run("Mnemra", {"main.S", "-o", "main.o"}).code, 0);
  std::string object;
  ASSERT_TRUE(platform::ReadWholeFile(tools.Project() + "/main.o", object));
  // An ELF32 file header takes 52 bytes, so 64 bytes keep it whole and cut off nearly everything
  // it refers to.
  tools.WriteProject("cut.o", object.substr(0, 64));
  r = tools.Run("Linkora", {"--target-chip=TQ710000", "cut.o", "-o", "cut.elf"});
  EXPECT_NE(r.code, 0);
  // Also rules out kExitAborted (128) and a tool that could not be started, whose -1 arrives as
  // 255.
  EXPECT_LT(r.code, 128);
  EXPECT_FALSE(r.err.empty());
  EXPECT_FALSE(platform::FileExists(tools.Project() + "/cut.elf"));
}

}  // namespace
