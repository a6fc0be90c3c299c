// The built libraries themselves: their export list and their behaviour
// without any adapter.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/env.h"
#include "platform/process.h"
#include "usbif/bi_api.h"

namespace {

std::string SuiteLibrary(const char* name) {
  return platform::GetEnvOr("QENTRA_SUITE_DIR") + "/" + name;
}

// The parameter is the file name of a library in the suite folder; both libraries must pass the
// same tests.
class BuiltLibrary : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Usbif, BuiltLibrary, ::testing::Values("QntIfUSB.so", "QntIfUS2.so"));

TEST_P(BuiltLibrary, ExportsExactlyTheNineteenNames) {
  platform::ProcessOptions options;
  options.argv = {"nm", "-D", "--defined-only", SuiteLibrary(GetParam())};
  options.err = platform::StreamMode::kNull;
  std::string output;
  ASSERT_EQ(platform::RunAndCapture(options, output), 0) << output;
  std::set<std::string> names;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    fields >> address >> type >> name;
    // T marks a global symbol in the code section, so exported data or a weak symbol fails here.
    // Comparing whole sets afterwards catches extra names as well as absent ones.
    EXPECT_EQ(type, "T") << line;
    names.insert(name);
  }
  EXPECT_EQ(names, std::set<std::string>(std::begin(kBiExportNames), std::end(kBiExportNames)));
}

TEST_P(BuiltLibrary, LoadsResolvesAndUnloads) {
  const std::string path = SuiteLibrary(GetParam());
  // RTLD_NOW resolves every function reference at load time, so an unresolved one fails here and
  // not at a later call. RTLD_LOCAL keeps the names out of the global scope.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kBiExportNames) EXPECT_NE(dlsym(lib, name), nullptr) << name;

  auto version = reinterpret_cast<BiGetDllVersionFn>(dlsym(lib, "BiGetDllVersion"));
  uint32_t v = 0;
  EXPECT_EQ(version(&v), 0);
  EXPECT_EQ(v, 0x10000u);
  // No adapter is attached to this machine (or none with the table's IDs).
  auto open = reinterpret_cast<BiOpenInterfaceFn>(dlsym(lib, "BiOpenInterface"));
  // Starts at a value no successful open would leave, to show that a failed open does not touch
  // the caller's handle.
  BiHandle handle = reinterpret_cast<BiHandle>(-1);
  EXPECT_EQ(open(12, &handle), 10102);
  EXPECT_EQ(handle, reinterpret_cast<BiHandle>(-1));

  auto text = reinterpret_cast<BiGetErrorStringFn>(dlsym(lib, "BiGetErrorString"));
  char buffer[1040];
  EXPECT_EQ(text(19990, buffer), 0);
  const bool second = std::string(GetParam()) == "QntIfUS2.so";
  // Both expected texts are 13 characters long. The same code reads differently in each library,
  // which shows that each file was built for its own generation.
  EXPECT_EQ(std::string(buffer).substr(0, 13), second ? "Unsupported f" : "Unknown Error");

  // Unloading really unloads, so a new load starts with a clean ring.
  ASSERT_EQ(dlclose(lib), 0);
  // RTLD_NOLOAD returns a handle only if the library is still in memory, so null proves the
  // unload. The function pointers taken above are invalid from here on.
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
