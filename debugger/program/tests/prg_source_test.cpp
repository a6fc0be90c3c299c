// The source files of a program: the search from recorded paths (drives,
// cygdrive, relative paths, source folders), bounded reads, placeholder
// lines, the address range and mixed rows, tabs and the widest line, the
// map dump and the time stamp text.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "debugger/command/dialog_command.h"
#include "debugger/program/program_table.h"
#include "debugger/program/tests/rows_fixture.h"
#include "debugger/target/sim/sim_exec_counters.h"
#include "platform/env.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::optional<std::string>& value)
      : name_(name), old_(platform::GetEnv(name)) {
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      platform::SetEnv(name_, *value);
    } else {
      platform::UnsetEnv(name_);
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

class SourceFilesTest : public RowsTest {
 protected:
  std::string Put(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(folder_.File(name)).parent_path());
    return folder_.Write(name, text);
  }
  // A program whose line table names `files` (directory, name) with lines
  // 1 to 3 at 0x8000 + 8 * file + 0, 2, 4.
  std::string WriteSourcesProgram(const std::string& where,
                                  const std::vector<std::pair<std::string, std::string>>& files,
                                  uint32_t codeSize = SyntheticProgram().code_size) {
    LineUnit unit;
    for (size_t i = 0; i < files.size(); ++i) {
      unit.Dir(files[i].first).File(files[i].second, static_cast<int>(i + 1));
    }
    for (size_t i = 0; i < files.size(); ++i) {
      unit.SetFile(i + 1).SetAddress(0x8000 + 8 * static_cast<uint32_t>(i)).Copy();
      unit.Special(1, 2).Special(1, 2).EndSequence();
    }
    SyntheticProgram p;
    // The code's memory stays, with or without its bytes.
    p.code_extra_memsz = p.code_size - codeSize;
    p.code_size = codeSize;
    p.debug_line = unit.Bytes();
    fs::create_directories(fs::path(folder_.File(where)).parent_path());
    return WriteProgram(where, p);
  }
  std::string Lines(const PrgSourceFile& f) {
    std::string out;
    for (int32_t i = 0; i < f.line_count; ++i) out += std::string(f.Line(i)) + "|";
    return out;
  }
};

TEST(SourceCandidates, TailsUnderEveryBaseInOrder) {
  SourceSearchBases bases{"/r", "/p/b/", {"/s/"}};
  EXPECT_EQ(SourceCandidates("/cygdrive/d/src/m.S", bases),
            (std::vector<std::string>{
                "/r/cygdrive/d/src/m.S", "/r/d/src/m.S", "/r/src/m.S", "/r/m.S",
                "/p/b/cygdrive/d/src/m.S", "/p/b/d/src/m.S", "/p/b/src/m.S", "/p/b/m.S",
                "/p/cygdrive/d/src/m.S", "/p/d/src/m.S", "/p/src/m.S", "/p/m.S",
                "/s/cygdrive/d/src/m.S", "/s/d/src/m.S", "/s/src/m.S", "/s/m.S"}));
  bases.source_dirs.clear();
  // A drive letter and backslashes; the tail after ':' starts with one.
  EXPECT_EQ(
      SourceCandidates("d:\\w\\x.c", bases),
      (std::vector<std::string>{"/r/d:/w/x.c", "/r/w/x.c", "/r/x.c", "/p/b/d:/w/x.c", "/p/b/w/x.c",
                                "/p/b/x.c", "/p/d:/w/x.c", "/p/w/x.c", "/p/x.c"}));
  // A relative path has no drive base.
  EXPECT_EQ(SourceCandidates("../src/x.S", bases),
            (std::vector<std::string>{"/p/src/x.S", "/p/b/src/x.S", "/p/b/x.S", "/src/x.S",
                                      "/p/src/x.S", "/p/x.S"}));
}

TEST_F(SourceFilesTest, DrivePathsAreFoundUnderTheDriveRootByTheirTails) {
  settings_.drive_root = folder_.File("root");
  Make();
  Put("root/proj/src/main.S", "main one\nmain two\n");
  Put("root/main.S", "a shorter tail, tried later\n");
  Put("root/lib/util.c", "util\r\n");
  const std::string program = WriteSourcesProgram(
      "bin/prog.elf", {{"/cygdrive/d/proj/src", "main.S"}, {"d:\\lib", "util.c"}});
  ASSERT_TRUE(prg_->LoadElf(program));
  ASSERT_EQ(prg_->SourceFileCount(), 2u);
  PrgSourceFile* main = prg_->GetSourceFile(0, false);
  EXPECT_EQ(main->resolved_path, "/cygdrive/d/proj/src/main.S");  // until read
  EXPECT_EQ(main->line_count, -1);
  main = prg_->GetSourceFile(0, true);
  EXPECT_EQ(main->resolved_path, folder_.File("root/proj/src/main.S"));
  EXPECT_EQ(Lines(*main), "main one|main two|");
  const PrgSourceFile* util = prg_->GetSourceFile(1, true);
  EXPECT_EQ(util->resolved_path, folder_.File("root/lib/util.c"));
  EXPECT_EQ(Lines(*util), "util|");  // CR LF is one line end
  EXPECT_EQ(util->kind, 1);          // the unit's lowest-numbered file (main.S) decides
  EXPECT_EQ(prg_->GetSourceFile(2, true), nullptr);
}

