// Member sizes read from library archives that the host's ar made of
// objects of the target.
#include "utils/arbolin/member_sizes.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/elf32.h"
#include "formats/elf32_writer.h"
#include "platform/process.h"
#include "testing/temp_folder.h"
#include "utils/arbolin/arbolin.h"

namespace arbolin {
namespace {

using namespace formats;

// Builds an object in memory whose sections each try one rule of the size text. The type and
// machine can be changed to get objects that must be refused.
std::string Object(bool with_common, uint16_t type = ET_REL, uint16_t machine = EM_QENTRA) {
  Elf32Writer w(type, machine);
  uint32_t text = w.AddSection(".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0, "123456");
  // Allocated but empty: a section of size 0 is left out of the text.
  w.AddSection(".data", SHT_PROGBITS, SHF_ALLOC | SHF_WRITE, 0, "");
  w.AddNobitsSection(".bss", SHF_ALLOC | SHF_WRITE, 0, 4);
  // Without SHF_ALLOC the section takes no memory in the target, so it is not reported.
  w.AddSection(".comment", SHT_PROGBITS, 0, 0, "not loaded");
  if (with_common) {
    // For a common symbol the value 2 is its alignment and the third argument its size. The sizes
    // are added up: 8 + 4 gives COMMON=12byte. "entry" is defined in .text and adds nothing.
    w.AddSymbol("buffer", 2, 8, ElfStInfo(STB_GLOBAL, STT_OBJECT), SHN_COMMON);
    w.AddSymbol("flag", 2, 4, ElfStInfo(STB_GLOBAL, STT_OBJECT), SHN_COMMON);
    w.AddSymbol("entry", 0, 0, ElfStInfo(STB_GLOBAL, STT_FUNC), static_cast<uint16_t>(text));
  }
  return w.Write();
}

// A view without a copy: the string must outlive the span.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// One archive member with a GNU header.
std::string Member(const std::string& name, const std::string& data) {
  char header[61];
  // The fields take 16 + 12 + 6 + 6 + 8 + 10 = 58 bytes and the end mark 2, which makes 60; the
  // array has one more for the terminating zero. The widths are minimums, so a longer name would
  // shift the fields after it.
  std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0",
                "0", "644", data.size());
  std::string m(header, 60);
  m += data;
  // Members start at even offsets. The padding byte is not counted in the size field.
  if (m.size() % 2) m += '\n';
  return m;
}

class MemberSizes : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.Write("short.o", Object(false));
    temp_.Write("a_member_with_a_long_name.o", Object(true));
    platform::ProcessOptions o;
    // The second name does not fit the 16 byte name field, so ar has to store it in the archive's
    // table of long names.
    o.argv = {"ar", "rcs", "libsizes.a", "short.o", "a_member_with_a_long_name.o"};
    o.cwd = temp_.Path();
    std::string out;
    // A fatal failure here keeps the test body from running on a missing archive.
    ASSERT_EQ(platform::RunAndCapture(o, out), 0);
    library_ = temp_.File("libsizes.a");
  }
  testing_support::TempFolder temp_;
  std::string library_;
};

TEST_F(MemberSizes, AllocatedSectionsAndCommonSymbols) {
  EXPECT_EQ(ReadMemberSizes("a_member_with_a_long_name.o(libsizes.a)", library_),
            " .text=6byte .bss=4byte COMMON=12byte ");
  // No symbol table: no COMMON part; the name is matched without regard to case.
  EXPECT_EQ(ReadMemberSizes("SHORT.O(libsizes.a)", library_), " .text=6byte .bss=4byte ");
  EXPECT_EQ(ReadMemberSizes("missing.o(libsizes.a)", library_),
            "-- ERROR : Object file not found in library --");
  EXPECT_EQ(ReadMemberSizes("short.o", library_), "-- ERROR : Invalid object name --");
  EXPECT_EQ(ReadMemberSizes("short.o(libsizes.a)", temp_.File("none.a")),
            "-- ERROR : Fail to open library file --");
  // A folder given as the library counts as a failure to open, like a missing file.
  EXPECT_EQ(ReadMemberSizes("short.o(libsizes.a)", temp_.Path()),
            "-- ERROR : Fail to open library file --");

  // The report shows them for a top-level member of a map.
  const std::string map =
      "Cross Reference Table\n\nSymbol     File\n"
      "entry      libsizes.a(a_member_with_a_long_name.o)\n"
      "           main.o\n";
  // The map names libsizes.a without a folder, so it is found through the folder passed here. The
  // blanks inside the braces belong to the size text.
  EXPECT_NE(ArbolinReport(map, false, temp_.Path())
                .find("  { .text=6byte .bss=4byte COMMON=12byte }\n"),
            std::string::npos);
}

