// A HEX image loaded through qorqnt-console after a program with debug
// information, the tool folder's companion program (the sample) lending its
// own: the symbols listed after the load are the companion's only when the
// image is the companion's own code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/app/tests/console_run.h"
#include "formats/chip_info.h"
#include "formats/elf32_reader.h"
#include "formats/intel_hex.h"
#include "platform/file.h"

namespace {

using console_run::ConsoleRun;

size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The counter program's bytes from its chip block on, as a HEX image; with
// `changed` its first instruction word differs.
std::string CounterAsHex(bool changed) {
  std::vector<uint8_t> elfBytes;
  EXPECT_TRUE(platform::ReadWholeFile(QENTRA_COUNTER_ELF, elfBytes));
  formats::Elf32Reader elf;
  EXPECT_TRUE(elf.Parse(elfBytes));
  std::vector<uint8_t> image(0x100000, 0xFF);
  uint32_t end = 0x8000;
  formats::ForEachLoadByte(elf, [&](uint32_t a, uint8_t byte) {
    if (a < image.size()) image[a] = byte;
    end = std::max(end, a + 1);
  });
  if (changed) image[0x8000] ^= 0x01;
  formats::HexWriter w;
  w.Data(0x7F00, {image.data() + 0x7F00, end - 0x7F00}, 16, formats::HexAddressRecords::kSegment);
  w.End();
  return w.Text();
}

TEST(ConsoleHex, AHexImageListsTheCompanionSymbolsOnlyForItsOwnCode) {
  const struct {
    const char* what;
    bool changed;
    size_t listed;  // times add_step is listed: after the ELF, then after the HEX
  } cases[] = {{"the companion's own code", false, 2}, {"another program", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConsoleRun run;
    run.folder.Write("image.hex", CounterAsHex(c.changed));
    std::optional<int> code;
    const std::string output =
        run.Piped("LOAD counter.elf\nSYMBOL C add?step\nLOAD image.hex\nSYMBOL C add?step\n", &code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("Loading : " + run.folder.File("image.hex")), std::string::npos) << output;
    EXPECT_EQ(Count(output, "add_step             = 8016"), c.listed) << output;
    EXPECT_EQ(output.find("<< ERROR >>"), std::string::npos) << output;
  }
}

}  // namespace