TEST_F(SourceFilesTest, RelativePathsAreFoundUnderTheProgramFolderItsParentOrSourceFolders) {
  settings_.source_dirs = {folder_.File("more") + "/"};
  Make();
  Put("src/a.S", "from the parent\n");
  fs::create_directories(folder_.File("build/src/a.S"));  // a folder of that name is skipped
  Put("build/lib/b.S", "from the program folder\n");
  Put("more/c.S", "from a source folder\n");
  const std::string program = WriteSourcesProgram(
      "build/prog.elf", {{"src", "a.S"}, {"work/lib", "b.S"}, {"elsewhere", "c.S"}});
  ASSERT_TRUE(prg_->LoadFile(program));  // the load that records the program folder
  EXPECT_EQ(prg_->GetSourceFile(0, true)->resolved_path, folder_.File("src/a.S"));
  EXPECT_EQ(prg_->GetSourceFile(1, true)->resolved_path, folder_.File("build/lib/b.S"));
  EXPECT_EQ(prg_->GetSourceFile(2, true)->resolved_path, folder_.File("more/c.S"));
  EXPECT_EQ(RowText(2, 0), "from a source folder");
}

TEST_F(SourceFilesTest, MissingFileShowsOnePlaceholderPerLine) {
  LineUnit unit;
  unit.Dir("/nowhere").File("missing.S", 1).SetAddress(0x8000).Copy();
  unit.AdvanceLine(9).AdvancePc(2).Copy().AdvancePc(2).EndSequence();
  SyntheticProgram p;
  p.debug_line = unit.Bytes();
  ASSERT_TRUE(prg_->LoadElf(WriteProgram("p.elf", p)));
  const PrgSourceFile* f = prg_->GetSourceFile(0, true);
  ASSERT_EQ(f->line_count, 10);
  EXPECT_EQ(f->Line(0), "Line1 : /nowhere/missing.S");
  EXPECT_EQ(f->Line(9), "Line10 : /nowhere/missing.S");
  EXPECT_EQ(f->resolved_path, "/nowhere/missing.S");
  // Its range and mixed rows: text rows with the addresses of lines 1 and 10.
  EXPECT_EQ(f->first_address, 0x8000);
  EXPECT_EQ(f->mixed_rows.front(), kMixedTextRow | 0);
  EXPECT_EQ(f->mixed_rows[1], 0x8000u);
  EXPECT_EQ(f->mixed_rows.back(), 0x8002u);
}

TEST_F(SourceFilesTest, ProgramEndAt0x8000GivesNoAddressRangeNorAddressRows) {
  // A chip without ROM holds no code bytes: the program brings none.
  chips_.records[1].dwRomSize = 0;
  Put("src/a.S", "one\ntwo\nthree\n");
  ASSERT_TRUE(prg_->LoadElf(WriteSourcesProgram("p.elf", {{folder_.File("src"), "a.S"}}, 0)));
  EXPECT_EQ(prg_->ProgramEnd(), 0x8000u);
  EXPECT_EQ(BuildRows(), 1);
  EXPECT_EQ(prg_->RowCount(), 0);
  const PrgSourceFile* f = prg_->GetSourceFile(0, true);
  EXPECT_EQ(f->first_address, -1);
  EXPECT_EQ(f->last_address, 0u);
  EXPECT_EQ(f->mixed_rows,
            (std::vector<uint32_t>{kMixedTextRow | 0, kMixedTextRow | 1, kMixedTextRow | 2}));
}

TEST_F(SourceFilesTest, TabsControlCharactersAndTheWidestLine) {
  const std::string tabs(30, '\t');
  Put("src/t.c",
      "a\tb\nab\x01"
      "cd\n" +
          tabs + "x\n");
  Put("src/long.c", std::string(5000, 'y') + "\n");
  ASSERT_TRUE(prg_->LoadElf(WriteSourcesProgram(
      "p.elf", {{folder_.File("src"), "t.c"}, {folder_.File("src"), "long.c"}})));
  EXPECT_EQ(RowText(0, 0), "a   b");  // C files: tab width 4 at start
  EXPECT_EQ(RowText(0, 1), "ab");     // cut at the control character
  EXPECT_EQ(prg_->GetSourceFile(0, true)->widest_line, 121);
  EXPECT_EQ(RowText(1, 0).size(), 4000u);
  EXPECT_EQ(prg_->GetSourceFile(1, true)->widest_line, 4000);

  CDialogCommand settab("SETTAB C=8", 0);
  ASSERT_EQ(prg_->Command(settab), 1);
  EXPECT_EQ(prg_->GetSourceFile(0, false)->widest_line, -1);
  EXPECT_EQ(prg_->GetSourceFile(0, true)->widest_line, 241);
  EXPECT_EQ(RowText(0, 0), "a       b");
}

