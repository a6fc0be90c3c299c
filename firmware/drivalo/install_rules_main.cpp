// The installer Drivalo carries and runs from its private temporary folder:
// the installer options (ignored but /q), /L with the language id, and the
// folders of the ids files and of the rules.
#include <cstdio>
#include <string>
#include <strings.h>

#include "firmware/drivalo/drivalo_options.h"
#include "firmware/drivalo/udev_rules.h"

int main(int argc, char** argv) {
  drivalo::InstallRequest request;
  request.japanese = drivalo::LcidFromEnvironment() == 0x0411;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ids-folder" && i + 1 < argc) {
      request.tool_folder = argv[++i];
    } else if (arg == "--rules-folder" && i + 1 < argc) {
      request.rules_folder = argv[++i];
    } else if (strcasecmp(arg.c_str(), "/L") == 0 && i + 1 < argc) {
      request.japanese = strcasecmp(argv[++i], "0x0411") == 0;
    } else if (strcasecmp(arg.c_str(), "/q") == 0) {
      request.quiet = true;
    } else if (!drivalo::IsPassThroughOption(arg)) {
      fprintf(stderr, "ERROR : %s is unknown option.\n", arg.c_str());
      return drivalo::kExitFailure;
    }
  }
  std::string message;
  const int code = drivalo::InstallRules(request, &message);
  if (!message.empty()) fputs(message.c_str(), code == 0 ? stdout : stderr);
  return code;
}
