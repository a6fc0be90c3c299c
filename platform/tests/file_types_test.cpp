#include "platform/file_types.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "testing/temp_folder.h"

using namespace platform;
using testing_support::TempFolder;

namespace {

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

std::string ExecLine(const std::string& entry) {
  const size_t at = entry.find("\nExec=");
  if (at == std::string::npos) return {};
  return entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

// The launcher undoes the string escape first and then the quoting, so the
// program path comes back exactly, and a '%' in it is no field code.
TEST(DocumentTypeText, ProgramPathIsQuotedForTheLauncher) {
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
  t.type_name = "Maps & <Lists>";
  t.patterns = {"*.smp", "*.sm2"};
  const std::string entry = DesktopEntryText(t);
  EXPECT_NE(entry.find("\nMimeType=application/x-qentra-sample;\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=qentra-sample\n"), std::string::npos);
  const std::string package = MimePackageText(t);
  EXPECT_NE(package.find("<mime-type type=\"application/x-qentra-sample\">"), std::string::npos);
  EXPECT_NE(package.find("<comment>Maps &amp; &lt;Lists&gt;</comment>"), std::string::npos);
  EXPECT_NE(package.find("<glob pattern=\"*.smp\"/>\n    <glob pattern=\"*.sm2\"/>"), std::string::npos);
  EXPECT_NE(package.find("<icon name=\"qentra-sample\"/>"), std::string::npos);

  t.icon_svg.clear();
  EXPECT_EQ(DesktopEntryText(t).find("Icon="), std::string::npos);
  EXPECT_EQ(MimePackageText(t).find("<icon"), std::string::npos);
}

// Values that would add lines or keys to the entry, or make the files
// unreadable, are refused rather than written.
TEST(DocumentTypeText, RefusesValuesThatCannotBeWrittenSafely) {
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
    EXPECT_EQ(MimePackageText(t), "") << c.what;
  }
}

TEST(RegisterDocumentType, WritesEachFileOnceAndRefreshesOnlyWhatChanged) {
  TempFolder t;
  const std::string log = t.File("refreshed.log");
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
  EXPECT_EQ(t.Read("refreshed.log"), tool + " " + o.data_folder + "/mime\n" + tool + " " + o.data_folder +
                                         "/applications\n");

  // Every start registers again: nothing is written or refreshed then.
  ASSERT_TRUE(RegisterDocumentType(type, o, &changed, &error)) << error;
  EXPECT_FALSE(changed);
  EXPECT_EQ(t.Read("refreshed.log"), tool + " " + o.data_folder + "/mime\n" + tool + " " + o.data_folder +
                                         "/applications\n");

  // A program moved to another folder rewrites the entry alone.
  type.program = "/usr/local/Tool/Sample";
  ASSERT_TRUE(RegisterDocumentType(type, o, &changed, &error)) << error;
  EXPECT_TRUE(changed);
  EXPECT_NE(t.Read("data/applications/qentra-sample.desktop").find("/usr/local/Tool/Sample"), std::string::npos);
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
  ASSERT_EQ(::unlink(icon.c_str()), 0);
  ASSERT_EQ(::mkdir(icon.c_str(), 0755), 0);
  type.program = "/elsewhere/Sample";
  type.icon_svg += " ";
  std::string error;
  bool changed = true;
  EXPECT_FALSE(RegisterDocumentType(type, o, &changed, &error));
  EXPECT_FALSE(changed);
  EXPECT_NE(error.find("qentra-sample.svg"), std::string::npos) << error;
  EXPECT_EQ(t.Read("data/applications/qentra-sample.desktop"), entry);

  // A bad value writes nothing at all.
  TempFolder fresh;
  o.data_folder = fresh.File("data");
  type.name = "two\nlines";
  EXPECT_FALSE(RegisterDocumentType(type, o, nullptr, &error));
  EXPECT_FALSE(FileExists(fresh.File("data")));
}

}  // namespace
