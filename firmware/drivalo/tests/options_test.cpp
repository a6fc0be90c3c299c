/*
 * Checks option parsing, the locale lookup, the XML comment filter and the rule text by calling
 * the functions directly, without running the program or touching any folder.
 */
#include <gtest/gtest.h>

#include "firmware/drivalo/drivalo_options.h"
#include "firmware/drivalo/udev_rules.h"

namespace {

using namespace drivalo;

// One command line and its expected result; `passed` and `lcid` count only when `ok` is true.
struct LineCase {
  std::vector<std::string> args;
  bool ok;
  std::vector<std::string> passed;
  int lcid;  // -1: none
  const char* message;
};

TEST(DrivaloOptions, CommandLines) {
  const LineCase cases[] = {
      {{"/L", "0x411"}, true, {}, 0x0411, ""},
      {{"/l", "1041"}, true, {}, 0x0411, ""},
      {{"/Q", "/sw", "/LM"}, true, {"/Q", "/sw", "/LM"}, -1, ""},
      {{"/L"}, false, {}, -1, "ERROR : /L requires LCID\n"},
      {{"/L", "0x10000"}, false, {}, -1, "ERROR : 0x10000 is invalid LCID.\n"},
      {{"/L", "12ab"}, false, {}, -1, "ERROR : 12ab is invalid LCID.\n"},
      {{"/x"}, false, {}, -1, "ERROR : /x is unknown option.\n"},
      {{"/q", "--path=/etc"}, false, {}, -1, "ERROR : --path=/etc is unknown option.\n"},
  };
  for (const LineCase& c : cases) {
    CommandLine line;
    std::string message;
    // The first argument labels a failure, so each case needs at least one.
    EXPECT_EQ(ParseCommandLine(c.args, &line, &message), c.ok) << c.args[0];
    EXPECT_EQ(message, c.message);
    // A refused line may already have stored options: "/q --path=/etc" keeps "/q" before it fails,
    // though its row lists none.
    if (!c.ok) continue;
    EXPECT_EQ(line.passed, c.passed);
    EXPECT_EQ(line.lcid ? *line.lcid : -1, c.lcid);
  }
}

TEST(DrivaloOptions, LanguageOfLocale) {
  EXPECT_EQ(LcidFromLocale("ja_JP.UTF-8"), 0x0411);
  EXPECT_EQ(LcidFromLocale("de_DE.UTF-8"), 0x0407);
  EXPECT_EQ(LcidFromLocale("en_GB"), 0x0809);
  // "C" has no row, so this checks the fallback.
  EXPECT_EQ(LcidFromLocale("C.UTF-8"), 0x0409);
  EXPECT_EQ(LcidFromLocale("jam"), 0x0409);  // a language name, not a prefix of one
}

TEST(DrivaloOptions, XmlCommentOptionsAreCheckedOneByOne) {
  std::vector<std::string> refused;
  EXPECT_EQ(OptionsFromXml("<x><!--  drivalo_OPT /sw /q  --></x>", &refused),
            (std::vector<std::string>{"/sw", "/q"}));
  EXPECT_TRUE(refused.empty());
  // `refused` is appended to, not cleared, so the empty check above has to come before this call.
  EXPECT_EQ(OptionsFromXml("<!-- Drivalo_opt /q ; rm -rf / -->", &refused),
            std::vector<std::string>{"/q"});
  EXPECT_EQ(refused, (std::vector<std::string>{";", "rm", "-rf", "/"}));
  EXPECT_TRUE(OptionsFromXml("<dpinst/>", nullptr).empty());
}

TEST(DrivaloRules, OneTaggedRulePerDevice) {
  // RulesText of an empty list is just the leading text; cutting off that length leaves only the
  // device rules. Ids are expected in lower case, 0xABCD as "abcd".
  EXPECT_EQ(RulesText({{0xFFFF, 0x7101}, {0x1234, 0xABCD}}).substr(RulesText({}).size()),
            "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"ffff\", ATTR{idProduct}==\"7101\", "
            "TAG+=\"uaccess\"\n"
            "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1234\", ATTR{idProduct}==\"abcd\", "
            "TAG+=\"uaccess\"\n");
}

}  // namespace
