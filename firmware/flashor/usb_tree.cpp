/*
 * Turns the flat folder of sysfs names into a list of entries in depth-first order. Build sorts
 * the names once, then starts AddHub at each root hub; AddHub calls itself for hubs behind hubs
 * and hands other devices to AddDevice. Every entry goes in through Add, whose returned index
 * becomes the parent of the entries below it. The helpers look names up in listing_, so they
 * depend on Build having filled and sorted it first.
 */
#include "firmware/flashor/usb_tree.h"

#include <algorithm>
#include <cstdlib>

#include "firmware/flashor/flashor_strings.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace flashor {

namespace {

// Hubs nest at most seven tiers deep; a looping fixture must not recurse for ever.
constexpr int kMaxDepth = 8;
constexpr int kMaxPorts = 255;

// The numbers of a name, so "usb10" sorts after "usb9" and "1-2:1.10" after "1-2:1.9".
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isdigit(static_cast<unsigned char>(a[i])) && isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ei = i, ej = j;
      while (ei < a.size() && isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      const unsigned long x = strtoul(a.substr(i, ei - i).c_str(), nullptr, 10);
      const unsigned long y = strtoul(b.substr(j, ej - j).c_str(), nullptr, 10);
      // Digit runs compare as numbers: for "usb10" and "usb9" the letters match, then 10 against 9
      // puts "usb9" first.
      if (x != y) return x < y;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One name is used up, so the one with less left sorts first: "1-2" comes before "1-2:1.0".
  return a.size() - i < b.size() - j;
}

}  // namespace

// Without a colon, find gives npos and substr returns the whole key; an empty key stays empty.
std::string DeviceKeyOf(const std::string& driver_key) {
  return driver_key.substr(0, driver_key.find(':'));
}

// A file that cannot be read and an empty one both give an empty string, which callers treat as
// "not given".
std::string CUsbTree::Attribute(const std::string& name, const char* attribute) const {
  std::string text;
  if (!platform::ReadWholeFile(root_ + "/" + name + "/" + attribute, text, nullptr, 4096))
    return {};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

int CUsbTree::Add(int parent, int type, std::string text, std::string key) {
  // Worked out before key is moved into the entry below.
  std::string device = DeviceKeyOf(key);
  entries_.push_back({parent, type, std::move(text), std::move(key), std::move(device)});
  return static_cast<int>(entries_.size()) - 1;
}

void CUsbTree::Build() {
  entries_.clear();
  listing_ = platform::ListFolder(root_);
  std::sort(listing_.begin(), listing_.end(), NaturalLess);
  const int top = Add(-1, kEntryComputer, Text(kStrMyComputer));
  for (const std::string& name : listing_) {
    // Root hubs are "usb" plus a number; devices and interfaces are reached through their hub
    // instead.
    if (name.rfind("usb", 0) != 0 || name.size() == 3) continue;
    const int bus = atoi(name.c_str() + 3);
    // The root hub's product names its host controller ("xHCI Host Controller").
    std::string text = Attribute(name, "product");
    // Bus numbers start at 1 and these names at 0, so "usb1" becomes "HCD0".
    if (text.empty()) text = platform::StrPrintf("HCD%d", bus - 1);
    const int controller = Add(top, kEntryController, text);
    AddHub(controller, name, Text(kStrRootHub), 0);
  }
}

void CUsbTree::AddHub(int parent, const std::string& name, const std::string& text, int depth) {
  const int hub = Add(parent, kEntryHub, text);
  // A hub at the limit is still listed, but its ports are not walked.
  if (depth >= kMaxDepth) return;
  // A missing maxchild reads as 0, which gives a hub without port entries.
  const int ports = std::clamp(atoi(Attribute(name, "maxchild").c_str()), 0, kMaxPorts);
  // A root hub "usbN" has children "N-k"; any other hub "N-a.b" children "N-a.b.k".
  const std::string prefix = name.rfind("usb", 0) == 0 ? name.substr(3) + "-" : name + ".";
  for (int port = 1; port <= ports; ++port) {
    const std::string child = prefix + std::to_string(port);
    // The search must use the same order as the sort in Build, or present devices could be shown
    // as empty ports.
    if (!std::binary_search(listing_.begin(), listing_.end(), child, NaturalLess)) {
      Add(hub, kEntryNoDevice, Text(kStrNoDevice));
      continue;
    }
    std::string child_text = Attribute(child, "product");
    if (Attribute(child, "devnum").empty() || Attribute(child, "devnum") == "0")
      child_text = Text(kStrNoDriver);
    else if (child_text.empty())
      child_text = Text(kStrUnknownDevice);
    if (Attribute(child, "bDeviceClass") == "09")
      AddHub(hub, child, child_text, depth + 1);
    else
      AddDevice(hub, child, child_text);
  }
}

void CUsbTree::AddDevice(int parent, const std::string& name, const std::string& text) {
  // Functions: the device's interfaces that a driver has taken.
  std::vector<std::string> functions;
  const std::string prefix = name + ":";
  for (const std::string& entry : listing_) {
    // The colon in the prefix keeps "1-1" from matching "1-1.2" or "1-10:1.0".
    if (entry.rfind(prefix, 0) == 0 && platform::FileExists(root_ + "/" + entry + "/driver"))
      functions.push_back(entry);
  }
  // With no bound function or just one, the device is a single entry keyed by its own name, not by
  // the interface.
  if (functions.size() < 2) {
    Add(parent, kEntryDevice, text, name);
    return;
  }
  const int composite = Add(parent, kEntryComposite, text);
  for (const std::string& function : functions) {
    std::string description = Attribute(function, "interface");
    if (description.empty()) description = text;
    Add(composite, kEntryDevice, description, function);
  }
}

}  // namespace flashor
