/*
 * Takes the updater's configuration from one line of text to loaded firmware: a line is split into
 * tokens, tokens fill a CFuiData, and Load() finds the file, parses it and reads the HEX data its
 * entries name. Parsing tests hand text straight to ParseText(), while loading tests write their
 * files into a temporary folder. Failures are seen through a sink that collects messages, so a
 * test can check the wording and also that just one message came.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "firmware/updater/fui_data.h"
#include "firmware/updater/str_split.h"
#include "testing/temp_folder.h"

namespace {

// The sink captures this struct by address, so a Shown has to stay in place and outlive the
// CFuiData holding its sink; the tests declare it first.
struct Shown {
  std::vector<std::pair<int, std::string>> messages;
  fui::MessageSink Sink() {
    return [this](int id, const std::string& text) { messages.emplace_back(id, text); };
  }
};

// A data record and the end record. The first puts 01 02 03 04 at address 0; 04+01+02+03+04 is 0E,
// and the checksum F2 brings the sum to 0x100. After loading, image[2] is therefore 03.
const char kHex[] = ":0400000001020304F2\n:00000001FF\n";

// A quote opens quoted text just at the start of a token, so the one after the letter a stays part
// of a bare word. A control byte other than tab ends the line even inside quotes: the text so far
// becomes a token and the rest is dropped. Empty quotes still give a token, blanks give none.
TEST(StrSplit, Tokens) {
  struct Case {
    const char* line;
    std::vector<std::string> tokens;
  } cases[] = {
      {"title  update", {"TITLE", "UPDATE"}},
      {"TITLE\t\"Keep Case\"", {"TITLE", "Keep Case"}},
      {"a\"b c", {"A\"B", "C"}},
      {"\"x\\ny\\tz\\\\\\\"q\"", {"x\r\ny\tz\\\"q"}},
      {"\"open ended", {"open ended"}},
      {"\"cut\x01rest\" more", {"cut"}},
      {"one two\r\n", {"ONE", "TWO"}},
      {"   ", {}},
      {"\"\"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(CStrSplit(c.line).Tokens(), c.tokens) << c.line;
}

// Bare words reach the parser in upper case, so lower-case keywords match and the second
// INSTRUCTION adds B. That text is appended directly to the first, whose escape has already become
// CR LF. A LATEST line may leave out the range that an UPDATE line needs.
TEST(FuiParse, LineForms) {
  CFuiData data;
  EXPECT_TRUE(data.ParseText("TITLE \"My Title\"\nmode auto\nINSTRUCTION \"a\\n\"\n"
                             "INSTRUCTION b\n; comment\n\nINSTALL_DRIVER\nreloadhex\nAUTOEXIT\n"
                             "LATEST * * 0 \"latest\" x.hex\n",
                             "c.fui"));
  EXPECT_EQ(data.title, "My Title");
  EXPECT_EQ(data.mode, CFuiData::kAuto);
  EXPECT_EQ(data.instruction, "a\r\nB");
  EXPECT_TRUE(data.reload_hex);
  EXPECT_TRUE(data.auto_exit);
  EXPECT_FALSE(data.reset_at_exit);
  ASSERT_EQ(data.entries.size(), 1u);
  EXPECT_TRUE(data.entries[0]->latest);
  EXPECT_TRUE(data.entries[0]->range_start.empty());

  CFuiData bare;
  EXPECT_TRUE(bare.ParseLine(CStrSplit("TITLE update").Tokens()));
  EXPECT_EQ(bare.title, "UPDATE");
}

// Every bad line follows a good TITLE line, so the reported number is 2, counting from 1. The text
// has no entry either, yet the line error must be the sole message.
TEST(FuiParse, BadLinesReportTheirNumber) {
  const char* bad[] = {
      "MODE \"auto\"",                              // quoted word keeps its case
      "MODE fast",
      "UPDATE dev id 1 \"t\" f.hex",                // update without a range
      "UPDATE dev id xyz \"t\" f.hex 0-FF",         // key not hexadecimal
      "UPDATE dev id 1 \"t\" f.hex 100-FF",         // end below start
      "LATEST dev id 1 \"t\"",
      "TITLE",
      "HELPER only-name",
      "UNKNOWN",
  };
  for (const char* line : bad) {
    Shown shown;
    CFuiData data(CFuiData::Source{{}, "", fui::Language::kEnglish, shown.Sink()});
    EXPECT_FALSE(data.ParseText(std::string("TITLE t\n") + line + "\n", "/x/c.fui")) << line;
    ASSERT_EQ(shown.messages.size(), 1u) << line;
    EXPECT_EQ(shown.messages[0].first, fui::kMsgLineError);
    EXPECT_EQ(shown.messages[0].second, "Error on line 2\n/x/c.fui") << line;
  }
}

TEST(FuiParse, EntryFieldsAndNoEntry) {
  CFuiData data;
  ASSERT_TRUE(data.ParseText("UPDATE Dev ID1 1A2B \"Text\" f.hex 0-7fff 10000-1FFFF\n", "c"));
  const CFuiFirm& e = *data.entries[0];
  EXPECT_EQ(e.device_name, "DEV");
  EXPECT_EQ(e.firmware_id, "ID1");
  EXPECT_EQ(e.key, 0x1A2Bu);
  EXPECT_EQ(e.display_text, "Text");
  EXPECT_EQ(e.file_spec, "f.hex");  // a path keeps its case
  EXPECT_EQ(e.range_start, (std::vector<uint32_t>{0, 0x10000}));
  EXPECT_EQ(e.range_end, (std::vector<uint32_t>{0x7FFF, 0x1FFFF}));

  Shown shown;
  CFuiData empty(CFuiData::Source{{}, "", fui::Language::kEnglish, shown.Sink()});
  EXPECT_FALSE(empty.ParseText("TITLE t\n", "c.fui"));
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(shown.messages[0].second, "No HEX file information in configuration file\nc.fui");
}

// Where several entries fit, the earlier line is expected. The first call agrees with a over
// "fw-0123456789abc", its 16 compared characters, and a's key 0 accepts 5. The second fails a on
// the device name and takes b by key 7. The third fails a on the id's case and b on key 9, leaving
// c.
TEST(FuiParse, FindEntry) {
  CFuiData data;
  ASSERT_TRUE(data.ParseText("UPDATE devA \"fw-0123456789abcdef\" 0 \"a\" x.hex 0-1\n"
                             "UPDATE * * 7 \"b\" x.hex 0-1\n"
                             "UPDATE * * 0 \"c\" x.hex 0-1\n",
                             "c"));
  // The id is compared over its first 16 characters, case-sensitively.
  EXPECT_EQ(data.FindEntry("deva", "fw-0123456789abcXYZ", 5)->display_text, "a");
  EXPECT_EQ(data.FindEntry("devb", "fw-0123456789abcdef", 7)->display_text, "b");
  EXPECT_EQ(data.FindEntry("deva", "FW-0123456789abcdef", 9)->display_text, "c");
}

// Given a base name instead of a path, Load() prefers the file with the language letter:
// FlashorE.fui wins once it exists, and until then Flashor.fui serves.
TEST(FuiLoad, LanguageFileFallbackAndCurrentFolder) {
  testing_support::TempFolder temp;
  temp.Write("fw.hex", kHex);
  temp.Write("Flashor.fui", "UPDATE * * 0 \"plain\" fw.hex 0-3\nHELPER tool \"sub/tool.sh\"\n");
  CFuiData::Source source{{}, temp.File("Flashor"), fui::Language::kEnglish, {}};
  {
    CFuiData data(source);
    ASSERT_TRUE(data.Load());
    EXPECT_EQ(data.entries[0]->display_text, "plain");
    EXPECT_EQ(data.entries[0]->image[2], 0x03);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(data.helper_paths[0], std::string(cwd) + "/sub/tool.sh");
  }
  temp.Write("FlashorE.fui", "UPDATE * * 0 \"english\" fw.hex 0-3\n");
  CFuiData data(source);
  ASSERT_TRUE(data.Load());
  EXPECT_EQ(data.entries[0]->display_text, "english");
}

// A configuration file that is there but is no file to read is not called
// missing: the message says what it is.
TEST(FuiLoad, AConfigurationThatIsNoRegularFileSaysWhatItIs) {
  testing_support::TempFolder temp;
  // A plain open of a FIFO for reading blocks until a writer appears, so a Load() that simply
  // opened the path would hang here instead of failing.
  ASSERT_EQ(::mkfifo(temp.File("pipe.fui").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(temp.File("folder.fui").c_str(), 0700), 0);
  struct Case {
    const char* name;
    fui::Language language;
    const char* first_line;
    const char* what;
  };
  for (const Case& c : {Case{"pipe.fui", fui::Language::kEnglish, "Configuration file cannot be read\n",
                             "it is a FIFO, not a regular file"},
                        Case{"folder.fui", fui::Language::kEnglish, "Configuration file cannot be read\n",
                             "it is a folder"},
                        Case{"pipe.fui", fui::Language::kJapanese,
                             "\xE8\xA8\xAD\xE5\xAE\x9A\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"
                             "\xE3\x82\x92\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x82\x81\xE3\x81\xBE"
                             "\xE3\x81\x9B\xE3\x82\x93\n",
                             "it is a FIFO, not a regular file"}}) {
    SCOPED_TRACE(c.name);
    Shown shown;
    CFuiData data(CFuiData::Source{temp.File(c.name), "", c.language, shown.Sink()});
    EXPECT_FALSE(data.Load());  // at once: nobody writes to the FIFO
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].second, c.first_line + temp.File(c.name) + "\n" + c.what);
  }
}

TEST(FuiLoad, MissingFileAndHexError) {
  testing_support::TempFolder temp;
  Shown shown;
  CFuiData missing(CFuiData::Source{temp.File("none.fui"), "", fui::Language::kEnglish,
                                    shown.Sink()});
  EXPECT_FALSE(missing.Load());
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_EQ(shown.messages[0].second, "Configuration file not found\n" + temp.File("none.fui"));

  // Both HEX files are absent, and the message quotes the file specification as the line gives it,
  // not a full path.
  temp.Write("c.fui", "UPDATE * * 0 \"t\" gone.hex 0-3\nUPDATE * * 0 \"t\" gone2.hex 0-3\n");
  shown.messages.clear();
  CFuiData data(CFuiData::Source{temp.File("c.fui"), "", fui::Language::kEnglish, shown.Sink()});
  EXPECT_FALSE(data.Load());
  ASSERT_EQ(shown.messages.size(), 1u);  // the loading stops at the first failure
  EXPECT_EQ(shown.messages[0].second, "HEX file reading error\ngone.hex");
}

// Entries naming the same HEX data share one image, read once; the entries
// and the distinct firmware files are bounded, the first line beyond either
// bound being an error of its line.
TEST(FuiLoad, OneImagePerFileAndBoundedEntries) {
  testing_support::TempFolder temp;
  temp.Write("fw.hex", kHex);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "UPDATE D" + std::to_string(i) + " * 0 \"t\" fw.hex 0-3\n";
  temp.Write("c.fui", text);
  CFuiData data(CFuiData::Source{temp.File("c.fui"), "", fui::Language::kEnglish, {}});
  ASSERT_TRUE(data.Load());
  ASSERT_EQ(data.entries.size(), 1000u);
  // This has to come before any byte is read: on an image that is not const, operator[] goes
  // through Own() even for a read, and that is the path that gives an entry its own copy.
  EXPECT_TRUE(data.entries[999]->image.SharedWith(data.entries[0]->image));
  EXPECT_EQ(data.entries[999]->image[2], 0x03);
  // A change to one entry's image is its own.
  data.entries[1]->image[2] = 0x44;
  EXPECT_EQ(data.entries[0]->image[2], 0x03);
  EXPECT_EQ(data.entries[999]->image[2], 0x03);

  std::string many_entries;
  // The loop includes the bound itself, so the text is one line too long and the bad line is bound
  // + 1. Repeating one file name keeps the image bound out of this case; the next text names a new
  // file on each line to reach it.
  for (size_t i = 0; i <= CFuiData::kMaxEntries; ++i) many_entries += "UPDATE * * 0 \"t\" fw.hex 0-3\n";
  std::string many_files;
  for (size_t i = 0; i <= CFuiData::kMaxImages; ++i)
    many_files += "UPDATE * * 0 \"t\" f" + std::to_string(i) + ".hex 0-3\n";
  const struct {
    std::string text;
    size_t bad_line;
  } bounded[] = {{many_entries, CFuiData::kMaxEntries + 1}, {many_files, CFuiData::kMaxImages + 1}};
  for (const auto& c : bounded) {
    Shown shown;
    CFuiData limited(CFuiData::Source{{}, "", fui::Language::kEnglish, shown.Sink()});
    EXPECT_FALSE(limited.ParseText(c.text, "/x/c.fui"));
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_EQ(shown.messages[0].second, "Error on line " + std::to_string(c.bad_line) + "\n/x/c.fui");
  }
}

}  // namespace
