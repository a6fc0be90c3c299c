// qorqnt-console: the debugger without windows. It takes the debugger's own
// command line and settings (QTMZ71.INI, the chip description, the default
// profile), runs the start-up script and the initial batch file, then the
// lines read from standard input, and writes the console to standard output.
// The exit codes are listed by --help.
#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "debugger/app/console_host.h"
#include "platform/memory_exhaustion.h"
#include "platform/path.h"

namespace {
constexpr char kOutOfMemory[] = "qorqnt-console: out of memory; the debugger stops\n";
}  // namespace

int main(int argc, char** argv) {
  // Under a memory limit a library may crash where it fails to get memory:
  // said as running out of memory, with the failed start's code.
  platform::SayOutOfMemoryAs(kOutOfMemory, console_front::ConsoleHost::kExitStartupFailed);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") {
    std::fputs(console_front::ConsoleHost::UsageText().c_str(), stdout);
    return console_front::ConsoleHost::kExitOk;
  }
  // The settings are the debugger's own (QorQnt.ZPF beside it, or under
  // ENV_PATH), whichever front end runs it.
  try {
    console_front::ConsoleHost host(platform::ProgramFolder() + "/QorQnt", std::move(arguments));
    return host.Run();
  } catch (const std::bad_alloc&) {
    // Nothing is half-written: every file the debugger keeps is replaced
    // whole or not at all.
    platform::ExitOutOfMemory();
  } catch (const std::system_error& e) {
    // A thread that could not be made: for want of memory, mostly.
    if (platform::NearTheMemoryLimit()) platform::ExitOutOfMemory();
    std::fprintf(stderr, "qorqnt-console: %s; the debugger stops\n", e.what());
    return console_front::ConsoleHost::kExitStartupFailed;
  }
}
