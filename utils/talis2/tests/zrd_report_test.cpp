// The report and font keywords: exact report lines, the marks of PRINT and
// PRINTL, "(NOT AVAILABLE)", the headers under a fixed clock, and the font
// table with its checks and pages.
#include <gtest/gtest.h>

#include "utils/talis2/tests/zrd_test_support.h"

namespace {

using talis2::RomCheck;
using talis2_test::Exec;
using talis2_test::ReportText;

// Runs report and font lines against one check state and compares the text they add to the report,
// blanks included. The fixture sets up a small option area whose bytes at offsets 5 and 6 decide
// the print conditions, and a fixed time for the header. Report lines go through a helper that
// empties the report first, while refused lines and failed checks are run directly. The font test
// builds up its table step by step, so its lines depend on their order.
class ZrdReport : public ::testing::Test {
 protected:
  void SetUp() override {
    rc.image[0x7F05] = 0x3C;
    rc.image[0x7F06] = 0x00;
    ASSERT_EQ(Exec(rc, "OPT_POS 7F00").result, 1);
    ASSERT_EQ(Exec(rc, "OPT_SIZE 10").result, 1);
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 come out as 26/03 in the header.
    rc.clock = [] {
      std::tm t{};
      t.tm_year = 126;
      t.tm_mon = 2;
      t.tm_mday = 4;
      t.tm_hour = 5;
      t.tm_min = 6;
      t.tm_sec = 7;
      return t;
    };
  }
  // Clearing first leaves just the output of this line in the result. The check is an EXPECT
  // because the fatal ASSERT forms need a function that returns void.
  std::string Line(const std::string& line) {
    rc.report.Clear();
    auto o = Exec(rc, line);
    EXPECT_EQ(o.result, 1) << line;
    return ReportText(rc);
  }
  RomCheck rc;
};

TEST_F(ZrdReport, PrintMarksOnePerRunOfQuestionMarks) {
  // A mark is '*' when its condition holds, '.' when it fails, '-' when no condition is left for
  // it, and '?' when the part after '@' fails. Fourteen question marks, blanks between them
  // included, turn into "(NOT AVAILABLE)"; that text has 15 characters, so it also takes the
  // column before the run, which a run at column 0 lacks.
  struct Case {
    const char* line;
    const char* report;
  } cases[] = {
      {"PRINT \"\"", "\n"},
      {"PRINT \"A ??? B\" 5-FF/3C", "          A *** B\n"},
      {"PRINT \"x? y? z?\" 5-FF/3C 5-FF/00", "          x* y. z-\n"},
      {"PRINT \"?|?&?@?\" 5-FF/00|6-FF/00 5-FF/3C&6-FF/01 5-FF/3C@6-FF/00 5-FF/3C@6-FF/01",
       "          *|.&*@?\n"},
      {"PRINT \"Opt  ??????????????  end\" 5-FF/3C@6-FF/01", "          Opt (NOT AVAILABLE)  end\n"},
      {"PRINT \"Opt  ?????????????  end\" 5-FF/3C@6-FF/01", "          Opt  ?????????????  end\n"},
      {"PRINT \"X?????? ???????Y\" 5-FF/3C@6-FF/01 5-FF/3C@6-FF/01",
       "          (NOT AVAILABLE)Y\n"},
      {"PRINT \"?????????????? \" 5-FF/3C@6-FF/01", "          ?????????????? \n"},  // not at column 0
      {"PRINTL \"? ? ? ?\" 005FF3C 005FF00&006FF00 005FF00|006FF00 005FF3C006FF01",
       "          * . * ?\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(c.line), c.report) << c.line;
  // In order: a condition without a value, an offset outside the option data, a PRINTL offset of
  // two digits where three are needed, and an operator with nothing after it.
  for (const char* bad : {"PRINT \"?\" 5-FF", "PRINT \"?\" 100000-FF/00", "PRINTL \"?\" 05FF3C",
                          "PRINTL \"?\" 005FF3C&"}) {
    EXPECT_EQ(Exec(rc, bad).result, 0) << bad;
  }
}

TEST_F(ZrdReport, HeadersTextsAndFormFeeds) {
  rc.chip_name = "TQ710000";
  rc.hex_path = "/work/proj/prog.hex";
  rc.opt_version = "1.23 ";
  rc.comments = {"first line", "second"};
  // This header shows the bare file name with its stem padded to eight characters, while the font
  // header below prints the whole path. The second comment is aligned under the first without a
  // label.
  EXPECT_EQ(Line("PRINT_HEADER"),
            std::string(56, ' ') + "26/03/04 05:06:07\n"
            "      ****** TQ710000   MASK OPTION (TALIS2 V2.21 /Database V1.00 ) ******\n"
            "\n"
            "               [ FILE NAME ]  prog    .hex (Option V1.23 )\n"
            "               [ COMMENTS  ]  first line\n"
            "                              second\n");
  EXPECT_EQ(Line("PRINT_GLF_HEADER"),
            "      **** TQ710000   CHARACTER FONT (TALIS2 V2.21 /Database V1.00 ) *****\n"
            "\n"
            "               [ FILE NAME ]  /work/proj/prog.hex\n");
  EXPECT_EQ(Line("PRINT_GLF_HEADER NOCR"),
            "      **** TQ710000   CHARACTER FONT (TALIS2 V2.21 /Database V1.00 ) *****\n"
            "               [ FILE NAME ]  /work/proj/prog.hex\n");
  EXPECT_EQ(Line("TEXT \"  Keep Case\""), "  Keep Case\n");
  EXPECT_EQ(Line("FORM_FEED"), "\f\n");
  EXPECT_EQ(Line("FORM_FEED nocr"), "\f");
  EXPECT_EQ(Exec(rc, "FORM_FEED x").result, 0);
  EXPECT_EQ(Exec(rc, "PRINT_GLF_HEADER x").result, 0);
  // The report file's bytes end their lines with CR LF.
  rc.report.Clear();
  // The tokenizer turns unquoted text into upper case, so "a" is reported as "A".
  Exec(rc, "TEXT a");
  EXPECT_EQ(rc.report.Bytes(), "A\r\n");
}

TEST_F(ZrdReport, FontTableFillChecksAndPages) {
  const uint8_t rows41[8] = {0x80, 0x01, 0, 0, 0, 0, 0, 0};
  const uint8_t rows42[8] = {0xFF, 0x00, 0, 0, 0, 0, 0, 0};
  for (int r = 0; r < 8; ++r) {
    rc.image[0x1000 + r] = rows41[r];
    rc.image[0x1008 + r] = rows42[r];
  }
  // Font 0x41 starts at 0x1000 and font 0x42 eight bytes later. The L form fills the high half of
  // a row, so byte 0x80 becomes 0x8000.
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_L 1000/8/1/8/M/41-42").result, 1);
  EXPECT_EQ(rc.font_table[0x41][0], 0x8000);
  EXPECT_EQ(rc.font_table[0x41][1], 0x0100);
  // Order L reverses the bits, 0x80 to 0x01, and the R form leaves the high half alone: 0x8000
  // becomes 0x8001.
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_R 1000/8/1/2/L/41-41").result, 1);  // bit-reversed
  EXPECT_EQ(rc.font_table[0x41][0], 0x8001);
  EXPECT_EQ(rc.font_table[0x41][1], 0x0180);
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_R 1000/8/1/2/M/41-41").result, 1);
  EXPECT_EQ(rc.font_table[0x41][0], 0x8080);
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_R 1000/8/1/8/M/41-41").result, 1);
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_R 1000/0/0/8/M/41-41").result, 1);
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_R 5000/8/1/2/M/41-41").result, 1);  // 0xFF bytes
  EXPECT_EQ(rc.font_table[0x41][0], 0x80FF);
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_R 2000/8/1/2/M/41-41").result, 1);
  EXPECT_EQ(Exec(rc, "GLF_FORMAT_R 1000/8/1/2/M/42-41").result, 1);  // last below first
  // Each line breaks one limit: an unknown bit order, 33 rows, font 0x400, a second row past the
  // image end, and a negative address for font 1.
  for (const char* bad : {"GLF_FORMAT_L 1000/8/1/8/X/41-42", "GLF_FORMAT_L 1000/8/1/33/M/0-0",
                          "GLF_FORMAT_L 1000/8/1/8/M/3FF-400", "GLF_FORMAT_L FFFFF/8/1/2/M/0-0",
                          "GLF_FORMAT_L 0/-8/1/1/M/0-1"}) {
    EXPECT_EQ(Exec(rc, bad).result, 0) << bad;
  }
  // The fills above left bits in the low halves, which the checks below expect to be empty.
  rc.font_table[0x41].fill(0);
  rc.font_table[0x42].fill(0);
  rc.font_table[0x41][0] = 0x8000;
  rc.font_table[0x41][1] = 0x0100;
  rc.font_table[0x42][0] = 0xFF00;
  rc.font_table[0x42][1] = 0x0000;

  EXPECT_EQ(Exec(rc, "GLF_OUTSIDE 41-42 0-7 FF/0").result, 1);
  EXPECT_EQ(Exec(rc, "GLF_OUTSIDE 41-42 0-0 8000/8000").result, 1);
  // Row 0 has bit 0x8000 set in both fonts, but row 1 of font 0x41 is 0x0100, so that row is
  // reported first.
  auto o = Exec(rc, "GLF_OUTSIDE 41-42 0-1 8000/8000");
  EXPECT_EQ(o.code, 10);
  EXPECT_EQ(o.message, "Bit exist outside font : Font-41 Row-1\n");
  EXPECT_EQ(Exec(rc, "GLF_OUTSIDE 41-42 0-32 0/0").result, 0);
  EXPECT_EQ(Exec(rc, "GLF_FIXED_FONT 41 8000 100").result, 1);
  o = Exec(rc, "GLF_FIXED_FONT 41 8000 200");
  EXPECT_EQ(o.message, "Fixed font mismatch : Font-41 Row-1\n");
  o = Exec(rc, "GLF_COMPARE_FONT 41-41/42");
  EXPECT_EQ(o.message, "Compare font mismatch : Font-41/42\n");
  EXPECT_EQ(Exec(rc, "GLF_COMPARE_FONT 43-44/45").result, 1);
  // The first range fits, but its partner would run from 0x3FF to 0x400.
  EXPECT_EQ(Exec(rc, "GLF_COMPARE_FONT 3FE-3FF/3FF").result, 0);

  EXPECT_EQ(Exec(rc, "GLF_DEFINE 8x2-1").result, 1);
  EXPECT_EQ(Line("PRINT_GLF T 41/2-1"),
            "T 0 E....... EEEEEEEE \n"
            "  1 .......E ........ \n");
  // Shows six columns from column 4 of row 1. In this form a set bit prints as '.' and a clear one
  // as 'E', so the lone bit of 0x0100, column 7, is the fourth character.
  EXPECT_EQ(Exec(rc, "GLF_DEFINE (4-6)X(1-1)-0").result, 1);
  EXPECT_EQ(Line("PRINT_GLF \"Ab\" 41/2-0"), "Ab 1 EEE.EEEEEEEE\n");
  EXPECT_EQ(Exec(rc, "GLF_DEFINE 8X33-1").result, 0);
  EXPECT_EQ(Exec(rc, "GLF_DEFINE (0-8)X(30-3)-1").result, 0);
  EXPECT_EQ(Exec(rc, "PRINT_GLF T 3FF/2-1").result, 0);
  // A page never grows past 256 columns.
  EXPECT_EQ(Exec(rc, "GLF_DEFINE 16X1-1").result, 1);
  std::string wide = Line("PRINT_GLF T 0/100-0");
  // 256 characters and the line feed.
  EXPECT_EQ(wide.size(), 257u);
}

}  // namespace