TEST_F(SourceFilesTest, ReadsAreBounded) {
  PrgSourceFile f;
  const std::string many = Put("many.S", std::string(kSourceFileMaxLines + 3, '\n'));
  ASSERT_TRUE(ReadSourceText(many, f));
  EXPECT_EQ(static_cast<size_t>(f.line_count), kSourceFileMaxLines);
  // A sparse file beyond the byte bound keeps its first part.
  const std::string big = folder_.File("big.S");
  Put("big.S", "");
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kSourceFileMaxBytes + 4096)), 0);
  ASSERT_TRUE(ReadSourceText(big, f));
  EXPECT_EQ(f.line_count, 1);
  EXPECT_EQ(f.text.size(), kSourceFileMaxBytes);
  // Neither a folder nor a pipe is read.
  EXPECT_FALSE(ReadSourceText(folder_.Path(), f));
  const std::string fifo = folder_.File("fifo.S");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadSourceText(fifo, f));
}

TEST_F(SourceFilesTest, NetCopyReadsEveryTextAtLoad) {
  settings_.net_copy = true;
  Make();
  Put("src/a.S", "one\n");
  ASSERT_TRUE(prg_->LoadElf(
      WriteSourcesProgram("p.elf", {{folder_.File("src"), "a.S"}, {"/none", "b.S"}})));
  EXPECT_EQ(prg_->GetSourceFile(0, false)->line_count, 1);
  EXPECT_EQ(prg_->GetSourceFile(1, false)->line_count, 3);        // placeholders
  EXPECT_EQ(prg_->GetSourceFile(0, false)->mixed_row_count, -1);  // only the text
}

TEST_F(SourceFilesTest, MapDumpWritesTheModuleLinesWithTheirCounts) {
  ASSERT_TRUE(prg_->LoadElf(QENTRA_COUNTER_ELF));
  SimClearExecCounters();
  for (int i = 0; i < 3; ++i) SimCountFetch(0x8004);
  const std::string maps = folder_.File("maps");
  fs::create_directory(maps);
  {
    ScopedEnv dir("DUMPMAP_DIR", maps);
    ScopedEnv module("DUMPMAP_MODULE", "counter.s");
    prg_->OnNotify(ZN_FRAME_CLOSING, 0);
  }
  const std::string map = folder_.Read("maps/counter.s.map");
  EXPECT_EQ(map.substr(0, map.find("\r\n", map.find("\r\n") + 2) + 2),
            "         | // Sample program: adds STEP to r3 COUNT / 2 times (DEC #1 takes two away)\r\n"
            "         | // through a routine of another source, stores the sum in `counter` and\r\n");
  EXPECT_NE(map.find("\r\n   ->0<- |         mov     r3, #0\r\n"), std::string::npos);
  EXPECT_NE(map.find("\r\n     3:  | 1:      callf   add_step\r\n"), std::string::npos);

  // Nothing for a module that is no plain file name, matches no source or
  // lacks its folder.
  const struct {
    std::optional<std::string> dir, module;
  } refused[] = {{maps, "../counter.s"},
                 {maps, "other.s"},
                 {std::nullopt, "count_step.s"},
                 {std::string(261, 'd'), "count_step.s"}};
  for (const auto& r : refused) {
    ScopedEnv dir("DUMPMAP_DIR", r.dir);
    ScopedEnv module("DUMPMAP_MODULE", r.module);
    prg_->DumpMap();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(maps), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(folder_.File("counter.s.map")));
}

// The counts are the target's: one that keeps none shows every line with an
// address as not run, whatever the process's simulator counted.
TEST_F(SourceFilesTest, MapDumpOfATargetWithoutCountsShowsNoRuns) {
  io_->countsFetches = false;
  ASSERT_TRUE(prg_->LoadElf(QENTRA_COUNTER_ELF));
  SimClearExecCounters();
  SimCountFetch(0x8004);
  const std::string maps = folder_.File("maps");
  fs::create_directory(maps);
  ScopedEnv dir("DUMPMAP_DIR", maps);
  ScopedEnv module("DUMPMAP_MODULE", "counter.s");
  prg_->DumpMap();
  const std::string map = folder_.Read("maps/counter.s.map");
  EXPECT_NE(map.find("\r\n   ->0<- | 1:      callf   add_step\r\n"), std::string::npos) << map;
  EXPECT_EQ(map.find(":  | "), std::string::npos) << map;
  EXPECT_EQ(map.find("         | // Sample program:"), 0u) << map;
}

TEST(FormatTimestamp, LocalTimeOrNothing) {
  ScopedEnv tz("TZ", "UTC");
  tzset();
  EXPECT_EQ(FormatTimestamp(86400 * 365 + 3661), "1971/01/01-01:01:01");
  EXPECT_EQ(FormatTimestamp(INT64_MAX), "");
}

}  // namespace
