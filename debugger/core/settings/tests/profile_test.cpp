/*
 * Exercises CProfile on real files in a temporary folder: a test writes or names a file, opens a
 * profile on it, reads and sets entries, closes it and compares the bytes left on disk. Two entry
 * sets matter throughout: m_loaded holds what the file gave, m_save what a close will write.
 * Expected bytes come from SerializeProfile itself, so the tests pin down which entries are
 * written and in what order, not the layout of the format. The entry set is also checked alone
 * against a simple ordered model.
 */
#include "debugger/core/settings/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "debugger/core/settings/settings_trace.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace {

// A plain literal ends at its first zero byte, so values with zeros inside must come in as a
// std::string built with an explicit length.
ProfileValue Bytes(std::string_view s) { return ProfileValue(s.begin(), s.end()); }

// Pairs keys[i] with values[i]. The order counts, because callers compare whole files byte for
// byte.
std::string FileOf(std::vector<std::string> keys, std::vector<ProfileValue> values) {
  return SerializeProfile(keys, values);
}

class ProfileTest : public ::testing::Test {
 protected:
  // The step source and the trace sink are set outside any one profile and may hold lambdas that
  // capture a test's locals by reference. Left installed, they would reach into dead variables
  // during the next test.
  void TearDown() override {
    CProfile::SetStartupStepSource(nullptr);
    SetSettingsTraceSink(nullptr);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    return temp_.Write(name, bytes);
  }
  // gtest builds a new fixture for each test, so tests can reuse names such as QorQnt.ZPF without
  // seeing each other's files.
  testing_support::TempFolder temp_;
};

TEST_F(ProfileTest, WriteOnlyProfileAnswersNothingAndWritesAllThatWasSet) {
  const std::string file = temp_.File("status.zds");
  {
    CProfile p;
    // The second argument asks for the file to be loaded, the third for it to be written at close.
    ASSERT_TRUE(p.Open(file, false, true));
    p.SetProfile("A", "\x01", 1);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Without loading, even an entry set a moment ago is not answered, and the miss leaves the
    // buffer as it was.
    EXPECT_EQ(p.GetProfile("A", buffer, 1), -1);
    EXPECT_EQ(buffer[0], 'x');
    p.SetProfileString("Name", "abc");
  }  // the destructor closes and writes
  // A string becomes two entries. The length counts the terminating zero and is stored as four
  // bytes, low byte first, so "abc" gives 04 00 00 00 and then four data bytes.
  EXPECT_EQ(temp_.Read("status.zds"),
            FileOf({"A", "Name.Length", "Name.Data"},
                   {Bytes("\x01"), Bytes(std::string("\x04\0\0\0", 4)),
                    Bytes(std::string("abc\0", 4))}));
}

// A loaded key that starts with '=' goes back to the file by itself; another key must be set again
// in this session or it is dropped.
TEST_F(ProfileTest, OnlySetEntriesAndEqualsKeysAreWrittenBack) {
  const std::string file = Write(
      "QorQnt.ZPF", FileOf({"X", "=PreviousFileName", "EmulationSpeed", "=WpTable"},
                           {Bytes("x"), Bytes("/w/a.elf"), Bytes(std::string("\x32\0\0\0", 4)), Bytes("wp")}));
  CProfile p;
  ASSERT_TRUE(p.Open(file, true, true));
  char x = 0;
  EXPECT_EQ(p.GetProfile("X", &x, 1), 0);  // loaded entries read
  EXPECT_EQ(x, 'x');
  const uint32_t speed = 70;
  p.SetProfile("EmulationSpeed", &speed, 4);
  p.SetProfile("=WpTable", "new", 3);
  p.SetProfile("Later", "1", 1);
  p.SetProfile("Later", "2", 1);  // set twice: one entry, at the end
  uint32_t read_back = 0;
  EXPECT_GE(p.GetProfile("EmulationSpeed", &read_back, 4), 0);
  EXPECT_EQ(read_back, 70u);
  ASSERT_TRUE(p.Close());
  // Loading puts the two '=' keys into the save set. Setting EmulationSpeed appends it, and
  // setting =WpTable removes its old place and appends it again, hence this order. X was read but
  // never set, so it is missing. 70 is 0x46.
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"),
            FileOf({"=PreviousFileName", "EmulationSpeed", "=WpTable", "Later"},
                   {Bytes("/w/a.elf"), Bytes(std::string("\x46\0\0\0", 4)), Bytes("new"), Bytes("2")}));
  EXPECT_TRUE(p.Close());  // a second close does nothing
}

