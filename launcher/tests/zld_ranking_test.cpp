// Adapter-description records from ZLD digit keys, and the ranking of
// (record, adapter) pairs.
#include <gtest/gtest.h>

#include <random>

#include "launcher/ranking.h"
#include "launcher/tests/launcher_fixture.h"
#include "launcher/zld_records.h"

namespace launcher_test {
namespace {

// One reader takes both texts, so this also covers what it carries from one file to the next. In
// the first text the two key 5 lines join in capitals to "TQ71F000/TQ71F001/", while for keys 1
// and 2 the later line wins and the blanks after "Second" go.
TEST(ZldReader, BuildsRecordsAcrossFilesAsTheKeysSay) {
  LoaderTrace trace;
  ZldReader reader(false, trace);
  reader.ReadText("/s/a.zld",
                  "1:First\r\n2:0001\r\n3:chk.hex/upd.hex/lca.hex\r\n4:QorQnt\r\n"
                  "5:tq71f000/\r\n5:TQ71F001/\r\nA:letter keys are the debugger's\r\n"
                  "1:ignored title\r\n1:Second   \t\r\n2:emulation\r\n9:\r\n9:\r\n"
                  "1:Carried\r\n");
  // Bit 7 set on every byte still reads as the key line it hides.
  std::string high = "4:Dbg\n9:x\n1:Dropped\n";
  // '4' (0x34) becomes 0xB4, for example. Line ends keep their value so that the text still has
  // three lines.
  for (char& c : high)
    if (c != '\n') c = static_cast<char>(c | 0x80);
  reader.ReadText("/s/sub/b.ZLD", high);
  const auto& r = reader.Records();
  // Three key 9 lines in the two texts make three records. "1:Dropped" has no 9 after it and so
  // yields none.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].title, "Second");  // the last of several
  EXPECT_TRUE(r[0].emulation);
  EXPECT_EQ(r[0].zcbPrefix, "Emulation");
  EXPECT_EQ(r[0].logicFiles, "chk.hex/upd.hex/lca.hex");
  EXPECT_EQ(r[0].chipList, "TQ71F000/TQ71F001/");
  EXPECT_EQ(r[0].path, "/s/a.zld");
  EXPECT_EQ(r[0].baseName, "a");
  // A record of nothing but key 9: real, with an empty prefix.
  EXPECT_FALSE(r[1].emulation);
  EXPECT_EQ(r[1].zcbPrefix, "");
  // Keys after the last 9 of a file belong to the next file's first record.
  EXPECT_EQ(r[2].title, "Carried");
  // Title and debugger of this record come from different files; path and base name are those of
  // the file whose key 9 closed it.
  EXPECT_EQ(r[2].debuggerName, "Dbg");
  EXPECT_EQ(r[2].path, "/s/sub/b.ZLD");
  EXPECT_EQ(r[2].baseName, "b");
}

// With the first constructor argument true, the value "0001" is not used as a prefix and key 3
// leaves the logic files empty.
TEST(ZldReader, TheOverrideMakesEveryKeyTwoAnEmulationRecordWithoutLogic) {
  LoaderTrace trace;
  ZldReader reader(true, trace);
  reader.ReadText("/s/a.zld", "2:0001\n3:lca.hex\n9:\n");
  ASSERT_EQ(reader.Records().size(), 1u);
  EXPECT_TRUE(reader.Records()[0].emulation);
  EXPECT_EQ(reader.Records()[0].zcbPrefix, "Emulation");
  EXPECT_EQ(reader.Records()[0].logicFiles, "");
}

TEST(ZldReader, RandomBytesNeverCrash) {
  LoaderTrace trace;
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(71);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<size_t>(random() % 4096), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Some lines with a digit key and ':' so records do come out.
    for (size_t i = 0; i + 2 < bytes.size(); i += 97) {
      // A step of 97 bytes leaves random text between the planted keys. The bound is written as i
      // + 2 < size because size - 2 would wrap around for a text of 0 or 1 bytes.
      bytes[i] = '\n';
      bytes[i + 1] = static_cast<char>('0' + random() % 10);
      bytes[i + 2] = ':';
    }
    // Even rounds run with the emulation override, odd ones without.
    ZldReader reader(round % 2 == 0, trace);
    reader.ReadText("/s/r.zld", bytes);
    for (const ZldRecord& r : reader.Records()) {
      EXPECT_EQ(r.baseName, "r");
      // Bit 7 must be gone from the stored texts, whatever the input held.
      for (char c : r.title + r.chipList + r.debuggerName) EXPECT_EQ(c & 0x80, 0);
    }
  }
}

// The default base name "cfg" equals the configuration name of adapter a1 below, which is how a
// pair counts as the configured one.
ZldRecord Real(std::string prefix, std::string chips, std::string base = "cfg") {
  ZldRecord r;
  r.zcbPrefix = std::move(prefix);
  r.chipList = std::move(chips);
  r.baseName = std::move(base);
  return r;
}

// Carries the same prefix that the reader gives an emulation record, so the ranking sees what a
// file would produce.
ZldRecord Emulation(std::string chips) {
  ZldRecord r;
  r.emulation = true;
  r.zcbPrefix = "Emulation";
  r.chipList = std::move(chips);
  return r;
}

// The default last interface 0 matches a device with index 0. Cases about plain list order pass a
// number that no device has, such as 9 or 99.
RankInputs In(std::string cpu, std::string last_chip = {}, int last_interface = 0,
               bool emulation = false) {
  RankInputs in;
  in.cpuName = std::move(cpu);
  in.lastChip = std::move(last_chip);
  in.lastInterface = last_interface;
  in.emulationRequest = emulation;
  return in;
}

AdapterDevice Device(AdapterInterface* entry, int index, std::string zcb, std::string name = {}) {
  AdapterDevice d;
  d.entry = entry;
  d.deviceIndex = index;
  d.zcbId = std::move(zcb);
  d.configName = std::move(name);
  return d;
}

// The last case shows the order of the keys. Record 0 lists the last chip, so its pairs lead,
// device 1 first as its index 5 is the last interface. Then comes {1,0}, where "cfg" is both base
// name and adapter name, then the other pairs on interface 5, later record first, and {2,0} at the
// end.
TEST(RankCandidates, OrdersPairsByTheirKeys) {
  ScriptedInterface lib("/s/QntIfUSB.so", "USB");
  const AdapterDevice a0 = Device(&lib, 0, "00010002-0003-0004");
  const AdapterDevice a1 = Device(&lib, 1, "00020002-0003-0004", "cfg");
  const AdapterDevice pseudo = EmulationPseudoDevice();
  using Pairs = std::vector<std::pair<size_t, size_t>>;  // (record, device), best first
  // The expected numbers are positions in the lists of the same case, so inserting a record or
  // device shifts them.
  const struct {
    const char* what;
    std::vector<ZldRecord> records;
    std::vector<AdapterDevice> devices;
    RankInputs inputs;
    Pairs expected;
  } cases[] = {
      {"a prefix pairs only with adapters that begin with it",
       {Real("0001", "")}, {a0, a1, pseudo}, In(""), {{0, 0}}},
      {"the longer prefix ranks first",
       {Real("0001", ""), Real("00010002", "")}, {a0, pseudo}, In(""), {{1, 0}, {0, 0}}},
      {"an empty prefix pairs with every adapter, later device first",
       {Real("", "")}, {a0, Device(&lib, 3, "00010002-0003-0004"), pseudo}, In("", "", 9),
       {{0, 1}, {0, 0}}},
      {"emulation records pair with the pseudo-device only",
       {Emulation("TQ71F000/")}, {a0, pseudo}, In(""), {{0, 1}}},
      {"without the option a real pair beats emulation",
       {Emulation(""), Real("0001", "")}, {a0, pseudo}, In(""), {{1, 0}, {0, 1}}},
      {"the CPU in the chip list beats the requested kind",
       {Emulation("TQ71F000/"), Real("0001", "TQ71F001/")}, {a0, pseudo},
       In("tq71f000"), {{0, 1}, {1, 0}}},
      {"a name needs its '/' to count",
       {Real("", "TQ71F000/TQ71F001"), Real("", "TQ71F001/")}, {a0, pseudo},
       In("TQ71F001"), {{1, 0}, {0, 0}}},
      {"with /T only emulation records are candidates",
       {Real("", "TQ71F000/"), Emulation("")}, {a0, pseudo}, In("", "", 0, true),
       {{1, 1}}},
      {"the last chip, then the configured adapter, then the last interface",
       {Real("", "TQ71F002/", "other"), Real("", "", "cfg"), Real("", "", "x")},
       {a1, Device(&lib, 5, "00020002-0003-0004")},
       In("", "TQ71F002", 5),
       {{0, 1}, {0, 0}, {1, 0}, {2, 1}, {1, 1}, {2, 0}}},
  };
  for (const auto& c : cases) {
    Pairs got;
    for (const CandidateKey& k : RankCandidates(c.records, c.devices, c.inputs))
      got.emplace_back(k.record, k.device);
    // The whole list is compared, so a pair too many or too few fails as well as a wrong order.
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(RankCandidates, ManyRecordsAndDevicesKeepTheirIndices) {
  // More records and devices than a packed 10/8-bit key could hold.
  ScriptedInterface lib("/s/QntIfUSB.so", "USB");
  // In 10 bits record 1050 would turn into 26, and in 8 bits device 256 into 0.
  std::vector<ZldRecord> records(1100, Real("", ""));
  records[1050].chipList = "TQ1/";
  std::vector<AdapterDevice> devices;
  // The device indices repeat from 0 to 15, so a key has to hold the position in the list: the
  // device at position 256 has index 0.
  for (int i = 0; i < 257; ++i) devices.push_back(Device(&lib, i % 16, "00010002-0003-0004"));
  // No device has index 99, so the last interface decides nothing here. Record 1050 leads by its
  // chip; other ties go to the later position, which leaves {0, 0} last.
  const auto keys = RankCandidates(records, devices, In("TQ1", "", 99));
  ASSERT_EQ(keys.size(), records.size() * devices.size());
  EXPECT_EQ(keys.front().record, 1050u);
  EXPECT_EQ(keys.front().device, 256u);
  EXPECT_EQ(keys.back().record, 0u);
  EXPECT_EQ(keys.back().device, 0u);
}

TEST(SetAdapterIdentity, NamedAdaptersShowTheirNameAsZcbId) {
  AdapterDevice d;
  // The ten bytes after "TEST01" are zero, and the stored name has to end at the first of them.
  char name[16] = {'T', 'E', 'S', 'T', '0', '1'};
  SetAdapterIdentity(d, 0x00010002, 3, 4, name);
  EXPECT_EQ(d.zcbId, "00010002-0003-0004");
  EXPECT_EQ(d.configName, "TEST01");
  // These two ids mark a named adapter. The same device is used again, so the empty configName
  // below also shows that the earlier "TEST01" is cleared.
  SetAdapterIdentity(d, kNamedIceId, kNamedSubboardId, 0xFFFF, name);
  EXPECT_EQ(d.zcbId, "TEST01");
  EXPECT_EQ(d.configName, "");
  char full[16];
  std::memset(full, 'N', sizeof full);  // no terminator inside the 16 bytes
  SetAdapterIdentity(d, 1, 2, 3, full);
  EXPECT_EQ(d.configName, std::string(16, 'N'));
}

}  // namespace
}  // namespace launcher_test
