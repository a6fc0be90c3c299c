/*
 * Tests how a document type becomes files the desktop reads. The functions that only build text
 * (desktop entry, MIME package, edited list of defaults) are checked on their own, and their
 * results then serve as the expected file contents when the registering functions run on temporary
 * folders. There a small script acts as both refreshers and logs its calls, which shows what was
 * refreshed, in which order, and that an unchanged type causes no work. The last test has gio read
 * the result, so the format is also judged by a program other than ours.
 */
#include "platform/file_types.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "testing/child_run.h"
#include "testing/temp_folder.h"

using namespace platform;
using testing_support::TempFolder;

namespace {

// A type that passes every check, so a test that changes one value knows that this value caused
// the outcome. The names derived from its id and its MIME type are spelled out in the tests below
// and must change with them.
DocumentType Sample() {
  DocumentType t;
  t.id = "qentra-sample";
  t.program = "/opt/suite/Tool/Sample";
  t.name = "Sample";
  t.comment = "Edits sample files";
  t.mime_type = "application/x-qentra-sample";
  t.type_name = "Sample File";
  t.patterns = {"*.smp"};
  t.icon_svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  return t;
}

// Returns the value of the entry's Exec key, or nothing when there is none. The newline in the
// search text ties the match to the start of a line, so a key that merely ends in "Exec" is not
// taken.
std::string ExecLine(const std::string& entry) {
  const size_t at = entry.find("\nExec=");
  if (at == std::string::npos) return {};
  // The 6 is the length of "\nExec=". The search for the end starts at `at + 1` because `at`
  // itself is a newline and would be found at once.
  return entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

// The launcher undoes the string escape first and then the quoting, so the
// program path comes back exactly, and a '%' in it is no field code.
TEST(DocumentTypeText, ProgramPathIsQuotedForTheLauncher) {
  // The expected values are raw strings, so each backslash in them is one in the file. A quote in
  // the path becomes \" by the quoting and \\" by the string escape. A single backslash is doubled
  // by both steps and ends as four. A '%' is doubled instead, and blanks and UTF-8 letters need
  // nothing beyond the surrounding quotes.
  struct Case {
    const char* program;
    const char* exec;
  } cases[] = {
      {"/opt/suite/Tool/Sample", R"("/opt/suite/Tool/Sample" %f)"},
      {"/opt/my suite/Sample", R"("/opt/my suite/Sample" %f)"},
      {"/opt/a\"b/Sample", R"("/opt/a\\"b/Sample" %f)"},
      {"/opt/$HOME/`x`/Sample", R"("/opt/\\$HOME/\\`x\\`/Sample" %f)"},
      {"/opt/back\\slash/Sample", R"("/opt/back\\\\slash/Sample" %f)"},
      {"/opt/100%/Sample", R"("/opt/100%%/Sample" %f)"},
      {"/opt/日本/Sample", R"("/opt/日本/Sample" %f)"},
  };
  for (const Case& c : cases) {
    DocumentType t = Sample();
    t.program = c.program;
    EXPECT_EQ(ExecLine(DesktopEntryText(t)), c.exec) << c.program;
  }
}

TEST(DocumentTypeText, EntryAndPackageNameTheSameTypeAndIcon) {
  DocumentType t = Sample();
  // '&' and '<' would break the XML of the package if written as they are, so they must come out
  // as entities.
  t.type_name = "Maps & <Lists>";
  t.patterns = {"*.smp", "*.sm2"};
  const std::string entry = DesktopEntryText(t);
  EXPECT_NE(entry.find("\nMimeType=application/x-qentra-sample;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=qentra-sample\n"), std::string::npos);
  const std::string package = MimePackageText(t);
  EXPECT_NE(package.find("<mime-type type=\"application/x-qentra-sample\">"), std::string::npos);
  EXPECT_NE(package.find("<comment>Maps &amp; &lt;Lists&gt;</comment>"), std::string::npos);
  // Each pattern gets an element of its own, in the order given.
  EXPECT_NE(package.find("<glob pattern=\"*.smp\"/>\n    <glob pattern=\"*.sm2\"/>"), std::string::npos);
  EXPECT_NE(package.find("<icon name=\"qentra-sample\"/>"), std::string::npos);

  // With no icon neither file may name one, or they would point to an icon that this type does not
  // bring.
  t.icon_svg.clear();
  EXPECT_EQ(DesktopEntryText(t).find("Icon="), std::string::npos);
  EXPECT_EQ(MimePackageText(t).find("<icon"), std::string::npos);
}

// Values that would add lines or keys to the entry, or make the files
// unreadable, are refused rather than written.
TEST(DocumentTypeText, RefusesValuesThatCannotBeWrittenSafely) {
  // Each case spoils one value of a good sample. Of the bad UTF-8, C0 AF is '/' spelled in two
  // bytes, E6 97 lacks the last of its three bytes, and ED A0 80 encodes the surrogate U+D800. The
  // ids matter because they become file names: "../evil" would lead out of the folder.
  struct Case {
    const char* what;
    void (*change)(DocumentType&);
  } cases[] = {
      {"relative program", [](DocumentType& t) { t.program = "Tool/Sample"; }},
      {"newline in program", [](DocumentType& t) { t.program = "/opt/x\nExec=/bin/evil"; }},
      {"newline in name", [](DocumentType& t) { t.name = "Sample\nNoDisplay=true"; }},
      {"tab in comment", [](DocumentType& t) { t.comment = "a\tb"; }},
      {"Latin-1 byte", [](DocumentType& t) { t.program = "/opt/caf\xe9/Sample"; }},
      {"overlong slash", [](DocumentType& t) { t.program = "/opt/\xc0\xaf/Sample"; }},
      {"cut sequence", [](DocumentType& t) { t.name = "Sample\xe6\x97"; }},
      {"surrogate", [](DocumentType& t) { t.name = "\xed\xa0\x80"; }},
      {"id with a slash", [](DocumentType& t) { t.id = "../evil"; }},
      {"id starting with a dot", [](DocumentType& t) { t.id = ".hidden"; }},
      {"empty id", [](DocumentType& t) { t.id.clear(); }},
      {"mime type without slash", [](DocumentType& t) { t.mime_type = "sample"; }},
      {"mime type with quote", [](DocumentType& t) { t.mime_type = "application/x\"y"; }},
      {"mime type with two slashes", [](DocumentType& t) { t.mime_type = "a/b/c"; }},
      {"no pattern", [](DocumentType& t) { t.patterns.clear(); }},
  };
  for (const Case& c : cases) {
    DocumentType t = Sample();
    c.change(t);
    std::string error;
    EXPECT_EQ(DesktopEntryText(t, &error), "") << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    // Both texts must refuse the same values, so that no type ends up with only one of its files.
    EXPECT_EQ(MimePackageText(t), "") << c.what;
  }
}

TEST(RegisterDocumentType, WritesEachFileOnceAndRefreshesOnlyWhatChanged) {
  TempFolder t;
  const std::string log = t.File("refreshed.log");
  // The script logs its own path and its first argument. Since it serves as both refreshers, the
  // folder in the argument tells which of the two ran.
  const std::string tool = t.Write("refresh", "#!/bin/sh\necho \"$0 $1\" >>\"" + log + "\"\n");
  ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
  RegisterOptions o;
  o.data_folder = t.File("data");
  o.mime_refresher = tool;
  o.desktop_refresher = tool;

  DocumentType type = Sample();
  bool changed = false;
  std::string error;
  ASSERT_TRUE(RegisterDocumentType(type, o, &changed, &error)) << error;
  EXPECT_TRUE(changed);
  EXPECT_EQ(t.Read("data/applications/qentra-sample.desktop"), DesktopEntryText(type));
  EXPECT_EQ(t.Read("data/mime/packages/qentra-sample.xml"), MimePackageText(type));
  EXPECT_EQ(t.Read("data/icons/hicolor/scalable/apps/qentra-sample.svg"), type.icon_svg);
  // One line for each refresher, the MIME folder before the applications folder. The log is only
  // ever appended to, so the checks below compare the whole history.
  EXPECT_EQ(t.Read("refreshed.log"), tool + " " + o.data_folder + "/mime\n" + tool + " " + o.data_folder +
                                         "/applications\n");

  // Every start registers again: nothing is written or refreshed then.
  ASSERT_TRUE(RegisterDocumentType(type, o, &changed, &error)) << error;
  // `changed` was true after the first call, so this also shows that the call resets it.
  EXPECT_FALSE(changed);
  EXPECT_EQ(t.Read("refreshed.log"), tool + " " + o.data_folder + "/mime\n" + tool + " " + o.data_folder +
                                         "/applications\n");

  // A program moved to another folder rewrites the entry alone.
  type.program = "/usr/local/Tool/Sample";
  ASSERT_TRUE(RegisterDocumentType(type, o, &changed, &error)) << error;
  EXPECT_TRUE(changed);
  EXPECT_NE(t.Read("data/applications/qentra-sample.desktop").find("/usr/local/Tool/Sample"), std::string::npos);
  // Just one line more than before: the package and the icon do not hold the program path, so the
  // MIME folder is not refreshed again.
  EXPECT_EQ(t.Read("refreshed.log"), tool + " " + o.data_folder + "/mime\n" + tool + " " + o.data_folder +
                                         "/applications\n" + tool + " " + o.data_folder + "/applications\n");
}

TEST(RegisterDocumentType, FailureLeavesTheFilesInPlaceWhole) {
  TempFolder t;
  RegisterOptions o;
  o.data_folder = t.File("data");
  DocumentType type = Sample();
  ASSERT_TRUE(RegisterDocumentType(type, o));
  const std::string entry = t.Read("data/applications/qentra-sample.desktop");

  // The icon cannot be replaced (a folder holds its place): the files
  // after it are left as they were, and the error names the one that failed.
  const std::string icon = t.File("data/icons/hicolor/scalable/apps/qentra-sample.svg");
  // A file cannot be renamed over a folder, so this makes the icon's write fail without relying on
  // permissions, which would not stop a test run as root.
  ASSERT_EQ(::unlink(icon.c_str()), 0);
  ASSERT_EQ(::mkdir(icon.c_str(), 0755), 0);
  // The new program path would change the entry, so finding the old entry afterwards proves that
  // the run stopped at the icon.
  type.program = "/elsewhere/Sample";
  type.icon_svg += " ";
  std::string error;
  // Starts as true, so the false expected below must come from the failed call.
  bool changed = true;
  EXPECT_FALSE(RegisterDocumentType(type, o, &changed, &error));
  EXPECT_FALSE(changed);
  EXPECT_NE(error.find("qentra-sample.svg"), std::string::npos) << error;
  EXPECT_EQ(t.Read("data/applications/qentra-sample.desktop"), entry);

  // A bad value writes nothing at all.
  TempFolder fresh;
  // This data folder does not exist yet. That it is still missing after the call shows that the
  // values are checked before any folder is made.
  o.data_folder = fresh.File("data");
  type.name = "two\nlines";
  EXPECT_FALSE(RegisterDocumentType(type, o, nullptr, &error));
  EXPECT_FALSE(FileExists(fresh.File("data")));
}

}  // namespace

namespace {

// These must match Sample(): its MIME type, and its id with ".desktop" added, which is the entry's
// file name and the form in which lists name a program.
constexpr const char* kMime = "application/x-qentra-sample";
constexpr const char* kId = "qentra-sample.desktop";

// What the list becomes, for the forms users' lists come in: the program
// goes first among the type's defaults, every other line stays.
TEST(DefaultApplication, PutsTheProgramFirstAndKeepsTheRestOfTheList) {
  // For "this program listed later", a;qentra-sample;b becomes qentra-sample;a;b: the program is
  // moved, not listed twice, and the others keep their order. The key is matched without regard to
  // case or blanks and written back in the given spelling. A missing group is added at the end
  // after a blank line, while a new key goes below the last entry of its group, before the blank
  // line that ends it. New lines take the CR LF of a list that uses it.
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  } cases[] = {
      {"no list", "", "[Default Applications]\napplication/x-qentra-sample=qentra-sample.desktop;\n"},
      {"other groups only", "[Added Associations]\ntext/plain=edit.desktop;\n",
       "[Added Associations]\ntext/plain=edit.desktop;\n\n[Default Applications]\n"
       "application/x-qentra-sample=qentra-sample.desktop;\n"},
      {"group without the type",
       "# mine\n[Default Applications]\ntext/plain=edit.desktop;\n\n[Added Associations]\nx/y=z.desktop;\n",
       "# mine\n[Default Applications]\ntext/plain=edit.desktop;\n"
       "application/x-qentra-sample=qentra-sample.desktop;\n\n[Added Associations]\nx/y=z.desktop;\n"},
      {"another program chosen", "[Default Applications]\napplication/x-qentra-sample=other.desktop;\n",
       "[Default Applications]\napplication/x-qentra-sample=qentra-sample.desktop;other.desktop;\n"},
      {"this program listed later",
       "[Default Applications]\napplication/x-qentra-sample=a.desktop;qentra-sample.desktop;b.desktop\n",
       "[Default Applications]\napplication/x-qentra-sample=qentra-sample.desktop;a.desktop;b.desktop;\n"},
      {"key in capitals with blanks", "[Default Applications]\nApplication/X-Qentra-Sample = other.desktop ;\n",
       "[Default Applications]\napplication/x-qentra-sample=qentra-sample.desktop;other.desktop;\n"},
      {"the type in another group only",
       "[Added Associations]\napplication/x-qentra-sample=other.desktop;\n",
       "[Added Associations]\napplication/x-qentra-sample=other.desktop;\n\n[Default Applications]\n"
       "application/x-qentra-sample=qentra-sample.desktop;\n"},
      {"last line without its newline", "[Default Applications]\ntext/plain=edit.desktop;",
       "[Default Applications]\ntext/plain=edit.desktop;\napplication/x-qentra-sample=qentra-sample.desktop;\n"},
      {"CR LF lines", "[Default Applications]\r\ntext/plain=edit.desktop;\r\n",
       "[Default Applications]\r\ntext/plain=edit.desktop;\r\n"
       "application/x-qentra-sample=qentra-sample.desktop;\r\n"},
      {"a group whose name only starts alike", "[Default Applications Extra]\napplication/x-qentra-sample=o.desktop;\n",
       "[Default Applications Extra]\napplication/x-qentra-sample=o.desktop;\n\n[Default Applications]\n"
       "application/x-qentra-sample=qentra-sample.desktop;\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithDefaultApplication(c.before, kMime, kId), c.after) << c.what;
    // Made once, the list stays as it is.
    EXPECT_EQ(WithDefaultApplication(c.after, kMime, kId), c.after) << c.what;
  }
  // Already first: not a byte changes, not even a missing last newline.
  const std::string first = "[Default Applications]\napplication/x-qentra-sample=qentra-sample.desktop;";
  EXPECT_EQ(WithDefaultApplication(first, kMime, kId), first);
}

TEST(DefaultApplication, WritesTheListOnlyWhenItChangesAndLeavesAnUnreadableOne) {
  TempFolder t;
  // Nothing has made this folder, so the first call has to create it along with the list.
  const std::string config = t.File("config");
  bool changed = false;
  std::string error;
  ASSERT_TRUE(SetDefaultApplication(kMime, kId, config, &changed, &error)) << error;
  EXPECT_TRUE(changed);
  EXPECT_EQ(t.Read("config/mimeapps.list"), WithDefaultApplication("", kMime, kId));

  // Another program made default meanwhile keeps its place after this one;
  // the list's permission bits stay.
  t.Write("config/mimeapps.list", "[Default Applications]\napplication/x-qentra-sample=other.desktop;\n");
  // 0600 is narrower than what a new file usually gets, so a list replaced without copying its
  // mode would be noticed.
  ASSERT_EQ(::chmod(t.File("config/mimeapps.list").c_str(), 0600), 0);
  ASSERT_TRUE(SetDefaultApplication(kMime, kId, config, &changed, &error)) << error;
  EXPECT_TRUE(changed);
  EXPECT_EQ(t.Read("config/mimeapps.list"),
            "[Default Applications]\napplication/x-qentra-sample=qentra-sample.desktop;other.desktop;\n");
  struct stat st {};
  ASSERT_EQ(::stat(t.File("config/mimeapps.list").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(SetDefaultApplication(kMime, kId, config, &changed, &error)) << error;
  EXPECT_FALSE(changed);

  // A list that is not a file is reported and left alone.
  TempFolder other;
  // A folder in the list's place cannot be read as a file. It must not be taken for an empty list
  // and replaced.
  ASSERT_EQ(::mkdir(other.File("mimeapps.list").c_str(), 0755), 0);
  EXPECT_FALSE(SetDefaultApplication(kMime, kId, other.Path(), &changed, &error));
  EXPECT_FALSE(changed);
  EXPECT_NE(error.find("mimeapps.list"), std::string::npos) << error;
  EXPECT_TRUE(IsDirectory(other.File("mimeapps.list")));
}

// The desktop's own look-up, in a home of the test's own, names the
// program as the type's default once it is registered as one.
TEST(DefaultApplication, TheDesktopOpensTheTypeWithTheRegisteredProgram) {
  // The search path is fixed, so the caller's PATH has no say in which gio is run.
  const std::string gio = FindProgram("gio", "/usr/bin:/bin");
  if (gio.empty()) GTEST_SKIP() << "no gio on this machine";
  TempFolder t;
  // The desktop looks for the program the entry starts.
  const std::string program = t.Write("Sample", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  DocumentType type = Sample();
  type.program = program;
  // Makes the registration also put the program first in the list in `config_folder`, as
  // SetDefaultApplication does.
  type.default_application = true;
  RegisterOptions o;
  o.data_folder = t.File("data");
  o.config_folder = t.File("config");
  // Another program the user chose before, installed too.
  t.Write("config/mimeapps.list", "[Default Applications]\napplication/x-qentra-sample=other.desktop;\n");
  // The other program needs a real entry. gio passes over listed programs that are not installed,
  // so without it the test would succeed even if other.desktop were still first in the list.
  DocumentType other = Sample();
  other.id = "other";
  other.program = program;
  ASSERT_TRUE(RegisterDocumentType(other, o));
  std::string error;
  ASSERT_TRUE(RegisterDocumentType(type, o, nullptr, &error)) << error;

  ProcessOptions run;
  run.argv = {gio, "mime", kMime};
  // This is the child's environment. The system folders point to a path that does not exist, so
  // types and defaults installed on the machine cannot affect the answer, and LC_ALL=C keeps gio's
  // messages in the English searched for below.
  run.env = std::vector<std::string>{"HOME=" + t.Path(), "XDG_CONFIG_HOME=" + o.config_folder,
                                     "XDG_DATA_HOME=" + o.data_folder, "XDG_CONFIG_DIRS=" + t.File("none"),
                                     "XDG_DATA_DIRS=" + t.File("none"), "LC_ALL=C", "PATH=/usr/bin:/bin"};
  const testing_support::ChildRun r = testing_support::RunChild(run);
  ASSERT_EQ(r.code, 0) << r.err;
  const size_t line = r.out.find("Default application");
  ASSERT_NE(line, std::string::npos) << r.out;
  // Only this one line is checked: gio goes on to list the registered programs, and there ours
  // would appear even if it were not the default.
  const std::string first = r.out.substr(line, r.out.find('\n', line) - line);
  EXPECT_NE(first.find(": qentra-sample.desktop"), std::string::npos) << r.out;
}

}  // namespace
