// Build tool: writes the debugger's command reference (Manuals/EQorQnt.html of
// the tool folder, the manual page that HELP opens) from the command words the
// families dispatch on (debugger/session/command_reference). HELP on the
// console prints the same words and where the manual is.
#include <cstdio>

#include "debugger/session/command_reference.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s manual.html\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!platform::AtomicWriteFile(argv[1], CommandReferenceHtml(), &error)) {
    std::fprintf(stderr, "ERROR : %s\n", error.c_str());
    return 1;
  }
  return 0;
}
