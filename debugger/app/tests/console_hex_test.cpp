// A HEX image loaded through qorqnt-console after a program with debug
// information, the tool folder's companion program (the sample) lending its
// own: the symbols listed after the load are the companion's only when the
// image is the companion's own code.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "debugger/app/tests/console_run.h"
#include "testing/program_hex.h"

namespace {

using console_run::ConsoleRun;

TEST(ConsoleHex, AHexImageListsTheCompanionSymbolsOnlyForItsOwnCode) {
  const struct {
    const char* what;
    bool changed;
    size_t listed;  // times add_step is listed: after the ELF, then after the HEX
  } cases[] = {{"the companion's own code", false, 2}, {"another program", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun run;
    run.folder.Write("image.hex", testing_support::ProgramAsHex(
                                      QENTRA_COUNTER_ELF, c.changed ? std::optional<uint32_t>(0x8000) : std::nullopt));
    std::optional<int> code;
    const std::string output =
        run.Piped("LOAD counter.elf\nSYMBOL C add?step\nLOAD image.hex\nSYMBOL C add?step\n", &code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("Loading : " + run.folder.File("image.hex")), std::string::npos) << output;
    EXPECT_EQ(console_run::Count(output, "add_step             = 8016"), c.listed) << output;
    EXPECT_EQ(output.find("<< ERROR >>"), std::string::npos) << output;
  }
}

}  // namespace