// The size picks among entries with the same key: n accepts exactly n bytes, -n accepts at most n.
// The result is the entry's index in the set, or -1 when none fits.
TEST_F(ProfileTest, ReadsMatchBySize) {
  const std::string file = Write(
      "p.ZPF", FileOf({"K", "K", "Empty"}, {Bytes("12345"), Bytes("1234"), ProfileValue{}}));
  CProfile p;
  ASSERT_TRUE(p.Open(file, true, false));
  char buffer[100];
  std::memset(buffer, '-', sizeof buffer);
  EXPECT_EQ(p.GetProfile("K", buffer, -100), 0);  // up to 100 bytes: the first entry
  EXPECT_EQ(std::string(buffer, 6), "12345-");
  EXPECT_EQ(p.GetProfile("K", buffer, 4), 1);  // exactly 4: the second
  // Only "1234" was copied this time; the '5' is left over from the read before.
  EXPECT_EQ(std::string(buffer, 6), "12345-");
  std::memset(buffer, '-', sizeof buffer);
  EXPECT_EQ(p.GetProfile("K", buffer, 3), -1);
  // The entries have 5 and 4 bytes, so a limit of 3 is a miss and not a shortened copy.
  EXPECT_EQ(p.GetProfile("K", buffer, -3), -1);
  EXPECT_EQ(p.GetProfile("k", buffer, -100), -1);  // case counts
  // With a null buffer the call only tells whether an entry of that size exists, and where.
  EXPECT_EQ(p.GetProfile("K", nullptr, 5), 0);
  EXPECT_EQ(p.GetProfile("Empty", buffer, 0), 2);  // no bytes to copy
  EXPECT_EQ(p.GetProfile("Missing", buffer, -100), -1);
  EXPECT_EQ(std::string(buffer, 6), "------");  // misses leave the buffer alone
}

