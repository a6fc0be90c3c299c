/*
 * Checks the INI reader and writer on real files in a scratch folder made anew for each test. The
 * read tests share one sample text and, for strings and integers, ask both the file by its path
 * and a document parsed from it, so that the two ways in must agree. The write tests change one
 * key or section and then compare the file's whole text, since untouched lines, line ends and
 * permissions must survive. The last one forks several writers onto one file to show that no
 * update is lost.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testing/temp_folder.h"

using namespace platform;
using testing_support::TempFolder;

namespace {

// The write test below searches for the Driver line by its exact 22 characters, blanks included,
// so a change to that line has to be made there too. The last section repeats the first in another
// case, which makes lookups span both blocks.
const char* kSample =
    "; settings\r\n"
    "[DIVAR_ZEM71]\r\n"
    "  Driver = EMULATION  \r\n"
    "ZLD_FILE=\"/opt/q/TQ71.ZLD\"\r\n"
    "quoted='x'\r\n"
    "half=\"open\r\n"
    "empty=\r\n"
    "num= 42xyz\r\n"
    "neg=-7\r\n"
    "hex=0x1F\r\n"
    "word=abc\r\n"
    "garbage line without equals\r\n"
    "\r\n"
    "[Other]\r\n"
    "driver=second\r\n"
    "[divar_zem71]\r\n"
    "LATE=from a repeated section\r\n";

struct StringCase {
  const char* section;
  const char* key;
  const char* def;
  const char* want;
};

TEST(IniRead, StringsFollowTheProfileApi) {
  TempFolder t;
  std::string f = t.Write("a.ini", kSample);
  // A line without an equals sign is no key, so asking for its text gives the default.
  const StringCase cases[] = {
      {"DIVAR_ZEM71", "DRIVER", "", "EMULATION"},          // names ignore case, value trimmed
      {"divar_zem71", "zld_file", "", "/opt/q/TQ71.ZLD"},  // one pair of quotes stripped
      {"DIVAR_ZEM71", "quoted", "", "x"},
      {"DIVAR_ZEM71", "half", "", "\"open"},                // unmatched quote kept
      {"DIVAR_ZEM71", "empty", "dflt", ""},                 // present but empty: not the default
      {"DIVAR_ZEM71", "missing", "dflt  ", "dflt"},         // default loses trailing blanks
      {"DIVAR_ZEM71", "missing", "\"q\"", "\"q\""},         // default keeps its quotes
      {"Other", "DRIVER", "", "second"},
      {"DIVAR_ZEM71", "LATE", "", "from a repeated section"},
      {"Nope", "DRIVER", "d", "d"},
      {"DIVAR_ZEM71", "garbage line without equals", "d", "d"},
  };
  const IniDocument doc = IniReadDocument(f);
  for (const auto& c : cases) {
    EXPECT_EQ(IniGetString(f, c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(IniGetString(doc, c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
  }
}

TEST(IniRead, IntegersFollowGetPrivateProfileInt) {
  TempFolder t;
  std::string f = t.Write("a.ini", kSample);
  // Digits are read up to the first other character, so "42xyz" gives 42. "abc" has none and gives
  // 0, not the default; an empty value does give the default, unlike in the string read.
  struct {
    const char* key;
    int want;
  } cases[] = {{"num", 42}, {"neg", -7}, {"hex", 31}, {"word", 0}, {"empty", 99}, {"missing", 99}};
  const IniDocument doc = IniReadDocument(f);
  for (const auto& c : cases) {
    EXPECT_EQ(IniGetInt(f, "DIVAR_ZEM71", c.key, 99), c.want) << c.key;
    EXPECT_EQ(IniGetInt(doc, "DIVAR_ZEM71", c.key, 99), c.want) << c.key;
  }
  // 4294967297 is 2^32 + 1, which leaves 1.
  EXPECT_EQ(ParseProfileInt("4294967297"), 1);  // wraps in 32 bits
  EXPECT_EQ(ParseProfileInt("  +12"), 12);
}

TEST(IniRead, MissingOrUnreadableFilesGiveDefaults) {
  TempFolder t;
  EXPECT_EQ(IniGetString(t.File("none.ini"), "S", "K", "d"), "d");
  EXPECT_EQ(IniGetInt(t.Path() + "/no/such/folder/x.ini", "S", "K", 5), 5);
  EXPECT_EQ(IniGetString(t.Path(), "S", "K", "folder"), "folder");  // a folder, not a file
  EXPECT_TRUE(IniGetSectionNames(t.File("none.ini")).empty());
}

TEST(IniRead, ListsSectionsKeysAndEntries) {
  TempFolder t;
  std::string f = t.Write("a.ini", kSample);
  // The repeated section is listed once, in the spelling that came first.
  EXPECT_EQ(IniGetSectionNames(f), (std::vector<std::string>{"DIVAR_ZEM71", "Other"}));
  auto keys = IniGetKeyNames(f, "Other");
  EXPECT_EQ(keys, (std::vector<std::string>{"driver"}));
  auto entries = IniGetSection(f, "DIVAR_ZEM71");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), (std::pair<std::string, std::string>{"Driver", "EMULATION"}));
  // LATE stands in the second block, so the entries of both blocks come back as one list, in file
  // order.
  EXPECT_EQ(entries.back().first, "LATE");
}

TEST(IniWrite, KeepsEveryOtherLineByteForByte) {
  TempFolder t;
  std::string f = t.Write("a.ini", kSample);
  // The new line takes the caller's spelling of the key and drops the old blanks, while its CRLF
  // stays.
  ASSERT_TRUE(IniWriteString(f, "divar_zem71", "driver", "0 /lib/q.so"));
  std::string expected = kSample;
  expected.replace(expected.find("  Driver = EMULATION  "), 22, "driver=0 /lib/q.so");
  EXPECT_EQ(t.Read("a.ini"), expected);
}

// A value written again as it stands (LAST_CHIP at every load) leaves the
// file itself in place; any change, even of the spelling only, replaces it.
TEST(IniWrite, SameValueLeavesTheFileInPlace) {
  TempFolder t;
  const std::string f = t.Write("a.ini", kSample);
  // A file put in place of another has a different inode number, because both exist until the
  // swap. Equal numbers therefore mean that no replacement took place.
  auto inode = [&f] {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto first = inode();
  ASSERT_TRUE(IniWriteString(f, "DIVAR_ZEM71", "word", "abc"));
  EXPECT_EQ(inode(), first);
  EXPECT_EQ(t.Read("a.ini"), kSample);
  ASSERT_TRUE(IniWriteString(f, "DIVAR_ZEM71", "word", "ABC"));
  EXPECT_NE(inode(), first);
  EXPECT_NE(t.Read("a.ini").find("word=ABC\r\n"), std::string::npos);
  // A file that is not there yet is made, even for an empty value.
  ASSERT_TRUE(IniWriteString(t.File("new.ini"), "S", "K", ""));
  EXPECT_EQ(t.Read("new.ini"), "[S]\nK=\n");
}

TEST(IniWrite, AddsKeysAtTheEndOfTheirSectionAndNewSectionsAtTheEnd) {
  TempFolder t;
  // The blank line after x=1 must stay behind the added z, and y=2 has no line end, so one must be
  // supplied before [C] can follow.
  std::string f = t.Write("a.ini", "[A]\nx=1\n\n[B]\ny=2");
  ASSERT_TRUE(IniWriteString(f, "a", "z", "3"));
  ASSERT_TRUE(IniWriteString(f, "C", "w", "4"));
  EXPECT_EQ(t.Read("a.ini"), "[A]\nx=1\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
  std::string g = t.File("new.ini");
  ASSERT_TRUE(IniWriteInt(g, "S", "n", -3));
  EXPECT_EQ(IniGetInt(g, "S", "N", 0), -3);
}

TEST(IniWrite, NewLinesFollowTheFilesLineEnds) {
  TempFolder t;
  std::string f = t.Write("a.ini", "[A]\r\nx=1\r\n");
  ASSERT_TRUE(IniWriteString(f, "A", "y", "2"));
  EXPECT_EQ(t.Read("a.ini"), "[A]\r\nx=1\r\ny=2\r\n");
}

TEST(IniWrite, DeletesKeysAndSections) {
  TempFolder t;
  std::string f = t.Write("a.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nx=again\n");
  // The key goes from both the [A] and the [a] block, yet the emptied [a] header stays.
  ASSERT_TRUE(IniDeleteKey(f, "A", "X"));
  EXPECT_EQ(t.Read("a.ini"), "[A]\ny=2\n[B]\nz=3\n[a]\n");
  ASSERT_TRUE(IniDeleteSection(f, "b"));
  EXPECT_EQ(t.Read("a.ini"), "[A]\ny=2\n[a]\n");
  ASSERT_TRUE(IniDeleteKey(f, "none", "none"));  // nothing to delete is no failure
}

TEST(IniWrite, RefusesTextThatWouldChangeTheFilesMeaning) {
  TempFolder t;
  std::string f = t.Write("a.ini", "[A]\nx=1\n");
  std::string err;
  // Written as given, a line break would start a line of its own, "]" would end the section name
  // early, "=" would split the key and a leading ";" would make the line a comment.
  const char* bad[][3] = {{"A", "k", "v\nINJECTED=1"}, {"A", "k", "v\r"}, {"A\n[B", "k", "v"},
                          {"A", "k=x", "v"},          {"A]", "k", "v"},  {"A", ";k", "v"},
                          {"A", "", "v"}};
  for (auto& b : bad) {
    EXPECT_FALSE(IniWriteString(f, b[0], b[1], b[2], &err)) << b[0] << "/" << b[1];
    EXPECT_FALSE(err.empty());
  }
  EXPECT_EQ(t.Read("a.ini"), "[A]\nx=1\n");
}

TEST(IniWrite, FailsCleanlyWithoutTouchingTheFile) {
  TempFolder t;
  std::string err;
  EXPECT_FALSE(IniWriteString(t.Path() + "/missing/x.ini", "A", "k", "v", &err));
  EXPECT_NE(err.find("missing"), std::string::npos);
  if (geteuid() != 0) {  // root reads everything
    std::string f = t.Write("ro.ini", "[A]\nx=1\n");
    // The folder still takes new files, so only the failed read stops the save; going on would
    // lose the lines that could not be read.
    chmod(f.c_str(), 0);
    EXPECT_FALSE(IniWriteString(f, "A", "y", "2", &err));
    chmod(f.c_str(), 0644);
    EXPECT_EQ(t.Read("ro.ini"), "[A]\nx=1\n");
  }
}

TEST(IniWrite, KeepsTheFilesPermissions) {
  TempFolder t;
  std::string f = t.Write("a.ini", "[A]\n");
  chmod(f.c_str(), 0600);
  ASSERT_TRUE(IniWriteString(f, "A", "k", "v"));
  struct stat st {};
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniDocument, RoundTripsAnyBytes) {
  // Text without a last line end, lone carriage returns and an unclosed header must all come back
  // unchanged.
  const char* inputs[] = {"", "\n", "no end", "[unterminated\nk=v", "\r\r\n=\n[]\n[ s ]\n k = v \n"};
  for (const char* in : inputs) EXPECT_EQ(IniDocument(in).Serialize(), in);
  IniDocument doc("[ s ]\n k = v \n");
  EXPECT_EQ(doc.Find("S", "K"), "v");
}

// Two of the user's programs writing keys into one INI file at the same
// time: each read, change and replace waits for the other's, so no key is
// lost.
TEST(IniWrite, TwoProgramsWritingAtOnceKeepEachOthersKeys) {
  testing_support::TempFolder t;
  const std::string runtime = t.File("run");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // Copied because a later setenv may invalidate the pointer; the pointer itself is still tested
  // at the end, to tell an unset variable from an empty one.
  const std::string kept = before ? before : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string ini = t.File("shared.ini");
  constexpr int kWriters = 3, kKeys = 60;
  pid_t pids[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    // The children inherit the runtime folder set above. They leave through _exit, so the scratch
    // folder's destructor does not run in them and delete the file under the others.
    pids[w] = ::fork();
    if (pids[w] == 0) {
      for (int k = 0; k < kKeys; ++k)
        if (!IniWriteInt(ini, "S", "w" + std::to_string(w) + "k" + std::to_string(k), k)) _exit(1);
      _exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  if (before) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
  // Each writer's keys carry its number, w0k0 to w2k59, so 3 * 60 = 180 distinct names must
  // remain; an overwritten update would show as a smaller count.
  EXPECT_EQ(IniGetKeyNames(ini, "S").size(), static_cast<size_t>(kWriters * kKeys));
}

}  // namespace
