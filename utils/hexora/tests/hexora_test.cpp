// The command line, read in-process.
#include "utils/hexora/hexora.h"

#include <gtest/gtest.h>

namespace hexora {
namespace {

struct Parsed {
  int code;
  HexoraSettings settings;
  std::string out, err;
};

// Each call builds a new console and a new Hexora, so no option carries over from one case to the
// next. The tracing flag is set before Hexora is constructed, and both output texts are read after
// ParseArguments, so they hold what it printed. Parsed owns its settings and strings, which lets a
// test use them after both objects are gone.
Parsed Parse(const std::vector<std::string>& args, bool trace = false) {
  StringConsole console;
  console.tracing = trace;
  Hexora h(console);
  Parsed p;
  p.code = h.ParseArguments(args);
  p.settings = h.Settings();
  p.out = console.out;
  p.err = console.err;
  return p;
}

// Compared as a whole, so a changed space or line break in the usage text fails the test.
const char kUsage[] =
    "Qentra Series ELF-file to HEX-file converter  Version 2.02\n"
    "        Usage: HEXORA [options] ELF_filename [HEX_filename]\n"
    "        Options: -H    ..... omit file header.\n"
    "                 -F=xx ..... fill unused space with xx.\n"
    "                 -BIOSOBJ .. Create Flash-BIOS obj file.\n";

// Options alone do not count as a file: both the empty list and "-H -F=00" give the usage on
// standard output, nothing on the error stream, and kExitArguments.
TEST(ParseArguments, WithoutAFileArgumentShowsTheUsage) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"-H", "-F=00"}}) {
    Parsed p = Parse(args);
    EXPECT_EQ(p.code, kExitArguments);
    EXPECT_EQ(p.out, kUsage);
    EXPECT_EQ(p.err, "");
  }
}

// Every row starts from the defaults, fill 0xFF with the header written and no BIOS object. "-1G"
// style input stops at the first character that is no hexadecimal digit, so "-F=1G" gives 0x01,
// and a repeated -F takes the last value.
TEST(ParseArguments, Options) {
  struct Case {
    std::vector<std::string> options;
    uint8_t fill;
    bool no_header;
    bool bios;
  } cases[] = {
      {{}, 0xFF, false, false},
      {{"-H"}, 0xFF, true, false},
      {{"-H", "-H"}, 0xFF, false, false},  // toggled back: the header is written
      {{"-Hx"}, 0xFF, true, false},
      {{"-hdr"}, 0xFF, true, false},
      {{"/H"}, 0xFF, true, false},
      {{"-F=1FF"}, 0xFF, false, false},    // low 8 bits
      {{"-f=0a"}, 0x0A, false, false},
      {{"-F=0"}, 0x00, false, false},
      {{"/F=5a"}, 0x5A, false, false},
      {{"-F=00", "-F=12"}, 0x12, false, false},
      // The rest is read as a hexadecimal number, as far as it goes.
      {{"-F="}, 0x00, false, false},
      {{"-F=zz"}, 0x00, false, false},
      {{"-F=1G"}, 0x01, false, false},
      {{"-BIOSOBJ"}, 0xFF, false, true},
      {{"-biosObj"}, 0xFF, false, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    // Without a file argument the parser would answer with the usage and kExitArguments, whatever
    // the options.
    args.push_back("prog.elf");
    SCOPED_TRACE(testing::PrintToString(args));
    Parsed p = Parse(args);
    // Settings are compared only after a successful parse; a failure here ends the whole test, not
    // just this row.
    ASSERT_EQ(p.code, kExitOk) << p.err;
    EXPECT_EQ(p.settings.fill, c.fill);
    EXPECT_EQ(p.settings.no_header, c.no_header);
    EXPECT_EQ(p.settings.bios_object, c.bios);
    EXPECT_EQ(p.out + p.err, "");
  }
}

// -BIOSOBJ has to match in full, so both the shorter "-BIOS" and the longer "-BIOSOBJX" are
// refused, while "-Hx" above still counts as -H. A third file name is refused in the same way.
TEST(ParseArguments, UnknownParametersStopTheRun) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-X", "prog.elf"},
           {"prog.elf", "-BIOS"},
           {"-BIOSOBJX", "prog.elf"},
           {"-", "prog.elf"},
           {"a.elf", "b.hex", "c.hex"},
       }) {
    SCOPED_TRACE(testing::PrintToString(args));
    Parsed p = Parse(args);
    EXPECT_EQ(p.code, kExitArguments);
    // Picks the argument the message must name: the first if it starts with '-', else the last.
    // For "prog.elf -BIOS" that is "-BIOS", for three files "c.hex". A new row must keep its bad
    // argument in one of these places.
    const std::string& named = args[0].starts_with('-') ? args[0] : args.back();
    EXPECT_EQ(p.err, "ERROR : Unknown paramater : " + named + "\n");
    EXPECT_EQ(p.out, "");
  }
}

// The default output name replaces only the last extension, so "a.b.elf" gives "a.b.hex", and
// "prog" simply gains ".hex". The input name drops the folders but keeps the extension.
TEST(ParseArguments, FileArguments) {
  struct Case {
    std::vector<std::string> args;
    const char* input;
    const char* output;
    const char* name;
  } cases[] = {
      // The default output lies in the current folder, not the input's.
      {{"dir/prog.elf"}, "dir/prog.elf", "prog.hex", "prog.elf"},
      {{"dir\\sub\\prog.elf"}, "dir\\sub\\prog.elf", "prog.hex", "prog.elf"},
      {{"prog"}, "prog", "prog.hex", "prog"},
      {{"a.b.elf"}, "a.b.elf", "a.b.hex", "a.b.elf"},
      {{"prog.elf", "out/rom.hex"}, "prog.elf", "out/rom.hex", "prog.elf"},
      // An absolute path is a file, though it begins with '/'.
      {{"/work/x/prog.elf", "/work/y/p.hex"}, "/work/x/prog.elf", "/work/y/p.hex", "prog.elf"},
      {{"prog.elf", "-H", "p.hex"}, "prog.elf", "p.hex", "prog.elf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Parsed p = Parse(c.args);
    ASSERT_EQ(p.code, kExitOk) << p.err;
    EXPECT_EQ(p.settings.input_path, c.input);
    EXPECT_EQ(p.settings.output_path, c.output);
    EXPECT_EQ(p.settings.input_name, c.name);
  }
}

TEST(ParseArguments, TraceShowsTheSettings) {
  Parsed p = Parse({"-F=3c", "-H", "src/prog.elf"}, true);
  ASSERT_EQ(p.code, kExitOk);
  // The whole text is compared, so the order of the lines counts too. The fill byte given as "3c"
  // comes back in upper case, and the header flag prints as 1.
  EXPECT_EQ(p.out,
            "Fill data   : 3C\n"
            "No header   : 1\n"
            "Input file  : src/prog.elf\n"
            "Output file : prog.hex\n"
            "Input name  : prog.elf\n");
}

}  // namespace
}  // namespace hexora