TEST_F(ProfileTest, StringsAndStringArrays) {
  CProfile p;
  p.Open(temp_.File("none.ZPF"), true, false);  // a missing file still gives a loaded profile
  p.SetProfileString("S3", "abc");
  p.SetProfileString("S0", "");
  p.SetProfileStringArray("Arr", {"one", "", "three"});
  // An array is a count followed by one length and data pair per element, empty elements included,
  // so it takes 1 + 2 * 3 = 7 entries here.
  EXPECT_EQ(p.m_save.Keys(),
            (std::vector<std::string>{"S3.Length", "S3.Data", "S0.Length", "S0.Data",
                                      "Arr.Count", "Arr[0].Length", "Arr[0].Data",
                                      "Arr[1].Length", "Arr[1].Data", "Arr[2].Length",
                                      "Arr[2].Data"}));
  EXPECT_EQ(p.m_save.Values()[0], Bytes(std::string("\x04\0\0\0", 4)));
  EXPECT_EQ(p.m_save.Values()[1], Bytes(std::string("abc\0", 4)));
  EXPECT_EQ(p.m_save.Values()[2], Bytes(std::string("\x01\0\0\0", 4)));
  EXPECT_EQ(p.m_save.Values()[3], Bytes(std::string("\0", 1)));
  EXPECT_EQ(p.m_save.Values()[4], Bytes(std::string("\x03\0\0\0", 4)));

  std::string s = "old";
  EXPECT_EQ(p.GetProfileString("S3", s), 0);
  EXPECT_EQ(s, "abc");
  // The index returned is that of the ".Length" entry: S3 takes 0 and 1, so S0 starts at 2. For an
  // array it is the ".Count" entry, which is 4 below.
  EXPECT_EQ(p.GetProfileString("S0", s), 2);
  EXPECT_EQ(s, "");
  EXPECT_EQ(p.GetProfileString("Missing", s), -1);
  std::vector<std::string> arr = {"stale"};
  EXPECT_EQ(p.GetProfileStringArray("Arr", arr), 4);
  EXPECT_EQ(arr, (std::vector<std::string>{"one", "", "three"}));
  EXPECT_EQ(p.GetProfileStringArray("None", arr), -1);
  // A missing array empties the target, so the three strings from the read before do not linger.
  EXPECT_TRUE(arr.empty());

  // A ".Data" entry whose size does not match the stored length is no string.
  p.SetProfile("Bad.Length", "\x09\0\0\0", 4);
  // The stored length says 9 but only 3 bytes follow, counting the literal's own zero.
  p.SetProfile("Bad.Data", "ab", 3);
  EXPECT_EQ(p.GetProfileString("Bad", s), -1);
  EXPECT_EQ(s, "");
  // A count no file could hold is refused before anything is sized by it.
  p.SetProfile("Huge.Count", "\xFF\xFF\xFF\x7F", 4);
  // The four bytes, low byte first, make 2147483647.
  EXPECT_EQ(p.GetProfileStringArray("Huge", arr), -1);
  EXPECT_TRUE(arr.empty());
}

TEST_F(ProfileTest, WrittenAtExitOnlyAfterStartUp) {
  const std::string old_file = FileOf({"=Keep"}, {Bytes("k")});
  const std::string file = Write("QorQnt.ZPF", old_file);
  int step = 10;
  // The lambda reads step by reference, so assigning to it later moves the start-up forward
  // without installing a new source.
  CProfile::SetStartupStepSource([&] { return step; });
  {
    CProfile p;
    p.Open(file, true, true);
    p.SetProfile("New", "n", 1);
    // Close returns true although nothing is written at step 10; true means no failure, not that
    // the file was replaced.
    EXPECT_TRUE(p.Close());
  }
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"), old_file);  // an early exit leaves it untouched
  step = 15;
  {
    CProfile p;
    p.Open(file, true, true);
    p.SetProfile("New", "n", 1);
    EXPECT_TRUE(p.Close());
  }
  // =Keep was carried over by the load and comes first; New was appended when it was set.
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"), FileOf({"=Keep", "New"}, {Bytes("k"), Bytes("n")}));
}