TEST(MemberSizesArchive, RefusesBadArchivesAndMembers) {
  const std::string obj = Object(false);
  const std::string good = "!<arch>\n" + Member("x.o/", obj);
  // The unchanged archive must be accepted first, so that the cases below fail because of their
  // one change.
  ASSERT_EQ(MemberSizesFromArchive("x.o", Bytes(good)), " .text=6byte .bss=4byte ");
  std::string bad_end = good;
  // The magic takes 8 bytes, and offset 58 of the header is the first byte of its end mark.
  bad_end[8 + 58] = '\'';
  std::string too_big = "!<arch>\n" + Member("x.o/", obj);
  // The size field starts at 16 + 12 + 6 + 6 + 8 = 48 and is 10 wide. The replacement has the same
  // width, so nothing else moves.
  too_big.replace(8 + 48, 10, "999999999 ");
  std::string not_number = too_big;
  not_number.replace(8 + 48, 10, "12x       ");
  // A name "/9" is an offset into the "//" table: "other.o/\n" takes 9 bytes, so longer_name.o
  // starts there, while "/99" lies past a table of 15. Cut to 51 bytes, an object is one short of
  // its ELF header; cut to 120, it keeps the header but not its sections.
  struct Case {
    const char* what;
    std::string archive;
    const char* member;
    const char* result;
  } cases[] = {
      {"no magic", "!<arch>" + Member("x.o/", obj), "x.o",
       "-- ERROR : Invalid library file format --"},
      {"bad header end", bad_end, "x.o", "-- ERROR : Invalid library file format --"},
      {"size past the file", too_big, "x.o", "-- ERROR : Invalid library file format --"},
      {"size not a number", not_number, "x.o", "-- ERROR : Invalid library file format --"},
      {"long name past its table",
       "!<arch>\n" + Member("//", "longer_name.o/\n") + Member("/99", obj), "longer_name.o",
       "-- ERROR : Object file not found in library --"},
      {"long name", "!<arch>\n" + Member("//", "other.o/\nlonger_name.o/\n") + Member("/9", obj),
       "longer_name.o", " .text=6byte .bss=4byte "},
      {"symbol index skipped", "!<arch>\n" + Member("/", obj) + Member("y.o/", obj), "y.o",
       " .text=6byte .bss=4byte "},
      {"a prefix is not the name", good, "x", "-- ERROR : Object file not found in library --"},
      {"executable", "!<arch>\n" + Member("x.o/", Object(false, ET_EXEC)), "x.o",
       "-- ERROR : Invalid object file format --"},
      {"other machine", "!<arch>\n" + Member("x.o/", Object(false, ET_REL, 3)), "x.o",
       "-- ERROR : Invalid object file format --"},
      {"short object", "!<arch>\n" + Member("x.o/", obj.substr(0, 51)), "x.o",
       "-- ERROR : Invalid object file format --"},
      {"sections past the object", "!<arch>\n" + Member("x.o/", obj.substr(0, 120)), "x.o",
       "-- ERROR : Invalid object file format --"},
      {"empty archive", "!<arch>\n", "x.o", "-- ERROR : Object file not found in library --"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MemberSizesFromArchive(c.member, Bytes(c.archive)), c.result) << c.what;
}

}  // namespace
}  // namespace arbolin
