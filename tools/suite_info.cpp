// Shows that a tool folder is laid out and that the platform layer works on
// this machine: the folders, the settings the programs would use, the ANSI
// code page and a child process started from an argument vector.
#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/user_folders.h"

int main(int argc, char** argv) {
  std::string suite = argc > 1 ? platform::AbsolutePath(argv[1]) : platform::ProgramFolder();
  if (!platform::IsDirectory(suite)) {
    std::fprintf(stderr, "ERROR : no tool folder at %s\n", suite.c_str());
    return 1;
  }
  std::printf("tool folder: %s\n", suite.c_str());
  int missing = 0;
  for (const char* d : {"KiwanInc", "KiwanLib", "KiwanLib32", "IDE_DB", "SIS_DB", "DEBUGGER",
                        "H-x86_64-pc-linux-gnu/bin"}) {
    bool ok = platform::IsDirectory(platform::JoinPath(suite, d));
    missing += !ok;
    std::printf("  %-28s %s\n", d, ok ? "present" : "MISSING");
  }
  for (const std::string& name : platform::ListFolder(suite)) {
    std::string p = platform::JoinPath(suite, name);
    if (platform::IsRegularFile(p)) std::printf("  program %s\n", name.c_str());
  }
  std::string ini = platform::GetEnvOr("QTMZ71_INI_PATH");
  if (ini.empty()) ini = platform::JoinPath(platform::ConfigFolder(), "QTMZ71.INI");
  std::printf("shared INI file: %s\n", ini.c_str());
  std::printf("ANSI code page: %d (%s)\n", platform::AnsiCodePage(),
              platform::IconvName(platform::AnsiCodePage()).c_str());
  std::string err;
  std::string rt = platform::RuntimeFolder(&err);
  std::printf("runtime folder: %s\n", rt.empty() ? err.c_str() : rt.c_str());

  platform::ProcessOptions o;
  o.argv = {"uname", "-sm"};
  std::string out;
  auto code = platform::RunAndCapture(o, out, &err);
  if (!code) {
    std::fprintf(stderr, "ERROR : %s\n", err.c_str());
    return 1;
  }
  std::printf("child process said: %s", out.c_str());
  return missing ? 1 : 0;
}