// A session that leaves the file's bytes as they are does not replace it
// (the same file stays, not a new one renamed over it); one that changes
// an entry does.
TEST_F(ProfileTest, UnchangedFileIsNotRewritten) {
  const std::string file = Write("QorQnt.ZPF", FileOf({"=Keep", "A"}, {Bytes("k"), Bytes("a")}));
  CProfile::SetStartupStepSource([] { return 15; });
  // Yields 0 when stat fails. The check that the first value is not 0 keeps two failed calls from
  // passing as an unchanged file.
  auto inode = [&] {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  const ino_t before = inode();
  ASSERT_NE(before, ino_t{0});
  {
    CProfile p;
    ASSERT_TRUE(p.Open(file, true, true));
    // The save set holds =Keep from the load and gains A after it, the same order as in the file,
    // so the serialized bytes come out equal.
    p.SetProfile("A", "a", 1);  // the value it already has
    EXPECT_TRUE(p.Close());
  }
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"), FileOf({"=Keep", "A"}, {Bytes("k"), Bytes("a")}));
  {
    CProfile p;
    ASSERT_TRUE(p.Open(file, true, true));
    p.SetProfile("A", "b", 1);
    EXPECT_TRUE(p.Close());
  }
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"), FileOf({"=Keep", "A"}, {Bytes("k"), Bytes("b")}));
}

TEST_F(ProfileTest, FailedWriteReportsFalse) {
  Write("blocker", "a file where a folder should be");
  CProfile p;
  // The parent of this path is a regular file, so nothing can be created below it, whatever rights
  // the test runs with.
  p.Open(temp_.File("blocker/QorQnt.ZPF"), false, true);
  p.SetProfile("A", "a", 1);
  EXPECT_FALSE(p.Close());
}

TEST_F(ProfileTest, ReloadReplacesOnlyWithAWholeFile) {
  const std::string own = Write("QorQnt.ZPF", FileOf({"=Slot", "Win"}, {Bytes("s"), Bytes("w")}));
  const std::string status = Write("saved.zds", FileOf({"=Hbp", "Ram"}, {Bytes("h"), Bytes("r")}));
  const std::string not_profile = Write("bad.zds", "not a profile at all");
  // Starts with the bytes of a real profile and then breaks off, unlike bad.zds, which is wrong
  // from its first byte.
  const std::string damaged = Write("cut.zds", temp_.Read("saved.zds").substr(0, 30));

  CProfile p;
  ASSERT_TRUE(p.Open(own, true, true));
  for (const std::string& bad : {not_profile, damaged, temp_.File("missing.zds")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(p.Reload(bad));
    // A refused reload must leave both sets as they were: everything loaded, and only the '=' key
    // due for saving.
    EXPECT_EQ(p.m_loaded.Keys(), (std::vector<std::string>{"=Slot", "Win"}));
    EXPECT_EQ(p.m_save.Keys(), (std::vector<std::string>{"=Slot"}));
  }
  ASSERT_TRUE(p.Reload(status));
  char c = 0;
  // Both sets now come from the new file: Ram is its second entry, Win is gone, and the save set
  // has the new '=' key in place of =Slot.
  EXPECT_EQ(p.GetProfile("Ram", &c, 1), 1);
  EXPECT_EQ(p.GetProfile("Win", &c, 1), -1);
  EXPECT_EQ(p.m_save.Keys(), (std::vector<std::string>{"=Hbp"}));
  ASSERT_TRUE(p.Close());
  // Written to the profile's own file; the status file is untouched.
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"), FileOf({"=Hbp"}, {Bytes("h")}));
  EXPECT_EQ(temp_.Read("saved.zds"), FileOf({"=Hbp", "Ram"}, {Bytes("h"), Bytes("r")}));
}

TEST_F(ProfileTest, DamagedDefaultProfileKeepsItsWholeEntries) {
  const std::string full =
      FileOf({"=~AP1~ApName.Data", "=Second", "Third"}, {Bytes("a"), Bytes("b"), Bytes("c")});
  // Cutting two bytes breaks only the last entry. The two before it are whole and, having '='
  // keys, are written back without being set.
  const std::string file = Write("QorQnt.ZPF", full.substr(0, full.size() - 2));
  CProfile p;
  // False reports the damage, yet the profile is open and usable with what was kept, whereas a
  // failed Reload takes nothing from the bad file.
  EXPECT_FALSE(p.Open(file, true, true));
  EXPECT_EQ(p.m_loaded.Keys(), (std::vector<std::string>{"=~AP1~ApName.Data", "=Second"}));
  ASSERT_TRUE(p.Close());  // still open: the repaired file is written
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"),
            FileOf({"=~AP1~ApName.Data", "=Second"}, {Bytes("a"), Bytes("b")}));
}

// Fills slot n with a program record.
void PutSlot(CProfile& p, int n, const std::string& name, const std::string& dir,
             const std::string& id, const std::string& time) {
  // Slot prefixes begin with '=' (slot 1 is "=~AP1~"), and this is what carries a slot from
  // session to session.
  const std::string prefix = ApSlotPrefix(n);
  p.SetProfileString(prefix + "ApName", name);
  p.SetProfileString(prefix + "ApDir", dir);
  p.SetProfileString(prefix + "ApId", id);
  p.SetProfileString(prefix + "ApLastTime", time);
}

// Name and folder together identify a program; a changed id keeps the slot. Reading and writing
// may use different slots: new.elf with three slots filled reads slot 3, the oldest, and writes to
// the free slot 4.
TEST_F(ProfileTest, ProgramSlots) {
  struct Case {
    const char* what;
    int slots_in_use;  // slots 1..n filled with programs p1..pn
    const char* name;
    const char* dir;
    const char* id;
    const char* read_prefix;
    const char* write_prefix;
  } cases[] = {
      {"first program ever", 0, "a.elf", "/w", "1", "", "=~AP1~"},
      {"the same file", 3, "p2.elf", "/w2", "id2", "=~AP2~", "=~AP2~"},
      {"the same file rebuilt", 3, "p2.elf", "/w2", "new", "=~AP2~", "=~AP2~"},
      {"same name, another folder", 3, "p2.elf", "/elsewhere", "id2", "=~AP2~", "=~AP4~"},
      {"a new program with free slots", 3, "new.elf", "/w", "x", "=~AP3~", "=~AP4~"},
      {"a tenth program takes the oldest slot", 9, "new.elf", "/w", "x", "=~AP9~", "=~AP9~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CProfile p;
    p.Open(temp_.File("none.ZPF"), true, false);
    for (int n = 1; n <= c.slots_in_use; ++n) {
      // Slot 9 is the oldest when all are used, slot 3 of three otherwise.
      const int age = c.slots_in_use == 9 ? 10 - n : (n == 3 ? 0 : n);
      // Times compare as text, so the day digit sets the age: with three slots the days are 01, 02
      // and 00, with nine they run from 09 down to 01.
      PutSlot(p, n, "p" + std::to_string(n) + ".elf", "/w" + std::to_string(n),
              "id" + std::to_string(n), "2025/01/0" + std::to_string(age) + "-10:00:00");
      p.SetProfileString(ApSlotPrefix(n) + "=PreviousFileName", "file" + std::to_string(n));
    }
    p.SelectApPrefix(c.name, c.dir, c.id);
    EXPECT_EQ(p.m_strReadPrefix, c.read_prefix);
    EXPECT_EQ(p.m_strWritePrefix, c.write_prefix);
    std::string text;
    EXPECT_GE(p.GetProfileString(std::string(c.write_prefix) + "ApName", text), 0);
    EXPECT_EQ(text, c.name);
    EXPECT_GE(p.GetProfileString(std::string(c.write_prefix) + "ApId", text), 0);
    EXPECT_EQ(text, c.id);
    EXPECT_GE(p.GetProfileString(std::string(c.write_prefix) + "ApLastTime", text), 0);
    EXPECT_EQ(text.size(), 19u);
    // No slot was filled with a later time than this, so a greater one shows that SelectApPrefix
    // stamped the slot.
    EXPECT_GT(text, "2025/01/09-10:00:00");
  }

  // A tenth program reads the old settings of the slot it takes over until
  // it writes its own.
  CProfile p;
  p.Open(temp_.File("none.ZPF"), true, false);
  for (int n = 1; n <= 9; ++n) {
    // Here the days rise with n, so slot 1 is the oldest and the one taken over.
    PutSlot(p, n, "p.elf", "/w" + std::to_string(n), "i", "2025/02/0" + std::to_string(n) + "-00:00:00");
    p.SetProfileString(ApSlotPrefix(n) + "=PreviousFileName", "file" + std::to_string(n));
  }
  p.SelectApPrefix("tenth.elf", "/t", "t");
  std::string previous;
  EXPECT_GE(p.GetApProfileString("=PreviousFileName", previous), 0);
  EXPECT_EQ(previous, "file1");
  p.SetApProfileString("=PreviousFileName", "tenth.c");
  EXPECT_GE(p.GetApProfileString("=PreviousFileName", previous), 0);
  EXPECT_EQ(previous, "tenth.c");
  EXPECT_GE(p.GetProfileString("=~AP1~ApName", previous), 0);
  EXPECT_EQ(previous, "tenth.elf");
}

TEST_F(ProfileTest, SlotsSurviveTheFile) {
  const std::string file = temp_.File("QorQnt.ZPF");
  {
    CProfile p;
    p.Open(file, true, true);
    p.SelectApPrefix("a.elf", "/w", "id");
    p.SetApProfile("=PreviousHBP", "hbp", 3);
    p.SetProfile("FrameWndPlacement", "f", 1);
  }
  CProfile p;
  ASSERT_TRUE(p.Open(file, true, true));
  p.SelectApPrefix("a.elf", "/w", "id");
  // In the first session no slot existed to read from; now the record found in the file gives slot
  // 1 for reading too.
  EXPECT_EQ(p.m_strReadPrefix, "=~AP1~");
  char hbp[3];
  EXPECT_GE(p.GetApProfile("=PreviousHBP", hbp, 3), 0);
  EXPECT_EQ(std::string(hbp, 3), "hbp");
  ASSERT_TRUE(p.Close());
  // The frame placement was not set again, so it is gone; the slot stays.
  CProfile q;
  ASSERT_TRUE(q.Open(file, true, false));
  // The size must equal the stored one ("f" is 1 byte, "hbp" is 3), or -1 would say nothing about
  // whether the entry is there.
  EXPECT_EQ(q.GetProfile("FrameWndPlacement", nullptr, 1), -1);
  EXPECT_GE(q.GetProfile("=~AP1~=PreviousHBP", nullptr, 3), 0);
}

TEST_F(ProfileTest, TraceLines) {
  std::vector<std::pair<int, std::string>> lines;
  // The text arrives as a view, so each line is copied into a string before the call returns.
  SetSettingsTraceSink([&](int level, std::string_view text) { lines.emplace_back(level, text); });
  CProfile p;
  const std::string full = FileOf({"A", "B"}, {Bytes("a"), Bytes("b")});
  EXPECT_FALSE(p.Open(Write("cut.ZPF", full.substr(0, full.size() - 1)), true, false));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 3);
  EXPECT_NE(lines[0].second.find("damaged"), std::string::npos) << lines[0].second;
  EXPECT_NE(lines[0].second.find("1 entries kept"), std::string::npos) << lines[0].second;

  lines.clear();
  p.SelectApPrefix("a.elf", "/w", "id");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(1, std::string("AP-prefix for GetProfile : \"\"\n")));
  EXPECT_EQ(lines[1], std::make_pair(1, std::string("AP-prefix for SetProfile : \"=~AP1~\"\n")));
}

