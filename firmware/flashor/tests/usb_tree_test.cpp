// The device tree from fixture sysfs trees: each case lays out folders and
// attribute files as the kernel shows them and lists the entries expected,
// in walk order.
#include <gtest/gtest.h>

#include <filesystem>

#include "firmware/flashor/usb_tree.h"
#include "testing/temp_folder.h"

namespace {

using flashor::CUsbTree;

struct Attr {
  const char* device;  // folder under the root
  const char* name;    // attribute file ("driver" makes a bound interface)
  const char* value;
};

// Rows are listed in walk order, so parent is an index into this same list and points at an
// earlier row, with -1 for the top. The type is a plain UsbEntryType number: 0 computer, 1
// controller, 2 hub, 3 empty port, 4 composite, 10 device.
struct Expected {
  int parent;
  int type;
  const char* text;
  const char* key;
  const char* device = nullptr;  // the sysfs device; the key itself when not given
};

struct TreeCase {
  const char* name;
  std::vector<Attr> sysfs;
  std::vector<Expected> entries;
};

// gtest finds this overload by its name and prints the case name in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// Each row creates its device folder first, so rows may come in any order. A "driver" row becomes
// a folder, since the walk only asks whether that path exists. Other values get the trailing
// newline that sysfs gives them, which also exercises the trimming in CUsbTree::Attribute.
void Lay(const testing_support::TempFolder& temp, const std::vector<Attr>& attrs) {
  for (const Attr& a : attrs) {
    std::filesystem::create_directories(temp.File(a.device));
    if (std::string(a.name) == "driver")
      std::filesystem::create_directories(temp.File(std::string(a.device) + "/driver"));
    else
      temp.Write(std::string(a.device) + "/" + a.name, std::string(a.value) + "\n");
  }
}

class UsbTreeFixture : public ::testing::TestWithParam<TreeCase> {};

TEST_P(UsbTreeFixture, Entries) {
  testing_support::TempFolder temp;
  Lay(temp, GetParam().sysfs);
  CUsbTree tree(temp.Path());
  tree.Build();
  const auto& got = tree.entries();
  const auto& want = GetParam().entries;
  // A wrong count has to end the test here, because the loop below indexes got by the size of
  // want.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].parent, want[i].parent);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].driver_key, want[i].key);
    // Only rows for functions name a device of their own. A whole device expects its key in both
    // fields, and a row with an empty key expects an empty device key too.
    EXPECT_EQ(got[i].device_key, want[i].device ? want[i].device : want[i].key);
  }
}

// The walk goes depth first. In HubBehindHub, "Deep device" under Hub B (row 4) therefore comes
// before port 2 of Hub A (row 3), whose row names parent 3 again. In RootHubWithEmptyPort the
// single bound interface does not make a composite, so the key stays "1-2" and not "1-2:1.0". In
// CompositeDevice, interface 1.2 has no driver and gets no row, while 1.1 has no text of its own
// and takes "Combo" from its device. DeviceWithoutAddress has a product but no devnum, and the
// driver text replaces the product.
INSTANTIATE_TEST_SUITE_P(
    Sysfs, UsbTreeFixture,
    ::testing::Values(
        TreeCase{"RootHubWithEmptyPort",
                 {{"usb1", "product", "xHCI Host Controller"},
                  {"usb1", "maxchild", "2"},
                  {"usb1", "bDeviceClass", "09"},
                  {"1-2", "product", "Updater model"},
                  {"1-2", "devnum", "3"},
                  {"1-2:1.0", "driver", ""}},
                 {{-1, 0, "My Computer", ""},
                  {0, 1, "xHCI Host Controller", ""},
                  {1, 2, "Root Hub", ""},
                  {2, 3, "No device", ""},
                  {2, 10, "Updater model", "1-2"}}},
        TreeCase{"HubBehindHub",
                 {{"usb1", "maxchild", "1"},
                  {"usb2", "product", "EHCI Host Controller"},
                  {"usb2", "maxchild", "1"},
                  {"1-1", "product", "Hub A"},
                  {"1-1", "devnum", "2"},
                  {"1-1", "bDeviceClass", "09"},
                  {"1-1", "maxchild", "2"},
                  {"1-1.1", "devnum", "3"},
                  {"1-1.1", "bDeviceClass", "09"},
                  {"1-1.1", "product", "Hub B"},
                  {"1-1.1", "maxchild", "1"},
                  {"1-1.1.1", "devnum", "4"},
                  {"1-1.1.1", "product", "Deep device"},
                  {"1-1.2", "devnum", "5"}},
                 {{-1, 0, "My Computer", ""},
                  {0, 1, "HCD0", ""},  // no product: named by its number
                  {1, 2, "Root Hub", ""},
                  {2, 2, "Hub A", ""},
                  {3, 2, "Hub B", ""},
                  {4, 10, "Deep device", "1-1.1.1"},
                  {3, 10, "Unknown device", "1-1.2"},
                  {0, 1, "EHCI Host Controller", ""},
                  {7, 2, "Root Hub", ""},
                  {8, 3, "No device", ""}}},
        TreeCase{"CompositeDevice",
                 {{"usb1", "maxchild", "1"},
                  {"1-1", "product", "Combo"},
                  {"1-1", "devnum", "2"},
                  {"1-1:1.0", "driver", ""},
                  {"1-1:1.0", "interface", "Updater function"},
                  {"1-1:1.1", "driver", ""},
                  {"1-1:1.2", "interface", "Unbound function"}},
                 {{-1, 0, "My Computer", ""},
                  {0, 1, "HCD0", ""},
                  {1, 2, "Root Hub", ""},
                  {2, 4, "Combo", ""},
                  {3, 10, "Updater function", "1-1:1.0", "1-1"},
                  {3, 10, "Combo", "1-1:1.1", "1-1"}}},
        TreeCase{"DeviceWithoutAddress",
                 {{"usb1", "maxchild", "1"}, {"1-1", "product", "Half there"}},
                 {{-1, 0, "My Computer", ""},
                  {0, 1, "HCD0", ""},
                  {1, 2, "Root Hub", ""},
                  {2, 10, "Driver is not installed", "1-1"}}},
        TreeCase{"NoUsbAtAll", {}, {{-1, 0, "My Computer", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