// The entry set against the plain model it replaces: a vector where setting
// a key erases its older entries and appends.
TEST(ProfileEntrySetTest, MatchesTheOrderedModelUnderRandomSets) {
  // A fixed seed gives the same sequence on every run, so a failing step can be reproduced.
  std::mt19937 random(7);
  ProfileEntrySet set;
  std::vector<std::pair<std::string, ProfileValue>> model;
  for (int step = 0; step < 5000; ++step) {
    const std::string key = "K" + std::to_string(random() % 97);
    // Zero to three equal bytes, so empty values are covered as well.
    const ProfileValue value(random() % 4, static_cast<uint8_t>(step));
    set.Put(key, value);
    std::erase_if(model, [&](const auto& e) { return e.first == key; });
    model.emplace_back(key, value);
    // The full comparison walks the whole model, so it runs at steps 0, 250, 500 and so on.
    if (step % 250 != 0) continue;
    ASSERT_EQ(set.Size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
      int index = -1;
      const ProfileValue* found =
          set.Find(model[i].first, static_cast<int64_t>(model[i].second.size()), &index);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(index, static_cast<int>(i)) << step;
      EXPECT_EQ(*found, model[i].second);
    }
    std::vector<std::string> keys;
    for (const auto& e : model) keys.push_back(e.first);
    EXPECT_EQ(set.Keys(), keys);
  }
}

// Two debuggers on one settings folder: both open the same file, both
// close; neither loses what it set, and where both set an entry the later
// close wins.
TEST_F(ProfileTest, TwoSessionsOnOneFileKeepBothSessionsChanges) {
  const std::string file =
      Write("QorQnt.ZPF", FileOf({"=Shared", "Plain"}, {Bytes("old"), Bytes("p")}));
  CProfile first, second;
  ASSERT_TRUE(first.Open(file, true, true));
  // Both sessions load the old file before either closes, so the second knows nothing of what the
  // first will write.
  ASSERT_TRUE(second.Open(file, true, true));
  first.SelectApPrefix("a.elf", "/a", "1");
  first.SetApProfile("=PreviousHBP", "aaa", 3);
  first.SetProfile("=Shared", "first", 5);
  first.SetProfile("OnlyFirst", "1", 1);
  second.SelectApPrefix("b.elf", "/b", "2");  // the same free slot
  second.SetApProfile("=PreviousHBP", "bbb", 3);
  second.SetProfile("=Shared", "second", 6);
  ASSERT_TRUE(first.Close());
  // This close has to take in what the first session wrote meanwhile; writing its own save set
  // alone would lose OnlyFirst and the slot of a.elf.
  ASSERT_TRUE(second.Close());

  CProfile after;
  ASSERT_TRUE(after.Open(file, true, false));
  char buffer[8] = {};
  EXPECT_GE(after.GetProfile("OnlyFirst", buffer, 1), 0);
  EXPECT_GE(after.GetProfile("=Shared", buffer, 6), 0);
  EXPECT_EQ(std::string(buffer, 6), "second");
  EXPECT_EQ(after.GetProfile("Plain", nullptr, 1), -1);  // set by neither: dropped as ever
  for (const auto& [name, dir, hbp] : {std::tuple{"a.elf", "/a", "aaa"}, {"b.elf", "/b", "bbb"}}) {
    SCOPED_TRACE(name);
    after.SelectApPrefix(name, dir, "");
    char value[3] = {};
    // Both sessions had picked the same slot, so this holds only if the two programs ended up in
    // separate ones.
    ASSERT_GE(after.GetApProfile("=PreviousHBP", value, 3), 0);
    EXPECT_EQ(std::string(value, 3), hbp);
  }
}

TEST_F(ProfileTest, UnreadableProfileIsKeptBesideTheNewOne) {
  const std::string junk = "\x93\x11random bytes, not a profile";
  const std::string file = Write("QorQnt.ZPF", junk);
  CProfile p;
  EXPECT_FALSE(p.Open(file, true, true));
  EXPECT_EQ(p.m_strBackupFile, file + ".bak");
  p.SetProfile("A", "a", 1);
  ASSERT_TRUE(p.Close());
  EXPECT_EQ(temp_.Read("QorQnt.ZPF.bak"), junk);
  EXPECT_EQ(temp_.Read("QorQnt.ZPF"), FileOf({"A"}, {Bytes("a")}));
  // A missing file is a first run, not a damaged one.
  CProfile fresh;
  // Open returns false for a missing file as well as for a damaged one; the backup name tells the
  // two apart.
  EXPECT_FALSE(fresh.Open(temp_.File("New.ZPF"), true, true));
  EXPECT_TRUE(fresh.m_strBackupFile.empty());
}

}  // namespace
